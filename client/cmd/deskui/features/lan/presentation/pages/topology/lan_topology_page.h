#pragma once

// The topology as a page of its own: the graph in its pan-and-zoom viewport with three zoom
// buttons, the online count in the bar, a skeleton while the first peer list loads and an error
// view when it failed with no peers known. The opener gives what a peer's tap and menu do.

#include "core/state/consumer.h"
#include "features/lan/presentation/widgets/topology/lan_topology_graph.h"

class QLabel;
class QStackedWidget;
class QToolButton;

namespace features::lan_sharing {

class LanPageBar;

class LanTopologyPage final : public core::state::ConsumerWidget {
  Q_OBJECT
 public:
  LanTopologyPage(LanTopologyGraph::PeerTap onPeerTap, LanTopologyGraph::PeerMenu onPeerMenu, QWidget* parent = nullptr);
  // The peers page's actions: an online peer's browser, the peer menu at the pointer.
  [[nodiscard]] static LanTopologyPage* withPeerActions(QWidget* parent = nullptr);

  [[nodiscard]] LanTopologyGraph* graph() const { return graph_; }

 protected:
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void placeZoomControls();

  LanPageBar* bar_;
  QLabel* summary_;
  QStackedWidget* body_;
  QWidget* skeleton_;
  QWidget* error_;
  QLabel* errorMessage_;
  QWidget* graphHolder_;
  LanTopologyGraph* graph_;
  QWidget* zoom_;
  QToolButton* zoomOut_;
  QToolButton* zoomReset_;
  QToolButton* zoomIn_;
};

}  // namespace features::lan_sharing
