#pragma once

// The views the chat page places but does not own: the toolbar, the thread breadcrumb, the task
// sidebar and the session files panel. Each page is given its own set (see chat_page_factory.h)
// and builds each view through a factory with what it gives that view; the defaults are plain
// versions that keep the page usable on its own.

#include "core/state/async_value.h"
#include "features/agent/domain/models/chat_project.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace features::agent {

class LLMChatController;

struct ChatToolbarInputs final {
  core::state::AsyncValue<std::optional<ChatProject>> project;
  std::shared_ptr<LLMChatController> controller;
  // The toggle reads "hide" while the sidebar is docked, "show" otherwise.
  bool sidebarDocked = false;
  std::function<void()> onToggleSidebar;
  // The toolbar names its sidebar toggle here: focus goes back to it when the drawer closes.
  std::function<void(QWidget*)> setSidebarTrigger;
  // Empty: the toolbar offers no way to open the run workspace.
  std::function<void()> onOpenRunWorkspace;
};

struct ChatBreadcrumbInputs final {
  ChatProject project;
};

struct ChatTaskSidebarInputs final {
  // The sidebar reads the project list itself; these run the page's commands.
  std::function<void()> onNewTask;
  std::function<void()> onNewProject;
};

struct ChatFilesPanelInputs final {
  std::function<void()> onClose;
  // The compact form unless the panel sits beside the conversation.
  bool compact = true;
};

// A factory left empty falls back to its default; an update hook goes with the factory beside it.
struct ChatPageParts final {
  std::function<QWidget*(const ChatToolbarInputs&, QWidget* parent)> toolbar;
  std::function<QWidget*(const ChatBreadcrumbInputs&, QWidget* parent)> breadcrumb;
  std::function<QWidget*(const ChatTaskSidebarInputs&, QWidget* parent)> taskSidebar;
  std::function<QWidget*(const ChatFilesPanelInputs&, QWidget* parent)> filesPanel;
  // Show new inputs on a part that the factory beside them made, in place, and answer whether
  // they could; when not (or left empty) the page makes the part again.
  std::function<bool(QWidget* part, const ChatToolbarInputs&)> updateToolbar;
  std::function<bool(QWidget* part, const ChatBreadcrumbInputs&)> updateBreadcrumb;

  // The plain versions.
  [[nodiscard]] static ChatPageParts defaults();
};

}  // namespace features::agent
