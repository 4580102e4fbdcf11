// Renders the environment pages offscreen from the demo run's own answers (the fake node agent
// serving scenarios/demo.d/environment.json), in Chinese and English, light and dark, to PNG
// files under the build tree (environment_renders/), so that anyone can look at them: the tab
// page, each area page, and the installation's confirmation and progress.

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/theme/theme_context.h"
#include "core/widgets/responsive_dialog.h"
#include "features/environment/presentation/environment_pages.h"
#include "features/environment/domain/environment_providers.h"
#include "features/environment/presentation/software_install_progress_dialog.h"
#include "features/environment/presentation/software_provider.h"
#include "features/environment/presentation/software_repair_flow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QSet>
#include <QVBoxLayout>

namespace features::environment {
namespace {

using core::connection::testing::FakeNodeAgentProcess;

QString demoScenario() {
  QFile file(QStringLiteral(ENVIRONMENT_DEMO_FRAGMENT));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  auto object = QJsonDocument::fromJson(file.readAll()).object();
  object.insert(QStringLiteral("machineId"), QStringLiteral("demo"));
  object.insert(QStringLiteral("health"), QJsonObject{{QStringLiteral("status"), QStringLiteral("SERVICE_STATUS_SERVING")}});
  return QString::fromUtf8(QJsonDocument(object).toJson());
}

bool looksDrawn(const QImage& image) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 5) {
    for (int x = 0; x < image.width(); x += 5) {
      colours.insert(image.pixel(x, y));
      if (colours.size() > 40) {
        return true;
      }
    }
  }
  return false;
}

void spinFor(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    core::async::drainEvents();
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

// The content panel the shell puts pages on.
class Panel final : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), core::theme::toQColor(core::theme::ThemeContextX::scheme(this).surface));
    p.fillRect(rect(), core::theme::toQColor(core::theme::ThemeContextX::visual(this).contentPanelFill));
  }
};

struct Look {
  const char* suffix;
  bool dark;
  vantrel::common::Language language;
};

const Look kLooks[] = {
    {"zh_light", false, vantrel::common::LANGUAGE_ZH_CN},
    {"zh_dark", true, vantrel::common::LANGUAGE_ZH_CN},
    {"en_light", false, vantrel::common::LANGUAGE_EN_US},
    {"en_dark", true, vantrel::common::LANGUAGE_EN_US},
};

class EnvironmentRender : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    core::connection::NodeAgentConnector::resetEndpointForTesting();
    agent = new FakeNodeAgentProcess;
    ASSERT_TRUE(agent->start(demoScenario()));
    connector = new core::connection::NodeAgentConnector(core::connection::nodeAgentFilesIn(agent->dataDir()));
    core::async::blockingWait(connector->initialize());
  }
  static void TearDownTestSuite() {
    delete connector;
    delete agent;
  }

  // Connected and signed in, with the texts of the look's language.
  static std::unique_ptr<core::state::ProviderContainer> scopeFor(const Look& look) {
    auto texts = core::async::blockingWait(core::i18n::I18nService::load(look.language));
    return std::make_unique<core::state::ProviderContainer>(std::vector<core::state::Override>{
        core::connection::nodeAgentConnectorProvider.overrideWithValue(connector),
        core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(texts)),
        softwareSignedInProvider.overrideWithValue(true),
    });
  }

  static void prepare(Panel& host, const Look& look, QSize size = {1080, 820}) {
    core::theme::ThemeScope::set(
        &host, std::make_shared<const core::theme::ThemeData>(
                   look.dark ? core::theme::AppTheme::darkThemeFor(core::theme::AppThemeFamily::aiCore,
                                                                   core::theme::kDefaultSeedColor)
                             : core::theme::AppTheme::lightThemeFor(core::theme::AppThemeFamily::aiCore,
                                                                    core::theme::kDefaultSeedColor)));
    host.resize(size);
    new QVBoxLayout(&host);
    host.layout()->setContentsMargins(0, 0, 0, 0);
  }

  static void save(QWidget& host, const QString& name, QWidget* dialog = nullptr) {
    const QString dir = QStringLiteral(ENVIRONMENT_RENDER_DIR);
    QDir().mkpath(dir);
    QImage image(host.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    {
      QPainter painter(&image);
      host.render(&painter);
      if (dialog != nullptr) {
        dialog->render(&painter, dialog->mapTo(dialog->window(), QPoint(0, 0)), QRegion(),
                       QWidget::DrawWindowBackground | QWidget::DrawChildren);
      }
    }
    ASSERT_TRUE(image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    EXPECT_TRUE(looksDrawn(image)) << name.toStdString();
  }

  static inline FakeNodeAgentProcess* agent = nullptr;
  static inline core::connection::NodeAgentConnector* connector = nullptr;
};

template <class Page>
void renderPage(const Look& look, const char* name, QSize size = {1080, 820}) {
  auto scope = EnvironmentRender::scopeFor(look);
  Panel host;
  EnvironmentRender::prepare(host, look, size);
  core::state::attachScope(host, *scope);
  host.layout()->addWidget(new Page(&host));
  host.show();
  spinFor(700);
  EnvironmentRender::save(host, QString::fromLatin1(name) + QLatin1Char('_') + QString::fromLatin1(look.suffix));
}

TEST_F(EnvironmentRender, EveryPageInEveryLook) {
  for (const auto& look : kLooks) {
    renderPage<EnvironmentPage>(look, "environment");
    renderPage<OsEnvPage>(look, "os");
    renderPage<CpuEnvPage>(look, "cpu");
    renderPage<MemoryEnvPage>(look, "memory");
    renderPage<DiskEnvPage>(look, "disk", {1080, 1000});
    renderPage<GpuEnvPage>(look, "gpu", {1080, 1200});
    renderPage<SoftwareEnvPage>(look, "software", {1080, 1400});
  }
}

TEST_F(EnvironmentRender, TheInstallationFlow) {
  for (const auto& look : {kLooks[0], kLooks[3]}) {
    auto scope = scopeFor(look);
    Panel host;
    prepare(host, look);
    core::state::attachScope(host, *scope);
    auto* page = new SoftwareEnvPage(&host);
    host.layout()->addWidget(page);
    host.show();
    spinFor(900);
    const QString suffix = QString::fromLatin1(look.suffix);
    auto flow = runSoftwareRepair(page, {QStringLiteral("mermaid-cli")}, [] {});
    spinFor(1000);  // the plan and the registry check
    auto* confirm = qobject_cast<core::widgets::ResponsiveDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(confirm, nullptr);
    save(host, QStringLiteral("install_confirm_") + suffix, confirm);
    for (auto* button : confirm->findChildren<QAbstractButton*>()) {
      if (button->property("variant").toString() == QStringLiteral("filled")) {
        button->click();
      }
    }
    spinFor(3200);
    auto* progress = qobject_cast<SoftwareInstallProgressDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(progress, nullptr);
    save(host, QStringLiteral("install_running_") + suffix, progress);
    spinFor(4500);
    EXPECT_TRUE(progress->finished());
    EXPECT_TRUE(progress->succeeded());
    save(host, QStringLiteral("install_done_") + suffix, progress);
    progress->closeButton()->click();
    spinFor(200);
    EXPECT_TRUE(flow.isReady());
  }
}

}  // namespace
}  // namespace features::environment
