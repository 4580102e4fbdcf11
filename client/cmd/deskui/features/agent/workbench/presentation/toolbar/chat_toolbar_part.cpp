/*
 * Shows new page inputs on an existing toolbar or breadcrumb widget instead of building another.
 * Each update hook first casts the page's widget to the type it needs; a failed cast, null
 * included, returns false before anything is changed.
 */
#include "features/agent/workbench/presentation/toolbar/chat_toolbar_part.h"

#include "features/agent/workbench/presentation/chat_dialogs/thread_breadcrumb.h"
#include "features/agent/workbench/presentation/toolbar/llm_chat_toolbar.h"

#include <QToolButton>

namespace features::agent {

void showToolbarInputs(LLMChatToolbar& toolbar, const ChatToolbarInputs& in) {
  toolbar.setSidebarShown(in.sidebarDocked);
  toolbar.setToggleSidebar(in.onToggleSidebar);
  toolbar.setOpenRunWorkspace(in.onOpenRunWorkspace);
  if (in.setSidebarTrigger) {
    // Looked up by object name, so the callback receives null when the toolbar has no such button.
    in.setSidebarTrigger(toolbar.findChild<QToolButton*>(QStringLiteral("llm_task_sidebar_toggle")));
  }
}

bool updateToolbarPart(QWidget* part, const ChatToolbarInputs& in) {
  auto* toolbar = qobject_cast<LLMChatToolbar*>(part);
  if (toolbar == nullptr) return false;
  showToolbarInputs(*toolbar, in);
  return true;
}

bool updateBreadcrumbPart(QWidget* part, const ChatBreadcrumbInputs& in) {
  auto* crumb = qobject_cast<ThreadBreadcrumb*>(part);
  if (crumb == nullptr) return false;
  crumb->setProject(in.project);
  return true;
}

}  // namespace features::agent
