/*
 * Drives the bubble with hand-built messages and checks what a user or a screen reader would meet:
 * sizes, buttons, blocks, links and spoken names. The fixture owns the bubble and the actions it
 * points to, and records what the controls send. Widgets are looked up by object name or
 * accessible name, and the build and parse counters show whether an update reused what was there.
 * Text is read asynchronously, so tests that inspect the rendered text wait for it after
 * setMessage.
 */
#include "features/agent/workbench/presentation/conversation/bubble/chat_message_bubble.h"

#include "features/agent/domain/session/testing/chat_session_fixture.h"
#include "features/agent/workbench/presentation/conversation/markdown/markdown_view.h"
#include "core/widgets/elided_text.h"
#include "features/agent/workbench/presentation/conversation/bubble/message_blocks.h"

#include "core/async/event_loop.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace features::agent::conversation {
namespace {

using agent::testing::answer;
using agent::testing::question;

ChatMessage streaming(const QString& id, const QString& content) {
  return answer(id, content).copyWith({.isStreaming = true, .status = MessageStatus::streaming});
}

// isVisibleTo asks whether a button would show if the bubble did, so this works in tests that
// never show the bubble, where isVisible would be false throughout.
QStringList buttonNames(const QWidget& w) {
  QStringList names;
  for (auto* b : w.findChildren<QToolButton*>()) {
    if (b->isVisibleTo(&w)) names.append(b->accessibleName());
  }
  return names;
}

// Turns the loop until the bubble's text is read (by the reader process) and laid out.
void waitForText(ChatMessageBubble& bubble) {
  QElapsedTimer timer;
  timer.start();
  // The limit of 20 seconds keeps a read that never finishes from hanging the run. The assertion
  // after the loop then reports it, but it returns from this helper only and the calling test goes
  // on.
  while (bubble.textView()->isReading() && timer.elapsed() < 20000) {
    core::async::drainEvents();
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  ASSERT_FALSE(bubble.textView()->isReading());
}

// The bubble is declared last and so destroyed first, while the actions it points to and the lists
// their callbacks write to still exist.
struct Bubble : ::testing::Test {
  BubbleActions actions;
  QList<QString> regenerated;
  QList<std::pair<QString, int>> rated;
  ChatMessageBubble bubble;

  Bubble() {
    actions.regenerate = [this](const QString& id) { regenerated.append(id); };
    actions.rate = [this](const QString& id, int r) { rated.append({id, r}); };
    actions.copy = [](const QString&) {};
    // setMessage places the content only when the bubble has a width, so one is set up front.
    bubble.resize(900, 400);
  }
  // Each call passes the address of the same actions, so a repeated update does not make the block
  // values differ through them.
  BubbleContext context(bool generating = false) { return {.generating = generating, .actions = &actions}; }
};

TEST(BubbleRules, WidthsTokenCountsAndRatings) {
  // A row of 500 is under the 600 breakpoint and takes 0.92, giving 460; a row of 1000 takes 0.78,
  // giving 780.
  EXPECT_EQ(userBubbleMaxWidth(500, 500), 460);
  EXPECT_EQ(userBubbleMaxWidth(1000, 1000), 780);
  EXPECT_EQ(answerMaxWidth(1400, 1400), 920);
  EXPECT_EQ(answerMaxWidth(1100, 1100), 1100);
  EXPECT_EQ(rowHorizontalPadding(1200), 24);
  EXPECT_EQ(rowHorizontalPadding(1199), 16);

  ChatMessage m = answer(QStringLiteral("a"), QStringLiteral("x"));
  m.promptTokens = 30;
  m.completionTokens = 12;
  EXPECT_EQ(messageTokenCount(m), 42);
  m.usage = UsageInfo{.promptTokens = 30, .completionTokens = 12, .totalTokens = 0};
  EXPECT_EQ(messageTokenCount(m), 0);  // usage wins

  // The rows cover clearing the active choice on either side, switching between sides and a first
  // press from 0.
  const struct {
    int current, pressed, sent;
  } ratings[] = {{1, 1, 0}, {1, -1, -1}, {0, 1, 1}, {-1, -1, 0}, {-1, 1, 1}};
  for (const auto& r : ratings) EXPECT_EQ(nextRating(r.current, r.pressed), r.sent);
}

TEST_F(Bubble, StreamingTextRereadsOnlyItsTailAndRebuildsNoBlock) {
  QString text = QStringLiteral("# Plan\n\nFirst paragraph.\n\nSecond");
  bubble.setMessage(streaming(QStringLiteral("a1"), text), context(true));
  waitForText(bubble);
  // Both baselines are taken after the first text is read, which keeps the initial building and
  // parsing out of the counts below.
  const int builds = bubble.blockBuilds();
  const int parsedBefore = bubble.textView()->segmentsParsed();
  for (int i = 0; i < 20; ++i) {
    text += QStringLiteral(" word");
    bubble.setMessage(streaming(QStringLiteral("a1"), text), context(true));
    // Waiting in each round gives every update a read of its own; updates that overlapped could be
    // read together and make the count of 20 meaningless.
    waitForText(bubble);
  }
  EXPECT_EQ(bubble.blockBuilds(), builds);
  // Each publication read the growing last segment once; the heading and first paragraph stayed.
  EXPECT_EQ(bubble.textView()->segmentsParsed() - parsedBefore, 20);
  EXPECT_TRUE(bubble.textView()->shownText().contains(QStringLiteral("First paragraph.")));
}

// Status, phase and usage updates show on the widgets already there: a block whose part of the
// message stayed is the same widget, so a selection in it and the focus on a button survive.
TEST_F(Bubble, StatusPhaseAndTokenUpdatesKeepTheBlocksAndTheFocus) {
  // Keyboard focus is reported only for a widget in the active window, so the bubble is shown and
  // activated before the focus is checked.
  bubble.show();
  QApplication::setActiveWindow(&bubble);
  const WebSearchResult web{.results = {{QStringLiteral("Qt"), QStringLiteral("https://qt.io"), QString()}}};
  ChatMessage m = streaming(QStringLiteral("a7"), QStringLiteral("partial"))
                      .copyWith({.currentPhase = StreamPhase::webSearching, .webSearchResult = web});
  bubble.setMessage(m, context(true));
  // A QPointer turns null when its widget is destroyed, so a rebuilt header found later would not
  // compare equal to it.
  QPointer<QWidget> header = bubble.findChild<QWidget*>(QStringLiteral("llm_web_search_header"));
  ASSERT_NE(header, nullptr);
  const int builds = bubble.blockBuilds();
  for (const StreamPhase phase : {StreamPhase::webSearchDone, StreamPhase::llmStreaming}) {
    m = m.copyWith({.currentPhase = phase});
    bubble.setMessage(m, context(true));
  }
  // Moving to the error status adds the failure block while the web results stay the same. The
  // build count must therefore rise, yet the header has to remain the same widget.
  m = m.copyWith({.currentPhase = StreamPhase::error,
                  .failure = AgentFailureInfo{.code = 2002, .retryable = true},
                  .isStreaming = false,
                  .status = MessageStatus::error});
  bubble.setMessage(m, context());
  EXPECT_EQ(bubble.findChild<QWidget*>(QStringLiteral("llm_web_search_header")), header.data());

  QPointer<QLabel> failure = bubble.findChild<QLabel*>(QStringLiteral("llm_stream_failure_message"));
  ASSERT_NE(failure, nullptr);
  // The selection lives in the label, so a label that was rebuilt would come back without it.
  failure->setSelection(0, 4);
  const QString selected = failure->selectedText();
  ASSERT_FALSE(selected.isEmpty());
  QPointer<QToolButton> like;
  for (auto* b : bubble.findChildren<QToolButton*>()) {
    if (b->accessibleName() == QStringLiteral("点赞")) like = b;
  }
  ASSERT_NE(like, nullptr);
  like->setFocus();
  // A second baseline: the failure block is now built, and the usage updates that follow must add
  // nothing to the count.
  const int afterFailure = bubble.blockBuilds();
  EXPECT_GT(afterFailure, builds);

  // Two totals are sent so that the second replaces the first on a label already in place; the
  // checks below want 20 to show and 10 to be gone.
  for (const int total : {10, 20}) {
    m = m.copyWith({.usage = UsageInfo{.promptTokens = 1, .completionTokens = 1, .totalTokens = total}});
    bubble.setMessage(m, context());
  }
  EXPECT_EQ(bubble.findChild<QLabel*>(QStringLiteral("llm_stream_failure_message")), failure.data());
  EXPECT_EQ(failure->selectedText(), selected);
  EXPECT_EQ(QApplication::focusWidget(), like.data());
  EXPECT_EQ(bubble.findChild<QWidget*>(QStringLiteral("llm_web_search_header")), header.data());
  EXPECT_EQ(bubble.blockBuilds(), afterFailure);
  QStringList labels;
  for (auto* l : bubble.findChildren<QLabel*>()) {
    // Hidden labels are left out, since a widget kept for reuse may still hold old text.
    if (l->isVisibleTo(&bubble)) labels.append(l->text());
  }
  EXPECT_TRUE(labels.contains(QStringLiteral("20 tokens")));
  EXPECT_FALSE(labels.contains(QStringLiteral("10 tokens")));
}

TEST_F(Bubble, ActionRowFollowsTheRunLifecycle) {
  bubble.setMessage(streaming(QStringLiteral("a1"), QStringLiteral("partial")), context(true));
  EXPECT_FALSE(buttonNames(bubble).contains(QStringLiteral("重新生成")));

  ChatMessage done = answer(QStringLiteral("a1"), QStringLiteral("done"));
  // With 1 already active, pressing like sends 0 and pressing dislike sends -1. The callback only
  // records the press and publishes no new message, so the second press still starts from a rating
  // of 1.
  done.rating = 1;
  bubble.setMessage(done, context());
  const QStringList names = buttonNames(bubble);
  EXPECT_TRUE(names.contains(QStringLiteral("复制")));
  EXPECT_TRUE(names.contains(QStringLiteral("重新生成")));
  for (auto* b : bubble.findChildren<QToolButton*>()) {
    if (b->accessibleName() == QStringLiteral("点赞")) b->click();
    if (b->accessibleName() == QStringLiteral("点踩")) b->click();
  }
  // The order counts too: the loop clicks the buttons as findChildren lists them, which puts like
  // before dislike.
  EXPECT_EQ(rated, (QList<std::pair<QString, int>>{{QStringLiteral("a1"), 0}, {QStringLiteral("a1"), -1}}));

  // Only tool markup: no text and nothing else to act on, so no row.
  bubble.setMessage(answer(QStringLiteral("a2"), QStringLiteral("<tool_calls>\n[{\"name\": \"x\"}]\n</tool_calls>")), context());
  EXPECT_TRUE(buttonNames(bubble).isEmpty());
  // setMessage hides the view itself when no visible text is left, so isHidden holds although the
  // bubble was never shown.
  EXPECT_TRUE(bubble.textView()->isHidden());
}

TEST_F(Bubble, FailureShowsItsTextAndRetryOnlyWhenRetryable) {
  // Both rounds use the same message id and differ only in retryable, so the second round also
  // checks that a changed failure replaces the block already shown.
  for (const bool retryable : {false, true}) {
    ChatMessage failed = answer(QStringLiteral("a3"), QString()).copyWith(
        {.failure = AgentFailureInfo{.code = 2002, .recoveryAction = AgentRecoveryAction::checkNetwork, .retryable = retryable},
         .status = MessageStatus::error});
    bubble.setMessage(failed, context());
    auto* message = bubble.findChild<QLabel*>(QStringLiteral("llm_stream_failure_message"));
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->text().endsWith(QStringLiteral("（诊断编号：VT-2002）")));
    auto* retry = bubble.findChild<QToolButton*>(QStringLiteral("llm_stream_failure_retry"));
    EXPECT_EQ(retry != nullptr, retryable);
    // Only the retryable round has a button to press, which is why the list at the end holds the
    // id exactly once.
    if (retry) retry->click();
    // The error status counts as content: the action row shows without text.
    EXPECT_TRUE(buttonNames(bubble).contains(QStringLiteral("重新生成")));
  }
  EXPECT_EQ(regenerated, QList<QString>{QStringLiteral("a3")});
}

// One bubble goes through a user turn, a system note and a cancelled answer, so each step also
// checks that nothing of the previous role is left showing.
TEST_F(Bubble, UserTurnsAndOtherRoles) {
  bubble.setMessage(question(QStringLiteral("u1"), QStringLiteral("Hello **there**")), context());
  waitForText(bubble);
  // The asterisks are gone from the shown text, so a user turn is rendered as markdown just like
  // an answer.
  EXPECT_EQ(bubble.textView()->shownText(), QStringLiteral("Hello there"));
  EXPECT_TRUE(buttonNames(bubble).contains(QStringLiteral("复制")));

  // The note has text but its role is not assistant, and no button may show for it.
  ChatMessage system = answer(QStringLiteral("s1"), QStringLiteral("note"));
  system.role = MessageRole::system;
  bubble.setMessage(system, context());
  EXPECT_TRUE(buttonNames(bubble).isEmpty());

  ChatMessage cancelled = answer(QStringLiteral("a4"), QStringLiteral("half")).copyWith(
      {.cancellation = RunCancellation{RunCancellationReason::userRequested}, .status = MessageStatus::cancelled});
  bubble.setMessage(cancelled, context());
  bool found = false;
  // The label is searched by its text because the cancellation block is not looked up by an object
  // name here.
  for (auto* l : bubble.findChildren<QLabel*>()) found = found || l->text() == QStringLiteral("Run stopped by the user");
  EXPECT_TRUE(found);
}

TEST_F(Bubble, WebResultsOpenOnlyWebLinksAndKeepTheirExpansion) {
  QList<QUrl> opened;
  actions.openUrl = [&](const QUrl& u) { opened.append(u); };
  // The expansion state is kept outside the bubble and shared with it through the context.
  auto store = std::make_shared<QHash<QString, bool>>();
  // One web link sits beside two addresses with other schemes, and the last result also has no
  // title. A duration of 0 must leave the time out of the header.
  WebSearchResult web{.results = {{QStringLiteral("Qt"), QStringLiteral("https://qt.io"), QStringLiteral("s")},
                                  {QStringLiteral("Local"), QStringLiteral("file:///etc/passwd"), QString()},
                                  {QString(), QStringLiteral("javascript:alert(1)"), QString()}},
                      .provider = QStringLiteral("WEB_SEARCH_PROVIDER_BRAVE"),
                      .tookMs = 0};
  ChatMessage m = answer(QStringLiteral("a5"), QStringLiteral("text")).copyWith({.webSearchResult = web});
  BubbleContext ctx{.expansions = store, .actions = &actions};
  bubble.setMessage(m, ctx);
  auto* header = bubble.findChild<QToolButton*>(QStringLiteral("llm_web_search_header"));
  ASSERT_NE(header, nullptr);
  EXPECT_FALSE(header->text().contains(QStringLiteral("ms")));
  // The engine reads by its name, never as the wire's enumeration.
  EXPECT_TRUE(header->text().endsWith(QStringLiteral("·  Brave"))) << header->text().toStdString();
  // The tiles are looked up only after the section has been opened.
  header->click();
  for (int i = 1; i <= 3; ++i) {
    auto* tile = bubble.findChild<QWidget*>(QStringLiteral("llm_web_result_%1").arg(i));
    ASSERT_NE(tile, nullptr);
    // The release is sent straight to the tile at a point inside it, with no press before it, and
    // that is enough to open a link.
    QMouseEvent press(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(tile, &press);
  }
  // All three tiles were clicked, so a single entry shows that the file and script addresses were
  // ignored.
  EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://qt.io"))});
  // A later publication of the same search keeps the section open.
  bubble.setMessage(m.copyWith({.content = QStringLiteral("text more")}).copyWith({.rating = 1}), ctx);
  EXPECT_TRUE(bubble.findChild<QToolButton*>(QStringLiteral("llm_web_search_header"))->isChecked());
}

// The bubble is built inside a holder that has no width yet: the tiles follow their own width as
// it is laid out, wide with the open icon and two-line titles, compact with neither, and a long
// snippet stays within its lines either way.
TEST_F(Bubble, WebResultsFollowTheirOwnWidthAndCapTheirLines) {
  // Repeating the word gives 2000 characters, far more than the line limits can hold at either
  // width, so the text has to be cut.
  const QString longText = QStringLiteral("word ").repeated(400);
  WebSearchResult web{.results = {{longText, QStringLiteral("https://qt.io"), longText}},
                      .provider = QStringLiteral("WEB_SEARCH_PROVIDER_BING"),
                      .tookMs = 12};
  auto store = std::make_shared<QHash<QString, bool>>();
  // Marking the search as expanded beforehand opens the section when it is built, without a click.
  store->insert(webSearchStorageKey(web), true);
  // The holder is declared before the bubble so that the bubble goes first and detaches itself;
  // the other way round the parent would try to delete an object on the stack.
  QWidget holder;
  holder.resize(100, 100);
  ChatMessageBubble inside(&holder);
  inside.setMessage(answer(QStringLiteral("w1"), QStringLiteral("text")).copyWith({.webSearchResult = web}),
                    {.expansions = store, .actions = &actions});
  holder.show();
  struct Case {
    int width;
    bool icon;
    int titleLines;
    int snippetLines;
  };
  // The wide case comes again after the compact one to check that the tiles also change back: the
  // icon returns, titles go from 4 lines to 2 and snippets from 6 to 4.
  for (const Case c : {Case{1100, true, 2, 4}, Case{420, false, 4, 6}, Case{1100, true, 2, 4}}) {
    holder.resize(c.width, 900);
    inside.resize(c.width, 900);
    // Layout changes are delivered through the event loop, so the widths read below are current
    // only after it has run.
    QCoreApplication::processEvents();
    auto* icon = inside.findChild<QLabel*>(QStringLiteral("llm_web_result_open_icon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->isVisibleTo(&inside), c.icon) << c.width;
    auto* title = inside.findChild<core::widgets::ElidedText*>(QStringLiteral("llm_web_result_title"));
    auto* snippet = inside.findChild<core::widgets::ElidedText*>(QStringLiteral("llm_web_result_snippet"));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(snippet, nullptr);
    EXPECT_EQ(title->lineCountForWidth(title->width()), c.titleLines) << c.width;
    EXPECT_EQ(snippet->lineCountForWidth(snippet->width()), c.snippetLines) << c.width;
    EXPECT_TRUE(snippet->isElided());
  }
}

// A screen reader meets each message as an entry named by its speaker, and reads its text, also
// while an answer streams.
TEST_F(Bubble, TheMessageTextReachesTheAccessibilityTree) {
  bubble.show();
  bubble.setMessage(question(QStringLiteral("q1"), QStringLiteral("What is in the **report**?")), context());
  waitForText(bubble);
  // The interface belongs to the bubble and not to a message, so the same entry is asked again
  // after the speaker changes.
  auto* entry = QAccessible::queryAccessibleInterface(&bubble);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->role(), QAccessible::ListItem);
  EXPECT_EQ(entry->text(QAccessible::Name), QString::fromUtf8("你"));
  auto* view = bubble.findChild<MarkdownView*>();
  ASSERT_NE(view, nullptr);
  auto* text = QAccessible::queryAccessibleInterface(view);
  EXPECT_EQ(text->role(), QAccessible::StaticText);
  // The spoken text is the rendered one, without the markdown asterisks.
  EXPECT_EQ(text->text(QAccessible::Name), QStringLiteral("What is in the report?"));

  bubble.setMessage(streaming(QStringLiteral("a1"), QStringLiteral("The report")), context(true));
  // No wait is needed for this name: setMessage sets it directly when the role changes, while the
  // text has to be read first.
  EXPECT_EQ(entry->text(QAccessible::Name), QString::fromUtf8("AI 助手"));
  bubble.setMessage(streaming(QStringLiteral("a1"), QStringLiteral("The report lists three risks.")), context(true));
  waitForText(bubble);
  EXPECT_EQ(text->text(QAccessible::Name), QStringLiteral("The report lists three risks."));
}

}  // namespace
}  // namespace features::agent::conversation
