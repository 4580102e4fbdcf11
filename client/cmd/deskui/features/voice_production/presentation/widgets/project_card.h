#pragma once

// One project of the project list: name, status, source file, size and chapters, the progress of a
// project at work with its text, and the last error. A tap opens it; its menu offers deletion.

#include "features/voice_production/domain/models/voice_production_models.h"

#include <QFrame>

#include <functional>

class QToolButton;

namespace features::voice_production {

class ProjectCard final : public QFrame {
  Q_OBJECT

 public:
  ProjectCard(VoiceProductionProject project, std::function<void()> onOpen, std::function<void()> onDelete,
              QWidget* parent = nullptr);

  [[nodiscard]] const VoiceProductionProject& project() const { return project_; }
  [[nodiscard]] QToolButton* actionsButton() const { return actions_; }
  // The progress text under the bar, empty when the card shows no bar.
  [[nodiscard]] QString progressText() const { return progressText_; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void showActions();

  VoiceProductionProject project_;
  std::function<void()> onOpen_;
  std::function<void()> onDelete_;
  QToolButton* actions_ = nullptr;
  QString progressText_;
};

// The status text of a project, its key "novel.status.<name>".
[[nodiscard]] QString projectStatusText(const QWidget* context, ProjectStatus status);

}  // namespace features::voice_production
