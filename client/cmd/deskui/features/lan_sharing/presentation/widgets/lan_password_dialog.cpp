#include "features/lan_sharing/presentation/widgets/lan_password_dialog.h"
#include "core/widgets/plain_text.h"

#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/utils/text_rules.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/responsive_dialog.h"
#include "features/lan_sharing/domain/network_models.h"
#include "features/lan_sharing/presentation/widgets/lan_visuals.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace features::lan_sharing {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

}  // namespace

QString lanPasswordProblem(const QWidget* context, const QString& password, const QString& confirmation) {
  const QString trimmed = core::utils::trimmed(password);
  if (trimmed.isEmpty()) return lanTr(context, "settings.lan.password_required", "请输入密码");
  if (trimmed.size() < 8) return lanTr(context, "settings.lan.password_min_length", "密码至少需要 8 个字符");
  if (password != confirmation) return lanTr(context, "settings.lan.password_mismatch", "两次输入的密码不一致");
  return {};
}

QCoro::Task<std::optional<QString>> LanPasswordDialog::show(QWidget* context, bool hasExistingPassword) {
  auto* form = new QWidget;
  auto* column = new QVBoxLayout(form);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  auto* password = new core::widgets::AppTextField(form);
  password->setKey(QStringLiteral("lan_password_field"));
  password->setLabel(lanTr(context, "settings.lan.password", "LAN 通道密码"));
  password->setLeadingIcon(QStringLiteral("lock"));
  password->setSecret(true, lanTr(context, "settings.lan.show_password", "显示密码"));
  auto* confirmation = new core::widgets::AppTextField(form);
  confirmation->setKey(QStringLiteral("lan_password_confirm_field"));
  confirmation->setLabel(lanTr(context, "settings.lan.password_confirm", "确认密码"));
  confirmation->setLeadingIcon(QStringLiteral("lock"));
  confirmation->setSecret(false);
  auto* problem = new QLabel(form);
  problem->setObjectName(QStringLiteral("lan_password_problem"));
  problem->setWordWrap(true);
  core::theme::setTextRole(problem, core::theme::TextRole::bodySmall);
  core::theme::setVariant(problem, "tone", "error");
  problem->hide();
  column->addWidget(password);
  column->addWidget(confirmation);
  column->addWidget(problem);
  auto* cancel = new QPushButton(lanTr(context, "common.cancel", "取消"));
  cancel->setObjectName(QStringLiteral("lan_password_cancel"));
  cancel->setProperty("variant", QStringLiteral("text"));
  cancel->setAutoDefault(false);
  auto* confirm = new QPushButton(lanTr(context, "common.confirm", "确定"));
  confirm->setObjectName(QStringLiteral("lan_password_confirm"));
  confirm->setProperty("variant", QStringLiteral("filled"));
  confirm->setAutoDefault(false);
  const QString title = hasExistingPassword ? lanTr(context, "settings.lan.change_password", "修改 LAN 通道密码")
                                            : lanTr(context, "settings.lan.set_password", "设置 LAN 通道密码");
  core::widgets::ResponsiveDialog::Options options;
  options.title = core::widgets::dialogTitleRow(QStringLiteral("lock"), title);
  options.content = form;
  options.actions = {cancel, confirm};
  options.semanticLabel = title;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(options));
  dialog->setObjectName(QStringLiteral("lan_password_dialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(dialog, context);
  auto result = std::make_shared<std::optional<QString>>();
  const auto accept = [dialog, password, confirmation, problem, result] {
    const QString text = lanPasswordProblem(dialog, password->text(), confirmation->text());
    if (!text.isEmpty()) {
      core::widgets::setPlainText(problem, text);
      problem->show();
      return;
    }
    *result = core::utils::trimmed(password->text());
    // The fields do not keep the secret once it was taken.
    password->clear();
    confirmation->clear();
    dialog->done(core::widgets::AppDialog::kConfirmed);
  };
  QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog, password, confirmation] {
    password->clear();
    confirmation->clear();
    dialog->reject();
  });
  QObject::connect(confirm, &QPushButton::clicked, dialog, accept);
  QObject::connect(confirmation, &core::widgets::AppTextField::returnPressed, dialog, accept);
  dialog->open();
  password->lineEdit()->setFocus(Qt::OtherFocusReason);
  (void)co_await core::widgets::dialogFinished(dialog);
  co_return *result;
}

LanSetupPrompt::LanSetupPrompt(bool hasPassword, bool lanEnabled, bool capabilityEnabled, QString featureName, QString scope,
                               std::function<void(LanSetupPromptAction)> onAction, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("lan_setup_prompt"));
  if (!hasPassword) {
    step_ = LanSetupPromptAction::setPassword;
  } else if (!lanEnabled) {
    step_ = LanSetupPromptAction::enableLan;
  } else if (!capabilityEnabled) {
    step_ = LanSetupPromptAction::enableCapability;
  }
  if (!step_) {
    hide();
    return;
  }
  QString title;
  QString text;
  QString button;
  QString icon;
  switch (*step_) {
    case LanSetupPromptAction::setPassword:
      title = lanTr(this, "lan.setup.password_title", "设置全局 LAN 密码");
      text = lanTr(this, "lan.setup.password_text", "{feature}复用设置页的 LAN 通道密码，不会创建另一套密码。",
                   {{"feature", featureName}});
      button = lanTr(this, "lan.setup.password_button", "设置密码");
      icon = QStringLiteral("lock");
      break;
    case LanSetupPromptAction::enableLan:
      title = lanTr(this, "lan.setup.enable_title", "开启全局 LAN 通道");
      text = lanTr(this, "lan.setup.enable_text", "{feature}建立在全局 LAN 通道上；关闭时无法发现和连接其他节点。",
                   {{"feature", featureName}});
      button = lanTr(this, "lan.setup.enable_button", "开启通道");
      icon = QStringLiteral("lan");
      break;
    case LanSetupPromptAction::enableCapability:
      title = lanTr(this, "lan.setup.capability_title", "开启{feature}", {{"feature", featureName}});
      text = lanTr(this, "lan.setup.capability_text", "当前节点尚未开放{feature}能力；开启后只影响{scope}。",
                   {{"feature", featureName}, {"scope", scope}});
      button = lanTr(this, "lan.setup.capability_button", "开启同步");
      icon = QStringLiteral("sync");
      break;
  }
  auto* card = new QFrame(this);
  card->setObjectName(QStringLiteral("lan_setup_prompt_card"));
  styleLanCard(
      card, [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).infoBackground); },
      [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).infoBorder); }, 10);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(card);
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(10);
  row->addWidget(lanIcon(card, icon, 20, [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).info); }),
                 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* titleLabel = core::widgets::plainLabel(title, card);
  core::theme::setTextRole(titleLabel, core::theme::TextRole::titleSmall);
  auto* textLabel = plainLabel(card, text);
  textLabel->setWordWrap(true);
  core::theme::setTextRole(textLabel, core::theme::TextRole::bodySmall);
  texts->addWidget(titleLabel);
  texts->addWidget(textLabel);
  row->addLayout(texts, 1);
  auto* action = lanPushButton(card, QStringLiteral("lan_setup_prompt_action"), button, QString(), "tonal");
  const auto chosen = *step_;
  connect(action, &QPushButton::clicked, this, [onAction, chosen] {
    if (onAction) onAction(chosen);
  });
  row->addWidget(action, 0, Qt::AlignVCenter);
}

LanSecurityNoticeCard::LanSecurityNoticeCard(QString notice, bool hasPassword, std::function<void()> onSetPassword,
                                             QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("lan_security_notice"));
  const auto tone = lanSecurityTone(notice, hasPassword);
  const LanColorOf accent = [tone](const QWidget* w) {
    const auto& s = ThemeContextX::statusVisual(w);
    return toQColor(tone == LanSecurityTone::warning ? s.warning : tone == LanSecurityTone::secure ? s.success : s.info);
  };
  auto* card = new QFrame(this);
  card->setObjectName(QStringLiteral("lan_security_notice_card"));
  styleLanCard(
      card,
      [tone](const QWidget* w) {
        const auto& s = ThemeContextX::statusVisual(w);
        return toQColor(tone == LanSecurityTone::warning  ? s.warningBackground
                        : tone == LanSecurityTone::secure ? s.successBackground
                                                          : s.infoBackground);
      },
      [tone](const QWidget* w) {
        const auto& s = ThemeContextX::statusVisual(w);
        return toQColor(tone == LanSecurityTone::warning  ? s.warningBorder
                        : tone == LanSecurityTone::secure ? s.successBorder
                                                          : s.infoBorder);
      },
      12, 1.5);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(16, 8, 16, 8);
  outer->addWidget(card);
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(12);
  const QString icon = tone == LanSecurityTone::warning  ? QStringLiteral("warning")
                       : tone == LanSecurityTone::secure ? QStringLiteral("shield")
                                                         : QStringLiteral("info");
  row->addWidget(lanIcon(card, icon, 24, accent), 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(4);
  const QString title = tone == LanSecurityTone::warning  ? lanTr(this, "lan.security_warning", "安全警告")
                        : tone == LanSecurityTone::secure ? lanTr(this, "lan.security_status", "安全状态")
                                                          : lanTr(this, "lan.tip", "提示");
  auto* titleLabel = core::widgets::plainLabel(title, card);
  titleLabel->setObjectName(QStringLiteral("lan_security_notice_title"));
  core::theme::setTextRole(titleLabel, core::theme::TextRole::titleSmall);
  core::theme::onThemeChange(titleLabel, [titleLabel, accent] {
    titleLabel->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(accent(titleLabel).name()));
  });
  auto* text = plainLabel(card, notice);
  text->setWordWrap(true);
  core::theme::setTextRole(text, core::theme::TextRole::bodyMedium);
  column->addWidget(titleLabel);
  column->addWidget(text);
  if (tone == LanSecurityTone::warning) {
    column->addSpacing(12);
    auto* button = lanPushButton(card, QStringLiteral("lan_security_set_password"),
                                 lanTr(this, "lan.set_password_now", "立即设置密码"), QStringLiteral("lock"), "tonal",
                                 [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).warningText); });
    button->setEnabled(static_cast<bool>(onSetPassword));
    core::theme::onThemeChange(button, [button, accent] {
      button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; }")
                                .arg(accent(button).name(), toQColor(ThemeContextX::statusVisual(button).warningText).name()));
    });
    if (onSetPassword) connect(button, &QPushButton::clicked, this, onSetPassword);
    column->addWidget(button, 0, Qt::AlignLeft);
  }
  row->addLayout(column, 1);
}

}  // namespace features::lan_sharing
