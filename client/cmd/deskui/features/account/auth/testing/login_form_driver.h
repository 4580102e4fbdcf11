#pragma once

// Test support: fills the sign-in dialog's form as a user would and submits it.

#include "core/async/event_loop.h"
#include "core/widgets/responsive_dialog.h"
#include "features/account/auth/presentation/auth_login_dialog.h"

#include <QLineEdit>
#include <QPushButton>

namespace features::auth::testing {

// False when no sign-in dialog is open or its form lacks a field.
inline bool submitLoginDialog(const QString& email = QStringLiteral("ann@example.com"),
                              const QString& password = QStringLiteral("secret-pass"),
                              const QString& answer = QStringLiteral("AB12")) {
  core::async::drainEvents();  // the page loads its captcha right after it opened
  auto* dialog = openAuthLoginDialog();
  if (dialog == nullptr) {
    return false;
  }
  auto* mail = dialog->findChild<QLineEdit*>(QStringLiteral("auth_login_email"));
  auto* secret = dialog->findChild<QLineEdit*>(QStringLiteral("auth_login_password"));
  auto* code = dialog->findChild<QLineEdit*>(QStringLiteral("auth_login_captcha_answer"));
  auto* submit = dialog->findChild<QPushButton*>(QStringLiteral("auth_login_submit"));
  if (mail == nullptr || secret == nullptr || code == nullptr || submit == nullptr) {
    return false;
  }
  mail->setText(email);
  secret->setText(password);
  code->setText(answer);
  submit->click();
  core::async::drainEvents();
  return true;
}

}  // namespace features::auth::testing
