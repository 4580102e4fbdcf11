/*
 * Arranges the recording bar and drives a recording from start to stop through the shared
 * recording controller. setupRows builds every widget once; updateView then decides from the
 * watched providers, the meeting's id and its status what is shown and enabled. resizeEvent keeps
 * compact_ and moves the selectors and the settings button between a wide and a narrow holder, and
 * updateView shows the holder in use. Starting, stopping and the summary question are coroutines
 * that may outlive the widget, so they hold a QPointer to it and test it after waiting.
 */
#include "features/meeting/presentation/widgets/recording_controls.h"

#include "core/feedback/caught_failure.h"
#include "core/async/event_loop.h"
#include "core/feedback/app_feedback.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_snack_bar_host.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"
#include "features/meeting/presentation/providers/recording_controller.h"
#include "features/meeting/presentation/widgets/audio_processing_settings.h"
#include "features/meeting/presentation/widgets/meeting_ui.h"
#include "features/meeting/presentation/widgets/postprocess/progress_panel.h"
#include "features/meeting/presentation/widgets/recording_controls_components.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::meeting {

RecordingControls::RecordingControls(QString meetingId, int meetingStatus, std::function<void()> onSummaryRequested,
                                     QWidget* parent)
    : ConsumerWidget(parent),
      meetingId_(std::move(meetingId)),
      meetingStatus_(meetingStatus),
      onSummaryRequested_(std::move(onSummaryRequested)) {
  setObjectName(QStringLiteral("meeting_recording_controls"));
  // Without this a plain child widget does not paint its palette's window colour, and the colour
  // set in the theme handler below would not show.
  setAutoFillBackground(true);
  // The devices and the record button stay in reach while a bar reports an export.
  core::widgets::keepSnackBarsClearOf(this);
  // The rows must exist before the first updateView or resizeEvent, since both use the widgets
  // without a null check.
  setupRows();
  core::theme::onThemeChange(this, [this] {
    QPalette p = palette();
    p.setColor(QPalette::Window, core::theme::toQColor(core::theme::ThemeContextX::scheme(this).surfaceContainerLow));
    setPalette(p);
  });
}

// Stacks divider, error line, refinement panel, narrow setup group and button bar from top to
// bottom. The selectors and the settings button begin in the wide holder, which matches compact_
// starting as false; resizeEvent relies on that when it first moves them.
void RecordingControls::setupRows() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  column->addWidget(meetingDivider(this));
  errorRow_ = new QWidget(this);
  auto* errorLine = new QHBoxLayout(errorRow_);
  errorLine->setContentsMargins(Spacing::xl, Spacing::sm, Spacing::xl, Spacing::none);
  errorLine->addWidget(meetingIcon(errorRow_, QStringLiteral("error_outline"), 16, MeetingTone::error));
  error_ = core::widgets::plainLabel(QString(), errorRow_);
  error_->setObjectName(QStringLiteral("meeting_recording_error"));
  error_->setWordWrap(true);
  core::theme::setVariant(error_, "tone", "error");
  errorLine->addWidget(error_, 1);
  // A hidden row takes no space in the column, so the bar grows only while there is an error to
  // show.
  errorRow_->hide();
  column->addWidget(errorRow_);
  postprocess_ = new MeetingPostprocessProgressPanel(this);
  column->addWidget(postprocess_);

  // Narrow bars put the selectors and the settings in a wrapping group above the buttons.
  compactSetup_ = new QWidget(this);
  compactSetup_->setObjectName(QStringLiteral("meeting_recording_compact_setup"));
  compactSetupRow_ = new core::widgets::WrapLayout(compactSetup_, 8, 8);
  compactSetupRow_->setContentsMargins(Spacing::xl, Spacing::md, Spacing::xl, Spacing::none);
  // Empty until resizeEvent first finds the bar narrow.
  compactSetup_->hide();
  column->addWidget(compactSetup_);
  auto* bar = new QWidget(this);
  controlsRow_ = new QHBoxLayout(bar);
  controlsRow_->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::md));
  controlsRow_->setSpacing(Spacing::md);
  setup_ = new QWidget(bar);
  setupRow_ = new QHBoxLayout(setup_);
  setupRow_->setContentsMargins(Insets::none);
  setupRow_->setSpacing(Spacing::md);
  microphone_ = new RecordingDeviceSelector(220, false, setup_);
  speaker_ = new RecordingDeviceSelector(220, true, setup_);
  settings_ = new AudioProcessingSettingsButton(setup_);
  setupRow_->addWidget(microphone_);
  setupRow_->addWidget(speaker_);
  setupRow_->addWidget(settings_);
  controlsRow_->addWidget(setup_);
  timer_ = new RecordingTimerText(bar);
  controlsRow_->addWidget(timer_);
  // The stretch keeps the selectors and the timer at the start and pushes the buttons to the end.
  controlsRow_->addStretch(1);
  start_ = meetingButton(bar, QStringLiteral("meeting_start_recording_button"), "filled", QStringLiteral("mic"),
                         MeetingTone::onError);
  // The returned task is dropped here. A QCoro task starts at once and runs on without its handle,
  // so the coroutine itself has to cope with the widget going away.
  connect(start_, &QPushButton::clicked, this, [this] { doStartRecording(); });
  controlsRow_->addWidget(start_);
  interpretation_ = meetingIconButton(bar, QStringLiteral("meeting_interpretation_button"), QStringLiteral("volume_off"));
  connect(interpretation_, &QToolButton::clicked, this, [this] {
    if (auto* scope = core::state::findScope(this)) scope->read(recordingControllerProvider)->toggleInterpretation();
  });
  controlsRow_->addWidget(interpretation_);
  pause_ = new RecordingControlButton(QStringLiteral("meeting_pause_recording_button"), QStringLiteral("pause"),
                                      std::nullopt, bar);
  connect(pause_, &QPushButton::clicked, this, [this] {
    if (auto* scope = core::state::findScope(this)) scope->read(recordingControllerProvider)->pauseRecording();
  });
  controlsRow_->addWidget(pause_);
  resume_ = new RecordingControlButton(QStringLiteral("meeting_resume_recording_button"), QStringLiteral("play_arrow"),
                                       MeetingTone::success, bar);
  connect(resume_, &QPushButton::clicked, this, [this] {
    if (auto* scope = core::state::findScope(this)) scope->read(recordingControllerProvider)->resumeRecording();
  });
  controlsRow_->addWidget(resume_);
  stop_ = new RecordingControlButton(QStringLiteral("meeting_stop_recording_button"), QStringLiteral("stop"),
                                     MeetingTone::error, bar);
  connect(stop_, &QPushButton::clicked, this, [this] { confirmStop(); });
  controlsRow_->addWidget(stop_);
  column->addWidget(bar);
}

// The calls to the controller wait until after the frame, and by then the widget may be deleted or
// out of its scope, so both are checked. The meeting id is read at that moment, so a setMeeting in
// between is honoured.
void RecordingControls::attachedToScope() {
  QPointer<RecordingControls> self(this);
  core::async::afterFrame(this, [self] {
    if (!self) return;
    if (auto* scope = core::state::findScope(self)) {
      auto controller = scope->read(recordingControllerProvider);
      controller->refreshInputDevices();
      controller->loadPostprocess(self->meetingId_);
    }
  });
}

void RecordingControls::setMeeting(QString meetingId, int meetingStatus) {
  // Must be compared before the move below overwrites the old id.
  const bool other = meetingId != meetingId_;
  meetingId_ = std::move(meetingId);
  meetingStatus_ = meetingStatus;
  // A mere change of status does not load the refinement again. Without a scope the load is
  // skipped here, and attachedToScope asks for it later with the stored id.
  if (other) {
    if (auto* scope = core::state::findScope(this)) scope->read(recordingControllerProvider)->loadPostprocess(meetingId_);
  }
  // The id and the status are plain members that no provider reports, so the redraw has to be
  // requested.
  scheduleUpdate();
}

void RecordingControls::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  // 599 is narrow, 600 is wide.
  const bool compact = width() < 600;
  // The parts change holder only when the width crosses the limit, not on each step of a drag.
  if (compact != compact_) {
    compact_ = compact;
    QLayout* from = compact ? static_cast<QLayout*>(setupRow_) : compactSetupRow_;
    QLayout* to = compact ? static_cast<QLayout*>(compactSetupRow_) : setupRow_;
    QWidget* holder = compact ? compactSetup_ : setup_;
    for (QWidget* part : {static_cast<QWidget*>(microphone_), static_cast<QWidget*>(speaker_), static_cast<QWidget*>(settings_)}) {
      // Changing the parent hides a widget, so its own setting is noted first and put back after
      // the move. isHidden tells that setting even while a holder is hidden; isVisible would
      // report false then and the selector would stay away.
      const bool shown = !part->isHidden();
      from->removeWidget(part);
      part->setParent(holder);
      to->addWidget(part);
      part->setVisible(shown);
    }
    // Which holder shows depends on compact_, and only updateView applies that.
    scheduleUpdate();
  }
  // Narrow: each selector is as wide as the bar, its drop-down that width less 36.
  const int barWidth = width() - 16 * 2;
  // A bar 400 wide gives selectors of 368 and asks for a drop-down of 332, which setMaxWidth cuts
  // to 260. At 250 the selector is 218 and its drop-down 182.
  for (auto* selector : {microphone_, speaker_}) {
    if (compact_) {
      selector->setFixedWidth(std::max(0, barWidth));
      selector->setMaxWidth(barWidth - 36);
    } else {
      // The fixed width of the narrow arrangement set both minimum and maximum, so both are lifted
      // here; otherwise the selector would keep its narrow size in the wide row.
      selector->setMinimumWidth(0);
      selector->setMaximumWidth(QWIDGETSIZE_MAX);
      selector->setMaxWidth(220);
    }
  }
}

// The wide row could ask for more than the limit at which resizeEvent switches, and the bar could
// then never get narrow enough to switch. Capping the hint prevents that: 700 becomes 360, while
// 300 stays 300.
QSize RecordingControls::minimumSizeHint() const {
  QSize size = ConsumerWidget::minimumSizeHint();
  size.setWidth(std::min(size.width(), 360));
  return size;
}

// Runs for each watched change, the elapsed time included, so whatever should happen once per
// change needs its own comparison, as the error announcement has.
void RecordingControls::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto state = watch(recordingStateProvider);
  const auto recordingId = watch(recordingMeetingIdProvider);
  const auto error = watch(recordingLastErrorProvider);
  const auto elapsed = watch(recordingElapsedProvider);
  const auto live = watch(meetingLiveSnapshotProvider);
  const bool headphone = watch(headphoneLiveTranslationProvider);
  const bool idle = state == RecordingState::idle;
  // At most one of these two flags holds, and an idle recorder clears both even if a meeting id is
  // still set. They separate a recording of this meeting, which gets the timer and controls, from
  // one elsewhere, which only blocks the start.
  const bool otherRecording = recordingId && *recordingId != meetingId_ && !idle;
  const bool thisRecording = recordingId && *recordingId == meetingId_ && !idle;
  // A status of 4 or more turns the start button into a disabled completed notice.
  const bool finished = meetingStatus_ >= 4;

  errorRow_->setVisible(error.has_value());
  // Screen readers are told only when the text differs from the one shown; otherwise an unchanged
  // error would be read out again with every tick of the timer.
  if (error && error_->text() != *error) {
    core::widgets::setPlainText(error_, *error);
    QAccessibleEvent announce(error_, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&announce);
  }
  const bool setupShown = idle && !otherRecording;
  // Only the holder that resizeEvent has filled is shown, and neither is while something records.
  setup_->setVisible(setupShown && !compact_);
  compactSetup_->setVisible(setupShown && compact_);
  // The output device matters only for translation into headphones; this hides the selector in
  // whichever holder it sits.
  speaker_->setVisible(headphone);
  timer_->setVisible(thisRecording);
  // This show takes the time and state and only sets text and colour; the line above controls
  // visibility.
  if (thisRecording) timer_->show(elapsed, state);

  // During another meeting's recording the button stays as a disabled notice. Finished is tested
  // first, so a completed meeting says so even while another one records.
  const bool showStart = idle || otherRecording;
  start_->setVisible(showStart);
  if (showStart) {
    start_->setText(finished         ? mtr(table, "meeting.recording.completed", "会议已完成")
                    : otherRecording ? mtr(table, "meeting.recording.other_recording", "其他会议录制中")
                                     : mtr(table, "meeting.recording.start", "开始录制"));
    const bool enabled = !finished && !otherRecording;
    start_->setEnabled(enabled);
    setMeetingButtonIcon(start_, finished ? QStringLiteral("check") : QStringLiteral("mic"), MeetingTone::onError);
    // The style sheet is written again on each update because the background depends on whether
    // the button is enabled.
    const auto& status = core::theme::ThemeContextX::statusVisual(this);
    const auto& scheme = core::theme::ThemeContextX::scheme(this);
    start_->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:18px;padding:7px 18px;}")
                              .arg(core::theme::cssColor(enabled ? status.error : status.neutral),
                                   core::theme::cssColor(scheme.onError)));
  }
  interpretation_->setVisible(thisRecording);
  // Pause and resume exclude each other. In any other active state neither shows, while stop
  // remains.
  pause_->setVisible(thisRecording && state == RecordingState::recording);
  resume_->setVisible(thisRecording && state == RecordingState::paused);
  stop_->setVisible(thisRecording);
  // There may be no live snapshot; both flags are then false and the button is disabled with the
  // muted icon.
  const bool available = live && live->interpretationAvailable;
  const bool on = live && live->interpretationEnabled;
  interpretation_->setEnabled(available);
  setMeetingToolIcon(interpretation_, on ? QStringLiteral("volume_up") : QStringLiteral("volume_off"),
                     live && live->interpretationState == MeetingInterpretationState::speaking ? MeetingTone::success
                                                                                                      : MeetingTone::primary);
  // Unavailability is checked before on or off, so a disabled button explains what is needed
  // first.
  const QString interpretationTip =
      !available ? mtr(table, "meeting.interpretation.unavailable", "请先开启双语字幕并安装语音模型")
      : on       ? mtr(table, "meeting.interpretation.disable", "关闭耳机实时翻译")
                 : mtr(table, "meeting.interpretation.enable", "开启耳机实时翻译");
  core::widgets::setPlainToolTip(interpretation_, interpretationTip);
  interpretation_->setAccessibleName(interpretationTip);
  pause_->setText(mtr(table, "meeting.recording.pause", "暂停录制"));
  resume_->setText(mtr(table, "meeting.recording.resume", "继续录制"));
  stop_->setText(mtr(table, "meeting.recording.stop", "停止录制"));
}

// Scope, controller and feedback are fetched before the wait, while the widget is surely there.
// Afterwards self is tested, and a failure is posted only if the bar still exists.
QCoro::Task<void> RecordingControls::doStartRecording() {
  auto* scope = core::state::findScope(this);
  if (!scope) co_return;
  QPointer<RecordingControls> self(this);
  auto controller = scope->read(recordingControllerProvider);
  auto& feedback = scope->read(core::feedback::appFeedbackProvider.notifier());
  const auto failed = co_await controller->startRecording(meetingId_);
  if (failed && self) core::feedback::postFailure(feedback, *failed);
}

// Asks first, then stops. Only an explicit yes goes on; a dialog closed without an answer counts
// as a no. The scope is looked up after the dialog, since the bar may have left it meanwhile.
QCoro::Task<void> RecordingControls::confirmStop() {
  QPointer<RecordingControls> self(this);
  auto* dialog = core::widgets::AppDialog::confirmDanger(
      this, mtr(this, "meeting.recording.stop", "停止录制"),
      mtr(this, "meeting.recording.confirm_stop", "确定停止录制吗？录音文件将自动保存。"),
      {.confirmLabel = mtr(this, "meeting.recording.stop", "停止录制"), .confirmKey = QStringLiteral("meeting_stop_confirm")});
  dialog->setObjectName(QStringLiteral("meeting_stop_dialog"));
  const auto confirmed = co_await core::widgets::AppDialog::result(dialog);
  if (!self || confirmed != true) co_return;
  auto* scope = core::state::findScope(self);
  if (!scope) co_return;
  auto controller = scope->read(recordingControllerProvider);
  const bool stopped = co_await controller->stopRecording();
  // The summary is offered only when the controller reports that the stop succeeded and the bar is
  // still there to own the dialog.
  if (stopped && self) co_await self->askForSummary();
}

QCoro::Task<void> RecordingControls::askForSummary() {
  QPointer<RecordingControls> self(this);
  auto* dialog = core::widgets::AppDialog::confirm(
      this, mtr(this, "meeting.recording.summary_title", "生成会议总结"),
      mtr(this, "meeting.recording.summary_prompt",
          "是否需要使用 AI 对会议内容进行总结提炼？\n\n总结将基于全部发言记录自动生成，您也可以稍后在会议详情中手动生成。"),
      mtr(this, "meeting.recording.summary_now", "立即生成"),
      {.cancelLabel = mtr(this, "meeting.recording.summary_later", "稍后再说")});
  dialog->setObjectName(QStringLiteral("meeting_summary_prompt_dialog"));
  const auto confirmed = co_await core::widgets::AppDialog::result(dialog);
  // After the wait members are reached through self alone. The callback may be empty, and a yes
  // then does nothing.
  if (self && confirmed == true && self->onSummaryRequested_) self->onSummaryRequested_();
}

}  // namespace features::meeting
