/*
 * Wires readiness to live state: one provider watches the sign-in flag, one turns the list of
 * usable chat providers into a number, and a third feeds those two and the five environment
 * holders into the pure snapshot builder. The refresh works from the other end: it drives the
 * environment notifiers directly and invalidates the provider list, and the snapshot then
 * recomputes through its watches.
 */
#include "features/onboarding/domain/core_readiness_providers.h"

#include "features/account/auth/domain/auth_providers.h"
#include "features/agent/domain/capabilities/provider_lists.h"
#include "features/environment/domain/environment_providers.h"

#include <exception>
#include <vector>

namespace features::onboarding {

namespace env = features::environment;

const core::state::Provider<bool> coreReadinessSignedInProvider(
    [](core::state::Ref& ref) { return ref.watch(features::auth::isLoggedInProvider); },
    {.name = "coreReadinessSignedInProvider"});

const core::state::FutureProvider<int> usableAiProviderCountProvider(
    [](core::state::Ref& ref) -> QCoro::Task<int> {
      // A failed list throws out of this await, so the failure becomes the count's own error
      // instead of a count of 0.
      const auto providers = co_await ref.watch(features::agent::llmProviderListProvider.future());
      co_return static_cast<int>(providers.size());
    },
    {.name = "usableAiProviderCountProvider"});

const core::state::Provider<CoreReadinessSnapshot> coreReadinessProvider(
    [](core::state::Ref& ref) {
      // The asynchronous sources are handed over as whole AsyncValues, not awaited, so one that is
      // slow or failed affects its own item and does not hold back the others.
      return buildCoreReadinessSnapshot(ref.watch(env::osEnvProvider), ref.watch(env::cpuEnvProvider),
                                        ref.watch(env::memoryEnvProvider), ref.watch(env::diskEnvProvider),
                                        ref.watch(env::gpuEnvironmentProvider),
                                        ref.watch(usableAiProviderCountProvider),
                                        ref.watch(coreReadinessSignedInProvider));
    },
    {.name = "coreReadinessProvider"});

QCoro::Task<void> refreshCoreReadiness(core::state::ProviderContainer& container) {
  // Tasks start at once, so the five refreshes run side by side; they are awaited in turn.
  std::vector<QCoro::Task<void>> refreshes;
  refreshes.push_back(container.read(env::osEnvProvider.notifier()).refresh());
  refreshes.push_back(container.read(env::cpuEnvProvider.notifier()).refresh());
  refreshes.push_back(container.read(env::memoryEnvProvider.notifier()).refresh());
  refreshes.push_back(container.read(env::diskEnvProvider.notifier()).refresh());
  refreshes.push_back(container.read(env::gpuEnvironmentProvider.notifier()).refresh());
  std::exception_ptr failure;
  for (auto& refresh : refreshes) {
    try {
      co_await refresh;
    } catch (...) {
      // Only the first failure in list order is kept: if CPU and disk both fail, the CPU's is
      // rethrown, even if the disk failed earlier.
      if (!failure) {
        failure = std::current_exception();
      }
    }
  }
  if (failure) {
    std::rethrow_exception(failure);
  }
  // The list itself is fetched again; the count follows it.
  container.invalidate(features::agent::llmProviderListProvider);
}

}  // namespace features::onboarding
