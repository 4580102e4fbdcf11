#pragma once

// The voice production page: the user's projects as cards, the creation of a project and the
// deletion of one after its name was typed. A project opens in its detail page.

#include "core/state/consumer.h"
#include "features/voice_production/domain/models/voice_production_models.h"

#include "core/access/access_block.h"
#include "core/widgets/keyed_rows.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace core::widgets {
class ElidedText;
}

namespace features::voice_production {

class ProjectCard;

class VoiceProductionPage final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit VoiceProductionPage(QWidget* parent = nullptr);

  // The name dialog, then the deletion; answers whether the project was deleted.
  QCoro::Task<bool> confirmDelete(VoiceProductionProject project);

 protected:
  void attachedToScope() override;
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;
  // Coming back to the page shows the last list at once and reads it again behind it.
  void showEvent(QShowEvent* event) override;

 private:
  void buildBody();
  void openProject(const QString& projectId);
  void deleteProject(const QString& projectId);
  void showBlock(const std::optional<core::access::AccessBlock>& block);
  void placeNewButton();

  QScrollArea* body_;
  QPushButton* newProject_;
  bool shownBefore_ = false;
  // One state of the list at a time, each made once.
  QVBoxLayout* blockedColumn_ = nullptr;
  std::optional<core::access::AccessBlock> shownBlock_;
  QWidget* blocked_ = nullptr;
  QWidget* loading_ = nullptr;
  QWidget* error_ = nullptr;
  core::widgets::ElidedText* errorText_ = nullptr;
  QPushButton* retry_ = nullptr;
  QWidget* empty_ = nullptr;
  core::widgets::ElidedText* emptyText_ = nullptr;
  core::widgets::ElidedText* emptyHint_ = nullptr;
  QWidget* list_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<ProjectCard>> cards_;
  QList<VoiceProductionProject> projects_;
};

}  // namespace features::voice_production
