#include "features/account/auth/presentation/password_reset_dialog.h"

#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/utils/text_rules.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/responsive_dialog.h"
#include "features/account/auth/domain/auth_input_rules.h"
#include "features/account/auth/domain/auth_notifier.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::auth {

namespace {

QPointer<PasswordResetDialog>& currentSlot() {
  static QPointer<PasswordResetDialog> form;
  return form;
}

core::widgets::AppTextField* passwordField(QWidget* parent, const QString& key) {
  auto* field = new core::widgets::AppTextField(parent);
  field->setKey(key);
  field->setLeadingIcon(QStringLiteral("lock_outline"));
  field->setSecret(false);
  return field;
}

}  // namespace

PasswordResetDialog::PasswordResetDialog(QString initialEmail, QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("auth_password_reset_form"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lgPlus);
  email_ = new core::widgets::AppTextField(this);
  email_->setKey(QStringLiteral("auth_password_reset_email"));
  email_->setLeadingIcon(QStringLiteral("email"));
  email_->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
  email_->setText(initialEmail);
  column->addWidget(email_);

  secondStep_ = new QWidget(this);
  auto* second = new QVBoxLayout(secondStep_);
  second->setContentsMargins(Insets::none);
  second->setSpacing(Spacing::lgPlus);
  code_ = new core::widgets::AppTextField(secondStep_);
  code_->setKey(QStringLiteral("auth_password_reset_code"));
  code_->setLeadingIcon(QStringLiteral("pin"));
  code_->setNoSuggestions();
  newPassword_ = passwordField(secondStep_, QStringLiteral("auth_password_reset_new_password"));
  confirm_ = passwordField(secondStep_, QStringLiteral("auth_password_reset_confirm_password"));
  second->addWidget(code_);
  second->addWidget(newPassword_);
  second->addWidget(confirm_);
  secondStep_->hide();
  column->addWidget(secondStep_);

  messageLabel_ = new QLabel(this);
  messageLabel_->setObjectName(QStringLiteral("auth_password_reset_message"));
  messageLabel_->setWordWrap(true);
  messageLabel_->hide();
  column->addWidget(messageLabel_);
  column->addStretch(1);

  cancel_ = new QPushButton(this);
  cancel_->setObjectName(QStringLiteral("auth_password_reset_cancel"));
  cancel_->setProperty("variant", QStringLiteral("text"));
  cancel_->setAutoDefault(false);
  primary_ = new core::widgets::BusyButton(QString(), this);
  primary_->setProperty("variant", QStringLiteral("filled"));
  primary_->setAutoDefault(false);
  primary_->setCursor(Qt::PointingHandCursor);

  for (auto* field : {email_, code_, newPassword_, confirm_}) {
    connect(field, &core::widgets::AppTextField::textEdited, this, [this] { clearErrorMessage(); });
  }
  connect(primary_, &QPushButton::clicked, this, [this] {
    if (codeSent_) {
      complete();
    } else {
      requestCode();
    }
  });
  connect(cancel_, &QPushButton::clicked, this, [this] { emit finished(false); });
  core::theme::onThemeChange(this, [this] { refresh(); });
  refresh();
}

PasswordResetDialog* PasswordResetDialog::current() { return currentSlot().data(); }

QPushButton* PasswordResetDialog::cancelButton() const { return cancel_.data(); }

QCoro::Task<std::optional<CompletedPasswordReset>> PasswordResetDialog::showDialog(QWidget* context, QString initialEmail) {
  auto* form = new PasswordResetDialog(std::move(initialEmail));
  core::widgets::ResponsiveDialog::Options o;
  o.title = core::widgets::dialogTitleRow(QStringLiteral("lock_reset"),
                           core::i18n::tr(context, QStringLiteral("auth.forgot_password"), QString::fromUtf8("找回密码")));
  o.content = form;
  o.actions = {form->cancel_.data(), form->primary_};
  // Not scrollable: the second step makes the dialog grow in place.
  o.barrierDismissible = false;
  o.semanticLabel = core::i18n::tr(context, QStringLiteral("auth.forgot_password"), QString::fromUtf8("找回密码"));
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(o));
  dialog->setObjectName(QStringLiteral("auth_password_reset_dialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(dialog, context);
  currentSlot() = form;
  QPointer<PasswordResetDialog> guard(form);
  connect(form, &PasswordResetDialog::finished, dialog, [dialog](bool completed) {
    dialog->done(completed ? QDialog::Accepted : QDialog::Rejected);
  });
  dialog->open();
  form->email_->lineEdit()->setFocus(Qt::OtherFocusReason);
  // The result is read inside finished, before the dialog and the form are deleted.
  auto result = std::make_shared<std::optional<CompletedPasswordReset>>();
  connect(dialog, &QDialog::finished, form, [form, result] { *result = form->result_; });
  co_await core::widgets::dialogFinished(dialog);
  const auto answer = *result;
  co_return answer;
}

void PasswordResetDialog::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  refresh();
}

void PasswordResetDialog::refresh() {
  const auto table = scope() != nullptr ? read(core::i18n::effectiveI18nProvider) : std::nullopt;
  const auto t = [&table](const char* key, const char* fallback) {
    return core::i18n::tr(table, QString::fromLatin1(key), QString::fromUtf8(fallback));
  };
  email_->setLabel(t("auth.email", "邮箱"));
  code_->setLabel(t("auth.password_reset_code", "重置代码"));
  newPassword_->setLabel(t("auth.new_password_min_length", "新密码（至少 8 位）"));
  confirm_->setLabel(t("auth.confirm_new_password", "确认新密码"));
  cancel_->setText(t("common.cancel", "取消"));
  primary_->setLabel(codeSent_ ? t("auth.password_reset_complete", "重置密码")
                               : t("auth.password_reset_send_code", "发送重置代码"));
  primary_->setObjectName(codeSent_ ? QStringLiteral("auth_password_reset_complete")
                                    : QStringLiteral("auth_password_reset_request"));
  primary_->setBusy(busy_);
  primary_->setEnabled(!busy_);
  cancel_->setEnabled(!busy_);
  email_->setEnabled(!codeSent_ && !busy_);
  secondStep_->setVisible(codeSent_);
  for (auto* field : {code_, newPassword_, confirm_}) {
    field->setEnabled(!busy_);
  }
  const bool showMessage = message_ && !message_->isEmpty();
  messageLabel_->setVisible(showMessage);
  if (showMessage) {
    core::widgets::setPlainText(messageLabel_, *message_);
    const auto& status = core::theme::ThemeContextX::statusVisual(this);
    const auto colour = messageIsError_ ? core::theme::ThemeContextX::scheme(this).error : status.success;
    messageLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(core::theme::cssColor(colour)));
  }
}

void PasswordResetDialog::setMessage(std::optional<QString> text, bool isError) {
  message_ = std::move(text);
  messageIsError_ = isError;
  refresh();
}

void PasswordResetDialog::clearErrorMessage() {
  // A success (such as the node agent's word that the code was sent) stays while the user types.
  if (message_ && messageIsError_) {
    setMessage(std::nullopt, false);
  }
}

QCoro::Task<> PasswordResetDialog::requestCode() {
  auto* container = scope();
  if (container == nullptr || busy_) {
    co_return;
  }
  const QString email = core::utils::trimmed(email_->text());
  if (!isValidEmail(email)) {
    setMessage(core::i18n::tr(read(core::i18n::effectiveI18nProvider), QStringLiteral("auth.email_invalid"),
                              QString::fromUtf8("请输入有效的邮箱地址")),
               true);
    co_return;
  }
  busy_ = true;
  refresh();
  QPointer<PasswordResetDialog> self(this);
  auto& notifier = container->read(authNotifierProvider.notifier());
  const auto result = co_await notifier.requestPasswordReset(email);
  if (!self) {
    co_return;
  }
  busy_ = false;
  codeSent_ = result.success;
  setMessage(result.message, !result.success);
  if (codeSent_) {
    code_->lineEdit()->setFocus(Qt::OtherFocusReason);
  }
}

QCoro::Task<> PasswordResetDialog::complete() {
  auto* container = scope();
  if (container == nullptr || busy_) {
    co_return;
  }
  const QString email = core::utils::trimmed(email_->text());
  const QString code = core::utils::trimmed(code_->text());
  if (const auto failure = passwordResetInputFailure(code, newPassword_->text(), confirm_->text())) {
    setMessage(core::i18n::tr(read(core::i18n::effectiveI18nProvider), failure->key, failure->fallback), true);
    co_return;
  }
  const QString hash = hashPassword(newPassword_->text());
  newPassword_->clear();
  confirm_->clear();
  busy_ = true;
  refresh();
  QPointer<PasswordResetDialog> self(this);
  auto& notifier = container->read(authNotifierProvider.notifier());
  const auto result = co_await notifier.completePasswordReset(email, hash, code);
  if (!self) {
    co_return;
  }
  if (result.success) {
    result_ = CompletedPasswordReset{email, result.message};
    emit finished(true);
    co_return;
  }
  busy_ = false;
  setMessage(result.message, true);
}

}  // namespace features::auth
