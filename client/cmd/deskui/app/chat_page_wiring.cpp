#include "app/chat_page_wiring.h"

#include "core/router/navigation_shell.h"
#include "core/router/router.h"
#include "core/state/consumer.h"
#include "features/llm/domain/session/project_providers.h"
#include "features/llm/presentation/chat_page_parts.h"
#include "features/llm/presentation/chat_dialogs/thread_breadcrumb.h"
#include "features/llm/presentation/project_files/chat_project_files.h"
#include "features/llm/presentation/project_list/project_list.h"
#include "features/llm/presentation/run_workspace/thread_checkpoint_dialog.h"
#include "features/llm/presentation/run_workspace/thread_collaboration_dialog.h"
#include "features/llm/presentation/thread_lifecycle/thread_lifecycle_dialog.h"
#include "features/llm/presentation/toolbar/chat_toolbar_part.h"
#include "features/llm/presentation/toolbar/llm_chat_toolbar.h"

#include <QFrame>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace app {

namespace {

// The header, a divider and the project list. New tasks need a project list that is loaded and
// neither reloading nor failed.
class TaskSidebar final : public core::state::ConsumerWidget {
 public:
  TaskSidebar(features::llm::ChatTaskSidebarInputs in, QWidget* parent) : ConsumerWidget(parent), in_(std::move(in)) {
    setObjectName(QStringLiteral("llm_task_sidebar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new features::llm::TaskSidebarHeader({}, in_.onNewProject, this);
    column->addWidget(header_);
    auto* divider = new QFrame(this);
    divider->setProperty("surface", QStringLiteral("divider"));
    divider->setFixedHeight(1);
    column->addWidget(divider);
    column->addWidget(new features::llm::ProjectList(in_.onNewProject, this), 1);
  }

 protected:
  void updateView() override {
    const auto& projects = watch(features::llm::projectListProvider);
    const bool ready = projects.hasValue() && !projects.isLoading() && !projects.hasError();
    header_->setOnNewTask(ready ? in_.onNewTask : std::function<void()>());
  }

 private:
  features::llm::ChatTaskSidebarInputs in_;
  features::llm::TaskSidebarHeader* header_ = nullptr;
};

namespace llm = features::llm;

core::router::Router* routerOf(const QWidget* context) {
  for (const QWidget* at = context; at != nullptr; at = at->parentWidget()) {
    if (const auto* shell = qobject_cast<const core::router::NavigationShell*>(at)) return shell->router();
  }
  return nullptr;
}

QWidget* makeToolbar(const llm::ChatToolbarInputs& in, QWidget* parent) {
  auto* toolbar = new llm::LLMChatToolbar(parent);
  toolbar->setOpenSettingsRoute([toolbar] {
    if (auto* router = routerOf(toolbar)) router->goNamed(QStringLiteral("settings"));
  });
  llm::ToolbarMenuOpeners openers;
  openers.checkpoints = [](QWidget* context, llm::ChatProject project) {
    return llm::ThreadCheckpointDialog::show(context, std::move(project));
  };
  openers.collaboration = [](QWidget* context, llm::ChatProject project) {
    return llm::ThreadCollaborationDialog::show(context, std::move(project));
  };
  openers.threadLifecycle = [](QWidget* context, llm::ChatProject project) {
    return llm::ThreadLifecycleDialog::show(context, std::move(project));
  };
  // The pairing page takes the run from its address.
  openers.remoteControl = [](QWidget* context, llm::RemotePairingScope scope) -> QCoro::Task<> {
    if (auto* router = routerOf(context)) {
      QUrlQuery query;
      query.addQueryItem(QStringLiteral("projectId"), scope.projectId);
      query.addQueryItem(QStringLiteral("threadId"), scope.threadId);
      query.addQueryItem(QStringLiteral("runId"), scope.runId);
      router->push(QStringLiteral("/settings/remote-control?") + query.toString(QUrl::FullyEncoded));
    }
    co_return;
  };
  toolbar->setMenuOpeners(std::move(openers));
  llm::showToolbarInputs(*toolbar, in);
  return toolbar;
}

}  // namespace

void installChatPageParts() {
  static const bool installed = [] {
    features::llm::chatPageParts().toolbar = makeToolbar;
    // A rename or a change of docking reaches the same toolbar and breadcrumb.
    features::llm::chatPageParts().updateToolbar = llm::updateToolbarPart;
    features::llm::chatPageParts().updateBreadcrumb = llm::updateBreadcrumbPart;
    features::llm::chatPageParts().breadcrumb = [](const llm::ChatBreadcrumbInputs& in, QWidget* parent) -> QWidget* {
      auto* crumb = new llm::ThreadBreadcrumb(parent);
      crumb->setProject(in.project);
      return crumb;
    };
    features::llm::chatPageParts().filesPanel = [](const llm::ChatFilesPanelInputs& in, QWidget* parent) -> QWidget* {
      return new llm::ChatProjectFilesPanel(in.compact, in.onClose, parent);
    };
    features::llm::chatPageParts().taskSidebar = [](const features::llm::ChatTaskSidebarInputs& in, QWidget* parent) -> QWidget* {
      return new TaskSidebar(in, parent);
    };
    return true;
  }();
  (void)installed;
}

}  // namespace app
