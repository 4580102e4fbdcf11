#pragma once

// The certificate refresh of the user menu: one run at a time, its phase for the menu entry,
// and the notice that reports its outcome.

#include "core/state/state.h"
#include "features/auth/domain/auth_models.h"

#include <QCoroTask>

#include <optional>

class QWidget;

namespace features::auth {

enum class AuthorizationRefreshPhase { idle, running };

class AuthorizationRefreshController final : public core::state::Notifier<AuthorizationRefreshPhase> {
 public:
  AuthorizationRefreshPhase build() override { return AuthorizationRefreshPhase::idle; }
  // None when a refresh already runs or there is no profile identity scope. A failed call
  // answers an unsuccessful result.
  QCoro::Task<std::optional<CertificateSyncResult>> refresh();
};

inline const core::state::NotifierProvider<AuthorizationRefreshController> authorizationRefreshProvider(
    {.name = "authorizationRefreshProvider"});

// Runs the refresh and posts its notice when context still exists and the profile scope has
// not changed meanwhile: partial (some spaces failed), success, or failed. On success the
// account status is read again.
QCoro::Task<> refreshAuthorization(QWidget* context, core::state::ProviderContainer& container);

}  // namespace features::auth
