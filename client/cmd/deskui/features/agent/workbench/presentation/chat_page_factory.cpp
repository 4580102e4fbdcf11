/*
 * Makes a new chat page on each call; a given parent owns it, and with a null parent the caller
 * does.
 */
#include "features/agent/workbench/presentation/chat_page_factory.h"

#include "features/agent/workbench/presentation/llm_chat_page.h"

namespace features::agent {

QWidget* makeChatPage(const ChatPageParts& parts, std::optional<QString> prompt, QString pageKey, QWidget* parent) {
  return new LLMChatPage(parts, std::move(prompt), std::move(pageKey), parent);
}

}  // namespace features::agent
