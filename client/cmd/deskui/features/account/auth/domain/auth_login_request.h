#pragma once

// What other areas need to ask for the sign-in dialog without seeing it: its options and the
// opener the program hands them (the dialog's own showAuthLoginDialog).

#include <QCoroTask>

#include <functional>

class QWidget;

namespace features::auth {

struct AuthLoginDialogOptions final {
  // Posts "auth.login_success" after a successful sign-in once App shows the account, else an error.
  bool announceSuccess = true;
  // Runs after the dialog closed on a successful sign-in.
  std::function<void()> onSuccess;
};

// Opens the sign-in dialog over context's window; completes when it has closed.
using AuthLoginDialogOpener = std::function<QCoro::Task<>(QWidget* context, AuthLoginDialogOptions options)>;

}  // namespace features::auth
