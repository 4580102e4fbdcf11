/*
 * Shows how far a transcript refinement has come and passes the user's pause, resume, restart and
 * cancel on to the recording controller. The constructor builds the widgets once and leaves the
 * panel hidden; updateView fills them from the watched snapshot and hides the panel when there is
 * none. A click changes nothing in the panel itself: the buttons and texts move only when an
 * update brings another snapshot. The label helpers turn stage, state and error code into text
 * from the translation table that updateView hands them.
 */
#include "features/meeting/presentation/widgets/postprocess/progress_panel.h"

#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/widgets/plain_text.h"
#include "features/meeting/presentation/providers/recording_controller.h"
#include "features/meeting/presentation/widgets/meeting_ui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using core::theme::Spacing;

namespace features::meeting {

namespace {

// A stage without a case of its own ends in the general processing text, so the detail line and
// the bar's accessible name are never left without a stage.
QString stageLabel(const MeetingTable& t, MeetingPostprocessStage stage) {
  switch (stage) {
    case MeetingPostprocessStage::preparing:
      return mtr(t, "meeting.postprocess.preparing", "准备音频");
    case MeetingPostprocessStage::qwenAsr:
      return mtr(t, "meeting.postprocess.qwen", "高精度识别");
    case MeetingPostprocessStage::aligning:
      return mtr(t, "meeting.postprocess.aligning", "对齐时间轴");
    case MeetingPostprocessStage::llmCorrection:
      return mtr(t, "meeting.postprocess.llm_correction", "LLM 局部校正");
    case MeetingPostprocessStage::retranslating:
      return mtr(t, "meeting.postprocess.translating", "更新译文");
    case MeetingPostprocessStage::persisting:
      return mtr(t, "meeting.postprocess.persisting", "保存结果");
    default:
      break;
  }
  return mtr(t, "meeting.postprocess.processing", "处理中");
}

QString statusLabel(const MeetingTable& t, MeetingPostprocessState state) {
  switch (state) {
    case MeetingPostprocessState::paused:
      return mtr(t, "meeting.postprocess.paused", "Qwen 精修已暂停");
    case MeetingPostprocessState::completed:
      return mtr(t, "meeting.postprocess.completed", "Qwen 精修完成");
    case MeetingPostprocessState::failed:
      return mtr(t, "meeting.postprocess.failed", "Qwen 精修失败");
    default:
      break;
  }
  return mtr(t, "meeting.postprocess.running", "Qwen 正在精修会议文字");
}

// The error code decides here, not the state: any code replaces the progress text. With no code,
// the aligning stage and 3 of 12 chunks done give "对齐时间轴 · 3/12".
QString detailLabel(const MeetingTable& t, const MeetingPostprocessSnapshot& s) {
  const QString code = s.errorCode;
  if (code.isEmpty()) {
    return stageLabel(t, s.progress.stage) + QStringLiteral(" · ") + QString::number(s.progress.completedChunks) +
           QLatin1Char('/') + QString::number(s.progress.totalChunks);
  }
  if (code == QLatin1String("qwen_asr_failed")) return mtr(t, "meeting.postprocess.error_qwen", "高精度识别失败，可恢复或重新开始");
  if (code == QLatin1String("llm_correction_failed")) {
    return mtr(t, "meeting.postprocess.error_llm", "文字校正失败，可恢复或关闭校正后重启");
  }
  if (code == QLatin1String("recording_invalid")) {
    return mtr(t, "meeting.postprocess.error_recording", "录音文件不可读取或尚未完整恢复");
  }
  if (code == QLatin1String("process_interrupted")) {
    return mtr(t, "meeting.postprocess.error_interrupted", "进程曾中断，可从当前进度继续");
  }
  // A code not listed above gets this general text, so the raw code does not reach the user.
  return mtr(t, "meeting.postprocess.error_generic", "精修暂时失败，可恢复或重新开始");
}

}  // namespace

// The clamp comes before the scaling, so the result fits the bar's range of 0 to 100 whatever
// ratio is reported: 0.125 becomes 12.5 and then 13, and 1.2 becomes 100.
int postprocessPercent(float ratio) {
  const double clamped = std::clamp(static_cast<double>(ratio), 0.0, 1.0);
  return static_cast<int>(std::round(clamped * 100));
}

MeetingPostprocessProgressPanel::MeetingPostprocessProgressPanel(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("meeting_postprocess_panel"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Spacing::xl, Spacing::sm, Spacing::lg, Spacing::sm);
  auto* column = new QVBoxLayout;
  column->setSpacing(3);
  auto* top = new QHBoxLayout;
  status_ = core::widgets::plainLabel(QString(), this);
  core::theme::setTextRole(status_, core::theme::TextRole::labelLarge);
  top->addWidget(status_, 1);
  percent_ = core::widgets::plainLabel(QString(), this);
  core::theme::setTextRole(percent_, core::theme::TextRole::labelLarge);
  top->addWidget(percent_);
  column->addLayout(top);
  bar_ = new QProgressBar(this);
  bar_->setObjectName(QStringLiteral("meeting_postprocess_progress"));
  bar_->setRange(0, 100);
  // The bar draws no number of its own because percent_ stands above it.
  bar_->setTextVisible(false);
  bar_->setFixedHeight(6);
  column->addWidget(bar_);
  detail_ = core::widgets::plainLabel(QString(), this);
  core::theme::setTextRole(detail_, core::theme::TextRole::bodySmall);
  core::theme::setVariant(detail_, "tone", "muted");
  column->addWidget(detail_);
  row->addLayout(column, 1);
  // Builds one control and appends it to the row, so the order of the four calls below is the
  // order on screen. The type is captured by value because the click handler outlives this
  // constructor.
  const auto button = [this, row](const char* key, const char* icon, MeetingPostprocessControlType type) {
    auto* b = meetingIconButton(this, QString::fromLatin1(key), QString::fromLatin1(icon));
    b->setFixedSize(40, 40);
    connect(b, &QToolButton::clicked, this, [this, type] {
      // The scope is looked up at the click, not at construction; a panel outside a scope ignores
      // the click.
      if (auto* scope = core::state::findScope(this)) scope->read(recordingControllerProvider)->controlPostprocess(type);
    });
    row->addWidget(b);
    return b;
  };
  pause_ = button("meeting_postprocess_pause_button", "pause", MeetingPostprocessControlType::pause);
  resume_ = button("meeting_postprocess_resume_button", "play_arrow", MeetingPostprocessControlType::resume);
  restart_ = button("meeting_postprocess_restart_button", "restart_alt", MeetingPostprocessControlType::restart);
  cancel_ = button("meeting_postprocess_cancel_button", "close", MeetingPostprocessControlType::cancel);
  // Nothing is known about a refinement yet; updateView shows the panel once there is a snapshot.
  hide();
}

void MeetingPostprocessProgressPanel::updateView() {
  // Both values are watched before the early return, so a hidden panel has still asked for the
  // snapshot that brings it back.
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto snapshot = watch(meetingPostprocessProvider);
  setVisible(snapshot != nullptr);
  // Everything below dereferences the snapshot. Without one the old texts stay in the hidden
  // widgets and are overwritten before the panel is next filled.
  if (!snapshot) return;
  // Computed once, so that the label, the bar and the accessible name agree.
  const int percent = postprocessPercent(snapshot->progress.overallRatio);
  const QString stage = stageLabel(table, snapshot->progress.stage);
  core::widgets::setPlainText(status_, statusLabel(table, snapshot->state));
  core::widgets::setPlainText(percent_, QString::number(percent) + QLatin1Char('%'));
  bar_->setValue(percent);
  // With its text switched off the bar says nothing to a screen reader, so stage and percent go
  // into its name. The stage stays in it even while the detail line shows an error.
  bar_->setAccessibleName(mtr(table, "meeting.postprocess.progress_a11y", "Qwen ASR {stage} {percent}%",
                              {{QStringLiteral("stage"), stage}, {QStringLiteral("percent"), percent}}));
  core::widgets::setPlainText(detail_, detailLabel(table, *snapshot));
  const auto state = snapshot->state;
  // Waiting counts as running. Running offers pause and cancel; paused offers resume, restart and
  // cancel; failed or cancelled offers only restart; completed belongs to no group and shows no
  // button.
  const bool running = state == MeetingPostprocessState::waiting || state == MeetingPostprocessState::running;
  const bool paused = state == MeetingPostprocessState::paused;
  const bool ended = state == MeetingPostprocessState::failed || state == MeetingPostprocessState::cancelled;
  pause_->setVisible(running);
  resume_->setVisible(paused);
  restart_->setVisible(paused || ended);
  cancel_->setVisible(running || paused);
  // The buttons carry only icons, so the same text serves as tooltip and accessible name. It is
  // set on each update to follow the language.
  const auto name = [](QToolButton* b, const QString& text) {
    core::widgets::setPlainToolTip(b, text);
    b->setAccessibleName(text);
  };
  name(pause_, mtr(table, "meeting.postprocess.pause", "暂停精修"));
  name(resume_, mtr(table, "meeting.postprocess.resume", "继续精修"));
  name(restart_, mtr(table, "meeting.postprocess.restart", "重新开始"));
  name(cancel_, mtr(table, "meeting.postprocess.cancel", "取消精修"));
}

}  // namespace features::meeting
