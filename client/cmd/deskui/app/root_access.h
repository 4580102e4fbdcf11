#pragma once

// What the root view reads of storage set-up and sign-in, in one place: the route guard's
// inputs, the plugin channels' decision and the signals that make both look again.

#include "app/route_permission_guard.h"
#include "core/state/container.h"

namespace core::connection {
class NodeAgentConnector;
}

#include <functional>
#include <optional>
#include <vector>

namespace app {

// While it lives, the return of another node agent's process is told (watches reopen, pages read
// again) only once that process said who is signed in on it: nothing of the account is asked of
// it before its own GetAuthStatus answers. A failed or late read is no answer: the connector asks
// again on its schedule while the gate holds. An answer of signed out ends the session first.
class ReturnGateHold final {
 public:
  explicit ReturnGateHold(core::state::ProviderContainer& scope);
  ~ReturnGateHold();
  ReturnGateHold(const ReturnGateHold&) = delete;
  ReturnGateHold& operator=(const ReturnGateHold&) = delete;

 private:
  core::connection::NodeAgentConnector* connector_;
};

// Storage set-up: true when complete; none while its status loads or failed.
[[nodiscard]] std::optional<bool> currentStorageSetupReady(core::state::ProviderContainer& scope);
// Signed in, and in a session: the node agent followed said who is.
[[nodiscard]] bool currentSignedIn(core::state::ProviderContainer& scope);

// The root scope's overrides: the account waits for storage set-up and is asked through the node
// agent, the identity scope follows it, the settings page signs in through the one dialog, and the
// route table's pages find what they take from other features (routePageOverrides).
[[nodiscard]] std::vector<core::state::Override> rootScopeOverrides();

// The guard's questions, asked of the scope's providers when the redirect runs.
[[nodiscard]] RouteGuardInputs routeGuardInputs(core::state::ProviderContainer& scope);

// Calls guardsChanged (the route guards run again) and then accessChanged on every change of the
// storage set-up status or of the sign-in status, and accessChanged alone on a change of session;
// the subscriptions end that.
[[nodiscard]] std::vector<core::state::ProviderSubscription> followAccess(core::state::ProviderContainer& scope,
                                                                          std::function<void()> guardsChanged,
                                                                          std::function<void()> accessChanged);

}  // namespace app
