// Renders the voice production screens offscreen from the demo run's own answers (the fake node
// agent serving scenarios/demo.d/voice_production.json and the speech synthesis offer of
// speech.json), in Chinese and English, light and dark, to PNG files under the build tree
// (voice_production_renders/): the project list and its create dialog, a project's chapters,
// roles and synthesis tabs, the chapter editor in both modes, and the role dialogs.

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/theme/theme_context.h"
#include "core/widgets/lazy_tab_view.h"
#include "features/account/auth/domain/auth_status_provider.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/voice_production/presentation/pages/chapter_editor_page.h"
#include "features/voice_production/presentation/pages/project_detail_page.h"
#include "features/voice_production/presentation/pages/voice_production_page.h"
#include "features/voice_production/presentation/providers/voice_production_providers.h"
#include "features/voice_production/presentation/widgets/dialogs/create_project_dialog.h"
#include "features/voice_production/presentation/widgets/dialogs/import_chapter_text_dialog.h"
#include "features/voice_production/presentation/widgets/editor/line_editor_tile.h"
#include "features/voice_production/presentation/widgets/role_profile_sheet.h"
#include "testing/render_gallery.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QScrollArea>
#include <QAbstractButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <functional>

namespace features::voice_production {
namespace {

using core::connection::testing::FakeNodeAgentProcess;
using deskui_testing::RenderLook;

// Waits the full ms while running both the app's async queue and Qt's event queue, so coroutines
// and widgets move on together. It doesn't stop early when everything is idle: callers pick a time
// long enough for the answers to arrive and be laid out, since no signal tells them.
void vpRenderSpin(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    core::async::drainEvents();
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

// Used after calls that open a dialog without handing it back. It takes the first visible QDialog
// among the top-level windows, so an earlier dialog has to be closed by then, which render does.
// Null when no dialog is shown; render then draws the host alone.
QDialog* vpShownDialog() {
  for (auto* top : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) return dialog;
  }
  return nullptr;
}

// The demo scenario with the voice production answers and the speech synthesis offer.
QString vpRenderScenario() {
  auto scenario = QJsonDocument::fromJson(deskui_testing::demoScenarioWith(QStringLiteral(VOICE_PRODUCTION_DEMO_FRAGMENT)).toUtf8()).object();
  QFile speech(QStringLiteral(VOICE_PRODUCTION_SPEECH_FRAGMENT));
  EXPECT_TRUE(speech.open(QIODevice::ReadOnly));
  const auto speechMethods = QJsonDocument::fromJson(speech.readAll()).object().value(QStringLiteral("methods")).toObject();
  // QJsonObject hands out copies, so methods is edited on its own and put back into the scenario
  // after the loop.
  auto methods = scenario.value(QStringLiteral("methods")).toObject();
  for (const auto* name : {"GetTTSCapabilities", "GetTTSModels"}) {
    const QString path = QStringLiteral("/vantrel.facade.speech.TTSFacadeService/") + QLatin1String(name);
    // Inserting an undefined value removes the key, so a method missing from the speech file is
    // missing from the scenario too, whatever the demo fragment had for it.
    methods.insert(path, speechMethods.value(path));
  }
  scenario.insert(QStringLiteral("methods"), methods);
  return QString::fromUtf8(QJsonDocument(scenario).toJson(QJsonDocument::Compact));
}

// The agent, the home directory and the connector are shared by the whole suite; the provider
// container, the host and the page are made anew in each render, so that a selection or an edit
// mode doesn't reach the next picture.
class VoiceProductionRender : public ::testing::Test {
 public:
  // The order matters: the agent has to run before its data directory can be linked, and the link
  // and HOME have to be in place before the connector initializes. A failed ASSERT leaves this
  // function at once, with connector still null.
  static void SetUpTestSuite() {
    core::connection::NodeAgentConnector::resetEndpointForTesting();
    agent = new FakeNodeAgentProcess;
    ASSERT_TRUE(agent->start(vpRenderScenario()));
    // The wrappers are process-wide on the app's own connector: its files are the agent's.
    home = new QTemporaryDir;
    const QString containers = QDir(home->path()).filePath(QStringLiteral("Library/Containers/com.vantrel.corvane"));
    ASSERT_TRUE(QDir().mkpath(containers));
    // Makes Library/Containers/com.vantrel.corvane/Data under the temporary home lead to the
    // agent's data directory. The parent directories have to exist first, as link makes none.
    ASSERT_TRUE(QFile::link(agent->dataDir(), QDir(containers).filePath(QStringLiteral("Data"))));
    // Set before the connector is first initialized here, so that paths taken from HOME lead into
    // the temporary directory and not into the user's own.
    qputenv("HOME", home->path().toLocal8Bit());
    connector = &core::connection::NodeAgentConnector::instance();
    core::async::blockingWait(connector->initialize());
  }
  // connector is left alone: it points to the process-wide instance and isn't owned here.
  static void TearDownTestSuite() {
    delete agent;
    delete home;
  }
  // render changes the default locale for the whole process, so it goes back to the C locale after
  // each test.
  void TearDown() override { QLocale::setDefault(QLocale::c()); }

  // One screen in one look: build makes the page inside the host, then `after` may open a dialog.
  static void render(const RenderLook& look, const QString& name, const std::function<QWidget*(QWidget*)>& build,
                     const std::function<QWidget*(QWidget*)>& after = {}, QSize size = {1180, 820}) {
    // Declared before host, so it is destroyed after it: widgets that still read providers while
    // they go find a living container. The overrides stand in for a connected, signed-in app with
    // a running speech worker, and the look's own text table sets the language.
    core::state::ProviderContainer scope(std::vector<core::state::Override>{
        core::connection::nodeAgentConnectorProvider.overrideWithValue(connector),
        core::connection::isConnectedProvider.overrideWithValue(true),
        ttsWorkerRunningProvider.overrideWithValue(true),
        auth::isLoggedInProvider.overrideWithValue(true),
        identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("public")),
        core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(look.table)),
    });
    QLocale::setDefault(look.locale);
    deskui_testing::RenderPanel host(deskui_testing::RenderFill::contentPanel);
    // Theme, scope and locale are all set before build runs, because pages read them while they
    // are being made.
    core::theme::ThemeScope::set(&host, look.theme);
    host.resize(size);
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    core::state::attachScope(host, scope);
    // The project list loads first, as in the app: it brings the demo's projects.
    core::async::blockingWait(scope.read(projectListProvider.notifier()).load());
    QWidget* page = build(&host);
    column->addWidget(page);
    host.show();
    // The page starts its own loading once built; this gives the answers time to arrive and be
    // laid out before after looks at its widgets.
    vpRenderSpin(900);
    // after runs on a page that is already shown, which the isVisible checks of the helpers below
    // rely on. A null result means there is no dialog and the host alone is drawn.
    QWidget* dialog = after ? after(page) : nullptr;
    if (dialog != nullptr) vpRenderSpin(500);
    // The file name is joined from screen, size and look: vp_projects with _small becomes
    // vp_projects_small, then an underscore and the look's suffix.
    deskui_testing::saveRender(host, dialog, QStringLiteral(VOICE_PRODUCTION_RENDER_DIR), name + QLatin1Char('_') + look.suffix,
                               look.rules, {.colours = 40, .grid = 5, .textKeys = true, .accessibility = false});
    // saveRender's own accessibility check is switched off above and done here instead, with the
    // demo's Chinese texts passed along: chapter titles and the like stay Chinese in the English
    // look as well.
    const QStringList problems = deskui_testing::accessibilityProblemsBeyondData(
        dialog != nullptr ? dialog : &host, look.rules,
        deskui_testing::chineseTextsOfScenario(deskui_testing::demoFragmentScenario(QStringLiteral(VOICE_PRODUCTION_DEMO_FRAGMENT))));
    EXPECT_TRUE(problems.isEmpty()) << name.toStdString() << " " << look.suffix.toStdString() << "\n"
                                    << problems.join(QLatin1Char('\n')).toStdString();
    if (dialog != nullptr) {
      // Closed and given time while the page still lives, so that whatever waits for the dialog's
      // end can finish before its owner is deleted.
      dialog->close();
      vpRenderSpin(100);
    }
    // Deleted by hand while host and scope still exist; the short wait after it lets work queued
    // by the page run out before the container goes.
    delete page;
    vpRenderSpin(50);
  }

  static inline FakeNodeAgentProcess* agent = nullptr;
  static inline core::connection::NodeAgentConnector* connector = nullptr;
  static inline QTemporaryDir* home = nullptr;
};

const QString kVpRenderProject = QStringLiteral("vp-demo-hlm");

QWidget* vpDetailPage(QWidget* host) { return new ProjectDetailPage(kVpRenderProject, host); }

// Tab 0, the chapters, is what the page shows at first; 1 is the roles and 2 the synthesis. The
// cast is unchecked, so page has to come from vpDetailPage.
void vpShowTab(QWidget* page, int tab) {
  static_cast<ProjectDetailPage*>(page)->tabs()->setCurrentIndex(tab);
  vpRenderSpin(700);
}

// Scrolls the list behind a floating button to its end: its last entry (the lowest shown widget of
// that class or object name in it) then stands clear of the button.
void vpExpectEndClearOf(QWidget* page, const char* buttonName, const char* entryClass) {
  auto* button = page->findChild<QWidget*>(QString::fromLatin1(buttonName));
  ASSERT_NE(button, nullptr) << buttonName;
  ASSERT_TRUE(button->isVisible()) << buttonName;
  // Every rectangle below is in the coordinates of this parent, which holds both the button and
  // the list; mapTo needs a common ancestor.
  QWidget* holder = button->parentWidget();
  QScrollArea* list = nullptr;
  // The parent may hold several scroll areas; the tallest visible one is taken as the list.
  for (auto* area : holder->findChildren<QScrollArea*>()) {
    if (area->isVisible() && (list == nullptr || area->height() > list->height())) list = area;
  }
  ASSERT_NE(list, nullptr) << buttonName;
  list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
  vpRenderSpin(150);
  const auto at = [holder](const QWidget* w) { return QRect(w->mapTo(holder, QPoint(0, 0)), w->size()); };
  const QWidget* last = nullptr;
  // entryClass matches either way: a class name, which inherits compares with its full namespace,
  // or an object name such as voice_role_card. The last entry is the one whose bottom edge is
  // lowest, since the order of findChildren needn't follow the order on screen.
  for (const auto* entry : list->widget()->findChildren<QWidget*>()) {
    const bool isEntry = entry->inherits(entryClass) || entry->objectName() == QLatin1String(entryClass);
    if (isEntry && entry->isVisible() && (last == nullptr || at(entry).bottom() > at(last).bottom())) {
      last = entry;
    }
  }
  ASSERT_NE(last, nullptr) << "no shown " << entryClass;
  EXPECT_FALSE(at(last).intersects(at(button))) << buttonName << " over the last " << entryClass;
}

// No button of the list's entries lies under the floating button, from the top of the list to its end.
void vpExpectButtonsClearOf(QWidget* page, const char* buttonName) {
  auto* button = page->findChild<QWidget*>(QString::fromLatin1(buttonName));
  ASSERT_NE(button, nullptr) << buttonName;
  QWidget* holder = button->parentWidget();
  QScrollArea* list = nullptr;
  for (auto* area : holder->findChildren<QScrollArea*>()) {
    if (area->isVisible() && (list == nullptr || area->height() > list->height())) list = area;
  }
  ASSERT_NE(list, nullptr) << buttonName;
  // The button stands outside the scrolled content, so its place is measured once and holds for
  // every scroll position.
  const QRect floating(button->mapTo(holder, QPoint(0, 0)), button->size());
  auto* bar = list->verticalScrollBar();
  // Steps by half a page, so that an entry is met at several heights. With a maximum of 500 and a
  // page step of 400 the positions are 0, 200, 400 and 500. The step is at least 1, so the loop
  // moves on even with a page step of 0 or 1.
  for (int at = bar->minimum();; at = std::min(bar->maximum(), at + std::max(1, bar->pageStep() / 2))) {
    bar->setValue(at);
    vpRenderSpin(60);
    // Looked up again at each position, so that buttons made during the scrolling count as well.
    for (const auto* under : list->widget()->findChildren<QAbstractButton*>()) {
      // A button scrolled out of the viewport is still visible to Qt but has an empty visible
      // region. For one cut off at the list's edge, the part that shows is what gets compared.
      if (!under->isVisible() || under->visibleRegion().isEmpty()) continue;
      const QRect shown = under->visibleRegion().boundingRect().translated(under->mapTo(holder, QPoint(0, 0)));
      EXPECT_FALSE(shown.intersects(floating)) << buttonName << " over " << under->objectName().toStdString() << " at " << at;
    }
    // Tested after the check, so the end position is covered too; a list that doesn't scroll gets
    // exactly one pass.
    if (at >= bar->maximum()) break;
  }
}

// Every screen in both languages of one window size and one light or dark look; each size and look
// is a test of its own, so that each keeps its own time limit.
void vpRenderEveryScreen(QSize size, const char* sizeSuffix, bool dark) {
  // Thirteen screens in two languages make 26 renders, each with at least 950 ms of fixed waits,
  // so one call takes about 25 seconds or more.
  for (const auto& look : deskui_testing::renderLooks()) {
    if (look.dark != dark) continue;
    const auto named = [&](const char* name) { return QString::fromLatin1(name) + QLatin1String(sizeSuffix); };
    using R = VoiceProductionRender;
    R::render(look, named("vp_projects"), [](QWidget* host) { return new VoiceProductionPage(host); }, {}, size);
    R::render(
        look, named("vp_projects_end"), [](QWidget* host) { return new VoiceProductionPage(host); },
        [](QWidget* page) -> QWidget* {
          vpExpectEndClearOf(page, "voice_production_new_project", "features::voice_production::ProjectCard");
          return nullptr;
        },
        size);
    R::render(
        look, named("vp_create_project"), [](QWidget* host) { return new VoiceProductionPage(host); },
        [](QWidget* page) -> QWidget* { return openCreateProjectDialog(page); }, size);
    // The inner function keeps index by value, as it is called after tab has returned.
    const auto tab = [](int index) {
      return [index](QWidget* page) -> QWidget* {
        vpShowTab(page, index);
        return nullptr;
      };
    };
    R::render(look, named("vp_chapters"), vpDetailPage, {}, size);
    R::render(look, named("vp_role_manager"), vpDetailPage, tab(1), size);
    R::render(
        look, named("vp_role_manager_end"), vpDetailPage,
        [](QWidget* page) -> QWidget* {
          vpShowTab(page, 1);
          vpExpectEndClearOf(page, "voice_role_add", "voice_role_card");
          return nullptr;
        },
        size);
    R::render(look, named("vp_synthesis"), vpDetailPage, tab(2), size);
    R::render(
        look, named("vp_role_profile"), vpDetailPage,
        [](QWidget* page) -> QWidget* {
          // Showing the roles tab first, with its wait, lets the role list load, so that the read
          // below finds a value.
          vpShowTab(page, 1);
          auto* scope = core::state::findScope(page);
          const auto roles = scope->read(roleListProvider(kVpRenderProject));
          EXPECT_TRUE(roles.hasValue() && !roles.requireValue().isEmpty());
          // EXPECT_TRUE reports but goes on, so the same condition is tested again before front()
          // is called on the list.
          if (!roles.hasValue() || roles.requireValue().isEmpty()) return nullptr;
          showRoleProfileSheet(page, kVpRenderProject, roles.requireValue().front());
          return vpShownDialog();
        },
        size);
    R::render(
        look, named("vp_voice_picker"), vpDetailPage,
        [](QWidget* page) -> QWidget* {
          vpShowTab(page, 1);
          (void)pickVoiceFor(page, QStringLiteral("zh-female-warm"));
          // The picker's answer isn't awaited, so its dialog has to be on screen by the time the
          // call returns; otherwise null is returned and the plain page is drawn.
          return vpShownDialog();
        },
        size);
    R::render(
        look, named("vp_chapter_editor"),
        [](QWidget* host) { return new ChapterEditorPage(kVpRenderProject, QStringLiteral("hlm-1"), QStringLiteral("托内兄如海荐西宾"), host); },
        [](QWidget* page) -> QWidget* {
          auto* editor = static_cast<ChapterEditorPage*>(page);
          editor->setSelected(QStringLiteral("hlm-1-3"), true);
          editor->setSelected(QStringLiteral("hlm-1-5"), true);
          vpRenderSpin(200);
          return nullptr;
        },
        size);
    R::render(
        look, named("vp_chapter_editor_end"),
        [](QWidget* host) { return new ChapterEditorPage(kVpRenderProject, QStringLiteral("hlm-1"), QStringLiteral("托内兄如海荐西宾"), host); },
        [](QWidget* page) -> QWidget* {
          vpExpectEndClearOf(page, "voice_quick_add", "features::voice_production::SelectableLineTile");
          // Starts again from the top of the list, whatever position the check before it left
          // behind.
          vpExpectButtonsClearOf(page, "voice_quick_add");
          return nullptr;
        },
        size);
    R::render(
        look, named("vp_chapter_editor_edit"),
        [](QWidget* host) { return new ChapterEditorPage(kVpRenderProject, QStringLiteral("hlm-1"), QStringLiteral("托内兄如海荐西宾"), host); },
        [](QWidget* page) -> QWidget* {
          static_cast<ChapterEditorPage*>(page)->setEditMode(true);
          // The editor tiles are searched for after this wait, as they belong to edit mode.
          vpRenderSpin(300);
          const auto tiles = page->findChildren<LineEditorTile*>();
          EXPECT_GE(tiles.size(), 5);
          // EXPECT_GE doesn't stop the function, and index 4 needs five tiles. The two tiles show
          // different states in one picture: one line being edited, another with its voice panel
          // open.
          if (tiles.size() >= 5) {
            tiles[2]->setEditing(true);
            tiles[4]->setVoicePanelOpen(true);
          }
          vpRenderSpin(300);
          return nullptr;
        },
        size);
    R::render(
        look, named("vp_import_text"),
        [](QWidget* host) { return new ChapterEditorPage(kVpRenderProject, QStringLiteral("hlm-3"), QStringLiteral("宝黛初会"), host); },
        [](QWidget* page) -> QWidget* {
          static_cast<ChapterEditorPage*>(page)->openImport();
          return vpShownDialog();
        },
        size);
  }
}

// The window sizes people use most, and the smallest App allows.
TEST_F(VoiceProductionRender, LargeWindowLight) { vpRenderEveryScreen({1280, 850}, "", false); }
// The dark and light tests share the size suffix; the look's suffix in the file name keeps their
// pictures apart.
TEST_F(VoiceProductionRender, LargeWindowDark) { vpRenderEveryScreen({1280, 850}, "", true); }
TEST_F(VoiceProductionRender, SmallWindowLight) { vpRenderEveryScreen({1000, 660}, "_small", false); }
TEST_F(VoiceProductionRender, SmallWindowDark) { vpRenderEveryScreen({1000, 660}, "_small", true); }

}  // namespace
}  // namespace features::voice_production
