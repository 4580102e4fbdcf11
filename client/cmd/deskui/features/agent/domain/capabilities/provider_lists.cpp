/*
 * Feeds the provider and model lists from the gateway, each list being a future provider that runs
 * one of the three coroutines here. The per-capability lists drop providers that are not usable,
 * while the full list keeps them. After a change to the stored providers, invalidateProviderLists
 * marks the lists out of date together, and preferredProviderForSelection picks the entry to
 * preselect from a list already fetched.
 */
#include "features/agent/domain/capabilities/provider_lists.h"

namespace features::agent {

QCoro::Task<QList<ProviderDetail>> listUsableProviders(core::state::Ref& ref, ProviderCapability capability) {
  // Watched before the first co_await, so ref is not touched once the coroutine has been
  // suspended.
  ProviderGateway* gateway = ref.watch(providerGatewayProvider);
  const auto providers = co_await gateway->listProviders(capability);
  QList<ProviderDetail> usable;
  for (const auto& provider : providers) {
    if (provider.isUsable()) {
      usable.append(provider);
    }
  }
  co_return usable;
}

QCoro::Task<QList<ProviderDetail>> listAllProviders(core::state::Ref& ref) {
  ProviderGateway* gateway = ref.watch(providerGatewayProvider);
  co_return co_await gateway->listProviders();
}

QCoro::Task<QList<UnifiedModelEntry>> listUnifiedModelsFor(core::state::Ref& ref, WorkerType workerType) {
  ProviderGateway* gateway = ref.watch(providerGatewayProvider);
  co_return co_await gateway->listUnifiedModels(workerType);
}

// Names every list defined below, so a new one must be added here or it keeps its old answer. The
// two families go by id, which covers their members whatever the argument.
void invalidateProviderLists(core::state::ProviderContainer& container) {
  container.invalidate(llmProviderListProvider);
  container.invalidate(vlmProviderListProvider);
  container.invalidate(embeddingProviderListProvider);
  container.invalidateFamily(aiProvidersByCapabilityProvider.id());
  container.invalidate(aiProviderListProvider);
  container.invalidateFamily(unifiedModelListProvider.id());
  container.invalidate(allUnifiedModelsProvider);
}

// Two passes let a usable default win wherever it stands. With A usable, B default but not usable
// and C usable, the first pass finds nothing and the second returns A; were B usable, B would be
// returned. Empty when no provider is usable.
std::optional<ProviderDetail> preferredProviderForSelection(const QList<ProviderDetail>& providers) {
  for (const auto& provider : providers) {
    if (provider.isDefaultForRequestedCapability && provider.isUsable()) {
      return provider;
    }
  }
  for (const auto& provider : providers) {
    if (provider.isUsable()) {
      return provider;
    }
  }
  return std::nullopt;
}

}  // namespace features::agent

namespace features::agent {

const core::state::FutureProvider<QList<ProviderDetail>> llmProviderListProvider(
    [](core::state::Ref& ref) { return listUsableProviders(ref, ProviderCapability::llm); },
    {.name = "llmProviderListProvider", .sessionScoped = true});

const core::state::FutureProvider<QList<ProviderDetail>> vlmProviderListProvider(
    [](core::state::Ref& ref) { return listUsableProviders(ref, ProviderCapability::vlm); },
    {.name = "vlmProviderListProvider", .sessionScoped = true});

const core::state::FutureProvider<QList<ProviderDetail>> embeddingProviderListProvider(
    [](core::state::Ref& ref) { return listUsableProviders(ref, ProviderCapability::textEmbedding); },
    {.name = "embeddingProviderListProvider", .sessionScoped = true});

// The llm member is a separate provider from llmProviderListProvider, though both run the same
// query, so refreshing one leaves the other as it was.
const core::state::Family<core::state::FutureProvider<QList<ProviderDetail>>, ProviderCapability>
    aiProvidersByCapabilityProvider(
        [](core::state::Ref& ref, const ProviderCapability& capability) {
          return listUsableProviders(ref, capability);
        },
        {.name = "aiProvidersByCapabilityProvider", .sessionScoped = true});

const core::state::FutureProvider<QList<ProviderDetail>> aiProviderListProvider(
    listAllProviders, {.name = "aiProviderListProvider", .sessionScoped = true});

const core::state::Family<core::state::FutureProvider<QList<UnifiedModelEntry>>, WorkerType> unifiedModelListProvider(
    [](core::state::Ref& ref, const WorkerType& workerType) { return listUnifiedModelsFor(ref, workerType); },
    {.name = "unifiedModelListProvider", .sessionScoped = true});

// Asks with the unspecified worker type, which is also the gateway's default argument.
const core::state::FutureProvider<QList<UnifiedModelEntry>> allUnifiedModelsProvider(
    [](core::state::Ref& ref) { return listUnifiedModelsFor(ref, WorkerType::unspecified); },
    {.name = "allUnifiedModelsProvider", .sessionScoped = true});

}  // namespace features::agent
