/*
 * Bridges the storage readiness provider and the router: one function gives the guard an awaitable
 * read of the flag, the other turns each change notification into AppRouter::refresh().
 */
#include "app/app_router_wiring.h"

#include "app/app_route_table.h"
#include "core/async/frame.h"
#include "features/storage_setup/presentation/storage_setup_readiness_providers.h"

#include <QPointer>

namespace app {

std::function<QCoro::Task<bool>()> storageSetupReadyGuardInput(core::state::ProviderContainer& scope) {
  auto* container = &scope;
  return core::async::bindFrame(
      [](auto container) -> QCoro::Task<bool> {
        co_return co_await container->read(features::storage_setup::storageSetupReadyProvider.future());
      },
      container);
}

core::state::ProviderSubscription refreshOnStorageSetupChange(core::state::ProviderContainer& scope,
                                                              AppRouter& router) {
  // A QPointer turns null when the router is destroyed, so a notification that comes later is
  // dropped instead of reaching a dead object.
  QPointer<AppRouter> target(&router);
  return scope.listen(features::storage_setup::storageSetupReadyProvider,
                      [target](const core::state::AsyncValue<bool>&) {
                        if (target) {
                          target->refresh();
                        }
                      });
}

}  // namespace app
