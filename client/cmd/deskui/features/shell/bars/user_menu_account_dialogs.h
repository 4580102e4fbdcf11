#pragma once

// The small flows behind the account entries of the user menu: each asks before it acts and
// reports the outcome as an app-wide notice. A flow stops silently wherever it waited and its
// view went away meanwhile.

#include "core/i18n/i18n_service.h"
#include "features/account/auth/domain/auth_login_request.h"
#include "features/account/auth/domain/auth_models.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace core::state {
class ProviderContainer;
}
namespace core::widgets {
class ResponsiveDialog;
}

namespace features::shell {

// The trimmed display name, else the trimmed e-mail, else "this account".
[[nodiscard]] QString profileDisplayName(const auth::LocalProfileSummary& profile,
                                         const std::optional<core::i18n::I18nService>& table = std::nullopt);
// "current account", else the e-mail when it differs from the display name, else "local data".
[[nodiscard]] QString profileSecondaryLabel(const auth::LocalProfileSummary& profile,
                                            const std::optional<core::i18n::I18nService>& table = std::nullopt);

// Opens the sign-in dialog through open (its own success message off) and reports the sign-in's
// certificate summary once it succeeded; none opens nothing.
QCoro::Task<> showLoginDialog(QWidget* context, core::state::ProviderContainer& container,
                              auth::AuthLoginDialogOpener open);
// Signs out for an account switch, then opens the sign-in dialog; a refused sign-out is reported.
QCoro::Task<> switchAccountWithReauthentication(QWidget* context, core::state::ProviderContainer& container,
                                                auth::AuthLoginDialogOpener open);
// Lists the local profiles as loaded once; a failed load opens nothing.
QCoro::Task<> showProfileManager(QWidget* context, core::state::ProviderContainer& container);
// Asks for the typed name, deletes, and closes the manager on success.
QCoro::Task<> deleteLocalProfile(QWidget* managerDialog, core::state::ProviderContainer& container,
                                 auth::LocalProfileSummary profile);
// Asks, then unbinds this device.
QCoro::Task<> confirmUnbindDevice(QWidget* context, core::state::ProviderContainer& container);

// The profile manager dialog while it shows, else null (tests and automation).
[[nodiscard]] core::widgets::ResponsiveDialog* openProfileManagerDialog();

}  // namespace features::shell
