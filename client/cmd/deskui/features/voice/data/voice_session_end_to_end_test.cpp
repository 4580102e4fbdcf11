// A realtime voice session over real WebRTC (GStreamer on both sides) against the fake node
// agent's offerer: negotiated, ready reported with evidence, audio both ways, a device change that
// raises a new topology, and a close that drains everything.

#include "core/connection/fake_node_agent_process.h"
#include "core/services/state_error.h"
#include "features/voice/data/gstreamer_peer_connection.h"
#include "features/voice/testing/voice_loopback_harness.h"

#include <gtest/gtest.h>

#include <QJsonObject>

#include <algorithm>

namespace features::voice {
namespace {

using core::connection::testing::spinUntil;
using testing::NullSinkSoundServer;
using testing::VoiceLoopbackHarness;
using testing::VoiceLoopbackOptions;

QString errorText(const std::exception_ptr& error) {
  try {
    if (error) {
      std::rethrow_exception(error);
    }
  } catch (const core::services::StateError& e) {
    return e.message();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
  return {};
}

void runSession(VoiceLoopbackHarness& h, const std::function<void()>& changeDevices) {
  ASSERT_TRUE(h.connected());
  ASSERT_TRUE(h.startAndWaitReady()) << errorText(h.state().error).toStdString();

  const auto ready = h.offererEvents(QStringLiteral("webrtc_endpoint_ready"));
  ASSERT_EQ(ready.size(), 1U);
  EXPECT_FALSE(ready[0].value(QStringLiteral("captureTrackId")).toString().isEmpty());
  EXPECT_FALSE(ready[0].value(QStringLiteral("captureMid")).toString().isEmpty());
  EXPECT_GE(ready[0].value(QStringLiteral("devices")).toInt(), 2);
  EXPECT_EQ(h.state().phase, VoiceSessionPhase::listening);
  // Candidates went both ways with revisions 1, 2, 3 and one end marker each. Gathering can still
  // run when the session is ready, so App's end marker may come after it.
  const auto candidates = [&] {
    std::vector<QJsonObject> out;
    for (const auto& sent : h.agent().requests(
             QStringLiteral("/vantrel.facade.speech.VoiceRealtimeSessionService/AddVoiceRealtimeRemoteIceCandidate"))) {
      out.push_back(sent.value(QStringLiteral("body")).toObject().value(QStringLiteral("candidate")).toObject());
    }
    return out;
  };
  const auto ended = [](const QJsonObject& c) { return c.value(QStringLiteral("endOfCandidates")).toBool(); };
  EXPECT_TRUE(spinUntil([&] {
    const auto sent = candidates();
    return std::any_of(sent.begin(), sent.end(), ended);
  }));
  const auto sent = candidates();
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].value(QStringLiteral("candidateRevision")).toString().toULongLong(), i + 1);
  }
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(), ended), 1);

  // Audio flows: the offerer hears the microphone, the speaker gets the offerer's tone.
  EXPECT_TRUE(spinUntil([&] { return !h.offererEvents(QStringLiteral("webrtc_audio_received")).empty(); }));
  EXPECT_TRUE(spinUntil([&] { return h.platform().playback().audibleBuffers.load() > 10; }));

  // A device change publishes a new topology, which ends the session; the router hears of it.
  const auto reportsBefore = h.agent()
                                 .requests(QStringLiteral("/vantrel.facade.speech.AudioRouterDeviceService/"
                                                          "ReportRemoteAudioRouterTopology"))
                                 .size();
  changeDevices();
  EXPECT_TRUE(spinUntil([&] { return h.state().phase == VoiceSessionPhase::failed; }));
  EXPECT_EQ(errorText(h.state().error), QStringLiteral("音频设备拓扑已变化"));
  EXPECT_TRUE(spinUntil([&] {
    return h.agent()
               .requests(QStringLiteral("/vantrel.facade.speech.AudioRouterDeviceService/ReportRemoteAudioRouterTopology"))
               .size() > reportsBefore;
  }));
  // The close drained the queue and ended the node's session, with the audio counts journaled.
  EXPECT_TRUE(spinUntil([&] { return !h.offererEvents(QStringLiteral("webrtc_session_closed")).empty(); }));
  const auto closed = h.offererEvents(QStringLiteral("webrtc_session_closed")).front();
  EXPECT_GT(closed.value(QStringLiteral("audibleBuffers")).toInteger(), 0);
  EXPECT_FALSE(h.state().snapshot);
  EXPECT_EQ(h.state().endpointState, AudioEndpointConnectionState::closed);

  // A new start after the change negotiates again.
  ASSERT_TRUE(h.startAndWaitReady()) << errorText(h.state().error).toStdString();
  h.close();
  EXPECT_EQ(h.state().phase, VoiceSessionPhase::closed);
  EXPECT_TRUE(spinUntil([&] { return h.offererEvents(QStringLiteral("webrtc_session_closed")).size() == 2; }));
  // The closed sessions' pipelines have stopped on their own threads, which the process can join.
  EXPECT_TRUE(gstreamer::waitForPipelineTeardowns(std::chrono::seconds(10)));
}

TEST(VoiceSessionEndToEnd, VirtualDevices) {
  VoiceLoopbackHarness h;
  runSession(h, [&] {
    h.platform().addVirtualDevice(
        {QStringLiteral("virtual-headset"), QStringLiteral("Virtual headset"), QStringLiteral("audiooutput")});
  });
}

// The demo's voice turn: a transcript in Chinese (its interim half never splits a character),
// then the voice run thinks, speaks its answer and completes, and the session listens again.
TEST(VoiceSessionEndToEnd, DemoTurnTranscribesSpeaksAndListensAgain) {
  const QString text = QString::fromUtf8("打开今天的日程安排");
  VoiceLoopbackHarness h({.transcript = text});
  ASSERT_TRUE(h.connected());
  ASSERT_TRUE(h.startAndWaitReady()) << errorText(h.state().error).toStdString();
  ASSERT_TRUE(spinUntil([&] { return h.state().output && h.state().output->state == VoiceRealtimeOutputState::completed; },
                        15000))
      << errorText(h.state().error).toStdString();
  const auto state = h.state();
  EXPECT_FALSE(state.error) << errorText(state.error).toStdString();
  ASSERT_EQ(state.finalTranscripts.size(), 1);
  EXPECT_EQ(state.finalTranscripts.front().transcript, text);
  ASSERT_TRUE(state.turn);
  EXPECT_EQ(state.turn->state, VoiceAssistantTurnState::completed);
  EXPECT_TRUE(spinUntil([&] { return h.state().phase == VoiceSessionPhase::listening; }));
  h.close();
}

TEST(VoiceSessionEndToEnd, NullSinkSoundServer) {
  NullSinkSoundServer server;
  ASSERT_TRUE(server.running()) << "no sound server could start (scripts/install-deps.sh installs pulseaudio)";
  VoiceLoopbackHarness h({.soundServer = true});
  runSession(h, [&] { EXPECT_TRUE(server.addSink(QStringLiteral("corvane_second"))); });
}

}  // namespace
}  // namespace features::voice
