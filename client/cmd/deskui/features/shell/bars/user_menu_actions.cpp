/*
 * Carries out the choice made in the user menu. onUserMenuSelected hands a value that names a
 * space to switchActiveSpace; the other known values each have a branch that navigates or awaits
 * an account flow. A space switch is started and left to run in runSpaceSwitch, while a sign-out
 * runs in logout and is awaited. Both report through the app feedback notifier, and both check
 * after a wait that it is still right to go on before they read the container again.
 */
#include "features/shell/bars/user_menu_actions.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "features/account/auth/domain/auth_notifier.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/account/auth/domain/authorization_refresh.h"
#include "features/account/identity/domain/identity_failure.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/shell/bars/user_menu_account_dialogs.h"

#include <QPointer>
#include <QWidget>

namespace features::shell {

namespace {

using core::i18n::tr;
using core::state::ProviderContainer;

// Started without being awaited, so it takes the id and the label by value: the caller's strings
// may be gone before setSpace finishes. alive tells whether container may still be touched after
// the wait.
QCoro::Task<> runSpaceSwitch(ProviderContainer& container, std::weak_ptr<const bool> alive,
                             identity::ProfileSpaceController* controller, QString spaceId, QString label) {
  std::exception_ptr failure;
  try {
    co_await controller->setSpace(spaceId);
  } catch (...) {
    // Kept rather than handled here, so that the liveness check below comes first for success and
    // failure alike.
    failure = std::current_exception();
  }
  if (alive.expired()) {
    co_return;
  }
  const auto table = container.read(core::i18n::effectiveI18nProvider);
  auto& feedback = container.read(core::feedback::appFeedbackProvider.notifier());
  if (!failure) {
    feedback.success(tr(table, QStringLiteral("user_menu.switched_to"), std::nullopt, {{QStringLiteral("label"), label}}));
    co_return;
  }
  // Rethrown only to sort it by type. An unavailable space gets a notice that names it; an
  // IdentityFailure with another reason, or another exception, falls through to the general notice
  // with the public error text.
  try {
    std::rethrow_exception(failure);
  } catch (const identity::IdentityFailure& e) {
    if (e.reason() == identity::IdentityFailureReason::spaceUnavailable) {
      feedback.error(
          tr(table, QStringLiteral("user_menu.switch_failed_space"), std::nullopt, {{QStringLiteral("label"), label}}));
      co_return;
    }
  } catch (...) {
  }
  feedback.error(core::feedback::AppFeedbackMessageForm::explainsItself,
                 tr(table, QStringLiteral("user_menu.switch_failed"), std::nullopt,
                    {{QStringLiteral("error"), core::services::publicErrorMessage(failure)}}));
}

QCoro::Task<> logout(QWidget* context, ProviderContainer& container) {
  QPointer<QWidget> guard(context);
  auto& notifier = container.read(auth::authNotifierProvider.notifier());
  const bool ok = co_await notifier.logout();
  // context may have been destroyed during the wait. The container is not read again until that is
  // ruled out, here and once more after the status read.
  if (!guard) {
    co_return;
  }
  if (ok) {
    // Said only once App shows nobody signed in: the status read after the sign-out decides.
    try {
      (void)co_await container.read(auth::authStatusProvider.future());
    } catch (...) {
      // The flag the status keeps after a failed read is what App shows.
    }
    if (!guard) {
      co_return;
    }
  }
  const auto table = container.read(core::i18n::effectiveI18nProvider);
  auto& feedback = container.read(core::feedback::appFeedbackProvider.notifier());
  if (ok && !container.read(auth::isLoggedInProvider)) {
    feedback.success(tr(table, QStringLiteral("user_menu.logged_out")));
    co_return;
  }
  // Signed out by the node agent, yet App still shows the account: not a sign-out for the user (the
  // notifier holds no failure then, so the fallback is said).
  core::feedback::postFailure(feedback, auth::authFailureNotice(container.read(auth::authNotifierProvider),
                                                                tr(table, QStringLiteral("auth.logout_failed"),
                                                                   QString::fromUtf8("退出失败，请重试"))));
}

}  // namespace

void switchActiveSpace(QWidget* context, ProviderContainer& container, const QString& spaceId,
                       const QList<UserMenuWorkspace>& workspaces) {
  Q_UNUSED(context);
  if (!container.read(auth::isLoggedInProvider)) {
    return;
  }
  // The id stands in when the list has no such space, so the notice still has something to name.
  QString label = spaceId;
  for (const auto& workspace : workspaces) {
    if (workspace.spaceId == spaceId) {
      label = workspace.label;
      break;
    }
  }
  const auto scope = container.read(core::services::profileIdentityScopeProvider);
  if (!scope) {
    container.read(core::feedback::appFeedbackProvider.notifier())
        .error(tr(container.read(core::i18n::effectiveI18nProvider), QStringLiteral("user_menu.switch_failed_profile")));
    return;
  }
  // The controller is looked up by identity scope, which is why a missing scope has to end the
  // call above.
  auto& controller = container.read(identity::profileSpaceProvider(*scope).notifier());
  // Not awaited: the menu is closed already and the notice reports the outcome.
  runSpaceSwitch(container, container.liveness(), &controller, spaceId, label);
}

QCoro::Task<> onUserMenuSelected(QWidget* context, ProviderContainer& container, const QString& value,
                                 const QList<UserMenuWorkspace>& workspaces, const UserMenuNavigate& navigate,
                                 auth::AuthLoginDialogOpener openLogin) {
  // Values that carry a space id are tried first; the plain comparisons below see only what this
  // does not recognise.
  if (const auto spaceId = spaceIdOfMenuValue(value)) {
    switchActiveSpace(context, container, *spaceId, workspaces);
    co_return;
  }
  // navigate may be empty, and calling an empty std::function throws, so both routes test it. A
  // value that matches no branch ends the flow without a notice.
  if (value == QLatin1String("edit")) {
    if (navigate) {
      navigate(QStringLiteral("/settings/profile"));
    }
  } else if (value == QLatin1String("settings")) {
    if (navigate) {
      navigate(QStringLiteral("/settings"));
    }
  } else if (value == QLatin1String("sync_certs")) {
    co_await auth::refreshAuthorization(context, container);
  } else if (value == QLatin1String("switch_profile")) {
    co_await switchAccountWithReauthentication(context, container, openLogin);
  } else if (value == QLatin1String("manage_profiles")) {
    co_await showProfileManager(context, container);
  } else if (value == QLatin1String("unbind_device")) {
    co_await confirmUnbindDevice(context, container);
  } else if (value == QLatin1String("logout")) {
    co_await logout(context, container);
  } else if (value == QLatin1String("login")) {
    co_await showLoginDialog(context, container, openLogin);
  }
}

}  // namespace features::shell
