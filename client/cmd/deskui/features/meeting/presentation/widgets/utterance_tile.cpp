/*
 * Shows one transcript line with its speaker, text, translation, status marks and an inline
 * editor, and types a partial line out character by character. A tile can be given to another
 * utterance at any time, so what must survive that, the typed length, the open edit and its text,
 * lives in a shared state object passed to setItem. Event handlers change the item or the state
 * and then call refresh, which redraws the whole tile from them. When the height may differ,
 * onResized asks the owner to measure again.
 */
#include "features/meeting/presentation/widgets/utterance_tile.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/widgets/accessible_role.h"
#include "core/theme/theme_context.h"
#include "core/widgets/outside_text.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::meeting {

namespace {

constexpr int kTypewriterMs = 25;

// Repolishing is costly; a line only takes a tone it does not have.
void setTileTone(QLabel* label, const char* tone) {
  if (label->property("tone").toString() != QLatin1String(tone)) core::theme::setVariant(label, "tone", tone);
}

QLabel* tileText(QWidget* parent, core::theme::TextRole role, bool wrap) {
  auto* label = core::widgets::plainLabel(QString(), parent);
  core::theme::setTextRole(label, role);
  label->setWordWrap(wrap);
  return label;
}

// What was said, or its translation, can run on for minutes: the start, and the rest on asking.
core::widgets::OutsideTextLabel* tileOutsideText(QWidget* parent, core::theme::TextRole role) {
  auto* text = new core::widgets::OutsideTextLabel(parent);
  core::theme::setTextRole(text->label(), role);
  return text;
}

}  // namespace

// Builds the object names of a line's buttons, such as meeting_utterance_, the slug of the id,
// then _copy. They change with the utterance, so refresh sets them again whenever the tile is
// rebound.
QString meetingUtteranceKey(const QString& utteranceId, const char* suffix) {
  return QStringLiteral("meeting_utterance_") + core::debug::MCPDebugKeys::slug(utteranceId) + QLatin1String(suffix);
}

UtteranceTile::UtteranceTile(UtteranceTileActions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("meeting_utterance_tile"));
  core::widgets::setAccessibleRole(this, QAccessible::ListItem);
  core::widgets::markAccessibleContent(this);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Spacing::xl, Spacing::md, Spacing::lg, Spacing::md);
  row->setSpacing(Spacing::mdPlus);
  time_ = tileText(this, core::theme::TextRole::labelSmall, false);
  core::theme::setVariant(time_, "tone", "muted");
  time_->setFixedWidth(58);
  time_->setAlignment(Qt::AlignRight | Qt::AlignTop);
  row->addWidget(time_, 0, Qt::AlignTop);
  bar_ = new QWidget(this);
  bar_->setFixedWidth(3);
  // Has Qt paint the background that refresh gives this plain widget through a style sheet.
  bar_->setAttribute(Qt::WA_StyledBackground, true);
  row->addWidget(bar_);
  auto* column = new QWidget(this);
  auto* columnLayout = new QVBoxLayout(column);
  columnLayout->setContentsMargins(Insets::none);
  columnLayout->setSpacing(Spacing::xs);
  // Header and body are added to the column's own vertical layout, which both methods fetch by
  // cast, so it must be set before them. Their order here is the order on screen.
  setupHeader(column);
  setupBody(column);
  row->addWidget(column, 1);
  setupActions();
  row->addWidget(actionsColumn_, 0, Qt::AlignTop);
  // The colours in refresh are worked out from the theme and written into style sheets, so they do
  // not follow a theme change by themselves.
  core::theme::onThemeChange(this, [this] { refresh(); });
}

// The timer's callback holds a bare pointer to this tile and must not outlive it.
UtteranceTile::~UtteranceTile() { stopTyping(); }

void UtteranceTile::setupHeader(QWidget* column) {
  auto* header = new QHBoxLayout;
  header->setSpacing(Spacing::sm);
  speaker_ = tileText(column, core::theme::TextRole::labelLarge, false);
  QFont bold = speaker_->font();
  bold.setBold(true);
  speaker_->setFont(bold);
  header->addWidget(speaker_);
  sequence_ = tileText(column, core::theme::TextRole::labelSmall, false);
  QFont mono(QStringLiteral("monospace"));
  mono.setStyleHint(QFont::Monospace);
  // A font sized in pixels reports a point size of -1, and the lower bound turns that into a
  // usable 7. A font of 11 points gives 10.
  mono.setPointSizeF(std::max(7.0, sequence_->font().pointSizeF() - 1));
  sequence_->setFont(mono);
  header->addWidget(sequence_);
  edited_ = meetingIcon(column, QStringLiteral("edit"), 12, MeetingTone::hint);
  header->addWidget(edited_);
  partialSpinner_ = new core::widgets::ProgressRing(12, false, column);
  header->addWidget(partialSpinner_);
  speakerSpinner_ = new core::widgets::ProgressRing(12, false, column);
  header->addWidget(speakerSpinner_);
  speakerUnavailable_ = meetingIcon(column, QStringLiteral("person_off"), 14, MeetingTone::hint);
  header->addWidget(speakerUnavailable_);
  header->addStretch(1);
  static_cast<QVBoxLayout*>(column->layout())->addLayout(header);
}

void UtteranceTile::setupBody(QWidget* column) {
  auto* layout = static_cast<QVBoxLayout*>(column->layout());
  auto* textRow = new QHBoxLayout;
  textRow->setSpacing(Spacing::none);
  text_ = tileOutsideText(column, core::theme::TextRole::bodyMedium);
  textRow->addWidget(text_, 1);
  cursor_ = core::widgets::plainLabel(QStringLiteral("▏"), column);  // visible-text-ok: the typing cursor
  cursor_->setAccessibleName(QString());
  cursorOpacity_ = new QGraphicsOpacityEffect(cursor_);
  cursor_->setGraphicsEffect(cursorOpacity_);
  blink_ = new QPropertyAnimation(cursorOpacity_, "opacity", cursor_);
  blink_->setDuration(1200);
  blink_->setKeyValueAt(0, 0.0);
  blink_->setKeyValueAt(0.5, 1.0);
  blink_->setKeyValueAt(1, 0.0);
  // Loops until stopped, so refresh has to stop it once the line is final.
  blink_->setLoopCount(-1);
  textRow->addWidget(cursor_, 0, Qt::AlignVCenter);
  // The items of this row are the text at 0, the cursor at 1 and this stretch at 2. refresh sets
  // stretch factors by these indexes, so an item added before them would break it.
  textRow->addStretch(0);
  textRow_ = textRow;
  layout->addLayout(textRow);

  translationRow_ = new QWidget(column);
  auto* translation = new QHBoxLayout(translationRow_);
  translation->setContentsMargins(Insets::none);
  translation->setSpacing(Spacing::sm);
  translationSpinner_ = new core::widgets::ProgressRing(12, false, translationRow_);
  translation->addWidget(translationSpinner_);
  translation_ = tileOutsideText(translationRow_, core::theme::TextRole::bodySmall);
  translation->addWidget(translation_, 1);
  layout->addWidget(translationRow_);

  editor_ = new QWidget(column);
  auto* editRow = new QHBoxLayout(editor_);
  editRow->setContentsMargins(Insets::none);
  editField_ = new QPlainTextEdit(editor_);
  editField_->setObjectName(QStringLiteral("meeting_utterance_editor"));
  editField_->setFixedHeight(72);
  editField_->setTabChangesFocus(true);
  // Each keystroke is saved in the shared state, so unsaved text comes back when the line is
  // scrolled away and shown in another tile. The check ignores changes made while no edit is open.
  connect(editField_, &QPlainTextEdit::textChanged, this, [this] {
    if (state_->editing) state_->editText = editField_->toPlainText();
  });
  editRow->addWidget(editField_, 1);
  confirm_ = meetingIconButton(editor_, QString(), QStringLiteral("check"), MeetingTone::success);
  cancel_ = meetingIconButton(editor_, QString(), QStringLiteral("close"), MeetingTone::error);
  editRow->addWidget(confirm_, 0, Qt::AlignTop);
  editRow->addWidget(cancel_, 0, Qt::AlignTop);
  connect(confirm_, &QToolButton::clicked, this, [this] { confirmEdit(); });
  connect(cancel_, &QToolButton::clicked, this, [this] {
    // Cancelling drops the typed text in favour of the item's, then reports the size, since the
    // editor and the plain text differ in height.
    state_->editing = false;
    state_->editText = item_.text;
    refresh();
    if (actions_.onResized) actions_.onResized();
  });
  layout->addWidget(editor_);
}

void UtteranceTile::setupActions() {
  actionsColumn_ = new QWidget(this);
  auto* layout = new QHBoxLayout(actionsColumn_);
  layout->setContentsMargins(Insets::none);
  layout->setSpacing(Spacing::none);
  copy_ = meetingIconButton(actionsColumn_, QString(), QStringLiteral("content_copy"), MeetingTone::hint, 16);
  edit_ = meetingIconButton(actionsColumn_, QString(), QStringLiteral("edit"), MeetingTone::hint, 16);
  layout->addWidget(copy_);
  layout->addWidget(edit_);
  connect(copy_, &QToolButton::clicked, this, [this] {
    if (actions_.onCopy) actions_.onCopy(item_.text);
  });
  connect(edit_, &QToolButton::clicked, this, [this] {
    // The state is filled first because refresh reads it to show the editor and load its text, and
    // the field takes the focus after that.
    state_->editing = true;
    state_->editText = item_.text;
    refresh();
    editField_->setFocus();
    if (actions_.onResized) actions_.onResized();
  });
}

// Binds the tile to a line or updates the line it already shows. Both the state object and the id
// must match to count as the same line; otherwise the tile is being reused and the old line's
// timer has to end.
void UtteranceTile::setItem(const UtteranceItem& item, std::shared_ptr<UtteranceTileState> state) {
  const bool sameLine = state == state_ && item.utteranceId == item_.utteranceId;
  // Copied before item_ is overwritten, because the step from partial to final is recognised by
  // comparing the two.
  const UtteranceItem previous = item_;
  item_ = item;
  if (!sameLine) {
    state_ = std::move(state);
    stopTyping();
    if (!state_->editing) state_->editText = item.text;
    if (item.isPartial) {
      // Typing resumes from the length kept in the state. A line that left the screen at 12 of 30
      // characters goes on with the 13th.
      if (state_->visibleLength < item.text.size()) startTyping();
    } else {
      // A line that is already final appears in full and is never typed out.
      state_->visibleLength = static_cast<int>(item.text.size());
    }
  } else {
    // While an edit is open, an update from the store must not overwrite what the user typed.
    if (!state_->editing) state_->editText = item.text;
    // When the final text arrives, typing ends and the whole text shows at once. If a partial line
    // merely grew, the timer starts again or keeps running.
    if (previous.isPartial && !item.isPartial) {
      stopTyping();
      state_->visibleLength = static_cast<int>(item.text.size());
    } else if (item.isPartial && state_->visibleLength < item.text.size()) {
      startTyping();
    }
  }
  refresh();
}

void UtteranceTile::applyTexts(const MeetingTable& table) {
  table_ = table;
  refresh();
}

// Brings every widget in line with item_, state_ and table_, and can be called at any time after
// one of them changed. It runs for each typed character, so the costly steps, style sheets and
// fonts, are skipped unless their input changed.
void UtteranceTile::refresh() {
  const auto& item = item_;
  const QString id = item.utteranceId;
  core::widgets::setPlainText(time_, item.formattedTime());
  // The application's style sheet colours labels: a colour of their own goes the same way.
  const QColor colour = QColor::fromRgba(item.color());
  const QColor hint = meetingToneColor(this, MeetingTone::hint);
  // Style sheets are costly to apply: only when the colours changed.
  const QString sheet = QStringLiteral("rgba(%1,%2,%3,%4)").arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(colour.alphaF());
  const QString hintSheet = QStringLiteral("color:rgba(%1,%2,%3,0.5);").arg(hint.red()).arg(hint.green()).arg(hint.blue());
  if (sheet != styledColour_ || hintSheet != styledHint_) {
    styledColour_ = sheet;
    styledHint_ = hintSheet;
    bar_->setStyleSheet(QStringLiteral("background:%1;border-radius:1px;").arg(sheet));
    speaker_->setStyleSheet(QStringLiteral("color:%1;").arg(sheet));
    sequence_->setStyleSheet(hintSheet);
    cursor_->setStyleSheet(QStringLiteral("color:%1;").arg(hint.name()));
  }
  core::widgets::setPlainText(speaker_, item.speakerName);
  core::widgets::setPlainText(sequence_, QStringLiteral("#") + QString::number(item.sequence));
  edited_->setVisible(item.isEdited);
  edited_->setAccessibleName(mtr(table_, "meeting.utterance.edited", "已编辑"));
  partialSpinner_->setVisible(item.isPartial);
  // Speaker marks wait for the final line: a partial one shows its own spinner, whatever the
  // speaker status says.
  const bool speakerBusy = !item.isPartial && (item.speakerProcessingStatus == SpeakerProcessingStatus::pending ||
                                               item.speakerProcessingStatus == SpeakerProcessingStatus::processing);
  speakerSpinner_->setVisible(speakerBusy);
  core::widgets::setPlainToolTip(speakerSpinner_,
                                 mtr(table_, "meeting.speaker.processing", "讲话人正在后台识别，转写不受影响"));
  // The three outcomes share one icon and one text, since each leaves the line without a
  // recognised speaker for now.
  const bool speakerFailed = !item.isPartial && (item.speakerProcessingStatus == SpeakerProcessingStatus::retryableFailed ||
                                                 item.speakerProcessingStatus == SpeakerProcessingStatus::lowConfidence ||
                                                 item.speakerProcessingStatus == SpeakerProcessingStatus::finalFailed);
  speakerUnavailable_->setVisible(speakerFailed);
  const QString unavailable = mtr(table_, "meeting.speaker.unavailable", "讲话人暂未识别，可稍后重试或手动指定");
  core::widgets::setPlainToolTip(speakerUnavailable_, unavailable);
  speakerUnavailable_->setAccessibleName(unavailable);

  const bool editing = state_->editing;
  if (item.isPartial) {
    // The typed length can exceed a partial text that became shorter, hence the minimum.
    int shown = std::min<int>(state_->visibleLength, static_cast<int>(item.text.size()));
    // Steps back when the cut would fall between the halves of a surrogate pair. For a letter
    // followed by an emoji, three units in all, a length of 2 shows just the letter.
    if (shown > 0 && shown < item.text.size() && item.text.at(shown - 1).isHighSurrogate()) --shown;
    text_->setText(item.text.left(shown));
    // shownPartial_ still holds what the last refresh showed, so tone and italics change only on
    // the transition.
    if (!shownPartial_) {
      setTileTone(text_->label(), "muted");
      QFont italic = text_->label()->font();
      italic.setItalic(true);
      text_->label()->setFont(italic);
    }
    text_->label()->setTextInteractionFlags(Qt::NoTextInteraction);
    cursor_->setVisible(true);
    if (blink_->state() != QAbstractAnimation::Running) blink_->start();
  } else {
    text_->setText(item.text);
    // styledOnce_ covers a tile whose first line is already final, where no transition would
    // trigger the styling.
    if (shownPartial_ || !styledOnce_) {
      setTileTone(text_->label(), "");
      QFont upright = text_->label()->font();
      upright.setItalic(false);
      text_->label()->setFont(upright);
    }
    text_->label()->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    cursor_->setVisible(false);
    blink_->stop();
  }
  shownPartial_ = item.isPartial;
  styledOnce_ = true;
  text_->setVisible(!editing);
  // Overrides the visibility set above, so the cursor also disappears while the editor replaces
  // the text.
  cursor_->setVisible(!editing && item.isPartial);
  // A line being typed keeps its cursor right after the text; a final one takes the width.
  textRow_->setStretch(0, item.isPartial ? 0 : 1);
  textRow_->setStretch(2, item.isPartial ? 1 : 0);

  const auto status = item.translationStatus;
  bool showTranslation = false;
  // Translations appear for final lines that are not being edited. A completed one with empty
  // text, or a status not named here, leaves the row hidden.
  if (!item.isPartial && !editing) {
    if (status == TranslationStatus::pending || status == TranslationStatus::translating) {
      showTranslation = true;
      translationSpinner_->setVisible(true);
      translation_->setText(mtr(table_, "meeting.translation.processing", "翻译中"));
      setTileTone(translation_->label(), "muted");
    } else if (status == TranslationStatus::completed && !item.translatedText.isEmpty()) {
      showTranslation = true;
      translationSpinner_->setVisible(false);
      translation_->setText(item.translatedText);
      setTileTone(translation_->label(), "secondary");
      translation_->label()->setTextInteractionFlags(Qt::TextSelectableByMouse);
    } else if (status == TranslationStatus::retryableFailed || status == TranslationStatus::finalFailed) {
      showTranslation = true;
      translationSpinner_->setVisible(false);
      translation_->setText(mtr(table_, "meeting.translation.failed", "翻译暂时失败"));
      setTileTone(translation_->label(), "error");
    }
  }
  translationRow_->setVisible(showTranslation);

  editor_->setVisible(editing);
  // Replacing the text resets the caret and the undo history, so it happens only when the field
  // differs from the state. Typing keeps the two equal. Signals are blocked because this change
  // comes from the state and need not be written back.
  if (editing && editField_->toPlainText() != state_->editText) {
    QSignalBlocker block(editField_);
    editField_->setPlainText(state_->editText);
  }
  const QString confirmTip = mtr(table_, "meeting.utterance.confirm_edit", "确认编辑");
  const QString cancelTip = mtr(table_, "meeting.utterance.cancel_edit", "取消编辑");
  confirm_->setObjectName(meetingUtteranceKey(id, "_edit_confirm"));
  cancel_->setObjectName(meetingUtteranceKey(id, "_edit_cancel"));
  core::widgets::setPlainToolTip(confirm_, confirmTip);
  confirm_->setAccessibleName(confirmTip);
  core::widgets::setPlainToolTip(cancel_, cancelTip);
  cancel_->setAccessibleName(cancelTip);
  editField_->setAccessibleName(mtr(table_, "meeting.utterance.editor", "发言文字"));
  // Disabled while an answer is awaited, so the same edit is not sent twice.
  confirm_->setEnabled(!confirming_);

  actionsColumn_->setVisible(!item.isPartial && !editing);
  copy_->setObjectName(meetingUtteranceKey(id, "_copy"));
  edit_->setObjectName(meetingUtteranceKey(id, "_edit"));
  const QString copyTip = mtr(table_, "common.copy", "复制");
  const QString editTip = mtr(table_, "common.edit", "编辑");
  core::widgets::setPlainToolTip(copy_, copyTip);
  copy_->setAccessibleName(copyTip);
  core::widgets::setPlainToolTip(edit_, editTip);
  edit_->setAccessibleName(editTip);
  setAccessibleName(item.speakerName);
  // The viewport that holds the tiles has no layout, so Qt sends it a layout request, which the
  // list view answers by measuring its live tiles again.
  updateGeometry();
}

int UtteranceTile::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

// Does nothing while the timer runs, so frequent updates of a partial line neither restart the
// interval nor speed it up.
void UtteranceTile::startTyping() {
  if (typewriter_.isActive()) return;
  state_->typing = true;
  typewriter_ = core::async::periodic(std::chrono::milliseconds(kTypewriterMs), [this] { tick(); });
}

void UtteranceTile::stopTyping() {
  typewriter_.cancel();
  // A tile may be destroyed before it was given a line, so the state can be missing here.
  if (state_) state_->typing = false;
}

// Reveals the next character. With an emoji between two letters, four units in all, the length
// goes 0, 1, 3, 4. Once the end is reached the timer stops, and setItem starts it again when a
// longer partial text arrives.
void UtteranceTile::tick() {
  if (state_->visibleLength < item_.text.size()) {
    // A character outside the Basic Multilingual Plane (an emoji) appears whole, never half.
    const bool pair = item_.text.at(state_->visibleLength).isHighSurrogate() && state_->visibleLength + 1 < item_.text.size();
    state_->visibleLength += pair ? 2 : 1;
    // The height is taken before and after the redraw, so onResized is called when the text wraps
    // onto a new line and not for every character.
    const int before = heightForWidth(width());
    refresh();
    if (heightForWidth(width()) != before && actions_.onResized) actions_.onResized();
  } else {
    stopTyping();
  }
}

// Sends the edited text and waits for the answer. During the wait the tile may be rebound or
// destroyed, so the state and the id are copied into the coroutine first. A rejected edit leaves
// editing set, which keeps the editor open with the typed text.
QCoro::Task<void> UtteranceTile::confirmEdit() {
  if (!actions_.onEdit || confirming_) co_return;
  QPointer<UtteranceTile> self(this);
  auto state = state_;
  const QString id = item_.utteranceId;
  confirming_ = true;
  refresh();
  // The task is held in a local, so it lives in this coroutine's frame until the answer is there.
  auto edit = actions_.onEdit(id, editField_->toPlainText());
  const bool accepted = co_await edit;
  // The answer belongs to the utterance: its state changes even when the widget shows another.
  if (accepted) state->editing = false;
  // From here on members are used, so a destroyed tile ends the coroutine at this point, after the
  // shared state was updated.
  if (!self) co_return;
  confirming_ = false;
  refresh();
  if (actions_.onResized) actions_.onResized();
}

}  // namespace features::meeting
