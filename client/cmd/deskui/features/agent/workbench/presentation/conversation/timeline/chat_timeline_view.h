#pragma once

// The scrolling column of bubbles. Rows are built only while they are in or near the viewport
// and recycled when they leave it; a row that was never shown has an estimated height until it
// is. A new list re-lays out only the rows whose message changed, so a streamed answer costs one
// bubble per publication whatever the thread's length. Follows the bottom by TimelineFollow.

#include "features/agent/domain/models/chat_message.h"
#include "features/agent/workbench/presentation/conversation/bubble/chat_message_bubble.h"
#include "features/agent/workbench/presentation/conversation/timeline/timeline_follow.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>

#include <vector>

class QToolButton;

namespace features::agent::conversation {

class ChatTimelineView final : public QAbstractScrollArea {
 public:
  explicit ChatTimelineView(QWidget* parent = nullptr);
  ~ChatTimelineView() override;

  void setActions(BubbleActions actions);
  void setGenerating(bool generating);
  // A new list of the thread (oldest first). Applies the follow rules and queues moves.
  void setMessages(const QList<ChatMessage>& messages);
  // Builds every shown row again (language or theme changed).
  void refreshRows();

  [[nodiscard]] const TimelineFollow& follow() const { return follow_; }
  [[nodiscard]] ScrollMetrics metrics() const;
  [[nodiscard]] int rowCount() const { return static_cast<int>(messages_.size()); }
  // Rows that exist as widgets now.
  [[nodiscard]] int builtRows() const { return static_cast<int>(live_.size()); }
  [[nodiscard]] ChatMessageBubble* bubbleAt(int row) const;
  [[nodiscard]] QToolButton* jumpButton() const { return jump_; }
  void jumpToBottomAndFollow();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  struct Row {
    int height = 0;
    bool measured = false;
  };
  [[nodiscard]] int estimateHeight(const ChatMessage& message) const;
  void recomputeOffsets(int from);
  void updateScrollRange();
  void layoutRows();
  // keepEnd: the view follows the end and shows it; else a row above the viewport that changes
  // keeps the reader's place.
  void measure(int row, ChatMessageBubble* bubble, bool keepEnd);
  [[nodiscard]] bool showsEndWhileFollowing() const;
  // After a scroll the user made: whether it left the view at its end.
  void userScrolled();
  void queueBottomMoves(BottomMoveRequest request);
  void moveToBottomAfterFrame(int framesLeft);
  void updateJumpButton();
  [[nodiscard]] BubbleContext context() const;
  [[nodiscard]] ChatMessageBubble* takeBubble();

  QList<ChatMessage> messages_;
  std::vector<Row> rows_;
  std::vector<int> offsets_;  // top of each row; one more entry holds the total height
  QHash<int, ChatMessageBubble*> live_;
  QList<ChatMessageBubble*> spare_;
  BubbleActions actions_;
  ExpansionStore expansions_;
  bool generating_ = false;
  TimelineFollow follow_;
  QToolButton* jump_ = nullptr;
  int layoutWidth_ = 0;
  bool inLayout_ = false;
  bool attached_ = false;
  // The view shows its end and keeps showing it as rows change, until the user scrolls away (a
  // wheel step does not stop following, but the rows it brings into view do not pull it back).
  bool atEnd_ = true;
};

}  // namespace features::agent::conversation
