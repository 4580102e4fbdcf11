// Renders the connector, lifecycle hook and remote-control settings pages offscreen, on the fake
// node agent answering the demo scenario's capability answers, in Simplified Chinese and English,
// light and dark, to PNG files under the build tree (llm_capability_renders/), so that anyone can
// look at them. Each render is checked for having content, for showing no bare text keys and for
// what a screen reader would meet on it.

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/theme/theme_context.h"
#include "core/widgets/lazy_tab_view.h"
#include "features/llm/data/services/capabilities/runtime_capability_services.h"
#include "features/llm/data/services/runtime/llm_grpc_service.h"
#include "features/llm/presentation/settings/connector_settings_page.h"
#include "features/llm/presentation/settings/lifecycle_hook_settings_page.h"
#include "features/llm/presentation/settings/remote_control_settings_page.h"
#include "testing/accessibility_walk.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace features::llm {
namespace {

// The demo scenario with the capability fragment's answers in place of demo.json's own.
QString demoScenario() {
  const QString dir = QStringLiteral(LLM_CAPABILITY_SCENARIO_DIR);
  const auto read = [](const QString& path) {
    QFile file(path);
    // A gtest ASSERT needs a function returning void, so this lambda uses EXPECT. A file that
    // can't be opened is reported with its path, and reading goes on with an empty object.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
  };
  QJsonObject demo = read(dir + QStringLiteral("/demo.json"));
  QJsonObject methods = demo.value(QStringLiteral("methods")).toObject();
  const QJsonObject fragment = read(dir + QStringLiteral("/demo.d/llm_capabilities.json"));
  const QJsonObject own = fragment.value(QStringLiteral("methods")).toObject();
  // Entries are replaced whole, by method name. With a and b in the demo and b and c in the
  // fragment, the result has the demo's a and the fragment's b and c.
  for (auto it = own.begin(); it != own.end(); ++it) {
    methods.insert(it.key(), it.value());
  }
  // QJsonObject hands out values as copies, so the merged methods have to be written back.
  demo.insert(QStringLiteral("methods"), methods);
  demo.insert(QStringLiteral("port"), 0);
  return QString::fromUtf8(QJsonDocument(demo).toJson(QJsonDocument::Compact));
}

// Stands in for the surface behind a settings page. The panel fill goes over the scheme's surface
// colour in that order, so a translucent fill blends with the surface. Both colours come from the
// theme set on this widget.
class Panel final : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), core::theme::toQColor(core::theme::ThemeContextX::scheme(this).surface));
    p.fillRect(rect(), core::theme::toQColor(core::theme::ThemeContextX::visual(this).contentPanelFill));
  }
};

// Pumps events until the condition holds, then for ten more rounds of at most 20 ms of Qt events
// each. The extra rounds matter because a widget can be found before its layout and follow-up
// updates are done.
void settle(const std::function<bool()>& ready) {
  core::connection::testing::spinUntil([&] {
    core::async::drainEvents();
    return ready();
  });
  for (int i = 0; i < 10; ++i) {
    core::async::drainEvents();
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

// Texts that look like lookup keys ("remote_control.title"): a missing translation.
QStringList bareKeys(const QWidget* root) {
  // At least one dot is needed, and digits are accepted only after the first one:
  // "connector.kind.2" matches, while "v2.title" and "Remote control" don't.
  static const QRegularExpression key(QStringLiteral("^[a-z_]+(\\.[a-z0-9_]+)+$"));
  QStringList found;
  QStringList shown;
  for (const auto* label : root->findChildren<QLabel*>()) shown.append(label->text());
  for (const auto* button : root->findChildren<QPushButton*>()) shown.append(button->text());
  for (const auto& text : shown) {
    if (key.match(text).hasMatch()) found.append(text);
  }
  return found;
}

// Tells a drawn page from a blank one by counting distinct colours on every fourth pixel both
// ways. A 1040 by 760 image gives 260 by 190, or 49,400 samples. Plain fills add few colours,
// while smoothed text and icons add many; 41 is the lowest count that passes.
bool looksDrawn(const QImage& image) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 4) {
    for (int x = 0; x < image.width(); x += 4) {
      colours.insert(image.pixel(x, y));
    }
  }
  return colours.size() > 40;
}

// Renders five shots in two languages and two themes, which makes 20 images, all on one agent and
// one set of services. The services are locals passed to the containers as raw pointers, so they
// are declared outside the loops and outlive every container.
TEST(CapabilityPagesRender, DemoAnswersInBothLanguagesAndThemes) {
  const QString out = QStringLiteral(LLM_CAPABILITY_RENDER_DIR);
  QDir().mkpath(out);
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  core::connection::testing::FakeNodeAgentProcess agent;
  // Nothing below can work without a running agent, so a failed start ends the test here.
  ASSERT_TRUE(agent.start(demoScenario()));
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn(agent.dataDir()));
  core::async::blockingWait(connector.initialize());
  LLMGrpcService runtime(connector);
  ConnectorGrpcService connectors(connector);
  RuntimeConfiguredProfiles profiles(runtime);
  LifecycleHookGrpcService hooks(connector);
  RemoteControlGrpcService remote(connector);

  struct Language {
    const char* tag;
    core::i18n::Language language;
    QLocale locale;
  } const languages[] = {{"zh_CN", vantrel::common::LANGUAGE_ZH_CN, QLocale(QLocale::Chinese, QLocale::China)},
                         {"en_US", vantrel::common::LANGUAGE_EN_US, QLocale(QLocale::English, QLocale::UnitedStates)}};
  for (const auto& language : languages) {
    // The default locale is process-wide. Setting it along with the table lets code that formats
    // through a default QLocale match the language of the texts.
    QLocale::setDefault(language.locale);
    const auto table = core::async::blockingWait(core::i18n::I18nService::load(language.language));
    deskui_testing::AccessibilityRules rules{.english = language.language == vantrel::common::LANGUAGE_EN_US};
    // The table's own keys join the accessibility rules, in addition to the pattern that
    // bareKeys() looks for.
    for (auto it = table.table().begin(); it != table.table().end(); ++it) rules.textKeys.insert(it.key());
    for (const bool dark : {false, true}) {
      const auto family = core::theme::AppThemeFamily::aiCore;
      auto theme = std::make_shared<const core::theme::ThemeData>(
          dark ? core::theme::AppTheme::darkThemeFor(family, core::theme::kDefaultSeedColor)
               : core::theme::AppTheme::lightThemeFor(family, core::theme::kDefaultSeedColor));
      // A shot names its image, makes its page and then drives the loaded page into the state to
      // be shown. Pages are created with new and pass to the host's layout, which gives them their
      // parent.
      struct Shot {
        const char* name;
        std::function<QWidget*()> make;
        std::function<void(QWidget*)> drive;
      } const shots[] = {
          {"connectors", [] { return new ConnectorSettingsPage; }, [](QWidget*) {}},
          {"lifecycle_hooks", [] { return new LifecycleHookSettingsPage; }, [](QWidget*) {}},
          {"lifecycle_hook_audits", [] { return new LifecycleHookSettingsPage; },
           [](QWidget* page) { static_cast<LifecycleHookSettingsPage*>(page)->tabs()->setCurrentIndex(1); }},
          {"remote_control", [] { return new RemoteControlSettingsPage; }, [](QWidget*) {}},
          {"remote_control_pairing",
           [] { return new RemoteControlSettingsPage(RemotePairingScope{"project-demo", "thread-1", "run-7"}); },
           [](QWidget* page) {
             // Waiting here means the pairing call has finished before the picture is taken.
             core::async::blockingWait(static_cast<RemoteControlSettingsPage*>(page)->createPairing());
           }},
      };
      for (const auto& shot : shots) {
        // A container for each shot keeps state loaded by one page out of the next. It is declared
        // before the host, so the host and its page are destroyed while the container still
        // exists.
        core::state::ProviderContainer container(
            {core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(table)),
             connectorGatewayProvider.overrideWithValue(static_cast<ConnectorGateway*>(&connectors)),
             configuredPermissionProfileGatewayProvider.overrideWithValue(
                 static_cast<ConfiguredPermissionProfileGateway*>(&profiles)),
             lifecycleHookGatewayProvider.overrideWithValue(static_cast<LifecycleHookGateway*>(&hooks)),
             remoteControlGatewayProvider.overrideWithValue(static_cast<RemoteControlGateway*>(&remote))});
        Panel host;
        // The theme and the provider scope are attached to the host before the page is made, so
        // both are in place when the page becomes its child.
        core::theme::ThemeScope::set(&host, theme);
        core::state::attachScope(host, container);
        auto* column = new QVBoxLayout(&host);
        column->setContentsMargins(0, 0, 0, 0);
        QWidget* page = shot.make();
        column->addWidget(page);
        // A fixed size keeps layouts and images comparable between languages and themes.
        host.resize(1040, 760);
        host.show();
        // Loaded when a card of the demo answers is on the page.
        settle([&] {
          return host.findChild<QWidget*>(QStringLiteral("connector-account-mail-work")) ||
                 host.findChild<QWidget*>(QStringLiteral("lifecycle_hook_config_audit_tool_calls")) ||
                 host.findChild<QWidget*>(QStringLiteral("remote_control_device_device_pixel_8"));
        });
        // Driving comes after the wait for a card, so the tab change and the pairing act on a
        // loaded page.
        shot.drive(page);
        // The condition is true at once, so this just runs the extra rounds that let the driven
        // change reach the screen.
        settle([] { return true; });
        // A new QImage has uninitialised pixels; the panel paints its full rectangle before the
        // page is drawn on top.
        QImage image(host.size(), QImage::Format_ARGB32_Premultiplied);
        host.render(&image);
        // The name tells shot, language and theme apart, as in "remote_control_en_US_dark", and
        // also labels the failures below.
        const QString name = QStringLiteral("%1_%2_%3").arg(QLatin1String(shot.name), QLatin1String(language.tag),
                                                             dark ? QStringLiteral("dark") : QStringLiteral("light"));
        // These checks are not fatal, so one bad render is reported and the remaining ones are
        // still made.
        EXPECT_TRUE(image.save(out + QLatin1Char('/') + name + QStringLiteral(".png")));
        EXPECT_TRUE(looksDrawn(image)) << name.toStdString();
        EXPECT_EQ(bareKeys(&host), QStringList()) << name.toStdString();
        const QStringList problems = deskui_testing::accessibilityProblems(&host, rules);
        EXPECT_TRUE(problems.isEmpty()) << name.toStdString() << "\n" << problems.join(QLatin1Char('\n')).toStdString();
      }
    }
  }
  // Leaves the C locale as the default, so tests that run later in the same process don't inherit
  // the last language of the loop.
  QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace features::llm
