#pragma once

// One message of the timeline. A user turn is a coloured bubble on the right; every other message
// is a left-aligned block that stacks its references, web results, file changes, failure or
// cancellation note, its text and an action row. A new copy of the message updates the bubble in
// place: each block is kept while the part of the message it shows stays the same, the action row
// is shown again on its own buttons, and while an answer streams only the text's changed tail is
// read again.

#include "features/agent/domain/models/chat_message.h"
#include "features/agent/workbench/presentation/conversation/bubble/message_blocks.h"

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace features::agent::conversation {

class MarkdownView;
class MessageActionRow;

// What a bubble's controls ask of the timeline's owner.
struct BubbleActions final {
  std::function<void(const QString& text)> copy;
  std::function<void(const QString& messageId)> regenerate;
  std::function<void(const QString& messageId)> fork;
  std::function<void(const QString& messageId, int rating)> rate;
  std::function<void(const QUrl& url)> openUrl;
  ReferenceFileActionFactory referenceFileAction;
  // The file-changes section of an answer; null (or a null result) shows none.
  std::function<QWidget*(const ChatMessage& message, QWidget* parent)> fileChanges;
};

struct BubbleContext final {
  bool generating = false;
  ExpansionStore expansions;
  const BubbleActions* actions = nullptr;
};

// The token count an answer shows: the usage total when usage is known, else prompt plus
// completion (each 0 when absent).
[[nodiscard]] int messageTokenCount(const ChatMessage& message);
// The rating a press sends: pressing the active choice clears it.
[[nodiscard]] int nextRating(int current, int pressed);

// Widths of a row inside its padding.
[[nodiscard]] int rowHorizontalPadding(int rowWidth);
[[nodiscard]] int userBubbleMaxWidth(int innerWidth, int rowWidth);
[[nodiscard]] int answerMaxWidth(int innerWidth, int rowWidth);

class ChatMessageBubble final : public QWidget {
 public:
  explicit ChatMessageBubble(QWidget* parent = nullptr);
  ~ChatMessageBubble() override;

  void setMessage(const ChatMessage& message, const BubbleContext& context);
  // The text's style and the action row anew (language or theme changed). The blocks stay: each
  // takes a new language on its own widgets, so a decision in flight in one goes on.
  void refresh();
  [[nodiscard]] const ChatMessage& message() const { return message_; }
  [[nodiscard]] MarkdownView* textView() const { return text_; }
  // Blocks around the text built so far (one per block made); streaming text alone builds none.
  [[nodiscard]] int blockBuilds() const { return blockBuilds_; }

  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Blocks;

  [[nodiscard]] bool isUser() const { return message_.role == MessageRole::user; }
  void showBlocks();
  void showActionRow();
  void applyTextStyle();
  [[nodiscard]] QRect contentRect(int rowWidth) const;
  [[nodiscard]] int contentWidthFor(int rowWidth) const;

  ChatMessage message_;
  QString visibleText_;
  BubbleContext context_;
  bool hasMessage_ = false;
  QWidget* content_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  std::unique_ptr<Blocks> blocks_;
  MarkdownView* text_ = nullptr;
  QWidget* below_ = nullptr;
  MessageActionRow* actionRow_ = nullptr;
  int blockBuilds_ = 0;
};

}  // namespace features::agent::conversation
