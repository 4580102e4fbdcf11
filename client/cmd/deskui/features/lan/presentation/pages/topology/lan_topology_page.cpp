#include "features/lan/presentation/pages/topology/lan_topology_page.h"

#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/services/public_failure.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/shimmer_loading.h"
#include "features/lan/domain/config/lan_share_config.h"
#include "features/lan/domain/lan_peers_providers.h"
#include "features/lan/presentation/lan_navigation.h"
#include "features/lan/presentation/pages/peers/lan_peer_actions.h"
#include "features/lan/presentation/utils/lan_display_utils.h"
#include "features/lan/presentation/widgets/lan_visuals.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::lan_sharing {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

QColor topologyVariant(const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); }

// The lines from the centre to the five placeholders.
class TopologySkeletonLines final : public QWidget {
 public:
  explicit TopologySkeletonLines(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
  QList<QPointF> points;
  QPointF centre;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& s = ThemeContextX::scheme(this);
    p.setPen(QPen(toQColor(s.outlineVariant != 0 ? s.outlineVariant : s.onBackground), 1.2));
    for (const auto& pt : points) p.drawLine(centre, pt);
  }
};

// The loading picture: the local node, five remote ones and the zoom card, laid out for the box.
class TopologySkeleton final : public QWidget {
 public:
  explicit TopologySkeleton(QWidget* parent) : QWidget(parent), lines_(new TopologySkeletonLines(this)) {
    setObjectName(QStringLiteral("lan_topology_skeleton"));
    local_ = new QWidget(this);
    auto* column = new QVBoxLayout(local_);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Spacing::none);
    column->addWidget(new core::widgets::ShimmerBox(64, 64, 32, local_), 0, Qt::AlignHCenter);
    column->addSpacing(8);
    column->addWidget(new core::widgets::ShimmerBox(144, 16, 4, local_), 0, Qt::AlignHCenter);
    column->addSpacing(4);
    column->addWidget(new core::widgets::ShimmerBox(104, 12, 4, local_), 0, Qt::AlignHCenter);
    for (int i = 0; i < 5; ++i) {
      auto* node = new QWidget(this);
      auto* row = new QHBoxLayout(node);
      row->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::mdPlus));
      row->setSpacing(Spacing::md);
      row->addWidget(new core::widgets::ShimmerBox(48, 48, 24, node));
      auto* bars = new QVBoxLayout;
      bars->setSpacing(Spacing::xs);
      bars->addWidget(new core::widgets::ShimmerBox(96, 14, 4, node));
      bars->addWidget(new core::widgets::ShimmerBox(68, 10, 4, node));
      row->addLayout(bars);
      remotes_.append(node);
    }
    zoom_ = new QWidget(this);
    auto* zoomRow = new QHBoxLayout(zoom_);
    zoomRow->setContentsMargins(Insets::none);
    zoomRow->setSpacing(Spacing::xs);
    for (int i = 0; i < 3; ++i) zoomRow->addWidget(new core::widgets::ShimmerBox(44, 44, 8, zoom_));
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    const double w = std::max(width(), 360);
    const double h = std::max(height(), 460);
    const QPointF c(w / 2, h / 2);
    const QPointF at[] = {{0.2 * w, 0.28 * h}, {0.78 * w, 0.26 * h}, {0.28 * w, 0.72 * h}, {0.72 * w, 0.7 * h}, {0.5 * w, 0.18 * h}};
    lines_->setGeometry(rect());
    lines_->centre = c;
    lines_->points = {at[0], at[1], at[2], at[3], at[4]};
    local_->setGeometry(static_cast<int>(std::clamp(c.x() - 88, 16.0, w - 176 - 16)), static_cast<int>(c.y() - 58), 176, 112);
    for (int i = 0; i < 5; ++i) {
      remotes_[i]->setGeometry(static_cast<int>(std::clamp(at[i].x() - 84, 16.0, w - 168 - 16)),
                               static_cast<int>(std::clamp(at[i].y() - 34, 16.0, h - 68 - 16)), 168, 68);
    }
    zoom_->setGeometry(width() - 16 - 140, height() - 16 - 44, 140, 44);
  }

 private:
  TopologySkeletonLines* lines_;
  QWidget* local_;
  QList<QWidget*> remotes_;
  QWidget* zoom_;
};

}  // namespace

LanTopologyPage::LanTopologyPage(LanTopologyGraph::PeerTap onPeerTap, LanTopologyGraph::PeerMenu onPeerMenu, QWidget* parent)
    : ConsumerWidget(parent),
      bar_(new LanPageBar(this)),
      summary_(new QLabel(this)),
      body_(new QStackedWidget(this)),
      skeleton_(nullptr),
      error_(new QWidget),
      errorMessage_(nullptr),
      graphHolder_(new QWidget),
      graph_(new LanTopologyGraph(graphHolder_)),
      zoom_(new QFrame(graphHolder_)) {
  setObjectName(QStringLiteral("lan_topology_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  summary_->setObjectName(QStringLiteral("lan_topology_summary"));
  summary_->setMaximumWidth(120);
  core::theme::setTextRole(summary_, core::theme::TextRole::labelMedium);
  core::theme::setVariant(summary_, "tone", "variant");
  bar_->addAction(summary_);
  column->addWidget(bar_);
  column->addWidget(body_, 1);

  auto* skeletonBox = new TopologySkeleton(nullptr);
  skeleton_ = new core::widgets::ShimmerLoading(skeletonBox);
  body_->addWidget(skeleton_);

  auto* errorColumn = new QVBoxLayout(error_);
  errorColumn->addStretch(1);
  errorColumn->addWidget(lanIcon(error_, QStringLiteral("route"), 48, topologyVariant), 0, Qt::AlignHCenter);
  auto* errorTitle = new QLabel(error_);
  errorTitle->setObjectName(QStringLiteral("lan_topology_error_title"));
  errorTitle->setAlignment(Qt::AlignCenter);
  errorTitle->setWordWrap(true);
  core::theme::setTextRole(errorTitle, core::theme::TextRole::titleMedium);
  errorMessage_ = core::widgets::plainLabel({}, error_);
  errorMessage_->setObjectName(QStringLiteral("lan_topology_error_message"));
  errorMessage_->setAlignment(Qt::AlignCenter);
  errorMessage_->setWordWrap(true);
  core::theme::setVariant(errorMessage_, "tone", "secondary");
  errorColumn->addWidget(errorTitle);
  errorColumn->addWidget(errorMessage_);
  errorColumn->addStretch(1);
  body_->addWidget(error_);
  body_->addWidget(graphHolder_);

  graph_->setCallbacks(std::move(onPeerTap), std::move(onPeerMenu));
  auto* holderLayout = new QVBoxLayout(graphHolder_);
  holderLayout->setContentsMargins(Insets::none);
  holderLayout->addWidget(graph_);
  graphHolder_->installEventFilter(this);
  zoom_->setObjectName(QStringLiteral("lan_topology_zoom_card"));
  core::widgets::styleBox(
      static_cast<QFrame*>(zoom_), QStringLiteral("lan_card"),
      [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).surfaceContainerHigh); },
      [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).outlineVariant); }, 1, 12);
  auto* zoomLayout = new QBoxLayout(QBoxLayout::LeftToRight, zoom_);
  zoomLayout->setContentsMargins(Insets::all(Spacing::xs));
  zoomLayout->setSpacing(Spacing::xxs);
  zoomOut_ = core::widgets::themedIconButton(zoom_, QStringLiteral("lan_topology_zoom_out"), QStringLiteral("remove"),
                                             22, topologyVariant);
  zoomReset_ = core::widgets::themedIconButton(zoom_, QStringLiteral("lan_topology_zoom_reset"),
                                               QStringLiteral("center_focus_strong"), 22, topologyVariant);
  zoomIn_ = core::widgets::themedIconButton(zoom_, QStringLiteral("lan_topology_zoom_in"), QStringLiteral("add"), 22,
                                            topologyVariant);
  for (auto* b : {zoomOut_, zoomReset_, zoomIn_}) {
    b->setFixedSize(40, 40);
    zoomLayout->addWidget(b);
  }
  connect(zoomOut_, &QToolButton::clicked, graph_, &LanTopologyGraph::zoomOut);
  connect(zoomReset_, &QToolButton::clicked, graph_, &LanTopologyGraph::resetZoom);
  connect(zoomIn_, &QToolButton::clicked, graph_, &LanTopologyGraph::zoomIn);
  core::i18n::followTexts(this, [this, errorTitle](const auto&) {
    bar_->setTitle(lanTr(this, "lan.topology.title", "LAN 拓扑图"));
    errorTitle->setText(lanTr(this, "lan.topology.unavailable", "拓扑数据暂不可用"));
    core::widgets::setTipAndName(zoomIn_, lanTr(this, "lan.topology.zoom_in", "放大"));
    core::widgets::setTipAndName(zoomOut_, lanTr(this, "lan.topology.zoom_out", "缩小"));
    core::widgets::setTipAndName(zoomReset_, lanTr(this, "lan.topology.zoom_reset", "重置缩放"));
  });
}

LanTopologyPage* LanTopologyPage::withPeerActions(QWidget* parent) {
  auto* page = new LanTopologyPage(nullptr, nullptr, parent);
  QPointer<LanTopologyPage> guard(page);
  page->graph_->setCallbacks(
      [guard](const LanPeerInfo& peer) {
        if (guard) LanPeerActions::openRemoteBrowser(guard, peer);
      },
      [guard](const LanPeerInfo& peer, const QPoint& global) {
        if (guard) LanPeerActions::showPeerContextMenu(guard, peer, global);
      });
  return page;
}

void LanTopologyPage::placeZoomControls() {
  const bool compact = core::layout::AppBoxConstraintsX::isCompact(graphHolder_->width());
  if (auto* layout = qobject_cast<QBoxLayout*>(zoom_->layout())) {
    layout->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  }
  zoom_->adjustSize();
  zoom_->move(graphHolder_->width() - zoom_->width() - 16, graphHolder_->height() - zoom_->height() - 16);
  zoom_->raise();
}

void LanTopologyPage::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  if (lanCanPop(this) && bar_->leadingButton()->isHidden()) {
    bar_->setLeading(QStringLiteral("arrow_back"), lanTr(this, "common.back", "返回"), [this] { lanPop(this); });
  }
  placeZoomControls();
}

bool LanTopologyPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == graphHolder_ && event->type() == QEvent::Resize) placeZoomControls();
  return ConsumerWidget::eventFilter(watched, event);
}

void LanTopologyPage::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  const auto live = watch(lanPeersProvider);
  const auto config = watch(lan::lanShareConfigProvider);
  const auto network = watch(lanNetworkStatusProvider);
  const QList<LanPeerInfo> peers = live.valueOrNone().value_or(QList<LanPeerInfo>());
  const QString displayName = config.hasValue() && !config.hasError() ? config.requireValue().displayName : QString();
  const std::optional<NetworkStatusInfo> status =
      network.hasValue() && !network.hasError() ? network.valueOrNone() : std::nullopt;
  const int online = static_cast<int>(std::count_if(peers.begin(), peers.end(), [](const auto& p) { return p.online; }));
  summary_->setText(lanTr(this, "lan.topology.online_summary", "{online}/{total} 在线",
                          {{"online", QString::number(online)}, {"total", QString::number(peers.size())}}));
  if (peers.isEmpty() && live.isLoading() && !live.hasError()) {
    body_->setCurrentWidget(skeleton_);
    return;
  }
  if (peers.isEmpty() && live.hasError()) {
    errorMessage_->setText(lanErrorText(this, live.error()->exception));
    body_->setCurrentWidget(error_);
    return;
  }
  body_->setCurrentWidget(graphHolder_);
  graph_->setLocalLabel(formatLocalLanNodeLabel(displayName, status, lanTr(this, "lan.local_machine", "本机")));
  graph_->setPeers(peers);
  placeZoomControls();
}

}  // namespace features::lan_sharing
