/*
 * Builds the composer and ties its widgets to a ChatInputState, which holds the draft and the
 * pending attachments. The widgets are made in the constructor, but the state exists only after
 * attachedToScope, so callbacks wired earlier test state_ before use. Typing flows from the field
 * into the state, a replaced draft flows back through a signal, and a change of the state
 * schedules updateView, which sets the controls from the state and the watched providers. Pickers
 * and dialogs are awaited through a QPointer, since the widget may be gone when they answer.
 */
#include "features/agent/workbench/presentation/composer/chat_input.h"

#include "core/async/frame.h"
#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/services/public_failure.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/settings_page_parts.h"
#include "features/agent/domain/session/message_snapshot.h"
#include "features/agent/domain/session/project_providers.h"
#include "features/agent/domain/session/session_providers.h"
#include "features/agent/workbench/presentation/composer/chat_attachment_panel.h"
#include "features/agent/workbench/presentation/composer/chat_input_state.h"
#include "features/agent/workbench/presentation/composer/composer_context_bar.h"
#include "features/agent/workbench/presentation/composer/knowledge_base_picker.h"
#include "features/agent/workbench/presentation/skills/skill_picker_dialog.h"
#include "features/agent/workbench/presentation/skills/skill_secret_input_dialog.h"
#include "features/agent/workbench/presentation/voice/speech_input_controls.h"
#include "features/voice/domain/speech_input_controller.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {
namespace parts = core::widgets::settings_parts;

namespace {

const core::log::TaggedLogger& composerLog() {
  static const core::log::TaggedLogger logger(QStringLiteral("LLM-Composer"));
  return logger;
}

}  // namespace

using core::theme::ThemeContextX;
using core::theme::toQColor;

// 28 % of the width, cut to whole pixels and held within 160..300: a width of 400 gives 112 and so
// 160, 800 gives 224, and 1200 gives 336 and so 300.
int composerFieldMaxHeight(int availableWidth) {
  return std::clamp(static_cast<int>(availableWidth * 0.28), 160, 300);
}

// The field grows with its text: each change of the document's size calls updateGeometry, which
// makes the layout ask sizeHint again.
ComposerTextField::ComposerTextField(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName(QStringLiteral("llm_chat_input"));
  setFrameShape(QFrame::NoFrame);
  // Tab leaves the field instead of inserting a tab character.
  setTabChangesFocus(true);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  core::theme::setTextRole(this, core::theme::TextRole::bodyLarge);
  // The input box draws the frame; the field itself has none.
  setStyleSheet(QStringLiteral("QPlainTextEdit{border:none;background:transparent;padding:0px;}"));
  connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
          [this] { updateGeometry(); });
}

// The early return matters because every resize of the composer comes through here, and
// updateGeometry can itself lead to another layout pass.
void ComposerTextField::setMaxHeight(int maxHeight) {
  if (maxHeight == maxHeight_) return;
  maxHeight_ = maxHeight;
  updateGeometry();
}

QSize ComposerTextField::sizeHint() const {
  // The layout of a QPlainTextEdit document reports its height in lines, not in pixels, so it is
  // multiplied by the line spacing below. With a spacing of 20, a document margin of 4 and no
  // contents margins, three lines give 60 + 8 + 8 = 76.
  const int lines = std::max(1, static_cast<int>(document()->size().height()));
  const int content = lines * fontMetrics().lineSpacing() + static_cast<int>(document()->documentMargin() * 2) +
                      contentsMargins().top() + contentsMargins().bottom() + 8;
  // The lower bound is the height from minimumSizeHint. std::clamp needs it to be no greater than
  // maxHeight_, which composerFieldMaxHeight keeps at 160 or more.
  return {QPlainTextEdit::sizeHint().width(), std::clamp(content, fontMetrics().lineSpacing() + 16, maxHeight_)};
}

QSize ComposerTextField::minimumSizeHint() const { return {80, fontMetrics().lineSpacing() + 16}; }

// The handler sees the key before the editor does. When it returns true the editor never gets the
// key, so a key that was used as a command leaves no line break in the text.
void ComposerTextField::keyPressEvent(QKeyEvent* event) {
  if (keyHandler_ && keyHandler_(event)) {
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void ComposerTextField::inputMethodEvent(QInputMethodEvent* event) {
  // Text in preedit means an input method is still composing. The handler is told before the base
  // class acts: on a commit with no preedit left, composing is already false when the text is
  // inserted and textChanged fires.
  if (composingHandler_) composingHandler_(!event->preeditString().isEmpty());
  QPlainTextEdit::inputMethodEvent(event);
}

// The column layout has to exist before the two setup calls, because they add to it through
// layout(). The order of the calls is the order on screen: attachments, input box, failure line,
// disclaimer.
ChatInput::ChatInput(std::optional<QString> initialText, QWidget* parent)
    : ConsumerWidget(parent), initialText_(std::move(initialText)) {
  setObjectName(QStringLiteral("llm_chat_composer"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::md));
  column->setSpacing(Spacing::md);
  setupAttachments();
  setupInputBox();
  readFailure_ = parts::textLabel(this, core::theme::TextRole::bodySmall, "error");
  readFailure_->setObjectName(QStringLiteral("llm_chat_composer_read_failure"));
  readFailure_->setWordWrap(true);
  readFailure_->hide();
  column->addWidget(readFailure_);
  disclaimer_ = parts::textLabel(this, core::theme::TextRole::labelSmall, "muted");
  disclaimer_->setAlignment(Qt::AlignHCenter);
  column->addWidget(disclaimer_);
}

// Defined here, where ChatInputState is a complete type, which a unique_ptr needs to delete it.
ChatInput::~ChatInput() = default;

void ChatInput::setupAttachments() {
  attachments_ = new ChatAttachmentPanel(
      ChatAttachmentPanelCallbacks{
          .onPickFiles = [this] { pickFiles(false); },
          .onPickImages = [this] { pickFiles(true); },
          .onPickFolder = [this] { pickFolder(); },
          .onCancel = [this] { if (state_) state_->cancelAttachments(); },
          .onRemove = [this](int index) { if (state_) state_->removeAttachment(index); }},
      this);
  // Stays hidden until updateView asks the state whether the panel is to be seen.
  attachments_->hide();
  layout()->addWidget(attachments_);
}

// Stacks the context bar over a row with the field, the busy spinner, the speech controls and the
// buttons.
void ChatInput::setupInputBox() {
  box_ = new QFrame(this);
  box_->setObjectName(QStringLiteral("llm_chat_input_box"));
  core::theme::setVariant(box_, "surface", "card");
  auto* column = new QVBoxLayout(box_);
  column->setContentsMargins(Spacing::lg, Spacing::md, Spacing::md, Spacing::md);
  column->setSpacing(Spacing::sm);
  contextBar_ = new ComposerContextBar(
      ComposerContextBar::Actions{
          .toggleAttachments = [this] { if (state_) state_->toggleAttachments(); },
          .openKnowledgeBases = [this] { if (scope()) showKnowledgeBasePicker(this, *scope()); },
          .openSkills = [this] { if (scope()) showSkillPicker(this, *scope()); }},
      box_);
  column->addWidget(contextBar_);

  auto* row = new QHBoxLayout;
  row->setSpacing(Spacing::sm);
  field_ = new ComposerTextField(box_);
  // The field takes the spare width. Bottom alignment keeps the buttons level with its last line
  // while the field grows taller.
  row->addWidget(field_, 1, Qt::AlignBottom);
  fieldSpinner_ = new parts::BusySpinner(16, parts::IconTone::primary, box_);
  fieldSpinner_->setObjectName(QStringLiteral("llm_chat_busy"));
  fieldSpinner_->setAccessibleName(QString());
  fieldSpinner_->hide();
  row->addWidget(fieldSpinner_, 0, Qt::AlignBottom);
  speech_ = new SpeechInputControls(
      [this](QString transcript) {
        // The transcript goes to the state and not straight into the field, so the state's draft
        // cannot fall behind what is shown.
        if (state_) state_->replaceWithSpeechTranscript(transcript);
      },
      box_);
  row->addWidget(speech_, 0, Qt::AlignBottom);
  // Has to come before the next line, as it creates sendStop_.
  setupButtons(box_);
  row->addWidget(sendStop_, 0, Qt::AlignBottom);
  column->addLayout(row);
  layout()->addWidget(box_);
}

void ChatInput::setupButtons(QWidget* box) {
  const auto iconButton = [box](const char* name, const char* variant) {
    auto* button = new QToolButton(box);
    button->setObjectName(QString::fromLatin1(name));
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(20, 20));
    button->setFixedSize(40, 40);
    core::theme::setVariant(button, "variant", variant);
    return button;
  };
  // Page 0 holds the send button and page 1 the steer and stop pair; updateView chooses the page
  // by index, so the order of the addWidget calls counts.
  sendStop_ = new QStackedWidget(box);
  sendStop_->setFixedHeight(40);
  send_ = iconButton("send", "icon");
  sendStop_->addWidget(send_);
  auto* pair = new QWidget(box);
  pair->setObjectName(QStringLiteral("steer-and-stop"));
  auto* pairRow = new QHBoxLayout(pair);
  pairRow->setContentsMargins(Insets::none);
  pairRow->setSpacing(Spacing::sm);
  steer_ = iconButton("steer", "icon");
  steerSpinner_ = new parts::BusySpinner(16, parts::IconTone::primary, steer_);
  // Centres the spinner by hand, as the button has no layout: 12 + 16 + 12 fills its 40 pixels.
  steerSpinner_->setGeometry(12, 12, 16, 16);
  steerSpinner_->hide();
  stop_ = iconButton("stop", "icon");
  pairRow->addWidget(steer_);
  pairRow->addWidget(stop_);
  sendStop_->addWidget(pair);
  // Send and steer share this handler, and nothing here tells the state which of the two was
  // pressed.
  const auto submit = [this] {
    if (state_) (void)state_->submitComposer();
  };
  connect(send_, &QToolButton::clicked, this, submit);
  connect(steer_, &QToolButton::clicked, this, submit);
  connect(stop_, &QToolButton::clicked, this, [this] {
    if (state_) (void)state_->stopGeneration();
  });
}

// Creates the state from the scope's container. The speech controller is read first since the
// state takes it in its constructor; if that read throws, the pointer stays null and the composer
// is still set up.
void ChatInput::attachedToScope() {
  auto* container = scope();
  std::shared_ptr<voice::SpeechInputController> speech;
  try {
    speech = container->read(voice::speechInputControllerProvider);
  } catch (...) {
    // Without the voice stack the composer still types and sends.
  }
  // A text given before the scope was attached has waited in initialText_ and becomes the first
  // draft here; no text counts as an empty one.
  state_ = std::make_unique<ChatInputState>(*container, initialText_.value_or(QString()), speech);
  bindState();
}

// Needs state_ to be set, because its connections and handlers use the state without testing it.
void ChatInput::bindState() {
  QPointer<ChatInput> self(this);
  // The coroutine lambda captures nothing and takes self as a parameter: parameters are copied
  // into the coroutine frame, while captures live in the closure and could be gone after a
  // suspension.
  state_->setSecretRequest(core::async::bindFrame(
      [](auto self,
         QList<SkillSecretInputRequirement> requirements) -> QCoro::Task<std::optional<QList<RunSkillSecretInput>>> {
        if (!self) co_return std::nullopt;
        co_return co_await showSkillSecretInputDialog(self, std::move(requirements));
      },
      self));
  state_->setOpenSettings([self] {
    if (self && self->navigate_) self->navigate_(QStringLiteral("/settings"));
  });
  // Filled before textChanged is connected, so that the first draft is not written back to the
  // state as if it had been typed.
  field_->setPlainText(state_->draft());
  field_->moveCursor(QTextCursor::End);
  connect(field_, &QPlainTextEdit::textChanged, this, [this] {
    // Skipped while a draft from the state is being put into the field, or the same text would
    // come straight back to it.
    if (!applyingDraft_) state_->setDraft(field_->toPlainText());
  });
  field_->setKeyHandler([this](QKeyEvent* event) {
    // The auto-repeat flag goes along so that the state can tell a held key from a new press.
    return state_->handleKey(event->key(), event->modifiers(), event->isAutoRepeat());
  });
  field_->setComposingHandler([this](bool composing) { state_->setComposing(composing); });
  connect(state_.get(), &ChatInputState::draftReplaced, this, [this](const QString& text) {
    // setPlainText emits textChanged before it returns, so the flag must be up around the call and
    // down again afterwards. The cursor is moved because setPlainText leaves it at the start.
    applyingDraft_ = true;
    field_->setPlainText(text);
    field_->moveCursor(QTextCursor::End);
    applyingDraft_ = false;
  });
  connect(state_.get(), &ChatInputState::focusRequested, this, [this] { field_->setFocus(Qt::OtherFocusReason); });
  connect(state_.get(), &ChatInputState::changed, this, [this] { scheduleUpdate(); });
}

// Before the scope is attached the text is only stored and serves as the first draft; afterwards
// the state is told directly.
void ChatInput::setInitialText(const std::optional<QString>& text) {
  initialText_ = text;
  if (state_) state_->updateInitialText(text.value_or(QString()));
}

void ChatInput::setNavigate(std::function<void(const QString&)> navigate) { navigate_ = std::move(navigate); }

// The inner lambda has no captures, so its coroutine keeps its own copy of the QPointer. After the
// dialog both the widget and its state are tested again, as either may be missing by then. A
// cancelled dialog passes on an empty list.
void ChatInput::pickFiles(bool images) {
  QPointer<ChatInput> self(this);
  const auto run = [](QPointer<ChatInput> input, bool images) -> QCoro::Task<> {
    auto pick = images ? pickChatImages(input) : pickChatFiles(input);
    const auto picked = co_await std::move(pick);
    if (input && input->state_) input->state_->appendAttachments(picked);
  };
  (void)run(self, images);
}

void ChatInput::pickFolder() {
  QPointer<ChatInput> self(this);
  const auto run = [](QPointer<ChatInput> input) -> QCoro::Task<> {
    const auto picked = co_await pickChatFolder(input);
    // None means the user cancelled, so nothing is appended; a folder goes in as a list of one.
    if (picked && input && input->state_) input->state_->appendAttachments({*picked});
  };
  (void)run(self);
}

// The height limit follows the width: going from 800 to 900 raises it from 224 to 252.
void ChatInput::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  field_->setMaxHeight(composerFieldMaxHeight(width()));
}

void ChatInput::updateView() {
  // A state the composer reads may fail: the failure is shown and every control still follows
  // what could be read, so that the spinner, 停止 and 发送指引 never keep a state gone by.
  std::exception_ptr failure;
  // Runs one read and gives the fallback if it throws. The type of the fallback is the type of the
  // result, and only the first failure is kept, so one message is shown even when several reads
  // fail.
  const auto guarded = [&failure](auto read, auto fallback) -> decltype(fallback) {
    try {
      return read();
    } catch (...) {
      if (!failure) failure = std::current_exception();
      return fallback;
    }
  };
  const auto table = guarded([this] { return watch(core::i18n::effectiveI18nProvider); },
                             std::optional<core::i18n::I18nService>());
  const bool generating = guarded([this] { return watch(isGeneratingProvider); }, false);
  // Of the two reads that follow only a failure is used; their values are dropped.
  const auto runId = guarded([this] { return watch(activeExecutionRunIdProvider); }, std::optional<QString>());
  (void)guarded([this] { return watch(currentProjectProvider).hasValue(); }, false);
  (void)guarded([this] { return watch(currentMessageSnapshotProvider).has_value(); }, false);
  // Stands after the watch calls, so these run even while there is no state yet.
  if (!state_) return;
  const auto text = [&table](const char* key) { return core::i18n::tr(table, QString::fromLatin1(key)); };
  const bool hasActiveRun = runId && !runId->isEmpty();
  // If this cannot be read it counts as false, which disables send and steer rather than offering
  // them on unknown ground.
  const bool canSubmit = guarded([this] { return state_->canSubmit(); }, false);
  const bool preparing = state_->isPreparingAttachments();
  const auto& scheme = ThemeContextX::scheme(this);
  // Comes after the last guarded read; any earlier and a failure of canSubmit would not be shown.
  showReadFailure(failure, table);

  attachments_->setVisible(state_->attachmentPanelVisible());
  // The second argument decides on the folder button, so folders are offered only when the state
  // reports the same machine.
  attachments_->setAttachments(state_->pendingAttachments(), state_->isSameMachine());
  contextBar_->setAttachmentsOpen(state_->showAttachments());

  field_->setPlaceholderText(generating ? text("chat.input.guidance_hint") : text("chat.input.hint"));
  field_->setAccessibleName(text("chat.input.semantic_label"));
  field_->setAccessibleDescription(generating ? text("chat.input.guidance_semantic_hint")
                                              : text("chat.input.semantic_hint"));
  fieldSpinner_->setVisible(generating || preparing);

  sendStop_->setCurrentIndex(generating ? 1 : 0);
  // A disabled button has its background faded to 38 % while the icon keeps its colour. A radius
  // of 20 on a 40 pixel button draws a circle.
  const auto fill = [](QToolButton* button, core::theme::Argb background, core::theme::Argb foreground,
                       const QString& icon, bool enabled) {
    const auto bg = enabled ? background : core::theme::withOpacity(background, 0.38);
    button->setIcon(core::theme::MaterialIcons::icon(icon, toQColor(foreground), 20));
    button->setEnabled(enabled);
    button->setStyleSheet(QStringLiteral("QToolButton{background:%1;border:none;border-radius:20px;}")
                              .arg(core::theme::cssColor(bg)));
  };
  send_->setToolTip(preparing ? core::i18n::tr(table, QStringLiteral("chat.input.preparing_attachments"),
                                               QStringLiteral("正在上传附件…"))
                              : text("chat.input.send"));
  send_->setAccessibleName(send_->toolTip());
  fill(send_, scheme.primary, scheme.onPrimary, QStringLiteral("send"), canSubmit && !preparing);
  // While an answer is generated but no run id is known yet, steer is shown disabled and stop can
  // already be pressed.
  const bool steerEnabled = hasActiveRun && canSubmit && !state_->isSendingGuidance() && !preparing;
  steer_->setToolTip(text("chat.input.send_guidance"));
  steer_->setAccessibleName(steer_->toolTip());
  // While guidance is being sent the icon name is empty, which leaves the middle of the button to
  // the spinner.
  fill(steer_, scheme.secondaryContainer, scheme.onSecondaryContainer,
       state_->isSendingGuidance() ? QString() : QStringLiteral("send"), steerEnabled);
  steerSpinner_->setVisible(state_->isSendingGuidance());
  stop_->setToolTip(text("chat.input.stop"));
  stop_->setAccessibleName(stop_->toolTip());
  // Needs no condition, since the page with this button is current only while an answer is being
  // generated.
  fill(stop_, scheme.error, scheme.onError, QStringLiteral("stop"), true);

  disclaimer_->setText(text("chat.input.disclaimer"));
}

// Shows the failure or, with a null pointer, clears and hides the line.
void ChatInput::showReadFailure(const std::exception_ptr& failure, const std::optional<core::i18n::I18nService>& table) {
  const QString shown =
      failure ? core::i18n::tr(table, QStringLiteral("chat.input.state_unreadable"),
                               QStringLiteral("无法读取当前对话的状态：{reason}"),
                               {{QStringLiteral("reason"), core::services::publicErrorMessage(failure)}})
              : QString();
  // Logged only when the message differs from the one on screen, because updateView runs again and
  // again while a failure lasts. The comparison must precede setText. A good pass empties the
  // line, so the same failure is logged anew if it returns.
  if (failure && shown != readFailure_->text()) {
    composerLog().w(QStringLiteral("the composer could not read its state"), core::log::LogError::of(failure));
  }
  readFailure_->setText(shown);
  readFailure_->setVisible(failure != nullptr);
}

}  // namespace features::agent
