#pragma once

// One project of the project list: name, status, source file, size and chapters, the progress of a
// project at work with its text, and the last error. A tap opens it; its menu offers deletion. A
// new state of the project is shown on the same widgets.

#include "features/voice_production/domain/models/voice_production_models.h"

#include <QFrame>

#include <functional>

class QLabel;
class QProgressBar;
class QToolButton;

namespace core::widgets {
class ElidedText;
}

namespace features::voice_production {

class ProjectCard final : public QFrame {
  Q_OBJECT

 public:
  ProjectCard(VoiceProductionProject project, std::function<void()> onOpen, std::function<void()> onDelete,
              QWidget* parent = nullptr);

  // Shows project (the same or another state of it), touching only what differs.
  void show(const VoiceProductionProject& project);
  [[nodiscard]] const VoiceProductionProject& project() const { return project_; }
  [[nodiscard]] QToolButton* actionsButton() const { return actions_; }
  // The progress text under the bar, empty when the card shows no bar.
  [[nodiscard]] QString progressText() const { return progressText_; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void showActions();
  void open();

  VoiceProductionProject project_;
  std::function<void()> onOpen_;
  std::function<void()> onDelete_;
  core::widgets::ElidedText* name_ = nullptr;
  QLabel* status_ = nullptr;
  QToolButton* actions_ = nullptr;
  QWidget* info_ = nullptr;
  QWidget* source_ = nullptr;
  QWidget* size_ = nullptr;
  QWidget* chapters_ = nullptr;
  QProgressBar* bar_ = nullptr;
  core::widgets::ElidedText* progress_ = nullptr;
  QWidget* error_ = nullptr;
  core::widgets::ElidedText* errorText_ = nullptr;
  QString progressText_;
  bool shown_ = false;
};

// The status text of a project, its key "novel.status.<name>".
[[nodiscard]] QString projectStatusText(const QWidget* context, ProjectStatus status);

}  // namespace features::voice_production
