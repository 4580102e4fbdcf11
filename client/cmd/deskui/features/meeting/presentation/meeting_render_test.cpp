// Renders the meeting page offscreen from the demo run's own answers (the fake node agent serving
// scenarios/demo.d/meeting.json), in Chinese and English, light and dark, to PNG files under the
// build tree (meeting_renders/): the list, a finished meeting with its transcript and minutes and
// their export with the bar that reports it, a live recording with lines streaming in, the
// speaker, create and settings dialogs, and a narrow window.

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_snack_bar_host.h"
#include "features/account/auth/domain/auth_status_provider.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/meeting/data/services/meeting_grpc_service.h"
#include "features/meeting/presentation/pages/meeting_page.h"
#include "features/meeting/presentation/providers/meeting_providers.h"
#include "features/meeting/presentation/providers/recording_controller.h"
#include "features/meeting/presentation/widgets/audio_processing_settings.h"
#include "features/meeting/presentation/widgets/meeting_pickers.h"
#include "features/meeting/presentation/widgets/speaker_management_dialog.h"
#include "features/voice/domain/voice_test_fakes.h"
#include "testing/render_gallery.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLocale>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <functional>

namespace features::meeting {
namespace {

using core::connection::testing::FakeNodeAgentProcess;
using deskui_testing::RenderLook;

// Runs for at least the given time, even if everything settles sooner. It alternates between the
// core event loop's queue and Qt's own events, so that answers from the node agent and the
// repaints they cause both get their turn.
void meetingRenderSpin(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    core::async::drainEvents();
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

// What a screen reader meets, less the demo's own Chinese and English data shown in the other look.
QStringList meetingWalkProblems(QWidget* root, const deskui_testing::AccessibilityRules& rules) {
  QStringList out;
  for (const auto& problem : deskui_testing::accessibilityProblems(root, rules)) {
    // The filter matches the wording of the problem message. If that wording changes, the demo's
    // own texts start to count as failures.
    if (!problem.contains(QStringLiteral("is not in the table's language"))) out << problem;
  }
  return out;
}

// Builds one final line of the live meeting, four seconds long. The id is derived from the
// sequence, so two lines with different sequences do not collide.
UtteranceItem liveLine(int sequence, const char* speaker, const char* colour, const char* text, qint64 startMs) {
  UtteranceItem u;
  u.utteranceId = QStringLiteral("meeting-live-live-") + QString::number(sequence);
  u.meetingId = QStringLiteral("meeting-live");
  u.sequence = sequence;
  u.speakerName = QString::fromUtf8(speaker);
  u.speakerColor = QString::fromUtf8(colour);
  u.text = QString::fromUtf8(text);
  u.startTimeMs = startMs;
  u.endTimeMs = startMs + 4000;
  return u;
}

// One fake node agent, connector and gateway serve the whole suite, while each screen gets its own
// provider container, so provider state set for one look does not carry into the next.
class MeetingRender : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    // The order matters: the endpoint is reset first, the agent must run before the connector
    // reads the files in its data directory, and the connector must be initialised before the
    // gateway uses it.
    core::connection::NodeAgentConnector::resetEndpointForTesting();
    agent = new FakeNodeAgentProcess;
    ASSERT_TRUE(agent->start(deskui_testing::demoScenarioWith(QStringLiteral(MEETING_DEMO_FRAGMENT))));
    connector = new core::connection::NodeAgentConnector(core::connection::nodeAgentFilesIn(agent->dataDir()));
    core::async::blockingWait(connector->initialize());
    gateway = std::make_shared<MeetingGrpcService>(*connector);
    exports = new QTemporaryDir;
  }
  static void TearDownTestSuite() {
    delete exports;
    // Taken down in reverse: the gateway was built on a reference to the connector, and the
    // connector talks to the agent.
    gateway.reset();
    delete connector;
    delete agent;
  }
  // Opening a screen changes the process-wide default locale, so it is put back to the C locale
  // after the test.
  void TearDown() override { QLocale::setDefault(QLocale::c()); }

  // Members are destroyed in reverse order, so the host and its widgets go before the container
  // they are attached to. The page is a plain pointer because the host owns it as its parent.
  struct Screen {
    std::unique_ptr<core::state::ProviderContainer> scope;
    std::unique_ptr<deskui_testing::RenderPanel> host;
    MeetingPage* page = nullptr;
  };

  static Screen open(const RenderLook& look, QSize size) {
    Screen s;
    // The factory below captures this pointer by value, so the fake endpoint lives as long as the
    // factory and each call hands out the same one.
    auto endpoint = std::make_shared<voice::testing::FakeAudioEndpoint>();
    // The overrides replace what would need a real account, a native folder dialog or audio
    // hardware. The gateway is the real gRPC service, talking to the fake agent.
    s.scope = std::make_unique<core::state::ProviderContainer>(std::vector<core::state::Override>{
        core::connection::nodeAgentConnectorProvider.overrideWithValue(connector),
        auth::isLoggedInProvider.overrideWithValue(true),
        identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("public")),
        core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(look.table)),
        meetingGatewayProvider.overrideWithValue(std::static_pointer_cast<MeetingGateway>(gateway)),
        meetingPickersProvider.overrideWithValue(
            MeetingPickers{.pickFolder = [](QWidget*, const QString&) { return std::optional<QString>(exports->path()); }}),
        meetingAudioEndpointFactoryProvider.overrideWithValue(
            MeetingAudioEndpointFactory([endpoint] { return std::static_pointer_cast<voice::AudioEndpoint>(endpoint); })),
    });
    // Set before the page is built, so that texts formatted with the default locale during
    // construction already follow the look.
    QLocale::setDefault(look.locale);
    s.host = std::make_unique<deskui_testing::RenderPanel>(deskui_testing::RenderFill::contentPanel);
    core::theme::ThemeScope::set(s.host.get(), look.theme);
    s.host->resize(size);
    auto* column = new QVBoxLayout(s.host.get());
    column->setContentsMargins(0, 0, 0, 0);
    // The scope is attached to the host before the page is created beneath it, so the page can
    // find its providers from the start.
    core::state::attachScope(*s.host, *s.scope);
    s.page = new MeetingPage(s.host.get());
    column->addWidget(s.page);
    s.host->show();
    // Gives the first requests and layout time to finish; callers still wait for the particular
    // data they need.
    meetingRenderSpin(700);
    return s;
  }

  // Writes one picture, named after the screen and the look, and checks its accessibility. A null
  // dialog means the page itself is the subject.
  static void save(Screen& s, QWidget* dialog, const QString& name, const RenderLook& look) {
    deskui_testing::saveRender(*s.host, dialog, QStringLiteral(MEETING_RENDER_DIR), name + QLatin1Char('_') + look.suffix,
                               look.rules, {.colours = 30, .grid = 5, .textKeys = true, .accessibility = false, .snackBar = true});
    // Walks only the dialog when there is one. The saver's own accessibility option is off above,
    // and this walk applies the language filter instead.
    const QStringList problems = meetingWalkProblems(dialog != nullptr ? dialog : s.host.get(), look.rules);
    // A non-fatal check, so one bad screen does not stop the remaining pictures.
    EXPECT_TRUE(problems.isEmpty()) << name.toStdString() << " " << look.suffix.toStdString() << "\n"
                                    << problems.join(QLatin1Char('\n')).toStdString();
  }

  // Picks a meeting as the list would and waits until its transcript has a value; the spin
  // afterwards leaves time for the view to draw it.
  static void select(Screen& s, const char* id) {
    s.scope->read(selectedMeetingIdProvider.notifier()).setState(QString::fromLatin1(id));
    deskui_testing::settle([&] { return s.scope->read(utteranceListProvider).hasValue(); });
    meetingRenderSpin(600);
  }

  // Raw pointers, created in the suite's setup and deleted in its teardown, so that their order of
  // destruction is explicit.
  static inline FakeNodeAgentProcess* agent = nullptr;
  static inline core::connection::NodeAgentConnector* connector = nullptr;
  static inline std::shared_ptr<MeetingGrpcService> gateway;
  // Where the exports are written.
  static inline QTemporaryDir* exports = nullptr;
};

// Exports the picked meeting as Markdown from the minutes' menu, as the demo's node agent answers
// it, and draws the bar that says so: it covers nothing bars stand clear of, nor the minutes'
// heading and text, whatever the page marked.
void exportAndShowTheBar(MeetingRender::Screen& s, const QString& name, const RenderLook& look) {
  // Declared before the listener that writes to it by reference, so it outlives that listener.
  std::optional<core::feedback::AppFeedbackEvent> told;
  const auto heard = s.scope->listen(core::feedback::appFeedbackProvider,
                                     [&told](const std::optional<core::feedback::AppFeedbackEvent>& e) {
                                       if (e) told = e;
                                     });
  // Found by object name: renaming the action in the page breaks this lookup. The fatal check
  // guards the trigger below, and on failure leaves only this helper, not the calling test.
  auto* markdown = s.page->findChild<QAction*>(QStringLiteral("meeting_export_md"));
  ASSERT_NE(markdown, nullptr);
  markdown->trigger();
  // The export is answered asynchronously, so the feedback event, not the trigger's return, marks
  // its end. The listener is in place before the trigger so that a quick answer is not missed.
  deskui_testing::settle([&told] { return told.has_value(); });
  ASSERT_TRUE(told.has_value()) << name.toStdString();
  // A failed export also produces a message, so the severity is checked as well as the arrival.
  EXPECT_EQ(told->severity, core::feedback::AppFeedbackSeverity::success) << told->message.toStdString();
  // The bar is drawn from the event the page really sent; a missing title becomes an empty one.
  const deskui_testing::GallerySnack snack{told->title.value_or(QString()), told->message};
  const QString file = name + QLatin1Char('_') + look.suffix;
  const QStringList covered = deskui_testing::snackBarCovers(*s.host, QStringLiteral(MEETING_RENDER_DIR), file, snack);
  EXPECT_TRUE(covered.isEmpty()) << file.toStdString() << ": the snack bar covers " << covered.join(", ").toStdString();
  const QRect bar = deskui_testing::snackBarPlace(*s.host, snack);
  // The minutes' heading and text are checked by name as well, because the check above depends on
  // what the page has marked as not to be covered.
  for (const char* part : {"meeting_summary_title", "meeting_summary_view"}) {
    const auto* shown = s.page->findChild<QWidget*>(QString::fromLatin1(part));
    ASSERT_NE(shown, nullptr) << part;
    EXPECT_FALSE(bar.intersects(core::widgets::snackBarShownPart(shown, s.host.get()))) << file.toStdString() << " " << part;
  }
}

TEST_F(MeetingRender, EveryScreenInEveryLook) {
  // The window sizes people use most, and the smallest App allows.
  const struct {
    QSize size;
    const char* suffix;
  } sizes[] = {{{1280, 850}, ""}, {{1000, 660}, "_small"}};
  // Each look goes through the full series at both window sizes and then once through the narrow
  // window.
  for (const auto& look : deskui_testing::renderLooks()) {
    for (const auto& window : sizes) {
      const auto named = [&](const char* name) { return QString::fromLatin1(name) + QLatin1String(window.suffix); };
      // A fresh screen for each size; it is destroyed at the end of the iteration, with the states
      // set on it.
      auto s = open(look, window.size);
      deskui_testing::settle([&] { return s.scope->read(meetingListProvider).hasValue(); });
      // Checks that the demo data arrived, since an empty list would otherwise be drawn without
      // complaint.
      ASSERT_GE(s.scope->read(meetingListProvider).valueOrNone()->size(), 4);
      save(s, nullptr, named("meeting_list"), look);

      select(s, "meeting-review");
      // Waits for the capabilities too, so that the finished meeting is not drawn before they are
      // known.
      deskui_testing::settle([&] { return s.scope->read(meetingCapabilitiesProvider).hasValue(); });
      meetingRenderSpin(400);
      save(s, nullptr, named("meeting_finished"), look);
      exportAndShowTheBar(s, named("meeting_exported"), look);

      s.page->openSpeakerManagement();
      meetingRenderSpin(700);
      SpeakerManagementDialog* speakers = nullptr;
      // The dialog is a top-level window, not handed back by the call, so it is looked up among
      // the visible ones.
      for (auto* top : QApplication::topLevelWidgets()) {
        if (auto* d = dynamic_cast<SpeakerManagementDialog*>(top); d && d->isVisible()) speakers = d;
      }
      ASSERT_NE(speakers, nullptr);
      save(s, speakers, named("meeting_speakers"), look);
      // Closed before going on, so that it does not stay over the next screens or turn up in the
      // later search for a visible dialog.
      speakers->close();
      meetingRenderSpin(100);

      // A live recording: lines stream in, the last one still being recognised.
      select(s, "meeting-live");
      // The recording is simulated by setting the provider states directly; no session is started.
      // The selection above has already waited for the transcript, so the lines below join a
      // loaded list.
      s.scope->read(recordingStateProvider.notifier()).setState(RecordingState::recording);
      s.scope->read(recordingMeetingIdProvider.notifier()).setState(QStringLiteral("meeting-live"));
      // 205 seconds is 3 minutes 25 seconds.
      s.scope->read(recordingElapsedProvider.notifier()).setState(std::chrono::seconds(205));
      MeetingLiveSessionSnapshot live;
      live.state = MeetingLiveSessionState::recording;
      live.interpretationAvailable = true;
      s.scope->read(meetingLiveSnapshotProvider.notifier()).setState(std::make_shared<const MeetingLiveSessionSnapshot>(live));
      auto& store = s.scope->read(utteranceListProvider.notifier());
      store.appendFromEvent((liveLine(1, "主持人", "#1E88E5", "欢迎参加今天的访谈，我们想了解您平时怎么整理会议记录。", 1200)));
      store.appendFromEvent((liveLine(2, "客户", "#43A047", "一般是会后凭记忆写纪要，经常漏掉谁负责什么。", 9000)));
      // One line carries a finished translation, so the picture shows a translated line next to
      // untranslated ones.
      auto translated = liveLine(3, "主持人", "#1E88E5", "如果转写能自动区分说话人，对您帮助大吗？", 17000);
      translated.translatedText = QStringLiteral("Would automatic speaker separation help you?");
      translated.translationStatus = TranslationStatus::completed;
      store.appendFromEvent(translated);
      // The empty colour exercises the neutral grey fallback, and the partial flag marks the line
      // as still being recognised.
      auto partial = (liveLine(4, "客户", "", "非常大，最好还能直接导出待办", 26000));
      partial.isPartial = true;
      store.appendFromEvent(partial);
      meetingRenderSpin(900);
      save(s, nullptr, named("meeting_live"), look);
      // Ends the simulated recording before another meeting is picked, so that the next pictures
      // are not drawn in the recording state.
      s.scope->read(recordingStateProvider.notifier()).setState(RecordingState::idle);
      s.scope->read(recordingMeetingIdProvider.notifier()).setState(std::nullopt);

      // Just after a recording: the refinement runs under the minutes.
      select(s, "meeting-weekly");
      MeetingPostprocessSnapshot refining;
      refining.meetingId = QStringLiteral("meeting-weekly");
      refining.state = MeetingPostprocessState::running;
      refining.progress.stage = MeetingPostprocessStage::qwenAsr;
      // Matches the chunk counts below: 5 of 12 is about 0.42.
      refining.progress.overallRatio = 0.42F;
      refining.progress.completedChunks = 5;
      refining.progress.totalChunks = 12;
      s.scope->read(meetingPostprocessProvider.notifier())
          .setState(std::make_shared<const MeetingPostprocessSnapshot>(refining));
      // The minutes can only be toggled, so the current state is read first; a blind toggle could
      // hide them.
      if (!s.scope->read(meetingUIProvider).showSummary) s.scope->read(meetingUIProvider.notifier()).toggleSummary();
      meetingRenderSpin(700);
      save(s, nullptr, named("meeting_refining"), look);
      s.scope->read(meetingPostprocessProvider.notifier()).setState(nullptr);
      // The minutes are known to be open here, so one toggle closes them again.
      s.scope->read(meetingUIProvider.notifier()).toggleSummary();

      auto* settings = openAudioProcessingSettings(s.page);
      meetingRenderSpin(400);
      save(s, settings, named("meeting_audio_settings"), look);
      settings->close();
      meetingRenderSpin(100);

      s.page->showCreateDialog();
      meetingRenderSpin(400);
      QDialog* create = nullptr;
      // Takes any visible dialog, which works because the speaker and settings dialogs have been
      // closed by now.
      for (auto* top : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<QDialog*>(top); d && d->isVisible()) create = d;
      }
      ASSERT_NE(create, nullptr);
      save(s, create, named("meeting_create"), look);
      create->close();
      meetingRenderSpin(100);
    }
    {
      // The narrow window gets its own screen and shows the list first, then the detail after a
      // meeting is picked.
      auto s = open(look, {560, 820});
      deskui_testing::settle([&] { return s.scope->read(meetingListProvider).hasValue(); });
      meetingRenderSpin(300);
      save(s, nullptr, QStringLiteral("meeting_compact_list"), look);
      select(s, "meeting-weekly");
      save(s, nullptr, QStringLiteral("meeting_compact_detail"), look);
    }
  }
}

}  // namespace
}  // namespace features::meeting
