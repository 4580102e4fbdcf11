/*
 * Runs the gRPC support repository against a fake node agent and checks both directions: the JSON
 * of the requests that reach the agent, and the models or exceptions that come back. The fake is
 * given its answers as JSON keyed by method path, and blockingWait drives each coroutine to its
 * end before its outcome is checked. The cases are accepted calls, answers that lack their result
 * or hold an error, and a connector without a channel.
 */
#include "features/support/data/support_repository.h"

#include "core/async/wait.h"
#include "core/connection/connected_fake_node_agent.h"
#include "core/connection/node_agent_connector.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "features/support/data/support_wire.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace features::support {
namespace {

using Connected = core::connection::testing::ConnectedFakeNodeAgent;
const QString kService = QStringLiteral("/vantrel.facade.support.SupportService/");

// Expects exactly one request to the method and returns its body. EXPECT does not stop the test,
// so the empty check keeps back() from running on an empty list.
QJsonObject onlyRequest(const Connected& c, const char* method) {
  const auto requests = c.agent.requests(kService + QString::fromLatin1(method));
  EXPECT_EQ(requests.size(), 1u) << method;
  return requests.empty() ? QJsonObject() : requests.back().value("body").toObject();
}

TEST(GrpcSupportRepository, RequestsCarryWhatTheFormsGaveAndNothingMore) {
  // SubmitFileReport has a single scripted answer although it is called twice below.
  Connected c(QStringLiteral(R"(
      "/vantrel.facade.support.SupportService/ListSupportCases": [{"response": {
          "supportCases": [{"caseId": "c1", "acknowledged": true}], "nextPageToken": "n", "hasMore": true}}],
      "/vantrel.facade.support.SupportService/SubmitAppFeedback": [{"response": {"supportCase": {"caseId": "f1"}}}],
      "/vantrel.facade.support.SupportService/SubmitFileReport": [{"response": {"supportCase": {"caseId": "r1"}}}],
      "/vantrel.facade.support.SupportService/AcknowledgeSupportCase": [{"response": {"success": true}}])"));
  GrpcSupportRepository repository(*c.connector);

  const auto page = core::async::blockingWait(repository.listCases(SupportCaseDeliveryRole::target, "tok"));
  // ASSERT stops the test here, as cases[0] below needs an element.
  ASSERT_EQ(page.cases.size(), 1);
  EXPECT_TRUE(page.cases[0].acknowledged);
  EXPECT_EQ(page.nextPageToken, "n");
  // The whole object is compared, so any extra field fails the test, and so does a change of the
  // page size.
  const auto list = onlyRequest(c, "ListSupportCases");
  // The kinds are never filtered.
  EXPECT_EQ(list, (QJsonObject{{"pageSize", 100}, {"pageToken", "tok"}, {"deliveryRole", "SUPPORT_CASE_DELIVERY_ROLE_TARGET"}}));

  const auto feedback = core::async::blockingWait(
      repository.submitFeedback("op-1", AppFeedbackCategory::bug, "s", "c", "", true, std::nullopt));
  EXPECT_EQ(feedback.caseId, "f1");
  // Without an operation id there is no reference at all, not an empty one.
  EXPECT_FALSE(onlyRequest(c, "SubmitAppFeedback").contains("diagnosticOperation"));

  core::async::blockingWait(repository.acknowledge("c1", SupportCaseDeliveryRole::reporter, 7));
  // Protobuf's JSON form writes 64-bit integers as strings, hence "7" and not the number.
  EXPECT_EQ(onlyRequest(c, "AcknowledgeSupportCase").value("statusRevision").toString(), "7");

  vantrel::facade::lan_share::LANDeliveryReceipt receipt;
  // The signature and its algorithm have no fields of their own in the client's receipt model, so
  // they reach the request only if the stored encoding survives the trip through lanReceiptOf.
  receipt.mutable_payload()->set_delivery_id("d1");
  receipt.set_signature("sig");
  receipt.set_signature_algorithm("ecdsa-p256");
  (void)core::async::blockingWait(repository.submitFileReport("op-2", "t1", "p1", FileReportReason::fraud, "x"));
  (void)core::async::blockingWait(
      repository.submitLANFileReport("op-3", wire::lanReceiptOf(receipt), FileReportReason::other, "y"));
  const auto reports = c.agent.requests(kService + "SubmitFileReport");
  ASSERT_EQ(reports.size(), 2u);
  // The requests are in call order: peer-to-peer first, then LAN.
  const auto p2p = reports[0].value("body").toObject();
  const auto lan = reports[1].value("body").toObject();
  EXPECT_EQ(p2p.value("p2p").toObject(), (QJsonObject{{"transferId", "t1"}, {"providerPeerId", "p1"}}));
  EXPECT_FALSE(p2p.contains("lan"));
  EXPECT_FALSE(lan.contains("p2p"));
  // The receipt goes out exactly as it came.
  const auto sent = lan.value("lan").toObject().value("deliveryReceipt").toObject();
  // Bytes fields appear as base64 in protobuf JSON: "sig" becomes "c2ln".
  EXPECT_EQ(sent.value("signature").toString(), "c2ln");
  EXPECT_EQ(sent.value("signatureAlgorithm").toString(), "ecdsa-p256");
  EXPECT_EQ(sent.value("payload").toObject().value("deliveryId").toString(), "d1");
}

// Three answers that arrive over a working transport and must still fail: a submission without a
// case, an acknowledgement with success false, and a found case with an error set.
TEST(GrpcSupportRepository, AnAnswerWithoutItsResultOrWithAnErrorFails) {
  Connected c(QStringLiteral(R"(
      "/vantrel.facade.support.SupportService/SubmitAppFeedback": [{"response": {}}],
      "/vantrel.facade.support.SupportService/AcknowledgeSupportCase": [{"response": {"success": false}}],
      "/vantrel.facade.support.SupportService/GetSupportCase": [{"response": {"found": true,
          "error": {"code": "ERROR_CODE_PERMISSION_DENIED", "details": "no"}}}])"));
  GrpcSupportRepository repository(*c.connector);
  // Reaching ADD_FAILURE means nothing was thrown. Both uses are answers without a set error,
  // where the repository passes null to handleCommonError, so this fixes the kind that null maps
  // to.
  const auto internalFailure = [](auto&& run) {
    try {
      run();
      ADD_FAILURE() << "no failure";
    } catch (const core::services::CommonPublicFailure& failure) {
      EXPECT_EQ(failure.kind(), core::services::CommonPublicFailureKind::internal);
    }
  };
  internalFailure([&] {
    (void)core::async::blockingWait(
        repository.submitFeedback("op", AppFeedbackCategory::bug, "s", "c", "", false, std::nullopt));
  });
  internalFailure([&] { core::async::blockingWait(repository.acknowledge("c1", SupportCaseDeliveryRole::reporter, 1)); });
  // A set error fails the call even though the case was found.
  EXPECT_THROW((void)core::async::blockingWait(repository.getCase("c1", SupportCaseDeliveryRole::reporter)),
               core::services::CommonPublicFailure);
}

TEST(GrpcSupportRepository, WithoutAChannelTheStateErrorPassesThrough) {
  // No fake agent is connected, and the connector's files are looked for in a directory that does
  // not exist, so the call finds no channel.
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn("/nonexistent"));
  GrpcSupportRepository repository(connector);
  try {
    (void)core::async::blockingWait(repository.listCases(SupportCaseDeliveryRole::reporter, ""));
    FAIL() << "no failure";
  } catch (const core::services::StateError& e) {
    // A different exception type would escape the catch and fail the test, so the StateError must
    // not be turned into a public failure on its way out.
    EXPECT_EQ(e.message(), QString::fromUtf8(core::connection::kNodeAgentNotInitialized));
  }
}

}  // namespace
}  // namespace features::support
