// The meeting widgets offscreen on a fake gateway: transcript lines that keep their own editing
// state whatever loads above them, rejected edits and failed loads that tell the user, summaries
// that generate on request also in a panel that exists and never stay "generating" after a stream
// that could not even open, and creation times read in local time.

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/access/permission_blocked_view.h"
#include "core/feedback/app_feedback.h"
#include "core/services/public_failure.h"
#include "features/auth/domain/auth_status_provider.h"
#include "features/identity/domain/profile_space_controller.h"
#include "features/media/domain/voice_test_fakes.h"
#include "features/meeting/presentation/pages/meeting_page.h"
#include "features/meeting/presentation/providers/recording_controller.h"
#include "core/services/state_error.h"
#include "core/state/consumer.h"
#include "features/meeting/presentation/providers/meeting_providers.h"
#include "features/meeting/presentation/providers/utterance_lru_cache.h"
#include "features/meeting/presentation/providers/recording_providers.h"
#include "features/meeting/presentation/widgets/meeting_list_panel.h"
#include "features/meeting/presentation/widgets/postprocess/progress_panel.h"
#include "features/meeting/presentation/widgets/recording_controls_components.h"
#include "features/meeting/presentation/widgets/meeting_summary_panel.h"
#include "features/meeting/presentation/widgets/speaker_management_dialog.h"
#include "features/meeting/presentation/widgets/utterance_list.h"
#include "features/meeting/testing/fake_meeting_gateway.h"

#include <gtest/gtest.h>

#include <grpcpp/support/status.h>

#include <QApplication>
#include <QElapsedTimer>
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

// Turns the loop until the condition holds (or a generous time passed: the machine may be busy).
bool spinUntil(const std::function<bool()>& condition) {
  QElapsedTimer timer;
  timer.start();
  while (!condition() && timer.elapsed() < 10000) {
    core::async::drainEvents();
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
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
  // What the view holds, for a failure's message: each row's id, + where its tile is built.
  const auto layout = [&] {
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
  ASSERT_TRUE(spinUntil([&] { return view->rows().size() == 10 && view->tileOf(QStringLiteral("u0")) != nullptr; }))
      << layout();
  for (const char* other : {"u0", "u1", "u2", "u6"}) {
    auto* t = view->tileOf(QString::fromLatin1(other));
    ASSERT_NE(t, nullptr) << other << " " << layout();
    EXPECT_FALSE(t->findChild<QPlainTextEdit*>(QStringLiteral("meeting_utterance_editor"))->isVisibleTo(t)) << other;
  }
  auto* same = view->tileOf(QStringLiteral("u5"));
  ASSERT_NE(same, nullptr);
  auto* kept = same->findChild<QPlainTextEdit*>(QStringLiteral("meeting_utterance_editor"));
  EXPECT_TRUE(kept->isVisibleTo(same));
  EXPECT_EQ(kept->toPlainText(), QStringLiteral("typed by the user"));
  // The open editor takes its room: the next line starts below it, nothing is laid over it.
  EXPECT_GE(view->tileOf(QStringLiteral("u6"))->geometry().top() - same->geometry().top(), same->sizeHint().height());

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

namespace features::meeting {
namespace {

TEST(MeetingRecordingSettings, TheOptionsKeepTheirRules) {
  core::state::ProviderContainer c;
  const auto source = [&] { return c.read(meetingSourceLanguageProvider); };
  const auto target = [&] { return c.read(meetingTargetLanguageProvider); };
  // The source may not be the target: the target moves to the first other language.
  c.read(meetingTargetLanguageProvider.notifier()).setState(QStringLiteral("zh-CN"));
  RecordingSettingsRules::chooseSourceLanguage(c, QStringLiteral("zh-CN"));
  EXPECT_EQ(target(), QStringLiteral("en-US"));
  EXPECT_TRUE(c.read(meetingSourceLanguageExplicitProvider));
  // Bilingual subtitles need a known source.
  RecordingSettingsRules::chooseSourceLanguage(c, QStringLiteral("auto"));
  RecordingSettingsRules::setBilingual(c, true);
  EXPECT_EQ(source(), QStringLiteral("zh-CN"));
  // Headphone translation brings bilingual subtitles; switching those off takes it away again.
  RecordingSettingsRules::setBilingual(c, false);
  RecordingSettingsRules::setHeadphoneTranslation(c, true);
  EXPECT_TRUE(c.read(bilingualSubtitlesProvider));
  RecordingSettingsRules::setBilingual(c, false);
  EXPECT_FALSE(c.read(headphoneLiveTranslationProvider));
}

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
  void open(bool signedIn) {
    container = std::make_unique<core::state::ProviderContainer>(std::vector<core::state::Override>{
        meetingGatewayProvider.overrideWithValue(std::static_pointer_cast<MeetingGateway>(gateway)),
        meetingAudioEndpointFactoryProvider.overrideWithValue(
            MeetingAudioEndpointFactory([this] { return std::static_pointer_cast<media::AudioEndpoint>(endpoint); })),
        auth::isLoggedInProvider.overrideWithValue(signedIn),
        identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("public")),
    });
    host = std::make_unique<QWidget>();
    host->resize(1200, 800);
    new QVBoxLayout(host.get());
    core::state::attachScope(*host, *container);
    page = new MeetingPage(host.get());
    host->layout()->addWidget(page);
    host->show();
    spin();
  }
  void list(std::initializer_list<std::pair<const char*, pb::MeetingStatus>> meetings) {
    pb::ListMeetingsResponse r;
    for (const auto& [id, status] : meetings) {
      auto* m = r.add_meetings();
      m->set_meeting_id(id);
      m->set_title(std::string("title ") + id);
      m->set_status(status);
    }
    gateway->meetingPages.push_back(r);
  }
  template <class W>
  W* shown(const QString& name) {
    for (auto* w : host->findChildren<W*>(name)) {
      if (w->isVisibleTo(host.get())) return w;
    }
    return nullptr;
  }

  std::shared_ptr<FakeMeetingGateway> gateway = std::make_shared<FakeMeetingGateway>();
  std::shared_ptr<media::testing::FakeAudioEndpoint> endpoint = std::make_shared<media::testing::FakeAudioEndpoint>();
  std::unique_ptr<core::state::ProviderContainer> container;
  std::unique_ptr<QWidget> host;
  MeetingPage* page = nullptr;
};

TEST_F(MeetingPageTest, ARunningRecordingStaysStoppableBehindTheSignInPrompt) {
  open(false);
  EXPECT_EQ(shown<QWidget>(QStringLiteral("meeting_recording_safety_banner")), nullptr);
  EXPECT_TRUE(gateway->meetingTokens.empty());  // the list is not read while signed out
  container->read(recordingStateProvider.notifier()).setState(RecordingState::recording);
  ASSERT_TRUE(spinUntil([&] { return shown<QWidget>(QStringLiteral("meeting_recording_safety_banner")) != nullptr; }));
  const int closes = endpoint->closes;
  shown<QPushButton>(QStringLiteral("meeting_emergency_stop_button"))->click();
  ASSERT_TRUE(spinUntil([&] { return endpoint->closes > closes; }));
  EXPECT_TRUE(gateway->postprocessStarts.empty());  // an emergency stop starts no refinement
}

TEST_F(MeetingPageTest, AnUnreachableNodeAgentBlocksThePageAndItsRetryListsAgain) {
  gateway->failNext[QStringLiteral("listMeetings")] =
      std::make_exception_ptr(core::services::GrpcStatusError(grpc::Status(grpc::UNAVAILABLE, "down")));
  list({{"m1", pb::MEETING_STATUS_CREATED}});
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
  EXPECT_EQ(gateway->meetingTokens.size(), 2U);
}

TEST_F(MeetingPageTest, AFinishedMeetingAlwaysShowsItsMinutesAndANewOneFollowsTheToggle) {
  list({{"done", pb::MEETING_STATUS_FINALIZED}, {"new", pb::MEETING_STATUS_CREATED}});
  open(true);
  ASSERT_TRUE(spinUntil([&] { return shown<QWidget>(QStringLiteral("meeting_list_tile")) != nullptr; }));
  container->read(selectedMeetingIdProvider.notifier()).setState(QStringLiteral("done"));
  ASSERT_TRUE(spinUntil([&] { return page->summaryPanel() != nullptr; }));
  EXPECT_EQ(shown<QToolButton>(QStringLiteral("meeting_toggle_summary_button")), nullptr);
  container->read(selectedMeetingIdProvider.notifier()).setState(QStringLiteral("new"));
  ASSERT_TRUE(spinUntil([&] { return page->summaryPanel() == nullptr; }));
  auto* toggle = shown<QToolButton>(QStringLiteral("meeting_toggle_summary_button"));
  ASSERT_NE(toggle, nullptr);
  toggle->click();
  ASSERT_TRUE(spinUntil([&] { return page->summaryPanel() != nullptr; }));
  EXPECT_EQ(page->summaryPanel()->objectName(), QStringLiteral("summary_new"));
}

}  // namespace
}  // namespace features::meeting
