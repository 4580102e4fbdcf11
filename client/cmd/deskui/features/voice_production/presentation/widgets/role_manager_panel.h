#pragma once

// The roles of a project with their line counts, profiles and voices: add, import from another
// project, edit a profile, bind a voice and delete. Every change re-reads the role list.

#include "core/state/consumer.h"
#include "features/voice_production/domain/models/voice_production_models.h"

#include <QCoro/QCoroTask>

class QPushButton;
class QScrollArea;

namespace features::voice_production {

class RoleManagerPanel final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit RoleManagerPanel(QString projectId, QWidget* parent = nullptr);

  QCoro::Task<void> pickVoice(RoleInfo role);
  QCoro::Task<void> confirmDelete(RoleInfo role);

 protected:
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* roleCard(const RoleInfo& role, QWidget* parent);
  void invalidateRoles();
  void placeAddButton();

  QString projectId_;
  QScrollArea* body_;
  QPushButton* add_;
};

}  // namespace features::voice_production
