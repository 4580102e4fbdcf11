#pragma once

// The two steps of a forgotten password inside one dialog: ask for a reset code by e-mail,
// then set a new password with it. Its own busy flag and message (the notifier's shared state
// is left alone); the address is fixed once the code is on its way.

#include "core/state/consumer.h"

#include <QCoroTask>
#include <QPointer>

#include <optional>

class QLabel;
class QPushButton;

namespace core::widgets {
class AppTextField;
class BusyButton;
class ResponsiveDialog;
}  // namespace core::widgets

namespace features::auth {

struct CompletedPasswordReset final {
  QString email;    // trimmed, as sent
  QString message;  // the node agent's, possibly empty
  bool operator==(const CompletedPasswordReset&) const = default;
};

class PasswordResetDialog final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit PasswordResetDialog(QString initialEmail, QWidget* parent = nullptr);

  // Opens the dialog over context's window (a click outside does not close it) and completes
  // with its result once it closed.
  static QCoro::Task<std::optional<CompletedPasswordReset>> showDialog(QWidget* context, QString initialEmail);
  // The form of the dialog that shows, else null.
  [[nodiscard]] static PasswordResetDialog* current();

  [[nodiscard]] bool codeSent() const { return codeSent_; }
  [[nodiscard]] bool busy() const { return busy_; }
  [[nodiscard]] const std::optional<QString>& message() const { return message_; }
  [[nodiscard]] bool messageIsError() const { return messageIsError_; }
  [[nodiscard]] const std::optional<CompletedPasswordReset>& result() const { return result_; }
  [[nodiscard]] QPushButton* cancelButton() const;
  [[nodiscard]] core::widgets::BusyButton* primaryButton() const { return primary_; }

  QCoro::Task<> requestCode();
  QCoro::Task<> complete();

 signals:
  void finished(bool completed);

 protected:
  void updateView() override;

 private:
  void setMessage(std::optional<QString> text, bool isError);
  void clearErrorMessage();
  void refresh();

  std::optional<QString> message_;
  bool messageIsError_ = false;
  bool codeSent_ = false;
  bool busy_ = false;
  std::optional<CompletedPasswordReset> result_;
  core::widgets::AppTextField* email_ = nullptr;
  QWidget* secondStep_ = nullptr;
  core::widgets::AppTextField* code_ = nullptr;
  core::widgets::AppTextField* newPassword_ = nullptr;
  core::widgets::AppTextField* confirm_ = nullptr;
  QLabel* messageLabel_ = nullptr;
  QPointer<QPushButton> cancel_;
  core::widgets::BusyButton* primary_ = nullptr;
};

}  // namespace features::auth
