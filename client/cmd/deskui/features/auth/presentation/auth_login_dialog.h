#pragma once

// The one app-wide sign-in dialog.

#include <QCoroTask>

#include <functional>

class QDialog;
class QWidget;

namespace core::widgets {
class ResponsiveDialog;
}

namespace features::auth {

struct AuthLoginDialogOptions final {
  // Posts "auth.login_success" after a successful sign-in.
  bool announceSuccess = true;
  // Runs after the dialog closed on a successful sign-in.
  std::function<void()> onSuccess;
};

// The code a dialog finished with; -1 when it went away without finishing. Resumes inside the
// finished signal, so a dialog deleted on close right after cannot strand the waiter.
QCoro::Task<int> dialogFinished(QDialog* dialog);

// True while the sign-in dialog is showing.
[[nodiscard]] bool isAuthLoginDialogOpen();
// The open sign-in dialog, or null.
[[nodiscard]] core::widgets::ResponsiveDialog* openAuthLoginDialog();

// Does nothing when a sign-in dialog is already open (onSuccess does not run). Otherwise opens
// it over context's window, not closed by a click outside; completes when it has closed.
QCoro::Task<> showAuthLoginDialog(QWidget* context, AuthLoginDialogOptions options = {});

}  // namespace features::auth
