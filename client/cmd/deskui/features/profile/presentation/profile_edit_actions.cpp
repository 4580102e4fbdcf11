/*
 * Builds the account dialogs of a profile page and carries their input to the auth notifier. A
 * show function finds the page's provider container, fills a common dialog shell with fields,
 * opens it and suspends until it has finished. Its confirm handler checks the input and starts a
 * separate submit coroutine, which awaits the notifier, closes the dialog and posts the outcome.
 * The dialog deletes itself on close and the container may go away during a call, so the submit
 * coroutines hold the first through a QPointer and test the second's liveness before using it
 * again.
 */
#include "features/profile/presentation/profile_edit_actions.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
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
#include "features/account/auth/domain/auth_providers.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::identity {

namespace {

using core::theme::ThemeContextX;
using core::theme::cssColor;
using core::theme::toQColor;
using core::widgets::AppTextField;
using core::widgets::BusyButton;

// Holds the dialog built last. A newer one overwrites the slot, and the QPointer turns null by
// itself when the dialog is destroyed, so nobody has to clear it on close.
QPointer<core::widgets::ResponsiveDialog>& openSlot() {
  static QPointer<core::widgets::ResponsiveDialog> dialog;
  return dialog;
}

// The content of an account dialog: follows the notifier, so that its confirm button is held
// (with a spinner) while any account action runs.
class AccountDialogContent final : public core::state::ConsumerWidget {
 public:
  // Takes the button from outside because it sits in the dialog's action row, not in this widget's
  // column. The pointer to it is guarded since the two are separate objects.
  explicit AccountDialogContent(BusyButton* confirm) : confirm_(confirm) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(Insets::none);
    column_->setSpacing(Spacing::xl);
  }
  QVBoxLayout* column() const { return column_; }

 protected:
  // Runs again when the notifier's state changes. Busy and enabled are both derived from
  // isLoading, so the button frees itself once the action ends, whatever the result.
  void updateView() override {
    const bool loading = watch(auth::authNotifierProvider).isLoading;
    confirm_->setBusy(loading);
    confirm_->setEnabled(!loading);
  }

 private:
  QVBoxLayout* column_;
  QPointer<BusyButton> confirm_;
};

// Plain pointers into one built dialog, without ownership. They hold until the dialog closes,
// because WA_DeleteOnClose then destroys it; code that resumes after dialogFinished must not touch
// them.
struct AccountDialog {
  core::widgets::ResponsiveDialog* dialog = nullptr;
  AccountDialogContent* content = nullptr;
  BusyButton* confirm = nullptr;
};

// The key is plain ASCII, but the fallback is a UTF-8 literal with Chinese text, which fromLatin1
// would turn into garbage.
QString text(QWidget* context, const char* key, const char* fallback) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback));
}

// Builds the shell the three dialogs share, without opening it: the caller still has to fill the
// content column, connect the confirm button and call open(). Object names derive from name, so
// "auth_real_name_dialog" gives buttons "auth_real_name_dialog_confirm" and
// "auth_real_name_dialog_cancel". With danger set, both the title row and the confirm button take
// the warning look.
AccountDialog makeDialog(QWidget* page, const QString& icon, const QString& title, const QString& confirmLabel,
                         const QString& name, bool danger) {
  auto* confirm = new BusyButton(confirmLabel);
  confirm->setObjectName(name + QStringLiteral("_confirm"));
  confirm->setProperty("variant", danger ? QStringLiteral("danger") : QStringLiteral("filled"));
  // In a QDialog an auto-default button is pressed by Enter from a text field. Switching this off
  // here and on the cancel button means that confirming takes a deliberate press.
  confirm->setAutoDefault(false);
  confirm->setCursor(Qt::PointingHandCursor);
  auto* cancel = new QPushButton(text(page, "common.cancel", "取消"));
  cancel->setObjectName(name + QStringLiteral("_cancel"));
  cancel->setProperty("variant", QStringLiteral("text"));
  cancel->setAutoDefault(false);
  auto* content = new AccountDialogContent(confirm);
  core::widgets::ResponsiveDialog::Options o;
  o.title = core::widgets::dialogTitleRow(icon, title, danger);
  o.content = content;
  o.actions = {cancel, confirm};
  o.barrierDismissible = true;
  o.scrollable = true;
  o.semanticLabel = title;
  auto* dialog = new core::widgets::ResponsiveDialog(page, std::move(o));
  dialog->setObjectName(name);
  // From here on the dialog owns its own end: closing it destroys it and the fields inside.
  // Whatever outlives the dialog has to hold it through a QPointer.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(dialog, page);
  QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });
  openSlot() = dialog;
  return AccountDialog{dialog, content, confirm};
}

// The key identifies the field, while the label is the translated text the user sees. Placeholder,
// length limit and the like are left to the caller.
AppTextField* field(QWidget* parent, const QString& key, const QString& icon, const QString& label) {
  auto* f = new AppTextField(parent);
  f->setKey(key);
  f->setLeadingIcon(icon);
  f->setLabel(label);
  return f;
}

AppTextField* secretField(QWidget* parent, const QString& key, const QString& icon, const QString& label) {
  auto* f = field(parent, key, icon, label);
  f->setSecret(false);
  return f;
}

// A box in the given status colours with its icon and text.
QFrame* noticeBox(QWidget* parent, const QString& name, const QString& icon, const QString& title, const QString& body,
                  bool error) {
  auto* box = new QFrame(parent);
  // The name is also used as the selector of the style sheet below, so it has to be a plain
  // identifier that works after "#".
  box->setObjectName(name);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(Insets::symmetric(Spacing::lgPlus, Spacing::lg));
  row->setSpacing(Spacing::lg);
  auto* mark = new QLabel(box);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(Spacing::xs);
  QLabel* heading = nullptr;
  // An empty title leaves heading null, as in the privacy notice; the theme callback below
  // therefore tests it before styling.
  if (!title.isEmpty()) {
    heading = core::widgets::plainLabel(title, box);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    texts->addWidget(heading);
  }
  auto* message = core::widgets::plainLabel(body, box);
  message->setWordWrap(true);
  core::theme::setTextRole(message, core::theme::TextRole::bodyMedium);
  texts->addWidget(message);
  row->addWidget(mark, 0, Qt::AlignTop);
  row->addLayout(texts, 1);
  // Icon and colours are set nowhere but in this callback, so a theme switch restyles the whole
  // box. The selector names the box because QLabel is itself a QFrame: a bare "QFrame" rule would
  // draw the border and background around the labels too.
  core::theme::onThemeChange(box, [box, mark, heading, message, icon, error] {
    const auto& status = ThemeContextX::statusVisual(box);
    const auto fg = error ? status.error : status.infoText;
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                           .arg(box->objectName(), cssColor(error ? status.errorBackground : status.infoBackground),
                                cssColor(error ? status.errorBorder : status.infoBorder)));
    core::theme::MaterialIcons::setOn(mark, icon, 20, toQColor(error ? status.error : status.info));
    const QString colour = QStringLiteral("color: %1;").arg(cssColor(fg));
    message->setStyleSheet(colour);
    if (heading != nullptr) {
      heading->setStyleSheet(colour);
    }
  });
  return box;
}

core::feedback::AppFeedbackNotifier& feedback(core::state::ProviderContainer& container) {
  return container.read(core::feedback::appFeedbackProvider.notifier());
}

// The pointer is null when the user has already dismissed the dialog while the call was running;
// there is then nothing left to close.
void closeIfShown(const QPointer<core::widgets::ResponsiveDialog>& dialog) {
  if (dialog) {
    dialog->accept();
  }
}

// The outcome: the node agent's message, else the operation's failure text.
void report(core::state::ProviderContainer& container, const auth::SimpleResult& result, const char* okKey,
            const char* okFallback, const char* failedKey, const char* failedFallback, bool info = false) {
  // A success is posted as info instead of success when the caller asks for it, as the real-name
  // submission does: the request has been handed in, but its review is still to come.
  auto& notices = feedback(container);
  if (result.success) {
    const QString ok = core::i18n::tr(&container, QString::fromLatin1(okKey), QString::fromUtf8(okFallback));
    info ? notices.info(ok) : notices.success(ok);
    return;
  }
  // An empty message is passed as nullopt, so that it counts as absent and does not end up as a
  // blank notice.
  core::feedback::postFailure(
      notices, auth::authFailureNotice(result.message.isEmpty() ? std::nullopt : std::optional<QString>(result.message),
                                       result.failure,
                                       core::i18n::tr(&container, QString::fromLatin1(failedKey), QString::fromUtf8(failedFallback))));
}

// The dialog closes after the call whatever its outcome (when it is still on screen).
QCoro::Task<> submitRealName(QPointer<core::widgets::ResponsiveDialog> dialog, core::state::ProviderContainer* container,
                             QString realName, QString number) {
  // Taken before the co_await, because container is a raw pointer that may dangle by the time the
  // coroutine resumes. The parameters are copies for the same reason: references to the click
  // handler's locals would be dead after the first suspension.
  const auto alive = container->liveness();
  auto& notifier = container->read(auth::authNotifierProvider.notifier());
  const auto result = co_await notifier.verifyRealName(realName, number);
  // Closing needs no container, so it comes before the liveness test and happens even if the scope
  // is gone.
  closeIfShown(dialog);
  if (alive.expired()) {
    co_return;
  }
  if (result.success) {
    // Drops the cached status so that widgets watching it fetch the new one. After a failed
    // submission nothing has changed, and the cached value stays.
    container->invalidate(auth::realNameStatusProvider);
  }
  report(*container, result, "auth.real_name_submitted", "实名认证已提交", "auth.submit_failed",
         "提交失败", true);
}

// Expects hashes, not the typed passwords. The order is that of the other submit coroutines: take
// the liveness token, await, close, then report only if the container still exists.
QCoro::Task<> submitPasswordChange(QPointer<core::widgets::ResponsiveDialog> dialog,
                                   core::state::ProviderContainer* container, QString oldHash, QString newHash) {
  const auto alive = container->liveness();
  auto& notifier = container->read(auth::authNotifierProvider.notifier());
  const auto result = co_await notifier.changePassword(oldHash, newHash);
  closeIfShown(dialog);
  if (!alive.expired()) {
    report(*container, result, "auth.password_changed", "密码已修改",
           "auth.password_change_failed", "修改失败");
  }
}

// The result goes into the shared flag before the dialog closes, because closing resumes
// showDeleteAccountDialog, which reads the flag to decide whether to call onDeleted. Set later, a
// successful deletion could be missed.
QCoro::Task<> submitDeletion(QPointer<core::widgets::ResponsiveDialog> dialog, core::state::ProviderContainer* container,
                             QString hash, std::shared_ptr<bool> deleted) {
  const auto alive = container->liveness();
  auto& notifier = container->read(auth::authNotifierProvider.notifier());
  const auto result = co_await notifier.deleteAccount(hash);
  *deleted = result.success;
  // Ends the hold that the confirm handler placed on the dialog, before accept() is called on it.
  // This happens on failure too, so a refused deletion does not leave the dialog stuck.
  if (dialog) {
    dialog->holdOpen(false);
  }
  closeIfShown(dialog);
  if (!alive.expired()) {
    report(*container, result, "auth.account_deleted", "账户已注销", "auth.account_delete_failed",
           "注销失败");
  }
}

}  // namespace

core::widgets::ResponsiveDialog* openProfileDialog() { return openSlot().data(); }

QCoro::Task<> showRealNameVerifyDialog(QWidget* page) {
  // Without a provider scope there is neither a notifier nor a feedback channel to work with, so
  // the function ends without showing anything.
  auto* container = core::state::findScope(page);
  if (container == nullptr) {
    co_return;
  }
  const auto built = makeDialog(page, QStringLiteral("verified_user"), text(page, "auth.real_name", "实名认证"),
                                text(page, "auth.real_name.submit", "提交认证"), QStringLiteral("auth_real_name_dialog"),
                                false);
  auto* column = built.content->column();
  column->addWidget(noticeBox(built.content, QStringLiteral("auth_real_name_privacy"), QStringLiteral("info_outline"),
                              QString(),
                              text(page, "auth.real_name.privacy_notice",
                                   "您的实名信息将加密传输并安全存储，仅用于身份验证，不会泄露给第三方。"),
                              false));
  auto* name = field(built.content, QStringLiteral("auth_real_name_name"), QStringLiteral("person"),
                     text(page, "auth.real_name.real_name_label", "真实姓名"));
  name->setPlaceholder(text(page, "auth.real_name.real_name_hint", "请输入身份证上的姓名"));
  auto* idCard = field(built.content, QStringLiteral("auth_real_name_id_card"), QStringLiteral("badge"),
                       text(page, "auth.real_name.id_card_input_label", "身份证号码"));
  idCard->setPlaceholder(text(page, "auth.real_name.id_card_hint", "18 位身份证号码"));
  idCard->setMaxLength(18, true);
  idCard->setNoSuggestions();
  // Only [0-9Xx] can be typed or pasted; anything else is dropped where it lands.
  QObject::connect(idCard, &AppTextField::textEdited, idCard, [idCard](const QString& typed) {
    const QString kept = auth::idCardInputFilter(typed);
    if (kept != typed) {
      auto* edit = idCard->lineEdit();
      const int cursor = edit->cursorPosition() - static_cast<int>(typed.size() - kept.size());
      edit->setText(kept);
      edit->setCursorPosition(std::max(0, cursor));
    }
  });
  column->addWidget(name);
  column->addWidget(idCard);

  QPointer<core::widgets::ResponsiveDialog> dialog(built.dialog);
  // The dialog is the context object, so the connection ends with it and the raw field pointers
  // are not used after it is gone. Only the QPointer travels on into the coroutine.
  QObject::connect(built.confirm, &QPushButton::clicked, built.dialog, [dialog, container, name, idCard] {
    // The trimmed strings are both checked and sent, so blanks around a pasted name or number
    // neither fail the check nor reach the notifier.
    const QString realName = core::utils::trimmed(name->text());
    const QString number = core::utils::trimmed(idCard->text());
    if (const auto failure = auth::realNameInputFailure(realName, number)) {
      feedback(*container).error(core::i18n::tr(container, failure->key, failure->fallback));
      return;
    }
    // The task is not awaited: a QCoro task starts at once and runs on after its handle is
    // dropped. The handler returns and the event loop stays free during the call.
    submitRealName(dialog, container, realName, number);
  });
  // open() shows the dialog modally but returns at once, unlike exec(), so the focus can be set
  // next. The coroutine then sleeps until the dialog finishes, by cancel or by the submit
  // coroutine.
  built.dialog->open();
  name->lineEdit()->setFocus(Qt::OtherFocusReason);
  co_await core::widgets::dialogFinished(built.dialog);
}

QCoro::Task<> showChangePasswordDialog(QWidget* page) {
  auto* container = core::state::findScope(page);
  if (container == nullptr) {
    co_return;
  }
  const auto built = makeDialog(page, QStringLiteral("lock_reset"), text(page, "auth.change_password", "修改密码"),
                                text(page, "auth.change_password.confirm", "确认修改"),
                                QStringLiteral("auth_change_password_dialog"), false);
  auto* column = built.content->column();
  auto* current = secretField(built.content, QStringLiteral("auth_change_password_current"), QStringLiteral("lock_outline"),
                              text(page, "auth.current_password", "当前密码"));
  auto* next = secretField(built.content, QStringLiteral("auth_change_password_new"), QStringLiteral("lock"),
                           text(page, "auth.new_password_min_length", "新密码（至少 8 位）"));
  auto* confirm = secretField(built.content, QStringLiteral("auth_change_password_repeat"), QStringLiteral("lock"),
                              text(page, "auth.confirm_new_password", "确认新密码"));
  column->addWidget(current);
  column->addWidget(next);
  column->addWidget(confirm);

  QPointer<core::widgets::ResponsiveDialog> dialog(built.dialog);
  QObject::connect(built.confirm, &QPushButton::clicked, built.dialog, [dialog, container, current, next, confirm] {
    // The passwords are handed over as typed, without the trimming that the real-name form does. A
    // failed check posts its message and leaves the three fields filled for correction.
    if (const auto failure = auth::changePasswordInputFailure(current->text(), next->text(), confirm->text())) {
      feedback(*container).error(core::i18n::tr(container, failure->key, failure->fallback));
      return;
    }
    // Both hashes must be computed before the loop below empties the fields. After that the typed
    // passwords are gone from the form, even if the change is then refused.
    const QString oldHash = auth::hashPassword(current->text());
    const QString newHash = auth::hashPassword(next->text());
    for (auto* f : {current, next, confirm}) {
      f->clear();
    }
    submitPasswordChange(dialog, container, oldHash, newHash);
  });
  built.dialog->open();
  current->lineEdit()->setFocus(Qt::OtherFocusReason);
  co_await core::widgets::dialogFinished(built.dialog);
}

QCoro::Task<> showDeleteAccountDialog(QWidget* page, std::function<void()> onDeleted) {
  auto* container = core::state::findScope(page);
  if (container == nullptr) {
    co_return;
  }
  const auto built = makeDialog(page, QStringLiteral("warning_amber"), text(page, "auth.delete_account", "注销账户"),
                                text(page, "auth.delete_account.confirm", "确认注销"),
                                QStringLiteral("auth_delete_account_dialog"), true);
  auto* column = built.content->column();
  column->addWidget(noticeBox(built.content, QStringLiteral("auth_delete_account_warning"),
                              QStringLiteral("report_gmailerrorred"),
                              text(page, "auth.delete_account.warning_title", "此操作不可逆！"),
                              text(page, "auth.delete_account.warning_body",
                                   "注销后将永久删除：\n• 您的账户信息\n• 所有空间证书\n• 全部相关数据"),
                              true));
  auto* password = secretField(built.content, QStringLiteral("auth_delete_account_password"), QStringLiteral("lock_outline"),
                               text(page, "auth.delete_account.password_label", "输入密码确认"));
  auto* phrase = field(built.content, QStringLiteral("auth_delete_account_phrase"), QStringLiteral("warning_amber"),
                       text(page, "auth.delete_account.confirm_label", "输入 \"DELETE MY ACCOUNT\" 确认"));
  phrase->setPlaceholder(QString::fromLatin1(auth::kDeleteConfirmationPhrase));
  phrase->setNoSuggestions();
  column->addWidget(password);
  column->addWidget(phrase);

  QPointer<core::widgets::ResponsiveDialog> dialog(built.dialog);
  QPointer<BusyButton> confirm(built.confirm);
  // Shared by this coroutine, the click handler and submitDeletion. Shared ownership keeps the
  // flag valid for whichever of them finishes last; a reference to a local here could outlive this
  // frame.
  auto deleted = std::make_shared<bool>(false);
  QObject::connect(built.confirm, &QPushButton::clicked, built.dialog, [dialog, confirm, container, password, phrase, deleted] {
    // Stops a second click from sending a second deletion. The flag is set by hand below, in the
    // same handler, so the guard does not depend on when the notifier's loading state reaches the
    // button.
    if (confirm->isBusy()) {
      return;
    }
    if (const auto failure = auth::deleteAccountInputFailure(password->text(), phrase->text())) {
      feedback(*container).error(core::i18n::tr(container, failure->key, failure->fallback));
      return;
    }
    const QString hash = auth::hashPassword(password->text());
    password->clear();
    // The dialog stays until the node agent answers: closed earlier, a deletion that went through
    // would leave the page signed in to an account that no longer exists.
    confirm->setBusy(true);
    dialog->holdOpen(true);
    submitDeletion(dialog, container, hash, deleted);
  });
  built.dialog->open();
  password->lineEdit()->setFocus(Qt::OtherFocusReason);
  co_await core::widgets::dialogFinished(built.dialog);
  // The flag is still false after a cancel or a refused deletion, so the callback is skipped. An
  // empty std::function is tested too, since calling it would throw. The dialog may be destroyed
  // by now, so nothing here touches it.
  if (*deleted && onDeleted) {
    onDeleted();
  }
}

}  // namespace features::identity
