#pragma once

// The toolbar and the thread breadcrumb as the chat page's parts: new inputs of the page are shown
// on the widgets it already has, so that a rename or a change of docking keeps their focus.

#include "features/agent/workbench/presentation/chat_page_parts.h"

class QWidget;

namespace features::agent {

class LLMChatToolbar;

// The page's docking, sidebar toggle, run workspace offer and sidebar trigger.
void showToolbarInputs(LLMChatToolbar& toolbar, const ChatToolbarInputs& in);

// The page's update hooks; false for a part of another kind, which the page then makes again.
[[nodiscard]] bool updateToolbarPart(QWidget* part, const ChatToolbarInputs& in);
[[nodiscard]] bool updateBreadcrumbPart(QWidget* part, const ChatBreadcrumbInputs& in);

}  // namespace features::agent
