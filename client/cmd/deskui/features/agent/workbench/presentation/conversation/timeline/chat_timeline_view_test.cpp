#include "features/agent/workbench/presentation/conversation/timeline/chat_timeline_view.h"

#include "core/async/event_loop.h"
#include "features/agent/domain/session/testing/chat_session_fixture.h"
#include "features/agent/workbench/presentation/conversation/testing/conversation_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace features::agent::conversation {
namespace {

using agent::testing::answer;
using agent::testing::question;

QList<ChatMessage> thread(int count) {
  QList<ChatMessage> messages;
  for (int i = 0; i < count; ++i) {
    const QString id = QStringLiteral("m%1").arg(i);
    messages.append(i % 2 ? answer(id, QStringLiteral("Answer %1 with a few words of text.").arg(i))
                          : question(id, QStringLiteral("Question %1").arg(i)));
  }
  return messages;
}

void drain() {
  for (int i = 0; i < 6; ++i) {
    core::async::drainEvents();
    QApplication::processEvents();
  }
}

struct Timeline : ::testing::Test {
  ChatTimelineView view;
  Timeline() {
    view.resize(800, 600);
    view.show();
  }
  // The messages shown, their texts read (by the reader process) and laid out.
  void publish(const QList<ChatMessage>& messages) {
    view.setMessages(messages);
    QElapsedTimer timer;
    timer.start();
    do {
      drain();
    } while (testing::rowsReading(view) && timer.elapsed() < 20000);
    drain();
  }
  int distance() { return view.verticalScrollBar()->maximum() - view.verticalScrollBar()->value(); }
};

TEST_F(Timeline, BuildsOnlyRowsNearTheViewport) {
  publish(thread(2000));
  EXPECT_EQ(view.rowCount(), 2000);
  EXPECT_LT(view.builtRows(), 60);
  EXPECT_GT(view.builtRows(), 0);
}

TEST_F(Timeline, StreamingUpdatesOnlyTheChangedBubble) {
  auto messages = thread(40);
  messages.append(answer(QStringLiteral("live"), QStringLiteral("start")).copyWith({.isStreaming = true}));
  publish(messages);
  publish(messages);  // attached now: the stream start is measured near the bottom
  ASSERT_TRUE(view.follow().following());
  ChatMessageBubble* live = view.bubbleAt(40);
  ASSERT_NE(live, nullptr);
  // A row that scrolls out of reach while the answer grows is let go: only those still there are read.
  QList<std::pair<QPointer<ChatMessageBubble>, int>> parsed;
  for (int i = 0; i < 40; ++i) {
    if (auto* b = view.bubbleAt(i)) parsed.append({b, b->textView()->segmentsParsed()});
  }
  QString text = QStringLiteral("start");
  for (int step = 0; step < 10; ++step) {
    text += QStringLiteral("\n\nparagraph %1").arg(step);
    messages[40] = messages[40].copyWith({.content = text});
    publish(messages);
    EXPECT_LE(distance(), 1) << step;  // followed to the bottom
  }
  for (const auto& [bubble, segments] : parsed) {
    if (bubble) EXPECT_EQ(bubble->textView()->segmentsParsed(), segments);
  }
  EXPECT_EQ(view.bubbleAt(40), live);
}

TEST_F(Timeline, StreamStartingFarAboveTheBottomDoesNotPullTheReaderDown) {
  auto messages = thread(200);
  publish(messages);
  publish(messages);
  view.verticalScrollBar()->setValue(0);
  messages.append(answer(QStringLiteral("live"), QStringLiteral("x")).copyWith({.isStreaming = true}));
  publish(messages);
  EXPECT_FALSE(view.follow().following());
  EXPECT_EQ(view.verticalScrollBar()->value(), 0);
  EXPECT_TRUE(view.jumpButton()->isVisible());
  view.jumpButton()->click();
  drain();
  EXPECT_LE(distance(), 1);
  EXPECT_FALSE(view.jumpButton()->isVisible());
}

// A reader scrolled far up who sends a message sees it, and follows the answer that starts.
TEST_F(Timeline, SendingBringsTheNewMessageIntoView) {
  auto messages = thread(200);
  publish(messages);
  publish(messages);
  view.verticalScrollBar()->setValue(0);
  messages.append(question(QStringLiteral("sent"), QStringLiteral("What changed?")));
  messages.append(answer(QStringLiteral("reply"), QString()).copyWith({.isStreaming = true}));
  publish(messages);
  EXPECT_TRUE(view.follow().following());
  EXPECT_LE(distance(), 1);
  EXPECT_FALSE(view.jumpButton()->isVisible());
}

TEST_F(Timeline, DraggingAwayStopsFollowingUntilTheDragReturns) {
  auto messages = thread(200);
  messages.append(answer(QStringLiteral("live"), QStringLiteral("x")).copyWith({.isStreaming = true}));
  publish(messages);
  publish(messages);
  auto* bar = view.verticalScrollBar();
  ASSERT_LE(distance(), 1);
  bar->setSliderDown(true);  // the user grabs the slider
  bar->setSliderPosition(bar->maximum() - 400);
  EXPECT_FALSE(view.follow().following());
  messages.last() = messages.last().copyWith({.content = QStringLiteral("x more")});
  publish(messages);
  EXPECT_GE(distance(), 390);  // not pulled down
  bar->setSliderPosition(bar->maximum() - 100);
  EXPECT_TRUE(view.follow().following());
  bar->setSliderDown(false);
}

// A reader who turns the wheel up (which does not stop following on its own) stays where the wheel
// took them while the rows coming into view are read and measured: they are not pulled back down.
TEST_F(Timeline, AWheelStepUpKeepsItsPlaceWhileRowsComeIn) {
  auto messages = thread(200);
  publish(messages);
  publish(messages);
  ASSERT_LE(distance(), 1);
  for (int step = 0; step < 12; ++step) {
    QWheelEvent wheel(QPointF(200, 200), view.viewport()->mapToGlobal(QPointF(200, 200)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &wheel);
    drain();
  }
  ASSERT_TRUE(view.follow().following()) << "a wheel step does not stop following";
  const int away = distance();
  ASSERT_GT(away, 400);
  // The rows the wheel brought into view are read and measured meanwhile.
  QElapsedTimer timer;
  timer.start();
  do {
    drain();
  } while (testing::rowsReading(view) && timer.elapsed() < 20000);
  EXPECT_GE(distance(), away - 48) << "pulled back toward the end";
}


// A row above the viewport that grows or shrinks (a late read, an edit) leaves what the reader
// sees where it was: the bar moves by the change, the rows in view do not.
TEST_F(Timeline, ARowAboveTheViewportThatChangesHeightKeepsTheReadersPlace) {
  auto messages = thread(200);
  publish(messages);
  publish(messages);
  auto* bar = view.verticalScrollBar();
  bar->setSliderDown(true);
  bar->setSliderPosition(bar->maximum() / 2);
  bar->setSliderDown(false);
  drain();
  int above = -1;
  int shown = -1;
  for (int i = 0; i < view.rowCount(); ++i) {
    ChatMessageBubble* bubble = view.bubbleAt(i);
    if (bubble == nullptr) continue;
    if (bubble->geometry().bottom() < 0) above = i;
    if (shown < 0 && bubble->geometry().top() >= 0) shown = i;
  }
  ASSERT_GE(above, 0) << "no built row above the viewport";
  ASSERT_GT(shown, above);
  const int seenAt = view.bubbleAt(shown)->y();

  QString tall = QStringLiteral("A longer answer");
  for (int p = 0; p < 12; ++p) tall += QStringLiteral("\n\nparagraph %1").arg(p);
  for (const QString& text : {tall, QStringLiteral("Short again")}) {
    SCOPED_TRACE(text.size());
    const int before = bar->value();
    messages[above] = messages[above].copyWith({.content = text});
    publish(messages);
    ASSERT_NE(view.bubbleAt(shown), nullptr);
    EXPECT_NE(bar->value(), before) << "the row above did not change its height";
    EXPECT_EQ(view.bubbleAt(shown)->y(), seenAt);
  }
}

}  // namespace
}  // namespace features::agent::conversation
