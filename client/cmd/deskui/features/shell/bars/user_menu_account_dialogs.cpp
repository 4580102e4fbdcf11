/*
 * Runs the account flows behind the user menu as coroutines: logging in, switching accounts,
 * listing and deleting the profiles kept on this machine, and unbinding the device.
 * showProfileManager builds rows whose delete buttons start deleteLocalProfile, which closes the
 * manager once the deletion succeeds. The window may vanish during a wait, so flows that go on
 * afterwards hold it in a QPointer and stop when it is gone. The container is passed by reference,
 * and the login callback and the profile load check its liveness token before they use it late.
 */
#include "features/shell/bars/user_menu_account_dialogs.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/feedback/caught_failure.h"
#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/plain_text.h"
#include "features/account/auth/domain/auth_notifier.h"
#include "features/account/auth/domain/auth_providers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::shell {

namespace {

using core::i18n::tr;
using core::state::ProviderContainer;

const core::log::TaggedLogger& accountLog() {
  static const core::log::TaggedLogger log(QStringLiteral("UserMenu"));
  return log;
}

// Holds the last manager opened. As a QPointer it reads null once the dialog has been deleted on
// close, and it is returned by reference so that showProfileManager can store into it.
QPointer<core::widgets::ResponsiveDialog>& managerSlot() {
  static QPointer<core::widgets::ResponsiveDialog> dialog;
  return dialog;
}

// Hands out a copy of the current table, or nothing, so texts built from one result stay in one
// language even if the setting changes during a wait.
std::optional<core::i18n::I18nService> tableOf(ProviderContainer& container) {
  return container.read(core::i18n::effectiveI18nProvider);
}

core::feedback::AppFeedbackNotifier& feedback(ProviderContainer& container) {
  return container.read(core::feedback::appFeedbackProvider.notifier());
}

QLabel* dialogTitle(const QString& text) {
  auto* title = core::widgets::plainLabel(text);
  title->setWordWrap(true);
  core::theme::setTextRole(title, core::theme::TextRole::titleLarge);
  return title;
}

QPushButton* dialogButton(const QString& text, const char* variant, const QString& key = {}) {
  // Qt reads an ampersand in a button's text as a shortcut mark; escaping keeps it as a character,
  // which matters for translated text.
  auto* button = new QPushButton(core::widgets::escapeMnemonics(text));
  button->setProperty("variant", QString::fromLatin1(variant));
  // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
  // one the user did not choose.
  button->setAutoDefault(false);
  button->setCursor(Qt::PointingHandCursor);
  if (!key.isEmpty()) {
    core::debug::applyDebugKey(button, key);
  }
  return button;
}

// One line of the profile manager: icon, name over the secondary label, delete button.
QWidget* profileRow(QWidget* dialog, ProviderContainer& container, const auth::LocalProfileSummary& profile,
                    const std::optional<core::i18n::I18nService>& table) {
  auto* row = new QWidget();
  core::debug::applyDebugKey(row, core::debug::MCPDebugKeys::userMenuProfile(profile.profileId));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::sm));
  layout->setSpacing(Spacing::lg);
  auto* icon = new QLabel(row);
  // The icon is drawn in a fixed colour, so it has to be made again when the theme changes.
  core::theme::onThemeChange(icon, [icon] {
    core::theme::MaterialIcons::setOn(icon, QStringLiteral("account_circle"), 32,
                                      core::theme::toQColor(core::theme::ThemeContextX::scheme(icon).primary));
  });
  layout->addWidget(icon);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(Spacing::xxs);
  const QString name = profileDisplayName(profile, table);
  auto* title = new core::widgets::ElidedText(name, row);
  title->setTextRole(core::theme::TextRole::bodyLarge);
  auto* secondary = new core::widgets::ElidedText(profileSecondaryLabel(profile, table), row);
  secondary->setTextRole(core::theme::TextRole::bodySmall);
  secondary->setColorOf([](const QWidget* w) {
    return core::theme::toQColor(core::theme::ThemeContextX::scheme(w).onSurfaceVariant);
  });
  texts->addWidget(title);
  texts->addWidget(secondary);
  layout->addLayout(texts, 1);
  auto* remove = new QToolButton(row);
  remove->setProperty("variant", QStringLiteral("icon"));
  remove->setAutoRaise(true);
  remove->setCursor(Qt::PointingHandCursor);
  const QString tip = tr(table, QStringLiteral("user_menu.delete_profile.tooltip"),
                         QString::fromUtf8("删除 {name} 的本机数据"), {{QStringLiteral("name"), name}});
  core::debug::applyDebugKey(remove, core::debug::MCPDebugKeys::userMenuDeleteProfile(profile.profileId));
  core::widgets::setPlainToolTip(remove, tip);
  remove->setAccessibleName(tip);
  // The account in use cannot be deleted from here; its row stays listed with the button disabled.
  remove->setEnabled(!profile.active);
  core::theme::onThemeChange(remove, [remove] {
    remove->setIcon(core::theme::MaterialIcons::icon(
        QStringLiteral("delete_outline"), core::theme::toQColor(core::theme::ThemeContextX::statusVisual(remove).error), 20));
  });
  layout->addWidget(remove);
  // A click can come long after showProfileManager has returned and its profile list is gone, so
  // the handler keeps its own copy of the profile and a guarded pointer to the dialog.
  QPointer<QWidget> dialogGuard(dialog);
  const auto copy = profile;
  QObject::connect(remove, &QToolButton::clicked, row, [dialogGuard, &container, copy] {
    if (dialogGuard) {
      // The returned task is dropped: a QCoro task starts at once and runs on without being
      // awaited.
      deleteLocalProfile(dialogGuard, container, copy);
    }
  });
  return row;
}

}  // namespace

// Takes the display name, then the email, then a general label, skipping what is blank after
// trimming. A display name of two spaces with an email set gives the email.
QString profileDisplayName(const auth::LocalProfileSummary& profile, const std::optional<core::i18n::I18nService>& table) {
  const QString name = profile.displayName.trimmed();
  if (!name.isEmpty()) {
    return name;
  }
  const QString email = profile.email.trimmed();
  if (!email.isEmpty()) {
    return email;
  }
  return tr(table, QStringLiteral("user_menu.profile.this_account"), QString::fromUtf8("此账号"));
}

// The active profile is marked as current whatever else is known about it. For the others the
// email is shown unless it already serves as the name: a profile with a blank display name has its
// email on the first line, so the second falls back to the local data label instead of repeating
// it.
QString profileSecondaryLabel(const auth::LocalProfileSummary& profile,
                              const std::optional<core::i18n::I18nService>& table) {
  if (profile.active) {
    return tr(table, QStringLiteral("user_menu.profile.current"), QString::fromUtf8("当前账号"));
  }
  const QString email = profile.email.trimmed();
  if (!email.isEmpty() && email != profileDisplayName(profile, table)) {
    return tr(table, QStringLiteral("user_menu.profile.email"), QString::fromUtf8("邮箱：{email}"),
              {{QStringLiteral("email"), email}});
  }
  return tr(table, QStringLiteral("user_menu.profile.local_data"), QString::fromUtf8("本机账号数据"));
}

core::widgets::ResponsiveDialog* openProfileManagerDialog() { return managerSlot().data(); }

QCoro::Task<> showLoginDialog(QWidget* context, ProviderContainer& container, auth::AuthLoginDialogOpener open) {
  // Without an opener there is no dialog to show, so this ends quietly and no login takes place.
  if (!open) {
    co_return;
  }
  const auto alive = container.liveness();
  auth::AuthLoginDialogOptions options;
  // The dialog's own success message is turned off because onSuccess announces the result itself.
  options.announceSuccess = false;
  // The callback holds the container by reference; the liveness token tells it whether that
  // reference still stands when the login succeeds.
  options.onSuccess = [&container, alive] {
    if (!alive.expired()) {
      (void)auth::announceLoginResult(container);
    }
  };
  co_await open(context, std::move(options));
}

QCoro::Task<> switchAccountWithReauthentication(QWidget* context, ProviderContainer& container,
                                                auth::AuthLoginDialogOpener open) {
  QPointer<QWidget> guard(context);
  auto& notifier = container.read(auth::authNotifierProvider.notifier());
  const bool ok = co_await notifier.logout({.mode = auth::LogoutMode::switchAccount});
  // Tested before the result: with the window gone, neither the login dialog nor a failure message
  // is shown.
  if (!guard) {
    co_return;
  }
  // The login dialog opens only after a successful logout. On failure the notice is built from the
  // auth state as it stands after the attempt.
  if (ok) {
    co_await showLoginDialog(guard, container, std::move(open));
    co_return;
  }
  core::feedback::postFailure(feedback(container),
                              auth::authFailureNotice(container.read(auth::authNotifierProvider),
                                                      tr(tableOf(container), QStringLiteral("auth.logout_failed"),
                                                         QString::fromUtf8("退出失败，请重试"))));
}

QCoro::Task<> showProfileManager(QWidget* context, ProviderContainer& container) {
  QPointer<QWidget> guard(context);
  // A press after a failed load is the retry.
  if (const auto held = container.read(auth::localProfilesProvider); held.hasError() && !held.isLoading()) {
    // Drops a failure that has settled. A load already under way is left to run, and the read
    // below waits for it.
    container.invalidate(auth::localProfilesProvider);
  }
  const auto alive = container.liveness();
  std::optional<auth::ListProfilesResult> loaded;
  std::exception_ptr failure;
  // The exception is stored rather than handled in the catch block, so the check on window and
  // container comes before anything is reported, and a thrown failure shares its log line with a
  // refused load.
  try {
    loaded = co_await container.read(auth::localProfilesProvider.future());
  } catch (...) {
    failure = std::current_exception();
  }
  if (!guard || alive.expired()) {
    co_return;
  }
  const auto table = tableOf(container);
  // failure has to be tested first: when the load threw, loaded is empty and must not be
  // dereferenced.
  if (failure || !loaded->success) {
    // Opened on what could not be read, the manager would say this machine holds no account data.
    accountLog().w(QStringLiteral("读取本机账号失败"),
                   failure ? std::optional(core::log::LogError::of(failure)) : std::nullopt);
    if (failure) {
      const auto caught = core::feedback::caughtFailure(table, failure);
      core::feedback::postFailure(feedback(container),
                                  caught.told(tr(table, QStringLiteral("user_menu.manage_profiles.load_failed"),
                                                 QString::fromUtf8("无法读取本机账号，未打开管理：{error}"),
                                                 {{QStringLiteral("error"), caught.text}})));
    } else {
      feedback(container).error(tr(table, QStringLiteral("user_menu.manage_profiles.load_refused"),
                                   QString::fromUtf8("无法读取本机账号，未打开管理")),
                                std::nullopt, std::nullopt, std::nullopt, core::feedback::AppFeedbackDataState::unchanged,
                                core::feedback::AppFeedbackRetryState::userRetryAvailable);
      // A refusal arrives as an ordinary value with success unset, so the hasError test at the top
      // would not catch it on the next press. Dropping it here makes that press load again.
      container.invalidate(auth::localProfilesProvider);
    }
    co_return;
  }
  const auto& result = *loaded;
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  auto* cancelHolder = dialogButton(tr(table, QStringLiteral("common.close"), QString::fromUtf8("关闭")), "text",
                                    QStringLiteral("user_menu_profiles_close"));

  core::widgets::ResponsiveDialog::Options o;
  o.title = dialogTitle(tr(table, QStringLiteral("user_menu.manage_profiles"), QString::fromUtf8("管理本机账号")));
  o.content = content;
  o.actions = {cancelHolder};
  // The dialog is made before the rows because their delete buttons need a pointer to it; content
  // is already handed over and is filled through column afterwards.
  auto* dialog = new core::widgets::ResponsiveDialog(guard, std::move(o));
  dialog->setObjectName(QStringLiteral("user_menu_profile_manager"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Failures have left the function above, so an empty list means a successful read that found no
  // profiles.
  if (result.profiles.isEmpty()) {
    auto* empty = new QLabel(
        tr(table, QStringLiteral("user_menu.manage_profiles.empty"), QString::fromUtf8("本机暂无账号数据")), content);
    empty->setObjectName(QStringLiteral("user_menu_profiles_empty"));
    empty->setProperty("tone", QStringLiteral("secondary"));
    column->addWidget(empty);
  } else {
    for (const auto& profile : result.profiles) {
      column->addWidget(profileRow(dialog, container, profile, table));
    }
  }
  QObject::connect(cancelHolder, &QPushButton::clicked, dialog,
                   [dialog] { dialog->done(core::widgets::AppDialog::kCancelled); });
  managerSlot() = dialog;
  // open() returns at once, so this coroutine ends while the dialog is still on screen. From then
  // on the row handlers carry the work, and the dialog deletes itself on close.
  dialog->open();
}

// Takes the profile by value so that the coroutine owns it across its waits. The user confirms by
// typing the name, the auth notifier does the deletion, and the outcome goes to app feedback.
QCoro::Task<> deleteLocalProfile(QWidget* managerDialog, ProviderContainer& container,
                                 auth::LocalProfileSummary profile) {
  QPointer<QWidget> guard(managerDialog);
  const auto table = tableOf(container);
  const QString name = profileDisplayName(profile, table);
  core::widgets::AppDialog::NamedDangerOptions options;
  options.cancelLabel = tr(table, QStringLiteral("common.cancel"), QString::fromUtf8("取消"));
  options.confirmLabel = tr(table, QStringLiteral("common.delete"), QString::fromUtf8("删除"));
  // The name to be typed is the one the row shows, so for a profile without a display name it is
  // the email, or the general label if that is blank too.
  auto* ask = core::widgets::AppDialog::confirmNamedDanger(
      managerDialog, tr(table, QStringLiteral("user_menu.delete_profile.title"), QString::fromUtf8("删除本机账号数据")),
      tr(table, QStringLiteral("user_menu.delete_profile.message"),
         QString::fromUtf8("将删除「{name}」的本机数据目录、证书、索引和缓存。"), {{QStringLiteral("name"), name}}),
      name,
      tr(table, QStringLiteral("common.type_name_to_confirm"), QString::fromUtf8("输入“{name}”以确认"),
         {{QStringLiteral("name"), name}}),
      core::debug::MCPDebugKeys::userMenuDeleteProfileNameInput(profile.profileId), options);
  ask->setObjectName(QStringLiteral("user_menu_delete_profile_confirm"));
  const auto answer = core::widgets::AppDialog::resultOf(co_await core::widgets::dialogFinished(ask));
  // An empty answer counts as a no, just like false. A manager that has gone in the meantime also
  // stops the flow before anything is deleted.
  if (answer != std::optional<bool>(true) || !guard) {
    co_return;
  }
  auto& notifier = container.read(auth::authNotifierProvider.notifier());
  const auto result = co_await notifier.deleteLocalProfile(profile.profileId);
  if (!guard) {
    co_return;
  }
  if (result.success) {
    feedback(container).success(result.message);
    // The rows were built once and would still list the deleted profile, so the manager is closed;
    // after a failure it stays open for another try. The cast is needed because the guard holds a
    // plain QWidget.
    if (auto* dialog = qobject_cast<QDialog*>(guard.data())) {
      dialog->done(core::widgets::AppDialog::kConfirmed);
    }
  } else {
    core::feedback::postFailure(feedback(container), auth::authFailureNotice(result));
  }
}

// Asks first, then unbinds this device through the auth notifier and reports success or failure,
// provided the window that started it still exists.
QCoro::Task<> confirmUnbindDevice(QWidget* context, ProviderContainer& container) {
  QPointer<QWidget> guard(context);
  const auto table = tableOf(container);
  auto* message = new QLabel(tr(table, QStringLiteral("user_menu.unbind_device.confirm_message"),
                                QString::fromUtf8("解绑会联网吊销此设备的身份及其持有的空间叶证书，并清除本机保存的身份材料。"
                                                  "解绑后需要重新登录才能继续使用账号功能。")));
  message->setWordWrap(true);
  auto* cancel = dialogButton(tr(table, QStringLiteral("common.cancel"), QString::fromUtf8("取消")), "text",
                              QStringLiteral("user_menu_unbind_cancel"));
  auto* confirm = dialogButton(tr(table, QStringLiteral("user_menu.unbind_device.action"), QString::fromUtf8("解绑")),
                               "filled", QStringLiteral("user_menu_unbind_confirm"));
  core::widgets::setDialogActionRole(confirm, core::widgets::DialogActionRole::destructive);
  core::widgets::ResponsiveDialog::Options o;
  o.title = dialogTitle(tr(table, QStringLiteral("user_menu.unbind_device"), QString::fromUtf8("解绑此设备")));
  o.content = message;
  o.actions = {cancel, confirm};
  // No wait has happened yet, so context can be used directly here; after the waits below the code
  // goes through guard.
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(o));
  dialog->setObjectName(QStringLiteral("user_menu_unbind_dialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(core::widgets::AppDialog::kCancelled); });
  // The codes given to done() are what resultOf turns into the answer after the wait, and the
  // unbinding goes ahead on true alone.
  QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog] { dialog->done(core::widgets::AppDialog::kConfirmed); });
  dialog->open();
  const auto answer = core::widgets::AppDialog::resultOf(co_await core::widgets::dialogFinished(dialog));
  // Nothing has been changed up to this point, so a cancel, a dismissed dialog or a vanished
  // window leaves the device bound.
  if (answer != std::optional<bool>(true) || !guard) {
    co_return;
  }
  auto& notifier = container.read(auth::authNotifierProvider.notifier());
  const auto result = co_await notifier.unbindCurrentDevice();
  if (!guard) {
    co_return;
  }
  if (result.success) {
    feedback(container).success(result.message);
  } else {
    core::feedback::postFailure(feedback(container), auth::authFailureNotice(result));
  }
}

}  // namespace features::shell
