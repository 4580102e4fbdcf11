#pragma once

// The relay nodes this machine uses to stay reachable: the list with a switch and a delete button
// each, and a dialog to add one by its multiaddress.

#include "core/state/consumer.h"
#include "core/widgets/keyed_rows.h"
#include "features/lan/domain/network_models.h"

#include <QCoro/QCoroTask>

#include <optional>

class QVBoxLayout;

namespace features::lan_sharing {

class RelayEndpointTile;

class P2PRelayEndpointsPanel final : public core::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit P2PRelayEndpointsPanel(QWidget* parent = nullptr);

  QCoro::Task<void> showAddRelayDialog();
  // A failure is told to the user; the list is read again either way.
  QCoro::Task<void> setEnabled(P2PEndpoint endpoint, bool enabled);
  // What the list's store shows of an endpoint's switch (what the user set while it is written).
  [[nodiscard]] std::optional<bool> shownEnabled(const QString& id);
  QCoro::Task<void> deleteEndpoint(P2PEndpoint endpoint);

 protected:
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QVBoxLayout* list_;
  QWidget* empty_;
  QWidget* failed_;
  QWidget* busy_;
  // Hidden, not emptied, while the list is read again.
  QWidget* rowsBox_;
  QVBoxLayout* rows_;
  core::widgets::KeyedRowList<RelayEndpointTile> tiles_{rows_};
  bool compact_ = false;
};

}  // namespace features::lan_sharing
