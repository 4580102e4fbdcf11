#pragma once

// The page of the LAN channel (the shell branch "/lan-sharing"): the channel's state and switch,
// the overview of five capabilities that also picks which peers are listed, the space's sharing
// switches, the peer search, the compute or peer-to-peer panel of the view, and the peer directory
// or the search results.

#include "core/state/consumer.h"
#include "core/widgets/keyed_rows.h"
#include "features/lan/domain/lan_peer_models.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <optional>

class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QLabel;
class QFrame;

namespace core::widgets {
class ThemedIcon;
class WrapLayout;
}

namespace features::lan_sharing {

class CapabilityMetricCard;
class ComputeStatusPanel;
class LanPageBar;
class LanSetupPrompt;
class LanSwitch;
class PeerSearchResultCard;
class P2PStatusPanel;
class PeerDirectoryList;
class SpaceCapabilityPolicyPanel;

// The least height of the peer list below the header: a few rows, the filter bar and the summary.
inline constexpr int kLanPeersBodyMinHeight = 320;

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
  void buildStatusBar();
  void buildResults();
  void updateStatusBar();
  void updateOverview();
  void updateSearch();
  void layoutHeader();
  void layoutOverview();

  LanPageBar* bar_;
  QToolButton* searchToggle_;
  // The page's one scroll area, and the header at the top of it.
  QScrollArea* header_;
  QWidget* headerContent_;
  QVBoxLayout* statusSlot_;
  // The channel's state: one bar whose parts show by state (loading, failed, read).
  QFrame* status_ = nullptr;
  QWidget* statusBusy_ = nullptr;
  core::widgets::ThemedIcon* statusErrorIcon_ = nullptr;
  QLabel* statusErrorText_ = nullptr;
  QPushButton* statusRetry_ = nullptr;
  core::widgets::ThemedIcon* channelIcon_ = nullptr;
  QLabel* statusText_ = nullptr;
  LanSwitch* channelSwitch_ = nullptr;
  QPointer<LanSetupPrompt> setupPrompt_;
  int statusKind_ = -1;
  bool channelEnabled_ = false;
  QWidget* overview_;
  core::widgets::WrapLayout* overviewFlow_;
  QList<CapabilityMetricCard*> metricCards_;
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
  QWidget* resultsEmpty_ = nullptr;
  QVBoxLayout* resultsColumn_ = nullptr;
  std::optional<core::widgets::KeyedRowList<PeerSearchResultCard>> resultCards_;
  PeerDirectoryList* directory_;
  bool searchOpen_ = false;
};

}  // namespace features::lan_sharing
