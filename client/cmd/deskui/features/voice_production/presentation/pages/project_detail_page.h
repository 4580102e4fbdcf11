#pragma once

// A project with its chapters, roles and synthesis in three tabs. The name is the title; an access
// problem replaces the tabs with the blocked view, whose retry does what the refresh does.

#include "core/state/consumer.h"
#include "features/voice_production/domain/models/voice_production_models.h"

class QLabel;
class QStackedWidget;
class QToolButton;

namespace core::access {
class PermissionBlockedView;
}

namespace core::widgets {
class ElidedText;
class LazyTabView;
}

namespace features::voice_production {

class ProjectDetailPage final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit ProjectDetailPage(QString projectId, QWidget* parent = nullptr);

  [[nodiscard]] const QString& projectId() const { return projectId_; }
  [[nodiscard]] core::widgets::LazyTabView* tabs() const { return tabs_; }
  // The access problem's view, made the first time one shows.
  [[nodiscard]] core::access::PermissionBlockedView* blockedView() const { return blocked_; }
  // Reloads the chapters and fetches the project again.
  void refresh();

 protected:
  void attachedToScope() override;
  void updateView() override;

 private:
  void openChapterEditor(const VoiceProductionChapter& chapter);

  QString projectId_;
  QToolButton* back_;
  core::widgets::ElidedText* title_;
  QStackedWidget* stack_;
  core::widgets::LazyTabView* tabs_;
  core::access::PermissionBlockedView* blocked_ = nullptr;
};

}  // namespace features::voice_production
