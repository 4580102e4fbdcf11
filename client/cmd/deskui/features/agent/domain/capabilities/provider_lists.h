#pragma once

// The shared, cached lists of providers and models that every picker reads instead of calling
// the gateway. Each is computed on its first read, again when the signed-in state changes and
// on the next read after an invalidation; nothing retries by itself and nothing is released
// when nobody listens. Signed out, every list is empty and the node agent is not asked.

#include "core/state/state.h"
#include "features/agent/domain/capabilities/provider_gateway.h"

#include <QList>

#include <optional>

namespace core::state {
class ProviderContainer;
}

namespace features::agent {

// The usable providers (active, validation passed) of one capability, in the answer's order.
QCoro::Task<QList<ProviderDetail>> listUsableProviders(core::state::Ref& ref, ProviderCapability capability);

extern const core::state::FutureProvider<QList<ProviderDetail>> llmProviderListProvider;
extern const core::state::FutureProvider<QList<ProviderDetail>> vlmProviderListProvider;
extern const core::state::FutureProvider<QList<ProviderDetail>> embeddingProviderListProvider;
extern const core::state::Family<core::state::FutureProvider<QList<ProviderDetail>>, ProviderCapability>
    aiProvidersByCapabilityProvider;

// Every configured provider, usable or not.
QCoro::Task<QList<ProviderDetail>> listAllProviders(core::state::Ref& ref);
extern const core::state::FutureProvider<QList<ProviderDetail>> aiProviderListProvider;

QCoro::Task<QList<UnifiedModelEntry>> listUnifiedModelsFor(core::state::Ref& ref, WorkerType workerType);
extern const core::state::Family<core::state::FutureProvider<QList<UnifiedModelEntry>>, WorkerType>
    unifiedModelListProvider;
extern const core::state::FutureProvider<QList<UnifiedModelEntry>> allUnifiedModelsProvider;

// What the provider settings pages do whenever they reload their own list or apply a
// validation report: every list here computes again on its next read.
void invalidateProviderLists(core::state::ProviderContainer& container);

// The first usable provider marked default for the requested capability, else the first usable
// one, else none.
[[nodiscard]] std::optional<ProviderDetail> preferredProviderForSelection(const QList<ProviderDetail>& providers);

}  // namespace features::agent
