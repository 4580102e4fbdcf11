#pragma once

// The voice production page: the user's projects as cards, the creation of a project and the
// deletion of one after its name was typed. A project opens in its detail page.

#include "core/state/consumer.h"
#include "features/voice_production/domain/models/voice_production_models.h"

#include <QCoro/QCoroTask>

class QPushButton;
class QScrollArea;

namespace features::voice_production {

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
  void openProject(const VoiceProductionProject& project);
  void placeNewButton();

  QScrollArea* body_;
  QPushButton* newProject_;
  bool shownBefore_ = false;
};

}  // namespace features::voice_production
