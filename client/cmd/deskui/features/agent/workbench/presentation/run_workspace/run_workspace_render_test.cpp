// Renders the run workspace panel offscreen from a run in full swing, in Simplified Chinese and
// English, light and dark, to PNG files under the build tree (run_workspace_renders/): the first
// view, every entry opened, the collapsed header, a narrow panel, and the read failure. Each render
// is checked for content and for what a screen reader meets.

#include "core/async/wait.h"
#include "core/i18n/i18n_providers.h"
#include "core/paging/reopen_policy.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_context.h"
#include "features/agent/workbench/presentation/run_workspace/project_memory_review_section.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_panel.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_sub_agent_tile.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_widgets.h"
#include "features/agent/workbench/presentation/run_workspace/testing/run_workspace_demo.h"
#include "testing/accessibility_walk.h"
#include "testing/render_gallery.h"
#include "testing/scoped_render_host.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace features::agent::run_workspace {
namespace {

// Lets the content grow to its full height so that one picture shows all of it.
void unfold(QWidget& host, RunWorkspacePanel& panel) {
  // Both lookups must succeed, or the host keeps its size and the picture shows only what fits.
  // The scroll area is found by its object name, so renaming it in the panel silently turns this
  // into a no-op.
  auto* scroll = panel.findChild<QScrollArea*>(QStringLiteral("llm-run-workspace-content"));
  if (!scroll || !scroll->widget()) return;
  // The part of the content that the viewport cuts off. With a content hint of 1500 and a viewport
  // of 700, extra is 800, so a host 900 high grows to 1724; the last 24 pixels are slack.
  const int extra = scroll->widget()->sizeHint().height() - scroll->viewport()->height();
  if (extra > 0) host.resize(host.width(), host.height() + extra + 24);
}

// RUN_WORKSPACE_RENDER_DIR has to be a string literal macro, because QStringLiteral pastes it in
// at compile time.
void save(QWidget& host, const QString& name, const deskui_testing::AccessibilityRules& rules, QWidget* dialog = nullptr) {
  deskui_testing::saveRender(host, dialog, QStringLiteral(RUN_WORKSPACE_RENDER_DIR), name, rules);
}

// Alternates the harness's settling with Qt's event loop, since work finished in one can queue
// work for the other. Four rounds let such chains run down, and each event pass is limited to 10
// ms.
void spin(testing::RunWorkspaceHarness& h) {
  for (int i = 0; i < 4; ++i) {
    h.settle();
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
}

// Each shot gets its own harness, host and panel, so a collapsed header or a planted failure from
// one shot does not reach the next.
TEST(RunWorkspaceRender, PanelStatesInBothLanguagesAndThemes) {
  for (const auto& look : deskui_testing::renderLooks()) {
    // The default locale is process-wide, so it is set before the panel is built and put back
    // after the loop.
    QLocale::setDefault(look.locale);
    const auto& rules = look.rules;
    const QString& suffix = look.suffix;
    struct Shot {
      const char* name;
      // drive runs once the panel has settled on the demo run, so it can reach widgets that exist
      // only after the first update.
      int width;
      std::function<void(testing::RunWorkspaceHarness&, RunWorkspacePanel&)> drive;
    } const shots[] = {
        {"panel", 560, [](testing::RunWorkspaceHarness&, RunWorkspacePanel&) {}},
        {"panel_expanded", 640,
         [](testing::RunWorkspaceHarness&, RunWorkspacePanel& panel) {
           // findChildren sees only the entries that exist now, which is why the panel must have
           // built its sections before this runs.
           for (auto* entry : panel.findChildren<CollapsibleEntry*>()) entry->setExpanded(true);
         }},
        {"panel_collapsed", 560,
         [](testing::RunWorkspaceHarness&, RunWorkspacePanel& panel) {
           // Collapses through the button itself, so the picture also covers the button's wiring.
           // The lookup is not checked for null: the name must match the panel's.
           panel.findChild<QToolButton*>(QStringLiteral("llm-run-workspace-collapse"))->click();
         }},
        {"panel_narrow", 380, [](testing::RunWorkspaceHarness&, RunWorkspacePanel&) {}},
        {"panel_watch_ended", 560,
         [](testing::RunWorkspaceHarness& h, RunWorkspacePanel&) {
           // The failure is planted before the providers are invalidated, so that their next read
           // meets it.
           h.data->watchFailure = std::make_exception_ptr(
               core::paging::ReopenFailure(core::paging::ReopenCause::resync, QStringLiteral("watchRun"), 10));
           h.session.container.invalidate(currentRunIsActiveProvider);
           h.session.container.invalidate(currentRunWatcherProvider);
         }},
        {"panel_error", 560,
         [](testing::RunWorkspaceHarness& h, RunWorkspacePanel&) {
           // Same order as above: first the failing data, then the invalidation that makes the
           // panel read it.
           h.data->workspaceFails = true;
           h.session.container.invalidate(currentRunWorkspaceProvider);
         }},
    };
    for (const auto& shot : shots) {
      testing::RunWorkspaceHarness h;
      // Filled before the panel exists, so its first read already finds the run; the demo times
      // are counted from the harness clock.
      testing::fillDemoRun(*h.data, h.session.clock.now());
      deskui_testing::ScopedRenderHost<> render(h.session.container, look, 0);
      auto& host = render.host;
      auto* column = render.column;
      auto* panel = new RunWorkspacePanel(&host);
      column->addWidget(panel);
      host.resize(shot.width, 900);
      host.show();
      spin(h);
      shot.drive(h, *panel);
      spin(h);
      // Measured after the driven change has been laid out; the spin that follows lays out the
      // taller host before the picture is taken.
      unfold(host, *panel);
      spin(h);
      // The public failure text of a client-side fault is the connection core's own, in Chinese only.
      deskui_testing::AccessibilityRules shotRules = rules;
      if (QLatin1String(shot.name) == QLatin1String("panel_error")) shotRules.english = false;
      save(host, QString::fromLatin1(shot.name) + QLatin1Char('_') + suffix, shotRules);
    }
    // The two dialogs the tiles open, over the panel.
    struct DialogShot {
      // name goes into the picture's file name; key is the object name by which the opened dialog
      // is found.
      const char* name;
      const char* key;
      std::function<void(QWidget*)> open;
    } const dialogs[] = {
        {"dialog_sub_agent_guidance", "llm_guide_sub_agent_dialog",
         [](QWidget* context) { (void)showRunSubAgentGuidanceDialog(context); }},
        {"dialog_memory_correction", "llm_project_memory_correction_dialog",
         [](QWidget* context) {
           ProjectMemory memory;
           memory.itemId = QStringLiteral("mem-2");
           memory.text = QStringLiteral("Reports use the company's blue chart palette");
           (void)showProjectMemoryCorrectionDialog(context, memory);
         }},
    };
    for (const auto& shot : dialogs) {
      testing::RunWorkspaceHarness h;
      testing::fillDemoRun(*h.data, h.session.clock.now());
      deskui_testing::ScopedRenderHost<> render(h.session.container, look, 0);
      auto& host = render.host;
      auto* column = render.column;
      column->addWidget(new RunWorkspacePanel(&host));
      host.resize(720, 760);
      host.show();
      spin(h);
      shot.open(&host);
      spin(h);
      QWidget* dialog = nullptr;
      // The open functions' results are dropped, so the dialog is looked up among the top-level
      // windows. The visibility check passes over a closed one of the same name.
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String(shot.key) && w->isVisible()) dialog = w;
      }
      // Stops the whole test here, because the lines below use the dialog without a further check.
      ASSERT_NE(dialog, nullptr) << shot.name;
      save(host, QString::fromLatin1(shot.name) + QLatin1Char('_') + suffix, rules, dialog);
      // Closes the dialog while the harness and host are still alive, and the spin lets the
      // closing finish before they are destroyed.
      static_cast<QDialog*>(dialog)->reject();
      spin(h);
    }
  }
  QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace features::agent::run_workspace
