#pragma once

// The roles of a project with their line counts, profiles and voices: add, import from another
// project, edit a profile, bind a voice and delete. Every change re-reads the role list.

#include "core/state/consumer.h"
#include "features/voice_production/domain/models/voice_production_models.h"

#include <QCoro/QCoroTask>

#include <memory>

class QPushButton;
class QScrollArea;

namespace core::widgets {
class ElidedText;
template <class Row>
class KeyedRowList;
}

namespace features::voice_production {

class RoleCard;

class RoleManagerPanel final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit RoleManagerPanel(QString projectId, QWidget* parent = nullptr);
  ~RoleManagerPanel() override;

  [[nodiscard]] const QString& projectId() const { return projectId_; }

  QCoro::Task<void> pickVoice(RoleInfo role);
  QCoro::Task<void> confirmDelete(RoleInfo role);

 protected:
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildBody();
  void invalidateRoles();
  void placeAddButton();

  QString projectId_;
  QScrollArea* body_;
  QPushButton* add_;
  // One state of the list at a time, each made once.
  QWidget* loading_ = nullptr;
  QWidget* error_ = nullptr;
  core::widgets::ElidedText* errorText_ = nullptr;
  QWidget* loaded_ = nullptr;
  QWidget* stats_ = nullptr;
  QWidget* empty_ = nullptr;
  core::widgets::ElidedText* emptyText_ = nullptr;
  core::widgets::ElidedText* emptyHint_ = nullptr;
  QWidget* cardsEnd_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<RoleCard>> cards_;
};

}  // namespace features::voice_production
