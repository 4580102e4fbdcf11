/*
 * Shows the memory candidates as cards and carries out the user's decision on each. The setter and
 * the change methods alter state and call scheduleUpdate; updateView then redraws the cards from
 * memories_ and busy_. A card's button hands a copy of its current memory to confirm, revoke or
 * correct, which meet in mutate: it sets the busy mark, calls the gateway and, on success,
 * invalidates the providers holding the old data. The section can be destroyed during an await, so
 * the coroutines keep a QPointer to it and test that before touching members.
 */
#include "features/agent/workbench/presentation/run_workspace/project_memory_review_section.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/theme/spacing.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/responsive_dialog.h"
#include "features/agent/domain/session/project_providers.h"
#include "features/agent/domain/session/run_workspace_providers.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_services.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_texts.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_widgets.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent::run_workspace {

namespace {

using core::debug::MCPDebugKeys;
using core::theme::TextRole;

constexpr int kMaxCorrectionCharacters = 4096;

}  // namespace

// Opens the dialog without blocking and suspends until it finishes. memory is a reference, so it
// is read only before the suspension; original and the field keep what is needed later.
QCoro::Task<std::optional<QString>> showProjectMemoryCorrectionDialog(QWidget* context, const ProjectMemory& memory) {
  const TextTable table = textTableOf(context);
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  auto* caption = textLabel(content, tr(table, "llm.run_workspace.memory_correct_text", "正确事实"), TextRole::bodySmall);
  column->addWidget(caption);
  auto* field = new QPlainTextEdit(content);
  field->setObjectName(QStringLiteral("llm_project_memory_correction_text"));
  field->setAccessibleName(caption->text());
  field->setPlainText(memory.text);
  const int line = field->fontMetrics().lineSpacing();
  // The limits follow the font: with a line spacing of 20 the field is at least 76 and at most 176
  // high.
  field->setMinimumHeight(line * 3 + 16);
  field->setMaximumHeight(line * 8 + 16);
  // setPlainText emits textChanged again, so this handler re-enters itself; the nested call sees
  // exactly 4096 units and changes nothing. The same call moves the cursor to the start, which is
  // why the position is taken first and restored after. Text of 4100 units with the cursor at its
  // end becomes 4096 with the cursor at 4096.
  QObject::connect(field, &QPlainTextEdit::textChanged, field, [field] {
    const QString text = field->toPlainText();
    if (text.size() > kMaxCorrectionCharacters) {
      const int position = std::min(field->textCursor().position(), kMaxCorrectionCharacters);
      field->setPlainText(text.left(kMaxCorrectionCharacters));
      QTextCursor cursor = field->textCursor();
      cursor.setPosition(position);
      field->setTextCursor(cursor);
    }
  });
  column->addWidget(field);
  column->addWidget(textLabel(content, tr(table, "llm.run_workspace.memory_correct_notice", "旧记忆会被撤销并保留为审计记录。"),
                              TextRole::bodySmall));
  auto* cancel = actionButton(nullptr, "text", {}, tr(table, "common.cancel", "取消"));
  auto* submit = actionButton(nullptr, "filled", {}, tr(table, "llm.run_workspace.memory_correct_submit", "保存更正"),
                              QStringLiteral("llm_project_memory_correction_submit"));
  auto* title = new QLabel(tr(table, "llm.run_workspace.memory_correct_title", "更正记忆"));
  core::theme::setTextRole(title, core::theme::TextRole::titleLarge);
  auto* dialog = new core::widgets::ResponsiveDialog(
      context, {.title = title, .content = content, .actions = {cancel, submit}, .semanticLabel = title->text()});
  dialog->setObjectName(QStringLiteral("llm_project_memory_correction_dialog"));
  dialog->setAccessibleName(title->text());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(dialog, context);
  // Shared by this coroutine and the submit handler, because the dialog deletes itself on close
  // and the answer has to outlive it. It stays empty unless submit accepts.
  auto result = std::make_shared<std::optional<QString>>();
  // Trimmed like the input below, so adding only spaces or line breaks around the text does not
  // count as a correction.
  const QString original = memory.text.trimmed();
  QPointer<QPlainTextEdit> input(field);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(submit, &QPushButton::clicked, dialog, [dialog, input, result, original] {
    if (!input) return;
    const QString text = input->toPlainText().trimmed();
    if (text.isEmpty() || text == original) return;
    *result = text;
    dialog->accept();
  });
  dialog->open();
  field->setFocus();
  (void)co_await core::widgets::dialogFinished(dialog);
  co_return *result;
}

// One candidate: made once per item id and shown again on every change.
class ProjectMemoryCard final : public QFrame {
 public:
  explicit ProjectMemoryCard(ProjectMemoryReviewSection* section) : QFrame(section) {
    setProperty("surface", "card");
    auto* inner = new QVBoxLayout(this);
    inner->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::md));
    inner->setSpacing(Spacing::xs);
    text_ = textLabel(this, {}, TextRole::bodyMedium);
    text_->setStyleSheet(QString());
    inner->addWidget(text_);
    evidence_ = new core::widgets::ElidedText({}, this);
    evidence_->setMaxLines(3);
    evidence_->setTextRole(TextRole::bodySmall);
    evidence_->setColorOf([](const QWidget* w) { return toneColor(w, Tone::onSurfaceVariant); });
    evidence_->hide();
    inner->addWidget(evidence_);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    correct_ = actionButton(this, "text", QStringLiteral("edit"), {});
    revoke_ = actionButton(this, "text", QStringLiteral("delete"), {});
    confirm_ = actionButton(this, "filled", QStringLiteral("check"), {});
    // Kept because showMemory blanks the button's icon while busy and needs the original to put
    // back.
    checkIcon_ = confirm_->icon();
    // A layout inside the button places the ring over its left side while the button still paints
    // its own text, which is why the busy label is padded.
    auto* ringRow = new QHBoxLayout(confirm_);
    ringRow->setContentsMargins(Spacing::md, Spacing::none, Spacing::none, Spacing::none);
    ring_ = new core::widgets::ProgressRing(14, true, confirm_);
    ring_->hide();
    ringRow->addWidget(ring_, 0, Qt::AlignVCenter | Qt::AlignLeft);
    ringRow->addStretch(1);
    for (QPushButton* b : {correct_, revoke_, confirm_}) row->addWidget(b);
    // The buttons act on the item the card shows now, not the one it was made for.
    connect(correct_, &QPushButton::clicked, this, [section, this] { (void)section->correct(memory_); });
    connect(revoke_, &QPushButton::clicked, this, [section, this] { (void)section->revoke(memory_); });
    connect(confirm_, &QPushButton::clicked, this, [section, this] { (void)section->confirm(memory_); });
    inner->addLayout(row);
  }

  // Redraws the card in place. Clicks after this send the new memory_; a change already running
  // holds its own copy, so a redraw does not alter what it sends.
  void showMemory(const ProjectMemory& memory, bool busy, const TextTable& table) {
    memory_ = memory;
    const QString id = memory.itemId;
    if (objectName() != MCPDebugKeys::llmProjectMemoryCard(id)) {
      setObjectName(MCPDebugKeys::llmProjectMemoryCard(id));
      correct_->setObjectName(MCPDebugKeys::llmProjectMemoryCorrect(id));
      revoke_->setObjectName(MCPDebugKeys::llmProjectMemoryRevoke(id));
      confirm_->setObjectName(MCPDebugKeys::llmProjectMemoryConfirm(id));
    }
    setLabelText(text_, memory.text);
    evidence_->setText(memory.evidenceText);
    evidence_->setVisible(!memory.evidenceText.isEmpty());
    setButtonText(correct_, run_workspace::tr(table, "llm.run_workspace.memory_correct", "更正"));
    setButtonText(revoke_, run_workspace::tr(table, "llm.run_workspace.memory_revoke", "撤销"));
    const QString confirmText = run_workspace::tr(table, "llm.run_workspace.memory_confirm", "确认");
    // The ring stands where the icon was: the text moves right to clear it.
    setButtonText(confirm_, confirmText, busy);
    confirm_->setIcon(busy ? QIcon() : checkIcon_);
    ring_->setVisible(busy);
    for (QPushButton* b : {correct_, revoke_, confirm_}) b->setEnabled(!busy);
  }

 private:
  // Writes text and accessible name only when they differ. The visible text has its ampersands
  // escaped so that Qt does not read them as shortcut markers, and may carry padding; the
  // accessible name keeps the plain label.
  static void setButtonText(QPushButton* button, const QString& label, bool padded = false) {
    const QString shown = padded ? QStringLiteral("    ") + core::widgets::escapeMnemonics(label)
                                 : core::widgets::escapeMnemonics(label);
    if (button->text() != shown) button->setText(shown);
    if (button->accessibleName() != label) button->setAccessibleName(label);
  }

  ProjectMemory memory_;
  QLabel* text_ = nullptr;
  core::widgets::ElidedText* evidence_ = nullptr;
  QPushButton* correct_ = nullptr;
  QPushButton* revoke_ = nullptr;
  QPushButton* confirm_ = nullptr;
  QIcon checkIcon_;
  core::widgets::ProgressRing* ring_ = nullptr;
};

ProjectMemoryReviewSection::ProjectMemoryReviewSection(QList<ProjectMemory> memories, QWidget* parent)
    : ConsumerWidget(parent), memories_(std::move(memories)), prompt_(showProjectMemoryCorrectionDialog) {
  setObjectName(QStringLiteral("llm_project_memory_review"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  auto* column = new QVBoxLayout();
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::sm);
  outer->addLayout(column);
  auto* title = sectionTitle(this, QStringLiteral("fact_check"), QString());
  // The label sits inside the widget that sectionTitle returns and is looked up once here.
  // findChild may give null, hence the check in updateView.
  title_ = title->findChild<core::widgets::ElidedText*>();
  column->addWidget(title);
  cards_ = std::make_unique<core::widgets::KeyedRowList<ProjectMemoryCard>>(column);
}

// Defined here, where the card and the row list are complete types: the header only
// forward-declares them, and unique_ptr needs the full type to delete cards_.
ProjectMemoryReviewSection::~ProjectMemoryReviewSection() = default;

// An equal list causes no redraw. busy_ is left alone, so a running change keeps its mark when the
// list is replaced.
void ProjectMemoryReviewSection::setMemories(QList<ProjectMemory> memories) {
  if (memories == memories_) return;
  memories_ = std::move(memories);
  scheduleUpdate();
}

void ProjectMemoryReviewSection::updateView() {
  const TextTable table = watch(core::i18n::effectiveI18nProvider);
  if (title_) title_->setText(run_workspace::tr(table, "llm.run_workspace.memory_review", "待确认记忆"));
  // While busy_ is empty it equals no item id, so every card is drawn idle; otherwise only the
  // card with that id shows the ring.
  cards_->sync(
      memories_, [](const ProjectMemory& m) { return m.itemId; },
      [this](const ProjectMemory&) { return new ProjectMemoryCard(this); },
      [this, &table](ProjectMemoryCard& card, const ProjectMemory& m) { card.showMemory(m, busy_ == m.itemId, table); });
}

QCoro::Task<> ProjectMemoryReviewSection::confirm(ProjectMemory memory) {
  return mutate(std::move(memory), Change::confirm, {});
}

QCoro::Task<> ProjectMemoryReviewSection::revoke(ProjectMemory memory) {
  return mutate(std::move(memory), Change::revoke, {});
}

// No busy mark is set while the dialog is open, and cancelling ends here without a gateway call.
QCoro::Task<> ProjectMemoryReviewSection::correct(ProjectMemory memory) {
  QPointer<ProjectMemoryReviewSection> self(this);
  // Copied so the callable stays alive through the await even if setCorrectionPrompt replaces
  // prompt_ meanwhile.
  const MemoryCorrectionPrompt prompt = prompt_;
  const std::optional<QString> text = co_await prompt(this, memory);
  if (!self || !text) co_return;
  co_await mutate(std::move(memory), Change::correct, *text);
}

// Takes its arguments by value so they live in the coroutine frame across the awaits. Without a
// scope it returns before busy_ is set, so no mark is left behind.
QCoro::Task<> ProjectMemoryReviewSection::mutate(ProjectMemory memory, Change change, QString correctedText) {
  auto* container = scope();
  if (!container) co_return;
  QPointer<ProjectMemoryReviewSection> self(this);
  busy_ = memory.itemId;
  scheduleUpdate();
  try {
    const auto project = co_await container->read(currentProjectProvider.future());
    // With no current project, or one with an empty id, nothing is sent and no message is shown;
    // control goes on to clear the mark.
    if (self && project && !project->id.isEmpty()) {
      auto gateway = container->read(projectMemoryReviewGatewayProvider);
      switch (change) {
        case Change::confirm: co_await gateway->confirm(memory, project->id); break;
        case Change::revoke: co_await gateway->revoke(memory, project->id); break;
        case Change::correct: co_await gateway->correct(memory, correctedText, project->id); break;
      }
      // Reached only when the gateway call did not throw, so a failed change leaves the cached
      // candidates and graph as they were.
      if (self) {
        container->invalidate(currentProjectMemoryCandidatesProvider);
        container->invalidate(currentProjectConceptGraphProvider);
      }
    }
  } catch (...) {
    // An exception from the project lookup or the gateway ends here instead of reaching the
    // caller. The user sees its public message; if the section is gone, nothing is reported.
    const std::exception_ptr failure = std::current_exception();
    if (self) container->read(core::feedback::appFeedbackProvider.notifier()).error(core::feedback::AppFeedbackMessageForm::explainsItself,
                                                                                    core::services::publicErrorMessage(failure));
  }
  if (!self) co_return;
  busy_.reset();
  scheduleUpdate();
}

}  // namespace features::agent::run_workspace
