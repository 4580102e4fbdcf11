#include "features/agent/workbench/presentation/run_workspace/project_memory_review_section.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/theme/spacing.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/responsive_dialog.h"
#include "features/agent/domain/session/project_providers.h"
#include "features/agent/domain/session/run_workspace_providers.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_services.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_texts.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_widgets.h"

#include <QHBoxLayout>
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
  field->setMinimumHeight(line * 3 + 16);
  field->setMaximumHeight(line * 8 + 16);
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
  auto result = std::make_shared<std::optional<QString>>();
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

ProjectMemoryReviewSection::ProjectMemoryReviewSection(QList<ProjectMemory> memories, QWidget* parent)
    : ConsumerWidget(parent), memories_(std::move(memories)), prompt_(showProjectMemoryCorrectionDialog) {
  setObjectName(QStringLiteral("llm_project_memory_review"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
}

void ProjectMemoryReviewSection::setMemories(QList<ProjectMemory> memories) {
  if (memories == memories_) return;
  memories_ = std::move(memories);
  scheduleUpdate();
}

void ProjectMemoryReviewSection::updateView() {
  const TextTable table = watch(core::i18n::effectiveI18nProvider);
  if (content_) {
    layout()->removeWidget(content_);
    content_->deleteLater();
  }
  content_ = new QWidget(this);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::sm);
  column->addWidget(sectionTitle(content_, QStringLiteral("fact_check"),
                                 run_workspace::tr(table, "llm.run_workspace.memory_review", "待确认记忆")));
  for (const ProjectMemory& memory : memories_) {
    auto* card = new QFrame(content_);
    card->setProperty("surface", "card");
    card->setObjectName(MCPDebugKeys::llmProjectMemoryCard(memory.itemId));
    auto* inner = new QVBoxLayout(card);
    inner->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::md));
    inner->setSpacing(Spacing::xs);
    auto* text = textLabel(card, memory.text, TextRole::bodyMedium);
    text->setStyleSheet(QString());
    inner->addWidget(text);
    if (!memory.evidenceText.isEmpty()) {
      auto* evidence = new core::widgets::ElidedText(memory.evidenceText, card);
      evidence->setMaxLines(3);
      evidence->setTextRole(TextRole::bodySmall);
      evidence->setColorOf([](const QWidget* w) { return toneColor(w, Tone::onSurfaceVariant); });
      inner->addWidget(evidence);
    }
    const bool busy = busy_ == memory.itemId;
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    auto* correctButton = actionButton(card, "text", QStringLiteral("edit"),
                                       run_workspace::tr(table, "llm.run_workspace.memory_correct", "更正"),
                                       MCPDebugKeys::llmProjectMemoryCorrect(memory.itemId));
    auto* revokeButton = actionButton(card, "text", QStringLiteral("delete"),
                                      run_workspace::tr(table, "llm.run_workspace.memory_revoke", "撤销"),
                                      MCPDebugKeys::llmProjectMemoryRevoke(memory.itemId));
    auto* confirmButton = actionButton(card, "filled", busy ? QString() : QStringLiteral("check"),
                                       run_workspace::tr(table, "llm.run_workspace.memory_confirm", "确认"),
                                       MCPDebugKeys::llmProjectMemoryConfirm(memory.itemId));
    if (busy) {
      auto* ringRow = new QHBoxLayout(confirmButton);
      ringRow->setContentsMargins(Spacing::md, Spacing::none, Spacing::none, Spacing::none);
      ringRow->addWidget(new core::widgets::ProgressRing(14, true, confirmButton), 0, Qt::AlignVCenter | Qt::AlignLeft);
      ringRow->addStretch(1);
      confirmButton->setText(QStringLiteral("    ") + confirmButton->text());
    }
    for (QPushButton* b : {correctButton, revokeButton, confirmButton}) {
      b->setEnabled(!busy);
      row->addWidget(b);
    }
    connect(correctButton, &QPushButton::clicked, this, [this, memory] { (void)correct(memory); });
    connect(revokeButton, &QPushButton::clicked, this, [this, memory] { (void)revoke(memory); });
    connect(confirmButton, &QPushButton::clicked, this, [this, memory] { (void)confirm(memory); });
    inner->addLayout(row);
    column->addWidget(card);
  }
  layout()->addWidget(content_);
}

QCoro::Task<> ProjectMemoryReviewSection::confirm(ProjectMemory memory) {
  return mutate(std::move(memory), Change::confirm, {});
}

QCoro::Task<> ProjectMemoryReviewSection::revoke(ProjectMemory memory) {
  return mutate(std::move(memory), Change::revoke, {});
}

QCoro::Task<> ProjectMemoryReviewSection::correct(ProjectMemory memory) {
  QPointer<ProjectMemoryReviewSection> self(this);
  const MemoryCorrectionPrompt prompt = prompt_;
  const std::optional<QString> text = co_await prompt(this, memory);
  if (!self || !text) co_return;
  co_await mutate(std::move(memory), Change::correct, *text);
}

QCoro::Task<> ProjectMemoryReviewSection::mutate(ProjectMemory memory, Change change, QString correctedText) {
  auto* container = scope();
  if (!container) co_return;
  QPointer<ProjectMemoryReviewSection> self(this);
  busy_ = memory.itemId;
  scheduleUpdate();
  try {
    const auto project = co_await container->read(currentProjectProvider.future());
    if (self && project && !project->id.isEmpty()) {
      auto gateway = container->read(projectMemoryReviewGatewayProvider);
      switch (change) {
        case Change::confirm: co_await gateway->confirm(memory, project->id); break;
        case Change::revoke: co_await gateway->revoke(memory, project->id); break;
        case Change::correct: co_await gateway->correct(memory, correctedText, project->id); break;
      }
      if (self) {
        container->invalidate(currentProjectMemoryCandidatesProvider);
        container->invalidate(currentProjectConceptGraphProvider);
      }
    }
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    if (self) container->read(core::feedback::appFeedbackProvider.notifier()).error(core::feedback::AppFeedbackMessageForm::explainsItself,
                                                                                    core::services::publicErrorMessage(failure));
  }
  if (!self) co_return;
  busy_.reset();
  scheduleUpdate();
}

}  // namespace features::agent::run_workspace
