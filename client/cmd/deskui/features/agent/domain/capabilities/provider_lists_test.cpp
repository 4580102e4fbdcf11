/*
 * Runs the shared provider and model lists in a real container against a fake gateway, whose call
 * counters tell a cached answer from a computed one. Each test builds its own Lists, so the cache,
 * the counters and the sign-in state start fresh. The session follows a plain boolean provider,
 * which a test flips to make the lists compute again.
 */
#include "features/agent/domain/capabilities/provider_lists.h"

#include "core/async/wait.h"
#include "features/account/identity/testing/session_test_support.h"
#include "features/agent/domain/capabilities/testing/fake_provider_gateway.h"

#include <gtest/gtest.h>

namespace features::agent {
namespace {

using core::state::ProviderContainer;

inline const core::state::StateProvider<bool> signedInForTest([](core::state::Ref&) { return true; },
                                                               {.name = "signedInForTest"});

// The provider is active in every case, so the validation status alone decides whether isUsable()
// holds.
ProviderDetail provider(const char* id, ProviderCapability capability, ProviderValidationStatus status) {
  ProviderDetail p;
  p.providerId = QString::fromLatin1(id);
  p.capabilities = {capability};
  p.isActive = true;
  p.validationReport.status = status;
  return p;
}

// Adds the session overrides to the caller's own, so that flipping signedInForTest reaches the
// lists as a change of the signed-in state.
std::vector<core::state::Override> withSession(std::vector<core::state::Override> overrides) {
  for (auto& entry : features::identity::testing::sessionFollowing(signedInForTest)) overrides.push_back(std::move(entry));
  return overrides;
}

struct Lists {
  Lists()
      : container(withSession({providerGatewayProvider.overrideWithValue(&gateway)})) {
    // Of the four llm providers only "ok" has passed. Filling the gateway after the container
    // exists is early enough, because a list asks for its data on its first read.
    gateway.providers = {provider("ok", ProviderCapability::llm, ProviderValidationStatus::passed),
                         provider("stale", ProviderCapability::llm, ProviderValidationStatus::stale),
                         provider("failed", ProviderCapability::llm, ProviderValidationStatus::failed),
                         provider("new", ProviderCapability::llm, ProviderValidationStatus::notValidated),
                         provider("vision", ProviderCapability::vlm, ProviderValidationStatus::passed)};
  }
  template <class P>
  auto read(const P& p) {
    // Waits for the computed list and throws when the computation failed, which the failure test
    // depends on.
    return core::async::blockingWait(container.read(p.future()));
  }
  QStringList ids(const QList<ProviderDetail>& providers) {
    QStringList out;
    for (const auto& p : providers) out.append(p.providerId);
    return out;
  }

  // Declared before the container, which is given its address: members are destroyed in reverse
  // order, so the gateway outlives the container.
  testing::FakeProviderGateway gateway;
  ProviderContainer container;
};

TEST(ProviderLists, SignedOutEveryListIsEmptyWithoutACall) {
  Lists f;
  f.container.read(signedInForTest.notifier()).setState(false);
  EXPECT_TRUE(f.read(llmProviderListProvider).isEmpty());
  EXPECT_TRUE(f.read(aiProviderListProvider).isEmpty());
  EXPECT_TRUE(f.read(aiProvidersByCapabilityProvider(ProviderCapability::rerank)).isEmpty());
  EXPECT_TRUE(f.read(allUnifiedModelsProvider).isEmpty());
  EXPECT_TRUE(f.read(unifiedModelListProvider(WorkerType::llm)).isEmpty());
  // The zero counts show that the empty lists come from the sign-in check and not from an empty
  // answer.
  EXPECT_EQ(f.gateway.listCalls, 0);
  EXPECT_EQ(f.gateway.unifiedCalls, 0);
}

TEST(ProviderLists, CapabilityListsHoldOnlyUsableProviders) {
  Lists f;
  EXPECT_EQ(f.ids(f.read(llmProviderListProvider)), QStringList{"ok"});
  EXPECT_EQ(f.gateway.filters.last(), ProviderCapability::llm);
  EXPECT_EQ(f.ids(f.read(vlmProviderListProvider)), QStringList{"vision"});
  EXPECT_EQ(f.ids(f.read(aiProviderListProvider)),
            (QStringList{"ok", "stale", "failed", "new", "vision"}));
  // The full list sends no capability filter.
  EXPECT_EQ(f.gateway.filters.last(), std::nullopt);
  (void)f.read(unifiedModelListProvider(WorkerType::vlm));
  (void)f.read(allUnifiedModelsProvider);
  // The list of all models asks with the unspecified worker type.
  EXPECT_EQ(f.gateway.workerTypes, (QList<WorkerType>{WorkerType::vlm, WorkerType::unspecified}));
}

TEST(ProviderLists, CachedUntilInvalidatedOrTheSignInChanges) {
  Lists f;
  (void)f.read(llmProviderListProvider);
  (void)f.read(llmProviderListProvider);
  (void)f.read(aiProvidersByCapabilityProvider(ProviderCapability::vlm));
  // Three reads make two calls: the second llm read is served from the cache, while the vlm entry
  // of the family is a list of its own.
  EXPECT_EQ(f.gateway.listCalls, 2);

  invalidateProviderLists(f.container);
  (void)f.read(llmProviderListProvider);
  (void)f.read(aiProvidersByCapabilityProvider(ProviderCapability::vlm));
  // Each of the two lists asks once more after the invalidation: 2 + 2 = 4.
  EXPECT_EQ(f.gateway.listCalls, 4);

  f.container.read(signedInForTest.notifier()).setState(false);
  EXPECT_TRUE(f.read(llmProviderListProvider).isEmpty());
  f.container.read(signedInForTest.notifier()).setState(true);
  EXPECT_EQ(f.ids(f.read(llmProviderListProvider)), QStringList{"ok"});
  // The signed-out read adds no call and the read after signing in again adds one: 4 + 1 = 5.
  EXPECT_EQ(f.gateway.listCalls, 5);
}

TEST(ProviderLists, AFailureStaysUntilInvalidated) {
  Lists f;
  f.gateway.fail = true;
  EXPECT_THROW((void)f.read(llmProviderListProvider), std::runtime_error);
  f.gateway.fail = false;
  // The gateway would answer again by now, yet the stored error is still what a read finds until
  // the invalidation below.
  EXPECT_TRUE(f.container.read(llmProviderListProvider).hasError());
  f.container.invalidate(llmProviderListProvider);
  EXPECT_EQ(f.ids(f.read(llmProviderListProvider)), QStringList{"ok"});
}

}  // namespace
}  // namespace features::agent
