#pragma once

// The one app-wide sign-in dialog, holding the sign-in page.

#include "features/account/auth/domain/auth_login_request.h"

#include <QCoroTask>

class QWidget;

namespace core::widgets {
class ResponsiveDialog;
}

namespace features::auth {

class LoginPage;

inline constexpr int kAuthLoginDialogMaxHeight = 680;
inline constexpr int kAuthLoginContentHeight = 540;

// True while the sign-in dialog is showing.
[[nodiscard]] bool isAuthLoginDialogOpen();
// The open sign-in dialog and its page, or null.
[[nodiscard]] core::widgets::ResponsiveDialog* openAuthLoginDialog();
[[nodiscard]] LoginPage* openLoginPage();

// Does nothing when a sign-in dialog is already open (onSuccess does not run). Otherwise opens
// it over context's window, not closed by a click outside; completes when it has closed.
QCoro::Task<> showAuthLoginDialog(QWidget* context, AuthLoginDialogOptions options = {});

}  // namespace features::auth
