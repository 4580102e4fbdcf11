// The meeting widgets offscreen on a fake gateway: transcript lines that keep their own editing
// state whatever loads above them, rejected edits and failed loads that tell the user, summaries
// that generate on request also in a panel that exists and never stay "generating" after a stream
// that could not even open, and creation times read in local time.

#include "core/access/permission_blocked_view.h"
#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/feedback/app_feedback.h"
#include "core/services/public_failure.h"
#include "core/services/public_failure_wire.h"
#include "core/services/state_error.h"
#include "core/state/consumer.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/outside_markdown.h"
#include "core/widgets/progress_ring.h"
#include "features/account/auth/domain/auth_status_provider.h"
#include "features/account/identity/testing/session_test_support.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/meeting/presentation/meeting_page_factory.h"
#include "features/meeting/presentation/pages/meeting_page.h"
#include "features/meeting/presentation/providers/meeting_providers.h"
#include "features/meeting/presentation/providers/recording_controller.h"
#include "features/meeting/presentation/providers/recording_providers.h"
#include "features/meeting/presentation/providers/utterance_lru_cache.h"
#include "features/meeting/presentation/widgets/audio_processing_settings.h"
#include "features/meeting/presentation/widgets/meeting_create_dialog.h"
#include "features/meeting/presentation/widgets/meeting_list_panel.h"
#include "features/meeting/presentation/widgets/meeting_pickers.h"
#include "features/meeting/presentation/widgets/meeting_summary_panel.h"
#include "features/meeting/presentation/widgets/postprocess/progress_panel.h"
#include "features/meeting/presentation/widgets/recording_controls.h"
#include "features/meeting/presentation/widgets/recording_controls_components.h"
#include "features/meeting/presentation/widgets/speaker_management_dialog.h"
#include "features/meeting/presentation/widgets/utterance_list.h"
#include "features/meeting/testing/fake_meeting_gateway.h"
#include "features/voice/domain/voice_test_fakes.h"
#include "testing/large_markdown.h"
#include "testing/loop_stall.h"

#include "testing/dialog_hold.h"
#include "testing/failing_calls.h"

#include <gtest/gtest.h>

#include <grpcpp/support/status.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <ctime>
#include <functional>
#include <tuple>

namespace features::meeting {
namespace {

using core::async::blockingWait;
using testing::FakeMeetingGateway;

// Turns the loop a fixed number of times, alternating the core queue with Qt's own events, because
// work finished in one may post to the other. It checks no condition, so it suits work that needs
// only turns of the loop. Work that depends on another thread or on elapsed time belongs in
// spinUntil.
void spin(int rounds = 20) {
  for (int i = 0; i < rounds; ++i) {
    core::async::drainEvents();
    QApplication::processEvents();
  }
}

// Turns the loop until the condition holds (or a generous time passed: the machine may be busy).
bool spinUntil(const std::function<bool()>& condition) {
  // The limit is 10 seconds of real time, checked between turns, so a condition that is met early
  // ends the wait at once.
  QElapsedTimer timer;
  timer.start();
  while (!condition() && timer.elapsed() < 10000) {
    core::async::drainEvents();
    // Capped at 10 ms per turn, so that a steady flow of events cannot keep the condition from
    // being read again.
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  // Asked once more instead of returning the timer's verdict: a condition met during the last turn
  // still counts as reached.
  return condition();
}

// A line whose fields follow from its number: line(5, "text") has the id u5, belongs to meeting
// m1, is spoken by A and starts at 5000 ms. Tests find tiles and buttons through that id.
UtteranceItem line(int sequence, const char* text) {
  UtteranceItem u;
  u.utteranceId = QStringLiteral("u") + QString::number(sequence);
  u.meetingId = QStringLiteral("m1");
  u.sequence = sequence;
  u.speakerName = QStringLiteral("A");
  u.text = QString::fromUtf8(text);
  u.startTimeMs = sequence * 1000LL;
  return u;
}

// Both ends are included: page(1, 3) holds u1, u2 and u3. The token in next is what the list would
// send to ask for the page after this one.
UtterancePage page(int first, int last, const char* next = "") {
  UtterancePage r;
  for (int i = first; i <= last; ++i) r.utterances.push_back(line(i, "text"));
  r.nextPageToken = QString::fromUtf8(next);
  return r;
}

// Without a creation time of its own a meeting reads as created now.
MeetingInfo meetingInfo(const QString& id, const QString& title, MeetingStatus status = MeetingStatus::unspecified) {
  MeetingInfo m;
  m.id = id;
  m.title = title;
  m.status = status;
  m.createdAt = core::async::now();
  return m;
}

MeetingListPage meetingList(QList<MeetingInfo> meetings) { return {std::nullopt, std::move(meetings), QString()}; }

class MeetingWidgetsTest : public ::testing::Test {
 protected:
  // The line cache lives outside the container, so it would carry lines of m1 from one test into
  // the next unless it is cleared here. The scope is attached to the host before any test puts a
  // widget under it, which is how the widgets reach the overridden gateway.
  MeetingWidgetsTest() {
    utteranceLruCache().clearForTesting();
    gateway->capabilities.supportsSummaryGeneration = true;
    gateway->meetingPages.push_back(
        meetingList({meetingInfo(QStringLiteral("m1"), QStringLiteral("周会"), MeetingStatus::finalized)}));
    host.resize(900, 1400);
    new QVBoxLayout(&host);
    core::state::attachScope(host, container);
  }
  // Selects a meeting and returns once its lines have loaded. The test queues a page of lines on
  // the gateway before calling this, because the read happens in here.
  void select(const char* id) {
    container.read(selectedMeetingIdProvider.notifier()).setState(QString::fromLatin1(id));
    (void)blockingWait(container.read(utteranceListProvider.future()));
    spin();
  }
  // A summary panel of a finished meeting with three lines, shown.
  MeetingSummaryPanel* openSummaryPanel() {
    // Queued first, since select() below reads the lines. The list and the capabilities are
    // awaited too, so the panel starts with everything it needs and a later generate() has nothing
    // left to wait for.
    gateway->utterancePages.push_back(page(1, 3));
    (void)blockingWait(container.read(meetingListProvider.future()));
    (void)blockingWait(container.read(meetingCapabilitiesProvider.future()));
    select("m1");
    // Built without automatic generation: a summary request seen by a test then comes from what
    // the test did, not from opening the panel.
    auto* panel = new MeetingSummaryPanel(false, &host);
    host.layout()->addWidget(panel);
    host.show();
    spin();
    return panel;
  }
  std::optional<core::feedback::AppFeedbackEvent> feedback() { return container.read(core::feedback::appFeedbackProvider); }

  // The order of these three members matters. The container's initialiser uses the gateway, so the
  // gateway comes first; and as members are destroyed in reverse, the host goes first and takes
  // its widgets away while the container they read from still exists.
  std::shared_ptr<FakeMeetingGateway> gateway = std::make_shared<FakeMeetingGateway>();
  core::state::ProviderContainer container{
      {meetingGatewayProvider.overrideWithValue(std::static_pointer_cast<MeetingGateway>(gateway)),
       features::auth::isLoggedInProvider.overrideWithValue(true)}};
  QWidget host;
};

// The editing state has to belong to the line and not to its position. Line u5 starts as the first
// row, then five lines arrive above it while its editor is open, and the open editor and the typed
// text must still be found under u5.
TEST_F(MeetingWidgetsTest, ALineKeepsItsEditAndTypedTextWhenLinesArriveAboveIt) {
  gateway->utterancePages.push_back(page(5, 9, "t2"));
  auto* list = new UtteranceList(&host);
  host.layout()->addWidget(list);
  host.show();
  select("m1");
  auto* view = list->view();
  ASSERT_EQ(view->rows().size(), 5);
  auto* tile = view->tileOf(QStringLiteral("u5"));
  ASSERT_NE(tile, nullptr);
  tile->findChild<QToolButton*>(QStringLiteral("meeting_utterance_u5_edit"))->click();
  auto* editor = tile->findChild<QPlainTextEdit*>(QStringLiteral("meeting_utterance_editor"));
  ASSERT_TRUE(editor->isVisibleTo(tile));
  editor->setPlainText(QStringLiteral("typed by the user"));
  // Earlier lines load above, and a live line too.
  gateway->utterancePages.push_back(page(1, 4));
  blockingWait(container.read(utteranceListProvider.notifier()).loadMore());
  auto live = (line(0, "first words"));
  container.read(utteranceListProvider.notifier()).appendFromEvent(live);
  // What the view holds, for a failure's message: each row's id, + where its tile is built.
  const auto layout = [&] {
    // Written out as one string because a failure here depends on which rows fit the viewport: a
    // row without a tile is marked with a minus, as the view may hold a row for which it has built
    // no widget.
    std::string text = "rows " + std::to_string(view->rows().size()) + " built " + std::to_string(view->builtTiles()) +
                       " viewport " + std::to_string(view->viewport()->height()) + " scroll " +
                       std::to_string(view->verticalScrollBar()->value()) + "/" +
                       std::to_string(view->verticalScrollBar()->maximum());
    for (int i = 0; i < view->rows().size(); ++i) {
      const auto& id = view->rows().at(i).utteranceId;
      text += " " + id.toStdString() + (view->tileOf(id) ? "+" : "-");
    }
    return text;
  };
  // Ten rows are the five loaded first (u5 to u9), the four from loadMore (u1 to u4) and the live
  // u0. The tile is waited for as well, because a row can be in the list before its widget is
  // built.
  ASSERT_TRUE(spinUntil([&] { return view->rows().size() == 10 && view->tileOf(QStringLiteral("u0")) != nullptr; }))
      << layout();
  // Three of the new lines and the next old one: an editor open on one of these would mean that
  // the state had stayed with a row's place in the list.
  for (const char* other : {"u0", "u1", "u2", "u6"}) {
    auto* t = view->tileOf(QString::fromLatin1(other));
    ASSERT_NE(t, nullptr) << other << " " << layout();
    EXPECT_FALSE(t->findChild<QPlainTextEdit*>(QStringLiteral("meeting_utterance_editor"))->isVisibleTo(t)) << other;
  }
  // Looked up again by id instead of reusing the earlier pointer. What is required is that the
  // state survives, and the view is free to give the line another widget.
  auto* same = view->tileOf(QStringLiteral("u5"));
  ASSERT_NE(same, nullptr);
  auto* kept = same->findChild<QPlainTextEdit*>(QStringLiteral("meeting_utterance_editor"));
  EXPECT_TRUE(kept->isVisibleTo(same));
  EXPECT_EQ(kept->toPlainText(), QStringLiteral("typed by the user"));
  // The open editor takes its room: the next line starts below it, nothing is laid over it.
  EXPECT_GE(view->tileOf(QStringLiteral("u6"))->geometry().top() - same->geometry().top(), same->sizeHint().height());

  // The node agent refuses the text: the editor stays with it and the user is told.
  MeetingReply refused{voice::nodeError(vantrel::client::common::ERROR_CODE_CONFLICT)};
  // The refusal is queued before the click, since the click starts the call that takes it.
  gateway->edits.push_back(refused);
  same->findChild<QToolButton*>(QStringLiteral("meeting_utterance_u5_edit_confirm"))->click();
  // The click only starts the save; its answer and the message come in later turns of the loop.
  ASSERT_TRUE(spinUntil([&] { return feedback().has_value(); }));
  EXPECT_TRUE(kept->isVisibleTo(same));
  EXPECT_EQ(kept->toPlainText(), QStringLiteral("typed by the user"));
  ASSERT_TRUE(feedback());
  EXPECT_EQ(feedback()->message, QStringLiteral("修改未保存，请稍后重试"));
}

// The text is put together by a static function, so no widget is needed. A start of 65'000 ms is
// 65 seconds, which is written as [01:05]. The third line is partial and is left out altogether,
// without even an empty line in its place.
TEST_F(MeetingWidgetsTest, CopyAllSkipsLinesStillBeingRecognised) {
  auto a = (line(1, "hello"));
  a.startTimeMs = 0;
  auto b = (line(2, "world"));
  b.speakerName = QStringLiteral("B");
  b.startTimeMs = 65'000;
  auto partial = (line(3, "half"));
  partial.isPartial = true;
  EXPECT_EQ(UtteranceList::copyAllText(UtteranceRows({a, b, partial})),
            QStringLiteral("[00:00] A: hello\n[01:05] B: world\n"));
}

// The panel exists before the request and was built without automatic generation, so the one
// gateway call must come from requestSummary() reaching it through the provider. The stream is
// then fed by hand, one piece with text and one that only marks the end.
TEST_F(MeetingWidgetsTest, GenerateNowReachesAPanelThatExistsAlready) {
  auto* panel = openSummaryPanel();
  EXPECT_TRUE(gateway->summaryRequests.empty());
  container.read(meetingUIProvider.notifier()).requestSummary();
  ASSERT_TRUE(spinUntil([&] { return gateway->summaryRequests.size() == 1U; }));
  EXPECT_TRUE(panel->isGenerating());
  SummaryEvent piece;
  piece.textDelta = QStringLiteral("要点");
  gateway->summaryEvents->add(piece);
  SummaryEvent last;
  // This event carries no text: it ends the generation and must leave the piece before it as it
  // was.
  last.isLast = true;
  gateway->summaryEvents->add(last);
  spin();
  EXPECT_FALSE(panel->isGenerating());
  EXPECT_EQ(panel->summaryText(), QStringLiteral("要点"));
}

// Every ending of a regeneration keeps what arrived: its last piece, a stream that ends without
// one, an error event (whose stream goes on) and a failed stream. One that brought no text says so
// where the summary would be.
TEST_F(MeetingWidgetsTest, EachEndingOfARegenerationKeepsWhatArrivedAndOneThatBroughtNothingSaysSo) {
  // Set before the panel opens, because openSummaryPanel() reads the meeting list. The stored
  // summary gives the regenerations below something old to replace.
  gateway->meetingPages.front().meetings.front().summary = QStringLiteral("## 旧纪要");
  auto* panel = openSummaryPanel();
  ASSERT_EQ(panel->summaryText(), QStringLiteral("## 旧纪要"));
  auto* view = panel->findChild<core::widgets::OutsideMarkdownBrowser*>(QStringLiteral("meeting_summary_view"));
  auto* button = panel->findChild<core::widgets::BusyButton*>(QStringLiteral("meeting_generate_summary_button"));
  ASSERT_NE(view, nullptr);
  ASSERT_NE(button, nullptr);
  // Gathers every label visible in the panel, its title included, so the checks ask whether the
  // placeholder's sentence is among them and not whether it is the only one.
  const auto placeholderLines = [&] {
    QStringList lines;
    for (auto* label : panel->findChildren<QLabel*>()) {
      if (label->isVisibleTo(panel)) lines << label->text();
    }
    return lines;
  };
  const auto transport = deskui_testing::transportFailures();
  SummaryEvent refused;
  refused.error = voice::nodeError(vantrel::client::common::ERROR_CODE_INTERNAL_ERROR);
  using core::feedback::AppFeedbackSeverity;
  // Each row ends a generation in its own way and says what the user is told: a severity, or
  // nothing at all. The functions capture by reference and reach for gateway->summaryEvents when
  // they run, so each acts on the stream that is current at that moment.
  const struct {
    const char* name;
    std::function<void()> end;
    std::optional<AppFeedbackSeverity> told;
  } endings[] = {
      {"its last piece",
       [&] {
         SummaryEvent last;
         last.isLast = true;
         gateway->summaryEvents->add(last);
       },
       std::nullopt},
      {"the stream ends without its last mark", [&] { gateway->summaryEvents->close(); }, std::nullopt},
      {"an error event", [&] { gateway->summaryEvents->add(refused); }, AppFeedbackSeverity::error},
      {"the stream fails", [&] { gateway->summaryEvents->addError(transport[0].error); }, AppFeedbackSeverity::error},
  };
  for (const auto& ending : endings) {
    // Each ending runs twice, once after two pieces and once after none, which makes eight
    // generations on the same panel. The panel must come out of each one ready for the next.
    for (const QStringList& pieces : {QStringList{QStringLiteral("## 新纪要\n"), QStringLiteral("- 决定")}, QStringList{}}) {
      SCOPED_TRACE(std::string(ending.name) + (pieces.isEmpty() ? ", no text" : ", with text"));
      // The provider keeps its last event, so after the first failure feedback() stays set.
      // Comparing sequence numbers tells a message of this round from one left over; 0 stands for
      // none so far.
      const std::int64_t toldBefore = feedback() ? feedback()->sequence : 0;
      blockingWait(panel->generate());
      ASSERT_TRUE(panel->isGenerating());
      // Starting a generation empties the panel at once. What is found after the ending therefore
      // came from this round and not from the summary before it.
      EXPECT_TRUE(panel->summaryText().isEmpty());
      for (const auto& piece : pieces) {
        SummaryEvent event;
        event.textDelta = piece;
        gateway->summaryEvents->add(event);
      }
      // Lets the pieces arrive before the ending is sent, so that the ending meets a panel which
      // already holds text.
      spin();
      ending.end();
      spin();
      EXPECT_FALSE(panel->isGenerating());
      // For the round with text this is "## 新纪要\n- 决定"; for the one without it is empty, and the
      // expectations below branch on that.
      const QString received = pieces.join(QString());
      EXPECT_EQ(panel->summaryText(), received);
      const bool told = feedback() && feedback()->sequence != toldBefore;
      EXPECT_EQ(told, ending.told.has_value());
      if (told && ending.told) EXPECT_EQ(feedback()->severity, *ending.told);
      EXPECT_TRUE(button->isEnabled());
      if (received.isEmpty()) {
        // The label goes by whether there is text, not by whether a generation has run: after an
        // empty one the button offers a first generation again.
        EXPECT_EQ(button->label(), QStringLiteral("AI 生成"));
        EXPECT_FALSE(view->isVisibleTo(panel));
        EXPECT_TRUE(placeholderLines().contains(QStringLiteral("本次生成没有返回纪要内容"))) << placeholderLines().join(u'|').toStdString();
      } else {
        EXPECT_EQ(button->label(), QStringLiteral("重新生成"));
        ASSERT_TRUE(view->isVisibleTo(panel));
        // The minutes are read off the Qt thread: what shows is there once the read ended.
        ASSERT_TRUE(spinUntil([&] { return !view->isReading(); }));
        // The heading mark and the list dash are gone from the document's text, which shows that
        // the Markdown was read and not merely displayed.
        EXPECT_EQ(view->document()->toPlainText(), QStringLiteral("新纪要\n决定"));
      }
    }
  }
  // An error event leaves its stream open: a piece it sends afterwards is taken in.
  blockingWait(panel->generate());
  // The error ends the generation but not the subscription. The piece added after it still has to
  // reach the text, although isGenerating() is false by then, and it takes the placeholder's
  // sentence away again.
  gateway->summaryEvents->add(refused);
  SummaryEvent late;
  late.textDelta = QStringLiteral("补充");
  gateway->summaryEvents->add(late);
  spin();
  EXPECT_FALSE(panel->isGenerating());
  EXPECT_EQ(panel->summaryText(), QStringLiteral("补充"));
  EXPECT_FALSE(placeholderLines().contains(QStringLiteral("本次生成没有返回纪要内容")));
}

TEST_F(MeetingWidgetsTest, GenerateNowWaitsForCapabilitiesAndReloadedLinesInsteadOfRefusing) {
  // Straight after a recording nothing has asked for the capabilities yet, and the lines reload.
  auto capabilities = gateway->gate(QStringLiteral("getCapabilities"));
  gateway->utterancePages.push_back(page(1, 3));
  (void)blockingWait(container.read(meetingListProvider.future()));
  select("m1");
  // This gate is set only after select() has loaded the lines once. The first read passes freely,
  // and it is the reload caused by invalidate() below that gets held.
  auto lines = gateway->gate(QStringLiteral("getUtterances"));
  gateway->utterancePages.push_back(page(1, 4));
  container.invalidate(utteranceListProvider);
  // Built with automatic generation, so it wants a summary at once, while the capabilities and the
  // lines are both still held.
  auto* panel = new MeetingSummaryPanel(true, &host);
  host.layout()->addWidget(panel);
  host.show();
  spin();
  EXPECT_TRUE(gateway->summaryRequests.empty());
  capabilities->complete();
  // With the capabilities known the lines are still reloading, so there must be no request yet.
  // Only when the second gate opens may the one request go out.
  spin();
  EXPECT_TRUE(gateway->summaryRequests.empty());
  lines->complete();
  ASSERT_TRUE(spinUntil([&] { return gateway->summaryRequests.size() == 1U; }));
  EXPECT_TRUE(panel->isGenerating());
  // Waiting must not be reported to the user as a refusal. The message after << is evaluated only
  // when the check fails, so reading through feedback() there does not touch an empty optional.
  EXPECT_FALSE(feedback().has_value()) << feedback()->message.toStdString();
}

// The minutes read as their Markdown (they showed "## …" and "- 主持人:" raw); raw HTML in them
// reads as text, a picture they name is not loaded, and editing works on the text as written.
TEST_F(MeetingWidgetsTest, TheMinutesReadAsMarkdownWithNothingLoadedAndAreEditedAsWritten) {
  auto* panel = openSummaryPanel();
  blockingWait(panel->generate());
  // The first two pieces each end a line, and the third begins with a line break, which leaves an
  // empty line between the list and the picture. Together they hold a heading, a list item with
  // emphasis and raw HTML, and an image that names a local file.
  const QString pieces[] = {QStringLiteral("## 要点\n"), QStringLiteral("- 主持人: **决定** <b>x</b>\n"),
                            QStringLiteral("\n![图](file:///etc/hostname)")};
  for (const auto& piece : pieces) {
    SummaryEvent event;
    event.textDelta = piece;
    gateway->summaryEvents->add(event);
  }
  SummaryEvent last;
  last.isLast = true;
  gateway->summaryEvents->add(last);
  spin();
  // summaryText() must equal the plain concatenation: the text is kept as the model wrote it, and
  // rendering is only a view of it.
  const QString whole = pieces[0] + pieces[1] + pieces[2];
  EXPECT_EQ(panel->summaryText(), whole);
  auto* view = panel->findChild<core::widgets::OutsideMarkdownBrowser*>(QStringLiteral("meeting_summary_view"));
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->isVisibleTo(panel));
  // The view shows its result once a read off the Qt thread has ended; looking at the document
  // earlier could find it empty or half filled in.
  ASSERT_TRUE(spinUntil([&] { return !view->isReading(); }));
  const QString read = view->document()->toPlainText();
  EXPECT_TRUE(read.startsWith(QStringLiteral("要点"))) << read.toStdString();
  EXPECT_FALSE(read.contains(QStringLiteral("## "))) << read.toStdString();
  EXPECT_FALSE(read.contains(QStringLiteral("**"))) << read.toStdString();
  EXPECT_TRUE(read.contains(QStringLiteral("<b>x</b>"))) << read.toStdString();
  // Two hash marks make a level 2 heading. Checking the block's format shows that the line is a
  // heading, not just text that lost its marks.
  EXPECT_EQ(view->document()->firstBlock().blockFormat().headingLevel(), 2);
  // The image the minutes name reads as its alt text; nothing is opened for it.
  EXPECT_TRUE(read.contains(QStringLiteral("图"))) << read.toStdString();
  EXPECT_TRUE(view->textInteractionFlags() & Qt::TextSelectableByMouse);

  auto* edit = panel->findChild<QToolButton*>(QStringLiteral("meeting_edit_summary_button"));
  ASSERT_NE(edit, nullptr);
  // Editing swaps the rendered view for a plain text editor holding the Markdown source, so the
  // hash marks and asterisks are back for the user to change.
  edit->click();
  spin();
  auto* text = panel->findChild<QPlainTextEdit*>(QStringLiteral("meeting_summary_text"));
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->isVisibleTo(panel));
  EXPECT_EQ(text->toPlainText(), whole);
  EXPECT_FALSE(text->isReadOnly());
}

// Minutes past the limits of outside Markdown, streamed in pieces (each of these held the window
// for seconds, read whole again every 80 ms): read off the Qt thread now and then, not per piece,
// they end as plain text under a line that says why, the window never standing still for more
// than a moment.
TEST_F(MeetingWidgetsTest, LargeAndDeepMinutesStreamInWithoutHoldingTheWindow) {
  auto* panel = openSummaryPanel();
  auto* view = panel->findChild<core::widgets::OutsideMarkdownBrowser*>(QStringLiteral("meeting_summary_view"));
  ASSERT_NE(view, nullptr);
  for (const auto& input : deskui_testing::largeMarkdownTexts()) {
    blockingWait(panel->generate());
    const QString text = input.make();
    constexpr qsizetype kPiece = 4000;
    qsizetype sent = 0;
    // The pieces arrive through a timer on the same loop that draws the window, so feeding,
    // rendering and painting compete as they would in use. The timer is declared after the text
    // and the counter its handler refers to, so it is destroyed before them.
    QTimer feeder;
    feeder.setInterval(1);
    QObject::connect(&feeder, &QTimer::timeout, [&] {
      SummaryEvent event;
      // mid() stops at the end of the text, so the last piece may be shorter. A text of 10,000
      // characters goes out as 4000, 4000 and 2000; after the third, sent is 10,000 and that event
      // is marked as the last.
      event.textDelta = text.mid(sent, kPiece);
      sent += event.textDelta.size();
      event.isLast = sent >= text.size();
      gateway->summaryEvents->add(event);
      if (event.isLast) feeder.stop();
    });
    // All three conditions are needed. The last piece can be sent before the panel has taken it
    // in, and the view can still be reading after the generation has ended.
    const auto stall = deskui_testing::longestStallUntil(
        [&] { feeder.start(); }, [&] { return sent >= text.size() && !panel->isGenerating() && !view->isReading(); });
    ASSERT_TRUE(stall.reached) << input.name;
    EXPECT_LT(stall.longestMs, deskui_testing::kWindowHeldMs) << input.name;
    EXPECT_EQ(panel->summaryText(), text) << input.name;
    ASSERT_TRUE(view->refusal().has_value()) << input.name;
    const QString shown = view->toPlainText();
    EXPECT_TRUE(shown.startsWith(core::widgets::outsideMarkdownRefusalLine(view, *view->refusal()))) << input.name;
    // Finding the end mark at the bottom shows that the refused text is displayed down to its end;
    // the line of explanation above it replaces the formatting, not the content.
    EXPECT_TRUE(shown.trimmed().endsWith(deskui_testing::kLargeMarkdownEnd)) << input.name;
  }
}

TEST_F(MeetingWidgetsTest, AStreamThatCannotOpenNeverLeavesTheSummaryGenerating) {
  auto* panel = openSummaryPanel();
  // The failure is thrown by the next call of this method, so the stream never comes into being
  // and no event could end the generation. generate() has to catch this itself and reset its
  // state.
  gateway->failNext[QStringLiteral("generateSummaryStream")] =
      std::make_exception_ptr(core::services::StateError(QStringLiteral("NodeAgentConnector 未初始化，请先调用 initialize()")));
  blockingWait(panel->generate());
  spin();
  EXPECT_FALSE(panel->isGenerating());
  auto* button = panel->findChild<QPushButton*>(QStringLiteral("meeting_generate_summary_button"));
  ASSERT_NE(button, nullptr);
  // The button matters as much as the flag: if it stayed disabled, the user could not try again.
  EXPECT_TRUE(button->isEnabled());
  ASSERT_TRUE(feedback());
  EXPECT_TRUE(feedback()->message.startsWith(QStringLiteral("纪要生成异常: ")));
}

TEST_F(MeetingWidgetsTest, FailedSpeakerLoadsAndDeletionsTellTheUser) {
  SpeakerList refused{voice::nodeError(vantrel::client::common::ERROR_CODE_FORBIDDEN), {}};
  gateway->speakerLists.push_back(refused);
  host.show();
  // The dialog is constructed but not opened. That alone has to start the load which meets the
  // refusal queued above.
  auto* dialog = new SpeakerManagementDialog(&host, QStringLiteral("m1"));
  ASSERT_TRUE(spinUntil([&] { return feedback().has_value(); }));
  EXPECT_TRUE(feedback()->message.startsWith(QStringLiteral("加载说话人失败: ")));
  delete dialog;
}

// A meeting that changes (its status, a speaker's count) shows on the row it had: the row stays
// the same widget, its focused button keeps the focus and the list keeps its scroll position.
TEST_F(MeetingWidgetsTest, AChangedEntryKeepsItsRowTheFocusAndTheScrollPosition) {
  host.show();
  // A widget has the focus only while its window is the active one, so without this the focus
  // checks below would fail whatever the list does.
  QApplication::setActiveWindow(&host);
  // The pointers are guarded: if an update replaces the row or its button, they become null, and
  // expectKept() reports that instead of reading a deleted widget.
  struct Kept {
    QPointer<QWidget> row;
    QPointer<QWidget> focused;
    QScrollBar* bar = nullptr;
    int scroll = 0;
  };
  // Prepares a row for comparison: scrolls its list to the middle, focuses a button in the row and
  // remembers all three. It uses EXPECT throughout because it returns a value, and ASSERT works
  // only in functions that return nothing.
  const auto hold = [](QWidget* root, QWidget* row, QWidget* focused) {
    spin();
    Kept kept{row, focused};
    // The list's own scroll area: the nearest one around the row.
    for (QWidget* w = row; w != nullptr && w != root && kept.bar == nullptr; w = w->parentWidget()) {
      if (auto* area = qobject_cast<QScrollArea*>(w)) kept.bar = area->verticalScrollBar();
    }
    EXPECT_NE(kept.bar, nullptr);
    EXPECT_GT(kept.bar->maximum(), 0) << root->objectName().toStdString();
    // Halfway down, so that a jump to the top or to the bottom would show. The position needs a
    // list longer than its viewport, which is what the check on maximum() ensures.
    kept.bar->setValue(kept.bar->maximum() / 2);
    kept.scroll = kept.bar->value();
    focused->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(focused->hasFocus());
    return kept;
  };
  // Compares by identity: the row found now must be the very widget remembered, not an equal one.
  // A failed ASSERT in here leaves only this lambda, and the test goes on after it.
  const auto expectKept = [](const Kept& kept, QWidget* rowNow, const char* what) {
    ASSERT_FALSE(kept.row.isNull()) << what;
    EXPECT_EQ(rowNow, kept.row.data()) << what;
    ASSERT_FALSE(kept.focused.isNull()) << what;
    EXPECT_TRUE(kept.focused->hasFocus()) << what;
    EXPECT_EQ(kept.bar->value(), kept.scroll) << what;
  };

  // Meetings: one of forty is finalized.
  const auto meetings = [](MeetingStatus twentieth) {
    QList<MeetingInfo> r;
    for (int i = 0; i < 40; ++i) {
      // Entry m20 takes the given status and the other 39 are completed. Two lists made this way
      // therefore differ in that one entry's status.
      r.append(meetingInfo(QStringLiteral("m") + QString::number(i), QStringLiteral("会议 ") + QString::number(i),
                           i == 20 ? twentieth : MeetingStatus::completed));
    }
    return meetingList(r);
  };
  gateway->meetingPages = {meetings(MeetingStatus::recording)};
  auto* list = new MeetingListPanel(&host);
  host.layout()->addWidget(list);
  // The object name is the same for all tiles, so the meeting's id picks one. Tiles that are
  // hidden do not count.
  const auto tile = [&](const QString& id) -> MeetingListTile* {
    for (auto* w : list->findChildren<QWidget*>(QStringLiteral("meeting_list_tile"))) {
      auto* t = qobject_cast<MeetingListTile*>(w);
      if (t != nullptr && t->meeting().id == id && t->isVisibleTo(list)) return t;
    }
    return nullptr;
  };
  // The last entry's tile is the sign that the list has been built down to its end, which the
  // scroll range measured in hold() depends on.
  ASSERT_TRUE(spinUntil([&] { return tile(QStringLiteral("m39")) != nullptr; }));
  auto* meeting = tile(QStringLiteral("m20"));
  ASSERT_NE(meeting, nullptr);
  const Kept meetingKept =
      hold(list, meeting, meeting->findChild<QToolButton*>(QStringLiteral("meeting_tile_menu_button")));
  // The changed list is in place before the provider is invalidated, as the new read takes its
  // page from there.
  gateway->meetingPages = {meetings(MeetingStatus::finalized)};
  container.invalidate(meetingListProvider);
  ASSERT_TRUE(spinUntil([&] { return tile(QStringLiteral("m20")) && tile(QStringLiteral("m20"))->meeting().status == MeetingStatus::finalized; }));
  expectKept(meetingKept, tile(QStringLiteral("m20")), "meetings");
  // A class without a meta object of its own would report its base class's name here. The
  // qobject_cast in the tile lookup relies on the same thing.
  EXPECT_STREQ(tile(QStringLiteral("m20"))->metaObject()->className(), "features::meeting::MeetingListTile");
  EXPECT_STREQ(list->metaObject()->className(), "features::meeting::MeetingListPanel");
  // A screen reader's press selects the meeting, as a click does.
  QAccessibleInterface* entry = QAccessible::queryAccessibleInterface(tile(QStringLiteral("m7")));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->role(), QAccessible::ListItem);
  ASSERT_NE(entry->actionInterface(), nullptr);
  entry->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  spin();
  EXPECT_EQ(container.read(selectedMeetingIdProvider), std::optional<QString>(QStringLiteral("m7")));
  // Choosing another meeting changes the selection but may not rebuild m20's row, take the focus
  // from its button or move the list.
  expectKept(meetingKept, tile(QStringLiteral("m20")), "selection");
  delete list;

  // Speakers: one of forty gets another line.
  const auto speakers = [](int lines) {
    SpeakerList r;
    for (int i = 0; i < 40; ++i) {
      SpeakerInfo s;
      s.speakerId = QStringLiteral("s") + QString::number(i);
      s.displayName = QStringLiteral("说话人 ") + QString::number(i);
      // Speaker s10 takes the given number of lines, the others have one. The list goes from 3 to
      // 4 for that speaker below, and nothing else differs.
      s.utteranceCount = i == 10 ? lines : 1;
      r.speakers.append(s);
    }
    return r;
  };
  gateway->speakerLists = {speakers(3)};
  auto* dialog = new SpeakerManagementDialog(&host, QStringLiteral("m1"));
  dialog->open();
  // Finds a row through its edit button, two parents up. This depends on how the row nests its
  // widgets: another container around the buttons would make it return the wrong widget.
  const auto row = [&](const char* id) -> QWidget* {
    auto* edit = dialog->findChild<QToolButton*>(QStringLiteral("meeting_speaker_%1_edit").arg(id));
    return edit != nullptr && edit->isVisibleTo(dialog) ? edit->parentWidget()->parentWidget() : nullptr;
  };
  ASSERT_TRUE(spinUntil([&] { return row("s39") != nullptr; }));
  // The dialog is a window of its own, so it has to become the active one before a button inside
  // it can hold the focus.
  QApplication::setActiveWindow(dialog);
  const Kept speakerKept = hold(dialog, row("s10"), dialog->findChild<QToolButton*>(QStringLiteral("meeting_speaker_s10_merge")));
  gateway->speakerLists = {speakers(4)};
  blockingWait(dialog->loadSpeakers());
  spin();
  expectKept(speakerKept, row("s10"), "speakers");
  // Needed although expectKept() has already checked the row, because its ASSERT ends only the
  // lambda. The loop below reads through this pointer.
  ASSERT_FALSE(speakerKept.row.isNull());
  bool counted = false;
  // The count is looked for as the start of a label's text, a 4 followed by a blank, so the check
  // does not depend on the word that comes after the number.
  for (auto* label : speakerKept.row->findChildren<QLabel*>()) counted = counted || label->text().startsWith(QStringLiteral("4 "));
  EXPECT_TRUE(counted);
  delete dialog;
}

// The zone is fixed to one eight hours ahead of UTC, so the expected texts do not depend on the
// machine. In the last case 20:00 UTC on 1 January is already 04:00 on 2 January there, which
// gives 1/2.
TEST(MeetingDates, TilesReadTheirTimeInLocalTime) {
  qputenv("TZ", "Asia/Shanghai");
  tzset();
  const QDateTime created(QDate(2024, 1, 1), QTime(1, 5), Qt::UTC);  // 09:05 in Shanghai
  EXPECT_EQ(meetingDateText(nullptr, created, created.addSecs(3600)), QStringLiteral("09:05"));
  // 25 hours after 09:05 it is 10:05 on the following day: the entry is from the calendar day
  // before, and reads as yesterday.
  EXPECT_EQ(meetingDateText(nullptr, created, created.addSecs(25 * 3600)), QStringLiteral("昨天"));
  EXPECT_EQ(meetingDateText(nullptr, created, created.addDays(6)), QStringLiteral("6天前"));
  // Seven days on it is the local calendar day: 1/1 in Shanghai.
  EXPECT_EQ(meetingDateText(nullptr, QDateTime(QDate(2024, 1, 1), QTime(20, 0), Qt::UTC), created.addDays(9)),
            QStringLiteral("1/2"));
  // The variable belongs to the whole process, so it is removed again, and tzset() makes the C
  // library read the change. Later tests would otherwise run in this zone.
  qunsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace features::meeting

namespace features::meeting {
namespace {

TEST(MeetingRecordingSettings, TheOptionsKeepTheirRules) {
  core::state::ProviderContainer c;
  // Both lambdas read the container at each call, so the checks see the value after the rule has
  // run and not one taken at the start.
  const auto source = [&] { return c.read(meetingSourceLanguageProvider); };
  const auto target = [&] { return c.read(meetingTargetLanguageProvider); };
  // The source may not be the target: the target moves to the first other language.
  c.read(meetingTargetLanguageProvider.notifier()).setState(QStringLiteral("zh-CN"));
  // Source and target are now both zh-CN. The source is what the user just chose, so it stays, and
  // the target gives way and becomes en-US.
  RecordingSettingsRules::chooseSourceLanguage(c, QStringLiteral("zh-CN"));
  EXPECT_EQ(target(), QStringLiteral("en-US"));
  EXPECT_TRUE(c.read(meetingSourceLanguageExplicitProvider));
  // Bilingual subtitles need a known source.
  RecordingSettingsRules::chooseSourceLanguage(c, QStringLiteral("auto"));
  // The source was set to auto just before. Turning bilingual subtitles on has to replace it with
  // a definite language, here zh-CN.
  RecordingSettingsRules::setBilingual(c, true);
  EXPECT_EQ(source(), QStringLiteral("zh-CN"));
  // Headphone translation brings bilingual subtitles; switching those off takes it away again.
  RecordingSettingsRules::setBilingual(c, false);
  // Bilingual subtitles are off at this point, so finding them on afterwards shows that headphone
  // translation switched them on.
  RecordingSettingsRules::setHeadphoneTranslation(c, true);
  EXPECT_TRUE(c.read(bilingualSubtitlesProvider));
  RecordingSettingsRules::setBilingual(c, false);
  EXPECT_FALSE(c.read(headphoneLiveTranslationProvider));
}

TEST(MeetingRecordingTexts, EngineLabelsAndTheirUnavailableMark) {
  auto gateway = std::make_shared<FakeMeetingGateway>();
  // Google is the one engine pushed as available here, and the language model is not, so its label
  // is expected to carry the mark. The translation table below holds just the word for
  // unavailable; the engine names come from the fallbacks in the code.
  gateway->capabilities.translationEngines.push_back({MeetingTranslationEngine::google, true});
  core::state::ProviderContainer c(
      {meetingGatewayProvider.overrideWithValue(std::static_pointer_cast<MeetingGateway>(gateway)),
       core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(core::i18n::I18nService(
           {{QStringLiteral("common.unavailable"), QStringLiteral("n/a")}}, core::i18n::LANGUAGE_EN_US)))});
  (void)blockingWait(c.read(meetingCapabilitiesProvider.future()));
  RecordingSettingsRules::setBilingual(c, true);
  QWidget host;
  new QVBoxLayout(&host);
  core::state::attachScope(host, c);
  host.layout()->addWidget(new AudioProcessingSettingsContent(&host));
  host.show();
  spin();
  auto* engines = host.findChild<QComboBox*>(QStringLiteral("meeting_translation_engine"));
  ASSERT_NE(engines, nullptr);
  // Finds the entry by the engine's value stored as its data, so the order of the engines in the
  // drop-down does not matter.
  const auto label = [&](MeetingTranslationEngine e) { return engines->itemText(engines->findData(static_cast<int>(e))); };
  EXPECT_EQ(label(MeetingTranslationEngine::llm), QStringLiteral("默认 AI Provider (n/a)"));
  EXPECT_EQ(label(MeetingTranslationEngine::google), QStringLiteral("Google Cloud Translation"));
  // 99 is no engine the code knows. The label is then the word for unavailable alone, not an empty
  // text.
  EXPECT_EQ(translationEngineLabel(&host, static_cast<MeetingTranslationEngine>(99)), QStringLiteral("n/a"));
}

// Hours appear only from 3'600'000 ms on, and are not cut at two digits: 363'599'000 ms is 100
// hours, 59 minutes and 59 seconds. The percentage is rounded, 0.125 being 12.5 and shown as 13,
// and held between 0 and 100 for ratios outside 0 to 1.
TEST(MeetingRecordingTexts, TimerAndRefinementPercent) {
  for (const auto& [ms, text] : std::vector<std::pair<qint64, const char*>>{
           {0, "00:00"}, {3'599'000, "59:59"}, {3'600'000, "01:00:00"}, {363'599'000, "100:59:59"}}) {
    EXPECT_EQ(formatRecordingDuration(std::chrono::milliseconds(ms)), QString::fromLatin1(text)) << ms;
  }
  for (const auto& [ratio, percent] : std::vector<std::pair<float, int>>{{-0.2F, 0}, {0.125F, 13}, {0.5F, 50}, {1.3F, 100}}) {
    EXPECT_EQ(postprocessPercent(ratio), percent) << ratio;
  }
}

}  // namespace
}  // namespace features::meeting

namespace features::meeting {
namespace {

class MeetingPageTest : public ::testing::Test {
 protected:
  // The container and the page are made here and not in the constructor, so that a test can first
  // queue meetings or failures on the gateway and then choose whether the page opens signed in.
  void open(bool signedIn, MeetingPageParts parts = {}) {
    container = std::make_unique<core::state::ProviderContainer>(std::vector<core::state::Override>{
        meetingGatewayProvider.overrideWithValue(std::static_pointer_cast<MeetingGateway>(gateway)),
        meetingAudioEndpointFactoryProvider.overrideWithValue(
            MeetingAudioEndpointFactory([this] { return std::static_pointer_cast<voice::AudioEndpoint>(endpoint); })),
        auth::authStatusProvider.overrideWithValue(signedIn ? identity::testing::testSignedIn()
                                                            : auth::AuthStatus::signedOut()),
        identity::signedInSessionScope(),
        identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("public")),
    });
    host = std::make_unique<QWidget>();
    host->resize(1200, 800);
    new QVBoxLayout(host.get());
    core::state::attachScope(*host, *container);
    page = new MeetingPage(std::move(parts), host.get());
    host->layout()->addWidget(page);
    host->show();
    spin();
  }
  // Queues one page for the meeting list. Tests call it before open(), because the page may read
  // its list as soon as it is shown. The title is derived from the id: "done" becomes "title
  // done".
  void list(std::initializer_list<std::pair<const char*, MeetingStatus>> meetings) {
    QList<MeetingInfo> r;
    for (const auto& [id, status] : meetings) {
      r.append(meetingInfo(QString::fromUtf8(id), QStringLiteral("title ") + QString::fromUtf8(id), status));
    }
    gateway->meetingPages.push_back(meetingList(r));
  }
  template <class W>
  W* shown(const QString& name) {
    // Takes the first widget of that name which is visible within the host. The null result is
    // used as well: tests compare with it to say that something is not on the screen.
    for (auto* w : host->findChildren<W*>(name)) {
      if (w->isVisibleTo(host.get())) return w;
    }
    return nullptr;
  }

  // Declared in the order of their dependence. Destruction runs backwards, so the host goes before
  // the container its widgets read from, and the page goes with the host that owns it.
  std::shared_ptr<FakeMeetingGateway> gateway = std::make_shared<FakeMeetingGateway>();
  std::shared_ptr<voice::testing::FakeAudioEndpoint> endpoint = std::make_shared<voice::testing::FakeAudioEndpoint>();
  std::unique_ptr<core::state::ProviderContainer> container;
  std::unique_ptr<QWidget> host;
  MeetingPage* page = nullptr;
};

TEST_F(MeetingPageTest, ARunningRecordingStaysStoppableBehindTheSignInPrompt) {
  open(false);
  EXPECT_EQ(shown<QWidget>(QStringLiteral("meeting_recording_safety_banner")), nullptr);
  EXPECT_TRUE(gateway->meetingTokens.empty());  // the list is not read while signed out
  // The state is set directly, without a recording having been started: the page has to offer the
  // banner on the strength of the state alone, even behind the sign-in prompt.
  container->read(recordingStateProvider.notifier()).setState(RecordingState::recording);
  ASSERT_TRUE(spinUntil([&] { return shown<QWidget>(QStringLiteral("meeting_recording_safety_banner")) != nullptr; }));
  // The endpoint may have been closed before, so the test remembers the count and waits for it to
  // grow, instead of expecting a fixed number.
  const int closes = endpoint->closes;
  shown<QPushButton>(QStringLiteral("meeting_emergency_stop_button"))->click();
  ASSERT_TRUE(spinUntil([&] { return endpoint->closes > closes; }));
  EXPECT_TRUE(gateway->postprocessStarts.empty());  // an emergency stop starts no refinement
}

// Two pages signed out, each with the prompt it was made with.
TEST_F(MeetingPageTest, EachPageShowsTheSignInPromptItWasMadeWith) {
  const auto prompt = [](const QString& name) {
    // The name is captured by value because the page calls this function after prompt() has
    // returned, when its parameter is gone.
    return MeetingPageParts{.signInPrompt = [name](const QString& featureName, QWidget* parent) -> QWidget* {
      auto* label = new QLabel(featureName, parent);
      label->setObjectName(name);
      return label;
    }};
  };
  open(false, prompt(QStringLiteral("first_prompt")));
  // Both pages share one host and one container. What differs between them is the parts they were
  // given, so a prompt kept in shared state would show up in the wrong page.
  auto* second = makeMeetingPage(prompt(QStringLiteral("second_prompt")), host.get());
  host->layout()->addWidget(second);
  spin();
  for (const auto& [at, own, other] : {std::tuple<QWidget*, const char*, const char*>{page, "first_prompt", "second_prompt"},
                                       {second, "second_prompt", "first_prompt"}}) {
    SCOPED_TRACE(own);
    // Searched below the page and not below the host, since the host contains both prompts and
    // would find either name.
    auto* shownPrompt = at->findChild<QLabel*>(QLatin1String(own));
    ASSERT_NE(shownPrompt, nullptr);
    EXPECT_TRUE(shownPrompt->isVisibleTo(host.get()));
    EXPECT_FALSE(shownPrompt->text().isEmpty());  // the feature's name
    EXPECT_EQ(at->findChild<QLabel*>(QLatin1String(other)), nullptr);
  }
}

TEST_F(MeetingPageTest, AnUnreachableNodeAgentBlocksThePageAndItsRetryListsAgain) {
  // One failure is armed and one good list is queued: the first read fails and blocks the page,
  // and the retry finds the meeting.
  gateway->failNext[QStringLiteral("listMeetings")] =
      std::make_exception_ptr(core::services::GrpcStatusError(grpc::Status(grpc::UNAVAILABLE, "down")));
  list({{"m1", MeetingStatus::created}});
  open(true);
  // The view has no meta object of its own: found by its type.
  const auto blockedView = [&]() -> core::access::PermissionBlockedView* {
    for (auto* w : page->findChildren<QWidget*>()) {
      if (auto* view = dynamic_cast<core::access::PermissionBlockedView*>(w); view && view->isVisibleTo(page)) return view;
    }
    return nullptr;
  };
  ASSERT_TRUE(spinUntil([&] { return blockedView() != nullptr; }));
  auto* blocked = blockedView();
  blocked->retryButton()->click();
  ASSERT_TRUE(spinUntil([&] { return shown<QWidget>(QStringLiteral("meeting_list_tile")) != nullptr; }));
  // Two reads in all, the failed one and the one from the retry button: the page did not keep
  // asking by itself while it was blocked.
  EXPECT_EQ(gateway->meetingTokens.size(), 2U);
}

TEST_F(MeetingPageTest, AFinishedMeetingAlwaysShowsItsMinutesAndANewOneFollowsTheToggle) {
  list({{"done", MeetingStatus::finalized}, {"new", MeetingStatus::created}});
  open(true);
  ASSERT_TRUE(spinUntil([&] { return shown<QWidget>(QStringLiteral("meeting_list_tile")) != nullptr; }));
  container->read(selectedMeetingIdProvider.notifier()).setState(QStringLiteral("done"));
  ASSERT_TRUE(spinUntil([&] { return page->summaryPanel() != nullptr; }));
  // A finished meeting has no toggle, as its minutes are shown regardless. The other meeting
  // starts without a panel and gets one from the toggle.
  EXPECT_EQ(shown<QToolButton>(QStringLiteral("meeting_toggle_summary_button")), nullptr);
  container->read(selectedMeetingIdProvider.notifier()).setState(QStringLiteral("new"));
  ASSERT_TRUE(spinUntil([&] { return page->summaryPanel() == nullptr; }));
  auto* toggle = shown<QToolButton>(QStringLiteral("meeting_toggle_summary_button"));
  ASSERT_NE(toggle, nullptr);
  toggle->click();
  ASSERT_TRUE(spinUntil([&] { return page->summaryPanel() != nullptr; }));
  // The panel's name carries the meeting's id, which shows that this is the new meeting's own
  // panel and not the finished one's left behind.
  EXPECT_EQ(page->summaryPanel()->objectName(), QStringLiteral("summary_new"));
}

}  // namespace
}  // namespace features::meeting

namespace features::meeting {
namespace {

TEST_F(MeetingPageTest, LongTitlesEndInAnEllipsisAndLeaveTheHeaderButtonsInView) {
  // 160 letters without a blank offer no place to wrap, so the title has to be cut.
  const std::string title(160, 'x');
  gateway->meetingPages.push_back(meetingList({meetingInfo(QStringLiteral("long"), QString::fromStdString(title))}));
  open(true);
  host->resize(1000, 660);
  container->read(selectedMeetingIdProvider.notifier()).setState(QStringLiteral("long"));
  ASSERT_TRUE(spinUntil([&] { return shown<QWidget>(QStringLiteral("meeting_speaker_manage_button")) != nullptr; }));
  spin();
  // Both the header and the list tile cut the one line with an ellipsis, and keep the whole title.
  for (const char* name : {"meeting_detail_title", "meeting_tile_title"}) {
    auto* line = shown<core::widgets::ElidedText>(QString::fromLatin1(name));
    ASSERT_NE(line, nullptr) << name;
    EXPECT_EQ(line->text(), QString::fromStdString(title)) << name;
    // The widget is narrower than the whole text would be, so the text must have been cut. text()
    // above still returns all 160 letters, as the ellipsis is a matter of drawing only.
    EXPECT_LT(line->width(), line->fontMetrics().horizontalAdvance(line->text())) << name;
    EXPECT_EQ(line->lineCountForWidth(line->width()), 1) << name;
  }
  auto* speakers = shown<QToolButton>(QStringLiteral("meeting_speaker_manage_button"));
  // The button's right edge, mapped into the page's coordinates, may not lie beyond the page: the
  // long title has to give up room, not push the buttons out.
  EXPECT_LE(speakers->mapTo(page, QPoint(speakers->width(), 0)).x(), page->width());
}

TEST_F(MeetingPageTest, AVoiceSampleIsReadOffTheWindowAndOneTooLargeForAMessageIsRefused) {
  open(true);
  QTemporaryDir dir;
  // Makes a file of the given size by resizing it, without writing any content, which is quick
  // even for the largest sample. The file is closed when the local QFile goes, before the dialog
  // opens it by its path.
  const auto sample = [&](const char* name, qint64 size) {
    QFile file(dir.filePath(QString::fromLatin1(name)));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(size));
    return file.fileName();
  };
  int events = 0;
  QString last;
  auto told = container->listen(core::feedback::appFeedbackProvider, [&](const std::optional<core::feedback::AppFeedbackEvent>& e) {
    if (!e) return;
    ++events;
    last = e->message;
  });
  auto* dialog = new RegisterSpeakerDialog(host.get(), QStringLiteral("m1"), {});
  dialog->open();
  auto* pick = dialog->findChild<QPushButton*>(QStringLiteral("meeting_register_pick_file"));
  // 1536 bytes divided by 1024 is 1.5, the size shown beside the name.
  blockingWait(dialog->takeAudioFile(sample("voice.wav", 1536)));
  EXPECT_EQ(pick->text(), QStringLiteral("voice.wav (1.5 KB)"));
  // Above what one message carries: refused with its reason, the sample picked before is kept.
  blockingWait(dialog->takeAudioFile(sample("long.wav", kMaxSpeakerSampleBytes + 1)));
  // A single message so far: the accepted file caused none and the refused one exactly one.
  EXPECT_EQ(events, 1);
  EXPECT_TRUE(last.startsWith(QStringLiteral("文件过大："))) << last.toStdString();
  EXPECT_TRUE(last.contains(QStringLiteral("3.9 MB"))) << last.toStdString();
  EXPECT_EQ(pick->text(), QStringLiteral("voice.wav (1.5 KB)"));
  blockingWait(dialog->takeAudioFile(dir.filePath(QStringLiteral("missing.wav"))));
  EXPECT_TRUE(last.startsWith(QStringLiteral("文件不存在："))) << last.toStdString();
  // The largest sample that fits is sent whole.
  blockingWait(dialog->takeAudioFile(sample("fits.wav", kMaxSpeakerSampleBytes)));
  dialog->nameField()->setText(QStringLiteral("张三"));
  blockingWait(dialog->registerSpeaker());
  ASSERT_EQ(gateway->registerRequests.size(), 1U);
  ASSERT_TRUE(gateway->registerRequests[0].sample);
  // The limit itself is still allowed: a sample of exactly this size is accepted and sent without
  // losing a byte, while one byte more was refused above.
  EXPECT_EQ(static_cast<qint64>(gateway->registerRequests[0].sample->size()), kMaxSpeakerSampleBytes);
}

TEST_F(MeetingPageTest, ANarrowRecordingBarGivesEachSelectorTheBarsWidth) {
  open(true);
  auto* bar = new RecordingControls(QStringLiteral("m1"), 1, [] {}, host.get());
  // Headphone translation is on so that the bar offers an output device as well; the test needs
  // both drop-downs to compare how they are placed.
  container->read(headphoneLiveTranslationProvider.notifier()).setState(true);
  bar->resize(500, 200);
  bar->show();
  spin();
  auto* microphone = bar->findChild<QComboBox*>(QStringLiteral("meeting_input_device"));
  auto* speaker = bar->findChild<QComboBox*>(QStringLiteral("meeting_output_device"));
  auto* settings = bar->findChild<QPushButton*>(QStringLiteral("meeting_audio_settings_button"));
  ASSERT_TRUE(microphone && speaker && settings);
  ASSERT_TRUE(microphone->isVisibleTo(bar) && speaker->isVisibleTo(bar) && settings->isVisibleTo(bar));
  // 500 less the margins, less 36, is more than a drop-down takes: 260.
  EXPECT_EQ(microphone->width(), 260);
  EXPECT_EQ(speaker->width(), 260);
  // The controls may sit in different containers, so their tops are compared in the bar's
  // coordinates.
  const auto top = [&](QWidget* w) { return w->mapTo(bar, QPoint(0, 0)).y(); };
  EXPECT_LT(top(microphone), top(speaker));
  EXPECT_LT(top(speaker), top(settings));
  // Wide again: one row, 220 each.
  bar->resize(900, 200);
  spin();
  EXPECT_EQ(microphone->width(), 220);
  // Equal tops mean that the two stand side by side again: widening the bar has to undo the
  // stacking, not just stretch the selectors.
  EXPECT_EQ(top(microphone), top(speaker));
  EXPECT_TRUE(settings->isVisibleTo(bar));
  delete bar;
}

// A screen reader hears what each device drop-down chooses, and the choice as its value (the
// microphone's was named by its choice alone, "系统默认麦克风").
TEST_F(MeetingPageTest, EachDeviceDropDownTellsItsTitleAndItsChoice) {
  open(true);
  auto* bar = new RecordingControls(QStringLiteral("m1"), 1, [] {}, host.get());
  container->read(headphoneLiveTranslationProvider.notifier()).setState(true);
  bar->show();
  spin();
  // Returns the name and the value a screen reader gets. If the drop-down or its accessible
  // interface is absent the list is empty, so the comparison fails with a readable message instead
  // of a crash.
  const auto heard = [bar](const char* name) {
    auto* box = bar->findChild<QComboBox*>(QString::fromLatin1(name));
    QAccessibleInterface* iface = box ? QAccessible::queryAccessibleInterface(box) : nullptr;
    return iface ? QStringList{iface->text(QAccessible::Name), iface->text(QAccessible::Value)} : QStringList();
  };
  EXPECT_EQ(heard("meeting_input_device"), (QStringList{QStringLiteral("麦克风"), QStringLiteral("系统默认麦克风")}));
  EXPECT_EQ(heard("meeting_output_device"), (QStringList{QStringLiteral("输出设备"), QStringLiteral("系统默认输出设备")}));
  delete bar;
}

}  // namespace
}  // namespace features::meeting

namespace features::meeting {
namespace {

// Every meeting screen that awaits the node agent, gone while its call is held; the call then fails.
struct HeldMeetingCall {
  const char* name;
  // The gateway method the work gets stuck in. The same string is used to hold the call, to count
  // it and to make it fail.
  const char* method;
  // Opens the screen and starts the work; the work is then parked in the held call.
  std::function<std::pair<QPointer<QWidget>, QCoro::Task<void>>(QWidget& host, FakeMeetingGateway& gateway)> start;
};

// For screens whose work starts with a click or by opening, and so hands back no task. It gives
// the test something to wait for in the same way for all of them.
QCoro::Task<void> nothingToAwait() { co_return; }

template <class W = QWidget>
W* shownTop(const QString& name) {
  // Searches all visible windows, because the dialogs that ask for a name, a merge target or a
  // confirmation are opened inside the called coroutine, and the caller holds no pointer to them.
  for (auto* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    if (top->objectName() == name) return qobject_cast<W*>(top);
    if (auto* found = top->findChild<W*>(name)) return found;
  }
  return nullptr;
}

// Two, because a merge needs a speaker to merge and another one as its target: the merge below
// starts from the first and presses the button for s2.
SpeakerList twoSpeakers() {
  SpeakerList r;
  for (const char* id : {"s1", "s2"}) {
    SpeakerInfo speaker;
    speaker.speakerId = QString::fromUtf8(id);
    speaker.displayName = QStringLiteral("speaker ") + speaker.speakerId;
    r.speakers.append(speaker);
  }
  return r;
}

const HeldMeetingCall kHeldMeetingCalls[] = {
    {"transcript edit", "updateUtterance",
     [](QWidget& host, FakeMeetingGateway&) {
       auto* list = new UtteranceList(&host);
       host.layout()->addWidget(list);
       spin();
       // Line u1 comes from the page of two lines that the test loads before it calls this.
       auto* tile = list->view()->tileOf(QStringLiteral("u1"));
       tile->findChild<QToolButton*>(QStringLiteral("meeting_utterance_u1_edit"))->click();
       tile->findChild<QPlainTextEdit*>(QStringLiteral("meeting_utterance_editor"))->setPlainText(QStringLiteral("改"));
       tile->findChild<QToolButton*>(QStringLiteral("meeting_utterance_u1_edit_confirm"))->click();
       return std::pair{QPointer<QWidget>(list), nothingToAwait()};
     }},
    {"speaker list", "listSpeakers",
     [](QWidget& host, FakeMeetingGateway&) {
       // Opening the dialog loads the speakers, and that load is itself the held call. So no list
       // is queued here, unlike for the rename and the merge, which need speakers on the screen
       // first.
       auto* dialog = new SpeakerManagementDialog(&host, QStringLiteral("m1"));
       dialog->open();
       return std::pair{QPointer<QWidget>(dialog), nothingToAwait()};
     }},
    {"speaker rename", "updateSpeaker",
     [](QWidget& host, FakeMeetingGateway& gateway) {
       gateway.speakerLists.push_back(twoSpeakers());
       auto* dialog = new SpeakerManagementDialog(&host, QStringLiteral("m1"));
       dialog->open();
       spin();
       // rename() opens a dialog and waits for its answer. The spin lets that dialog appear, then
       // it is filled in and saved, and only after that does the task reach updateSpeaker and stay
       // there.
       auto task = dialog->rename(dialog->speakers().value(0));
       spin();
       shownTop<QLineEdit>(QStringLiteral("meeting_speaker_name_field"))->setText(QStringLiteral("张三"));
       shownTop<QPushButton>(QStringLiteral("meeting_speaker_rename_save"))->click();
       return std::pair{QPointer<QWidget>(dialog), std::move(task)};
     }},
    {"speaker merge", "mergeSpeakers",
     [](QWidget& host, FakeMeetingGateway& gateway) {
       gateway.speakerLists.push_back(twoSpeakers());
       auto* dialog = new SpeakerManagementDialog(&host, QStringLiteral("m1"));
       dialog->open();
       spin();
       auto task = dialog->merge(dialog->speakers().value(0));
       spin();
       shownTop<QPushButton>(QStringLiteral("meeting_merge_target_s2"))->click();
       return std::pair{QPointer<QWidget>(dialog), std::move(task)};
     }},
    {"speaker registration", "registerSpeaker",
     [](QWidget& host, FakeMeetingGateway&) {
       auto* dialog = new RegisterSpeakerDialog(&host, QStringLiteral("m1"), {});
       dialog->open();
       dialog->nameField()->setText(QStringLiteral("张三"));
       return std::pair{QPointer<QWidget>(dialog), dialog->registerSpeaker()};
     }},
    {"new meeting", "createMeeting",
     [](QWidget& host, FakeMeetingGateway&) {
       auto* dialog = new MeetingCreateDialog(&host);
       dialog->open();
       dialog->findChild<QLineEdit*>(QStringLiteral("meeting_create_title_field"))->setText(QStringLiteral("周会"));
       return std::pair{QPointer<QWidget>(dialog), dialog->create()};
     }},
    {"meeting deletion", "deleteMeeting",
     [](QWidget& host, FakeMeetingGateway&) {
       auto* panel = new MeetingListPanel(&host);
       host.layout()->addWidget(panel);
       spin();
       MeetingInfo meeting;
       meeting.id = QStringLiteral("m1");
       // The deletion first asks for confirmation, so the call to the gateway is made only after
       // the button in that dialog has been pressed.
       auto task = panel->confirmDelete(meeting);
       spin();
       shownTop<QPushButton>(QStringLiteral("meeting_delete_confirm"))->click();
       return std::pair{QPointer<QWidget>(panel), std::move(task)};
     }},
    {"recording start", "createLiveSession",
     [](QWidget& host, FakeMeetingGateway&) {
       auto* bar = new RecordingControls(QStringLiteral("m1"), 1, {}, &host);
       host.layout()->addWidget(bar);
       spin();
       return std::pair{QPointer<QWidget>(bar), bar->doStartRecording()};
     }},
    {"export", "exportMeeting",
     [](QWidget& host, FakeMeetingGateway&) {
       auto* button = new MeetingExportButton(&host);
       host.layout()->addWidget(button);
       // The button holds its meeting as an optional, so it is given one before the export starts.
       // The folder comes from the test's replaced picker, and no file dialog opens.
       button->setMeetingId(QStringLiteral("m1"));
       return std::pair{QPointer<QWidget>(button), button->exportAs(QStringLiteral("md"))};
     }},
};

TEST(MeetingLifetimes, AScreenGoneWhileItsCallIsHeldIsNotTouchedWhenTheCallFails) {
  for (const auto& held : kHeldMeetingCalls) {
    SCOPED_TRACE(held.name);
    // Every round uses meeting m1 with a fresh gateway, so lines cached in the round before have
    // to go first.
    utteranceLruCache().clearForTesting();
    auto gateway = std::make_shared<FakeMeetingGateway>();
    MeetingPickers pickers;
    pickers.pickFolder = [](QWidget*, const QString&) { return std::optional<QString>(QStringLiteral("/out")); };
    auto endpoint = std::make_shared<voice::testing::FakeAudioEndpoint>();
    core::state::ProviderContainer container(
        {meetingGatewayProvider.overrideWithValue(std::static_pointer_cast<MeetingGateway>(gateway)),
         features::auth::isLoggedInProvider.overrideWithValue(true),
         meetingPickersProvider.overrideWithValue(pickers),
         meetingAudioEndpointFactoryProvider.overrideWithValue(
             MeetingAudioEndpointFactory([endpoint] { return std::static_pointer_cast<voice::AudioEndpoint>(endpoint); }))});
    int feedbacks = 0;
    auto counted = container.listen(core::feedback::appFeedbackProvider,
                                    [&](const std::optional<core::feedback::AppFeedbackEvent>& e) { feedbacks += e ? 1 : 0; });
    gateway->utterancePages.push_back(page(1, 2));
    container.read(selectedMeetingIdProvider.notifier()).setState(QStringLiteral("m1"));
    (void)blockingWait(container.read(utteranceListProvider.future()));
    QWidget host;
    host.resize(900, 900);
    new QVBoxLayout(&host);
    core::state::attachScope(host, container);
    host.show();
    const QString method = QString::fromLatin1(held.method);
    // The gate is in place before the screen starts, otherwise the call could be answered before
    // the screen is deleted.
    auto hold = gateway->gate(method);
    auto [screen, task] = held.start(host, *gateway);
    spin();
    ASSERT_TRUE(screen);
    // Exactly one call has arrived and is held. Without this check a screen that never got as far
    // as its call would pass the rest of the test for nothing.
    ASSERT_EQ(gateway->count(method), 1);
    // Counted here because starting may already have told the user something. What matters is that
    // nothing is added once the screen is gone.
    const int before = feedbacks;
    delete screen.data();
    // Armed after the screen is deleted and before the gate opens, so that the held call fails
    // when it goes on.
    gateway->failNext[method] =
        std::make_exception_ptr(core::services::GrpcStatusError(grpc::Status(grpc::UNAVAILABLE, "down")));
    hold->complete();
    // The coroutine must still run to its end although its screen no longer exists; one left
    // hanging would block here.
    blockingWait(std::move(task));
    // More turns than usual, because work started by a click has no task to wait for and can only
    // be given time.
    spin(40);
    EXPECT_EQ(feedbacks, before);
    EXPECT_EQ(gateway->count(method), 1);
  }
}

// The meeting dialogs that save, opened from a page of their window: how each opens under its
// owner and is filled, the button that saves it, the call the save waits in, and what it shows
// again after a failure.
struct SavingMeetingDialog {
  const char* name;
  // The call that is held while the dialog saves; it is also the key for counting it and for
  // making it fail.
  const char* method;
  std::function<QDialog*(QWidget* owner)> openAndFill;
  const char* saveButton;
  // Run only after a failed save with the dialog still open, to see that what the user typed is
  // there for another try.
  std::function<void(QDialog*)> keptValues;
};

const SavingMeetingDialog kSavingMeetingDialogs[] = {
    {"new meeting", "createMeeting",
     [](QWidget* owner) -> QDialog* {
       auto* dialog = new MeetingCreateDialog(owner);
       // With this set, closing the dialog deletes it, so the answer to a held save may arrive
       // when the dialog is gone.
       dialog->setAttribute(Qt::WA_DeleteOnClose);
       dialog->open();
       dialog->findChild<QLineEdit*>(QStringLiteral("meeting_create_title_field"))->setText(QStringLiteral("周会"));
       return dialog;
     },
     "meeting_create_submit_button",
     [](QDialog* d) {
       EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("meeting_create_title_field"))->text(), QStringLiteral("周会"));
     }},
    {"speaker registration", "registerSpeaker",
     [](QWidget* owner) -> QDialog* {
       auto* dialog = new RegisterSpeakerDialog(owner, QStringLiteral("m1"), {});
       dialog->setAttribute(Qt::WA_DeleteOnClose);
       dialog->open();
       dialog->nameField()->setText(QStringLiteral("张三"));
       return dialog;
     },
     "meeting_register_submit",
     [](QDialog* d) { EXPECT_EQ(static_cast<RegisterSpeakerDialog*>(d)->nameField()->text(), QStringLiteral("张三")); }},
};

// Each held in its call: Escape, a click outside, the window's close and a reject leave it as it
// is; then its page closes (the dialog stays above the window) or its window closes (the dialog
// goes with it), and the answer comes, kept or failed. Nothing resumes into what went; a dialog
// that stays closes once kept and keeps its values on a failure.
TEST(MeetingLifetimes, ADialogWhoseOwnerClosedDuringItsHeldSaveTakesTheAnswerSafely) {
  // Two dialogs, the page or the window closed, and a kept or a failed save make eight runs, each
  // with its own gateway and container.
  for (const auto& saving : kSavingMeetingDialogs) {
    for (const bool windowClosed : {false, true}) {
      for (const bool failed : {false, true}) {
        SCOPED_TRACE(::testing::Message() << saving.name << (windowClosed ? ", window closed" : ", page closed")
                                          << (failed ? ", failed" : ", kept"));
        auto gateway = std::make_shared<FakeMeetingGateway>();
        core::state::ProviderContainer container(
            {meetingGatewayProvider.overrideWithValue(std::static_pointer_cast<MeetingGateway>(gateway)),
             features::auth::isLoggedInProvider.overrideWithValue(true)});
        // A plain pointer, deleted by hand at the end of each run, because the container declared
        // above must outlive the widgets that read from it. The owner below is guarded, as it may
        // go earlier.
        auto* window = new QWidget;
        window->resize(900, 700);
        core::state::attachScope(*window, container);
        QPointer<QWidget> owner = new QWidget(window);
        window->show();
        spin();
        const QString method = QString::fromLatin1(saving.method);
        auto hold = gateway->gate(method);
        QPointer<QDialog> dialog = saving.openAndFill(owner);
        spin();
        dialog->findChild<QPushButton*>(QString::fromLatin1(saving.saveButton))->click();
        spin();
        ASSERT_EQ(gateway->count(method), 1);
        // Each way of dismissing the dialog is tried while the save is held, and those that ended
        // it are returned by name. An empty list means that none did.
        EXPECT_EQ(deskui_testing::dismissalsThatEnded(dialog), QStringList());
        ASSERT_TRUE(dialog);

        deskui_testing::closeOwner(windowClosed, window, owner);
        spin();
        // The dialog survives exactly when only the page was closed. Together with the window it
        // has to be gone already, before the answer comes.
        EXPECT_EQ(bool(dialog), !windowClosed);
        if (failed) {
          gateway->failNext[method] =
              std::make_exception_ptr(core::services::GrpcStatusError(grpc::Status(grpc::UNAVAILABLE, "down")));
        }
        hold->complete();
        spin(40);
        EXPECT_EQ(gateway->count(method), 1);
        // The one case in which the dialog must remain: its window is open and the save failed. It
        // is then rejected, which has to work now that no save is running.
        if (!windowClosed && failed) {
          ASSERT_TRUE(dialog) << "a failed save keeps the dialog";
          EXPECT_TRUE(dialog->isVisible());
          saving.keptValues(dialog);
          dialog->reject();
          spin();
        }
        // Either result will do, deleted or merely hidden. The guarded pointer is tested first,
        // since isVisible() may not be called through a null one.
        EXPECT_FALSE(dialog && dialog->isVisible());
        delete window;
        spin();
      }
    }
  }
}

}  // namespace
}  // namespace features::meeting

namespace features::meeting {
namespace {

TEST_F(MeetingPageTest, AMeetingWithItsMinutesAndRefinementFitsTheSmallestWindowWithoutOverlap) {
  list({{"m1", MeetingStatus::completed}, {"m2", MeetingStatus::created}});
  open(true);
  container->read(selectedMeetingIdProvider.notifier()).setState(QStringLiteral("m1"));
  // Both have to exist before the refinement is added, so that the layout is tested with
  // everything it may have to stack at once.
  ASSERT_TRUE(spinUntil([&] { return page->summaryPanel() != nullptr && page->recordingControls() != nullptr; }));
  MeetingPostprocessSnapshot refining;
  refining.state = MeetingPostprocessState::running;
  // The snapshot is put into the provider directly: a running refinement shows its panel without a
  // real one having been started.
  container->read(meetingPostprocessProvider.notifier()).setState(std::make_shared<const MeetingPostprocessSnapshot>(refining));
  // A 1000 by 660 window leaves the page about 920 by 600.
  host->resize(920, 600);
  spin(30);
  // If the contents asked for more than 600, the layout would force the page beyond the window,
  // and the overlap checks below would measure the wrong size.
  EXPECT_LE(page->minimumSizeHint().height(), 600);
  auto* refinement = page->findChild<QWidget*>(QStringLiteral("meeting_postprocess_panel"));
  ASSERT_TRUE(refinement != nullptr && refinement->isVisibleTo(page));
  const auto top = [&](QWidget* w) { return w->mapTo(page, QPoint(0, 0)).y(); };
  // Checked from top to bottom in the page's coordinates: each part ends at or above the start of
  // the next, and the recording bar ends within the page.
  EXPECT_LE(top(page->transcript()) + page->transcript()->height(), top(page->summaryPanel()));
  EXPECT_LE(top(page->summaryPanel()) + page->summaryPanel()->height(), top(refinement));
  EXPECT_LE(top(page->recordingControls()) + page->recordingControls()->height(), page->height());

  // A narrow window: the minutes' title stands above their controls, and nothing is wider than the page.
  host->resize(560, 800);
  spin(30);
  EXPECT_LE(page->minimumSizeHint().width(), 560);
  auto* generate = page->summaryPanel()->findChild<QPushButton*>(QStringLiteral("meeting_generate_summary_button"));
  ASSERT_NE(generate, nullptr);
  EXPECT_LE(generate->mapTo(page, QPoint(generate->width(), 0)).x(), page->width());
  // More than 16 pixels below the panel's top leaves room for the title above the button. In a
  // single row the two would begin at nearly the same height.
  EXPECT_GT(top(generate), top(page->summaryPanel()) + 16);
}

}  // namespace
}  // namespace features::meeting
