/*
 * Supplies the chat page with functions that build and update its parts, so the page needs no
 * knowledge of the app's router or dialogs. The page calls them with its inputs and a parent
 * widget. Navigation from the toolbar finds the router by walking up the widget tree at the moment
 * it is used, and the task sidebar follows the project list to decide whether a new task can be
 * started.
 */
#include "app/chat_page_wiring.h"

#include "core/router/navigation_shell.h"
#include "core/router/router.h"
#include "core/state/consumer.h"
#include "core/theme/spacing.h"
#include "features/agent/domain/session/project_providers.h"
#include "features/agent/workbench/presentation/chat_dialogs/thread_breadcrumb.h"
#include "features/agent/workbench/presentation/project_files/chat_project_files.h"
#include "features/agent/workbench/presentation/project_list/project_list.h"
#include "features/agent/workbench/presentation/run_workspace/thread_checkpoint_dialog.h"
#include "features/agent/workbench/presentation/run_workspace/thread_collaboration_dialog.h"
#include "features/agent/workbench/presentation/thread_lifecycle/thread_lifecycle_dialog.h"
#include "features/agent/workbench/presentation/toolbar/chat_toolbar_part.h"
#include "features/agent/workbench/presentation/toolbar/llm_chat_toolbar.h"

#include <QFrame>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace app {

namespace {

// The header, a divider and the project list. New tasks need a project list that is loaded and
// neither reloading nor failed.
class TaskSidebar final : public core::state::ConsumerWidget {
 public:
  // The inputs are moved into the member first, so the body must read in_ and not the emptied
  // parameter.
  TaskSidebar(features::agent::ChatTaskSidebarInputs in, QWidget* parent) : ConsumerWidget(parent), in_(std::move(in)) {
    setObjectName(QStringLiteral("llm_task_sidebar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Spacing::none);
    // Starts without a new-task action; updateView supplies it once the project list is ready.
    header_ = new features::agent::TaskSidebarHeader({}, in_.onNewProject, this);
    column->addWidget(header_);
    auto* divider = new QFrame(this);
    divider->setProperty("surface", QStringLiteral("divider"));
    divider->setFixedHeight(1);
    column->addWidget(divider);
    // The stretch of 1 gives the list all the height that the header and the divider leave.
    column->addWidget(new features::agent::ProjectList(in_.onNewProject, this), 1);
  }

 protected:
  void updateView() override {
    // Watching, rather than reading once, makes this view follow later changes of the list.
    const auto& projects = watch(features::agent::projectListProvider);
    const bool ready = projects.hasValue() && !projects.isLoading() && !projects.hasError();
    // An empty function takes the action away again, for example while the list reloads.
    header_->setOnNewTask(ready ? in_.onNewTask : std::function<void()>());
  }

 private:
  features::agent::ChatTaskSidebarInputs in_;
  features::agent::TaskSidebarHeader* header_ = nullptr;
};

namespace agent = features::agent;

// Looks at the widget itself first, then at its ancestors. Returns null when no shell is above it,
// as for a widget not yet placed in the window, so callers must check.
core::router::Router* routerOf(const QWidget* context) {
  for (const QWidget* at = context; at != nullptr; at = at->parentWidget()) {
    if (const auto* shell = qobject_cast<const core::router::NavigationShell*>(at)) return shell->router();
  }
  return nullptr;
}

QWidget* makeToolbar(const agent::ChatToolbarInputs& in, QWidget* parent) {
  auto* toolbar = new agent::LLMChatToolbar(parent);
  // The router is looked up when the route is opened, not now, so it is that of the shell the
  // toolbar sits in by then. Without one nothing happens.
  toolbar->setOpenSettingsRoute([toolbar] {
    if (auto* router = routerOf(toolbar)) router->goNamed(QStringLiteral("settings"));
  });
  agent::ToolbarMenuOpeners openers;
  openers.checkpoints = [](QWidget* context, agent::ChatProject project) {
    return agent::ThreadCheckpointDialog::show(context, std::move(project));
  };
  openers.collaboration = [](QWidget* context, agent::ChatProject project) {
    return agent::ThreadCollaborationDialog::show(context, std::move(project));
  };
  openers.threadLifecycle = [](QWidget* context, agent::ChatProject project) {
    return agent::ThreadLifecycleDialog::show(context, std::move(project));
  };
  // The pairing page takes the run from its address.
  openers.remoteControl = [](QWidget* context, agent::RemotePairingScope scope) -> QCoro::Task<> {
    if (auto* router = routerOf(context)) {
      // Ids p1, t1 and r1 give /settings/remote-control?projectId=p1&threadId=t1&runId=r1.
      QUrlQuery query;
      query.addQueryItem(QStringLiteral("projectId"), scope.projectId);
      query.addQueryItem(QStringLiteral("threadId"), scope.threadId);
      query.addQueryItem(QStringLiteral("runId"), scope.runId);
      router->push(QStringLiteral("/settings/remote-control?") + query.toString(QUrl::FullyEncoded));
    }
    // Ends right after the push, or at once without a router; it does not wait for the page to be
    // closed.
    co_return;
  };
  toolbar->setMenuOpeners(std::move(openers));
  // The first fill goes through the inputs the page passes in; later changes arrive through
  // updateToolbar.
  agent::showToolbarInputs(*toolbar, in);
  return toolbar;
}

}  // namespace

// Each call builds a new set, and the functions in it hold no state of their own: whatever a part
// needs comes with its inputs.
features::agent::ChatPageParts chatPageParts() {
  features::agent::ChatPageParts parts;
  parts.toolbar = makeToolbar;
  // A rename or a change of docking reaches the same toolbar and breadcrumb.
  parts.updateToolbar = agent::updateToolbarPart;
  parts.updateBreadcrumb = agent::updateBreadcrumbPart;
  parts.breadcrumb = [](const agent::ChatBreadcrumbInputs& in, QWidget* parent) -> QWidget* {
    auto* crumb = new agent::ThreadBreadcrumb(parent);
    crumb->setProject(in.project);
    return crumb;
  };
  parts.filesPanel = [](const agent::ChatFilesPanelInputs& in, QWidget* parent) -> QWidget* {
    return new agent::ChatProjectFilesPanel(in.compact, in.onClose, parent);
  };
  parts.taskSidebar = [](const features::agent::ChatTaskSidebarInputs& in, QWidget* parent) -> QWidget* {
    // The sidebar keeps its own copy of the inputs, so the reference need not outlive this call.
    return new TaskSidebar(in, parent);
  };
  return parts;
}

}  // namespace app
