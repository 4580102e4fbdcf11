#pragma once

// The peer-to-peer node at a glance: whether it runs, peers, routing, relay and traffic; the
// advanced diagnostics with the per-space DHT reports; the active space's two peer-to-peer
// switches; and the relay endpoints. Takes no space while nothing is known or the node neither
// runs nor reports a space.

#include "core/state/consumer.h"
#include "features/lan_sharing/domain/network_models.h"

#include <QCoro/QCoroTask>

class QFrame;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace core::widgets {
class WrapLayout;
}

namespace features::lan_sharing {

class DHTOperationalStatusPanel;
class LanBadge;
class P2PRelayEndpointsPanel;

class P2PStatusPanel final : public core::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit P2PStatusPanel(QWidget* parent = nullptr);
  // A failed save is told to the user; the stored policy is read again either way.
  QCoro::Task<void> savePolicy(QString spaceId, P2PSpacePolicy policy);

 protected:
  void updateView() override;

 private:
  void setAdvancedOpen(bool open);

  QFrame* card_;
  QLabel* title_;
  LanBadge* badge_;
  QWidget* metrics_;
  core::widgets::WrapLayout* metricsFlow_;
  QToolButton* advancedToggle_;
  QLabel* advancedChevron_;
  QWidget* advancedBody_;
  QLabel* peerIdLine_;
  DHTOperationalStatusPanel* dht_;
  QVBoxLayout* policy_;
  P2PRelayEndpointsPanel* relays_;
  bool advancedOpen_ = false;
};

}  // namespace features::lan_sharing
