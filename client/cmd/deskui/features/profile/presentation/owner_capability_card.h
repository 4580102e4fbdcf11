#pragma once

// What the owner's own agent can use: the node agent's available tools, counted and listed.
// Loads them when first shown with an empty list; a failure offers a retry.

#include "core/state/consumer.h"

#include <memory>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace core::widgets {
template <class Row>
class KeyedRowList;
}

namespace features::identity {

class OwnerCapabilityToolRow;
class VoiceSectionCard;

class OwnerCapabilityCard final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit OwnerCapabilityCard(QWidget* parent = nullptr);
  ~OwnerCapabilityCard() override;

  // "loading", "empty", "list" or "failed".
  [[nodiscard]] QString statePart() const { return part_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void updateView() override;

 private:
  void setupParts();
  VoiceSectionCard* card_ = nullptr;
  QLabel* description_ = nullptr;
  QWidget* stateHost_ = nullptr;
  QVBoxLayout* stateColumn_ = nullptr;
  // The parts of every state, made once: the state's message, the retry, the catalogue tile with
  // its boundary and, opened, the tools.
  QLabel* loading_ = nullptr;
  QLabel* message_ = nullptr;
  QPushButton* retry_ = nullptr;
  QPushButton* catalog_ = nullptr;
  QLabel* boundary_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<OwnerCapabilityToolRow>> tools_;
  QString part_;
  bool expanded_ = false;
};

}  // namespace features::identity
