#pragma once

// Fetching the signed-in account's space certificates again: one run at a time, bound to the
// profile scope it started under. A result that arrives after the scope changed or after the
// controller was rebuilt or disposed is dropped.

#include "core/state/state.h"
#include "features/account/auth/domain/auth_models.h"

#include <QCoroTask>

#include <functional>
#include <optional>

class QWidget;

namespace features::auth {

enum class AuthorizationRefreshPhase { idle, running };

// The call that performs the refresh: the gateway's certificate sync.
using AuthorizationRefreshCall = std::function<QCoro::Task<SyncCertsResult>()>;
extern const core::state::Provider<AuthorizationRefreshCall> authorizationRefreshCallProvider;

class AuthorizationRefreshController final : public core::state::Notifier<AuthorizationRefreshPhase> {
 public:
  // Follows the profile scope: a new scope rebuilds the controller (idle, new generation).
  AuthorizationRefreshPhase build() override;
  // None while a refresh runs, without a scope, or when the result is no longer current. A call
  // that fails answers an unsuccessful result.
  QCoro::Task<std::optional<SyncCertsResult>> refresh();

 private:
  int generation_ = 0;
};

extern const core::state::NotifierProvider<AuthorizationRefreshController> authorizationRefreshProvider;

// Runs the refresh and reports it when context still exists and the scope that was current
// at the start still is: a warning when some spaces failed, else success or failure. A
// successful sync (also a partial one) makes the account status read again.
QCoro::Task<> refreshAuthorization(QWidget* context, core::state::ProviderContainer& container);

}  // namespace features::auth
