/*
 * Syncs certificates for the current profile scope and tells the user how it went. The free
 * function keeps the controller alive, awaits its refresh and posts one message; the controller
 * makes the call and returns a result only if its scope still stands. Both check again after the
 * wait, because the widget, container, controller or scope may have changed. An empty result means
 * there is nothing to announce.
 */
#include "features/account/auth/domain/authorization_refresh.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/profile_identity_scope.h"
#include "features/account/auth/domain/auth_gateway.h"
#include "features/account/auth/domain/auth_status_provider.h"

#include <QPointer>
#include <QWidget>

namespace features::auth {

const core::state::Provider<AuthorizationRefreshCall> authorizationRefreshCallProvider(
    [](core::state::Ref& ref) -> AuthorizationRefreshCall {
      auto gateway = ref.watch(authGatewayProvider);
      return [gateway] { return gateway->syncCertificates(); };
    },
    {.name = "authorizationRefreshCallProvider"});

AuthorizationRefreshPhase AuthorizationRefreshController::build() {
  (void)ref().watch(core::services::profileIdentityScopeProvider);
  // Counted on build and on dispose, so a refresh begun at 1 finds 3 after a scope change and
  // drops its result.
  ++generation_;
  ref().onDispose([this] { ++generation_; });
  return AuthorizationRefreshPhase::idle;
}

QCoro::Task<std::optional<SyncCertsResult>> AuthorizationRefreshController::refresh() {
  if (state() == AuthorizationRefreshPhase::running) {
    co_return std::nullopt;
  }
  const auto scope = ref().read(core::services::profileIdentityScopeProvider);
  if (!scope) {
    co_return std::nullopt;
  }
  auto alive = token();
  const int generation = generation_;
  const auto call = ref().read(authorizationRefreshCallProvider);
  setState(AuthorizationRefreshPhase::running);
  std::optional<SyncCertsResult> result;
  try {
    result = co_await call();
  } catch (...) {
    // A thrown error becomes a default result rather than none, so the phase returns to idle and
    // the caller has something to report.
    result = SyncCertsResult();
  }
  // The controller may be gone: look at the token before anything of this.
  if (!alive.isCurrent() || generation_ != generation || ref().read(core::services::profileIdentityScopeProvider) != scope) {
    // The phase is left alone here: after a rebuild, a newer refresh may already be running under
    // it.
    co_return std::nullopt;
  }
  setState(AuthorizationRefreshPhase::idle);
  co_return result;
}

QCoro::Task<> refreshAuthorization(QWidget* context, core::state::ProviderContainer& container) {
  QPointer<QWidget> guard(context);
  // Taken before the wait, since the container is held by reference; afterwards this must be
  // tested before the container is touched.
  const auto liveness = container.liveness();
  const auto scope = container.read(core::services::profileIdentityScopeProvider);
  // Keeps the controller while the refresh runs; it is disposed once nothing holds it.
  auto keep = container.listen(authorizationRefreshProvider, [](const AuthorizationRefreshPhase&) {});
  auto& controller = container.read(authorizationRefreshProvider.notifier());
  const auto result = co_await controller.refresh();
  if (liveness.expired() || !guard || !result || !scope ||
      container.read(core::services::profileIdentityScopeProvider) != scope) {
    co_return;
  }
  auto& feedback = container.read(core::feedback::appFeedbackProvider.notifier());
  const auto table = container.read(core::i18n::effectiveI18nProvider);
  // Failed spaces outrank the success flag: success with one failed space warns, and the status is
  // still read again below.
  if (!result->failedSpaceIds.isEmpty()) {
    // The translations name the spaces that failed.
    feedback.warning(core::i18n::tr(table, QStringLiteral("auth.refresh_authorization.partial"), std::nullopt,
                                    {{QStringLiteral("spaces"), result->failedSpaceIds.join(QString::fromUtf8("、"))}}));
  } else if (result->success) {
    feedback.success(core::i18n::tr(table, QStringLiteral("auth.refresh_authorization.success")));
  } else {
    feedback.error(core::i18n::tr(table, QStringLiteral("auth.refresh_authorization.failed")));
  }
  if (result->success) {
    container.invalidate(authStatusProvider);
  }
}

}  // namespace features::auth

namespace features::auth {

const core::state::NotifierProvider<AuthorizationRefreshController> authorizationRefreshProvider(
    {.name = "authorizationRefreshProvider", .autoDispose = true});

}  // namespace features::auth
