/*
 * Builds the feedback form and mirrors its inputs into a FeedbackDraft that the caller owns. The
 * constructor creates the fields, connects their change signals to writes into the draft, and ends
 * by loading the draft into the fields and applying the submitting state. Signals are blocked
 * during that load, so it does not write back; later edits do. The diagnostics check box governs
 * the operation fields: clearing it empties and hides them. The form sends nothing itself: the
 * button only runs the callback it was given.
 */
#include "features/support/presentation/support_feedback_form.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "features/support/presentation/support_labels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::support {

namespace {

// The order here is the order in the box. Each item carries its enum number as data, so reordering
// the list does not change what a selection means.
constexpr AppFeedbackCategory kCategories[] = {
    AppFeedbackCategory::productSuggestion, AppFeedbackCategory::bug,           AppFeedbackCategory::performance,
    AppFeedbackCategory::accessibility,     AppFeedbackCategory::other,
};
// unspecified stands first, which makes it index 0, the entry selectData falls back to.
constexpr DiagnosticOperationKind kOperationKinds[] = {
    DiagnosticOperationKind::unspecified,
    DiagnosticOperationKind::knowledgeImport,
    DiagnosticOperationKind::modelTask,
};

// The buddy link lets Qt present this label to assistive tools as the one that belongs to the
// input.
QLabel* caption(QWidget* parent, const QString& text, QWidget* buddy) {
  auto* label = core::widgets::plainLabel(text, parent);
  label->setBuddy(buddy);
  core::theme::setTextRole(label, core::theme::TextRole::labelLarge);
  return label;
}

// An empty key leaves the field without one, as the e-mail field does.
core::widgets::AppTextField* field(QWidget* parent, const QString& key, const QString& label, int maxLength) {
  auto* f = new core::widgets::AppTextField(parent);
  if (!key.isEmpty()) {
    f->setKey(key);
  }
  f->setLabel(label);
  f->setMaxLength(maxLength, false);
  return f;
}

// Selects by item data without telling the listeners, so a caller that also wants the draft
// changed has to write it itself.
void selectData(QComboBox* box, int value) {
  const QSignalBlocker block(box);
  // findData answers -1 for a value no item carries, and max turns that into 0, the first item.
  // With the kinds above, modelTask gives index 2 and an unlisted number gives 0.
  box->setCurrentIndex(std::max(0, box->findData(value)));
}

}  // namespace

SupportFeedbackForm::SupportFeedbackForm(FeedbackDraft* draft, bool submitting, std::function<void()> onSubmit,
                                         const QWidget* texts, QWidget* parent)
    : QWidget(parent), draft_(draft) {
  if (texts == nullptr) {
    texts = this;
  }
  setObjectName(QStringLiteral("support_feedback_form"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  auto* scroll = new QScrollArea(this);
  // Lets the body follow the width of the viewport, which the word-wrapped description needs in
  // order to reflow.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  outer->addWidget(scroll);
  auto* body = new QWidget(scroll);
  scroll->setWidget(body);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(Insets::all(Spacing::xxl));
  column->setSpacing(Spacing::md);

  auto* description = new QLabel(supportText(texts, "support.submit.description"), body);
  description->setWordWrap(true);
  core::theme::setTextRole(description, core::theme::TextRole::bodyLarge);
  column->addWidget(description);
  column->addSpacing(8);

  category_ = new QComboBox(body);
  core::debug::applyDebugKey(category_, QStringLiteral("support_feedback_category"));
  for (const auto category : kCategories) {
    category_->addItem(supportCategoryLabel(texts, category), static_cast<int>(category));
  }
  const QString categoryLabel = supportText(texts, "support.submit.category");
  core::widgets::setComboBoxTitle(category_, categoryLabel);
  column->addWidget(caption(body, categoryLabel, category_));
  column->addWidget(category_);
  // Connected after the items are in: the first addItem on an empty box moves the index from -1 to
  // 0 and emits this signal, which would replace the draft's category, bug by default, with
  // productSuggestion.
  connect(category_, &QComboBox::currentIndexChanged, this,
          [this] { draft_->category = static_cast<AppFeedbackCategory>(category_->currentData().toInt()); });

  subject_ = field(body, QStringLiteral("support_feedback_subject"), supportText(texts, "support.submit.subject"),
                   kSubjectMaxLength);
  column->addWidget(subject_);
  connect(subject_->lineEdit(), &QLineEdit::textChanged, this, [this](const QString& t) { draft_->subject = t; });

  content_ = new LimitedTextEdit(kContentMaxLength, 5, 10, body);
  core::debug::applyDebugKey(content_, QStringLiteral("support_feedback_content"));
  const QString contentLabel = supportText(texts, "support.submit.content");
  content_->setAccessibleName(contentLabel);
  column->addWidget(caption(body, contentLabel, content_));
  column->addWidget(content_);
  // This signal carries no text, unlike QLineEdit's, so the content is read back from the editor
  // on each change.
  connect(content_, &QPlainTextEdit::textChanged, this, [this] { draft_->content = content_->toPlainText(); });

  email_ = field(body, QString(), supportText(texts, "support.submit.email"), kEmailMaxLength);
  // A hint for on-screen keyboards only; it does not check that the text is an e-mail address.
  email_->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  column->addWidget(email_);
  connect(email_->lineEdit(), &QLineEdit::textChanged, this, [this](const QString& t) { draft_->email = t; });

  diagnostics_ = new QCheckBox(supportText(texts, "support.submit.diagnostics"), body);
  diagnostics_->setObjectName(QStringLiteral("support_feedback_diagnostics"));
  column->addWidget(diagnostics_);

  // Kind and id share one container, so a single setVisible shows or hides both with their
  // captions.
  operation_ = new QWidget(body);
  auto* operationColumn = new QVBoxLayout(operation_);
  operationColumn->setContentsMargins(Insets::none);
  operationColumn->setSpacing(Spacing::md);
  operationKind_ = new QComboBox(operation_);
  core::debug::applyDebugKey(operationKind_, QStringLiteral("support-diagnostic-operation-kind"));
  for (const auto kind : kOperationKinds) {
    operationKind_->addItem(supportDiagnosticOperationLabel(texts, kind), static_cast<int>(kind));
  }
  const QString kindLabel = supportText(texts, "support.submit.operation_kind");
  core::widgets::setComboBoxTitle(operationKind_, kindLabel);
  operationColumn->addWidget(caption(operation_, kindLabel, operationKind_));
  operationColumn->addWidget(operationKind_);
  operationId_ = field(operation_, QStringLiteral("support-diagnostic-operation-id"),
                       supportText(texts, "support.submit.operation_id"), kOperationIdMaxLength);
  operationId_->setSupportingText(supportText(texts, "support.submit.operation_retention"));
  operationColumn->addWidget(operationId_);
  column->addWidget(operation_);
  // As with the category, connected only after the box is filled, so that filling it leaves the
  // draft's kind alone.
  connect(operationKind_, &QComboBox::currentIndexChanged, this, [this] {
    draft_->operationKind = static_cast<DiagnosticOperationKind>(operationKind_->currentData().toInt());
  });
  connect(operationId_->lineEdit(), &QLineEdit::textChanged, this, [this](const QString& t) { draft_->operationId = t; });
  connect(diagnostics_, &QCheckBox::toggled, this, [this](bool on) {
    draft_->diagnosticsAuthorized = on;
    if (!on) {
      // What was chosen for the operation goes with the consent.
      draft_->operationId.clear();
      // Needed because selectData below blocks the box's signal: without this line the draft would
      // keep the kind chosen earlier while the box shows unspecified.
      draft_->operationKind = DiagnosticOperationKind::unspecified;
      operationId_->clear();
      selectData(operationKind_, static_cast<int>(DiagnosticOperationKind::unspecified));
    }
    // Ticking the box again brings back empty fields. With an id "op-7" entered, switching off and
    // on leaves an empty id and the unspecified kind.
    operation_->setVisible(on);
  });

  auto* actions = new QHBoxLayout();
  actions->addStretch(1);
  submit_ = new core::widgets::BusyButton(supportText(texts, "support.submit.action"), body);
  core::debug::applyDebugKey(submit_, QStringLiteral("support_feedback_submit"));
  submit_->setProperty("variant", QStringLiteral("filled"));
  submit_->setCursor(Qt::PointingHandCursor);
  // The colour is part of the generated icon, so a new theme needs a new icon rather than a
  // restyle.
  core::theme::onThemeChange(submit_, [this] {
    submit_->setIcon(core::theme::MaterialIcons::icon(
        QStringLiteral("send"), core::theme::toQColor(core::theme::ThemeContextX::scheme(submit_).onPrimary), 18));
  });
  // The callback is moved into the connection and lives as long as it does. It is called without a
  // check, so it must hold a target; an empty std::function would throw.
  connect(submit_, &QPushButton::clicked, this, [onSubmit = std::move(onSubmit)] { onSubmit(); });
  actions->addWidget(submit_);
  column->addSpacing(8);
  column->addLayout(actions);
  column->addStretch(1);

  // These two come last because they dereference the widgets created above.
  showDraft();
  setSubmitting(submitting);
}

// Loads the draft into the fields. The blockers sit on the objects whose signals write to the
// draft, the inner line edits rather than the fields around them, and hold until the function
// returns. selectData brings its own blocker for the two boxes.
void SupportFeedbackForm::showDraft() {
  selectData(category_, static_cast<int>(draft_->category));
  const QSignalBlocker a(subject_->lineEdit());
  const QSignalBlocker b(content_);
  const QSignalBlocker c(email_->lineEdit());
  const QSignalBlocker d(diagnostics_);
  const QSignalBlocker e(operationId_->lineEdit());
  subject_->setText(draft_->subject);
  content_->setPlainText(draft_->content);
  email_->setText(draft_->email);
  diagnostics_->setChecked(draft_->diagnosticsAuthorized);
  selectData(operationKind_, static_cast<int>(draft_->operationKind));
  operationId_->setText(draft_->operationId);
  // Set by hand because the check box is blocked here, so the toggled handler that normally shows
  // or hides these fields does not run.
  operation_->setVisible(draft_->diagnosticsAuthorized);
}

// Used for the initial state and for later changes in both directions. Text typed during a
// submission still goes straight into the draft.
void SupportFeedbackForm::setSubmitting(bool submitting) {
  // The text fields stay editable while a submission runs.
  category_->setEnabled(!submitting);
  diagnostics_->setEnabled(!submitting);
  operationKind_->setEnabled(!submitting);
  submit_->setEnabled(!submitting);
  submit_->setBusy(submitting);
}

}  // namespace features::support
