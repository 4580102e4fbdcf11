#pragma once

// Ties the router to the storage set-up status: the guard waits for the ready flag, and every
// change of that flag re-runs the guard for the current location.

#include "core/state/state.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace app {

class AppRouter;

// The guard's storage input: the ready flag of the scope, awaited (a failed read raises, which
// the guard takes as not complete).
[[nodiscard]] std::function<QCoro::Task<bool>()> storageSetupReadyGuardInput(core::state::ProviderContainer& scope);

// The router's refresh signal: ends with the subscription; the router must outlive it.
[[nodiscard]] core::state::ProviderSubscription refreshOnStorageSetupChange(core::state::ProviderContainer& scope,
                                                                            AppRouter& router);

}  // namespace app
