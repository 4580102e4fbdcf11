/*
 * Runs one certificate sync at a time and reports how it ended. The controller guards the run
 * through its phase and turns an exception into an unsuccessful result; the free function waits
 * for it, checks that the widget and the profile scope are still the same, and then chooses the
 * notice.
 */
#include "features/auth/domain/authorization_refresh.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "features/auth/domain/auth_gateway.h"
#include "features/auth/domain/auth_providers.h"
#include "core/services/profile_identity_scope.h"

#include <QPointer>
#include <QWidget>

namespace features::auth {

QCoro::Task<std::optional<CertificateSyncResult>> AuthorizationRefreshController::refresh() {
  if (state() == AuthorizationRefreshPhase::running) {
    co_return std::nullopt;
  }
  const auto scope = ref().read(core::services::profileIdentityScopeProvider);
  if (!scope) {
    co_return std::nullopt;
  }
  auto alive = token();
  auto gateway = ref().read(authGatewayProvider);
  // Nothing suspends between the phase check and this line, so a second call sees running and
  // leaves.
  setState(AuthorizationRefreshPhase::running);
  CertificateSyncResult result;
  try {
    result = co_await gateway->syncCertificates(*scope);
  } catch (...) {
    result = CertificateSyncResult{.success = false};
  }
  // The controller may be disposed during the sync; its state is then left alone, but the caller
  // still gets the result.
  if (alive.isAlive()) {
    setState(AuthorizationRefreshPhase::idle);
  }
  co_return result;
}

QCoro::Task<> refreshAuthorization(QWidget* context, core::state::ProviderContainer& container) {
  QPointer<QWidget> guard(context);
  const auto scope = container.read(core::services::profileIdentityScopeProvider);
  auto& controller = container.read(authorizationRefreshProvider.notifier());
  const auto result = co_await controller.refresh();
  // The widget is tested first, so the container is not touched once the widget is gone.
  if (!guard || !result || !scope || container.read(core::services::profileIdentityScopeProvider) != scope) {
    co_return;
  }
  auto& feedback = container.read(core::feedback::appFeedbackProvider.notifier());
  const auto table = container.read(core::i18n::effectiveI18nProvider);
  // Failed spaces outrank success: a successful result with failed spaces warns and still
  // refreshes the status below.
  if (!result->failedSpaces.isEmpty()) {
    feedback.warning(core::i18n::tr(table, QStringLiteral("auth.refresh_authorization.partial"), std::nullopt,
                                    {{QStringLiteral("spaces"), result->failedSpaces.join(QString::fromUtf8("、"))}}));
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
