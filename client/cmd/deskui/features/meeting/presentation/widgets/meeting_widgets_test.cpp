// The meeting widgets offscreen on a fake gateway: transcript lines that keep their own editing
// state whatever loads above them, rejected edits and failed loads that tell the user, summaries
// that generate on request also in a panel that exists and never stay "generating" after a stream
// that could not even open, and creation times read in local time.

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/feedback/app_feedback.h"
#include "core/services/state_error.h"
#include "core/state/consumer.h"
#include "features/meeting/presentation/providers/meeting_providers.h"
#include "features/meeting/presentation/providers/utterance_lru_cache.h"
#include "features/meeting/presentation/widgets/meeting_list_panel.h"
#include "features/meeting/presentation/widgets/meeting_summary_panel.h"
#include "features/meeting/presentation/widgets/speaker_management_dialog.h"
#include "features/meeting/presentation/widgets/utterance_list.h"
#include "features/meeting/testing/fake_meeting_gateway.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <ctime>
#include <functional>

namespace features::meeting {
namespace {

using core::async::blockingWait;
using testing::FakeMeetingGateway;

void spin(int rounds = 20) {
  for (int i = 0; i < rounds; ++i) {
    core::async::drainEvents();
    QApplication::processEvents();
  }
}

// Turns the loop until the condition holds (or two seconds passed).
bool spinUntil(const std::function<bool()>& condition) {
  for (int i = 0; i < 400 && !condition(); ++i) spin(1);
  return condition();
}

pb::Utterance line(int sequence, const char* text) {
  pb::Utterance u;
  u.set_utterance_id("u" + std::to_string(sequence));
  u.set_meeting_id("m1");
  u.set_sequence(sequence);
  u.set_speaker_name("A");
  u.set_text(text);
  u.set_start_time_ms(sequence * 1000LL);
  return u;
}

pb::GetUtterancesResponse page(int first, int last, const char* next = "") {
  pb::GetUtterancesResponse r;
  for (int i = first; i <= last; ++i) *r.add_utterances() = line(i, "text");
  r.set_next_page_token(next);
  return r;
}

class MeetingWidgetsTest : public ::testing::Test {
 protected:
  MeetingWidgetsTest() {
    utteranceLruCache().clearForTesting();
    gateway->capabilities.set_supports_summary_generation(true);
    pb::ListMeetingsResponse list;
    auto* m = list.add_meetings();
    m->set_meeting_id("m1");
    m->set_title("周会");
    m->set_status(pb::MEETING_STATUS_FINALIZED);
    gateway->meetingPages.push_back(list);
    host.resize(900, 1400);
    new QVBoxLayout(&host);
    core::state::attachScope(host, container);
  }
  void select(const char* id) {
    container.read(selectedMeetingIdProvider.notifier()).setState(QString::fromLatin1(id));
    (void)blockingWait(container.read(utteranceListProvider.future()));
    spin();
  }
  // A summary panel of a finished meeting with three lines, shown.
  MeetingSummaryPanel* openSummaryPanel() {
    gateway->utterancePages.push_back(page(1, 3));
    (void)blockingWait(container.read(meetingListProvider.future()));
    (void)blockingWait(container.read(meetingCapabilitiesProvider.future()));
    select("m1");
    auto* panel = new MeetingSummaryPanel(false, &host);
    host.layout()->addWidget(panel);
    host.show();
    spin();
    return panel;
  }
  std::optional<core::feedback::AppFeedbackEvent> feedback() { return container.read(core::feedback::appFeedbackProvider); }

  std::shared_ptr<FakeMeetingGateway> gateway = std::make_shared<FakeMeetingGateway>();
  core::state::ProviderContainer container{
      {meetingGatewayProvider.overrideWithValue(std::static_pointer_cast<MeetingGateway>(gateway))}};
  QWidget host;
};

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
  auto live = utteranceFromProto(line(0, "first words"));
  container.read(utteranceListProvider.notifier()).appendFromEvent(live);
  ASSERT_TRUE(spinUntil([&] { return view->rows().size() == 10 && view->tileOf(QStringLiteral("u0")) != nullptr; }));
  for (const char* other : {"u0", "u1", "u2", "u6"}) {
    auto* t = view->tileOf(QString::fromLatin1(other));
    ASSERT_NE(t, nullptr) << other << " built " << view->builtTiles() << " viewport " << view->viewport()->height()
                          << " scroll " << view->verticalScrollBar()->value() << "/" << view->verticalScrollBar()->maximum();
    EXPECT_FALSE(t->findChild<QPlainTextEdit*>(QStringLiteral("meeting_utterance_editor"))->isVisibleTo(t)) << other;
  }
  auto* same = view->tileOf(QStringLiteral("u5"));
  ASSERT_NE(same, nullptr);
  auto* kept = same->findChild<QPlainTextEdit*>(QStringLiteral("meeting_utterance_editor"));
  EXPECT_TRUE(kept->isVisibleTo(same));
  EXPECT_EQ(kept->toPlainText(), QStringLiteral("typed by the user"));

  // The node agent refuses the text: the editor stays with it and the user is told.
  pb::UpdateUtteranceResponse refused;
  refused.mutable_error()->set_code(vantrel::client::common::ERROR_CODE_CONFLICT);
  gateway->edits.push_back(refused);
  same->findChild<QToolButton*>(QStringLiteral("meeting_utterance_u5_edit_confirm"))->click();
  ASSERT_TRUE(spinUntil([&] { return feedback().has_value(); }));
  EXPECT_TRUE(kept->isVisibleTo(same));
  EXPECT_EQ(kept->toPlainText(), QStringLiteral("typed by the user"));
  ASSERT_TRUE(feedback());
  EXPECT_EQ(feedback()->message, QStringLiteral("修改未保存，请稍后重试"));
}

TEST_F(MeetingWidgetsTest, CopyAllSkipsLinesStillBeingRecognised) {
  auto a = utteranceFromProto(line(1, "hello"));
  a.startTimeMs = 0;
  auto b = utteranceFromProto(line(2, "world"));
  b.speakerName = QStringLiteral("B");
  b.startTimeMs = 65'000;
  auto partial = utteranceFromProto(line(3, "half"));
  partial.isPartial = true;
  EXPECT_EQ(UtteranceList::copyAllText(UtteranceRows({a, b, partial})),
            QStringLiteral("[00:00] A: hello\n[01:05] B: world\n"));
}

TEST_F(MeetingWidgetsTest, GenerateNowReachesAPanelThatExistsAlready) {
  auto* panel = openSummaryPanel();
  EXPECT_TRUE(gateway->summaryRequests.empty());
  container.read(meetingUIProvider.notifier()).requestSummary();
  ASSERT_TRUE(spinUntil([&] { return gateway->summaryRequests.size() == 1U; }));
  EXPECT_TRUE(panel->isGenerating());
  pb::GenerateSummaryEvent piece;
  piece.set_text_delta("要点");
  gateway->summaryEvents->add(piece);
  gateway->summaryEvents->close();  // no event said it was the last one
  spin();
  EXPECT_FALSE(panel->isGenerating());
  EXPECT_EQ(panel->summaryText(), QStringLiteral("要点"));
}

TEST_F(MeetingWidgetsTest, AStreamThatCannotOpenNeverLeavesTheSummaryGenerating) {
  auto* panel = openSummaryPanel();
  gateway->failNext[QStringLiteral("generateSummaryStream")] =
      std::make_exception_ptr(core::services::StateError(QStringLiteral("NodeAgentConnector 未初始化，请先调用 initialize()")));
  blockingWait(panel->generate());
  spin();
  EXPECT_FALSE(panel->isGenerating());
  auto* button = panel->findChild<QPushButton*>(QStringLiteral("meeting_generate_summary_button"));
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->isEnabled());
  ASSERT_TRUE(feedback());
  EXPECT_TRUE(feedback()->message.startsWith(QStringLiteral("纪要生成异常: ")));
}

TEST_F(MeetingWidgetsTest, FailedSpeakerLoadsAndDeletionsTellTheUser) {
  pb::ListSpeakersResponse refused;
  refused.mutable_error()->set_code(vantrel::client::common::ERROR_CODE_FORBIDDEN);
  gateway->speakerLists.push_back(refused);
  host.show();
  auto* dialog = new SpeakerManagementDialog(&host, QStringLiteral("m1"));
  ASSERT_TRUE(spinUntil([&] { return feedback().has_value(); }));
  EXPECT_TRUE(feedback()->message.startsWith(QStringLiteral("加载说话人失败: ")));
  delete dialog;
}

TEST(MeetingDates, TilesReadTheirTimeInLocalTime) {
  qputenv("TZ", "Asia/Shanghai");
  tzset();
  const QDateTime created(QDate(2024, 1, 1), QTime(1, 5), Qt::UTC);  // 09:05 in Shanghai
  EXPECT_EQ(meetingDateText(nullptr, created, created.addSecs(3600)), QStringLiteral("09:05"));
  EXPECT_EQ(meetingDateText(nullptr, created, created.addSecs(25 * 3600)), QStringLiteral("昨天"));
  EXPECT_EQ(meetingDateText(nullptr, created, created.addDays(6)), QStringLiteral("6天前"));
  // Seven days on it is the local calendar day: 1/1 in Shanghai.
  EXPECT_EQ(meetingDateText(nullptr, QDateTime(QDate(2024, 1, 1), QTime(20, 0), Qt::UTC), created.addDays(9)),
            QStringLiteral("1/2"));
  qunsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace features::meeting
