/*
 * Builds the callbacks through which the shell's top bar creates its trailing buttons and opens
 * sign-in. Buttons are created only when the bar calls a factory with its parent.
 */
#include "app/app_shell_parts.h"

#include "core/async/clock.h"
#include "features/account/auth/presentation/auth_login_dialog.h"
#include "features/notification/presentation/notification_bell.h"
#include "features/support/presentation/support_inbox_button.h"

namespace app {

namespace {
constexpr core::async::Duration kSupportInboxRefresh{30000};
}

features::auth::AuthLoginDialogOpener authLoginDialogOpener() {
  return [](QWidget* context, features::auth::AuthLoginDialogOptions options) {
    return features::auth::showAuthLoginDialog(context, std::move(options));
  };
}

features::shell::AppTopBarParts appTopBarParts(core::router::Router* router) {
  features::shell::AppTopBarParts parts;
  // The factory keeps the bare router pointer, so a non-null router must still exist when the
  // button is built.
  parts.trailingButtons.emplace_back([router](QWidget* parent) -> QWidget* {
    return new features::notification::NotificationBell(router, parent);
  });
  parts.trailingButtons.emplace_back([router](QWidget* parent) -> QWidget* {
    return new features::support::SupportInboxButton(kSupportInboxRefresh, router, parent);
  });
  parts.openLogin = authLoginDialogOpener();
  return parts;
}

}  // namespace app
