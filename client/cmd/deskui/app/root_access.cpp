#include "app/root_access.h"

#include "features/storage_setup/presentation/storage_setup_readiness_providers.h"

namespace app {

using features::storage_setup::storageSetupReadyProvider;

std::optional<bool> currentStorageSetupReady(core::state::ProviderContainer& scope) {
  const auto ready = scope.read(storageSetupReadyProvider);
  if (ready.hasError() || !ready.hasValue() || ready.isLoading()) {
    return std::nullopt;
  }
  return ready.requireValue();
}

// Until sign-in reports through its provider, nobody counts as signed in.
bool currentSignedIn(core::state::ProviderContainer&) { return false; }

features::shell::RouteGuardInputs routeGuardInputs(core::state::ProviderContainer& scope) {
  features::shell::RouteGuardInputs inputs;
  auto* container = &scope;
  inputs.storageSetupReady = [container]() -> QCoro::Task<bool> {
    co_return co_await container->read(storageSetupReadyProvider.future());
  };
  inputs.isSignedIn = [container]() -> QCoro::Task<bool> { co_return currentSignedIn(*container); };
  return inputs;
}

std::vector<core::state::ProviderSubscription> followAccess(core::state::ProviderContainer& scope,
                                                            std::function<void()> storageChanged,
                                                            std::function<void()> accessChanged) {
  std::vector<core::state::ProviderSubscription> subscriptions;
  subscriptions.push_back(scope.listen(
      storageSetupReadyProvider, [storageChanged, accessChanged](const core::state::AsyncValue<bool>&) {
        if (storageChanged) {
          storageChanged();
        }
        if (accessChanged) {
          accessChanged();
        }
      }));
  return subscriptions;
}

}  // namespace app
