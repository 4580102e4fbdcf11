#pragma once

// Compute sharing at a glance: whether it is on, this machine and the online neighbour nodes with
// their CPU, memory and GPU load, a search over the nodes, the model pool with the scheduler's
// explanation, and the way to the receipt audit. Changes nothing on the node agent.

#include "core/async/clock.h"
#include "core/state/consumer.h"
#include "core/widgets/keyed_rows.h"
#include "features/lan/domain/compute_models.h"
#include "features/lan/domain/lan_peer_models.h"

#include <optional>

class QLineEdit;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QHBoxLayout;
class QFrame;

namespace core::widgets {
class ThemedIcon;
}

namespace features::lan_sharing {

class ComputeNodeTile;
class ModelPoolSummary;

// The LAN peer of a compute node: the same id, else the same address, else the same name.
[[nodiscard]] std::optional<LanPeerInfo> findPeerForNode(const ComputeNodeInfo& node, const QList<LanPeerInfo>& peers);
// The peer's name with address when there is one (its nickname wins), else the node's own.
[[nodiscard]] QString computeNodeLabel(const ComputeNodeInfo& node, const QList<LanPeerInfo>& peers);
[[nodiscard]] bool computeNodeMatches(const ComputeNodeInfo& node, const QList<LanPeerInfo>& peers, const QString& text);

struct ComputeMetric final {
  std::optional<double> fraction;  // 0 … 1; none when not reported
  QString text;
  QString tooltip;
};
[[nodiscard]] ComputeMetric cpuMetric(const QWidget* context, const ComputeHardwareStatus& hardware);
[[nodiscard]] ComputeMetric memoryMetric(const QWidget* context, const ComputeHardwareStatus& hardware);
[[nodiscard]] ComputeMetric gpuMetric(const QWidget* context, const ComputeHardwareStatus& hardware);

// An 8-pixel dot; a ring grows and fades behind it while active, unless motion is reduced.
class PulsingDot final : public QWidget {
  Q_OBJECT
 public:
  explicit PulsingDot(QWidget* parent = nullptr);
  void setState(bool active, std::function<QColor(const QWidget*)> color);
  [[nodiscard]] bool isPulsing() const { return ticker_.isActive(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void sync();
  bool active_ = false;
  std::function<QColor(const QWidget*)> color_;
  core::async::Timer ticker_;
  core::async::Duration started_{};
};

class ComputeStatusPanel final : public core::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit ComputeStatusPanel(QWidget* parent = nullptr);

 protected:
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildCard();
  void showPlaceholder(const QString& icon, const QString& text, bool tinted, const QString& name);
  void placeSearch(bool visible, bool compact);

  QStackedWidget* stack_;
  // The placeholder page.
  QFrame* placeholder_;
  core::widgets::ThemedIcon* placeholderIcon_;
  QLabel* placeholderText_;
  // The content page: a header that stays while the status changes, and the node list.
  QFrame* card_;
  PulsingDot* dot_;
  QWidget* headerText_;
  QLabel* title_;
  QLabel* statusText_;
  QHBoxLayout* headerRow_;
  QVBoxLayout* compactSearchSlot_;
  QToolButton* audit_;
  QLabel* syncing_;
  QWidget* searchBox_;
  QLineEdit* search_;
  QLabel* searchCount_;
  QToolButton* clearSearch_;
  QScrollArea* scroll_;
  QVBoxLayout* nodes_ = nullptr;
  ComputeNodeTile* localTile_;
  QWidget* noMatch_;
  QWidget* noNodes_;
  std::optional<core::widgets::KeyedRowList<ComputeNodeTile>> nodeTiles_;
  QLabel* poolCaption_;
  ModelPoolSummary* pool_;
  QString searchText_;
  bool compact_ = false;
  bool searchInRow_ = true;
};

}  // namespace features::lan_sharing
