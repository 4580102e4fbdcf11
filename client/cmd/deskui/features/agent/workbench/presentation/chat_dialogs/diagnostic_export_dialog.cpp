/*
 * Asks the user which of three kinds of diagnostic data to export and hands the choice back to a
 * coroutine. The widgets are built first, in a helper struct, because the base dialog takes its
 * title, content and buttons through its constructor; the dialog then keeps pointers to the
 * checkboxes and buttons and wires them up. Each toggle re-evaluates whether confirming is
 * possible, so an accepted dialog carries at least one selected kind. The static entry point opens
 * the dialog, waits for it to finish, reads the checkboxes and then schedules its deletion.
 */
#include "features/agent/workbench/presentation/chat_dialogs/diagnostic_export_dialog.h"

#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/settings_page_parts.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {
namespace {

QString t(const QWidget* context, const char* key) { return core::i18n::tr(context, QString::fromLatin1(key)); }

// The label is escaped so that an ampersand in a translation shows as text instead of marking a
// shortcut key; the accessible name takes the unescaped text, since it is not parsed for
// mnemonics.
QCheckBox* checkRow(QWidget* parent, QVBoxLayout* column, const char* objectName, const QString& text, bool on) {
  auto* box = new QCheckBox(core::widgets::escapeMnemonics(text), parent);
  box->setObjectName(QString::fromLatin1(objectName));
  box->setAccessibleName(text);
  box->setChecked(on);
  column->addWidget(box);
  return box;
}

}  // namespace

// Carries the widgets from their creation to the dialog's member initializers. It holds plain
// pointers and deletes nothing, so passing it by value and letting it go out of scope leaves the
// widgets intact.
struct DiagnosticExportDialog::Parts {
  Options options;
  QCheckBox* visible = nullptr;
  QCheckBox* execution = nullptr;
  QCheckBox* trace = nullptr;
  QPushButton* confirm = nullptr;
  QPushButton* cancel = nullptr;

  explicit Parts(QWidget* parent) {
    auto* content = new QWidget;
    content->setMinimumWidth(280);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Spacing::mdPlus);
    auto* description = new QLabel(t(parent, "llm.diagnostic_export.description"), content);
    description->setWordWrap(true);
    column->addWidget(description);
    visible = checkRow(content, column, "diagnostic-export-visible-messages", t(parent, "llm.diagnostic_export.visible"), true);
    execution = checkRow(content, column, "diagnostic-export-execution-state", t(parent, "llm.diagnostic_export.execution"), true);
    // The internal trace starts unticked, unlike the two rows above, so it is exported only when
    // the user opts in.
    trace = checkRow(content, column, "diagnostic-export-internal-trace", t(parent, "llm.diagnostic_export.trace"), false);
    auto* traceDesc = new QLabel(t(parent, "llm.diagnostic_export.trace_desc"), content);
    core::theme::setTextRole(traceDesc, core::theme::TextRole::bodySmall);
    traceDesc->setWordWrap(true);
    traceDesc->setContentsMargins(26, 0, 0, 0);
    // Ties the explanation to the checkbox for screen readers, which would otherwise meet it as an
    // unrelated label.
    trace->setAccessibleDescription(traceDesc->text());
    column->addWidget(traceDesc);
    auto* warning = new QLabel(t(parent, "llm.diagnostic_export.warning_redacted"), content);
    warning->setObjectName(QStringLiteral("diagnostic-export-warning"));
    warning->setWordWrap(true);
    warning->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
    // The status colours are looked up through the parent, so without one the warning keeps its
    // default look.
    if (parent) {
      const auto& status = core::theme::ThemeContextX::statusVisual(parent);
      // HexArgb keeps the background's alpha channel; the text colour is written without one and
      // is therefore opaque.
      warning->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px;")
                                 .arg(core::theme::toQColor(status.warningBackground).name(QColor::HexArgb),
                                      core::theme::toQColor(status.warningText).name()));
    }
    column->addWidget(warning);
    cancel = core::widgets::settings_parts::button(nullptr, "text");
    cancel->setObjectName(QStringLiteral("diagnostic-export-cancel"));
    cancel->setText(t(parent, "common.cancel"));
    confirm = core::widgets::settings_parts::button(nullptr, "filled");
    confirm->setObjectName(QStringLiteral("diagnostic-export-confirm"));
    confirm->setText(t(parent, "llm.diagnostic_export.confirm"));
    auto* title = new QLabel(t(parent, "llm.diagnostic_export.title"));
    core::theme::setTextRole(title, core::theme::TextRole::titleLarge);
    options = Options{.icon = QStringLiteral("bug_report"),
                      .title = title,
                      .content = content,
                      .actions = {cancel, confirm},
                      .semanticLabel = title->text(),
                      .scrollable = true,
                      .barrierDismissible = false};
  }
};

// Delegation lets the parts exist before the base class is constructed from their options.
DiagnosticExportDialog::DiagnosticExportDialog(QWidget* parent) : DiagnosticExportDialog(parent, Parts(parent)) {}

DiagnosticExportDialog::DiagnosticExportDialog(QWidget* parent, Parts parts)
    : ResponsiveDialog(parent, parts.options),
      visible_(parts.visible),
      execution_(parts.execution),
      trace_(parts.trace),
      confirm_(parts.confirm),
      cancel_(parts.cancel) {
  setObjectName(QStringLiteral("llm_diagnostic_export_dialog"));
  setAccessibleName(parts.options.semanticLabel);
  // The initial ticks were set before these connections existed and triggered nothing, hence the
  // explicit refresh at the end of this constructor.
  for (QCheckBox* box : {visible_, execution_, trace_}) connect(box, &QCheckBox::toggled, this, [this] { refresh(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
  connect(confirm_, &QPushButton::clicked, this, [this] {
    // Repeats the enabled check so that a click signal arriving while the button is disabled
    // cannot accept an empty selection.
    if (confirm_->isEnabled()) accept();
  });
  refresh();
}

DiagnosticExportOptions DiagnosticExportDialog::options() const {
  return {.visibleMessages = visible_->isChecked(),
          .executionState = execution_->isChecked(),
          .internalTrace = trace_->isChecked()};
}

// With the starting values true, true, false the button is enabled; unticking the first two
// disables it until any box is ticked again.
void DiagnosticExportDialog::refresh() {
  const auto o = options();
  confirm_->setEnabled(o.visibleMessages || o.executionState || o.internalTrace);
}

// Yields no value both when the user cancels and when the dialog is destroyed while waiting.
QCoro::Task<std::optional<DiagnosticExportOptions>> DiagnosticExportDialog::show(QWidget* context) {
  // The guarded pointer turns null if the dialog is destroyed during the wait, for instance along
  // with its parent.
  QPointer<DiagnosticExportDialog> dialog = new DiagnosticExportDialog(context);
  // The dialog must outlive its closing, because the checkboxes are read afterwards; deleteLater
  // below takes over the cleanup.
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  dialog->open();
  const int code = co_await core::widgets::dialogFinished(dialog);
  if (!dialog) co_return std::nullopt;
  std::optional<DiagnosticExportOptions> result;
  if (code == QDialog::Accepted) result = dialog->options();
  dialog->deleteLater();
  co_return result;
}

}  // namespace features::agent
