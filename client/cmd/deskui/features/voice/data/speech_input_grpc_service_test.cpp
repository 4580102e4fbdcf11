/*
 * Runs three gRPC clients against a fake node agent that answers from a JSON script. Each test
 * writes the script, builds its client on the fake's connector, waits for the results in blocking
 * fashion and checks the records that come back. Where the outgoing message matters too, the test
 * reads back the requests that the agent recorded. The cases centre on what is easily lost in
 * mapping: deadlines, request ids, 64-bit numbers, absent fields and the difference between a
 * returned error and a thrown one.
 */
#include "features/voice/data/speech_input_grpc_service.h"
#include "core/connection/stream_key_test_support.h"
#include "core/connection/watch_reopener.h"

#include "core/async/completer.h"
#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/grpc_access_events.h"
#include "core/connection/node_agent_connector.h"
#include "core/services/public_failure.h"
#include "features/settings/data/speech_routing_grpc_service.h"
#include "features/voice/data/connected_fake_agent.h"
#include "features/voice/data/managed_recognition_grpc_gateway.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace features::voice {
namespace {


using Connected = testing::ConnectedFakeAgent;

// The trailing slash is part of the prefix: a bare method name is appended to form the full gRPC
// path under which the agent records requests.
const QString kKws = QStringLiteral("/vantrel.facade.speech.KWSFacadeService/");

TEST(SpeechInputGrpcService, RequestsDeadlinesAndFreshRequestIds) {
  // The script maps each full method path to a list of replies. An entry without "times" keeps
  // answering, which is why one cancel entry serves both cancels below.
  Connected c(QStringLiteral(R"(
      "/vantrel.facade.speech.KWSFacadeService/CancelKWSModelDownload": [{"response": {"operationId": "op-1"}}],
      "/vantrel.facade.speech.KWSFacadeService/GetKWSCapabilities": [{"response": {
          "error": {"code": "ERROR_CODE_INTERNAL_ERROR"},
          "models": [{"modelId": "kws-1", "installed": true}]}}],
      "/vantrel.facade.speech.KWSFacadeService/WatchWakeWordSession": [{"error": {
          "code": "UNAUTHENTICATED", "message": "signed out"}}])"));
  SpeechInputGrpcService service(*c.connector);
  // Both cancels use the same operation id on purpose, so a difference between the recorded
  // requests can only come from the service itself.
  auto first = service.cancelKWSModelDownload(QStringLiteral("op-1"));
  auto second = service.cancelKWSModelDownload(QStringLiteral("op-1"));
  EXPECT_EQ(core::async::blockingWait(first).operationId, QStringLiteral("op-1"));
  (void)core::async::blockingWait(second);
  const auto cancels = c.agent.requests(kKws + QStringLiteral("CancelKWSModelDownload"));
  ASSERT_EQ(cancels.size(), 2U);
  // The request id is read from the recorded body because the caller never supplies or sees it.
  const auto id = [](const QJsonObject& r) { return r.value("body").toObject().value("requestId").toString(); };
  EXPECT_NE(id(cancels[0]), id(cancels[1]));
  // 10000 ms is kKwsCancelDeadlineSeconds, 10 s. The tolerance of 1000 ms is there because gRPC
  // passes on the time still left, which shrinks while the call is on its way.
  EXPECT_NEAR(cancels[0].value(QStringLiteral("deadlineMs")).toDouble(), 10000, 1000);

  // A response that carries an error is returned as it is: the caller decides.
  auto capabilities = service.getKWSCapabilities();
  const auto answer = core::async::blockingWait(capabilities);
  EXPECT_TRUE(answer.error);
  // A fatal check, since the next line indexes the first model and an empty list would be read out
  // of bounds.
  ASSERT_EQ(answer.models.size(), 1U);
  EXPECT_TRUE(answer.models[0].installed);

  // A stream ended by UNAUTHENTICATED raises the sign-in event and fails with the mapped failure.
  (void)core::connection::GrpcAuthRequiredEvents::takePending();
  // The completer turns the end of the stream into a future that blockingWait can wait on. The
  // callbacks share ownership of it, so it lives as long as either of them.
  auto failed = std::make_shared<core::async::Completer<void>>();
  auto subscription =
      core::connection::testing::openedForATest([&](const core::connection::StreamKey& key) {
        return service.watchWakeWord(key, {QStringLiteral("wake-1"), 0});
      })
          .listen([](const WakeWordSessionEvent&) {}, [failed](std::exception_ptr e) { failed->completeError(e); },
                  [failed] { failed->complete(); });
  auto waiting = failed->future();
  // The done callback completes the future without an error, so a stream that ended normally would
  // fail this check and not hang the test.
  EXPECT_THROW(core::async::blockingWait(waiting), core::services::GrpcPublicFailure);
  // Pending events were taken just before the watch was opened, so a pending event here was raised
  // by this stream and not left over from an earlier call.
  EXPECT_TRUE(core::connection::GrpcAuthRequiredEvents::takePending());
}

TEST(SpeechRoutingGrpcService, ThePolicyOfASuccessfulAnswerOnly) {
  // The replies are used in order: the first two serve one call each through "times": 1, and the
  // last serves what follows. The three getPolicy calls must therefore stay in this order: a
  // policy, a success without a policy, a refusal.
  Connected c(QStringLiteral(R"(
      "/vantrel.facade.speech.SpeechRoutingService/GetSpeechRoutingPolicy": [
          {"times": 1, "response": {"success": true, "policy": {"policyId": "p1", "version": "4",
              "policyDigestSha256": "ab"}}},
          {"times": 1, "response": {"success": true}},
          {"response": {"success": false, "error": {"code": "ERROR_CODE_NOT_FOUND"}}}])"));
  settings::SpeechRoutingGrpcService service(*c.connector);
  auto reading = service.getPolicy();
  const auto policy = core::async::blockingWait(reading);
  EXPECT_EQ(policy.policyId, QStringLiteral("p1"));
  EXPECT_EQ(policy.version, 4U);
  // Success alone is not enough: without a policy in the answer the call throws, and does not hand
  // back an empty policy.
  auto missing = service.getPolicy();
  EXPECT_THROW(core::async::blockingWait(missing), core::services::CommonPublicFailure);
  auto refused = service.getPolicy();
  // A try block is used because the kind of the failure is checked as well as its type.
  // ADD_FAILURE covers the case in which nothing is thrown and the catch is never reached.
  try {
    core::async::blockingWait(refused);
    ADD_FAILURE() << "no failure";
  } catch (const core::services::CommonPublicFailure& e) {
    EXPECT_EQ(e.kind(), core::services::CommonPublicFailureKind::notFound);
  }
}

TEST(ManagedRecognitionGrpcGateway, WireMapping) {
  // The large numbers lie just above 32 bits, so a narrowing anywhere in the mapping shows up:
  // 8589934593 is 2^33 + 1 and would shrink to 1, and 4294967301 is 2^32 + 5 and would shrink to
  // 5. They are quoted because the protobuf JSON mapping writes 64-bit integers as strings.
  Connected c(QStringLiteral(R"(
      "/vantrel.facade.media.ManagedMediaAssetService/AdoptLocalMediaSource": [{"response": {"asset": {
          "assetId": "asset-1", "assetRevision": "8589934593", "kind": "MANAGED_MEDIA_KIND_AUDIO",
          "sizeBytes": "5242880", "mediaType": "audio/wav"}}}],
      "/vantrel.facade.speech.ASRFacadeService/StartManagedMediaRecognition": [{"response": {
          "error": {"code": "ERROR_CODE_INTERNAL_ERROR"}}}],
      "/vantrel.facade.speech.ASRFacadeService/WatchManagedMediaRecognition": [{"stream": [
          {"message": {"sequence": "4294967301", "operationId": "op-1", "revision": "4294967302",
                       "progress": {"processedMilliseconds": "1"}}},
          {"message": {"sequence": "4294967302", "operationId": "op-1", "revision": "4294967302",
                       "itemTerminal": {"itemIndex": 0, "result": {"status": 77, "itemIndex": 0}}}}]}])"));
  const auto gateway = makeManagedRecognitionGrpcGateway(*c.connector);
  auto adopting = gateway->adopt(QStringLiteral("request-1"), QStringLiteral("/tmp/a.wav"));
  const auto adopted = core::async::blockingWait(adopting);
  // Fatal, because the asset is dereferenced from here on, also as the argument of start.
  ASSERT_TRUE(adopted.asset);
  EXPECT_EQ(adopted.asset->assetRevision, 8589934593ULL);
  EXPECT_EQ(adopted.asset->kind, ManagedMediaKind::audio);
  const auto adopts = c.agent.requests(QStringLiteral("/vantrel.facade.media.ManagedMediaAssetService/AdoptLocalMediaSource"));
  ASSERT_EQ(adopts.size(), 1U);
  EXPECT_EQ(adopts[0].value("body").toObject().value("localFile").toObject().value("absolutePath").toString(),
            QStringLiteral("/tmp/a.wav"));

  // The start sends the asset exactly as it was received; an error in the answer is returned.
  auto starting = gateway->start(QStringLiteral("request-2"), *adopted.asset);
  EXPECT_TRUE(core::async::blockingWait(starting).error);
  const auto starts = c.agent.requests(QStringLiteral("/vantrel.facade.speech.ASRFacadeService/StartManagedMediaRecognition"));
  ASSERT_EQ(starts.size(), 1U);
  // Compared as text: the revision is a JSON string in the recorded body, so no digit can be lost
  // in a conversion to double.
  EXPECT_EQ(starts[0].value("body").toObject().value("assets").toArray().at(0).toObject().value("assetRevision").toString(),
            QStringLiteral("8589934593"));

  // 64-bit sequences and revisions; an absent item index stays absent, 0 stays present; an unknown
  // status reads as unspecified.
  std::vector<ManagedMediaRecognitionEvent> events;
  // The callback below captures events by reference, so the vector is declared before the
  // subscription and outlives it.
  auto ended = std::make_shared<core::async::Completer<void>>();
  auto subscription = gateway->watch(QStringLiteral("op-1"), 0)
                          .listen([&](const ManagedMediaRecognitionEvent& e) { events.push_back(e); },
                                  [ended](std::exception_ptr e) { ended->completeError(e); },
                                  [ended] { ended->complete(); });
  auto waiting = ended->future();
  // Waiting for the end of the stream, not for a first event, makes sure both messages have been
  // delivered before they are counted. A stream error would be thrown here.
  core::async::blockingWait(waiting);
  ASSERT_EQ(events.size(), 2U);
  EXPECT_EQ(events[0].sequence, 4294967301ULL);
  EXPECT_EQ(events[0].revision, 4294967302ULL);
  // The alternative is checked first because std::get throws on the wrong one.
  ASSERT_TRUE(std::holds_alternative<ManagedMediaRecognitionProgress>(events[0].payload));
  EXPECT_FALSE(std::get<ManagedMediaRecognitionProgress>(events[0].payload).itemIndex);
  ASSERT_TRUE(std::holds_alternative<ManagedMediaRecognitionItemTerminal>(events[1].payload));
  const auto& terminal = std::get<ManagedMediaRecognitionItemTerminal>(events[1].payload);
  // Comparing with an optional that holds 0 tells a present 0 from an absent index. Reading the
  // value with a default of 0 would let both pass.
  EXPECT_EQ(terminal.itemIndex, std::optional<quint32>(0));
  ASSERT_TRUE(terminal.result);
  EXPECT_EQ(terminal.result->itemIndex, std::optional<quint32>(0));
  // The script sends status 77, which the protocol enum does not define, so it has to arrive as
  // unspecified and not as a raw 77.
  EXPECT_EQ(terminal.result->status, ManagedMediaAssetRecognitionStatus::unspecified);
}

}  // namespace
}  // namespace features::voice
