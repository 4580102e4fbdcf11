#pragma once

// How well this node can be reached: the network status dialog (node agent, LAN discovery, NAT and
// relay, UPnP) and the relay status tile of the network settings with its advice. Both read on
// opening and on their refresh buttons only; neither polls.

#include "core/state/container.h"
#include "features/lan/domain/network_models.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace core::widgets {
template <class Row>
class KeyedRowList;
class ThemedIcon;
}

namespace features::settings {

class RelayDetailRow;
class RelayTipView;

enum class RelayGuidanceTip { upnp, portMapping, searching, disabled, privateOnly };

// Advice is due when the node is not publicly reachable or the relay searches or is off.
[[nodiscard]] bool relayGuidanceApplies(const lan_sharing::NetworkStatusInfo& status);
// The tips in their order; the private-only tip only when no other was collected.
[[nodiscard]] QList<RelayGuidanceTip> relayGuidanceTips(const lan_sharing::NetworkStatusInfo& status);

class RelayStatusTile final : public QWidget {
  Q_OBJECT

 public:
  explicit RelayStatusTile(QWidget* parent = nullptr);
  ~RelayStatusTile() override;
  QCoro::Task<void> fetch();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void setupHeader();
  void setupDetails();
  void setupGuidance();
  void applyExpandIcon();
  void render();

  static constexpr int kDetailRows = 8;

  bool fetched_ = false;
  bool loading_ = false;
  bool signedOut_ = false;
  core::state::ProviderSubscription session_;
  std::optional<lan_sharing::NetworkStatusInfo> status_;
  std::optional<QString> error_;
  bool expanded_ = false;
  QVBoxLayout* layout_ = nullptr;
  core::widgets::ThemedIcon* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
  QLabel* dot_ = nullptr;
  QToolButton* expand_ = nullptr;
  QToolButton* refresh_ = nullptr;
  QWidget* details_ = nullptr;
  RelayDetailRow* detailRows_[kDetailRows] = {};
  QWidget* guidanceDivider_ = nullptr;
  QFrame* guidance_ = nullptr;
  QLabel* guidanceTitle_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<RelayTipView>> tips_;
};

struct ConnectionSettingsDialogs final {
  // Opens the dialog and returns at once.
  static void showNetworkStatus(QWidget* context);
};

}  // namespace features::settings
