// A meeting recorded over real WebRTC (GStreamer on both sides) against the fake node agent's
// offerer: the offer answered, candidates both ways in order, audio heard by the node agent, the
// scripted subtitles folded into the transcript, and a stop that finishes the session, starts the
// refinement and releases everything.

#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "features/account/auth/domain/auth_status_provider.h"
#include "features/meeting/data/services/meeting_grpc_service.h"
#include "features/meeting/presentation/providers/meeting_providers.h"
#include "features/meeting/presentation/providers/recording_controller.h"
#include "features/meeting/presentation/providers/utterance_lru_cache.h"
#include "features/meeting/testing/meeting_live_scenario.h"
#include "features/voice/data/gstreamer_peer_connection.h"
#include "features/voice/data/gstreamer_webrtc_platform.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace features::meeting {
namespace {

using core::connection::testing::spinUntil;

// Seeds one meeting, m1, and a script of two lines. The test relies on these values: it selects
// m1, waits for exactly two final rows and compares the first text and the second speaker.
QString endToEndScenario() {
  return testing::meetingLiveScenario(
      QJsonDocument::fromJson(R"({"seed": [{"meeting": {"meetingId": "m1", "title": "端到端",
          "status": "MEETING_STATUS_CREATED", "languageCode": "zh-CN"}}], "stageDelayMs": 50})")
          .object(),
      QJsonDocument::fromJson(R"({"transcript": [
          {"speaker": "主持人", "text": "欢迎大家参加今天的会议", "delayMs": 200},
          {"speaker": "嘉宾", "text": "谢谢邀请", "delayMs": 200}]})")
          .object());
}

// Reads the fake agent's journal, one JSON object per line, and keeps the entries of one event.
// The file is opened anew on every call, so the function can be polled while the agent is still
// writing.
std::vector<QJsonObject> journalEvents(const core::connection::testing::FakeNodeAgentProcess& agent, const QString& event) {
  std::vector<QJsonObject> out;
  QFile file(QDir(agent.dataDir()).filePath(QStringLiteral("../journal.jsonl")));
  // A journal not yet there counts as no events, which a polling caller simply tries again.
  if (!file.open(QIODevice::ReadOnly)) return out;
  for (const auto& line : file.readAll().split('\n')) {
    // An empty or half-written line parses to an empty object and matches no event name.
    const auto object = QJsonDocument::fromJson(line).object();
    if (object.value(QStringLiteral("event")).toString() == event) out.push_back(object);
  }
  return out;
}

// Drives the recorder only through its controller and the providers, and checks the other side
// through the agent's journal and recorded requests. Each wait polls a condition, because the
// agent is a separate process and the recorder works asynchronously.
TEST(RecordingEndToEnd, AMeetingIsRecordedTranscribedAndFinished) {
  // The endpoint and the utterance cache outlive a single test, so leftovers of an earlier one are
  // cleared before anything connects.
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  utteranceLruCache().clearForTesting();
  core::connection::testing::FakeNodeAgentProcess agent;
  ASSERT_TRUE(agent.start(endToEndScenario()));
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn(agent.dataDir()));
  core::async::blockingWait(connector.initialize());
  voice::GStreamerWebRtcPlatform platform(voice::GStreamerWebRtcPlatform::DeviceMode::virtualDevices);
  // Declared after the platform it refers to, so it is destroyed first.
  voice::ScopedWebRtcPlatform usePlatform(platform);
  {
    // The inner block ends the container and the gateway before the final wait for pipelines, and
    // before the connector and platform they use go away.
    std::shared_ptr<MeetingGateway> gateway = std::make_shared<MeetingGrpcService>(connector);
    core::state::ProviderContainer container(
        {meetingGatewayProvider.overrideWithValue(gateway), features::auth::isLoggedInProvider.overrideWithValue(true)});
    (void)core::async::blockingWait(container.read(meetingListProvider.future()));
    // The meeting list is loaded first, then m1 is chosen, and only then is the transcript
    // awaited, so the recording starts with all three settled.
    container.read(selectedMeetingIdProvider.notifier()).setState(QStringLiteral("m1"));
    (void)core::async::blockingWait(container.read(utteranceListProvider.future()));
    auto recorder = container.read(recordingControllerProvider);

    // The outer optional tells whether the start has returned, the inner one whether it failed: a
    // set outer with an empty inner is success.
    std::optional<std::optional<core::feedback::CaughtFailure>> started;
    // The lambda captures nothing. A coroutine keeps its parameters in its own frame, while
    // captures would be lost with the lambda object; the result goes to a local that outlives the
    // wait.
    auto run = [](std::shared_ptr<RecordingController> r,
                  std::optional<std::optional<core::feedback::CaughtFailure>>& out) -> QCoro::Task<void> {
      out = co_await r->startRecording(QStringLiteral("m1"));
    };
    run(recorder, started);
    ASSERT_TRUE(spinUntil([&] { return started.has_value(); }, 30000));
    // The message is evaluated only when the assertion fails, and then the inner optional holds a
    // failure to read.
    ASSERT_EQ(*started, std::nullopt) << (*started)->text.toStdString();
    EXPECT_EQ(container.read(recordingStateProvider), RecordingState::recording);

    // The script's two lines arrive as final rows of the transcript.
    const auto finals = [&] {
      // A transcript without a value counts as 0, and one final row beside one partial row counts
      // as 1.
      const auto rows = container.read(utteranceListProvider).valueOrNone();
      int n = 0;
      for (int i = 0; rows && i < rows->size(); ++i) n += rows->at(i).isPartial ? 0 : 1;
      return n;
    };
    ASSERT_TRUE(spinUntil([&] { return finals() == 2; }, 15000))
        << "state " << static_cast<int>(container.read(recordingStateProvider)) << " error "
        << container.read(recordingLastErrorProvider).value_or(QString()).toStdString() << " rows "
        << (container.read(utteranceListProvider).valueOrNone() ? container.read(utteranceListProvider).valueOrNone()->size() : -1);
    const auto rows = *container.read(utteranceListProvider).valueOrNone();
    EXPECT_EQ(rows.at(0).text, QStringLiteral("欢迎大家参加今天的会议"));
    EXPECT_EQ(rows.at(1).speakerName, QStringLiteral("嘉宾"));
    EXPECT_TRUE(spinUntil([&] { return !journalEvents(agent, QStringLiteral("webrtc_audio_received")).empty(); }));

    // Candidates went to the node agent with revisions 1, 2, 3 ... and one end marker.
    EXPECT_TRUE(spinUntil([&] {
      // Waiting for the end marker first means the list read below holds the whole run of
      // candidates.
      for (const auto& sent : agent.requests(QStringLiteral("/vantrel.facade.meeting.MeetingLiveService/AddMeetingLiveRemoteIceCandidate"))) {
        if (sent.value("body").toObject().value("candidate").toObject().value("endOfCandidates").toBool()) return true;
      }
      return false;
    }));
    const auto sent = agent.requests(QStringLiteral("/vantrel.facade.meeting.MeetingLiveService/AddMeetingLiveRemoteIceCandidate"));
    // The request at index 0 must carry revision 1, index 1 revision 2, and so on; a gap, a repeat
    // or a swap fails. The number is read from a string, as protobuf's JSON form writes 64-bit
    // integers.
    for (std::size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(sent[i].value("body").toObject().value("candidate").toObject().value("candidateRevision").toString().toULongLong(),
                i + 1);
    }

    std::optional<bool> stopped;
    auto stop = [](std::shared_ptr<RecordingController> r, std::optional<bool>& out) -> QCoro::Task<void> {
      out = co_await r->stopRecording();
    };
    stop(recorder, stopped);
    ASSERT_TRUE(spinUntil([&] { return stopped.has_value(); }, 15000));
    EXPECT_TRUE(*stopped);
    EXPECT_EQ(container.read(recordingStateProvider), RecordingState::idle);
    EXPECT_TRUE(spinUntil([&] { return !journalEvents(agent, QStringLiteral("meeting_live_closed")).empty(); }));
    // The closing entry must count some audible buffers, so a connection that carried only silence
    // does not pass.
    EXPECT_GT(journalEvents(agent, QStringLiteral("meeting_live_closed")).front().value("audibleBuffers").toInteger(), 0);
    // The refinement runs to its end and the transcript is read again, refined.
    ASSERT_TRUE(spinUntil([&] {
      // The snapshot pointer is null until post-processing has published something, hence the
      // check before its state is read.
      const auto op = container.read(meetingPostprocessProvider);
      return op && op->state == MeetingPostprocessState::completed;
    }, 15000));
    ASSERT_TRUE(spinUntil([&] {
      // Completion and the new read of the transcript are separate steps, so the rows are polled
      // too. The size must still be 2: refined rows replace the live ones and are not added to
      // them.
      const auto refined = container.read(utteranceListProvider).valueOrNone();
      return refined && refined->size() == 2 && refined->at(0).transcriptOrigin == TranscriptOrigin::qwenRefined;
    }));
    // Disposal is awaited while the container still exists, as the controller's teardown writes to
    // its providers.
    core::async::blockingWait(recorder->dispose());
  }
  // Pipelines may still be shutting down after the recorder is gone; the test ends only when they
  // have finished, or fails after ten seconds.
  EXPECT_TRUE(voice::gstreamer::waitForPipelineTeardowns(std::chrono::seconds(10)));
}

}  // namespace
}  // namespace features::meeting
