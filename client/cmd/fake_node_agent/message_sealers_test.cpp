/*
 * Checks the "executionRoutes" sealer through the scenario parser, the way a scenario file reaches
 * it. One receipt goes in as JSON without digests, and each digest in the parsed reply is then
 * compared with one computed afresh from the finished message. A second scenario shows that an
 * unknown sealer name is refused.
 */
#include "message_sealers.h"
#include "scenario.h"

#include "protocol/route/route_canonical.h"
#include "vantrel/facade/route/execution_route.pb.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

namespace fake_node_agent {
namespace {

namespace route_pb = ::vantrel::facade::route;
using protocol::route::SealKind;

// Takes the bytes with their digest still in them; the preimage is built without that field, so
// the stored digest does not affect the result.
bool sealHolds(SealKind kind, const std::string& bytes, const std::string& digest) {
  const auto preimage = protocol::route::sealPreimage(kind, bytes);
  unsigned char out[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(preimage->data()), preimage->size(), out);
  return digest == std::string(reinterpret_cast<const char*>(out), sizeof out);
}

// The receipt has a candidate and an authority with resource limits, so that all five seals
// sealReceipt makes are covered.
TEST(MessageSealers, ExecutionRouteRepliesAreSealedInsideOut) {
  const auto scenario = parseScenario(R"({"methods": {"/vantrel.facade.route.ExecutionRouteService/ListExecutionRoutesForRun": [
      {"seal": "executionRoutes", "response": {"receipts": [{"revision": "1",
        "decision": {"decisionId": "d", "candidates": [{"kind": "EXECUTION_ROUTE_KIND_LOCAL", "local": {}}],
                     "authority": {"profileId": "p", "resourceLimits": {"maxRequestBytes": "1"}}}}]}}]}})",
                                      "test");
  const auto& rule = scenario.methods.at("/vantrel.facade.route.ExecutionRouteService/ListExecutionRoutesForRun").front();
  route_pb::ListExecutionRoutesForRunResponse page;
  // The rule keeps its reply as serialised bytes, so it is parsed back before the digests are
  // read.
  ASSERT_TRUE(page.ParseFromString(*rule.response));
  const auto& receipt = page.receipts(0);
  const auto& decision = receipt.decision();
  EXPECT_TRUE(sealHolds(SealKind::candidate, decision.candidates(0).SerializeAsString(), decision.candidates(0).candidate_sha256()));
  EXPECT_TRUE(sealHolds(SealKind::resourceLimits, decision.authority().resource_limits().SerializeAsString(),
                        decision.authority().resource_limits().limits_sha256()));
  EXPECT_TRUE(sealHolds(SealKind::authority, decision.authority().SerializeAsString(), decision.authority().authority_sha256()));
  EXPECT_TRUE(sealHolds(SealKind::decision, decision.SerializeAsString(), decision.decision_sha256()));
  EXPECT_TRUE(sealHolds(SealKind::receipt, receipt.SerializeAsString(), receipt.receipt_sha256()));

  // The name is looked up while the rule is parsed, so the error comes before any request is
  // answered.
  EXPECT_THROW((void)parseScenario(R"({"methods": {"/corvane.testing.ProbeService/Unary": [{"seal": "nothing", "response": {}}]}})",
                                   "test"),
               ScenarioError);
}

}  // namespace
}  // namespace fake_node_agent
