#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace features::llm {

// The AI workbench. It starts with the prompt it was opened with, if any; its key is the
// router's page key, so each opening of "/llm" is a page of its own.
class LLMChatPage final : public QWidget {
  Q_OBJECT

 public:
  explicit LLMChatPage(std::optional<QString> prompt = std::nullopt, QString pageKey = {}, QWidget* parent = nullptr);

  [[nodiscard]] const std::optional<QString>& prompt() const { return prompt_; }
  [[nodiscard]] const QString& pageKey() const { return pageKey_; }

 private:
  std::optional<QString> prompt_;
  QString pageKey_;
};

}  // namespace features::llm
