#pragma once

// The peer-to-peer node at a glance: whether it runs, peers, routing, relay and traffic; the
// advanced diagnostics with the per-space DHT reports; the active space's two peer-to-peer
// switches; and the relay endpoints. Takes no space while nothing is known or the node neither
// runs nor reports a space.

#include "core/state/consumer.h"
#include "features/lan/domain/network_models.h"

#include <QCoro/QCoroTask>

#include <functional>

class QFrame;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace core::widgets {
class ElidedText;
class ThemedIcon;
}

namespace features::lan_sharing {

class DHTOperationalStatusPanel;
class LanBadge;
class LanSwitch;
class P2PMetricItem;
class P2PRelayEndpointsPanel;

class P2PStatusPanel final : public core::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit P2PStatusPanel(QWidget* parent = nullptr);
  // Sets the whole policy of the space. A failed save is told to the user; the stored policy is
  // read again either way.
  QCoro::Task<void> savePolicy(QString spaceId, P2PSpacePolicy policy);
  // One switch's change, built on what the user set before (a set still being written included).
  QCoro::Task<void> write(QString spaceId, std::function<void(P2PSpacePolicy&)> edit);

 protected:
  void updateView() override;

 private:
  void setAdvancedOpen(bool open);

  QFrame* card_;
  QLabel* title_;
  LanBadge* badge_;
  QWidget* metrics_;
  P2PMetricItem* peers_;
  P2PMetricItem* routing_;
  P2PMetricItem* relay_;
  P2PMetricItem* circuits_;
  P2PMetricItem* sent_;
  P2PMetricItem* received_;
  QToolButton* advancedToggle_;
  core::widgets::ThemedIcon* advancedChevron_;
  QWidget* advancedBody_;
  QLabel* peerIdLine_;
  DHTOperationalStatusPanel* dht_;
  QWidget* policyBox_;
  core::widgets::ElidedText* policySpace_;
  LanSwitch* publish_;
  LanSwitch* remoteAccess_;
  QWidget* policyFailed_;
  QWidget* policyBusy_;
  QString policySpaceId_;
  bool relayOn_ = false;
  P2PRelayEndpointsPanel* relays_;
  bool advancedOpen_ = false;
};

}  // namespace features::lan_sharing
