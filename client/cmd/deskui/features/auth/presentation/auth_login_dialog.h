#pragma once

// The one app-wide sign-in dialog.

#include "features/auth/domain/auth_login_request.h"

#include <QCoroTask>

class QWidget;

namespace core::widgets {
class ResponsiveDialog;
}

namespace features::auth {

// True while the sign-in dialog is showing.
[[nodiscard]] bool isAuthLoginDialogOpen();
// The open sign-in dialog, or null.
[[nodiscard]] core::widgets::ResponsiveDialog* openAuthLoginDialog();

// Does nothing when a sign-in dialog is already open (onSuccess does not run). Otherwise opens
// it over context's window, not closed by a click outside; completes when it has closed.
QCoro::Task<> showAuthLoginDialog(QWidget* context, AuthLoginDialogOptions options = {});

}  // namespace features::auth
