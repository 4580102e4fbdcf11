#pragma once

// The six sharing switches of the active space (LAN channel, peer-to-peer network, file sharing,
// compute, knowledge search, analysis asset sync).

#include "core/state/consumer.h"
#include "features/lan_sharing/domain/network_models.h"

#include <QCoro/QCoroTask>

class QVBoxLayout;

namespace features::lan_sharing {

// Columns: 6 from 960, 2 from 560, else 1; unbounded widths count as 640.
[[nodiscard]] double capabilitySwitchWidth(double available);

class SpaceCapabilityPolicyPanel final : public core::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit SpaceCapabilityPolicyPanel(QWidget* parent = nullptr);
  // Success and failure alike read the stored policy again.
  QCoro::Task<void> savePolicy(QString spaceId, SpaceCapabilityPolicy policy);

 protected:
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QVBoxLayout* column_;
  int lastWidth_ = -1;
};

}  // namespace features::lan_sharing
