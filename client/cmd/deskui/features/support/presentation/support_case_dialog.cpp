/*
 * Builds the window that shows one support case for reading, plus the "label: value" row it is
 * partly made of. showSupportCaseDialog stacks the blocks in one column from top to bottom:
 * status, case text, then the operation, the reported target and the resolution where the case has
 * them. That column and the subject title go to a ResponsiveDialog through its options, and the
 * coroutine then waits until the dialog has finished. Nothing here changes the case or keeps state
 * between calls.
 */
#include "features/support/presentation/support_case_dialog.h"

#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/utils/text_rules.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/outside_text.h"
#include "core/widgets/responsive_dialog.h"
#include "features/support/presentation/support_labels.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::support {

namespace {

// Headings, the status line and the identity rows all go through here, so one kind of text
// handling covers them and only the role differs.
QLabel* paragraph(QWidget* parent, const QString& text, core::theme::TextRole role) {
  // Everything here comes from the node agent or the reporter: shown as plain text only.
  auto* label = new QLabel(parent);
  // QLabel's default format is Qt::AutoText, which would render a value such as "<b>x</b>" as
  // bold; as plain text the tags appear as typed.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  core::theme::setTextRole(label, role);
  return label;
}

// A case's text or its resolution, of any length: laid out only where it shows.
QWidget* document(QWidget* parent, const QString& text) {
  auto* view = new core::widgets::OutsideTextView(parent);
  view->setFrameShape(QFrame::NoFrame);
  view->setPreferredLines(16);
  // With a fixed vertical policy the view stays at the height it asks for, and spare room goes to
  // the stretch at the end of the column.
  view->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  view->viewport()->setAutoFillBackground(false);
  view->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
  view->document()->setDocumentMargin(0);
  core::theme::setTextRole(view, core::theme::TextRole::bodyMedium);
  view->setText(text);
  // A screen reader is given only the start of the text as the name, since the whole text can be
  // of any length.
  view->setAccessibleName(core::widgets::textStart(text, 200, 1).text);
  return view;
}

// The dialog's column has no spacing of its own, so the gaps around a heading come from here: 16
// above it, 4 below.
void section(QVBoxLayout* column, QWidget* parent, const QString& title) {
  column->addSpacing(16);
  column->addWidget(paragraph(parent, title, core::theme::TextRole::titleSmall));
  column->addSpacing(4);
}

}  // namespace

QWidget* supportIdentityRow(QWidget* parent, const QString& label, const QString& value) {
  // The value is tested for blankness but not trimmed, so one that has text goes into the row
  // unchanged.
  const QString shown = core::utils::isBlank(value) ? QString(QChar(0x2014)) : value;
  auto* row = paragraph(parent, label + QStringLiteral(": ") + shown, core::theme::TextRole::bodyMedium);
  row->setContentsMargins(Spacing::none, Spacing::none, Spacing::none, Spacing::xs);
  return row;
}

// detail is a reference that the coroutine does not copy. It is read only before the co_await,
// when the widgets take their texts; code placed after the wait could not rely on it still being
// there.
QCoro::Task<> showSupportCaseDialog(QWidget* context, const SupportCaseDetail& detail) {
  const auto& c = detail.supportCase;
  auto* content = new QWidget();
  content->setMaximumWidth(560);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  column->addWidget(paragraph(content, supportStatusLabel(context, c.status), core::theme::TextRole::labelLarge));
  column->addSpacing(12);
  column->addWidget(document(content, detail.content));
  if (c.diagnosticOperation) {
    section(column, content, supportText(context, "support.detail.diagnostic_operation"));
    column->addWidget(supportIdentityRow(content, supportText(context, "support.submit.operation_kind"),
                                         supportDiagnosticOperationLabel(context, c.diagnosticOperation->kind)));
    column->addWidget(supportIdentityRow(content, supportText(context, "support.submit.operation_id"),
                                         c.diagnosticOperation->operationId));
  }
  // Both checks count: the kind selects the section, and the target must be present before it is
  // dereferenced. A file report without a target simply gets no section.
  if (c.kind == SupportCaseKind::fileReport && c.fileReportTarget) {
    section(column, content, supportText(context, "support.detail.target_identity"));
    column->addWidget(supportIdentityRow(content, supportText(context, "support.detail.target_user"),
                                         c.fileReportTarget->targetUserId));
    column->addWidget(supportIdentityRow(content, supportText(context, "support.detail.target_node"),
                                         c.fileReportTarget->targetNodeId));
  }
  const QString& resolution = detail.resolution;
  // A resolution made of white space counts as none, so no heading stands above an empty block.
  if (!core::utils::isBlank(resolution)) {
    section(column, content, supportText(context, "support.detail.resolution"));
    column->addWidget(document(content, resolution));
  }
  column->addStretch(1);

  auto* close = new QPushButton(supportText(context, "support.close"));
  close->setObjectName(QStringLiteral("support_case_close"));
  close->setProperty("variant", QStringLiteral("text"));
  // Push buttons in a QDialog are auto-default unless told otherwise, which would let Enter press
  // this one.
  close->setAutoDefault(false);
  core::widgets::ResponsiveDialog::Options o;
  // Cut with the same limits as the title below, 300 and 3, because the semantic label is a plain
  // string and cannot offer the rest.
  const QString subject = core::widgets::textStart(c.subject, 300, 3).text;
  // A subject past its start offers the rest, as any outside text does.
  auto* title = new core::widgets::OutsideTextLabel();
  title->setObjectName(QStringLiteral("support_case_subject"));
  title->setLimits(300, 3);
  title->setTitle(supportText(context, "support.submit.subject"));
  title->setText(c.subject);
  title->label()->setTextInteractionFlags(Qt::TextSelectableByMouse);
  core::theme::setTextRole(title->label(), core::theme::TextRole::titleLarge);
  o.title = title;
  o.content = content;
  o.actions = {close};
  o.scrollable = true;
  o.barrierDismissible = true;
  o.semanticLabel = subject;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(o));
  dialog->setObjectName(QStringLiteral("support_case_dialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(dialog, context);
  // The dialog is also the connection's context object, so the lambda is disconnected when the
  // dialog is deleted on close.
  QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->accept(); });
  // show() returns at once, unlike exec(), so no nested event loop runs; the coroutine suspends on
  // the next statement instead.
  dialog->show();
  (void)co_await core::widgets::dialogFinished(dialog);
}

}  // namespace features::support
