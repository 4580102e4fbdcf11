/*
 * Shows the minutes of the selected meeting and lets the user generate, edit, copy and export
 * them. text_ holds the current Markdown: stored summaries, streamed pieces and edits all end up
 * there, and either a plain editor or a rendered view displays it. updateView follows the selected
 * meeting and the generation requests, then applyState derives buttons, placeholder and visible
 * page from the flags. generate() waits for pending data, clears the text and listens to a stream
 * whose pieces pass through appendText, until endGeneration settles the state. Each run carries a
 * number, so events from a superseded run are dropped.
 */
#include "features/meeting/presentation/widgets/meeting_summary_panel.h"

#include "core/feedback/caught_failure.h"
#include "core/async/event_loop.h"
#include "core/feedback/app_feedback.h"
#include "core/log/log.h"
#include "core/services/public_failure.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_snack_bar_host.h"
#include "core/widgets/outside_markdown.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "features/meeting/presentation/providers/meeting_providers.h"
#include "features/meeting/presentation/widgets/meeting_pickers.h"
#include "features/meeting/presentation/widgets/meeting_ui.h"

#include <QApplication>
#include <QClipboard>
#include <QBoxLayout>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStackedLayout>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::meeting {

namespace {

const core::log::TaggedLogger& summaryLog() {
  static const core::log::TaggedLogger log(QStringLiteral("MeetingSummary"));
  return log;
}

// Looked up at the time of each message, so stream callbacks hold no notifier reference. Null when
// the widget has no scope, which callers must test.
core::feedback::AppFeedbackNotifier* summaryFeedback(QWidget* widget) {
  auto* scope = core::state::findScope(widget);
  return scope ? &scope->read(core::feedback::appFeedbackProvider.notifier()) : nullptr;
}

// False while the capabilities are loading without a value, and after a failure without one.
// Callers that must tell "not yet" from "no" look at the AsyncValue itself.
bool summariesSupported(const core::state::AsyncValue<MeetingCapabilities>& caps) {
  return caps.hasValue() && caps.valueOrNone()->supportsSummaryGeneration;
}

struct ExportChoice {
  const char* value;
  const char* key;
  const char* fallback;
};
// The order counts: applyTexts pairs menu actions with these entries by index. A new value also
// needs a case in meetingExportFormat, or it is exported as plain text.
constexpr ExportChoice kExportChoices[] = {
    {"md", "meeting.export_md", "导出为 Markdown"},
    {"txt", "meeting.export_txt", "导出为纯文本"},
    {"srt", "meeting.export_srt", "导出为 SRT 字幕"},
    {"json", "meeting.export_json", "导出为 JSON"},
};

}  // namespace

// "txt" has no case of its own: it takes the final return, as does any unknown value.
MeetingExportFormat meetingExportFormat(const QString& value) {
  if (value == QLatin1String("md")) return MeetingExportFormat::markdown;
  if (value == QLatin1String("srt")) return MeetingExportFormat::srt;
  if (value == QLatin1String("json")) return MeetingExportFormat::json;
  return MeetingExportFormat::txt;
}

// --- Export ---

MeetingExportButton::MeetingExportButton(QWidget* parent) : QToolButton(parent) {
  setObjectName(QStringLiteral("meeting_export_button"));
  setAutoRaise(true);
  setPopupMode(QToolButton::InstantPopup);
  core::theme::setVariant(this, "variant", "icon");
  // InstantPopup opens the menu on a plain click, so the arrow is hidden and only the icon shows.
  setStyleSheet(QStringLiteral("QToolButton::menu-indicator{image:none;width:0;}"));
  auto* menu = new QMenu(this);
  for (const auto& choice : kExportChoices) {
    // Created without text, since the labels depend on the language; applyTexts fills them in.
    auto* action = menu->addAction(QString());
    action->setObjectName(QStringLiteral("meeting_export_") + QLatin1String(choice.value));
    const QString value = QString::fromLatin1(choice.value);
    connect(action, &QAction::triggered, this, [this, value] { exportAs(value); });
  }
  setMenu(menu);
  core::theme::onThemeChange(this, [this] { setMeetingToolIcon(this, QStringLiteral("download"), MeetingTone::primary); });
  // Stays disabled until setMeetingId brings an id, because exportAs does nothing without one.
  setEnabled(false);
}

void MeetingExportButton::setMeetingId(std::optional<QString> meetingId) {
  meetingId_ = std::move(meetingId);
  setEnabled(meetingId_.has_value());
}

void MeetingExportButton::applyTexts() {
  const QString tip = mtr(this, "meeting.summary.export", "导出");
  core::widgets::setPlainToolTip(this, tip);
  setAccessibleName(tip);
  // Action i belongs to kExportChoices[i] because the constructor added them in that order. A
  // separator or an extra action in this menu would shift the labels and could run the index past
  // the table.
  const auto actions = menu()->actions();
  for (int i = 0; i < actions.size(); ++i) {
    actions[i]->setText(mtr(this, kExportChoices[i].key, kExportChoices[i].fallback));
  }
}

// The value is taken by copy so that it lives in the coroutine's frame across the co_await; a
// reference to the caller's string could dangle by then.
QCoro::Task<void> MeetingExportButton::exportAs(QString menuValue) {
  auto* scope = core::state::findScope(this);
  if (!scope || !meetingId_) co_return;
  QPointer<MeetingExportButton> self(this);
  // Copied before the dialog opens: if another meeting is selected meanwhile, the one selected at
  // the click is still exported.
  const QString meetingId = *meetingId_;
  const auto pickers = scope->read(meetingPickersProvider);
  const auto folder = pickers.pickFolder(window(), mtr(this, "meeting.export.select_dir", "选择导出目录"));
  // Covers both a cancelled dialog and a button destroyed while the dialog was open.
  if (!folder || !self) co_return;
  auto gateway = scope->read(meetingGatewayProvider);
  auto& feedback = scope->read(core::feedback::appFeedbackProvider.notifier());
  try {
    const auto answer = co_await gateway->exportMeeting(meetingId, meetingExportFormat(menuValue), *folder);
    if (!self) co_return;
    // Failures come in two ways: reported inside the answer, handled here, or thrown by the call,
    // handled in the catch below.
    if (answer.error) {
      feedback.error(core::feedback::AppFeedbackMessageForm::explainsItself,
                     mtr(self, "meeting.summary.export_failed", "导出失败: {error}",
                         {{QStringLiteral("error"), answer.error->publicFailure().safeFallbackMessage()}}));
      co_return;
    }
    feedback.success(mtr(self, "meeting.summary.export_success", "导出成功: {files}",
                         {{QStringLiteral("files"), answer.exportedFiles.join(QStringLiteral(", "))}}));
  } catch (...) {
    const auto failure = std::current_exception();
    const QString error = core::services::publicErrorMessage(failure);
    if (self) {
      core::feedback::postFailure(feedback, core::feedback::publicFailureTold(
                                                failure, mtr(self, "meeting.summary.export_error", "导出异常: {error}",
                                                             {{QStringLiteral("error"), error}})));
    }
  }
}

// --- The panel ---

MeetingSummaryPanel::MeetingSummaryPanel(bool autoGenerate, QWidget* parent)
    : ConsumerWidget(parent), autoGenerate_(autoGenerate) {
  setObjectName(QStringLiteral("meeting_summary_panel"));
  // The minutes are what a person reads when a bar reports their export or a copy: it stands clear.
  core::widgets::keepSnackBarsClearOf(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  column->addWidget(meetingDivider(this));
  // The three setup calls append to the column through layout(), so the column must exist first,
  // and their order is the order on screen: toolbar, prompt, content.
  setupToolbar();
  setupPromptBar();
  setupContent();
}

// Ends the subscription together with the panel. The callbacks also check their QPointer, so they
// do not depend on this alone.
MeetingSummaryPanel::~MeetingSummaryPanel() { subscription_.cancel(); }

void MeetingSummaryPanel::setupToolbar() {
  toolbar_ = new QWidget(this);
  // Wide: the title block beside the controls; narrow: above them, the controls to the right.
  toolbarLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, toolbar_);
  toolbarLayout_->setContentsMargins(Spacing::xl, Spacing::md, Spacing::lg, Spacing::xs);
  toolbarLayout_->setSpacing(Spacing::sm);
  auto* titleBlock = new QWidget(toolbar_);
  auto* titleRow = new QHBoxLayout(titleBlock);
  titleRow->setContentsMargins(Insets::none);
  titleRow->setSpacing(Spacing::sm);
  titleRow->addWidget(meetingIcon(titleBlock, QStringLiteral("summarize"), 18));
  title_ = core::widgets::plainLabel(QString(), titleBlock);
  title_->setObjectName(QStringLiteral("meeting_summary_title"));
  core::theme::setTextRole(title_, core::theme::TextRole::titleSmall);
  core::widgets::setAccessibleRole(title_, QAccessible::Heading);
  titleRow->addWidget(title_, 1);
  // Title and controls get stretch 1 and 2, so in the wide form the controls receive about two
  // thirds of the spare width.
  toolbarLayout_->addWidget(titleBlock, 1);
  auto* controls = new QWidget(toolbar_);
  auto* row = new QHBoxLayout(controls);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::sm);
  // The leading stretch pushes the controls to the right edge in both directions of the toolbar.
  row->addStretch(1);
  toolbarLayout_->addWidget(controls, 2);
  styleMenu_ = new QComboBox(toolbar_);
  styleMenu_->setObjectName(QStringLiteral("meeting_summary_style"));
  // The item data 1, 2 and 3 are cast to SummaryStyle when chosen, so they must stay in step with
  // that enum. The texts are set by index in updateView.
  for (int i = 0; i < 3; ++i) styleMenu_->addItem(QString(), i + 1);
  // Preselects the second item, whose data is 2. The activated signal fires for user choices only,
  // so this does not set style_; its initial value has to agree with this index.
  styleMenu_->setCurrentIndex(1);
  connect(styleMenu_, &QComboBox::activated, this, [this](int index) {
    style_ = static_cast<SummaryStyle>(styleMenu_->itemData(index).toInt());
  });
  row->addWidget(styleMenu_);
  generate_ = new core::widgets::BusyButton(QString(), toolbar_);
  generate_->setObjectName(QStringLiteral("meeting_generate_summary_button"));
  generate_->setProperty("variant", QStringLiteral("tonal"));
  generate_->setAutoDefault(false);
  core::theme::onThemeChange(generate_, [this] {
    generate_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("auto_awesome"), meetingToneColor(generate_, MeetingTone::primary), 18));
  });
  connect(generate_, &QPushButton::clicked, this, [this] { generate(); });
  row->addWidget(generate_);
  editToggle_ = meetingIconButton(toolbar_, QStringLiteral("meeting_edit_summary_button"), QStringLiteral("edit"));
  // Only the mode flips here. Every edit has already been copied into text_ by the editor's
  // textChanged handler, so leaving edit mode has nothing left to collect.
  connect(editToggle_, &QToolButton::clicked, this, [this] {
    editing_ = !editing_;
    applyState();
  });
  row->addWidget(editToggle_);
  copy_ = meetingButton(toolbar_, QStringLiteral("meeting_copy_summary_button"), "text", QStringLiteral("content_copy"));
  connect(copy_, &QPushButton::clicked, this, [this] { copy(); });
  row->addWidget(copy_);
  export_ = new MeetingExportButton(toolbar_);
  row->addWidget(export_);
  layout()->addWidget(toolbar_);
}

void MeetingSummaryPanel::setupPromptBar() {
  auto* bar = new QWidget(this);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(Spacing::xl, Spacing::none, Spacing::lg, Spacing::xs);
  row->addWidget(meetingIcon(bar, QStringLiteral("tips_and_updates"), 16, MeetingTone::hint));
  prompt_ = new QLineEdit(bar);
  prompt_->setObjectName(QStringLiteral("meeting_summary_prompt"));
  row->addWidget(prompt_, 1);
  layout()->addWidget(bar);
}

void MeetingSummaryPanel::setupContent() {
  auto* holder = new QWidget(this);
  // Three pages share this space: the editor, the rendered Markdown and the placeholder.
  // applyState picks the one on show.
  contentStack_ = new QStackedLayout(holder);
  summary_ = new QPlainTextEdit(holder);
  summary_->setObjectName(QStringLiteral("meeting_summary_text"));
  summary_->setFrameShape(QFrame::NoFrame);
  summary_->setReadOnly(true);
  // Keystrokes go straight to text_, but only while the editor is really the page on show. Changes
  // to the editor outside editing must not overwrite the text.
  connect(summary_, &QPlainTextEdit::textChanged, this, [this] {
    if (editing_ && shownEditing_) text_ = summary_->toPlainText();
  });
  contentStack_->addWidget(summary_);
  rendered_ = new core::widgets::OutsideMarkdownBrowser(holder);
  rendered_->setObjectName(QStringLiteral("meeting_summary_view"));
  rendered_->setFrameShape(QFrame::NoFrame);
  contentStack_->addWidget(rendered_);
  // A generation's pieces come many a second: the view reads the text again at most this often.
  renderLater_ = new QTimer(this);
  renderLater_->setSingleShot(true);
  // At 80 ms the rendering runs at most about 12 times a second, however many pieces arrive.
  renderLater_->setInterval(80);
  connect(renderLater_, &QTimer::timeout, this, [this] { renderText(); });
  placeholder_ = new QWidget(holder);
  auto* column = new QVBoxLayout(placeholder_);
  column->setAlignment(Qt::AlignCenter);
  column->addWidget(meetingIcon(placeholder_, QStringLiteral("auto_awesome"), 32, MeetingTone::hint), 0, Qt::AlignHCenter);
  placeholderMain_ = core::widgets::plainLabel(QString(), placeholder_);
  placeholderMain_->setWordWrap(true);
  placeholderMain_->setAlignment(Qt::AlignCenter);
  column->addWidget(placeholderMain_);
  placeholderHint_ = core::widgets::plainLabel(QString(), placeholder_);
  core::theme::setTextRole(placeholderHint_, core::theme::TextRole::bodySmall);
  core::theme::setVariant(placeholderHint_, "tone", "muted");
  placeholderHint_->setAlignment(Qt::AlignCenter);
  placeholderHint_->setWordWrap(true);
  column->addWidget(placeholderHint_);
  contentStack_->addWidget(placeholder_);
  layout()->addWidget(holder);
  // The cast relies on the constructor having installed a QVBoxLayout. The stretch gives the
  // content all height the toolbar and the prompt leave over.
  static_cast<QVBoxLayout*>(layout())->setStretchFactor(holder, 1);
}

// Automatic generation starts from here and not from the constructor, since generate() returns at
// once without a scope. It is put off until after the frame, and the QPointer covers a panel
// destroyed before then.
void MeetingSummaryPanel::attachedToScope() {
  if (autoGenerate_) {
    core::async::afterFrame(this, [self = QPointer<MeetingSummaryPanel>(this)] {
      if (self) self->generate();
    });
  }
}

void MeetingSummaryPanel::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  // 34 % of the window height, 240 to 360.
  const int windowHeight = window() ? window()->height() : 800;
  // Integer arithmetic, then the clamp: a window 900 high gives 306, one of 600 gives 204 and is
  // raised to 240, one of 1200 gives 408 and is cut to 360.
  setFixedHeight(std::clamp(windowHeight * 34 / 100, 240, 360));
  const auto direction = width() >= 620 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
  // Set only on a real change, so that resizing within one form does not invalidate the toolbar's
  // layout each time.
  if (toolbarLayout_->direction() != direction) toolbarLayout_->setDirection(direction);
}

// In the wide form the side-by-side controls could demand a minimum width that keeps the panel
// from ever shrinking below 620, where resizeEvent would stack them. Capping the hint at 360 lets
// it get there.
QSize MeetingSummaryPanel::minimumSizeHint() const {
  QSize size = ConsumerWidget::minimumSizeHint();
  if (toolbarLayout_->direction() == QBoxLayout::LeftToRight) size.setWidth(std::min(size.width(), 360));
  return size;
}

QString MeetingSummaryPanel::summaryText() const { return text_; }

// Brings the page for the current mode up to date with text_. A running generation overrides
// editing, so pieces are then always shown rendered.
void MeetingSummaryPanel::showText() {
  shownEditing_ = editing_ && !generating_;
  // Edited as written; read as its Markdown, with raw HTML as text and nothing it names loaded.
  if (shownEditing_) {
    // Replacing the text resets the cursor and the undo history, so it is left alone when it
    // already matches.
    if (summary_->toPlainText() != text_) summary_->setPlainText(text_);
    summary_->setReadOnly(false);
    summary_->setTextInteractionFlags(Qt::TextEditorInteraction);
  } else {
    // The text is rendered right now, so a pending delayed rendering would only repeat the work.
    renderLater_->stop();
    renderText();
  }
}

void MeetingSummaryPanel::renderText() {
  // Read off the Qt thread, the newest text at most once per interval of the browser's. A growing
  // text stays followed at its end; one read further up stays where it was.
  rendered_->setFollowsEnd(generating_);
  rendered_->showMarkdown(text_);
}

// Goes by shownEditing_, the mode last applied by showText, so showText must run before this is
// asked after a mode change.
QWidget* MeetingSummaryPanel::textView() const {
  return shownEditing_ ? static_cast<QWidget*>(summary_) : static_cast<QWidget*>(rendered_);
}

void MeetingSummaryPanel::appendText(const QString& delta) {
  if (delta.isEmpty()) return;
  // A piece may arrive after an error event already ended an empty run; the "nothing returned"
  // notice no longer holds then.
  broughtNothing_ = false;
  if (shownEditing_) {
    // A piece after an error event, while the text is being edited: added at its end, the edit kept.
    QTextCursor end(summary_->document());
    end.movePosition(QTextCursor::End);
    // Inserting through a cursor of its own leaves the user's cursor in place. The insertion fires
    // textChanged, which copies the result to text_, so text_ is not appended to here.
    end.insertText(delta);
    return;
  }
  text_ += delta;
  // A running timer is not restarted. Restarting it with each piece would postpone the rendering
  // for as long as pieces come less than 80 ms apart.
  if (!renderLater_->isActive()) renderLater_->start();
}

// Resets the panel to the stored summary when the selection changes, and drops whatever was being
// generated or edited for the previous meeting.
void MeetingSummaryPanel::syncSummaryFromMeeting(const std::optional<QString>& meetingId) {
  // updateView runs for many reasons, such as a language change; for an unchanged id the generated
  // or edited text must survive. synced_ lets the very first call through even when no meeting is
  // selected.
  if (synced_ && meetingId == syncedMeetingId_) return;
  synced_ = true;
  syncedMeetingId_ = meetingId;
  // Cancelled before the text is replaced, so that pieces for the previous meeting do not land in
  // the summary of the new one.
  subscription_.cancel();
  generating_ = false;
  editing_ = false;
  broughtNothing_ = false;
  QString stored;
  if (auto* scope = core::state::findScope(this); scope && meetingId) {
    if (const auto list = scope->read(meetingListProvider).valueOrNone()) {
      for (const auto& meeting : *list) {
        if (meeting.id == *meetingId) stored = meeting.summary;
      }
    }
  }
  text_ = stored;
  showText();
}

void MeetingSummaryPanel::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto selected = watch(selectedMeetingIdProvider);
  (void)watch(meetingCapabilitiesProvider);  // read again by applyState
  const auto ui = watch(meetingUIProvider);
  // Comes first because the steps below build on it: applyState enables the generate button by
  // syncedMeetingId_ and chooses the page by text_.
  syncSummaryFromMeeting(selected);
  // "Generate now" after a recording: also a panel that already exists generates.
  if (!seenRequests_) {
    // The first look only records the count. A panel created when it stands at 3 does not generate
    // for those three requests; a later change to 4 does.
    seenRequests_ = ui.summaryRequests;
  } else if (ui.summaryRequests != *seenRequests_) {
    seenRequests_ = ui.summaryRequests;
    // The request is passed over only when the panel was built to generate by itself and the UI
    // state's flag is set as well; in the other cases it generates here.
    if (!autoGenerate_ || !ui.autoGenerateSummary) {
      core::async::afterFrame(this, [self = QPointer<MeetingSummaryPanel>(this)] {
        if (self) self->generate();
      });
    }
  }
  core::widgets::setPlainText(title_, mtr(table, "meeting.summary.title", "会议纪要"));
  styleMenu_->setItemText(0, mtr(table, "meeting.summary.style_brief", "简要"));
  styleMenu_->setItemText(1, mtr(table, "meeting.summary.style_detailed", "详细"));
  styleMenu_->setItemText(2, mtr(table, "meeting.summary.style_action", "待办导向"));
  core::widgets::setComboBoxTitle(styleMenu_, mtr(table, "meeting.summary.style", "纪要风格"));
  copy_->setText(mtr(table, "meeting.summary.copy", "复制"));
  prompt_->setPlaceholderText(
      mtr(table, "meeting.summary.prompt_hint", "输入自定义提示词（可选，如\"侧重总结待办事项\"）"));
  prompt_->setAccessibleName(mtr(table, "meeting.summary.prompt_label", "自定义提示词"));
  summary_->setPlaceholderText(mtr(table, "meeting.summary.edit_hint", "编辑纪要内容..."));
  summary_->setAccessibleName(mtr(table, "meeting.summary.title", "会议纪要"));
  rendered_->setAccessibleName(mtr(table, "meeting.summary.title", "会议纪要"));
  // Depends on the selection alone, so export is available even while the panel has no summary
  // text.
  export_->setMeetingId(selected);
  export_->applyTexts();
  applyState();
}

// Derives all controls from the flags and text_, and may be called at any time after setup. It
// reads the capabilities instead of watching them, because clicks and stream events call it too;
// the watch in updateView brings it back when they change.
void MeetingSummaryPanel::applyState() {
  auto* scope = core::state::findScope(this);
  const auto caps = scope != nullptr ? scope->read(meetingCapabilitiesProvider) : core::state::AsyncValue<MeetingCapabilities>{};
  const bool supported = summariesSupported(caps);
  const bool hasText = !text_.isEmpty();
  applyPlaceholder(caps);
  generate_->setLabel(generating_ ? mtr(this, "meeting.summary.generating", "生成中...")
                                  : hasText ? mtr(this, "meeting.summary.regenerate", "重新生成")
                                            : mtr(this, "meeting.summary.ai_generate", "AI 生成"));
  generate_->setBusy(generating_);
  // Needs a model, no run in progress and a selected meeting. generate() checks the same again,
  // since it is also started without the button.
  generate_->setEnabled(supported && !generating_ && syncedMeetingId_.has_value());
  editToggle_->setVisible(hasText && !generating_);
  setMeetingToolIcon(editToggle_, editing_ ? QStringLiteral("check") : QStringLiteral("edit_note"),
                     editing_ ? MeetingTone::success : MeetingTone::primary);
  const QString editTip = editing_ ? mtr(this, "common.save", "保存") : mtr(this, "common.edit", "编辑");
  core::widgets::setPlainToolTip(editToggle_, editTip);
  editToggle_->setAccessibleName(editTip);
  copy_->setEnabled(hasText);
  // Switches the page's content only when the wanted mode differs from the applied one, and does
  // so before textView() is asked below.
  if (shownEditing_ != (editing_ && !generating_)) showText();
  // During a generation the text view shows even while still empty; the placeholder is for an idle
  // panel without text.
  contentStack_->setCurrentWidget(hasText || generating_ ? textView() : placeholder_);
}

// The cases go in order of precedence: still checking, then a run that brought nothing, then
// ready, then no model. An empty run therefore shows its notice even though generation is
// supported.
void MeetingSummaryPanel::applyPlaceholder(const core::state::AsyncValue<MeetingCapabilities>& caps) {
  const bool supported = summariesSupported(caps);
  QString main;
  if (caps.isLoading() && !caps.hasValue() && !caps.hasError()) {
    main = mtr(this, "meeting.summary.checking_capability", "正在检查 AI 纪要能力...");
  } else if (broughtNothing_) {
    // Otherwise the panel would read as if nothing had been asked.
    main = mtr(this, "meeting.summary.generate_empty", "本次生成没有返回纪要内容");
  } else if (supported) {
    main = mtr(this, "meeting.summary.generate_hint", "点击\"AI 生成\"按钮，使用默认 LLM 自动生成会议纪要");
  } else {
    main = mtr(this, "meeting.summary.no_model_hint", "未配置默认 LLM，请先在 AI Provider 或全局模型配置中选择会议纪要模型");
  }
  core::widgets::setPlainText(placeholderMain_, main);
  core::widgets::setPlainText(placeholderHint_, supported ? mtr(this, "meeting.summary.prompt_guide", "可输入自定义提示词引导生成方向")
                                                          : mtr(this, "meeting.summary.refresh_after_config",
                                                                "配置完成后刷新会议页面即可生成"));
}

// Shared end of a run for the last piece, an error or a closed stream. It may run more than once
// for a run, as a stream can send more after an error event.
void MeetingSummaryPanel::endGeneration() {
  generating_ = false;
  // Also true when a run fails before its first piece, because generate() cleared the text at the
  // start.
  broughtNothing_ = text_.isEmpty();
  // The last pieces are on show at once, not a moment later.
  if (renderLater_->isActive()) {
    // generating_ is already false here, so this final rendering no longer makes the view follow
    // the end of the text.
    renderLater_->stop();
    renderText();
  }
  applyState();
}

// Runs in three stages: wait for data still loading, check that a summary is possible, then clear
// the text and subscribe. After every co_await the panel may be gone and the scope or selection
// changed, so these are checked again.
QCoro::Task<void> MeetingSummaryPanel::generate() {
  auto* scope = core::state::findScope(this);
  if (!scope || generating_ || preparing_) co_return;
  const auto meetingId = scope->read(selectedMeetingIdProvider);
  if (!meetingId) co_return;
  QPointer<MeetingSummaryPanel> self(this);
  // Asked right after a recording, the capabilities or the reloaded lines may still be on their
  // way: the answer is awaited rather than taken for "nothing".
  const auto caps = scope->read(meetingCapabilitiesProvider);
  const bool capsPending = !caps.hasValue() && !caps.hasError();
  if (capsPending || scope->read(utteranceListProvider).isLoading()) {
    // generating_ is not yet set during the wait, so this flag is what stops a second click from
    // starting a parallel run.
    preparing_ = true;
    try {
      // A failure is swallowed on purpose: the provider's state is read again below, where missing
      // capabilities lead to the message about the default model.
      if (capsPending) (void)co_await scope->read(meetingCapabilitiesProvider.future());
    } catch (...) {
    }
    if (!self) co_return;
    // Looked up again after the wait, since the pointer from before the suspension may no longer
    // be valid.
    scope = core::state::findScope(this);
    try {
      if (scope) (void)co_await scope->read(utteranceListProvider.future());
    } catch (...) {
    }
    if (!self) co_return;
    preparing_ = false;
    scope = core::state::findScope(this);
    // If another meeting was selected during the wait, the request is dropped: it was meant for
    // the earlier one.
    if (!scope || generating_ || scope->read(selectedMeetingIdProvider) != meetingId) co_return;
  }
  auto& feedback = scope->read(core::feedback::appFeedbackProvider.notifier());
  if (!summariesSupported(scope->read(meetingCapabilitiesProvider))) {
    feedback.info(mtr(this, "meeting.summary.no_default_llm", "请先在 AI Provider 或全局模型配置中选择默认 LLM"));
    co_return;
  }
  const auto utterances = scope->read(utteranceListProvider).valueOrNone();
  // Checked before anything is cleared, so a refused request leaves the existing summary as it
  // was.
  if (!utterances || utterances->isEmpty()) {
    feedback.info(mtr(this, "meeting.summary.no_utterances_toast", "暂无发言记录，请先进行录制"));
    co_return;
  }
  generating_ = true;
  editing_ = false;
  broughtNothing_ = false;
  // The callbacks keep this number and compare it with generation_; once a newer run has raised
  // it, late events of this one are ignored.
  const int run = ++generation_;
  text_.clear();
  // showText comes after the flags and the clearing, so it leaves the editor mode and renders the
  // empty text.
  showText();
  applyState();
  const QString prompt = prompt_->text().trimmed();
  // An earlier run that ended on an error event may still have its stream open, as such an event
  // does not cancel the subscription.
  subscription_.cancel();
  auto gateway = scope->read(meetingGatewayProvider);
  core::async::Stream<SummaryEvent> stream;
  try {
    // The prompt was trimmed, so one of only spaces counts as none and is passed as an empty
    // optional.
    stream = gateway->generateSummaryStream(*meetingId, style_, prompt.isEmpty() ? std::nullopt : std::optional(prompt));
  } catch (...) {
    // No stream at all (the connector has no channel yet): the generation ends here.
    const auto failure = std::current_exception();
    const QString error = core::services::publicErrorMessage(failure);
    summaryLog().e(QStringLiteral("纪要流错误"), core::log::LogError::of(failure));
    // Clears generating_ first; without it the button would stay busy and every later generate()
    // would return at once.
    endGeneration();
    core::feedback::postFailure(feedback, core::feedback::publicFailureTold(
                                              failure, mtr(this, "meeting.summary.generate_error_with_error",
                                                           "纪要生成异常: {error}", {{QStringLiteral("error"), error}})));
    co_return;
  }
  // The three callbacks handle an event, a failure of the stream and its end. They capture the
  // QPointer and the run number, not this, because they can be called long after this coroutine
  // has finished.
  subscription_ = stream.listen(
      [self, run](const SummaryEvent& event) {
        if (!self || self->generation_ != run) return;
        if (event.error) {
          summaryLog().e(QStringLiteral("纪要生成错误: code=") + core::services::errorCodeName(event.error->code));
          // The stream goes on: what it sends later is taken in as before.
          self->endGeneration();
          if (auto* fb = summaryFeedback(self)) {
            fb->error(core::feedback::AppFeedbackMessageForm::explainsItself,
                      mtr(self, "meeting.summary.generate_failed_with_error", "纪要生成失败: {error}",
                          {{QStringLiteral("error"), event.error->publicFailure().safeFallbackMessage()}}));
          }
          return;
        }
        self->appendText(event.textDelta);
        if (event.isLast) {
          self->endGeneration();
        } else {
          self->applyState();
        }
      },
      [self, run](std::exception_ptr error) {
        // Logged before the checks, so a stream failure is recorded even when the panel is gone or
        // a newer run has begun.
        summaryLog().e(QStringLiteral("纪要流错误"), core::log::LogError::of(error));
        if (!self || self->generation_ != run) return;
        self->endGeneration();
        if (auto* fb = summaryFeedback(self)) {
          fb->error(core::feedback::AppFeedbackMessageForm::explainsItself,
                    mtr(self, "meeting.summary.generate_error_with_error", "纪要生成异常: {error}",
                        {{QStringLiteral("error"), core::services::publicErrorMessage(error)}}));
        }
      },
      [self, run] {
        // A stream may end without marking its last piece: what it brought is the summary.
        if (!self || self->generation_ != run || !self->generating_) return;
        // Reached only when neither a last piece nor an error ended the run; otherwise generating_
        // is already false and the result is not settled twice.
        self->endGeneration();
      });
}

void MeetingSummaryPanel::copy() {
  // Takes text_, so the clipboard gets the Markdown source, including edits not yet confirmed and
  // pieces not yet rendered.
  QApplication::clipboard()->setText(text_);
  if (auto* fb = summaryFeedback(this)) fb->success(mtr(this, "meeting.summary.copied", "已复制纪要"));
}

}  // namespace features::meeting
