/*
 * Shows the sign-in form in a single dialog and waits until it closes. The form sends the
 * credentials through the auth notifier, shows a refusal inline and stays open for another try; on
 * success it marks a shared flag and ends the dialog through the registry. The waiting coroutine
 * reads that flag afterwards to decide whether to run the caller's callback and announce the
 * login. Widgets and scope can go away during either wait, so both are checked before they are
 * used again.
 */
#include "features/auth/presentation/auth_login_dialog.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/elided_text.h"
#include "features/auth/domain/auth_notifier.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace features::auth {

namespace {

// A QPointer turns null when the dialog is destroyed, so the registry cannot keep a dangling
// dialog and block later sign-ins.
QPointer<core::widgets::ResponsiveDialog>& registry() {
  static QPointer<core::widgets::ResponsiveDialog> dialog;
  return dialog;
}

QString text(const QWidget* context, const char* key, const QString& fallback) {
  return core::i18n::tr(context, QString::fromUtf8(key), fallback);
}

// The sign-in form: e-mail and password, the agent's refusal shown inline.
class LoginForm final : public QWidget {
 public:
  // Texts are looked up through context because the form has no parent yet while it is being
  // built.
  LoginForm(QWidget* context, std::function<void()> onSuccess) : onSuccess_(std::move(onSuccess)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* hint = new core::widgets::ElidedText(text(context, "auth.login_hint", QString::fromUtf8("登录后即可使用全部功能")));
    hint->setTextRole(core::theme::TextRole::bodyMedium);
    hint->setMaxLines(2);
    column->addWidget(hint);

    email_ = new QLineEdit(this);
    email_->setPlaceholderText(text(context, "auth.email", QString::fromUtf8("邮箱")));
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    email_->setAccessibleName(email_->placeholderText());
    core::debug::applyDebugKey(email_, QStringLiteral("auth_login_email"));
    column->addWidget(email_);

    password_ = new QLineEdit(this);
    password_->setEchoMode(QLineEdit::Password);
    password_->setPlaceholderText(text(context, "auth.password", QString::fromUtf8("密码")));
    password_->setAccessibleName(password_->placeholderText());
    core::debug::applyDebugKey(password_, QStringLiteral("auth_login_password"));
    column->addWidget(password_);

    error_ = new QLabel(this);
    error_->setProperty("tone", QStringLiteral("error"));
    error_->setWordWrap(true);
    error_->hide();
    column->addWidget(error_);

    submit_ = new QPushButton(text(context, "auth.login", QString::fromUtf8("登录")), this);
    submit_->setProperty("variant", QStringLiteral("filled"));
    submit_->setCursor(Qt::PointingHandCursor);
    core::debug::applyDebugKey(submit_, QStringLiteral("auth_login_submit"));
    column->addWidget(submit_);
    column->addStretch(1);

    connect(submit_, &QPushButton::clicked, this, [this] { submit(); });
    connect(password_, &QLineEdit::returnPressed, this, [this] { submit(); });
  }

  void focusFirstField() { email_->setFocus(Qt::OtherFocusReason); }

 private:
  QCoro::Task<> submitTask() {
    auto* scope = core::state::findScope(this);
    if (scope == nullptr) {
      co_return;
    }
    QPointer<LoginForm> self(this);
    submit_->setEnabled(false);
    error_->hide();
    auto& notifier = scope->read(authNotifierProvider.notifier());
    // The e-mail is trimmed, but the password goes out exactly as typed, since spaces may belong
    // to it.
    const auto result = co_await notifier.login(email_->text().trimmed(), password_->text());
    // The dialog can be destroyed while the login runs, so no member may be used before this
    // check.
    if (!self) {
      co_return;
    }
    submit_->setEnabled(true);
    if (result.success) {
      // This ends the dialog that owns the form, so nothing of the form is used afterwards.
      onSuccess_();
      co_return;
    }
    error_->setText(result.message);
    error_->show();
  }
  void submit() {
    // The disabled button marks a login in progress. Return in the password field arrives here
    // without passing through the button, so the flag has to be tested and not left to the button
    // alone.
    if (!submit_->isEnabled()) {
      return;
    }
    submitTask();
  }

  std::function<void()> onSuccess_;
  QLineEdit* email_ = nullptr;
  QLineEdit* password_ = nullptr;
  QLabel* error_ = nullptr;
  QPushButton* submit_ = nullptr;
};

}  // namespace

bool isAuthLoginDialogOpen() { return !registry().isNull(); }

core::widgets::ResponsiveDialog* openAuthLoginDialog() { return registry().data(); }

QCoro::Task<> showAuthLoginDialog(QWidget* context, AuthLoginDialogOptions options) {
  if (isAuthLoginDialogOpen() || context == nullptr) {
    co_return;
  }
  auto succeeded = std::make_shared<bool>(false);
  auto* title = new QLabel(text(context, "auth.login_title", QString::fromUtf8("登录账号")));
  core::theme::setTextRole(title, core::theme::TextRole::titleLarge);

  // The form is built before the dialog exists, so the callback finds the dialog through the
  // registry when it runs. The flag is shared because both this callback and the waiting coroutine
  // hold it.
  auto* form = new LoginForm(context, [succeeded] {
    *succeeded = true;
    if (auto* open = registry().data()) {
      open->done(core::widgets::AppDialog::kConfirmed);
    }
  });
  form->setMaximumHeight(540);
  auto* cancel = new QPushButton(text(context, "common.cancel", QString::fromUtf8("取消")));
  cancel->setProperty("variant", QStringLiteral("text"));
  cancel->setAutoDefault(false);
  core::debug::applyDebugKey(cancel, QStringLiteral("auth_login_cancel"));

  core::widgets::ResponsiveDialog::Options o;
  o.title = title;
  o.content = form;
  o.actions = {cancel};
  o.cornerRadius = 20;
  o.barrierDismissible = false;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(o));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setObjectName(QStringLiteral("auth_login_dialog"));
  QObject::connect(cancel, &QPushButton::clicked, dialog,
                   [dialog] { dialog->done(core::widgets::AppDialog::kCancelled); });
  // Registered before opening and with no suspension since the check at the top, so a second
  // request cannot open another dialog.
  registry() = dialog;
  auto* scope = core::state::findScope(context);
  // Taken before the wait, because context may be gone afterwards and the scope could then no
  // longer be looked up or tested.
  const auto liveness = scope != nullptr ? scope->liveness() : std::weak_ptr<const bool>();
  dialog->open();
  form->focusFirstField();
  co_await core::widgets::dialogFinished(dialog);
  // The pointer is only compared here, not followed, since the dialog may already be deleted. A
  // different registered dialog is left in place.
  if (registry().data() == dialog) {
    registry().clear();
  }
  if (!*succeeded) {
    co_return;
  }
  if (options.onSuccess) {
    options.onSuccess();
  }
  // The scope pointer is followed only while its liveness token has not expired.
  if (options.announceSuccess && scope != nullptr && !liveness.expired()) {
    const auto table = scope->read(core::i18n::effectiveI18nProvider);
    scope->read(core::feedback::appFeedbackProvider.notifier())
        .success(core::i18n::tr(table, QStringLiteral("auth.login_success"), QString::fromUtf8("登录成功")));
  }
}

}  // namespace features::auth
