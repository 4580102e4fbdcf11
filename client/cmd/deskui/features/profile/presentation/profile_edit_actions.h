#pragma once

// The dialogs of the profile page: real-name verification, the password change and the
// account deletion. Each checks its input first (the dialog stays open with it), hashes
// passwords before they leave, waits for AuthNotifier, closes and reports through the
// app-wide feedback.

#include <QCoroTask>

#include <functional>

class QWidget;

namespace core::widgets {
class ResponsiveDialog;
}

namespace features::identity {

QCoro::Task<> showRealNameVerifyDialog(QWidget* page);
QCoro::Task<> showChangePasswordDialog(QWidget* page);
// onDeleted runs after a successful deletion, once the dialog has closed.
QCoro::Task<> showDeleteAccountDialog(QWidget* page, std::function<void()> onDeleted);

// The account dialog that shows, else null (tests).
[[nodiscard]] core::widgets::ResponsiveDialog* openProfileDialog();

}  // namespace features::identity
