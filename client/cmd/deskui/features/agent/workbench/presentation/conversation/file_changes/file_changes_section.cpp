/*
 * Builds the card that shows which files a message's run changed, and sends the user's decision on
 * them to the approval gateway. create() checks the message and project, then the constructor lays
 * out the widgets with empty texts, and retranslate() fills them in, so a language change rewrites
 * labels in place. review() is a coroutine that opens the dialog, sends the decision and posts a
 * notice. processing_ is its shared state: it disables the button and turns away another review
 * while a decision is being sent.
 */
#include "features/agent/workbench/presentation/conversation/file_changes/file_changes_section.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/outside_text.h"
#include "core/widgets/plain_text.h"
#include "features/agent/domain/session/project_providers.h"
#include "features/agent/workbench/presentation/conversation/conversation_ui.h"
#include "features/agent/workbench/presentation/conversation/file_changes/diff_views.h"
#include "features/agent/workbench/presentation/conversation/file_changes/file_change_model.h"
#include "features/agent/workbench/presentation/conversation/file_changes/file_changes_review_dialog.h"
#include "features/agent/workbench/presentation/conversation/markdown/chat_markdown_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent::conversation {

using core::theme::toQColor;

// Returns nullptr when the message has no changes, no scope is found or there is no project with
// an id, so callers must expect no widget. All of these checks come before the first allocation,
// so an early return leaves nothing behind in the parent.
QWidget* FileChangesBlock::create(const ChatMessage& message, QWidget* parent) {
  if (!message.hasFileChanges()) return nullptr;
  auto* scope = core::state::findScope(parent);
  if (!scope) return nullptr;
  const auto project = currentProjectValue(scope->read(currentProjectProvider));
  if (!project || project->id.isEmpty()) return nullptr;
  auto* holder = new QWidget(parent);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(Spacing::none, Spacing::md, Spacing::none, Spacing::none);
  // The changeset is copied out of the message, and the ids are fixed here. A later switch of the
  // current project therefore does not redirect the decision.
  column->addWidget(new FileChangesSection(*message.fileChangeset,
                                           ChangesetTarget{project->id, project->threadId, message.id}, holder));
  return holder;
}

namespace {

// A collapsed row that reveals a read-only, unwrapped monospace preview of a long text; titled
// with setPreviewTitle.
QWidget* previewRow(const QColor& titleColor, const QString& body, int maxHeight, QWidget* parent, const char* name) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Spacing::none, Spacing::xs, Spacing::none, Spacing::none);
  column->setSpacing(Spacing::xs);
  auto* toggle = new QToolButton(box);
  toggle->setObjectName(QString::fromLatin1(name));
  toggle->setCheckable(true);
  toggle->setAutoRaise(true);
  toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  toggle->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("chevron_right"), titleColor, 16));
  toggle->setStyleSheet(QStringLiteral("QToolButton{color:%1;font-weight:700;border:none;}").arg(css(titleColor)));
  column->addWidget(toggle, 0, Qt::AlignLeft);
  // An operation log or a diff of any length: laid out only where it shows.
  auto* preview = new core::widgets::OutsideTextView(box);
  preview->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont mono;
  mono.setFamilies(chatMonospaceFamilies());
  mono.setStyleHint(QFont::Monospace);
  mono.setPixelSize(11);
  preview->setFont(mono);
  preview->setText(body);
  preview->setMaximumHeight(maxHeight);
  // Hidden at first to match the unchecked toggle and its right-pointing icon. toggled fires only
  // on a change, so the handler below would not set this starting state.
  preview->hide();
  column->addWidget(preview);
  QObject::connect(toggle, &QToolButton::toggled, preview, [preview, toggle, titleColor](bool on) {
    preview->setVisible(on);
    toggle->setIcon(core::theme::MaterialIcons::icon(on ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"),
                                                     titleColor, 16));
    // Showing or hiding the preview changes the height of the box, so each ancestor is told that
    // its size hint is out of date. Otherwise an outer container could keep the old height and
    // clip the preview or leave a gap.
    for (QWidget* w = preview->parentWidget(); w; w = w->parentWidget()) w->updateGeometry();
  });
  return box;
}

// A null row is accepted because a card without a diff or a log never builds that row. The
// children are found by type, which works as long as a row holds one tool button and one text
// view.
void setPreviewTitle(QWidget* row, const QString& title) {
  if (row == nullptr) return;
  if (auto* toggle = row->findChild<QToolButton*>()) {
    // Qt reads an ampersand in button text as a shortcut marker, so the shown title is escaped.
    // The accessible name is not parsed that way and takes the title as it is.
    toggle->setText(core::widgets::escapeMnemonics(title));
    toggle->setAccessibleName(title);
  }
  if (auto* preview = row->findChild<QPlainTextEdit*>()) preview->setAccessibleName(title);
}

}  // namespace

// The order matters: the setup methods fetch the layout installed here, and retranslate() writes
// to the labels they create, so it is registered last.
FileChangesSection::FileChangesSection(FileChangeset changeset, ChangesetTarget target, QWidget* parent)
    : QWidget(parent), changeset_(std::move(changeset)), target_(std::move(target)) {
  setObjectName(QStringLiteral("llm_file_changes_section"));
  // A QWidget subclass does not paint a style sheet background by itself; this attribute makes it
  // do so. The id selector below keeps the border and fill off the child widgets.
  setAttribute(Qt::WA_StyledBackground, true);
  const auto& status = core::theme::ThemeContextX::statusVisual(this);
  setStyleSheet(QStringLiteral("#llm_file_changes_section{background:%1;border:1px solid %2;border-radius:10px;}")
                    .arg(css(status.warningBackground), css(status.warningBorder)));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
  column->setSpacing(Spacing::xs);
  setupSummary();
  setupPreviews();
  core::i18n::followTexts(this, [this](const auto&) { retranslate(); });
}

void FileChangesSection::retranslate() {
  summary_->setText(text(this, "llm.file_changes.summary", "AI 修改了 {count} 个文件",
                         {{QStringLiteral("count"), changeset_.changes.size()}}));
  // Label i belongs to change i, because setupSummary() appends one label per row in list order.
  // The loop runs over the labels, of which there are at most five, so the changes must not be
  // reordered or shortened after construction.
  for (int i = 0; i < actionLabels_.size(); ++i) {
    const auto a = actionPresentation(changeset_.changes[i].action);
    actionLabels_[i]->setText(text(this, a.labelKey, a.labelFallback));
  }
  // Present only when there are more than five changes. With 8 changes the text counts 8 - 5 = 3,
  // so this 5 must stay equal to the row limit in setupSummary().
  if (more_) {
    more_->setText(text(this, "llm.file_changes.more_files", "...还有 {count} 个文件",
                        {{QStringLiteral("count"), changeset_.changes.size() - 5}}));
  }
  setPreviewTitle(diffPreview_, text(this, "llm.file_changes.diff_preview", "差异预览"));
  setPreviewTitle(logPreview_, text(this, "llm.file_changes.operation_log", "操作记录"));
  updateReviewButton();
}

void FileChangesSection::setupSummary() {
  auto* column = static_cast<QVBoxLayout*>(layout());
  const auto& status = core::theme::ThemeContextX::statusVisual(this);
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  auto* first = new QHBoxLayout();
  first->setSpacing(Spacing::sm);
  first->addWidget(iconLabel("description", 18, toQColor(status.warning), this));
  summary_ = textLabel(QString(), 13, toQColor(status.warningText), 700, this);
  summary_->setWordWrap(false);
  first->addWidget(summary_);
  first->addStretch(1);
  reviewButton_ = new QToolButton(this);
  reviewButton_->setObjectName(QStringLiteral("llm_file_changes_review"));
  reviewButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  reviewButton_->setAutoRaise(true);
  reviewButton_->setCursor(Qt::PointingHandCursor);
  reviewButton_->setStyleSheet(QStringLiteral("QToolButton{color:%1;font-weight:600;}").arg(css(scheme.primary)));
  // The click handler does not wait for the task. The coroutine carries on after the handler
  // returns, which is why review() guards itself against the card being deleted.
  connect(reviewButton_, &QToolButton::clicked, this, [this] { (void)review(); });
  first->addWidget(reviewButton_);
  column->addLayout(first);

  // 8 changes give 5 rows, 2 changes give 2. The explicit int is needed because the list size has
  // a wider type.
  const int shown = std::min<int>(5, static_cast<int>(changeset_.changes.size()));
  for (int i = 0; i < shown; ++i) {
    const FileChangeItem& item = changeset_.changes[i];
    const QColor color = actionColor(this, item.action);
    auto* row = new QHBoxLayout();
    row->setSpacing(Spacing::sm);
    auto* dot = new QLabel(this);
    dot->setFixedSize(6, 6);
    dot->setStyleSheet(QStringLiteral("background:%1;border-radius:3px;").arg(css(color)));
    row->addWidget(dot);
    auto* path = textLabel(changeRowPath(item), 11, toQColor(scheme.onSurface), 400, this);
    path->setWordWrap(false);
    QFont mono = path->font();
    mono.setFamily(QStringLiteral("monospace"));
    path->setFont(mono);
    // Measured only after the monospace font is set, since the cut depends on that font's widths.
    // Cutting in the middle keeps the start of the path and the file name, and the tooltip holds
    // the whole path. The 520 pixel limit is fixed and does not follow the card's width.
    path->setText(path->fontMetrics().elidedText(changeRowPath(item), Qt::ElideMiddle, 520));
    core::widgets::setPlainToolTip(path, changeRowPath(item));
    row->addWidget(path, 1);
    auto* label = textLabel(QString(), 10, color, 600, this);
    label->setWordWrap(false);
    label->setMaximumWidth(52);
    row->addWidget(label);
    actionLabels_.append(label);
    column->addLayout(row);
  }
  if (changeset_.changes.size() > 5) {
    more_ = textLabel(QString(), 10, toQColor(status.neutral), 400, this);
    more_->setObjectName(QStringLiteral("llm_file_changes_more"));
    column->addWidget(more_);
  }
}

// A preview is built only for text that exists. The other pointer stays null, which
// setPreviewTitle() allows for.
void FileChangesSection::setupPreviews() {
  auto* column = static_cast<QVBoxLayout*>(layout());
  const auto& status = core::theme::ThemeContextX::statusVisual(this);
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  if (!changeset_.unifiedDiff.isEmpty()) {
    diffPreview_ = previewRow(toQColor(status.warningText), capDiffText(changeset_.unifiedDiff).text, 220, this,
                              "llm_file_changes_diff_preview");
    column->addWidget(diffPreview_);
  }
  if (!changeset_.gitLog.isEmpty()) {
    logPreview_ = previewRow(toQColor(scheme.onSurfaceVariant), changeset_.gitLog, 120, this, "llm_file_changes_operation_log");
    column->addWidget(logPreview_);
  }
}

// Derives label, icon and enabled state from processing_ alone, so it must be called after each
// change of that flag. retranslate() calls it too, and a language change during a decision keeps
// the busy look.
void FileChangesSection::updateReviewButton() {
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  const QString label = processing_ ? text(this, "common.processing", "处理中...") : text(this, "llm.file_changes.review", "审核变更");
  reviewButton_->setText(label);
  reviewButton_->setAccessibleName(label);
  reviewButton_->setIcon(core::theme::MaterialIcons::icon(processing_ ? QStringLiteral("hourglass_empty")
                                                                      : QStringLiteral("visibility"),
                                                          core::theme::toQColor(scheme.primary), 16));
  reviewButton_->setEnabled(!processing_);
}

void FileChangesSection::postChangesetAnswer(core::feedback::AppFeedbackNotifier& feedback, const ChangesetAnswer& answer,
                                             bool approve) {
  // The notice says what the answer says was done, never what was asked for.
  switch (answer.outcome) {
    case ChangesetOutcome::applied: {
      const QString said = answer.appliedFiles
                               ? text(this, "llm.feedback.file_changes_applied", "已应用 {count} 个文件变更",
                                      {{QStringLiteral("count"), *answer.appliedFiles}})
                               : text(this, "llm.feedback.file_changes_applied_uncounted", "已应用文件变更");
      // Files applied after an approval are a success. If the answer reports them applied although
      // the user declined, the same text goes out as a warning.
      approve ? feedback.success(said) : feedback.warning(said);
      break;
    }
    case ChangesetOutcome::applying:
      feedback.info(text(this, "llm.feedback.file_changes_applying", "文件变更正在应用"));
      break;
    case ChangesetOutcome::discarded:
      feedback.info(text(this, "llm.feedback.file_changes_rejected", "已拒绝文件变更，暂存已清理"));
      break;
    case ChangesetOutcome::notApplied:
      feedback.warning(text(this, "llm.feedback.file_changes_not_applied", "文件变更未应用"));
      break;
    case ChangesetOutcome::unconfirmed:
      feedback.warning(text(this, "llm.feedback.file_changes_unconfirmed", "节点未确认文件变更的处理结果，请查看工作区"));
      break;
  }
}

QCoro::Task<> FileChangesSection::review() {
  if (processing_) co_return;
  // The card can be destroyed during either co_await below. This pointer turns null then, and it
  // is checked after each one before any member is touched.
  QPointer<FileChangesSection> self(this);
  auto* scope = core::state::findScope(this);
  if (!scope) co_return;
  ReviewDialogOpener opener = scope->read(fileChangesReviewOpenerProvider);
  // The provider's default is an empty function, which here means the built-in dialog.
  if (!opener) opener = [](QWidget* context, FileChangeset changeset) {
    return FileChangesReviewDialog::show(context, std::move(changeset));
  };
  const std::optional<bool> decision = co_await opener(this, changeset_);
  // The test is on the optional, not on its value: no value ends the review with nothing sent,
  // while false is a decision to reject and goes on to the gateway.
  if (!decision || !self) co_return;
  processing_ = true;
  updateReviewButton();
  auto runs = scope->read(chatSessionGatewaysProvider).runs;
  auto failures = scope->read(chatSessionGatewaysProvider).failures;
  auto resolver = scope->read(runApprovalResolutionGatewayProvider);
  // The exception is stored so that success and failure both pass the same check of self before
  // the card is used again. If the card is gone, no notice is posted, not even for a failure.
  std::exception_ptr failure;
  ChangesetAnswer answer;
  try {
    answer = co_await resolveFileChangesetDecision(runs, resolver, target_, *decision);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  auto& feedback = scope->read(core::feedback::appFeedbackProvider.notifier());
  if (failure) {
    feedback.error(core::feedback::AppFeedbackMessageForm::explainsItself,
                   text(this, "llm.feedback.operation_failed", "操作失败: {error}",
                        {{QStringLiteral("error"), failures->publicMessage(failure)}}));
  } else {
    postChangesetAnswer(feedback, answer, *decision);
  }
  // Reached after a success and after a failure alike, so the button becomes usable again and a
  // failed decision can be retried.
  processing_ = false;
  updateReviewButton();
}

}  // namespace features::agent::conversation

namespace features::agent::conversation {

const core::state::Provider<ReviewDialogOpener> fileChangesReviewOpenerProvider(
    [](core::state::Ref&) -> ReviewDialogOpener { return {}; }, {.name = "fileChangesReviewOpenerProvider"});

}  // namespace features::agent::conversation
