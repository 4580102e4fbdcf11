/*
 * Builds a dialog that lists a meeting's speakers and a second one that registers a speaker in
 * advance with an optional audio sample. Data runs in a loop: loadSpeakers() fetches the list from
 * the gateway, render() turns it into a page of keyed rows, a row's buttons call rename() or
 * merge(), and a successful change loads the list again. The operations are coroutines on the UI
 * thread, and the dialog may be destroyed while one of them waits, so they hold a QPointer to it
 * and test that before touching members again. The gateway, the feedback notifier and the pickers
 * come from the provider scope, which each constructor shares with its dialog before it is used.
 * In the registration dialog two flags, reading_ and registering_, keep a file read and a
 * submission from overlapping.
 */
#include "features/meeting/presentation/widgets/speaker_management_dialog.h"

#include "core/async/frame.h"
#include "core/feedback/caught_failure.h"
#include "core/async/worker.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/feedback/local_failure_text.h"
#include "core/file/local_failure.h"
#include "core/file/outside_file.h"
#include "core/log/log.h"
#include "core/services/public_failure.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/utils/text_rules.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "features/meeting/presentation/providers/meeting_providers.h"
#include "features/meeting/presentation/widgets/meeting_pickers.h"
#include "features/meeting/presentation/widgets/meeting_ui.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::meeting {

namespace {

// A function-local static is built on the first call, so no logger is constructed during program
// start-up.
const core::log::TaggedLogger& speakerLog() {
  static const core::log::TaggedLogger log(QStringLiteral("SpeakerMgmt"));
  return log;
}
const core::log::TaggedLogger& registerLog() {
  static const core::log::TaggedLogger log(QStringLiteral("RegisterSpeaker"));
  return log;
}

// A round avatar in a colour with the name's first character.
class SpeakerAvatar final : public QWidget {
 public:
  SpeakerAvatar(int size, QWidget* parent) : QWidget(parent) { setFixedSize(size, size); }
  // Repaints only on a change, so a list refresh with equal data costs nothing here. The computed
  // letter is never empty while letter_ starts empty, so the first call gets past the test
  // whatever the colour is.
  void setSpeaker(quint32 colour, const QString& name) {
    const QString letter = name.isEmpty() ? QStringLiteral("?") : name.left(1);
    if (colour == colour_ && letter == letter_) return;
    colour_ = colour;
    letter_ = letter;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // fromRgba() takes the alpha from the top byte: 0xFF336699 paints an opaque disc, whereas
    // 0x00336699 would paint nothing visible.
    p.setBrush(QColor::fromRgba(colour_));
    p.drawEllipse(rect());
    // The disc was drawn without a pen so that it has no outline; text is drawn with the pen, so
    // one has to be set again before drawText().
    p.setPen(Qt::white);
    QFont f = font();
    f.setBold(true);
    // Scales the letter with the widget: 18 px in the 36 px avatar of a row, 12 px in the 24 px
    // one of the merge picker.
    f.setPixelSize(height() / 2);
    p.setFont(f);
    p.drawText(rect(), Qt::AlignCenter, letter_);
  }

 private:
  quint32 colour_ = 0;
  QString letter_;
};

}  // namespace

// One speaker of the list, made once per speaker id: the divider above it (from the second row
// on), the avatar, name, badge and figures, and its edit and merge buttons.
class SpeakerRow final : public QWidget {
 public:
  // Builds the widgets without any speaker data; show() has to follow to fill them. The dialog is
  // passed separately from the parent because the buttons call its rename() and merge().
  SpeakerRow(SpeakerManagementDialog* dialog, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("meeting_speaker_row"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Spacing::none);
    divider_ = meetingDivider(this);
    column->addWidget(divider_);
    auto* body = new QWidget(this);
    column->addWidget(body);
    auto* line = new QHBoxLayout(body);
    line->setContentsMargins(Insets::symmetric(Spacing::xs, Spacing::md));
    avatar_ = new SpeakerAvatar(36, body);
    line->addWidget(avatar_);
    auto* text = new QVBoxLayout;
    auto* nameRow = new QHBoxLayout;
    name_ = meetingElidedLine(body, QString(), core::theme::TextRole::titleSmall);
    name_->setObjectName(QStringLiteral("meeting_speaker_name"));
    // As wide as the name while there is room, so that the badge follows it.
    QSizePolicy namePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    // A newly made QSizePolicy has this flag off, and setSizePolicy() replaces the label's policy
    // as a whole, so it must be set here for the layout to ask the label for its height at a given
    // width.
    namePolicy.setHeightForWidth(true);
    name_->setSizePolicy(namePolicy);
    nameRow->addWidget(name_);
    badge_ = core::widgets::plainLabel(QString(), body);
    core::theme::setTextRole(badge_, core::theme::TextRole::labelSmall);
    nameRow->addWidget(badge_);
    nameRow->addStretch(1);
    text->addLayout(nameRow);
    info_ = core::widgets::plainLabel(QString(), body);
    core::theme::setTextRole(info_, core::theme::TextRole::bodySmall);
    core::theme::setVariant(info_, "tone", "muted");
    text->addWidget(info_);
    line->addLayout(text, 1);
    edit_ = meetingIconButton(body, QString(), QStringLiteral("edit"));
    const QString editTip = mtr(dialog, "meeting.speaker.edit_name", "编辑名称");
    core::widgets::setPlainToolTip(edit_, editTip);
    edit_->setAccessibleName(editTip);
    // Reads speaker_ at the time of the click, so the button acts on what show() stored last.
    // rename() takes its argument by value, so its copy survives if a reload removes this row in
    // the meantime.
    QObject::connect(edit_, &QToolButton::clicked, dialog, [this, dialog] { dialog->rename(speaker_); });
    line->addWidget(edit_);
    merge_ = meetingIconButton(body, QString(), QStringLiteral("merge_type"));
    const QString mergeTip = mtr(dialog, "meeting.speaker.merge_to", "合并到其他说话人");
    core::widgets::setPlainToolTip(merge_, mergeTip);
    merge_->setAccessibleName(mergeTip);
    QObject::connect(merge_, &QToolButton::clicked, dialog, [this, dialog] { dialog->merge(speaker_); });
    line->addWidget(merge_);
  }

  // Brings the row up to date in three steps: what depends on the neighbours, what depends on the
  // speaker, and the badge. The first step must come before the early return: when a list of two
  // shrinks to one, the remaining speaker may be unchanged, yet its merge button has to go and its
  // divider may have to.
  void show(const SpeakerInfo& speaker, bool first, bool canMerge) {
    divider_->setVisible(!first);
    merge_->setVisible(canMerge);
    if (shown_ && speaker == speaker_) return;
    // Compared before speaker_ is overwritten below; afterwards the two flags would be equal at
    // every call. shown_ makes the first call count as a change, since the badge has no text or
    // style yet.
    const bool registeredChanged = !shown_ || speaker.isRegistered != speaker_.isRegistered;
    shown_ = true;
    speaker_ = speaker;
    // The speaker's id goes into the object names, so a button can be looked up by speaker rather
    // than by its position in the list.
    const QString slug = QStringLiteral("meeting_speaker_") + core::debug::MCPDebugKeys::slug(speaker.speakerId);
    edit_->setObjectName(slug + QStringLiteral("_edit"));
    merge_->setObjectName(slug + QStringLiteral("_merge"));
    avatar_->setSpeaker(speaker.colorValue(), speaker.displayName);
    name_->setText(speaker.displayName);
    info_->setText(mtr(this, "meeting.speaker.utterance_info", "{count} 条发言  ·  {duration}",
                       {{QStringLiteral("count"), speaker.utteranceCount},
                        {QStringLiteral("duration"), speakingTimeText(this, speaker.totalSpeakingDurationMs)}}));
    // The badge depends on nothing but the registered flag, so a new name or new figures skip the
    // style sheet, which Qt would have to parse and apply again.
    if (!registeredChanged) return;
    core::widgets::setPlainText(badge_, speaker.isRegistered ? mtr(this, "meeting.speaker.registered", "已注册")
                                                             : mtr(this, "meeting.speaker.auto_detect", "自动识别"));
    const auto& status = core::theme::ThemeContextX::statusVisual(this);
    const auto& scheme = core::theme::ThemeContextX::scheme(this);
    // In the registered form %1 occurs twice and one arg() call fills both places, so the text and
    // the border share a colour.
    badge_->setStyleSheet(
        speaker.isRegistered
            ? QStringLiteral("QLabel{color:%1;background:%2;border:1px solid %1;border-radius:8px;padding:1px 6px;}")
                  .arg(core::theme::cssColor(status.success), core::theme::cssColor(status.successBackground))
            : QStringLiteral("QLabel{color:%1;background:%2;border-radius:8px;padding:1px 6px;}")
                  .arg(core::theme::cssColor(scheme.onSurfaceVariant), core::theme::cssColor(scheme.surfaceContainerHighest)));
  }

 private:
  // The data on display and also what the edit and merge buttons hand to the dialog.
  SpeakerInfo speaker_;
  bool shown_ = false;
  // This and the widget pointers below don't own anything: the widgets are children within this
  // row and are deleted with it.
  QWidget* divider_;
  SpeakerAvatar* avatar_;
  core::widgets::ElidedText* name_;
  QLabel* badge_;
  QLabel* info_;
  QToolButton* edit_;
  QToolButton* merge_;
};

namespace {

// Returns null when the widget has no provider scope, so callers test the pointer before they
// report anything.
core::feedback::AppFeedbackNotifier* speakerFeedback(const QWidget* context) {
  auto* scope = core::state::findScope(context);
  return scope ? &scope->read(core::feedback::appFeedbackProvider.notifier()) : nullptr;
}

// Returning a shared_ptr lets a coroutine keep the gateway alive in its own frame while it waits
// for an answer.
std::shared_ptr<MeetingGateway> speakerGateway(const QWidget* context) {
  auto* scope = core::state::findScope(context);
  return scope ? scope->read(meetingGatewayProvider) : nullptr;
}

// Runs while the base class is being initialised, before there is a dialog to connect signals to.
// The buttons are therefore only created and named here; the constructor finds them by object name
// afterwards and connects them. A name changed here must be changed in those findChild() calls
// too, or the button does nothing when clicked.
core::widgets::ResponsiveDialog::Options speakerDialogOptions(QWidget* context) {
  auto* title = new QWidget;
  auto* titleRow = new QHBoxLayout(title);
  titleRow->setContentsMargins(Insets::none);
  titleRow->addWidget(core::widgets::dialogTitleRow(QStringLiteral("people"), mtr(context, "meeting.speaker_mgmt", "说话人管理")), 1);
  auto* preregister = meetingButton(title, QStringLiteral("meeting_speaker_preregister_button"), "text",
                                    QStringLiteral("person_add"));
  preregister->setText(mtr(context, "meeting.speaker.preregister", "预注册"));
  titleRow->addWidget(preregister);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("meeting_speaker_content"));
  auto* close = new QPushButton(mtr(context, "common.close", "关闭"));
  close->setObjectName(QStringLiteral("meeting_speaker_close_button"));
  close->setProperty("variant", QStringLiteral("text"));
  core::widgets::ResponsiveDialog::Options options;
  options.title = title;
  options.content = content;
  options.actions = {close};
  options.semanticLabel = mtr(context, "meeting.speaker_mgmt", "说话人管理");
  return options;
}

// Works like speakerDialogOptions(): the RegisterSpeakerDialog constructor fetches the content,
// Cancel and submit widgets by the object names given here, so the names must be changed in both
// places together.
core::widgets::ResponsiveDialog::Options registerDialogOptions(QWidget* context) {
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("meeting_register_content"));
  auto* cancel = new QPushButton(mtr(context, "common.cancel", "取消"));
  cancel->setObjectName(QStringLiteral("meeting_register_cancel"));
  cancel->setProperty("variant", QStringLiteral("text"));
  auto* submit = new core::widgets::BusyButton(mtr(context, "meeting.speaker.register", "注册"));
  submit->setObjectName(QStringLiteral("meeting_register_submit"));
  submit->setProperty("variant", QStringLiteral("filled"));
  core::widgets::ResponsiveDialog::Options options;
  options.title = core::widgets::dialogTitleRow(QStringLiteral("person_add"),
                                                mtr(context, "meeting.speaker.preregister_full", "预注册说话人"));
  options.content = content;
  options.actions = {cancel, submit};
  options.scrollable = true;
  options.semanticLabel = mtr(context, "meeting.speaker.preregister_full", "预注册说话人");
  return options;
}

}  // namespace

// Splits milliseconds into whole minutes and the seconds left over, dropping fractions: 59'999
// gives 59 seconds, and 125'000 gives 2 minutes and 125 - 120 = 5 seconds. Hours are not split
// off, so 3'725'000 reads as 62 minutes 5 seconds.
QString speakingTimeText(const QWidget* context, qint64 ms) {
  const qint64 minutes = ms / 60'000;
  const qint64 seconds = ms / 1'000 - 60 * minutes;
  if (minutes == 0) {
    return mtr(context, "meeting.time.seconds", "{sec}秒", {{QStringLiteral("sec"), seconds}});
  }
  return mtr(context, "meeting.time.minutes_seconds", "{min}分{sec}秒",
             {{QStringLiteral("min"), minutes}, {QStringLiteral("sec"), seconds}});
}

// --- Management ---

SpeakerManagementDialog::SpeakerManagementDialog(QWidget* context, QString meetingId)
    : ResponsiveDialog(context, speakerDialogOptions(context)), meetingId_(std::move(meetingId)) {
  setObjectName(QStringLiteral("meeting_speaker_dialog"));
  // Must come before loadSpeakers() at the end of the constructor, which finds the gateway through
  // the scope of this dialog and returns without loading if there is none.
  core::widgets::shareScope(this, context);
  content_ = findChild<QWidget*>(QStringLiteral("meeting_speaker_content"));
  // Takes 58 % of the window's height, held between 320 and 520: a 700 px window gives 406, a 500
  // px one 290 and so 320, a 1000 px one 580 and so 520. Being fixed, the height stays the same
  // when the stack changes pages.
  const int height = std::clamp((context->window() ? context->window()->height() : 700) * 58 / 100, 320, 520);
  content_->setFixedHeight(height);
  stack_ = new QStackedLayout(content_);
  spinner_ = new QWidget(content_);
  auto* spinnerColumn = new QVBoxLayout(spinner_);
  spinnerColumn->setAlignment(Qt::AlignCenter);
  spinnerColumn->addWidget(new core::widgets::ProgressRing(28, false, spinner_), 0, Qt::AlignCenter);
  stack_->addWidget(spinner_);
  auto* scroll = new QScrollArea(content_);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  list_ = new QWidget;
  auto* rows = new QVBoxLayout(list_);
  rows->setContentsMargins(Insets::none);
  rows->setSpacing(Spacing::none);
  rows_ = std::make_unique<core::widgets::KeyedRowList<SpeakerRow>>(rows);
  // Takes up the height a short list leaves over, so that the rows are not spread across the page.
  rows->addStretch(1);
  scroll->setWidget(list_);
  // Added second and so at index 1, which render() uses to select it, as the scroll area is not
  // kept in a member. A page inserted before this one would shift that index; the spinner and the
  // empty page are selected by pointer.
  stack_->addWidget(scroll);
  empty_ = new QWidget(content_);
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(meetingIcon(empty_, QStringLiteral("person_off"), 40, MeetingTone::hint), 0, Qt::AlignHCenter);
  auto* emptyTitle = core::widgets::plainLabel(mtr(context, "meeting.speaker.empty", "暂无说话人"), empty_);
  core::theme::setTextRole(emptyTitle, core::theme::TextRole::titleMedium);
  emptyColumn->addWidget(emptyTitle, 0, Qt::AlignHCenter);
  auto* hint = core::widgets::plainLabel(
      mtr(context, "meeting.speaker.empty_hint", "可在录制前预注册说话人并上传音频样本，\n系统将在录制时自动识别说话人身份。"),
      empty_);
  hint->setAlignment(Qt::AlignCenter);
  core::theme::setVariant(hint, "tone", "muted");
  emptyColumn->addWidget(hint, 0, Qt::AlignHCenter);
  auto* add = meetingButton(empty_, QStringLiteral("meeting_speaker_empty_preregister"), "filled",
                            QStringLiteral("person_add"), MeetingTone::onPrimary);
  add->setText(mtr(context, "meeting.speaker.preregister_full", "预注册说话人"));
  connect(add, &QPushButton::clicked, this, [this] { preregister(); });
  emptyColumn->addWidget(add, 0, Qt::AlignHCenter);
  stack_->addWidget(empty_);
  // The same action as the button on the empty page, but in the title, where it stays reachable
  // when the list has rows.
  if (auto* pre = findChild<QPushButton*>(QStringLiteral("meeting_speaker_preregister_button"))) {
    connect(pre, &QPushButton::clicked, this, [this] { preregister(); });
  }
  if (auto* close = findChild<QPushButton*>(QStringLiteral("meeting_speaker_close_button"))) {
    connect(close, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
  }
  // loadSpeakers() returns before its own render() when there is no gateway; this call then is the
  // one that has chosen the page.
  render();
  // The returned task is dropped on purpose here and in the click handlers: a QCoro task starts at
  // once and runs on after its handle is gone. Failures are therefore handled inside the
  // coroutine, as no caller waits for them.
  loadSpeakers();
}

// Defaulted in this file because rows_ refers to SpeakerRow, which is a complete type only here,
// and destroying the list needs the complete type.
SpeakerManagementDialog::~SpeakerManagementDialog() = default;

// Chooses the page from loading_ and speakers_: the spinner for a load with nothing to show yet,
// the empty page for a finished load without speakers, otherwise the rows. Call it after either of
// the two changes.
void SpeakerManagementDialog::render() {
  // A reload keeps the list on screen, so that its focus and scroll position stay.
  if (loading_ && speakers_.isEmpty()) {
    stack_->setCurrentWidget(spinner_);
    return;
  }
  // Reached on a reload while rows are on screen. loadSpeakers() clears loading_ and renders again
  // once the answer is in, and that call updates the rows.
  if (loading_) return;
  if (speakers_.isEmpty()) {
    stack_->setCurrentWidget(empty_);
    // Drops the rows of an earlier list, which would otherwise remain behind the empty page.
    rows_->clear();
    return;
  }
  stack_->setCurrentIndex(1);
  // A merge needs a target other than the speaker itself, so a single speaker gets no merge
  // button.
  const bool canMerge = speakers_.size() >= 2;
  const QString firstId = speakers_.first().speakerId;
  // Rows are matched by speaker id, so a speaker that stays in the list keeps its widget. The
  // second callback makes a bare row and the third fills it. With a, b and c, a hides its divider;
  // once a has been merged away, b is first and the next sync hides the divider of b.
  rows_->sync(
      speakers_, [](const SpeakerInfo& s) { return s.speakerId; },
      [this](const SpeakerInfo&) { return new SpeakerRow(this, list_); },
      [&](SpeakerRow& row, const SpeakerInfo& s) { row.show(s, s.speakerId == firstId, canMerge); });
}

// Fetches the list, then shows it or reports why it could not. Besides the constructor, it is
// called after each successful rename, merge or registration, so the list shows the gateway's
// state rather than a local guess.
QCoro::Task<void> SpeakerManagementDialog::loadSpeakers() {
  QPointer<SpeakerManagementDialog> self(this);
  auto gateway = speakerGateway(this);
  if (!gateway) co_return;
  // Set before render(), which reads it: on a first load, with speakers_ still empty, this brings
  // up the spinner.
  loading_ = true;
  render();
  // Filled either by an error inside the answer or by an exception. Both are then reported in one
  // place below, after loading_ has been reset and the page restored.
  std::optional<QString> failure;
  try {
    const auto answer = co_await gateway->listSpeakers(meetingId_);
    // The dialog may have been closed and deleted while the call was waiting; from here on this
    // can be used only if self is still set.
    if (!self) co_return;
    if (answer.error) {
      speakerLog().e(QStringLiteral("加载说话人失败: code=") + core::services::errorCodeName(answer.error->code));
      failure = answer.error->publicFailure().safeFallbackMessage();
    } else {
      // Assigned on success alone, so a failed reload leaves the earlier speakers in place.
      speakers_ = answer.speakers;
    }
  } catch (...) {
    speakerLog().e(QStringLiteral("加载说话人异常"), core::log::LogError::of(std::current_exception()));
    failure = core::services::publicErrorMessage(std::current_exception());
  }
  // Needed besides the test inside the try block, which is skipped when the co_await itself
  // throws.
  if (!self) co_return;
  loading_ = false;
  render();
  // The user is told; the previous list, or the empty state, stays.
  if (failure) {
    if (auto* fb = speakerFeedback(this)) {
      // A refusal's or a failed call's public text, which names its id and guidance.
      fb->error(core::feedback::AppFeedbackMessageForm::explainsItself,
                mtr(this, "meeting.speaker.load_failed", "加载说话人失败: {error}", {{QStringLiteral("error"), *failure}}));
    }
  }
}

// Asks for a new name in a small dialog, sends it to the gateway and reloads. The speaker is taken
// by value, so the coroutine frame owns a copy that lasts across both waits, whatever happens to
// the row it came from.
QCoro::Task<void> SpeakerManagementDialog::rename(SpeakerInfo speaker) {
  QPointer<SpeakerManagementDialog> self(this);
  auto* field = new QLineEdit(speaker.displayName);
  field->setObjectName(QStringLiteral("meeting_speaker_name_field"));
  field->setAccessibleName(mtr(this, "meeting.speaker.edit_name_label", "说话人名称"));
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  column->addWidget(core::widgets::plainLabel(mtr(this, "meeting.speaker.edit_name_label", "说话人名称"), content));
  column->addWidget(field);
  auto* cancel = new QPushButton(mtr(this, "common.cancel", "取消"));
  cancel->setObjectName(QStringLiteral("meeting_speaker_rename_cancel"));
  cancel->setProperty("variant", QStringLiteral("text"));
  auto* save = new QPushButton(mtr(this, "common.save", "保存"));
  save->setObjectName(QStringLiteral("meeting_speaker_rename_save"));
  save->setProperty("variant", QStringLiteral("filled"));
  Options options;
  options.title = core::widgets::dialogTitleRow(QStringLiteral("edit"), mtr(this, "meeting.speaker.edit_title", "编辑说话人"));
  options.content = content;
  options.actions = {cancel, save};
  options.semanticLabel = mtr(this, "meeting.speaker.edit_title", "编辑说话人");
  auto* dialog = new ResponsiveDialog(this, options);
  dialog->setObjectName(QStringLiteral("meeting_speaker_rename_dialog"));
  // The dialog and its text field are deleted once it is closed, so nothing after the wait below
  // may read them.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Carries the entered name out of the dialog. The Save handler and this coroutine share the
  // string, so it outlives the text field.
  auto name = std::make_shared<QString>();
  connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(QDialog::Rejected); });
  connect(save, &QPushButton::clicked, dialog, [dialog, field, name] {
    const QString trimmed = core::utils::trimmed(field->text());
    if (trimmed.isEmpty()) return;  // stays open
    *name = trimmed;
    dialog->done(QDialog::Accepted);
  });
  // open() shows the dialog and returns at once, unlike exec(), so the event loop keeps running
  // while the coroutine waits for the result below.
  dialog->open();
  field->setFocus();
  const int code = co_await core::widgets::dialogFinished(dialog);
  // Every result other than Accepted, such as Cancel, ends here without a request.
  if (!self || code != QDialog::Accepted) co_return;
  auto gateway = speakerGateway(this);
  auto* feedback = speakerFeedback(this);
  try {
    const auto answer = co_await gateway->updateSpeaker(meetingId_, speaker.speakerId, *name);
    if (!self) co_return;
    if (answer.error) {
      if (feedback) {
        feedback->error(core::feedback::AppFeedbackMessageForm::explainsItself,
                        mtr(this, "meeting.speaker.update_failed", "更新说话人失败: {error}",
                            {{QStringLiteral("error"), answer.error->publicFailure().safeFallbackMessage()}}));
      }
      co_return;
    }
    // The new name reaches the screen through this reload; unlike merge(), a rename shows no
    // success message.
    loadSpeakers();
  } catch (...) {
    const QString error = core::services::publicErrorMessage(std::current_exception());
    // self is tested first because the exception may arrive after the dialog is gone, and the
    // message text below is looked up through this.
    if (self && feedback) {
      core::feedback::postFailure(
          *feedback, core::feedback::publicFailureTold(std::current_exception(),
                                                         mtr(this, "meeting.speaker.update_failed", "更新说话人失败: {error}",
                                                             {{QStringLiteral("error"), error}})));
    }
  }
}

// Lets the user pick another speaker from the list and folds the source into it. The picker shows
// speakers_ as it was on opening; a later reload does not alter the choices.
QCoro::Task<void> SpeakerManagementDialog::merge(SpeakerInfo source) {
  QPointer<SpeakerManagementDialog> self(this);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  column->addWidget(core::widgets::plainLabel(
      mtr(this, "meeting.speaker.merge_hint", "将「{source}」合并到：", {{QStringLiteral("source"), source.displayName}}),
      content));
  // Shared between the row handlers and this coroutine, so the choice outlasts the picker, which
  // deletes itself on closing. It stays empty until a row is clicked.
  auto chosen = std::make_shared<std::optional<SpeakerInfo>>();
  auto* cancel = new QPushButton(mtr(this, "common.cancel", "取消"));
  cancel->setObjectName(QStringLiteral("meeting_speaker_merge_cancel"));
  cancel->setProperty("variant", QStringLiteral("text"));
  Options options;
  options.title = core::widgets::dialogTitleRow(QStringLiteral("merge_type"), mtr(this, "meeting.speaker.merge_title", "合并说话人"));
  options.content = content;
  options.actions = {cancel};
  options.scrollable = true;
  options.semanticLabel = mtr(this, "meeting.speaker.merge_title", "合并说话人");
  auto* dialog = new ResponsiveDialog(this, options);
  dialog->setObjectName(QStringLiteral("meeting_speaker_merge_dialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  const quint32 neutral = core::theme::ThemeContextX::statusVisual(this).neutral;
  for (const auto& candidate : speakers_) {
    // A speaker can't be merged into itself. The merge button is hidden below two speakers, so at
    // least one other candidate normally remains.
    if (candidate.speakerId == source.speakerId) continue;
    auto* row = new QPushButton(content);
    row->setObjectName(QStringLiteral("meeting_merge_target_") + core::debug::MCPDebugKeys::slug(candidate.speakerId));
    row->setProperty("variant", QStringLiteral("text"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(Insets::symmetric(Spacing::md, Spacing::xs));
    auto* avatar = new SpeakerAvatar(24, row);
    avatar->setSpeaker(speakerColorValue(candidate.color, neutral), candidate.displayName);
    line->addWidget(avatar);
    line->addWidget(core::widgets::plainLabel(candidate.displayName, row), 1);
    line->addWidget(core::widgets::plainLabel(
        mtr(this, "meeting.utterance_count", "{count} 条发言", {{QStringLiteral("count"), candidate.utteranceCount}}), row));
    // A push button works out its size hint from its own text and icon, which this one lacks, and
    // not from the layout inside it. Without a minimum the 24 px avatar could be squeezed.
    row->setMinimumHeight(40);
    // The visible name belongs to a child label and the button itself has no text, so assistive
    // tools need the name set here.
    row->setAccessibleName(candidate.displayName);
    column->addWidget(row);
    // The handler captures a copy of the candidate: the loop variable refers into speakers_, which
    // a reload may replace while the picker is open.
    connect(row, &QPushButton::clicked, dialog, [dialog, chosen, candidate] {
      *chosen = candidate;
      dialog->done(QDialog::Accepted);
    });
  }
  connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(QDialog::Rejected); });
  dialog->open();
  const int code = co_await core::widgets::dialogFinished(dialog);
  if (!self || code != QDialog::Accepted || !*chosen) co_return;
  const auto target = **chosen;
  auto gateway = speakerGateway(this);
  auto* feedback = speakerFeedback(this);
  try {
    // The order matters: the first id is merged into the second. Opening the picker on A and
    // clicking B sends A, B, and the success text reads A → B.
    const auto answer = co_await gateway->mergeSpeakers(meetingId_, source.speakerId, target.speakerId);
    if (!self) co_return;
    if (answer.error) {
      if (feedback) {
        feedback->error(core::feedback::AppFeedbackMessageForm::explainsItself,
                        mtr(this, "meeting.speaker.merge_failed_with_error", "合并失败: {error}",
                            {{QStringLiteral("error"), answer.error->publicFailure().safeFallbackMessage()}}));
      }
      co_return;
    }
    // Runs up to its first wait and then returns here, so the success message below doesn't wait
    // for the new list.
    loadSpeakers();
    if (feedback) {
      feedback->success(mtr(this, "meeting.speaker.merged", "已合并「{source}」→「{target}」",
                            {{QStringLiteral("source"), source.displayName}, {QStringLiteral("target"), target.displayName}}));
    }
  } catch (...) {
    const QString error = core::services::publicErrorMessage(std::current_exception());
    if (self && feedback) {
      core::feedback::postFailure(
          *feedback, core::feedback::publicFailureTold(std::current_exception(),
                                                         mtr(this, "meeting.speaker.merge_failed_with_error", "合并失败: {error}",
                                                             {{QStringLiteral("error"), error}})));
    }
  }
}

// Opens the registration dialog and finishes without waiting for it; the outcome comes back
// through the callback, which reloads the list if this dialog still exists.
QCoro::Task<void> SpeakerManagementDialog::preregister() {
  QPointer<SpeakerManagementDialog> self(this);
  auto* dialog = new RegisterSpeakerDialog(this, meetingId_, [self] {
    if (self) self->loadSpeakers();
  });
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  co_return;
}

// --- Registration ---

RegisterSpeakerDialog::RegisterSpeakerDialog(QWidget* context, QString meetingId, std::function<void()> onRegistered)
    : ResponsiveDialog(context, registerDialogOptions(context)),
      meetingId_(std::move(meetingId)),
      onRegistered_(std::move(onRegistered)) {
  setObjectName(QStringLiteral("meeting_register_speaker_dialog"));
  core::widgets::shareScope(this, context);
  auto* content = findChild<QWidget*>(QStringLiteral("meeting_register_content"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  const QString nameLabel = mtr(context, "meeting.speaker.edit_name_label", "说话人名称");
  column->addWidget(core::widgets::plainLabel(nameLabel, content));
  name_ = new QLineEdit(content);
  name_->setObjectName(QStringLiteral("meeting_register_name"));
  name_->setPlaceholderText(mtr(context, "meeting.speaker.name_example", "例如：张三"));
  name_->setAccessibleName(nameLabel);
  column->addWidget(name_);
  column->addWidget(core::widgets::plainLabel(
      mtr(context, "meeting.speaker.audio_sample_label", "音频样本（可选，3-10 秒清晰语音）"), content));
  file_ = meetingButton(content, QStringLiteral("meeting_register_pick_file"), "tonal", QStringLiteral("upload_file"));
  connect(file_, &QPushButton::clicked, this, [this] { pickAudioFile(); });
  column->addWidget(file_);
  formatHint_ = core::widgets::plainLabel(
      mtr(context, "meeting.speaker.audio_format_hint", "支持格式：WAV、MP3、OGG、FLAC、M4A\n提供音频样本可提升说话人自动识别的准确度。"),
      content);
  core::theme::setTextRole(formatHint_, core::theme::TextRole::bodySmall);
  core::theme::setVariant(formatHint_, "tone", "muted");
  column->addWidget(formatHint_);
  // Both buttons were created in registerDialogOptions() and must be fetched before they are
  // connected; applyBusy() uses the two pointers later.
  cancel_ = findChild<QPushButton*>(QStringLiteral("meeting_register_cancel"));
  register_ = findChild<core::widgets::BusyButton*>(QStringLiteral("meeting_register_submit"));
  connect(cancel_, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
  connect(register_, &QPushButton::clicked, this, [this] { registerSpeaker(); });
  // The file button was created without text, so this call also gives it its first label.
  applyFile();
  name_->setFocus();
}

// Shows on the file button whether a sample is held: its name and size if so, otherwise the prompt
// to choose one. Call it after sample_ changes. A sample of 1536 bytes is shown as 1.5 KB.
void RegisterSpeakerDialog::applyFile() {
  if (sample_) {
    setMeetingButtonIcon(file_, QStringLiteral("check_circle"), MeetingTone::success);
    // A button reads & as the mark of a keyboard shortcut, so a file named a&b.wav would lose the
    // character without the escaping.
    file_->setText(core::widgets::escapeMnemonics(
        fileName_ + QStringLiteral(" (") + QString::number(static_cast<double>(sample_->size()) / 1024.0, 'f', 1) +
        QStringLiteral(" KB)")));  // visible-text-ok: a file name and its size
  } else {
    setMeetingButtonIcon(file_, QStringLiteral("upload_file"), MeetingTone::primary);
    file_->setText(mtr(this, "meeting.speaker.select_audio", "选择音频文件"));
  }
  formatHint_->setVisible(!sample_);
}

// Reads on a worker thread, so that a slow disk does not freeze the window. A refusal surfaces as
// an exception at the caller's co_await, where takeAudioFile() catches it.
QCoro::Task<QByteArray> readSpeakerSample(QString path) {
  // Through the one opener: a pipe or a device, a sample past the message size or one that
  // changed while it was read is refused with its cause.
  co_return co_await core::async::runOnWorker([path] { return core::file::readOutsideFile(path, kMaxSpeakerSampleBytes); });
}

// Does nothing while a read or a registration is running, or when the picker returns no path.
// takeAudioFile() tests the flags itself as well, so it is also guarded when given a path
// directly.
QCoro::Task<void> RegisterSpeakerDialog::pickAudioFile() {
  auto* scope = core::state::findScope(this);
  if (!scope || reading_ || registering_) co_return;
  const auto path = scope->read(meetingPickersProvider).pickAudioPath(this);
  if (!path) co_return;
  co_await takeAudioFile(*path);
}

// Reads the file and makes it the current sample. The bytes stay in a local until the read has
// succeeded, so after a failure the sample chosen earlier, its name and its label are unchanged.
QCoro::Task<void> RegisterSpeakerDialog::takeAudioFile(QString path) {
  if (reading_ || registering_) co_return;
  QPointer<RegisterSpeakerDialog> self(this);
  // Set before the first wait, so that a second pick or a click on Register during the read is
  // turned away.
  reading_ = true;
  applyBusy();
  std::optional<QByteArray> bytes;
  // Kept until after the catch block, so that the flag and the buttons are restored in one place
  // for success and failure alike, before any message is shown.
  std::exception_ptr failure;
  try {
    bytes = co_await readSpeakerSample(path);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  reading_ = false;
  applyBusy();
  if (failure) {
    auto* scope = core::state::findScope(this);
    const auto table = scope ? scope->read(core::i18n::effectiveI18nProvider) : std::optional<core::i18n::I18nService>();
    // Prefers the text that belongs to the failure itself; if there is none, the general
    // read-failure text for this path is used.
    QString message = core::feedback::localFailureText(table, failure)
                          .value_or(core::feedback::localFailureText(table, core::file::LocalFailureCause::readFailed, path));
    const auto local = core::file::localFailureOf(failure);
    // Only an oversized file gets a second line with the limit, because there the user can help by
    // choosing a shorter clip. The limit is given in units of 1024 × 1024 bytes, so 5'242'880
    // would read 5.0 MB.
    if (local && local->cause() == core::file::LocalFailureCause::tooLarge) {
      message += QLatin1Char('\n') + mtr(this, "meeting.speaker.sample_limit", "音频样本最大 {size}，请选用 3-10 秒的片段。",
                                          {{QStringLiteral("size"), QString::number(static_cast<double>(kMaxSpeakerSampleBytes) / (1024.0 * 1024.0), 'f', 1) +
                                                                QStringLiteral(" MB")}});  // visible-text-ok: unit symbol
    }
    if (auto* feedback = speakerFeedback(this)) feedback->localError(message);
    co_return;
  }
  // The name and the bytes are replaced together, with no wait in between, so the label can't
  // describe a different file from the one that is sent.
  fileName_ = QFileInfo(path).fileName();
  sample_ = std::move(bytes);
  applyFile();
}

// Derives the enabled state from the two flags; call it after changing either. Cancel stays usable
// during a read, whose result is simply dropped once the dialog is gone, but not while a
// registration is under way.
void RegisterSpeakerDialog::applyBusy() {
  file_->setEnabled(!reading_ && !registering_);
  register_->setEnabled(!reading_ && !registering_);
  cancel_->setEnabled(!registering_);
}

// Checks the input, locks the dialog, sends the registration and then either closes or unlocks.
// The checks come before registering_ is set, so their early returns have nothing to undo.
QCoro::Task<void> RegisterSpeakerDialog::registerSpeaker() {
  auto* scope = core::state::findScope(this);
  if (!scope || registering_ || reading_) co_return;
  auto& feedback = scope->read(core::feedback::appFeedbackProvider.notifier());
  const QString name = core::utils::trimmed(name_->text());
  if (name.isEmpty()) {
    feedback.warning(mtr(this, "meeting.speaker.name_required", "请输入说话人名称"));
    co_return;
  }
  QPointer<RegisterSpeakerDialog> self(this);
  // Must precede applyBusy(), which reads it, and also stops a second submission while the first
  // is waiting.
  registering_ = true;
  register_->setBusy(true);
  applyBusy();
  // Unlocks the dialog after a refusal or an exception, leaving the name and sample in place for
  // another try. It uses self without a test, so it may be called only while the dialog lives.
  const auto restore = [self] {
    self->registering_ = false;
    self->register_->setBusy(false);
    self->applyBusy();
  };
  // The frame holds the dialog open until the answer and continues only while it lives.
  co_await runSave<RegisteredSpeaker>(
      core::async::bindFrame(
          [](std::shared_ptr<MeetingGateway> gateway, QString meetingId, QString name,
             std::optional<QByteArray> sample) -> QCoro::Task<RegisteredSpeaker> {
            // The values arrive as parameters, which a coroutine copies into its frame, whereas
            // captures would live in the lambda object and end with it. Without a chosen file,
            // sample is empty and the speaker is registered by name alone.
            co_return co_await gateway->registerSpeaker(meetingId, name, sample);
          },
          scope->read(meetingGatewayProvider), meetingId_, name, sample_),
      [self, scope, name, restore](RegisteredSpeaker answer) {
        auto& feedback = scope->read(core::feedback::appFeedbackProvider.notifier());
        // A refusal is a normal answer that carries an error, not an exception. It is told to the
        // user and the dialog stays open.
        if (answer.error) {
          feedback.error(core::feedback::AppFeedbackMessageForm::explainsItself,
                         mtr(self, "meeting.speaker.register_failed_with_error", "注册失败: {error}",
                             {{QStringLiteral("error"), answer.error->publicFailure().safeFallbackMessage()}}));
          restore();
          return;
        }
        // Runs before done(), which deletes the dialog when it is set to delete on close, and this
        // member with it. The function may be empty, hence the test.
        if (self->onRegistered_) self->onRegistered_();
        feedback.success(mtr(self, "meeting.speaker.registered_toast", "已注册说话人「{name}」", {{QStringLiteral("name"), name}}));
        // No restore() on this path: the dialog closes, so its buttons need not be unlocked.
        self->done(QDialog::Accepted);
      },
      [self, scope, restore](std::exception_ptr failure) {
        // A thrown failure is logged here and told with a different text from the refusal above,
        // so the two can be told apart on screen.
        registerLog().e(QStringLiteral("注册说话人失败"), core::log::LogError::of(failure));
        const QString error = core::services::publicErrorMessage(failure);
        core::feedback::postFailure(
            scope->read(core::feedback::appFeedbackProvider.notifier()),
            core::feedback::publicFailureTold(failure, mtr(self, "meeting.speaker.register_error_with_error",
                                                           "注册异常: {error}", {{QStringLiteral("error"), error}})));
        restore();
      });
}

}  // namespace features::meeting
