/*
 * Asks for a password twice and gives the trimmed text back to the awaiting caller. show builds
 * the form, opens the dialog and suspends until it has finished; meanwhile submit runs
 * lanPasswordRefusal and closes the dialog only when nothing is refused. The outcome travels in a
 * shared optional that submit alone writes, so any other way of closing leaves it empty. At the
 * end the order matters: the result is stored, then done() is called, then the finished handler
 * empties the fields. pushNetworkLocation stands apart and hands a location to the nearest
 * navigation shell's router.
 */
#include "features/settings/presentation/network/lan_password_dialog.h"

#include "core/router/navigation_shell.h"
#include "core/router/router.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/utils/text_rules.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/field_enter.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"
#include "core/widgets/themed_parts.h"
#include "features/settings/presentation/network/network_visuals.h"
#include "features/settings/presentation/settings_text.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::settings {

// Trims before measuring, so outer spaces do not count: "  abc1234  " has 11 characters but only 7
// after trimming and is refused as too short. "abcd1234" confirmed by "abcd1234 " passes.
QString lanPasswordRefusal(const QWidget* context, const QString& password, const QString& confirmation) {
  const QString typed = core::utils::trimmed(password);
  // Tested before the length, so a blank or all-space entry asks for a password instead of naming
  // the minimum.
  if (typed.isEmpty()) return settings::tr(context, "settings.lan.password_required", "请输入密码");
  if (typed.size() < 8) return settings::tr(context, "settings.lan.password_min_length", "密码至少需要 8 个字符");
  if (core::utils::trimmed(confirmation) != typed) {
    return settings::tr(context, "settings.lan.password_mismatch", "两次输入的密码不一致");
  }
  // A default QString is empty, which is what submit tests for to go ahead.
  return {};
}

// hasExistingPassword changes only the wording of the label, the title and the confirm button; the
// checks and the result are the same in both cases.
QCoro::Task<std::optional<QString>> LanPasswordDialog::show(QWidget* context, bool hasExistingPassword) {
  auto* form = new QWidget;
  auto* column = new QVBoxLayout(form);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::mdPlus);
  auto* info = core::widgets::plainLabel(
      settings::tr(context, "settings.lan.password_desc", "局域网内所有设备需要使用相同的全局 LAN 密码，才能互相发现并共享资源。"), form);
  info->setObjectName(QStringLiteral("lan_password_info"));
  info->setWordWrap(true);
  info->setContentsMargins(Insets::symmetric(Spacing::mdPlus, Spacing::md));
  styleNetworkBox(info, NetworkTone::primary, 8);
  column->addWidget(info);
  auto* password = new core::widgets::AppTextField(form);
  password->setKey(QStringLiteral("lan_password_field"));
  password->setLabel(hasExistingPassword ? settings::tr(context, "settings.lan.new_password", "新密码")
                                         : settings::tr(context, "settings.lan.share_password", "共享密码"));
  password->setPlaceholder(settings::tr(context, "settings.lan.password_hint", "输入共享密码"));
  password->setSecret(false);
  auto* problem = new QLabel(form);
  problem->setObjectName(QStringLiteral("lan_password_problem"));
  problem->setWordWrap(true);
  core::theme::setTextRole(problem, core::theme::TextRole::bodySmall);
  core::theme::setVariant(problem, "tone", "error");
  // Hidden until submit has a refusal to show; either field's next edit hides it again.
  problem->hide();
  auto* confirmation = new core::widgets::AppTextField(form);
  confirmation->setKey(QStringLiteral("lan_password_confirm_field"));
  confirmation->setLabel(settings::tr(context, "settings.lan.confirm_password", "确认密码"));
  confirmation->setPlaceholder(settings::tr(context, "settings.lan.confirm_password_hint", "再次输入密码"));
  confirmation->setSecret(false);
  // One show/hide button for both fields.
  auto* visibility =
      core::widgets::themedIconButton(form, QStringLiteral("lan_password_visibility"), QStringLiteral("visibility"),
                                      core::theme::IconSize::lg, networkColor(NetworkTone::primary));
  core::widgets::setTipAndName(visibility, settings::tr(context, "settings.lan.toggle_visibility", "切换显示"));
  visibility->setCheckable(true);
  // Both fields take their state from the button's checked value instead of flipping their own, so
  // they cannot drift apart.
  QObject::connect(visibility, &QToolButton::toggled, form, [visibility, password, confirmation](bool shown) {
    password->setTextHidden(!shown);
    confirmation->setTextHidden(!shown);
    // The eye shows what a press does next.
    core::widgets::setThemedIcon(visibility, shown ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                                 networkColor(NetworkTone::primary), core::theme::IconSize::lg);
  });
  auto* passwordRow = new QHBoxLayout;
  passwordRow->addWidget(password, 1);
  passwordRow->addWidget(visibility, 0, Qt::AlignBottom);
  passwordRow->setSpacing(Spacing::xs);
  column->addLayout(passwordRow);
  column->addWidget(problem);
  column->addWidget(confirmation);
  auto* cancel = new QPushButton(settings::tr(context, "common.cancel", "取消"));
  cancel->setObjectName(QStringLiteral("lan_password_cancel"));
  cancel->setProperty("variant", QStringLiteral("text"));
  // Inside a QDialog push buttons are auto-default, and Enter in a field could then press one.
  // Turning it off on both buttons leaves Enter to the field handlers below.
  cancel->setAutoDefault(false);
  auto* confirm = new QPushButton(hasExistingPassword ? settings::tr(context, "settings.lan.password_change", "修改密码")
                                                      : settings::tr(context, "settings.lan.password_set", "设置密码"));
  confirm->setObjectName(QStringLiteral("lan_password_confirm"));
  confirm->setProperty("variant", QStringLiteral("filled"));
  confirm->setAutoDefault(false);
  // The icon is drawn in a fixed colour, so a theme change has to build it again from the new
  // scheme.
  core::theme::onThemeChange(confirm, [confirm] {
    confirm->setIcon(core::theme::MaterialIcons::icon(
        QStringLiteral("check"), core::theme::toQColor(core::theme::ThemeContextX::scheme(confirm).onPrimary), 18));
  });
  const QString title = hasExistingPassword ? settings::tr(context, "settings.lan.password_change_title", "修改全局 LAN 密码")
                                            : settings::tr(context, "settings.lan.password_set_title", "设置全局 LAN 密码");
  core::widgets::ResponsiveDialog::Options options;
  options.title = core::widgets::dialogTitleRow(QStringLiteral("lock"), title);
  options.content = form;
  options.actions = {cancel, confirm};
  options.semanticLabel = title;
  options.barrierDismissible = true;
  options.scrollable = true;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(options));
  dialog->setObjectName(QStringLiteral("lan_password_dialog"));
  // The dialog deletes itself once closed, so its fields cannot be read after the wait below;
  // anything needed later must live outside it.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(dialog, context);
  // Shared between this coroutine and the copies of submit held by the connections, so the value
  // outlives the dialog. It starts as no password.
  auto result = std::make_shared<std::optional<QString>>();
  const auto clearError = [problem](const QString&) { problem->hide(); };
  QObject::connect(password, &core::widgets::AppTextField::textEdited, problem, clearError);
  QObject::connect(confirmation, &core::widgets::AppTextField::textEdited, problem, clearError);
  // Serves both the confirm button and Enter in the confirmation. On a refusal it returns without
  // closing, so the typed text stays and can be corrected.
  const auto submit = [dialog, password, confirmation, problem, result] {
    // Checks the current text of both fields on each attempt. The dialog serves as translation
    // context because this runs long after the form was built.
    const QString refusal = lanPasswordRefusal(dialog, password->text(), confirmation->text());
    if (!refusal.isEmpty()) {
      core::widgets::setPlainText(problem, refusal);
      problem->show();
      return;
    }
    *result = core::utils::trimmed(password->text());
    // Must come after the result is stored: done() emits finished, whose handler clears the
    // password field that the result is read from.
    dialog->done(core::widgets::AppDialog::kConfirmed);
  };
  QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });
  QObject::connect(confirm, &QPushButton::clicked, dialog, submit);
  // Enter in the password goes on to its confirmation; only Enter there submits.
  core::widgets::keepEnterInField(password->lineEdit());
  core::widgets::keepEnterInField(confirmation->lineEdit());
  QObject::connect(password, &core::widgets::AppTextField::returnPressed, confirmation,
                   [confirmation] { confirmation->lineEdit()->setFocus(Qt::TabFocusReason); });
  QObject::connect(confirmation, &core::widgets::AppTextField::returnPressed, dialog, submit);
  // The secret does not stay in the fields once the dialog is over, however it ends.
  QObject::connect(dialog, &QDialog::finished, password, [password, confirmation] {
    password->clear();
    confirmation->clear();
  });
  // open() returns at once, unlike exec(), so the event loop keeps running while the coroutine
  // waits.
  dialog->open();
  password->lineEdit()->setFocus(Qt::OtherFocusReason);
  (void)co_await core::widgets::dialogFinished(dialog);
  // Touches only the shared result, since the dialog and its fields may be gone by now. Cancel and
  // dismissal never reach the assignment in submit, so they return nullopt.
  co_return *result;
}

// Starts at context itself and climbs through its parents; a null context ends the walk at once.
void pushNetworkLocation(const QWidget* context, const QString& location) {
  for (const QWidget* at = context; at != nullptr; at = at->parentWidget()) {
    if (const auto* shell = qobject_cast<const core::router::NavigationShell*>(at)) {
      // The nearest shell ends the search even when it has no router; outer shells are not tried.
      if (auto* router = shell->router()) router->push(location);
      return;
    }
  }
}

}  // namespace features::settings
