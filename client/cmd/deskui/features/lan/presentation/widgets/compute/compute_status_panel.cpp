/*
 * Shows the state of compute sharing as one of two stacked pages: a placeholder while loading,
 * after a failure or when sharing is off, and otherwise a card with header, search, node tiles and
 * model pool. buildCard creates the card's fixed widgets once; updateView reads the providers,
 * picks the page and refills the widgets in place. Search text and width changes only store a
 * value and schedule an update. Nodes are named after the LAN peer that findPeerForNode matches,
 * and the metric functions turn hardware figures into a text and a bar fraction.
 */
#include "features/lan/presentation/widgets/compute/compute_status_panel.h"
#include "core/theme/spacing.h"
#include "core/widgets/plain_text.h"

#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/reduced_motion.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/themed_parts.h"
#include "core/widgets/wrap_layout.h"
#include "features/lan/domain/compute_providers.h"
#include "features/lan/domain/config/lan_share_config.h"
#include "features/lan/domain/lan_peers_providers.h"
#include "features/lan/presentation/lan_navigation.h"
#include "features/lan/presentation/utils/lan_display_utils.h"
#include "features/lan/presentation/widgets/compute/model_pool_summary.h"
#include "features/lan/presentation/widgets/lan_visuals.h"

#include <QAction>
#include <QEasingCurve>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::lan_sharing {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

QColor computeMuted(const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textMuted); }
QColor computeSecondary(const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textSecondary); }

// No fraction means nothing was measured and gives the muted colour. The limits themselves belong
// to the lower level: 0.6 is still success, 0.85 still warning, 0.9 is error.
QColor levelColor(const QWidget* w, std::optional<double> fraction) {
  if (!fraction) return computeMuted(w);
  const auto& s = ThemeContextX::statusVisual(w);
  const double f = std::clamp(*fraction, 0.0, 1.0);
  return toQColor(f > 0.85 ? s.error : f > 0.6 ? s.warning : s.success);
}

// A label, its value and a thin bar filled to the fraction in the level colour.
class ComputeMetricStrip final : public QWidget {
 public:
  explicit ComputeMetricStrip(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("lan_compute_metric"));
    core::widgets::setAccessibleRole(this, QAccessible::StaticText);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::none);
    column->setSpacing(3);
    auto* row = new QHBoxLayout;
    name_ = new core::widgets::ElidedText(QString(), this);
    name_->setMaxLines(1);
    name_->setTextRole(core::theme::TextRole::labelSmall);
    name_->setColorOf(computeMuted);
    value_ = new core::widgets::ElidedText(QString(), this);
    value_->setMaxLines(1);
    value_->setAlignment(Qt::AlignRight);
    value_->setTextRole(core::theme::TextRole::labelSmall);
    value_->setColorOf(computeSecondary);
    row->addWidget(name_, 1);
    row->addWidget(value_, 1);
    column->addLayout(row);
    // Keeps the texts clear of the bar, which is no child widget but is painted over the lowest 4
    // pixels.
    column->addSpacing(4);
    setMinimumHeight(28);
  }

  // Hides QWidget::show() for this class and takes a status event's values. Texts are set and the
  // bar repainted only on a change, so frequent events with equal values cost little.
  void show(const QString& label, const ComputeMetric& metric) {
    // Has to be compared before metric_ is overwritten on the next line.
    const bool barChanged = metric.fraction != metric_.fraction;
    metric_ = metric;
    setAccessibleName(label + u' ' + metric.text);
    core::widgets::setPlainToolTip(this, metric.tooltip);
    if (name_->text() != label) name_->setText(label);
    if (value_->text() != metric.text) value_->setText(metric.text);
    if (barChanged) update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, height() - 4, width(), 4);
    p.setPen(Qt::NoPen);
    p.setBrush(toQColor(ThemeContextX::semantic(this).surfaceMuted));
    p.drawRoundedRect(track, 2, 2);
    if (metric_.fraction) {
      // The metric functions may hand over fractions outside 0 to 1; clamping keeps the bar inside
      // its track. A fraction of 0.25 on a strip 200 pixels wide fills 50.
      const double f = std::clamp(*metric_.fraction, 0.0, 1.0);
      p.setBrush(levelColor(this, metric_.fraction));
      p.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * f, track.height()), 2, 2);
    }
  }

 private:
  core::widgets::ElidedText* name_;
  core::widgets::ElidedText* value_;
  ComputeMetric metric_;
};

// A badge of a node tile, shown while it applies.
LanBadge* nodeBadge(QWidget* parent, LanColorOf color) {
  auto* badge = new LanBadge(QString(), std::move(color), 96, parent);
  // Stays hidden until the tile's show() has a text for it, so that no empty badge takes up room.
  badge->hide();
  return badge;
}

// Counts 1024 MB to the gigabyte: 1536 MB with one decimal gives "1.5".
QString gigabytes(std::int64_t mb, int decimals) { return QString::number(static_cast<double>(mb) / 1024.0, 'f', decimals); }

}  // namespace

// A compute node: its name, badges and CPU, memory and GPU strips. Narrow, the name and the badges
// stack and the strips go below each other; the same widgets take their new places.
class ComputeNodeTile final : public QWidget {
 public:
  ComputeNodeTile(QWidget* parent, bool local) : QWidget(parent) {
    // The local tile has its own object name, so a search for "lan_compute_node" finds neighbour
    // tiles only.
    setObjectName(local ? QStringLiteral("lan_compute_local_node") : QStringLiteral("lan_compute_node"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::sm));
    row->setSpacing(Spacing::mdPlus);
    auto* square = new QLabel(this);
    square->setFixedSize(36, 36);
    square->setAlignment(Qt::AlignCenter);
    // The pixmap and the style sheet hold fixed colours, so both are made again when the theme
    // changes.
    core::theme::onThemeChange(square, [square, local] {
      const auto& s = ThemeContextX::scheme(square);
      const QColor bg = toQColor(local ? s.primaryContainer : s.secondaryContainer);
      const QColor fg = toQColor(local ? s.onPrimaryContainer : s.onSecondaryContainer);
      square->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(bg.name(QColor::HexArgb)));
      square->setPixmap(core::theme::MaterialIcons::pixmap(local ? QStringLiteral("computer") : QStringLiteral("devices"),
                                                           20, fg, square->devicePixelRatioF()));
    });
    row->addWidget(square, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(Spacing::sm);
    name_ = new core::widgets::ElidedText(QString(), this);
    name_->setMaxLines(1);
    name_->setTextRole(core::theme::TextRole::labelLarge);
    auto* badges = new QWidget(this);
    auto* flow = new core::widgets::WrapLayout(badges, 6, 4);
    flow->setContentsMargins(Insets::none);
    localBadge_ = nodeBadge(badges, [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); });
    schedulable_ = nodeBadge(badges, [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).success); });
    plugins_ = nodeBadge(badges, [](const QWidget* w) {
      const auto& s = ThemeContextX::scheme(w);
      // A tertiary colour of 0 counts as not set, and the secondary colour takes its place.
      return toQColor(s.tertiary != 0 ? s.tertiary : s.secondary);
    });
    localBadge_->setMaximumWidth(72);
    flow->addWidget(localBadge_);
    flow->addWidget(schedulable_);
    flow->addWidget(plugins_);
    // A plain QBoxLayout, as show() turns its direction between row and column; the same goes for
    // bars_.
    line_ = new QBoxLayout(QBoxLayout::LeftToRight);
    line_->addWidget(name_);
    line_->addWidget(badges);
    column->addLayout(line_);
    bars_ = new QBoxLayout(QBoxLayout::LeftToRight);
    cpu_ = new ComputeMetricStrip(this);
    memory_ = new ComputeMetricStrip(this);
    gpu_ = new ComputeMetricStrip(this);
    bars_->addWidget(cpu_, 1);
    bars_->addWidget(memory_, 1);
    bars_->addWidget(gpu_, 1);
    column->addLayout(bars_);
    row->addLayout(column, 1);
  }

  // Refills the tile from a node. It is called for each status event and for each change between
  // wide and compact, so it sets every badge's visibility and every direction anew and relies on
  // nothing from the last call.
  void show(const ComputeNodeInfo& node, bool local, const QString& label, bool compact) {
    if (name_->text() != label) name_->setText(label);
    localBadge_->setVisible(local);
    if (local) localBadge_->setText(lanTr(this, "lan.local_machine", "本机"));
    // The local machine never gets this badge, even if it allows remote inference.
    const bool schedulable = !local && node.allowRemoteInfer;
    schedulable_->setVisible(schedulable);
    if (schedulable) {
      schedulable_->setMaximumWidth(compact ? 88 : 80);
      schedulable_->setText(lanTr(this, "lan.compute_schedulable", "可调度"));
    }
    const int running = node.runningPluginCount();
    plugins_->setVisible(running > 0);
    if (running > 0) {
      plugins_->setMaximumWidth(compact ? 104 : 96);
      plugins_->setText(lanTr(this, "lan.plugin_count", "{count} 个插件", {{"count", QString::number(running)}}));
    }
    line_->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    line_->setSpacing(compact ? 6 : 8);
    // In a row the name takes all the spare width. In a column the same factor would stretch its
    // height, so it is set to 0.
    line_->setStretchFactor(name_, compact ? 0 : 1);
    bars_->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    bars_->setSpacing(compact ? 4 : 12);
    cpu_->show(QStringLiteral("CPU"), cpuMetric(this, node.hardware));  // visible-text-ok: unit name
    memory_->show(lanTr(this, "lan.memory", "内存"), memoryMetric(this, node.hardware));
    gpu_->show(QStringLiteral("GPU"), gpuMetric(this, node.hardware));  // visible-text-ok: unit name
  }

 private:
  core::widgets::ElidedText* name_;
  LanBadge* localBadge_;
  LanBadge* schedulable_;
  LanBadge* plugins_;
  QBoxLayout* line_;
  QBoxLayout* bars_;
  ComputeMetricStrip* cpu_;
  ComputeMetricStrip* memory_;
  ComputeMetricStrip* gpu_;
};

// Runs one full pass per rule, not one pass testing all three, so that an id match late in the
// list beats an address match early in it. Within a rule the first peer wins.
std::optional<LanPeerInfo> findPeerForNode(const ComputeNodeInfo& node, const QList<LanPeerInfo>& peers) {
  for (const auto& p : peers) {
    if (p.peerId == node.nodeId) return p;
  }
  for (const auto& p : peers) {
    // The check for empty matters: a node and a peer that both lack an address would otherwise
    // count as the same machine. The name pass below guards itself the same way.
    if (!p.address.isEmpty() && p.address == node.address) return p;
  }
  for (const auto& p : peers) {
    if (!p.displayName.isEmpty() && p.displayName == node.displayName) return p;
  }
  return std::nullopt;
}

QString computeNodeLabel(const ComputeNodeInfo& node, const QList<LanPeerInfo>& peers) {
  const auto peer = findPeerForNode(node, peers);
  return peer ? peer->displayNameWithAddress() : node.displayNameWithAddress();
}

// Matches what the user can see as well as the node's own data: the label may come from the peer,
// so a search for a nickname finds a node that does not know it. Blank text matches every node.
bool computeNodeMatches(const ComputeNodeInfo& node, const QList<LanPeerInfo>& peers, const QString& text) {
  const QString needle = text.trimmed().toLower();
  if (needle.isEmpty() || node.matchesSearch(needle)) return true;
  if (computeNodeLabel(node, peers).toLower().contains(needle)) return true;
  const auto peer = findPeerForNode(node, peers);
  return peer && peer->matchesSearch(needle);
}

// Without a reading the fraction stays empty, which draws a bare track instead of a 0% bar. A load
// of 12.6 gives the fraction 0.126 and the text "13%".
ComputeMetric cpuMetric(const QWidget* c, const ComputeHardwareStatus& h) {
  if (!h.hasCpu) return {std::nullopt, lanTr(c, "lan.unknown", "未知"), {}};
  const double cpu = h.cpuUsagePercent;
  // Only the text is clamped here; the strip clamps the fraction itself when it paints.
  return {cpu / 100.0, QString::number(std::lround(std::clamp(cpu, 0.0, 100.0))) + u'%', {}};
}

ComputeMetric memoryMetric(const QWidget* c, const ComputeHardwareStatus& h) {
  // A total below 1 counts as unknown, which also keeps the division below from dividing by zero.
  if (!h.hasMemory || h.memoryTotalMb < 1) return {std::nullopt, lanTr(c, "lan.unknown", "未知"), {}};
  // With 16384 MB in total and 4096 free, 12288 are used: the fraction is 0.75 and the text
  // "12.0/16G".
  const std::int64_t used = h.memoryTotalMb - h.memoryFreeMb;
  return {static_cast<double>(used) / static_cast<double>(h.memoryTotalMb),
          gigabytes(used, 1) + u'/' + gigabytes(h.memoryTotalMb, 0) + u'G', {}};
}

// The text gives the memory in use, while the bar prefers the GPU's load. With 8192 MB in total
// and 6144 free the text is "2.0/8G"; a load of 40 fills the bar to 0.4, a load of 0 falls back to
// the memory share, 0.25. The GPU's name goes into the tool tip.
ComputeMetric gpuMetric(const QWidget* c, const ComputeHardwareStatus& h) {
  const auto& g = h.gpu;
  if (!g.available) {
    return {std::nullopt, lanTr(c, "lan.inactive", "未启用"), lanTr(c, "lan.gpu_unavailable", "GPU 未启用或未检测到")};
  }
  const std::int64_t used = g.memoryTotalMb - g.memoryFreeMb;
  // Stays 0 when neither load nor total memory is reported, so the division is never reached with
  // a zero total.
  double fraction = 0;
  if (g.usagePercent > 0) {
    fraction = g.usagePercent / 100.0;
  } else if (g.memoryTotalMb >= 1) {
    fraction = static_cast<double>(used) / static_cast<double>(g.memoryTotalMb);
  }
  return {fraction, gigabytes(used, 1) + u'/' + gigabytes(g.memoryTotalMb, 0) + u'G', g.name};
}

PulsingDot::PulsingDot(QWidget* parent) : QWidget(parent) {
  setFixedSize(18, 18);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Lets a running pulse stop, or a waiting one start, as soon as the reduced-motion setting
  // changes.
  connect(&core::theme::ReducedMotion::instance(), &core::theme::ReducedMotion::changed, this, [this] { sync(); });
}

// The colour is passed as a function and called at each paint, so the dot follows the theme
// without being told. Calling this again with the same state does not restart the pulse.
void PulsingDot::setState(bool active, std::function<QColor(const QWidget*)> color) {
  active_ = active;
  color_ = std::move(color);
  sync();
  update();
}

// The one place that starts or stops the ticker. It compares the wanted state with the running
// one, so it can be called after any change. The pulse runs only while the dot is active, visible
// and motion is not reduced; a hidden panel therefore causes no timer wake-ups.
void PulsingDot::sync() {
  const bool run = active_ && isVisible() && !core::theme::reducedMotion();
  if (run && !ticker_.isActive()) {
    // Restarts the phase, so a new pulse begins with the ring at the size of the dot.
    started_ = core::async::elapsed();
    ticker_ = core::async::periodic(core::async::Duration(33), [this] { update(); });
  } else if (!run && ticker_.isActive()) {
    ticker_.cancel();
    // Needs one more paint to remove the ring that the last tick left behind.
    update();
  }
}

void PulsingDot::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Qt has updated isVisible() by the time a show or hide event arrives, so sync() sees the new
  // state.
  sync();
}

void PulsingDot::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  sync();
}

void PulsingDot::paintEvent(QPaintEvent*) {
  // Nothing can be drawn before the first setState() call has supplied a colour.
  if (!color_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF centre = rect().center() + QPointF(0.5, 0.5);
  const QColor c = color_(this);
  if (ticker_.isActive()) {
    // One pulse lasts 1500 counts of the clock. Halfway, at t = 0.5, OutCubic gives 0.875: the
    // ring's alpha is 0.6 * 0.125 = 0.075 and its radius 4 * 1.875 = 7.5. The largest radius, 8,
    // still fits the 18-pixel widget.
    const double t = static_cast<double>((core::async::elapsed() - started_).count() % 1500) / 1500.0;
    const double eased = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
    QColor ring = c;
    ring.setAlphaF(0.6 * (1 - eased));
    p.setPen(Qt::NoPen);
    p.setBrush(ring);
    const double r = 4 * (1.0 + eased);
    p.drawEllipse(centre, r, r);
  }
  // The dot is painted after the ring so that it stays on top and keeps its full colour.
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawEllipse(centre, 4, 4);
}

// placeholder_ and card_ are created without a parent; adding them to stack_ hands them over.
// Members are initialised in the order of their declaration, so placeholder_ has to be declared
// before the icon and the label that take it as their parent.
ComputeStatusPanel::ComputeStatusPanel(QWidget* parent)
    : ConsumerWidget(parent),
      stack_(new QStackedWidget(this)),
      placeholder_(new QFrame),
      placeholderIcon_(new core::widgets::ThemedIcon(placeholder_, QString(), core::theme::IconSize::lg, computeMuted)),
      placeholderText_(new QLabel(placeholder_)),
      card_(new QFrame) {
  setObjectName(QStringLiteral("lan_compute_status_panel"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  outer->addWidget(stack_);
  placeholder_->setMinimumHeight(72);
  auto* placeholderRow = new QHBoxLayout(placeholder_);
  placeholderRow->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lg));
  placeholderRow->setSpacing(Spacing::mdPlus);
  placeholderRow->addStretch(1);
  placeholderRow->addWidget(placeholderIcon_);
  core::theme::setVariant(placeholderText_, "tone", "muted");
  placeholderRow->addWidget(placeholderText_);
  placeholderRow->addStretch(1);
  stack_->addWidget(placeholder_);
  buildCard();
  stack_->addWidget(card_);
}

// Creates what the card needs for its whole life. Later updates show, hide, move or refill these
// widgets but do not replace them, which keeps the focus, the typed search and the scroll position
// across status events.
void ComputeStatusPanel::buildCard() {
  card_->setObjectName(QStringLiteral("lan_compute_card"));
  core::widgets::styleBox(
      card_, QStringLiteral("lan_card"),
      [](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).surfaceBase); },
      [](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).border); }, 1, 12);
  auto* column = new QVBoxLayout(card_);
  column->setContentsMargins(Insets::symmetric(Spacing::lgPlus, Spacing::mdPlus));
  column->setSpacing(Spacing::sm);
  headerRow_ = new QHBoxLayout;
  headerRow_->setSpacing(Spacing::mdPlus);
  dot_ = new PulsingDot(card_);
  headerRow_->addWidget(dot_);
  // Title and status share one widget so that a screen reader gets them as a single text;
  // updateView sets its accessible name.
  headerText_ = new QWidget(card_);
  headerText_->setObjectName(QStringLiteral("lan_compute_header_text"));
  core::widgets::setAccessibleRole(headerText_, QAccessible::StaticText);
  auto* texts = new QVBoxLayout(headerText_);
  texts->setContentsMargins(Insets::none);
  texts->setSpacing(Spacing::none);
  title_ = new QLabel(headerText_);
  core::theme::setTextRole(title_, core::theme::TextRole::titleSmall);
  statusText_ = new QLabel(headerText_);
  statusText_->setObjectName(QStringLiteral("lan_compute_status_text"));
  core::theme::setTextRole(statusText_, core::theme::TextRole::bodySmall);
  texts->addWidget(title_);
  texts->addWidget(statusText_);
  headerRow_->addWidget(headerText_, 1);

  searchBox_ = new QWidget(card_);
  auto* searchRow = new QHBoxLayout(searchBox_);
  searchRow->setContentsMargins(Insets::none);
  searchRow->setSpacing(Spacing::sm);
  search_ = new QLineEdit(searchBox_);
  search_->setObjectName(QStringLiteral("lan_compute_node_search"));
  search_->setFixedHeight(34);
  // The app's field padding is for 48-high fields: a 34-high one would clip its text.
  search_->setStyleSheet(QStringLiteral("QLineEdit { padding-top: 2px; padding-bottom: 2px; font-size: 13px; }"));
  search_->addAction(new QAction(search_), QLineEdit::LeadingPosition);
  core::theme::onThemeChange(search_, [this] {
    // The icon is drawn in a theme colour and has to be made again on each theme change.
    if (!search_->actions().isEmpty()) {
      search_->actions().first()->setIcon(
          core::theme::MaterialIcons::icon(QStringLiteral("search"), computeMuted(search_), 16));
    }
  });
  clearSearch_ = core::widgets::themedIconButton(searchBox_, QStringLiteral("lan_compute_node_search_clear"),
                                                 QStringLiteral("close"), 16, computeMuted);
  clearSearch_->hide();
  searchCount_ = new QLabel(searchBox_);
  searchCount_->setObjectName(QStringLiteral("lan_compute_node_count"));
  searchCount_->setMinimumWidth(42);
  searchCount_->setMaximumWidth(64);
  searchCount_->setAlignment(Qt::AlignCenter);
  core::theme::setTextRole(searchCount_, core::theme::TextRole::labelMedium);
  core::theme::setVariant(searchCount_, "tone", "secondary");
  searchRow->addWidget(search_, 1);
  searchRow->addWidget(clearSearch_);
  searchRow->addWidget(searchCount_);
  // Filtering is left to updateView: the text is stored and an update scheduled, so the filter
  // always runs on the current status and peers.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    searchText_ = text;
    clearSearch_->setVisible(!text.isEmpty());
    scheduleUpdate();
  });
  // Clearing the field emits textChanged, so the handler above also resets the filter and hides
  // this button.
  connect(clearSearch_, &QToolButton::clicked, this, [this] { search_->clear(); });
  headerRow_->addWidget(searchBox_);

  audit_ = core::widgets::themedIconButton(card_, QStringLiteral("lan_compute_audit_open"),
                                           QStringLiteral("receipt_long"), 20, computeSecondary);
  connect(audit_, &QToolButton::clicked, this, [this] { lanPush(this, QString::fromLatin1(kLanComputeAuditPath)); });
  headerRow_->addWidget(audit_);
  syncing_ = lanIcon(card_, QStringLiteral("sync"), 18, computeMuted);
  syncing_->setObjectName(QStringLiteral("lan_compute_syncing"));
  // A widget that is transparent for the mouse shows no tool tip, and this icon has one.
  syncing_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  headerRow_->addWidget(syncing_);
  column->addLayout(headerRow_);
  // Empty while the card is wide; placeSearch moves the search box here when the card is compact.
  compactSearchSlot_ = new QVBoxLayout;
  column->addLayout(compactSearchSlot_);

  auto* divider = new QFrame(card_);
  divider->setFrameShape(QFrame::HLine);
  core::theme::setVariant(divider, "surface", "divider");
  column->addWidget(divider);

  scroll_ = new QScrollArea(card_);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  // The upper limit for the list; updateView reads it back when it sets the minimum height.
  scroll_->setMaximumHeight(200);
  scroll_->viewport()->setAutoFillBackground(false);
  // Created without a parent, as setWidget() below gives it to the scroll area.
  auto* list = new QWidget;
  auto* listColumn = new QVBoxLayout(list);
  listColumn->setContentsMargins(Spacing::none, Spacing::none, Spacing::xs, Spacing::none);
  listColumn->setSpacing(Spacing::xxs);
  nodes_ = new QVBoxLayout;
  nodes_->setSpacing(Spacing::xxs);
  localTile_ = new ComputeNodeTile(list, true);
  localTile_->hide();
  nodes_->addWidget(localTile_);
  // Gives back the row and its label separately: updateView shows or hides the row, while the
  // translation handler below sets the label's text.
  const auto emptyRow = [list](const QString& icon, const QString& name) {
    auto* row = new QWidget(list);
    row->setObjectName(name);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::md));
    layout->addWidget(lanIcon(row, icon, 18, computeMuted));
    auto* label = core::widgets::plainLabel(QString(), row);
    core::theme::setVariant(label, "tone", "muted");
    layout->addWidget(label, 1);
    row->hide();
    return std::make_pair(row, label);
  };
  const auto [noMatch, noMatchText] = emptyRow(QStringLiteral("search_off"), QStringLiteral("lan_compute_no_match"));
  const auto [noNodes, noNodesText] = emptyRow(QStringLiteral("search"), QStringLiteral("lan_compute_no_nodes"));
  noMatch_ = noMatch;
  noNodes_ = noNodes;
  nodes_->addWidget(noMatch_);
  nodes_->addWidget(noNodes_);
  listColumn->addLayout(nodes_);
  // Can be filled only now that nodes_ exists. updateView uses it without a check, so buildCard
  // has to run before the first update.
  nodeTiles_.emplace(nodes_);
  poolCaption_ = new QLabel(list);
  core::theme::setTextRole(poolCaption_, core::theme::TextRole::labelMedium);
  core::theme::setVariant(poolCaption_, "tone", "secondary");
  pool_ = new ModelPoolSummary(list);
  listColumn->addSpacing(4);
  listColumn->addWidget(poolCaption_);
  listColumn->addWidget(pool_);
  // Keeps the rows at the top when the list is shorter than the space it is given.
  listColumn->addStretch(1);
  scroll_->setWidget(list);
  column->addWidget(scroll_, 1);

  // Sets the texts that depend on the language alone; those that also depend on the status are set
  // in updateView. The two labels are captured as pointers and belong to the card, as this handler
  // does.
  core::i18n::followTexts(card_, [this, noMatchText, noNodesText](const auto&) {
    search_->setPlaceholderText(lanTr(this, "lan.compute_search_hint", "搜索节点 / IP / 模型"));
    search_->setAccessibleName(search_->placeholderText());
    // The leading search icon is a button too: it needs a name.
    if (!search_->actions().isEmpty()) search_->actions().first()->setText(search_->placeholderText());
    core::widgets::setTipAndName(clearSearch_, lanTr(this, "common.clear", "清除"));
    core::widgets::setTipAndName(audit_, lanTr(this, "lan.compute_audit.open", "查看算力执行记录"));
    syncing_->setToolTip(core::widgets::plainToolTip(lanTr(this, "lan.compute_syncing", "算力状态实时同步中")));
    // updateView reads this text back to build the header's accessible name and tool tip.
    title_->setText(lanTr(this, "lan.compute_sharing", "算力共享"));
    poolCaption_->setText(lanTr(this, "lan.model_pool", "模型池"));
    core::widgets::setPlainText(noMatchText, lanTr(this, "lan.compute_no_matching_nodes", "未找到匹配算力节点"));
    core::widgets::setPlainText(noNodesText, lanTr(this, "lan.no_compute_nodes", "暂未发现其他算力节点"));
  });
}

void ComputeStatusPanel::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  const bool compact = core::layout::AppBoxConstraintsX::isCompact(event->size().width());
  // Schedules an update only when the width crosses the compact limit, not for each pixel of a
  // drag.
  if (compact != compact_) {
    compact_ = compact;
    scheduleUpdate();
  }
}

// Switches to the placeholder page and dresses it for one state. The object name changes with the
// state, so the loading, failed and disabled views can be told apart although they share one
// widget.
void ComputeStatusPanel::showPlaceholder(const QString& icon, const QString& text, bool tinted, const QString& name) {
  placeholder_->setObjectName(name);
  core::widgets::styleBox(
      placeholder_, QStringLiteral("lan_card"),
      [tinted](const QWidget* w) {
        return tinted ? lanAlpha(toQColor(ThemeContextX::scheme(w).primaryContainer), 0.18)
                      : toQColor(ThemeContextX::semantic(w).surfaceBase);
      },
      [](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).border); }, 1, 12);
  core::theme::notifyThemeChanged(placeholder_);
  placeholderIcon_->setIcon(icon);
  core::widgets::setPlainText(placeholderText_, text);
  stack_->setCurrentWidget(placeholder_);
  // Without this the stack would keep room for the taller card. It fixes both the minimum and the
  // maximum height, and updateView has to lift both before it shows the card.
  stack_->setFixedHeight(placeholder_->sizeHint().height());
}

// Shows or hides the search box and puts it where the width allows. The same box is moved between
// the layouts, so the typed text survives. searchInRow_ has to name the layout that holds the box
// at the moment, or the wrong one would be asked to release it.
void ComputeStatusPanel::placeSearch(bool visible, bool compact) {
  searchBox_->setVisible(visible);
  // A hidden box is not moved; the comparison below catches up once it is shown again.
  if (!visible) return;
  const bool inRow = !compact;
  if (inRow != searchInRow_) {
    // Moved only when the layout changes between compact and wide.
    if (inRow) {
      compactSearchSlot_->removeWidget(searchBox_);
      // The index is looked up and not fixed, which puts the box right after the header text and
      // before the audit button.
      headerRow_->insertWidget(headerRow_->indexOf(headerText_) + 1, searchBox_);
    } else {
      headerRow_->removeWidget(searchBox_);
      compactSearchSlot_->addWidget(searchBox_);
    }
    searchInRow_ = inRow;
  }
  if (inRow) {
    searchBox_->setFixedWidth(
        static_cast<int>(core::layout::AppLayoutConstraints::proportionalWidth(width(), 0.36, 180, 260)));
  } else {
    // Lifts the fixed width of the wide layout, which had set both limits; the box can then fill
    // its own row.
    searchBox_->setMinimumWidth(0);
    searchBox_->setMaximumWidth(QWIDGETSIZE_MAX);
  }
}

// Refreshes the panel from the providers. All of them are watched before the first return, so the
// set of watched providers is the same whichever page is shown.
void ComputeStatusPanel::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  const auto value = watch(computeStatusProvider);
  const auto peersValue = watch(lanPeersProvider);
  // Peers only supply names and search text, so a failed peer list counts as empty and the nodes
  // show their own names. A failed network status likewise only costs the local label its address.
  const QList<LanPeerInfo> peers =
      peersValue.hasValue() && !peersValue.hasError() ? peersValue.requireValue() : QList<LanPeerInfo>();
  const auto config = watch(lan::lanShareConfigProvider);
  const auto known = lan::knownLanConfig(config);
  const QString displayName = known.has_value() ? known->displayName : QString();
  const auto network = watch(lanNetworkStatusProvider);
  const std::optional<NetworkStatusInfo> networkStatus =
      network.hasValue() && !network.hasError() ? network.valueOrNone() : std::nullopt;
  const QString localLabel = formatLocalLanNodeLabel(displayName, networkStatus, lanTr(this, "lan.local_machine", "本机"));

  // The placeholder is for the first load only. While a reload still holds an earlier value the
  // card stays, and the same goes for an error below.
  if (value.isLoading() && !value.hasValue()) {
    showPlaceholder(QStringLiteral("hourglass_empty"), lanTr(this, "lan.loading", "加载中"), false,
                    QStringLiteral("lan_compute_shimmer"));
    return;
  }
  if (value.hasError() && !value.hasValue()) {
    showPlaceholder(QStringLiteral("cloud_off"), lanTr(this, "lan.compute_unavailable", "算力服务暂不可用"), false,
                    QStringLiteral("lan_compute_offline"));
    return;
  }
  const ComputeStatus status = value.requireValue();
  // With sharing off but a local node reported, the card is still shown, with the "已关闭" status
  // text and a neutral dot.
  if (!status.enabled && !status.localNode) {
    showPlaceholder(QStringLiteral("memory"), lanTr(this, "lan.compute_not_enabled", "算力共享未开启"), true,
                    QStringLiteral("lan_compute_disabled"));
    return;
  }
  stack_->setCurrentWidget(card_);
  // Undoes the fixed height that a placeholder may have set.
  stack_->setMinimumHeight(0);
  stack_->setMaximumHeight(QWIDGETSIZE_MAX);
  const auto online = status.onlineNeighbours();
  QList<ComputeNodeInfo> matching;
  for (const auto& n : online) {
    if (computeNodeMatches(n, peers, searchText_)) matching.append(n);
  }
  const bool on = status.enabled;
  // The flag is captured by value because the dot keeps the function and calls it at later paints.
  dot_->setState(on, [on](const QWidget* w) {
    const auto& s = ThemeContextX::statusVisual(w);
    return toQColor(on ? s.success : s.neutral);
  });
  const QString statusText =
      !on ? lanTr(this, "lan.compute_disabled", "已关闭（前往设置开启）")
      : online.isEmpty()
          ? lanTr(this, "lan.waiting_for_neighbors", "已开启，等待邻居节点")
          : lanTr(this, "lan.remote_compute_nodes", "{count} 个邻居节点在线", {{"count", QString::number(online.size())}});
  statusText_->setText(statusText);
  statusText_->setStyleSheet(QStringLiteral("color: %1;").arg((on ? computeSecondary(this) : computeMuted(this)).name()));
  headerText_->setAccessibleName(title_->text() + QStringLiteral("，") + statusText);  // visible-text-ok: separator
  headerText_->setToolTip(core::widgets::plainToolTip(title_->text() + u'\n' + statusText));
  syncing_->setVisible(on);
  // Matches before online nodes: with 8 neighbours online and 3 of them matching it reads "3/8".
  searchCount_->setText(QString::number(matching.size()) + u'/' + QString::number(online.size()));
  // There is nothing to search while sharing is off or no neighbour is online.
  placeSearch(on && !online.isEmpty(), compact_);

  localTile_->setVisible(status.localNode.has_value());
  if (status.localNode) localTile_->show(*status.localNode, true, localLabel, compact_);
  // The two notices exclude each other: one needs online nodes that the search has all filtered
  // out, the other needs that none is online.
  noMatch_->setVisible(!online.isEmpty() && matching.isEmpty());
  noNodes_->setVisible(online.isEmpty() && on);
  // Tiles are kept by node id, so a node that is still listed keeps its widget and only gets new
  // values. Filling compares with the current compact state, which is why a width change also
  // comes through here. peers is captured by reference, so the function must not be kept beyond
  // this call.
  nodeTiles_->sync(
      matching, [](const ComputeNodeInfo& n) { return n.nodeId; },
      [this](const ComputeNodeInfo&) { return new ComputeNodeTile(this, false); },
      [this, &peers](ComputeNodeTile& tile, const ComputeNodeInfo& n) {
        tile.show(n, false, computeNodeLabel(n, peers), compact_);
      });
  const bool hasPool = !status.modelPool.isEmpty();
  poolCaption_->setVisible(hasPool);
  pool_->setVisible(hasPool);
  // Called for an empty pool too, so the hidden summary does not hold on to models that are gone.
  pool_->setPool(status.modelPool);
  // The list keeps its natural height up to the card's limit and scrolls only beyond it.
  if (auto* content = scroll_->widget()) {
    // Content of 120 pixels gives a minimum of 120 and shows in full; content of 350 gives 200,
    // and the rest is scrolled.
    scroll_->setMinimumHeight(std::min(content->sizeHint().height(), scroll_->maximumHeight()));
  }
}

}  // namespace features::lan_sharing
