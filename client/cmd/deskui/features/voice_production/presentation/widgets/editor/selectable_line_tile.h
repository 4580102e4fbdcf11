#pragma once

// One line in the editor's selection mode: a checkbox, the facts of the line and, for a line with
// synthesised audio, play or stop and the deletion of the audio. A tap toggles the selection. The
// page tells it whether its line plays (one watcher of the player for the whole list) and gives it
// the line again after every reload; the tile sets what changed on the widgets it has.

#include "features/voice_production/domain/models/voice_production_models.h"

#include <QFrame>

#include <QCoro/QCoroTask>

#include <functional>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QToolButton;

namespace core::widgets {
class ElidedText;
class ThemedIcon;
}

namespace features::voice_production {

// The icon and colour of a line's status (VpTone as a number).
struct LineStatusIcon final {
  const char* icon;
  int tone;
};
[[nodiscard]] LineStatusIcon lineStatusIcon(LineStatus status);
core::widgets::ThemedIcon* lineStatusIconWidget(QWidget* parent, LineStatus status);
void setLineStatusIcon(core::widgets::ThemedIcon* icon, LineStatus status);
// The role label; the narrator's in neutral colours.
QLabel* lineRoleChip(QWidget* parent, const QString& role);
void setLineRoleChip(QLabel* chip, const QString& role);

class SelectableLineTile final : public QFrame {
  Q_OBJECT

 public:
  SelectableLineTile(DialogueLine line, bool selected, std::function<void(bool)> onSelectionChanged,
                     std::function<void()> onChanged, QWidget* parent = nullptr);

  void setLine(const DialogueLine& line);
  void setSelected(bool selected);
  void setPlaying(bool playing);
  [[nodiscard]] bool isPlaying() const { return playing_; }
  [[nodiscard]] bool isSelected() const { return selected_; }
  [[nodiscard]] const DialogueLine& line() const { return line_; }
  [[nodiscard]] QCheckBox* checkBox() const { return check_; }
  // None while the line has no finished audio.
  [[nodiscard]] QToolButton* playButton() const { return line_.hasAudio() ? play_ : nullptr; }
  [[nodiscard]] QToolButton* deleteAudioButton() const { return line_.hasAudio() ? deleteAudio_ : nullptr; }
  QCoro::Task<void> confirmDeleteAudio();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void restyle(bool playing);
  void showLine();

  DialogueLine line_;
  bool selected_;
  bool playing_ = false;
  std::function<void(bool)> onSelectionChanged_;
  std::function<void()> onChanged_;
  QCheckBox* check_;
  core::widgets::ElidedText* sequence_ = nullptr;
  QLabel* roleChip_ = nullptr;
  core::widgets::ElidedText* emotion_ = nullptr;
  QLabel* durationIcon_ = nullptr;
  core::widgets::ElidedText* duration_ = nullptr;
  core::widgets::ElidedText* text_ = nullptr;
  core::widgets::ThemedIcon* status_ = nullptr;
  QHBoxLayout* sideLayout_ = nullptr;
  // Made when the line first has audio, then shown or hidden.
  QToolButton* play_ = nullptr;
  QToolButton* deleteAudio_ = nullptr;
};

}  // namespace features::voice_production
