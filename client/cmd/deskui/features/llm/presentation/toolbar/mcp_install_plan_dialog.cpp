/*
 * Builds the install plan review and turns its outcome into a list of secrets or nothing. The
 * content is assembled inside the base class initialiser, so the constructor body finds the fields
 * and the approve button again by object name. approve() copies the typed values into result_
 * before closing, because done() wipes the fields on the way out. showMCPInstallPlanDialog() opens
 * the dialog, waits for it to finish and collects the result once.
 */
#include "features/llm/presentation/toolbar/mcp_install_plan_dialog.h"

#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/widgets/app_dialog.h"
#include "features/llm/presentation/settings/capability_page_parts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace features::llm {
namespace parts = settings_parts;
namespace {

// Keys are read as Latin-1 but fallbacks as UTF-8, since the fallbacks hold Chinese text.
QString text(const QWidget* context, const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

QLabel* line(QWidget* parent, QVBoxLayout* column, const QString& value, core::theme::TextRole role,
             const char* tone = nullptr) {
  auto* label = parts::textLabel(parent, role, tone);
  label->setText(value);
  column->addWidget(label);
  return label;
}

}  // namespace

// The lambda runs before any member is initialised, so it reads the plan parameter and must not
// touch members. The plan is moved into plan_ only after the base is built.
MCPInstallPlanDialog::MCPInstallPlanDialog(QWidget* parent, MCPServerInstallPlan plan)
    : ResponsiveDialog(parent, [&] {
        auto* title = new QLabel(text(parent, "mcp.install_plan.title", "审查 MCP 安装计划"));
        core::theme::setTextRole(title, core::theme::TextRole::titleLarge);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        line(content, column, plan.displayName.isEmpty() ? plan.marketId : plan.displayName,
             core::theme::TextRole::titleMedium);
        if (!plan.sourceName.isEmpty()) {
          line(content, column,
               text(parent, "mcp.install_plan.source", "来源：{source}", {{QStringLiteral("source"), plan.sourceName}}),
               core::theme::TextRole::bodyMedium, "secondary");
        }
        if (!plan.permissions.executableNames.isEmpty()) {
          line(content, column,
               text(parent, "mcp.install_plan.executables", "启动程序：{names}",
                    {{QStringLiteral("names"), plan.permissions.executableNames.join(QStringLiteral(", "))}}),
               core::theme::TextRole::bodySmall);
        }
        if (!plan.permissions.networkHosts.isEmpty()) {
          line(content, column,
               text(parent, "mcp.install_plan.network", "网络访问：{hosts}",
                    {{QStringLiteral("hosts"), plan.permissions.networkHosts.join(QStringLiteral(", "))}}),
               core::theme::TextRole::bodySmall);
        }
        // The object name built from the key is how the constructor body finds this field again,
        // so both places must use the same prefix.
        for (const MCPMarketRequiredSecret& secret : plan.requiredSecrets) {
          auto* field = new QLineEdit(content);
          field->setObjectName(QStringLiteral("mcp_install_secret_") + secret.key);
          field->setEchoMode(QLineEdit::Password);
          field->setPlaceholderText(secret.label.isEmpty() ? secret.key : secret.label);
          field->setAccessibleName(field->placeholderText());
          line(content, column, field->placeholderText(), core::theme::TextRole::labelMedium, "secondary");
          column->addWidget(field);
        }
        auto* cancel = parts::button(nullptr, "text");
        cancel->setObjectName(QStringLiteral("mcp_install_plan_cancel"));
        cancel->setText(text(parent, "common.cancel", "取消"));
        auto* approve = parts::button(nullptr, "filled");
        approve->setObjectName(QStringLiteral("mcp_install_plan_approve"));
        approve->setText(text(parent, "mcp.install_plan.approve", "批准安装"));
        // The dialog cannot be captured while its base is still being built, so it is looked up
        // from the button's window at click time.
        QObject::connect(cancel, &QPushButton::clicked, cancel, [cancel] {
          if (auto* dialog = qobject_cast<QDialog*>(cancel->window())) dialog->reject();
        });
        return Options{.icon = QStringLiteral("extension"),
                       .title = title,
                       .content = content,
                       .actions = {cancel, approve},
                       .semanticLabel = title->text(),
                       .scrollable = true};
      }()),
      plan_(std::move(plan)) {
  setObjectName(QStringLiteral("mcp_install_plan_dialog"));
  setAccessibleName(text(parent, "mcp.install_plan.title", "审查 MCP 安装计划"));
  // The parts were made before this object's members existed: found by their keys.
  approve_ = findChild<QPushButton*>(QStringLiteral("mcp_install_plan_approve"));
  // Keeps secrets_ in the order of plan_.requiredSecrets; approve() pairs the two by index.
  for (const MCPMarketRequiredSecret& secret : plan_.requiredSecrets) {
    secrets_.append(findChild<QLineEdit*>(QStringLiteral("mcp_install_secret_") + secret.key));
  }
  connect(approve_, &QPushButton::clicked, this, [this] { approve(); });
}

// Covers a dialog destroyed without passing through done(). The fields are children, deleted later
// by the base destructor, so they can still be reached here.
MCPInstallPlanDialog::~MCPInstallPlanDialog() {
  for (QLineEdit* field : secrets_) {
    if (field) field->clear();
  }
}

// Gives one input per required secret, blank ones included: with two secrets and only the first
// filled in, the second is sent with an empty value. A plan without secrets yields an empty list,
// which is not the same as no result.
void MCPInstallPlanDialog::approve() {
  QList<MCPInstallSecretInput> inputs;
  for (int i = 0; i < plan_.requiredSecrets.size() && i < secrets_.size(); ++i) {
    inputs.append(MCPInstallSecretInput{.key = plan_.requiredSecrets.at(i).key,
                                        .value = secrets_.at(i) ? secrets_.at(i)->text() : QString()});
  }
  // Must come before accept(), which leads to done() and its clearing of the fields.
  result_ = std::move(inputs);
  accept();
}

std::optional<QList<MCPInstallSecretInput>> MCPInstallPlanDialog::takeResult() {
  auto result = std::move(result_);
  // A moved-from optional still counts as holding a value, so it is reset to make a second call
  // return nothing.
  result_.reset();
  return result;
}

// Accepting and rejecting both end here, so the typed secrets leave the fields whichever way the
// dialog closes.
void MCPInstallPlanDialog::done(int result) {
  for (QLineEdit* field : secrets_) {
    if (field) field->clear();
  }
  ResponsiveDialog::done(result);
}

QCoro::Task<std::optional<QList<MCPInstallSecretInput>>> showMCPInstallPlanDialog(QWidget* context,
                                                                                 MCPServerInstallPlan plan) {
  // The dialog belongs to the context widget and may be deleted with it during the wait; the
  // QPointer then turns null and the caller gets nothing, as for a cancel.
  QPointer<MCPInstallPlanDialog> dialog = new MCPInstallPlanDialog(context, std::move(plan));
  dialog->open();
  (void)co_await core::widgets::dialogFinished(dialog);
  if (!dialog) co_return std::nullopt;
  // After a cancel result_ was not set, so this is empty.
  auto result = dialog->takeResult();
  dialog->deleteLater();
  co_return result;
}

}  // namespace features::llm
