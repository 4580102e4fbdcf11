#pragma once

// What the owner's own agent can use: the node agent's available tools, counted and listed.
// Loads them when first shown with an empty list; a failure offers a retry.

#include "core/state/consumer.h"

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace features::identity {

class VoiceSectionCard;

class OwnerCapabilityCard final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit OwnerCapabilityCard(QWidget* parent = nullptr);

  // "loading", "empty", "list" or "failed".
  [[nodiscard]] QString statePart() const { return part_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void updateView() override;

 private:
  VoiceSectionCard* card_ = nullptr;
  QLabel* description_ = nullptr;
  QWidget* stateHost_ = nullptr;
  QVBoxLayout* stateColumn_ = nullptr;
  QString part_;
  bool expanded_ = false;
};

}  // namespace features::identity
