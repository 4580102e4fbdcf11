/*
 * Shows the chat page as a feature placeholder: a non-blank prompt becomes the placeholder's
 * detail text, while the page key is just stored for its getter.
 */
#include "features/llm/presentation/llm_chat_page.h"

#include "core/widgets/feature_placeholder.h"

namespace features::llm {

LLMChatPage::LLMChatPage(std::optional<QString> prompt, QString pageKey, QWidget* parent)
    : QWidget(parent), prompt_(std::move(prompt)), pageKey_(std::move(pageKey)) {
  setObjectName(QStringLiteral("llm_chat_page"));
  core::widgets::FeaturePlaceholderContent content{
      .icon = QStringLiteral("smart_toy"),
      .titleKey = QStringLiteral("nav.llm"),
      .titleFallback = QStringLiteral("AI 工作区"),
      .descriptionKey = QStringLiteral("llm.placeholder.description"),
      .descriptionFallback = QStringLiteral("与本地或已接入的模型对话，结合知识库与工具完成任务。"),
  };
  // The prompt is the user's own text: shown as given, never looked up.
  if (prompt_ && !prompt_->trimmed().isEmpty()) {
    // Trimming decides only whether there is a prompt to show. The untrimmed text goes between the
    // quotes, so a prompt of three spaces leaves the detail unset.
    content.detail = QStringLiteral("“") + *prompt_ + QStringLiteral("”");
  }
  core::widgets::setUpFeaturePlaceholder(this, std::move(content));
}

}  // namespace features::llm
