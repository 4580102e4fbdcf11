#pragma once

// One line in the editor's selection mode: a checkbox, the facts of the line and, for a line with
// synthesised audio, play or stop and the deletion of the audio. A tap toggles the selection. The
// page tells it whether its line plays (one watcher of the player for the whole list).

#include "features/voice_production/domain/models/voice_production_models.h"

#include <QFrame>

#include <QCoro/QCoroTask>

#include <functional>

class QCheckBox;
class QToolButton;

namespace features::voice_production {

// The icon and colour of a line's status (VpTone as a number).
struct LineStatusIcon final {
  const char* icon;
  int tone;
};
[[nodiscard]] LineStatusIcon lineStatusIcon(LineStatus status);
QWidget* lineStatusIconWidget(QWidget* parent, LineStatus status);
// The role label; the narrator's in neutral colours.
QWidget* lineRoleChip(QWidget* parent, const QString& role);

class SelectableLineTile final : public QFrame {
  Q_OBJECT

 public:
  SelectableLineTile(DialogueLine line, bool selected, std::function<void(bool)> onSelectionChanged,
                     std::function<void()> onChanged, QWidget* parent = nullptr);

  void setSelected(bool selected);
  void setPlaying(bool playing);
  [[nodiscard]] bool isPlaying() const { return playing_; }
  [[nodiscard]] bool isSelected() const { return selected_; }
  [[nodiscard]] const DialogueLine& line() const { return line_; }
  [[nodiscard]] QCheckBox* checkBox() const { return check_; }
  [[nodiscard]] QToolButton* playButton() const { return play_; }
  [[nodiscard]] QToolButton* deleteAudioButton() const { return deleteAudio_; }
  QCoro::Task<void> confirmDeleteAudio();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void restyle(bool playing);

  DialogueLine line_;
  bool selected_;
  bool playing_ = false;
  std::function<void(bool)> onSelectionChanged_;
  std::function<void()> onChanged_;
  QCheckBox* check_;
  QToolButton* play_ = nullptr;
  QToolButton* deleteAudio_ = nullptr;
};

}  // namespace features::voice_production
