#pragma once

// The home page's readiness summary and the action that checks everything again.

#include "core/state/state.h"
#include "features/onboarding/domain/core_readiness.h"

#include <QCoro/QCoroTask>

namespace features::onboarding {

// Whether the user is signed in, as readiness sees it: the account's signed-in flag.
extern const core::state::Provider<bool> coreReadinessSignedInProvider;

// How many AI providers with the chat capability are usable (enabled and validated): the length
// of the shared list of usable chat providers, which fails and reloads with it.
extern const core::state::FutureProvider<int> usableAiProviderCountProvider;

// Follows the five environment state holders, the usable AI providers and the sign-in state;
// any change of them gives a new snapshot.
extern const core::state::Provider<CoreReadinessSnapshot> coreReadinessProvider;

// Refreshes the operating system, CPU, memory, disk and GPU state together and waits for all
// five, then reloads the AI provider count. A failed refresh is rethrown once all five have
// ended, and then the provider count is left alone.
QCoro::Task<void> refreshCoreReadiness(core::state::ProviderContainer& container);

}  // namespace features::onboarding
