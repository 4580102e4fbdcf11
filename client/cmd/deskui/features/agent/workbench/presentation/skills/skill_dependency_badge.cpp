/*
 * Shows what a skill's dependency inspection found, first as a small tinted button and then, on a
 * click, as a dialog with one row per dependency. The badge keeps the latest inspection and hands
 * the dialog a copy, so a later verdict on the badge does not change a dialog already open.
 * Installs run through one callback passed from badge to dialog; while it is awaited, installing_
 * holds the dependency's id and refresh() derives the state of the buttons from it. The dialog
 * finds its buttons again by object name, so the names given while the rows are built are part of
 * the logic.
 */
#include "features/agent/workbench/presentation/skills/skill_dependency_badge.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/settings_page_parts.h"
#include "core/widgets/themed_parts.h"
#include "features/notification/domain/resource_access_list.h"
#include "features/agent/workbench/presentation/skills/skill_picker_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {
namespace parts = core::widgets::settings_parts;
using core::theme::ThemeContextX;
using core::theme::toQColor;
namespace {

// Keys are plain ASCII, but the fallbacks are Chinese literals and must be read as UTF-8; reading
// them as Latin-1 would garble the text.
QString lookup(const QWidget* context, const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// Joined with the slug of a dependency id, this names an install button. The row builder, the
// click wiring and refresh() all depend on the same name, so change them together.
const QString kInstallPrefix = QStringLiteral("llm_skill_dependency_install_");

}  // namespace

QString skillDependencyReasonLabel(const QWidget* context, SkillDependencyReason reason) {
  // There is no default branch, so the compiler can warn when a new reason has no label here.
  switch (reason) {
    case SkillDependencyReason::none: return lookup(context, "skill.dependency.reason.ready", "依赖已满足");
    case SkillDependencyReason::invalidDeclaration: return lookup(context, "skill.dependency.reason.invalid", "依赖声明无效");
    case SkillDependencyReason::toolUnavailable: return lookup(context, "skill.dependency.reason.tool", "所需工具不可用");
    case SkillDependencyReason::mcpServerUnavailable:
      return lookup(context, "skill.dependency.reason.mcp_server", "所需 MCP 服务尚未安装或已停用");
    case SkillDependencyReason::mcpToolUnavailable:
      return lookup(context, "skill.dependency.reason.mcp_tool", "所需 MCP 工具不可用");
    case SkillDependencyReason::runtimeUnavailable:
      return lookup(context, "skill.dependency.reason.runtime", "所需运行时不可用");
    case SkillDependencyReason::resourceMissing: return lookup(context, "skill.dependency.reason.resource", "所需资源缺失");
    case SkillDependencyReason::resourceDigestMismatch:
      return lookup(context, "skill.dependency.reason.digest", "资源内容与声明不一致");
    case SkillDependencyReason::secretRequired:
      return lookup(context, "skill.dependency.reason.secret", "需要通过安全输入配置 Secret");
  }
  // Reached when the value matches no enumerator, for example a number cast from a newer peer; it
  // then reads as an invalid declaration.
  return lookup(context, "skill.dependency.reason.invalid", "依赖声明无效");
}

QString skillDependencyDetailsLabel(const QWidget* context, const SkillDependencyStatus& status) {
  QString label = skillDependencyReasonLabel(context, status.reason);
  // A status may come without a dependency, when the declaration could not be read; the label is
  // then the reason alone. A secret adds a second line after a newline, such as MAIL_TOKEN →
  // scripts/send.py.
  if (status.dependency) {
    if (const auto* secret = status.dependency->secret()) {
      label += QLatin1Char('\n') + lookup(context, "skill.dependency.secret.binding", "仅注入 {environment} → {script}",
                                        {{QStringLiteral("environment"), secret->environmentName},
                                         {QStringLiteral("script"), secret->scriptRelativePath}});
    }
  }
  return label;
}

SkillDependencyBadge::SkillDependencyBadge(std::optional<SkillDependencyInspection> inspection, bool canSelect,
                                           SkillDependencyInstall install, QWidget* parent)
    : QToolButton(parent), inspection_(std::move(inspection)), canSelect_(canSelect), install_(std::move(install)) {
  setObjectName(QStringLiteral("llm_skill_dependency_badge"));
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  setAutoRaise(true);
  setIconSize(QSize(12, 12));
  core::theme::setTextRole(this, core::theme::TextRole::labelSmall);
  if (inspection_) setCursor(Qt::PointingHandCursor);
  // The lambda reads inspection_ and install_ at the time of the click, so a verdict set after
  // construction is the one shown.
  connect(this, &QToolButton::clicked, this, [this] {
    // Nothing to show before the verdict arrived.
    if (inspection_) showSkillDependencyInspection(this, *inspection_, install_);
  });
  core::theme::onThemeChange(this, [this] { applyTheme(); });
}

void SkillDependencyBadge::setVerdict(std::optional<SkillDependencyInspection> inspection, bool canSelect) {
  // An equal verdict changes nothing, which spares the icon and style sheet being rebuilt when the
  // owner passes the same state again.
  if (inspection == inspection_ && canSelect == canSelect_) return;
  // Both members are stored before applyTheme(), which picks the label, icon and colour from them.
  inspection_ = std::move(inspection);
  canSelect_ = canSelect;
  if (inspection_) {
    setCursor(Qt::PointingHandCursor);
  } else {
    unsetCursor();
  }
  applyTheme();
}

void SkillDependencyBadge::applyTheme() {
  const auto& scheme = ThemeContextX::scheme(this);
  const auto& status = ThemeContextX::statusVisual(this);
  const auto& semantic = ThemeContextX::semantic(this);
  QString label;
  QString icon;
  // The muted colour stays for the checking state, the one case below that sets none of its own.
  core::theme::Argb colour = semantic.textMuted;
  // The order of precedence between the kinds lies in skillDependencyBadgeKind; this switch only
  // turns its answer into a label, an icon and a colour.
  switch (skillDependencyBadgeKind(inspection_, canSelect_)) {
    case SkillDependencyBadgeKind::checking:
      label = lookup(this, "skill.dependency.checking", "检查中");
      icon = QStringLiteral("hourglass_empty");
      break;
    case SkillDependencyBadgeKind::inputRequired:
      label = lookup(this, "skill.dependency.input_required", "需要配置");
      icon = QStringLiteral("block");
      colour = scheme.error;
      break;
    case SkillDependencyBadgeKind::missing:
      label = lookup(this, "skill.dependency.missing", "依赖缺失");
      icon = QStringLiteral("block");
      colour = scheme.error;
      break;
    case SkillDependencyBadgeKind::approval:
      label = lookup(this, "skill.dependency.approval", "需要审批");
      icon = QStringLiteral("shield");
      colour = scheme.tertiary;
      break;
    case SkillDependencyBadgeKind::ready:
      label = lookup(this, "skill.dependency.ready", "依赖就绪");
      icon = QStringLiteral("check_circle");
      colour = status.success;
      break;
  }
  setText(label);
  core::widgets::setPlainToolTip(this, label);
  setAccessibleName(label);
  setIcon(core::theme::MaterialIcons::icon(icon, toQColor(colour), 12));
  // Text and background share one colour, the background at 12 percent opacity, so each kind tints
  // the whole badge and follows the theme when this runs again.
  setStyleSheet(QStringLiteral("QToolButton{color:%1;border-radius:8px;padding:1px 6px;background:%2;}")
                    .arg(core::theme::cssColor(colour), core::theme::cssColor(core::theme::withOpacity(colour, 0.12))));
}

// The lambda builds title, rows and actions while the base class is still being constructed, so it
// looks texts up through parent and not through this. It reads inspection by reference, which
// works because the base is initialised before inspection_ moves the value away. Whatever needs
// the finished dialog, such as the click handlers, waits for the constructor body.
SkillDependencyInspectionDialog::SkillDependencyInspectionDialog(QWidget* parent, SkillDependencyInspection inspection,
                                                                 SkillDependencyInstall install)
    : ResponsiveDialog(parent, [&] {
        auto* title = new QLabel(lookup(parent, "skill.dependency.details", "技能依赖与权限"));
        core::theme::setTextRole(title, core::theme::TextRole::titleLarge);
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setMaximumSize(560, 520);
        auto* content = new QWidget(scroll);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(Insets::none);
        column->setSpacing(Spacing::mdPlus);
        for (const SkillDependencyStatus& status : inspection.statuses) {
          auto* row = new QWidget(content);
          auto* line = new QHBoxLayout(row);
          line->setContentsMargins(Insets::none);
          const bool available = status.state == SkillDependencyState::available;
          line->addWidget(parts::iconLabel(row, available ? QStringLiteral("check_circle") : QStringLiteral("error_outline"),
                                           20, available ? parts::IconTone::success : parts::IconTone::error),
                          0, Qt::AlignTop);
          auto* texts = new QVBoxLayout;
          // The id and the secret's names come from the skill's author: never read as markup.
          auto* name = parts::textLabel(row, core::theme::TextRole::bodyMedium);
          name->setObjectName(QStringLiteral("llm_skill_dependency_name"));
          name->setTextFormat(Qt::PlainText);
          name->setText(status.dependency ? status.dependency->dependencyId
                                          : lookup(parent, "skill.dependency.invalid", "无效依赖声明"));
          texts->addWidget(name);
          auto* details = parts::textLabel(row, core::theme::TextRole::bodySmall, "secondary");
          details->setObjectName(QStringLiteral("llm_skill_dependency_details"));
          details->setTextFormat(Qt::PlainText);
          details->setText(skillDependencyDetailsLabel(parent, status));
          texts->addWidget(details);
          line->addLayout(texts, 1);
          // A button is built just for a dependency this client can install. The body repeats this
          // condition when it wires the clicks.
          if (status.dependency && status.isHostInstallable()) {
            auto* button = parts::button(row, "tonal");
            button->setObjectName(kInstallPrefix + core::debug::MCPDebugKeys::slug(status.dependency->dependencyId));
            button->setText(lookup(parent, "skill.dependency.install", "查看安装计划"));
            button->setAccessibleName(button->text());
            line->addWidget(button, 0, Qt::AlignTop);
          }
          column->addWidget(row);
        }
        if (!inspection.requiredAccesses.isEmpty()) {
          column->addWidget(core::widgets::hairline(content, QStringLiteral("llm_skill_dependency_access_divider")));
          // The accesses are held as serialised bytes; they are collected here and decoded by
          // resourceAccessesOf for the shared access list.
          QList<QByteArray> encoded;
          for (const WireMessageCopy& access : inspection.requiredAccesses) encoded.append(access.bytes);
          column->addWidget(notification::buildAgentResourceAccessList(notification::resourceAccessesOf(encoded), parent,
                                                                       content));
        }
        // Takes up the spare height, so a short list stays at the top and its rows are not spread
        // apart.
        column->addStretch(1);
        scroll->setWidget(content);
        auto* close = parts::button(nullptr, "text");
        close->setObjectName(QStringLiteral("llm_skill_dependency_close"));
        close->setText(lookup(parent, "common.close", "关闭"));
        return Options{.title = title,
                       .content = scroll,
                       .actions = {close},
                       .semanticLabel = title->text(),
                       .barrierDismissible = true};
      }()),
      inspection_(std::move(inspection)),
      install_(std::move(install)) {
  setObjectName(QStringLiteral("llm_skill_dependency_dialog"));
  setAccessibleName(lookup(parent, "skill.dependency.details", "技能依赖与权限"));
  // The close button was created without a parent inside the lambda. It can be found here because
  // the base class has taken the actions into the dialog by now.
  connect(findChild<QPushButton*>(QStringLiteral("llm_skill_dependency_close")), &QPushButton::clicked, this,
          [this] { reject(); });
  for (const SkillDependencyStatus& status : inspection_.statuses) {
    if (!status.dependency || !status.isHostInstallable()) continue;
    auto* button =
        findChild<QPushButton*>(kInstallPrefix + core::debug::MCPDebugKeys::slug(status.dependency->dependencyId));
    if (!button) continue;
    // The spinner is a child of its button and in no layout, so refresh() has to place it by hand.
    auto* spinner = new parts::BusySpinner(16, parts::IconTone::primary, button);
    spinner->setObjectName(QStringLiteral("llm_skill_dependency_spinner"));
    spinner->hide();
    // The status is captured by value, so the handler does not depend on the loop's reference. The
    // returned task is discarded: it starts at once and goes on by itself after the handler
    // returns.
    connect(button, &QPushButton::clicked, this, [this, status] { (void)installDependency(status); });
  }
}

QCoro::Task<> SkillDependencyInspectionDialog::installDependency(SkillDependencyStatus status) {
  // Lets one install run at a time. A second call while installing_ is set ends here, as does a
  // status without a dependency or a dialog opened without an install callback.
  if (installing_ || !status.dependency || !install_) co_return;
  // The dialog can be destroyed while the install is awaited. The guard lives in the coroutine
  // frame and turns null then, which plain this would not show.
  QPointer<SkillDependencyInspectionDialog> self(this);
  installing_ = status.dependency->dependencyId;
  refresh();
  // Copied into the coroutine frame, so the callable being awaited stays alive even if the dialog
  // and its install_ member go away.
  const SkillDependencyInstall install = install_;
  bool installed = false;
  try {
    installed = co_await install(status);
  } catch (...) {
    installed = false;
  }
  // Must come before any member is touched again, since the members are gone if the dialog is.
  if (!self) co_return;
  // Success closes the dialog and leaves installing_ set, so no button becomes usable again on the
  // way out. Failure clears it and restores the buttons for another try.
  if (installed) {
    accept();
    co_return;
  }
  installing_.reset();
  refresh();
}

void SkillDependencyInspectionDialog::refresh() {
  const bool busy = installing_.has_value();
  for (auto* button : findChildren<QPushButton*>()) {
    if (button->objectName().startsWith(kInstallPrefix)) {
      button->setEnabled(!busy);
      // The busy test comes first because installing_ may be dereferenced only while it holds an
      // id.
      const bool mine = busy && button->objectName() == kInstallPrefix + core::debug::MCPDebugKeys::slug(*installing_);
      // The running button loses its text to make room for the spinner; the others keep theirs and
      // are merely disabled.
      button->setText(mine ? QString() : lookup(this, "skill.dependency.install", "查看安装计划"));
      if (auto* spinner = button->findChild<QWidget*>(QStringLiteral("llm_skill_dependency_spinner"))) {
        // Centres the 16 pixel spinner at the button's present size: a button 100 wide and 32 high
        // puts it at (42, 8).
        spinner->move((button->width() - 16) / 2, (button->height() - 16) / 2);
        spinner->setVisible(mine);
      }
    }
  }
  if (auto* close = findChild<QPushButton*>(QStringLiteral("llm_skill_dependency_close"))) close->setEnabled(!busy);
}

void showSkillDependencyInspection(QWidget* context, SkillDependencyInspection inspection,
                                   SkillDependencyInstall install) {
  auto* dialog = new SkillDependencyInspectionDialog(context, std::move(inspection), std::move(install));
  // The dialog deletes itself once closed, so no caller owns it, and open() returns at once while
  // it is still showing. An install that outlives it relies on the QPointer check in
  // installDependency.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}

}  // namespace features::agent
