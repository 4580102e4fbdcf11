// The topology graph with 300 peers: one layout pass (positions and the paint cache) and one painted
// frame of the animation into a 1200x760 image, beside the same graph as a QGraphicsScene (items
// built once, then one frame rendered; and the build of the scene itself). And the peer directory
// merge: 5,000 distinct peers in pages of 50, every third page repeating a third of the page before.

#include "features/lan/domain/peer_directory_paging.h"
#include "features/lan/presentation/widgets/topology/lan_topology_graph.h"
#include "features/lan/presentation/widgets/topology/topology_layout.h"

#include <QApplication>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

using namespace features::lan_sharing;

// Peers drawn by each topology and scene benchmark; the merge benchmark uses its own, larger count
// below.
constexpr int kPeers = 300;
constexpr int kDirectoryPeers = 5000;
const QSizeF kArea(1200, 760);

LanPeerInfo benchPeer(int i) {
  LanPeerInfo p;
  p.peerId = QStringLiteral("peer-%1").arg(i, 5, 10, QLatin1Char('0'));
  p.displayName = QStringLiteral("Workstation %1").arg(i);
  p.address = QStringLiteral("192.168.%1.%2:50051").arg(i / 250).arg(i % 250 + 2);
  // Every fourth peer is offline, 75 of the 300, so both edge and avatar styles get drawn. The
  // steps of 3 and 7 below mix independently with this: peer 0 is offline with both extras, peer
  // 21 is online with both.
  p.online = i % 4 != 0;
  if (i % 3 == 0) {
    p.serviceCapabilities.append(
        LanServiceCapability{.type = LanServiceCapabilityType::fileSharing, .status = LanServiceCapabilityStatus::available});
  }
  if (i % 7 == 0) p.knowledgeBases.append(LanKBInfo{.knowledgeBaseId = QStringLiteral("kb"), .name = QStringLiteral("Docs")});
  return p;
}

const QList<LanPeerInfo>& benchPeers() {
  // Built on the first call and shared afterwards. The order must stay fixed, because layout
  // positions are matched to peers by index.
  static const QList<LanPeerInfo> peers = [] {
    QList<LanPeerInfo> out;
    for (int i = 0; i < kPeers; ++i) out.append(benchPeer(i));
    return out;
  }();
  return peers;
}

TopologyPalette benchPalette() {
  TopologyPalette p;
  p.primary = QColor(0x4a5ac8);
  p.tertiary = QColor(0x7a4ab8);
  p.onPrimary = Qt::white;
  p.onSurface = QColor(0x1a1c24);
  p.outline = QColor(0x767680);
  p.outlineVariant = QColor(0xc6c6d0);
  p.secondary = QColor(0x8a50b8);
  p.secondaryContainer = QColor(0xf0dcff);
  p.onSecondaryContainer = QColor(0x2c0050);
  p.surface = QColor(0xfbf8ff);
  p.surfaceContainerHighest = QColor(0xe2e1ec);
  p.success = QColor(0x1e9e6a);
  p.neutral = QColor(0x8a8a94);
  return p;
}

void BM_TopologyLayoutPass(benchmark::State& state) {
  const auto palette = benchPalette();
  // Layout and paint cache are both rebuilt in each iteration, since together they make up the
  // pass being timed.
  for (auto _ : state) {
    const auto layout = computeTopologyLayout(kArea, benchPeers());
    const auto cache = prepareTopologyPaint(layout, benchPeers(), QStringLiteral("This machine (192.168.1.10)"),
                                            QStringLiteral("Offline"), palette, QApplication::font(), 1.0);
    benchmark::DoNotOptimize(cache.names.size());
  }
  // Counts peers rather than passes, so the reported rate is peers laid out per second.
  state.SetItemsProcessed(state.iterations() * kPeers);
}
BENCHMARK(BM_TopologyLayoutPass)->Unit(benchmark::kMillisecond);

void BM_TopologyPaintFrame(benchmark::State& state) {
  const auto palette = benchPalette();
  // Layout and cache are prepared outside the loop, leaving only the fill and the painting in the
  // frame time.
  const auto layout = computeTopologyLayout(kArea, benchPeers());
  const auto cache = prepareTopologyPaint(layout, benchPeers(), QStringLiteral("This machine (192.168.1.10)"),
                                          QStringLiteral("Offline"), palette, QApplication::font(), 1.0);
  QImage image(kArea.toSize(), QImage::Format_ARGB32_Premultiplied);
  int frame = 0;
  for (auto _ : state) {
    image.fill(palette.surface);
    QPainter painter(&image);
    // The phase runs from 0 to 59/60 and then wraps: frame 61 paints at 1/60 again. The painter is
    // scoped to the iteration, so it has ended before the next fill touches the image.
    paintTopology(painter, layout, benchPeers(), (frame++ % 60) / 60.0, palette, cache);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TopologyPaintFrame)->Unit(benchmark::kMillisecond);

// The same star as scene items: an edge, an avatar, a status dot and a name per peer.
std::unique_ptr<QGraphicsScene> benchScene(const TopologyGraphLayout& layout, const TopologyPalette& palette) {
  // The explicit scene rectangle stops the scene from growing with its items, so it keeps the size
  // of the image it is rendered into.
  auto scene = std::make_unique<QGraphicsScene>(QRectF(QPointF(0, 0), kArea));
  const QPointF c = layout.centre;
  const auto& peers = benchPeers();
  // Edges go in first because items of equal depth stack in insertion order; added later, they
  // would cross over the avatars. With the centre disc the scene holds 1,201 items for 300 peers.
  for (qsizetype i = 0; i < peers.size(); ++i) {
    const QPointF pos = layout.positions[i];
    QPen pen(peers[i].online ? palette.success : palette.outlineVariant, peers[i].online ? 2.0 : 1.0,
             peers[i].online ? Qt::DashLine : Qt::DotLine);
    scene->addLine(QLineF(c, pos), pen);
  }
  scene->addEllipse(QRectF(c.x() - 22, c.y() - 22, 44, 44), Qt::NoPen, palette.primary);
  for (qsizetype i = 0; i < peers.size(); ++i) {
    const QPointF pos = layout.positions[i];
    const double avatar = 38 * layout.scale;
    scene->addEllipse(QRectF(pos.x() - avatar / 2, pos.y() - avatar / 2, avatar, avatar),
                      QPen(peers[i].online ? palette.secondary : palette.outlineVariant, 1.5),
                      peers[i].online ? palette.secondaryContainer : palette.surfaceContainerHighest);
    // The dot's 12-unit box shares the lower right corner of the avatar's box. At scale 1 the
    // avatar reaches 19 from its centre, so the dot spans 7 to 19 on both axes.
    scene->addEllipse(QRectF(pos.x() + avatar / 2 - 12, pos.y() + avatar / 2 - 12, 12, 12), QPen(palette.surface, 2),
                      peers[i].online ? palette.success : palette.neutral);
    auto* name = scene->addSimpleText(peers[i].displayNameWithAddress());
    name->setPos(pos.x() - layout.peerRadius, pos.y() + avatar / 2 + 3);
  }
  return scene;
}

void BM_GraphicsSceneBuild(benchmark::State& state) {
  const auto palette = benchPalette();
  const auto layout = computeTopologyLayout(kArea, benchPeers());
  for (auto _ : state) {
    // The scene is destroyed at the end of each iteration, so the time covers freeing the items as
    // well as creating them.
    auto scene = benchScene(layout, palette);
    benchmark::DoNotOptimize(scene->items().size());
  }
}
BENCHMARK(BM_GraphicsSceneBuild)->Unit(benchmark::kMillisecond);

void BM_GraphicsSceneFrame(benchmark::State& state) {
  const auto palette = benchPalette();
  const auto layout = computeTopologyLayout(kArea, benchPeers());
  auto scene = benchScene(layout, palette);
  QImage image(kArea.toSize(), QImage::Format_ARGB32_Premultiplied);
  int frame = 0;
  // Despite the name this lists every item, and the cast in the loop picks out the lines. The
  // pointers belong to the scene and stay valid because nothing is added or removed while the
  // frames run.
  const auto edges = scene->items(Qt::AscendingOrder);
  for (auto _ : state) {
    // The marching dashes move: every edge's dash offset changes per frame, as the graph's do.
    const double offset = (frame++ % 60) / 6.0;
    for (auto* item : edges) {
      if (auto* line = qgraphicsitem_cast<QGraphicsLineItem*>(item)) {
        // pen() returns a copy, so the new offset only takes effect through setPen, which also
        // makes the item repaint.
        QPen pen = line->pen();
        pen.setDashOffset(offset);
        line->setPen(pen);
      }
    }
    image.fill(palette.surface);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Without rectangles, render maps the whole scene onto the whole image; both are 1200x760, so
    // the drawing is not scaled.
    scene->render(&painter);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GraphicsSceneFrame)->Unit(benchmark::kMillisecond);

// Pages of 50 up to 5,000 distinct peers; every third page repeats a third of the page before it (a peer that moved on
// the node agent between two page reads).
QList<core::state::AsyncValue<LanPeerQueryResult>> benchPages() {
  QList<core::state::AsyncValue<LanPeerQueryResult>> pages;
  const int perPage = kLanPeerPageSize;
  int next = 0;
  // With pages of 50, pages 0 and 1 bring peers 0 to 99, and page 2 repeats 50 to 65 before adding
  // 100 to 133. Three pages thus advance by 134 peers, and 112 pages cover all 5,000, the last
  // holding 42.
  for (int page = 0; next < kDirectoryPeers; ++page) {
    LanPeerQueryResult result;
    result.totalCount = kDirectoryPeers;
    // The first page to repeat is page 2, so next - perPage cannot go negative. The page before a
    // repeating one is always entirely new, which makes that index its first peer.
    if (page % 3 == 2) {
      for (int k = 0; k < perPage / 3; ++k) result.items.append(LanPeerListItem{.peer = benchPeer(next - perPage + k)});
    }
    while (result.items.size() < perPage && next < kDirectoryPeers) result.items.append(LanPeerListItem{.peer = benchPeer(next++)});
    // An empty token marks the last page; the others name the page that follows.
    result.nextPageToken = next < kDirectoryPeers ? QStringLiteral("t%1").arg(page + 1) : QString();
    pages.append(core::state::AsyncValue<LanPeerQueryResult>::data(std::move(result)));
  }
  return pages;
}

void BM_PeerDirectoryMerge(benchmark::State& state) {
  const auto pages = benchPages();
  qsizetype merged = 0;
  for (auto _ : state) {
    const auto result = mergePeerPages(pages);
    // Kept for the counter below, where 5,000 shows that the repeated entries were merged away.
    merged = result.items.size();
    benchmark::DoNotOptimize(merged);
  }
  state.counters["peers"] = static_cast<double>(merged);
  state.counters["pages"] = static_cast<double>(pages.size());
  // Counts distinct peers, not the 5,592 entries read including repeats.
  state.SetItemsProcessed(state.iterations() * kDirectoryPeers);
}
BENCHMARK(BM_PeerDirectoryMerge)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must be set before QApplication is constructed, which is when Qt picks its platform plugin;
  // offscreen lets the bench run without a display. The application object must in turn exist
  // before the benchmarks use fonts and scene text.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
