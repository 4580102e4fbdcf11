/*
 * Shows one dialogue line as a selectable row and offers playback and deletion of its audio. The
 * owner drives the state through setLine(), setSelected() and setPlaying(); clicks only report the
 * wanted selection through onSelectionChanged_ and change nothing until the owner answers with
 * setSelected(). showLine() writes the line's facts to the widgets, while restyle() derives the
 * frame's look from selected_ and playing_. Deleting audio goes through a confirmation, the
 * player, the gateway and a reload of the line list. The free functions at the top build and
 * update the status icon and the role chip.
 */
#include "features/voice_production/presentation/widgets/editor/selectable_line_tile.h"

#include "core/feedback/app_feedback.h"
#include "core/theme/spacing.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/plain_text.h"
#include "features/voice_production/presentation/providers/chapter_audio_player_provider.h"
#include "features/voice_production/presentation/providers/voice_production_providers.h"
#include "features/voice_production/presentation/widgets/vp_visuals.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::voice_production {

// A pending line leaves the switch and gets the final return, as would a value outside the enum.
// The tone travels as an int and is cast back to VpTone where it is used.
LineStatusIcon lineStatusIcon(LineStatus status) {
  switch (status) {
    case LineStatus::completed:
      return {"check_circle", static_cast<int>(VpTone::success)};
    case LineStatus::failed:
      return {"error", static_cast<int>(VpTone::error)};
    case LineStatus::synthesizing:
      return {"hourglass_top", static_cast<int>(VpTone::primary)};
    case LineStatus::skipped:
      return {"skip_next", static_cast<int>(VpTone::neutral)};
    case LineStatus::pending:
      break;
  }
  return {"radio_button_unchecked", static_cast<int>(VpTone::neutral)};
}

core::widgets::ThemedIcon* lineStatusIconWidget(QWidget* parent, LineStatus status) {
  const auto icon = lineStatusIcon(status);
  auto* label = vpIcon(parent, QString::fromLatin1(icon.icon), 18, static_cast<VpTone>(icon.tone));
  label->setObjectName(QStringLiteral("voice_line_status"));
  setLineStatusIcon(label, status);
  return label;
}

// Also called on a freshly made icon, to give it its name and tooltip. Those are rewritten only
// when the translated name differs, which covers a new status as well as a new language.
void setLineStatusIcon(core::widgets::ThemedIcon* label, LineStatus status) {
  const auto icon = lineStatusIcon(status);
  setVpIconLabel(label, QString::fromLatin1(icon.icon), static_cast<VpTone>(icon.tone));
  const QString name = vpTrKey(label, QStringLiteral("novel.line_status.") + lineStatusName(status), lineStatusLabel(status));
  if (label->accessibleName() == name) return;
  label->setAccessibleName(name);
  core::widgets::setPlainToolTip(label, name);
}

QLabel* lineRoleChip(QWidget* parent, const QString& role) {
  // The comparison uses the stored role, not the label on display, so it holds in any interface
  // language.
  const bool narration = role == QLatin1String(kNarrationRole);
  auto* chip = vpPill(parent, vpRoleLabel(parent, role), narration ? VpTone::textMuted : VpTone::primary,
                      narration ? VpTone::surfaceHighest : VpTone::primaryContainer, 8);
  chip->setObjectName(QStringLiteral("voice_line_role"));
  return chip;
}

// Updates an existing chip with the same tones lineRoleChip() picks; a change to one has to be
// made in the other, or a chip would change its look at the first update.
void setLineRoleChip(QLabel* chip, const QString& role) {
  const bool narration = role == QLatin1String(kNarrationRole);
  setVpPill(chip, vpRoleLabel(chip, role), narration ? VpTone::textMuted : VpTone::primary,
            narration ? VpTone::surfaceHighest : VpTone::primaryContainer);
}

SelectableLineTile::SelectableLineTile(DialogueLine line, bool selected, std::function<void(bool)> onSelectionChanged,
                                       std::function<void()> onChanged, QWidget* parent)
    : QFrame(parent),
      line_(std::move(line)),
      selected_(selected),
      onSelectionChanged_(std::move(onSelectionChanged)),
      onChanged_(std::move(onChanged)),
      check_(new QCheckBox(this)) {
  setObjectName(QStringLiteral("voice_selectable_line"));
  setAttribute(Qt::WA_StyledBackground);
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Insets::all(Spacing::md));
  row->setSpacing(Spacing::md);
  check_->setObjectName(QStringLiteral("voice_line_select"));
  check_->setChecked(selected_);
  // clicked comes only from the user, so the setChecked() call in setSelected() does not report
  // back to the owner.
  connect(check_, &QCheckBox::clicked, this, [this](bool on) {
    if (onSelectionChanged_) onSelectionChanged_(on);
  });
  row->addWidget(check_, 0, Qt::AlignTop);
  sequence_ = vpText(this, QString(), core::theme::TextRole::labelMedium, VpTone::textMuted);
  sequence_->setFixedWidth(28);
  row->addWidget(sequence_, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(Spacing::xs);
  auto* head = new QHBoxLayout;
  head->setSpacing(Spacing::md);
  head->setAlignment(Qt::AlignVCenter);
  roleChip_ = lineRoleChip(this, line_.role);
  head->addWidget(roleChip_);
  emotion_ = vpTight(vpText(this, vpEmotionLabel(this, static_cast<int>(line_.emotion)), core::theme::TextRole::labelMedium,
                            VpTone::tertiary));
  head->addWidget(emotion_);
  durationIcon_ = vpIcon(this, QStringLiteral("music_note"), 14, VpTone::secondary);
  head->addWidget(durationIcon_);
  duration_ = vpTight(vpText(this, QString(), core::theme::TextRole::labelMedium, VpTone::secondary));
  head->addWidget(duration_);
  head->addStretch(1);
  texts->addLayout(head);
  text_ = vpText(this, QString(), core::theme::TextRole::bodyMedium, VpTone::onSurface, 3);
  text_->setObjectName(QStringLiteral("voice_line_text"));
  texts->addWidget(text_);
  row->addLayout(texts, 1);
  auto* side = new QHBoxLayout;
  side->setSpacing(Spacing::none);
  status_ = lineStatusIconWidget(this, line_.status);
  side->addWidget(status_, 0, Qt::AlignVCenter);
  row->addLayout(side);
  row->setAlignment(side, Qt::AlignTop);
  // Has to be set before showLine(), which adds the audio buttons to this layout if the line
  // already has audio.
  sideLayout_ = side;
  showLine();
  restyle(false);
}

// An equal line is dropped here, so a reload that changed nothing about this line touches no
// widget.
void SelectableLineTile::setLine(const DialogueLine& line) {
  if (line == line_) return;
  line_ = line;
  showLine();
}

void SelectableLineTile::showLine() {
  check_->setAccessibleName(vpTr(this, "novel.select_line", "选择第 {sequence} 行", {{"sequence", line_.sequence}}));
  sequence_->setText(QString::number(line_.sequence));
  setLineRoleChip(roleChip_, line_.role);
  setVpTightText(emotion_, vpEmotionLabel(this, static_cast<int>(line_.emotion)));
  const QString duration = line_.durationFormatted();
  setVpTightText(duration_, duration);
  durationIcon_->setVisible(!duration.isEmpty());
  duration_->setVisible(!duration.isEmpty());
  text_->setText(line_.text);
  // Narration is set in italics. The font is replaced only when the slant has to change, for
  // instance when an edit turns a spoken line into narration.
  if (text_->font().italic() != line_.isNarration()) {
    QFont font = text_->font();
    font.setItalic(line_.isNarration());
    text_->setFont(font);
  }
  setLineStatusIcon(status_, line_.status);
  const bool audio = line_.hasAudio();
  // The two audio buttons are made together the first time they are needed. The icon and tip come
  // from playing_, because setPlaying() may have run while there was no button to update.
  if (audio && play_ == nullptr) {
    QPointer<SelectableLineTile> self(this);
    play_ = vpIconButton(this, QStringLiteral("voice_line_play"), playing_ ? QStringLiteral("stop") : QStringLiteral("play_arrow"),
                         playing_ ? vpTr(this, "novel.stop", "停止") : vpTr(this, "novel.play", "播放"),
                         playing_ ? VpTone::secondary : VpTone::primary);
    // The id and the path are read from line_ at the moment of the click, so after setLine() the
    // button plays the new audio without being connected again.
    connect(play_, &QToolButton::clicked, this, [self] {
      if (auto* s = self ? vpScope(self) : nullptr) {
        (void)s->read(chapterAudioProvider.notifier()).playLine(self->line_.id, self->line_.audioFilePath);
      }
    });
    play_->setFixedSize(30, 30);
    sideLayout_->addWidget(play_);
    deleteAudio_ = vpIconButton(this, QStringLiteral("voice_line_delete_audio"), QStringLiteral("delete_outline"),
                                vpTr(this, "common.delete", "删除"), VpTone::error, 18);
    connect(deleteAudio_, &QToolButton::clicked, this, [self] {
      if (self) (void)self->confirmDeleteAudio();
    });
    deleteAudio_->setFixedSize(30, 30);
    sideLayout_->addWidget(deleteAudio_);
  }
  // deleteAudio_ exists exactly when play_ does, so one null check covers both. A line that loses
  // its audio hides the buttons and keeps them for later.
  if (play_ != nullptr) {
    play_->setVisible(audio);
    deleteAudio_->setVisible(audio);
  }
}

void SelectableLineTile::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  check_->setChecked(selected);
  restyle(playing_);
}

void SelectableLineTile::restyle(bool playing) {
  playing_ = playing;
  // The property marks that the theme handler is registered. The handler calls restyle() itself,
  // so without the mark each theme change would add further handlers.
  if (!property("vpStyleHooked").toBool()) {
    setProperty("vpStyleHooked", true);
    core::theme::onThemeChange(this, [this] { restyle(playing_); });
  }
  QString fill = QStringLiteral("transparent");
  QString edge = QStringLiteral("1px solid %1").arg(vpColor(this, VpTone::outlineVariant).name(QColor::HexArgb));
  // Selection wins over playback: a row that is both selected and playing gets the primary
  // colours, and the playing look returns once it is deselected.
  if (selected_) {
    fill = vpAlpha(vpColor(this, VpTone::primaryContainer), 0.3).name(QColor::HexArgb);
    edge = QStringLiteral("2px solid %1").arg(vpColor(this, VpTone::primary).name(QColor::HexArgb));
  } else if (playing_) {
    fill = vpAlpha(vpColor(this, VpTone::secondaryContainer), 0.4).name(QColor::HexArgb);
    edge = QStringLiteral("2px solid %1").arg(vpColor(this, VpTone::secondary).name(QColor::HexArgb));
  }
  // The rule names this frame's object name, so the border and the fill do not spread to the child
  // widgets.
  const QString sheet =
      QStringLiteral("#voice_selectable_line { background: %1; border: %2; border-radius: 12px; }").arg(fill, edge);
  // Setting a style sheet makes Qt work out the styling again for the whole subtree, so an
  // unchanged one is skipped.
  if (styleSheet() != sheet) setStyleSheet(sheet);
}

// The button is updated first and restyle() then stores the new state. Setting playing_ before the
// comparison would make every call return early.
void SelectableLineTile::setPlaying(bool playing) {
  if (playing == playing_) return;
  if (play_ != nullptr) {
    setVpIcon(play_, playing ? QStringLiteral("stop") : QStringLiteral("play_arrow"), playing ? VpTone::secondary : VpTone::primary);
    core::widgets::setTipAndName(play_, playing ? vpTr(this, "novel.stop", "停止") : vpTr(this, "novel.play", "播放"));
  }
  restyle(playing);
}

// Asks for the opposite of the current state but leaves selected_ alone; the row changes when the
// owner calls setSelected().
void SelectableLineTile::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && onSelectionChanged_) onSelectionChanged_(!selected_);
}

QCoro::Task<void> SelectableLineTile::confirmDeleteAudio() {
  QPointer<SelectableLineTile> self(this);
  core::widgets::AppDialog::DangerOptions options;
  options.confirmKey = QStringLiteral("voice_line_delete_audio_confirm");
  auto* dialog = core::widgets::AppDialog::confirmDanger(
      this, vpTr(this, "novel.delete_audio_title", "删除音频"),
      vpTr(this, "novel.delete_audio_content", "删除第 {sequence} 行的合成音频？\n文件将从磁盘删除，合成状态重置为待合成。",
           {{"sequence", line_.sequence}}),
      options);
  const auto confirmed = co_await core::widgets::AppDialog::result(dialog);
  // Only an explicit yes goes on. The tile may have been destroyed while the dialog was open, so
  // it is checked before its members are used.
  if (!self || confirmed != true) co_return;
  auto* s = vpScope(self);
  if (s == nullptr) co_return;
  // A copy, because line_ can be replaced by setLine(), or vanish with the tile, while the
  // deletion is out.
  const DialogueLine line = line_;
  auto& audio = s->read(chapterAudioProvider.notifier());
  // Playback is stopped before the file it plays is deleted; audio of another line goes on
  // playing.
  if (audio.state().playingLineId == line.id) audio.stop();
  std::exception_ptr failure;
  try {
    co_await s->read(voiceProductionGatewayProvider)->deleteLineAudio(line.id);
  } catch (...) {
    failure = std::current_exception();
  }
  // The message needs the living tile for its texts and is dropped without it. After a success the
  // line list is reloaded even if the tile is gone, while onChanged_ is called only if it still
  // exists.
  if (failure) {
    if (self) {
      if (auto* feedback = vpFeedback(self)) {
        feedback->error(core::feedback::AppFeedbackMessageForm::namesDiagnosticId,
                        vpTr(self, "novel.delete_failed", "删除失败: {error}", {{"error", vpFailureText(self, failure)}}));
      }
    }
    co_return;
  }
  (void)s->read(lineListProvider.notifier()).reload();
  if (self && self->onChanged_) self->onChanged_();
}

}  // namespace features::voice_production
