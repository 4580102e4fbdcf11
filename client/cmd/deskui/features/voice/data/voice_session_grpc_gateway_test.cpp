/*
 * Checks the session gateway against a scripted fake agent, and the wire mapping on its own. The
 * first test sends an answer, reads back the request the agent recorded, and then provokes a
 * transport failure; the second runs with no agent to connect to. The last test needs no
 * connection and pins protobuf encodings and the mapping of unknown or extreme values.
 */
#include "features/voice/data/voice_session_grpc_gateway.h"
#include "core/connection/stream_key_test_support.h"
#include "core/connection/watch_reopener.h"

#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "features/voice/data/connected_fake_agent.h"
#include "features/voice/data/voice_device_grpc_gateway.h"
#include "features/voice/data/voice_realtime_wire.h"

#include <QCryptographicHash>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace features::voice {
namespace {

namespace pb = vantrel::facade::speech;

using Connected = testing::ConnectedFakeAgent;

const QString kSession = QStringLiteral("/vantrel.facade.speech.VoiceRealtimeSessionService/");

TEST(VoiceSessionGrpcGateway, TheAnswerCarriesTheDigestOfExactlyItsSdp) {
  // The script maps a method path to its replies. 64-bit numbers are written as strings, as
  // protobuf's JSON form does, because a JSON number read as a double is exact only up to 2^53 and
  // would round 18446744073709551615.
  Connected c(QStringLiteral(R"(
      "/vantrel.facade.speech.VoiceRealtimeSessionService/SetVoiceRealtimeRemoteDescription": [{"response": {
          "sessionId": "s1", "sessionGeneration": "g1", "revision": "3", "state": 99,
          "authority": {"userId": "u1", "profileAuthority": {"profileId": "p1", "generation": "18446744073709551615"}}}}],
      "/vantrel.facade.speech.VoiceRealtimeSessionService/GetVoiceRealtimeCapabilities": [{"error": {
          "code": "DEADLINE_EXCEEDED", "message": "slow"}}])"));
  VoiceSessionGrpcGateway gateway(*c.connector);
  VoiceRealtimeSessionSnapshot held;
  held.sessionId = QStringLiteral("s1");
  held.sessionGeneration = QStringLiteral("g1");
  held.revision = 2;
  // The Chinese text makes the UTF-8 bytes differ from the UTF-16 ones, so a digest taken over the
  // wrong encoding fails the comparison below. Plain ASCII would not expose a Latin-1 mix-up.
  const QString sdp = QStringLiteral("v=0\r\na=rtpmap:111 opus/48000/2\r\na=x:你好\r\n");
  auto answering = gateway.submitAnswer(QStringLiteral("n1"), QStringLiteral("r1"), sdp, held);
  const auto snapshot = core::async::blockingWait(answering);
  EXPECT_EQ(snapshot.revision, 3U);
  // An enum number the client does not know reads as the zero value.
  EXPECT_EQ(snapshot.state, VoiceRealtimeSessionState::unspecified);
  EXPECT_EQ(snapshot.authority->profileAuthority->generation, 18446744073709551615ULL);

  const auto calls = c.agent.requests(kSession + QStringLiteral("SetVoiceRealtimeRemoteDescription"));
  ASSERT_EQ(calls.size(), 1U);
  const auto body = calls[0].value(QStringLiteral("body")).toObject();
  const auto description = body.value(QStringLiteral("remoteDescription")).toObject();
  EXPECT_EQ(description.value(QStringLiteral("type")).toString(), QStringLiteral("VOICE_REALTIME_SDP_TYPE_ANSWER"));
  EXPECT_EQ(description.value(QStringLiteral("sdp")).toString(), sdp);
  // Protobuf's JSON form writes a bytes field as base64, so it is decoded before being compared
  // with the raw digest.
  EXPECT_EQ(QByteArray::fromBase64(description.value(QStringLiteral("sha256")).toString().toLatin1()),
            QCryptographicHash::hash(sdp.toUtf8(), QCryptographicHash::Sha256));
  EXPECT_EQ(body.value(QStringLiteral("expectedRevision")).toString(), QStringLiteral("2"));
  // 15000 ms is kVoiceAnswerDeadlineSeconds in milliseconds; the tolerance of one second allows
  // for time already spent when the agent reads it.
  EXPECT_NEAR(calls[0].value(QStringLiteral("deadlineMs")).toDouble(), 15000, 1000);

  // A transport failure becomes the public failure.
  auto asking = gateway.getCapabilities();
  EXPECT_THROW(core::async::blockingWait(asking), core::services::GrpcPublicFailure);
}

TEST(VoiceSessionGrpcGateway, WithoutAChannelNothingIsSent) {
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  // An empty directory holds no agent files, so the connector has nothing to connect with.
  QTemporaryDir empty;
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn(empty.path()));
  VoiceSessionGrpcGateway sessions(connector);
  // watch() throws during the call itself, so no stream has to be consumed. The unary call below
  // hands back a task first, and its error appears only when that task is waited on.
  EXPECT_THROW((void)sessions.watch({QStringLiteral("s"), QStringLiteral("g"), 0}), core::services::StateError);
  auto asking = sessions.getCapabilities();
  EXPECT_THROW(core::async::blockingWait(asking), core::services::StateError);
  VoiceDeviceGrpcGateway devices(connector);
  EXPECT_THROW(core::connection::testing::openedForATest(
                   [&](const core::connection::StreamKey& key) { return (void)devices.watch(key); }),
               core::services::StateError);
}

TEST(VoiceRealtimeWire, EncodingsAndPayloads) {
  // Empty messages encode to nothing; an empty command still selects its member.
  EXPECT_EQ(pb::GetVoiceRealtimeCapabilitiesRequest().ByteSizeLong(), 0U);
  pb::ControlVoiceRealtimeSessionRequest control;
  control.mutable_stop_listening();
  // The tag byte is the field number shifted left by three plus the wire type: 0x5a is 90 = 11 × 8
  // + 2, a length-delimited field 11, followed by length 0. The explicit size 2 is needed because
  // a string built from the literal alone would stop at the zero byte.
  EXPECT_EQ(control.SerializeAsString(), std::string("\x5a\x00", 2));
  pb::VoiceRealtimeSessionEvent none;
  none.set_sequence(4);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(wire::eventOf(none).payload));
  pb::VoiceRealtimeSessionEvent output;
  output.mutable_output()->set_state(static_cast<pb::VoiceRealtimeOutputState>(42));
  // The largest unsigned 64-bit value: a detour through a signed or floating type on the way would
  // change it.
  output.mutable_output()->set_rendered_milliseconds(18446744073709551615ULL);
  const auto mapped = std::get<VoiceRealtimeOutputEvent>(wire::eventOf(output).payload);
  EXPECT_EQ(mapped.state, VoiceRealtimeOutputState::unspecified);
  EXPECT_EQ(mapped.renderedMilliseconds, 18446744073709551615ULL);
  // Sample rates travel packed.
  pb::AudioRouterDeviceCapabilities capabilities;
  capabilities.add_sample_rates_hz(48000);
  capabilities.add_sample_rates_hz(16000);
  // 0x0a is field 1 with wire type 2, one length-delimited block holding both rates. Unpacked,
  // each rate would carry its own tag, 0x08.
  EXPECT_EQ(static_cast<unsigned char>(capabilities.SerializeAsString()[0]), 0x0aU);
}

}  // namespace
}  // namespace features::voice
