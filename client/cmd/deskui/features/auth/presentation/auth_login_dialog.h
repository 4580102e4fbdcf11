#pragma once

// The one app-wide sign-in dialog, holding the sign-in page.

#include <QCoroTask>

#include <functional>

class QWidget;

namespace core::state {
class ProviderContainer;
}
namespace core::widgets {
class ResponsiveDialog;
}

namespace features::auth {

class LoginPage;

struct AuthLoginDialogOptions final {
  // Posts "auth.login_success" after a successful sign-in.
  bool announceSuccess = true;
  // Runs after the dialog closed on a successful sign-in.
  std::function<void()> onSuccess;
};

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

// The notice after a sign-in through a dialog whose own announcement was off: the certificate
// summary of the last sign-in, as a warning when some spaces were not refreshed.
void announceLoginResult(core::state::ProviderContainer& container);

}  // namespace features::auth
