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
#include "testing/render_gallery.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace features::environment {
namespace {

using core::connection::testing::FakeNodeAgentProcess;

// Runs both the core event queue and Qt's own for at least the given time, since answers arrive
// through the one and painting and timers through the other.
void spinFor(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    core::async::drainEvents();
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

// Null when no modal dialog is open or the open one is of another type, so it also serves as a
// condition to wait for.
template <class Dialog>
Dialog* modal() {
  return qobject_cast<Dialog*>(QApplication::activeModalWidget());
}

using deskui_testing::RenderLook;
using deskui_testing::RenderPanel;

// One agent and one connector serve the whole suite, while each render gets its own provider
// container, so no provider state passes from one look to the next.
class EnvironmentRender : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    core::connection::NodeAgentConnector::resetEndpointForTesting();
    agent = new FakeNodeAgentProcess;
    ASSERT_TRUE(agent->start(deskui_testing::demoScenarioWith(QStringLiteral(ENVIRONMENT_DEMO_FRAGMENT))));
    connector = new core::connection::NodeAgentConnector(core::connection::nodeAgentFilesIn(agent->dataDir()));
    // Waits for the connector's first attempt, so the pages start from its outcome.
    core::async::blockingWait(connector->initialize());
  }
  // prepare() changes the default locale of the whole process; this puts the C locale back for
  // later tests.
  void TearDown() override { QLocale::setDefault(QLocale::c()); }

  static void TearDownTestSuite() {
    // The connector goes first, while the agent it talks to still exists.
    delete connector;
    delete agent;
  }

  // Connected and signed in, with the texts of the look's language.
  static std::unique_ptr<core::state::ProviderContainer> scopeFor(const RenderLook& look) {
    // The container gets the bare connector pointer, so it has to be gone before the suite is torn
    // down.
    return std::make_unique<core::state::ProviderContainer>(std::vector<core::state::Override>{
        core::connection::nodeAgentConnectorProvider.overrideWithValue(connector),
        core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(look.table)),
        softwareSignedInProvider.overrideWithValue(true),
    });
  }

  // The shell's content panel, in the look's theme.
  static void prepare(RenderPanel& host, const RenderLook& look, QSize size = {1080, 820}) {
    QLocale::setDefault(look.locale);
    core::theme::ThemeScope::set(&host, look.theme);
    host.resize(size);
    // The parent widget takes ownership of the layout. Callers add their page through
    // host.layout(), so prepare() must run before that.
    new QVBoxLayout(&host);
    host.layout()->setContentsMargins(0, 0, 0, 0);
  }

  static void save(QWidget& host, const RenderLook& look, const QString& name, QWidget* dialog = nullptr) {
    // 40 colours and a grid of 5 are the figures renderPage() also waits for, so waiting and
    // saving judge a picture by the same measure.
    deskui_testing::saveRender(host, dialog, QStringLiteral(ENVIRONMENT_RENDER_DIR), name, look.rules,
                               {.colours = 40, .grid = 5, .textKeys = true, .pixelRatio = 2});
  }

  static inline FakeNodeAgentProcess* agent = nullptr;
  static inline core::connection::NodeAgentConnector* connector = nullptr;
};

template <class Page>
void renderPage(const RenderLook& look, const char* name, QSize size = {1080, 820}) {
  // Declared before the host, so the host and its page are destroyed while the container they are
  // attached to still exists.
  auto scope = EnvironmentRender::scopeFor(look);
  RenderPanel host(deskui_testing::RenderFill::contentPanel);
  EnvironmentRender::prepare(host, look, size);
  // Attached before the page is made, so the page finds the container through its parent from the
  // start.
  core::state::attachScope(host, *scope);
  host.layout()->addWidget(new Page(&host));
  host.show();
  // The page fills in as the node agent answers; on a loaded machine that can take longer than usual.
  spinFor(700);
  // Up to ten more waits of 500 ms, 5 s on top of the first 700 ms. After that the page is saved
  // as it stands, and the limits passed in save() apply to it.
  for (int waited = 0; waited < 10 && !deskui_testing::looksDrawn(deskui_testing::renderOf(host), 40, 5); ++waited) {
    spinFor(500);
  }
  EnvironmentRender::save(host, look, QString::fromLatin1(name) + QLatin1Char('_') + look.shortSuffix());
}

TEST_F(EnvironmentRender, EveryPageInEveryLook) {
  for (const auto& look : deskui_testing::renderLooks()) {
    renderPage<EnvironmentPage>(look, "environment");
    renderPage<OsEnvPage>(look, "os");
    renderPage<CpuEnvPage>(look, "cpu");
    renderPage<MemoryEnvPage>(look, "memory");
    // The disk, GPU and software pages get a taller panel than the default 820.
    renderPage<DiskEnvPage>(look, "disk", {1080, 1000});
    renderPage<GpuEnvPage>(look, "gpu", {1080, 1200});
    renderPage<SoftwareEnvPage>(look, "software", {1080, 1400});
  }
}

TEST_F(EnvironmentRender, TheInstallationFlow) {
  const auto looks = deskui_testing::renderLooks();
  // Only the first and the last look, since each runs a whole installation. The pointers refer
  // into looks, which therefore has to be a named local.
  for (const auto* look : {&looks.front(), &looks.back()}) {
    auto scope = scopeFor(*look);
    RenderPanel host(deskui_testing::RenderFill::contentPanel);
    prepare(host, *look);
    core::state::attachScope(host, *scope);
    auto* page = new SoftwareEnvPage(&host);
    host.layout()->addWidget(page);
    host.show();
    spinFor(900);
    const QString suffix = look->shortSuffix();
    // The flow goes on while the test spins the event loops. Its result is kept, because its
    // completion is the last thing checked.
    auto flow = runSoftwareRepair(page, {QStringLiteral("mermaid-cli")}, [] {});
    // The plan and the registry check come first.
    deskui_testing::settle([] { return modal<core::widgets::ResponsiveDialog>() != nullptr; });
    auto* confirm = qobject_cast<core::widgets::ResponsiveDialog*>(QApplication::activeModalWidget());
    // The wait may end without a dialog, so the pointer is checked before use; the same goes for
    // the progress dialog below.
    ASSERT_NE(confirm, nullptr);
    save(host, *look, QStringLiteral("install_confirm_") + suffix, confirm);
    for (auto* button : confirm->findChildren<QAbstractButton*>()) {
      // Picks the confirming button by its style property, because its text changes with the
      // language of the look.
      if (button->property("variant").toString() == QStringLiteral("filled")) {
        button->click();
      }
    }
    deskui_testing::settle([] { return modal<SoftwareInstallProgressDialog>() != nullptr; });
    spinFor(2000);  // partway through the scripted install
    auto* progress = qobject_cast<SoftwareInstallProgressDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(progress, nullptr);
    save(host, *look, QStringLiteral("install_running_") + suffix, progress);
    // Waits for the scripted install to end, so that the last picture shows the finished state and
    // not another step.
    deskui_testing::settle([progress] { return progress->finished(); });
    EXPECT_TRUE(progress->finished());
    EXPECT_TRUE(progress->succeeded());
    save(host, *look, QStringLiteral("install_done_") + suffix, progress);
    progress->closeButton()->click();
    // The flow is expected to complete only after the progress dialog is closed, hence the click
    // before this wait.
    deskui_testing::settle([&flow] { return flow.isReady(); });
    EXPECT_TRUE(flow.isReady());
  }
}

}  // namespace
}  // namespace features::environment
