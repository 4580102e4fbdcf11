/*
 * Runs the provider gateway against a fake agent that plays scripted JSON answers, then checks the
 * converted results, the request bodies the agent saw and the deadlines it was given. An offline
 * fixture covers the case of no channel. The calls are coroutines, so blockingWait drives them to
 * their end and rethrows their failures, while failureOf gives the failure's text for comparison.
 */
#include "features/agent/data/services/capabilities/provider_grpc_service.h"

#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "features/agent/data/services/capabilities/capability_test_support.h"

#include <gtest/gtest.h>

namespace features::agent {
namespace {

using core::connection::testing::LogCapture;
using testing::failureOf;

// Scripted answers, recorded bodies and deadlines are looked up by this same string, so a test
// must use it for both setup and checks.
QString providerMethod(const char* name) { return testing::capabilityMethod("ProviderModelService", name); }

using OnAgent = testing::CapabilityOnFakeAgent<ProviderGrpcService>;
using Offline = testing::CapabilityOffline<ProviderGrpcService>;

// The first scripted answer is tied to a request with the LLM filter, so the filtered call gets
// provider b and the unfiltered one falls through to the second answer.
TEST(ProviderGateway, ListsInAnswerOrderAndFiltersOnlyWhenAsked) {
  OnAgent f({{providerMethod("ListProviders"),
              R"([{"match": {"request": {"capabilityFilter": "PROVIDER_CAPABILITY_LLM"}},
                   "response": {"success": true, "providers": [{"providerId": "b"}]}},
                  {"response": {"success": true, "providers": [{"providerId": "z"}, {"providerId": "a"}]}}])"},
             {providerMethod("ListKeyGroups"), R"([{"response": {"success": false}}])"}});
  auto& g = *f.capability;
  const auto filtered = core::async::blockingWait(g.listProviders(ProviderCapability::llm));
  ASSERT_EQ(filtered.size(), 1);
  EXPECT_EQ(filtered[0].providerId, "b");
  const auto all = core::async::blockingWait(g.listProviders());
  ASSERT_EQ(all.size(), 2);
  // The agent sent z before a; finding z first shows that the list is not sorted on the way.
  EXPECT_EQ(all[0].providerId, "z");
  const auto bodies = f.bodies(providerMethod("ListProviders"));
  EXPECT_EQ(bodies[0].value("capabilityFilter").toString(), "PROVIDER_CAPABILITY_LLM");
  EXPECT_FALSE(bodies[1].contains("capabilityFilter"));
  EXPECT_NEAR(f.deadlineSeconds(providerMethod("ListProviders")), 30.0, 1.0);

  try {
    core::async::blockingWait(g.listKeyGroups());
    FAIL() << "no failure";
  } catch (const core::services::CommonPublicFailure& failure) {
    // The scripted refusal has no error object, and it must still surface as a public failure with
    // a code.
    EXPECT_EQ(failure.code(), 2000);
  }
}

// Covers an answer that never came, a successful answer with its report missing, and a complete
// one.
TEST(ProviderGateway, TransportFailuresAndIncompleteAnswers) {
  OnAgent f({{providerMethod("ListPresets"), R"([{"error": {"code": "UNAVAILABLE", "message": "down"}}])"},
             {providerMethod("TestProvider"), R"([{"response": {"success": true, "latencyMs": 30}}])"},
             {providerMethod("AddProvider"),
              R"([{"response": {"success": true, "provider": {"providerId": "p"},
                                "validationReport": {"status": "PROVIDER_VALIDATION_STATUS_PASSED"}}}])"}});
  auto& g = *f.capability;
  {
    // The inner block ends the capture before the next call, so the count concerns listPresets
    // alone.
    LogCapture log;
    EXPECT_THROW(core::async::blockingWait(g.listPresets()), core::services::GrpcPublicFailure);
    EXPECT_EQ(log.containing(QStringLiteral("listPresets 失败: code=UNAVAILABLE")).size(), 1);
  }
  EXPECT_EQ(failureOf(g.testProvider(QStringLiteral("p"))), "testProvider returned no validation report");

  ProviderAddition addition;
  addition.name = QStringLiteral("OpenAI");
  addition.presetId = QStringLiteral("openai");
  // Given as a bare number; the recorded body below shows it as PROVIDER_BACKEND_OPENAI.
  addition.backendType = 20;
  addition.capabilities = {ProviderCapability::llm};
  addition.modelName = QStringLiteral("gpt-4o");
  addition.apiKey = QStringLiteral("sk-typed");
  EXPECT_TRUE(core::async::blockingWait(g.addProvider(addition)).validationPassed);
  const auto sent = f.bodies(providerMethod("AddProvider")).at(0);
  // Guards the order of sending and wiping: were the key wiped before the message was serialised,
  // the agent would not see it.
  EXPECT_EQ(sent.value("apiKey").toString(), "sk-typed");
  EXPECT_EQ(sent.value("backendType").toString(), "PROVIDER_BACKEND_OPENAI");
  // The alias was never set, and an empty string must not appear in the body as if the user had
  // typed one.
  EXPECT_FALSE(sent.contains("alias"));
}

// Goes through the catalogue paths in turn: a failed refresh that still has data, a listing
// without a snapshot, and a listing cancelled on its way.
TEST(ProviderGateway, CatalogueAnswersDeadlinesAndCancel) {
  OnAgent f({{providerMethod("RefreshProviderModelCatalog"),
              R"([{"response": {"success": false, "outcome": "PROVIDER_MODEL_CATALOG_REFRESH_OUTCOME_FAILED",
                                "snapshot": {"providerId": "p", "status": "PROVIDER_MODEL_CATALOG_STATUS_STALE",
                                             "issueCode": "PROVIDER_MODEL_CATALOG_ISSUE_CODE_TIMEOUT",
                                             "models": [{"modelId": "m1"}]}}}])"},
             {providerMethod("ListProviderModelCatalog"),
              R"([{"match": {"request": {"providerId": "slow"}}, "delayMs": 5000,
                   "response": {"success": true, "snapshot": {}}},
                  {"response": {"success": true}}])"}});
  auto& g = *f.capability;
  auto refresh = g.requestModelCatalog(QStringLiteral("p"), true);
  // Only the result is moved out of the request, so its cancel function can still be called
  // afterwards.
  const auto snapshot = core::async::blockingWait(std::move(refresh.result));
  // The agent answered success false, yet no exception is expected: outcome, status and issue code
  // tell the story, and the old model list remains usable.
  EXPECT_EQ(snapshot.outcome, ProviderCatalogOutcome::failed);
  EXPECT_EQ(snapshot.status, ProviderModelCatalogStatus::stale);
  EXPECT_EQ(snapshot.issueCode, ProviderModelCatalogIssueCode::timeout);
  ASSERT_EQ(snapshot.models.size(), 1);
  refresh.cancel();  // after completion: nothing
  EXPECT_TRUE(f.bodies(providerMethod("RefreshProviderModelCatalog")).at(0).value("forceRefresh").toBool());
  EXPECT_NEAR(f.deadlineSeconds(providerMethod("RefreshProviderModelCatalog")), 12.0, 1.0);

  auto listed = g.requestModelCatalog(QStringLiteral("p"), false);
  // Success without a snapshot is an invalid answer, not an empty catalogue.
  EXPECT_EQ(failureOf(std::move(listed.result)), "目录响应缺失");
  const auto listBody = f.bodies(providerMethod("ListProviderModelCatalog")).at(0);
  EXPECT_TRUE(listBody.value("includeUnavailable").toBool());
  EXPECT_NEAR(f.deadlineSeconds(providerMethod("ListProviderModelCatalog")), 4.0, 1.0);

  auto slow = g.requestModelCatalog(QStringLiteral("slow"), false);
  // The count is two because the listing for p above was the first request. Waiting for the second
  // makes sure that the cancel hits a call already in flight.
  ASSERT_TRUE(f.agent.waitForRequests(providerMethod("ListProviderModelCatalog"), 2));
  slow.cancel();
  try {
    core::async::blockingWait(std::move(slow.result));
    FAIL() << "no failure";
  } catch (const core::services::GrpcPublicFailure& failure) {
    // The scripted delay of 5 s exceeds the 4 s deadline, so a cancel that did nothing would end
    // in a deadline failure and not in this kind.
    EXPECT_EQ(failure.kind(), core::services::GrpcPublicFailureKind::cancelled);
  }
}

// Uses one model with a display name and one without, then repeats the fetch with no channel,
// where the result has to be an empty list and not an exception.
TEST(ProviderGateway, RuntimeModelsFallBackToTheirIdAndNeverFail) {
  OnAgent f({{providerMethod("ListRuntimeModels"),
              R"([{"response": {"success": true, "models": [{"modelId": "e5-small", "displayName": "E5 Small"},
                                                             {"modelId": "e5-base"}]}}])"}});
  RuntimeModelService service(*f.capability);
  const auto models = core::async::blockingWait(service.fetchForBackend(1));
  EXPECT_EQ(models, (QList<RuntimeModel>{{"e5-small", "E5 Small"}, {"e5-base", "e5-base"}}));
  const auto body = f.bodies(providerMethod("ListRuntimeModels")).at(0);
  EXPECT_EQ(body.value("backendType").toString(), "PROVIDER_BACKEND_LOCAL_E5");
  EXPECT_NEAR(f.deadlineSeconds(providerMethod("ListRuntimeModels")), 8.0, 1.0);

  Offline offline;
  RuntimeModelService unreachable(*offline.capability);
  EXPECT_TRUE(core::async::blockingWait(unreachable.fetchForBackend(1)).isEmpty());
}

TEST(ProviderGateway, WithoutAChannelNothingIsSent) {
  Offline f;
  auto& g = *f.capability;
  const std::string unavailable = "gRPC service unavailable";
  EXPECT_EQ(failureOf(g.listProviders()), unavailable);
  // An empty addition is enough, because availability is checked before the request is built.
  EXPECT_EQ(failureOf(g.addProvider(ProviderAddition{})), unavailable);
  EXPECT_EQ(failureOf(g.removeProvider(QStringLiteral("p"))), unavailable);
  EXPECT_EQ(failureOf(g.getAllDefaultModels()), unavailable);
  EXPECT_EQ(failureOf(g.listUnifiedModels()), unavailable);
  // No blockingWait here: this method throws directly from the call instead of through its task.
  EXPECT_THROW((void)g.requestModelCatalog(QStringLiteral("p"), true), core::services::StateError);
}

}  // namespace
}  // namespace features::agent
