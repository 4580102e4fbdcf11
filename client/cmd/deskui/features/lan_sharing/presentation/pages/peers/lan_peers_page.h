#pragma once

// The page of the LAN channel (the shell branch "/lan-sharing"): the channel's state and switch,
// the overview of five capabilities that also picks which peers are listed, the space's sharing
// switches, the peer search, the compute or peer-to-peer panel of the view, and the peer directory
// or the search results.

#include "core/state/consumer.h"
#include "features/lan_sharing/domain/lan_peer_models.h"

#include <QCoro/QCoroTask>

class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QLabel;

namespace core::widgets {
class WrapLayout;
}

namespace features::lan_sharing {

class ComputeStatusPanel;
class LanPageBar;
class P2PStatusPanel;
class PeerDirectoryList;
class SpaceCapabilityPolicyPanel;

class LanPeersPage final : public core::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit LanPeersPage(QWidget* parent = nullptr);

  [[nodiscard]] PeerDirectoryList* directory() const { return directory_; }
  [[nodiscard]] bool searchOpen() const { return searchOpen_; }
  void setSearchOpen(bool open);
  // The channel switch as the user flips it.
  QCoro::Task<void> switchChannel(bool on);

 protected:
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildBar();
  void buildSearchBar();
  void updateStatusBar();
  void updateOverview();
  void updateSearch();
  void layoutHeader();

  LanPageBar* bar_;
  QToolButton* searchToggle_;
  QScrollArea* header_;
  QWidget* headerContent_;
  QVBoxLayout* statusSlot_;
  QWidget* overview_;
  core::widgets::WrapLayout* overviewFlow_;
  SpaceCapabilityPolicyPanel* policy_;
  QWidget* searchBar_;
  QPushButton* modeLocal_;
  QPushButton* modeNetwork_;
  QLabel* modeHint_;
  QLineEdit* searchField_;
  QLabel* searchError_;
  ComputeStatusPanel* compute_;
  QWidget* p2pHolder_;
  P2PStatusPanel* p2p_;
  QStackedWidget* bodyStack_;
  QScrollArea* results_;
  PeerDirectoryList* directory_;
  bool searchOpen_ = false;
  int statusKind_ = -1;
};

}  // namespace features::lan_sharing
