/*
 * Shows an install plan for approval and hands back the credentials typed for it. The constructor
 * builds the widgets before the dialog's own members exist, then finds them again by name and
 * wires them up. Each edit or consent change re-evaluates one shared gate, which approval checks
 * again before it stores the result and accepts. Closing wipes the input fields, so the result has
 * to be stored first. The two coroutines at the end differ only in the wording they pass.
 */
#include "features/agent/settings/presentation/mcp/mcp_install_plan_dialog.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/settings_page_parts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {

namespace dialog_parts = core::widgets::dialog_parts;
namespace parts = core::widgets::settings_parts;
namespace {

// The fallbacks hold Chinese literals and need UTF-8 decoding; the keys are plain ASCII, for which
// Latin-1 is enough.
QString text(const QWidget* context, const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// The skill wording changes just the unspecified level. A value outside the enumerators leaves the
// switch and reads as unspecified too, as in the other label functions here.
QString trustLabel(const QWidget* c, MCPMarketTrustLevel level, MCPInstallPlanWording wording) {
  if (wording == MCPInstallPlanWording::skillDependency && level == MCPMarketTrustLevel::unspecified) {
    return text(c, "mcp.install_plan.skill.trust.unspecified", "来源未知");
  }
  switch (level) {
    case MCPMarketTrustLevel::community: return text(c, "mcp.install_plan.trust.community", "社区来源");
    case MCPMarketTrustLevel::verified: return text(c, "mcp.install_plan.trust.verified", "已验证来源");
    case MCPMarketTrustLevel::official: return text(c, "mcp.install_plan.trust.official", "官方来源");
    case MCPMarketTrustLevel::unspecified: break;
  }
  return text(c, "mcp.install_plan.trust.unspecified", "来源信任级别未知");
}

// Protocol names are fixed strings and skip translation; only the unspecified case is looked up.
// The wording also decides between "SSE" and "sse".
QString transportLabel(const QWidget* c, MCPMarketTransportType type, MCPInstallPlanWording wording) {
  const bool skill = wording == MCPInstallPlanWording::skillDependency;
  switch (type) {
    case MCPMarketTransportType::stdio: return QStringLiteral("stdio");
    case MCPMarketTransportType::sse: return skill ? QStringLiteral("SSE") : QStringLiteral("sse");
    case MCPMarketTransportType::streamableHttp: return QStringLiteral("Streamable HTTP");
    case MCPMarketTransportType::unspecified: break;
  }
  if (skill) return text(c, "mcp.install_plan.skill.transport.unspecified", "未知");
  return text(c, "mcp.install_plan.transport.unspecified", "未知传输");
}

QString runtimeLabel(const QWidget* c, MCPMarketRuntimeType type, MCPInstallPlanWording wording) {
  const bool skill = wording == MCPInstallPlanWording::skillDependency;
  switch (type) {
    case MCPMarketRuntimeType::node: return skill ? QStringLiteral("Node") : QStringLiteral("Node.js");
    case MCPMarketRuntimeType::python: return QStringLiteral("Python");
    case MCPMarketRuntimeType::uvx: return QStringLiteral("uvx");
    case MCPMarketRuntimeType::remoteHttp: return text(c, "mcp.install_plan.runtime.remote_http", "远程 HTTP");
    case MCPMarketRuntimeType::custom: return text(c, "mcp.install_plan.runtime.custom", "自定义 Runtime");
    case MCPMarketRuntimeType::unspecified: break;
  }
  if (skill) return text(c, "mcp.install_plan.skill.runtime.unspecified", "未知运行时");
  return text(c, "mcp.install_plan.runtime.unspecified", "Runtime 未知");
}

// Takes no wording because the skill variant names the runtime instead of the package manager in
// its download row.
QString packageManagerLabel(const QWidget* c, MCPMarketPackageManagerType type) {
  switch (type) {
    case MCPMarketPackageManagerType::none: return text(c, "mcp.install_plan.package_manager.none", "无需包管理器");
    case MCPMarketPackageManagerType::npm: return QStringLiteral("npm");
    case MCPMarketPackageManagerType::pip: return QStringLiteral("pip");
    case MCPMarketPackageManagerType::unspecified: break;
  }
  return text(c, "mcp.install_plan.package_manager.unspecified", "包管理器未知");
}

// The flag "unknown" is a statement by the plan and has its own label; "unspecified" falls through
// to a label that depends on the wording.
QString riskLabel(const QWidget* c, MCPMarketRiskFlag flag, MCPInstallPlanWording wording) {
  switch (flag) {
    case MCPMarketRiskFlag::executesLocalProcess: return text(c, "mcp.install_plan.risk.local_process", "启动本地进程");
    case MCPMarketRiskFlag::requiresApiKey: return text(c, "mcp.install_plan.risk.api_key", "需要 API Key");
    case MCPMarketRiskFlag::requiresFilesystem: return text(c, "mcp.install_plan.risk.filesystem", "需要文件访问");
    case MCPMarketRiskFlag::requiresNetwork: return text(c, "mcp.install_plan.risk.network", "需要网络访问");
    case MCPMarketRiskFlag::unknown: return text(c, "mcp.install_plan.risk.unknown", "未知来源风险");
    case MCPMarketRiskFlag::unspecified: break;
  }
  if (wording == MCPInstallPlanWording::skillDependency) return text(c, "mcp.install_plan.skill.risk.unspecified", "未知风险");
  return text(c, "mcp.install_plan.risk.unspecified", "风险未说明");
}

// Converts to the user's time zone and cuts off the seconds: 10:05:59 reads 10:05.
QString localMinute(const QDateTime& when) {
  return when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

}  // namespace

// Translates the plan into display rows in a fixed order. The connection row is always present;
// each other row appears only when the plan gives a reason for it, so a missing row means that the
// plan does not declare that property.
QList<MCPInstallPlanRow> mcpInstallPlanRows(const MCPServerInstallPlan& plan, const QWidget* c,
                                           MCPInstallPlanWording wording) {
  QList<MCPInstallPlanRow> rows;
  // The key serves twice, as the row's identifier and as the lookup key of its label.
  const auto add = [&](const char* icon, const char* key, const char* label, const QString& value) {
    rows.append({QString::fromLatin1(icon), QString::fromLatin1(key), text(c, key, label), value});
  };
  add("cable", "mcp.install_plan.connection", "连接方式",
      transportLabel(c, plan.configuration.transportType, wording) + QStringLiteral(" · ") + plan.configuration.endpoint);
  if (plan.expiresAt) {
    add("schedule", "mcp.install_plan.expires", "计划有效期",
        text(c, "mcp.install_plan.expires_at", "截至 {time}", {{"time", localMinute(*plan.expiresAt)}}));
  }
  if (!plan.configuration.args.isEmpty()) add("list", "mcp.install_plan.args", "启动参数", plan.configuration.args.join(u' '));
  // The flag decides, not the list of names: a plan that starts a process without naming an
  // executable still gets the row, with an empty value.
  if (plan.permissions.startsLocalProcess) {
    add("terminal", "mcp.install_plan.local_process", "启动本地进程", plan.permissions.executableNames.join(QStringLiteral(", ")));
  }
  // Unrestricted access is tested first because a host list shown beside it would read as a limit.
  // Hosts are listed only when access is not unrestricted.
  if (plan.permissions.networkAccess == MCPInstallNetworkAccess::unrestricted) {
    add("public", "mcp.install_plan.network_access", "网络访问",
        text(c, "mcp.install_plan.network_unrestricted", "可发起不受域名限制的出站连接"));
  } else if (!plan.permissions.networkHosts.isEmpty()) {
    add("public", "mcp.install_plan.network_access", "网络访问", plan.permissions.networkHosts.join(QStringLiteral(", ")));
  }
  // Other filesystem values add no row.
  if (plan.permissions.filesystemAccess == MCPInstallFilesystemAccess::hostUser) {
    add("folder_open", "mcp.install_plan.file_access", "文件访问",
        text(c, "mcp.install_plan.file_host_user", "可使用当前宿主用户能够读取或写入的文件（尚未限制到工作区）"));
  } else if (plan.permissions.filesystemAccess == MCPInstallFilesystemAccess::workspaceReadWrite) {
    add("folder_open", "mcp.install_plan.file_access", "文件访问", text(c, "mcp.install_plan.file_workspace", "读取和写入当前工作区"));
  }
  if (plan.dependency.mayDownloadPackages) {
    const auto& d = plan.dependency;
    const QString named = d.packageName + (d.packageVersion.isEmpty() ? QString() : QLatin1Char('@') + d.packageVersion);
    QString label;
    if (wording == MCPInstallPlanWording::skillDependency) {
      // The runtime, then the package it fetches.
      label = runtimeLabel(c, d.runtime, wording) + (d.packageName.isEmpty() ? QString() : QLatin1Char(' ') + named);
    } else {
      label = packageManagerLabel(c, d.packageManager) + QStringLiteral(" · ") +
              (d.packageName.isEmpty() ? runtimeLabel(c, d.runtime, wording) : named);
    }
    add("cloud_download", "mcp.install_plan.download", "依赖下载", label);
  }
  if (!plan.riskFlags.isEmpty()) {
    QStringList labels;
    for (const auto flag : plan.riskFlags) labels.append(riskLabel(c, flag, wording));
    add("warning", "mcp.install_plan.risks", "来源风险标记", labels.join(QStringLiteral(", ")));
  }
  if (!plan.toolPreview.isEmpty()) {
    QStringList names;
    // Lists at most the first eight names in plan order; a preview of twelve tools shows eight.
    for (int i = 0; i < plan.toolPreview.size() && i < 8; ++i) names.append(plan.toolPreview[i].name);
    add("build", "mcp.install_plan.tools", "工具预览", names.join(QStringLiteral(", ")));
  }
  return rows;
}

// The one rule for approval, used both for the button state and for the approval itself so that
// the two cannot disagree. Consent is needed even when the plan asks for no secrets. A required
// secret must hold more than whitespace, and a key missing from the map counts as blank; optional
// secrets may stay empty.
bool mcpInstallConfirmEnabled(const MCPServerInstallPlan& plan, const QMap<QString, QString>& typed, bool consent) {
  if (!consent) return false;
  for (const auto& secret : plan.requiredSecrets) {
    if (secret.required && typed.value(secret.key).trimmed().isEmpty()) return false;
  }
  return true;
}

// The lambda runs while the base class is being initialised, so it must not touch members of this
// class. It reads the parameter "plan", which is still intact because it is moved into plan_ only
// after the base is constructed.
MCPInstallPlanDialog::MCPInstallPlanDialog(QWidget* parent, MCPServerInstallPlan plan, MCPInstallPlanWording wording)
    : ResponsiveDialog(parent, [&] {
        // The market id stands in when the plan has no display name; the accessible name below
        // follows the same rule.
        const QString name = plan.displayName.isEmpty() ? plan.marketId : plan.displayName;
        auto* title =
            dialog_parts::title(text(parent, "mcp.install_plan.install_named", "安装 {name}", {{"name", name}}), false);
        auto* content = new QWidget;
        content->setMaximumWidth(560);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(Insets::none);
        column->setSpacing(Spacing::md);
        auto* origin = parts::textLabel(content, core::theme::TextRole::bodySmall, "secondary");
        origin->setText(trustLabel(parent, plan.trustLevel, wording) + QStringLiteral(" · ") + plan.sourceName +
                        QStringLiteral(" · ") + plan.targetOs + QLatin1Char('/') + plan.targetArch);
        column->addWidget(origin);
        for (const auto& row : mcpInstallPlanRows(plan, parent, wording)) {
          auto* line = new QHBoxLayout;
          line->setSpacing(Spacing::md);
          line->addWidget(parts::iconLabel(content, row.icon, 16), 0, Qt::AlignTop);
          auto* label = parts::textLabel(content, core::theme::TextRole::bodySmall, "secondary");
          label->setText(row.label);
          // Each row is a layout of its own, so a common label width is what lines up the values.
          label->setFixedWidth(88);
          line->addWidget(label, 0, Qt::AlignTop);
          auto* value = parts::textLabel(content, core::theme::TextRole::bodyMedium);
          // The value comes from the plan; as plain text, markup in it is shown literally instead
          // of being rendered.
          value->setTextFormat(Qt::PlainText);
          value->setText(row.value);
          line->addWidget(value, 1);
          column->addLayout(line);
        }
        if (!plan.requiredSecrets.isEmpty()) {
          auto* heading = parts::textLabel(content, core::theme::TextRole::titleSmall);
          heading->setText(text(parent, "mcp.install_plan.secrets", "所需凭据"));
          column->addWidget(heading);
        }
        // A field per entry; entries that repeat a key show the same text (see the constructor).
        for (const MCPMarketRequiredSecret& secret : plan.requiredSecrets) {
          // The key stands in for a missing label, and the asterisk marks the secrets that the
          // approval gate insists on.
          const QString label = (secret.label.isEmpty() ? secret.key : secret.label) + (secret.required ? QStringLiteral(" *") : QString());
          auto* caption = parts::textLabel(content, core::theme::TextRole::labelLarge);
          // The market's label: a buddy label reads "&" as a mnemonic, in any text format.
          caption->setText(core::widgets::escapeMnemonics(label));
          column->addWidget(caption);
          auto* field = new QLineEdit(content);
          field->setObjectName(QStringLiteral("mcp_install_secret_") + core::debug::MCPDebugKeys::slug(secret.key));
          // Two names can share a slug ("API_KEY", "api-key"): the field is found by its own name.
          field->setProperty("mcpSecretKey", secret.key);
          field->setEchoMode(QLineEdit::Password);
          // The echo mode hides the text on screen only; these hints also ask the input method not
          // to store the credential or offer it as a prediction.
          field->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhHiddenText);
          // Uses the unescaped label, since an accessible name is not parsed for mnemonics and
          // would keep a doubled "&".
          field->setAccessibleName(label);
          caption->setBuddy(field);
          column->addWidget(field);
          auto* hint = parts::textLabel(content, core::theme::TextRole::bodySmall, "secondary");
          hint->setText(secret.description.isEmpty()
                            ? text(parent, "mcp.install_plan.secret_hint", "凭据只发送给本机 Node Agent，不写入消息或安装计划。")
                            : secret.description);
          column->addWidget(hint);
        }
        // Starts unchecked, so the confirm button begins disabled for every plan.
        auto* consent = new QCheckBox(text(parent, "mcp.install_plan.consent", "我已核对来源、依赖和权限，并同意安装此计划"), content);
        consent->setObjectName(QStringLiteral("mcp_install_consent"));
        column->addWidget(consent);
        auto* consentHint = parts::textLabel(content, core::theme::TextRole::bodySmall, "secondary");
        consentHint->setText(text(parent, "mcp.install_plan.consent_hint", "若市场条目在确认后发生变化，Node Agent 会拒绝安装。"));
        // The hint is a separate label, so a screen reader gets its text through the checkbox's
        // description.
        consent->setAccessibleDescription(consentHint->text());
        column->addWidget(consentHint);
        auto* cancel = dialog_parts::actionButton("text", QStringLiteral("mcp_install_plan_cancel"),
                                                  text(parent, "common.cancel", "取消"));
        auto* approve = dialog_parts::actionButton("filled", QStringLiteral("mcp_install_confirm"),
                                                   text(parent, "mcp.install_plan.confirm", "确认安装"));
        // There is no usable "this" yet, so the dialog is looked up from the button at click time.
        // The confirm button is connected later in the constructor body, because its handler needs
        // the members.
        QObject::connect(cancel, &QPushButton::clicked, cancel, [cancel] {
          if (auto* dialog = qobject_cast<QDialog*>(cancel->window())) dialog->reject();
        });
        core::widgets::setDialogActionRole(cancel, core::widgets::DialogActionRole::cancel);
        core::widgets::setDialogActionRole(approve, core::widgets::DialogActionRole::approve);
        return Options{.icon = QStringLiteral("extension"),
                       .title = title,
                       .content = content,
                       .actions = {cancel, approve},
                       .semanticLabel = title->text(),
                       .scrollable = true};
      }()),
      plan_(std::move(plan)) {
  setObjectName(QStringLiteral("mcp_install_plan_dialog"));
  // Reads plan_ because the parameter has been moved from by now.
  const QString name = plan_.displayName.isEmpty() ? plan_.marketId : plan_.displayName;
  setAccessibleName(text(parent, "mcp.install_plan.install_named", "安装 {name}", {{"name", name}}));
  // The parts were made before this object's members existed: found by their keys.
  approve_ = findChild<QPushButton*>(QStringLiteral("mcp_install_confirm"));
  consent_ = findChild<QCheckBox*>(QStringLiteral("mcp_install_consent"));
  // The property tells the credential fields from other line edits the dialog may contain.
  for (QLineEdit* field : findChildren<QLineEdit*>()) {
    const QVariant key = field->property("mcpSecretKey");
    if (!key.isValid()) continue;
    secrets_.append({key.toString(), field});
    // The key is captured as a copy because the QVariant lives only for this loop pass.
    connect(field, &QLineEdit::textChanged, this, [this, field, key = key.toString()](const QString& value) {
      // One credential per key: the other fields of the key follow what was typed here.
      for (const auto& [other, otherField] : secrets_) {
        // The comparison ends the recursion, since setText emits textChanged on the other field.
        // With fields A and B on one key, typing "x" in A sets B, whose handler finds A already at
        // "x" and stops.
        if (other == key && otherField && otherField != field && otherField->text() != value) {
          otherField->setText(value);
        }
      }
      follow();
    });
  }
  connect(consent_, &QCheckBox::toggled, this, [this] { follow(); });
  connect(approve_, &QPushButton::clicked, this, [this] { approve(); });
  // Sets the initial button state; the connections above react to changes only.
  follow();
}

// Covers destruction without a call to done(). The fields are child widgets, which the base
// destructor deletes after this body, so they can still be cleared here.
MCPInstallPlanDialog::~MCPInstallPlanDialog() { clearSecrets(); }

// Clearing emits textChanged, so the handler from the constructor runs and updates the confirm
// button. Call this only while the buttons and the other fields still exist. A stored result has
// its own copies of the values and is not affected.
void MCPInstallPlanDialog::clearSecrets() {
  for (const auto& [key, field] : secrets_) {
    if (field) field->clear();
  }
}

// Takes the first field of each key; fields that repeat a key mirror one another, so any of them
// would do. A field that is gone counts as empty.
QMap<QString, QString> MCPInstallPlanDialog::typed() const {
  QMap<QString, QString> out;
  for (const auto& [key, field] : secrets_) {
    if (!out.contains(key)) out.insert(key, field ? field->text() : QString());
  }
  return out;
}

// Has to run after each change of a credential or of the consent; the button has no other source
// for its state.
void MCPInstallPlanDialog::follow() {
  approve_->setEnabled(mcpInstallConfirmEnabled(plan_, typed(), consent_->isChecked()));
}

void MCPInstallPlanDialog::approve() {
  // Checks the gate again instead of relying on the button having been disabled.
  if (!mcpInstallConfirmEnabled(plan_, typed(), consent_->isChecked())) return;
  QList<MCPInstallSecretInput> inputs;
  const auto values = typed();
  // One input per entry of the plan, in its order, as typed.
  for (const auto& secret : plan_.requiredSecrets) {
    // Optional secrets left blank are passed on with an empty value, and a repeated key yields one
    // input per entry with the same value. The gate trims only for its test, so spaces around a
    // value stay in it.
    inputs.append(MCPInstallSecretInput{.key = secret.key, .value = values.value(secret.key)});
  }
  // Must come before accept(), which runs done() and thereby clears the fields.
  result_ = std::move(inputs);
  accept();
}

// Hands the result over once. It is nullopt unless the plan was approved; an approved plan without
// secrets gives an empty list, which is not the same as no result.
std::optional<QList<MCPInstallSecretInput>> MCPInstallPlanDialog::takeResult() {
  auto result = std::move(result_);
  // Moving from an optional leaves it engaged with an emptied list, so without the reset a second
  // call would look like an approval without credentials.
  result_.reset();
  return result;
}

// Both accept() and reject() end here, so the typed text is wiped on approval and on cancellation
// alike, before the base class finishes the dialog.
void MCPInstallPlanDialog::done(int result) {
  clearSecrets();
  ResponsiveDialog::done(result);
}

QCoro::Task<std::optional<QList<MCPInstallSecretInput>>> showMCPInstallPlanDialog(QWidget* context,
                                                                                 MCPServerInstallPlan plan) {
  // The QPointer turns null if the dialog is deleted during the wait, for example together with
  // its parent, so no dangling pointer is left in the coroutine.
  QPointer<MCPInstallPlanDialog> dialog = new MCPInstallPlanDialog(context, std::move(plan));
  co_return co_await dialog_parts::openForResult(dialog);
}

// Same dialog, approval gate and result as above; the wording changes some labels and the download
// row, not what is asked of the user.
QCoro::Task<std::optional<QList<MCPInstallSecretInput>>> showSkillDependencyInstallPlanDialog(
    QWidget* context, MCPServerInstallPlan plan) {
  QPointer<MCPInstallPlanDialog> dialog =
      new MCPInstallPlanDialog(context, std::move(plan), MCPInstallPlanWording::skillDependency);
  co_return co_await dialog_parts::openForResult(dialog);
}

}  // namespace features::agent
