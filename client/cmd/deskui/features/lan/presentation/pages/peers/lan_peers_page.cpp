/*
 * Builds the LAN peers page: a bar of actions above one scroll area, which holds the channel's
 * status, the capability cards and the search bar, and under them either the peer directory or the
 * search results. The widgets are built in the constructor and then refilled by updateView, which
 * watches the providers for configuration, peers and search. Input goes the other way: a chip, key
 * or switch calls a provider's notifier, and the page shows the result on its next update. State
 * that no provider holds, such as the directory's view or whether the search is open, asks for
 * that update through scheduleUpdate. Turning the channel on and setting a password run as
 * coroutines that can outlast the page, so they hold it by QPointer and look at it again after a
 * wait.
 */
#include "features/lan/presentation/pages/peers/lan_peers_page.h"
#include "core/theme/spacing.h"
#include "core/widgets/plain_text.h"

#include "core/async/clock.h"
#include "core/async/event_loop.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/pointer_tap.h"
#include "core/widgets/design_text.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/wrap_layout.h"
#include "features/lan/domain/config/lan_share_config.h"
#include "features/lan/domain/lan_peers_providers.h"
#include "features/lan/domain/peer_directory_paging.h"
#include "features/lan/presentation/lan_navigation.h"
#include "features/lan/presentation/lan_password_prompt.h"
#include "features/lan/presentation/pages/peers/lan_peer_actions.h"
#include "features/lan/presentation/pages/peers/peer_directory_list.h"
#include "features/lan/presentation/widgets/compute/compute_status_panel.h"
#include "features/lan/presentation/widgets/lan_setup_prompt.h"
#include "features/lan/presentation/widgets/lan_visuals.h"
#include "features/lan/presentation/widgets/p2p_status_panel.h"
#include "features/lan/presentation/widgets/space_capability_policy_panel.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QCoreApplication>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::lan_sharing {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// Handed to the icons as a function instead of a finished colour, so the colour is worked out from
// the scheme of the widget it is given.
QColor pageVariant(const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); }

// What sets one card apart from the others. The capability gives the card its label and, except on
// the card for all peers, the number of peers to count; the detail key and its fallback are the
// card's third line.
struct MetricSpec {
  LanPeerView view;
  LanServiceCapabilityType capability;
  const char* icon;
  const char* detailKey;
  const char* detailFallback;
};

// The constructor makes one card for each row, in this order, and updateOverview pairs
// metricCards_[i] with row i again, so the two must keep the same length and order. The first row
// has no detail text because its third line depends on whether the channel is on. A row with a new
// view also needs its colour in metricAccent, or it gets the neutral one.
const MetricSpec kMetricSpecs[] = {
    {LanPeerView::all, LanServiceCapabilityType::channel, "lan", "", ""},
    {LanPeerView::fileSharing, LanServiceCapabilityType::fileSharing, "folder_shared", "lan.capability.file_sharing_detail",
     "远端目录浏览与文件传输"},
    {LanPeerView::compute, LanServiceCapabilityType::compute, "memory", "lan.capability.compute_detail",
     "仅调度已运行的 LAN 模型"},
    {LanPeerView::kbSearch, LanServiceCapabilityType::kbSearch, "manage_search", "lan.capability.kb_search_detail",
     "节点授权后开放检索能力"},
    {LanPeerView::analysisAssetSync, LanServiceCapabilityType::analysisAssetSync, "sync",
     "lan.capability.analysis_asset_sync_detail", "词典、实体、关系与依存规则资产"},
};

// Only the card for all peers looks at enabled here: it stands for the channel itself, so it turns
// neutral when the channel is off. The other cards have one accent each, and whether that accent
// is used at all is decided by the card's active state.
QColor metricAccent(const QWidget* w, LanPeerView view, bool enabled) {
  const auto& s = ThemeContextX::statusVisual(w);
  const auto& scheme = ThemeContextX::scheme(w);
  switch (view) {
    case LanPeerView::all:
      return toQColor(enabled ? s.success : s.neutral);
    case LanPeerView::fileSharing:
      return toQColor(s.success);
    case LanPeerView::compute:
      return toQColor(scheme.secondary);
    case LanPeerView::kbSearch:
      return toQColor(s.info);
    case LanPeerView::analysisAssetSync:
      // A tertiary colour of 0 counts as not given by the scheme, and the secondary colour takes
      // its place. This card then has the same accent as the compute card.
      return toQColor(scheme.tertiary != 0 ? scheme.tertiary : scheme.secondary);
  }
  // Reached by a view that has no case above.
  return toQColor(s.neutral);
}

}  // namespace

// One card of the overview: a button that selects its view.
class CapabilityMetricCard final : public QFrame {
 public:
  // Sets up the parts with empty texts; show() fills them. The tap handler may be empty, and each
  // way of pressing the card (accessibility, pointer, keyboard) checks for that before calling it.
  CapabilityMetricCard(LanPeerView view, const QString& icon, std::function<void()> onTap, QWidget* parent)
      : QFrame(parent), view_(view), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("lan_capability_metric_") + lanPeerViewName(view));
    core::widgets::setAccessiblePress(this, [this] {
      if (onTap_) onTap_();
    });
    // A plain frame takes no focus. Without this the card could not be reached with Tab, and
    // keyPressEvent would get no keys.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(72);
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::md));
    column->setSpacing(1);
    // Shared by the icon and the label. It reads active_ and enabled_ each time it is asked, not
    // once here, so after a change of these fields both widgets must be drawn again, as show()
    // does at its end.
    const LanColorOf tone = [this](const QWidget* w) {
      return active_ ? metricAccent(w, view_, enabled_) : toQColor(ThemeContextX::semantic(w).textSecondary);
    };
    auto* top = new QHBoxLayout;
    top->setSpacing(Spacing::sm);
    icon_ = lanIcon(this, icon, 16, tone);
    top->addWidget(icon_);
    label_ = new core::widgets::ElidedText(QString(), this);
    label_->setMaxLines(1);
    label_->setTextRole(core::theme::TextRole::labelMedium);
    label_->setColorOf(tone);
    top->addWidget(label_, 1);
    column->addLayout(top);
    value_ = new core::widgets::ElidedText(QString(), this);
    value_->setMaxLines(1);
    value_->setTextRole(core::theme::TextRole::titleSmall);
    column->addWidget(value_);
    detail_ = new core::widgets::ElidedText(QString(), this);
    detail_->setMaxLines(1);
    detail_->setTextRole(core::theme::TextRole::bodySmall);
    detail_->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textMuted); });
    column->addWidget(detail_);
    core::theme::onThemeChange(this, [this] { restyle(); });
  }

  // Runs on each update of the page, so it writes a text only where it differs and leaves the
  // style alone if the state is the same. The name hides QWidget::show() for this class: through a
  // card pointer, visibility has to be set with setVisible.
  void show(const QString& label, const QString& value, const QString& detail, bool active, bool selected, bool enabled,
            const QString& semantics) {
    setAccessibleName(semantics);
    if (label_->text() != label) label_->setText(label);
    if (value_->text() != value) value_->setText(value);
    if (detail_->text() != detail) detail_->setText(detail);
    setProperty("selected", selected);
    // The style sheet is checked too because a card's first state can equal the initial fields:
    // with the channel off, an unselected card gets false, false, false. Without that check such a
    // card would return here even if it had not been styled yet.
    if (active == active_ && selected == selected_ && enabled == enabled_ && !styleSheet().isEmpty()) return;
    active_ = active;
    selected_ = selected;
    enabled_ = enabled;
    // The fields must be set before this point, since restyle() and the tone function take their
    // colours from them.
    restyle();
    icon_->refresh();
    label_->update();
  }

 protected:
  // A press that the pointer helper does not take goes to the base class, which leaves it
  // unaccepted, so a parent can still handle it.
  void mousePressEvent(QMouseEvent* event) override {
    if (!onTap_ || !pointer_.press(*this, *event)) QFrame::mousePressEvent(event);
  }
  // The tap happens on release, and just when the helper confirms that the release completes its
  // press.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (!onTap_ || !pointer_.release(*this, *event)) {
      QFrame::mouseReleaseEvent(event);
      return;
    }
    onTap_();
  }
  // Gives the frame the keys of a button; Key_Enter is the one on the keypad. Other keys go on to
  // the base class, so parents still receive them.
  void keyPressEvent(QKeyEvent* event) override {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && onTap_) {
      onTap_();
      return;
    }
    QFrame::keyPressEvent(event);
  }

 private:
  // Colour tells active from inactive and strength tells selected from unselected. An active,
  // selected card has its accent at 0.18 as fill and a 2px border at 0.9; an inactive, unselected
  // one has neutral at 0.06 and a 1px border at 0.25. The rule is tied to the object name so that
  // it does not reach the texts inside, and HexArgb is needed because the plain colour name would
  // drop the alpha.
  void restyle() {
    const QColor accent = metricAccent(this, view_, enabled_);
    const QColor neutral = toQColor(ThemeContextX::statusVisual(this).neutral);
    const QColor fill = active_ ? lanAlpha(accent, selected_ ? 0.18 : 0.07) : lanAlpha(neutral, selected_ ? 0.16 : 0.06);
    const QColor border = lanAlpha(active_ ? accent : neutral, selected_ ? 0.9 : 0.25);
    setStyleSheet(QStringLiteral("#%1 { background: %2; border: %3px solid %4; border-radius: 12px; }")
                      .arg(objectName(), fill.name(QColor::HexArgb), QString::number(selected_ ? 2 : 1),
                           border.name(QColor::HexArgb)));
  }

  LanPeerView view_;
  std::function<void()> onTap_;
  core::widgets::PointerTap pointer_;
  core::widgets::ThemedIcon* icon_;
  core::widgets::ElidedText* label_;
  core::widgets::ElidedText* value_;
  core::widgets::ElidedText* detail_;
  // The state last given to show(): compared there to skip needless styling, and read by restyle()
  // and the tone function.
  bool active_ = false;
  bool selected_ = false;
  bool enabled_ = false;
};

// One peer found by the search: a card that opens the peer's information.
class PeerSearchResultCard final : public QPushButton {
 public:
  // A button with its own layout in place of a button text: avatar, then name with badge, ID and
  // capabilities, then the chevron. The parts that depend on the peer start empty or hidden and
  // are filled by show().
  PeerSearchResultCard(std::function<void(const LanPeerInfo&)> onOpen, QWidget* parent)
      : QPushButton(parent), onOpen_(std::move(onOpen)) {
    setObjectName(QStringLiteral("lan_search_result"));
    setProperty("variant", QStringLiteral("text"));
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(64);
    core::widgets::styleBox(
        this, QStringLiteral("lan_card"),
        [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).surfaceContainerLow); },
        [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).outlineVariant); }, 1, 12);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::md));
    row->setSpacing(Spacing::lg);
    avatar_ = new QLabel(this);
    avatar_->setFixedSize(36, 36);
    avatar_->setAlignment(Qt::AlignCenter);
    // The avatar is a finished pixmap with its colours drawn in, so it has to be painted again
    // when the theme changes.
    core::theme::onThemeChange(avatar_, [this] { paintAvatar(); });
    row->addWidget(avatar_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Spacing::xxs);
    auto* nameLine = new QHBoxLayout;
    name_ = new core::widgets::ElidedText(QString(), this);
    name_->setMaxLines(1);
    name_->setTextRole(core::theme::TextRole::labelLarge);
    nameLine->addWidget(name_, 1);
    knowledge_ = new LanBadge(QString(), [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).info); }, 72,
                              this, QStringLiteral("local_library"));
    knowledge_->hide();
    nameLine->addWidget(knowledge_);
    texts->addLayout(nameLine);
    id_ = new core::widgets::ElidedText(QString(), this);
    id_->setMaxLines(1);
    id_->setTextRole(core::theme::TextRole::bodySmall);
    id_->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).neutral); });
    texts->addWidget(id_);
    capabilities_ = new core::widgets::ElidedText(QString(), this);
    capabilities_->setMaxLines(1);
    capabilities_->setTextRole(core::theme::TextRole::bodySmall);
    capabilities_->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).info); });
    capabilities_->hide();
    texts->addWidget(capabilities_);
    row->addLayout(texts, 1);
    chevron_ = lanIcon(this, QStringLiteral("chevron_right"), 20, pageVariant);
    chevron_->hide();
    row->addWidget(chevron_);
    // Lets a click on the name, badge or avatar reach the button under it. The loop covers the
    // children that exist now, nested ones included, so it must stay after the last part is added;
    // a widget added later would need the attribute set on its own.
    for (auto* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // peer_ is read at the moment of the click, so a card that has been refilled opens the peer it
    // shows now. Offline peers can be opened too, although they have no chevron.
    connect(this, &QPushButton::clicked, this, [this] {
      if (onOpen_) onOpen_(peer_);
    });
  }

  // Fills the card for a peer and can be called again for newer data or another peer. As in the
  // metric card, the name hides QWidget::show().
  void show(const LanPeerInfo& peer) {
    // Compared before peer_ is overwritten, or the two would be equal each time. The null pixmap
    // covers the first call, where the peer's online flag may match that of the default peer_
    // although nothing has been painted yet.
    const bool onlineChanged = peer.online != peer_.online || avatar_->pixmap().isNull();
    peer_ = peer;
    setAccessibleName(peer.displayNameWithAddress());
    name_->setText(peer.displayNameWithAddress());
    // With an empty list the badge is hidden and keeps its old text, so the text has to be set
    // again whenever the badge is shown. Three knowledge bases read as "3 KB".
    knowledge_->setVisible(!peer.knowledgeBases.isEmpty());
    if (!peer.knowledgeBases.isEmpty()) {
      knowledge_->setText(QString::number(peer.knowledgeBases.size()) + QStringLiteral(" KB"));  // visible-text-ok: unit
    }
    id_->setText(QStringLiteral("ID ") + peer.peerId);  // visible-text-ok: identifier label
    const QString capabilities = serviceCapabilitiesText(this, peer);
    capabilities_->setVisible(!capabilities.isEmpty());
    capabilities_->setText(capabilities);
    chevron_->setVisible(peer.online);
    if (onlineChanged) paintAvatar();
  }

 private:
  // Takes the online flag from peer_, so show() must store the new peer first. The radius of 18 is
  // half the label's fixed side of 36, which makes the background a circle; the pixel ratio keeps
  // the 20 pixel icon sharp on scaled screens.
  void paintAvatar() {
    const bool online = peer_.online;
    const auto& s = ThemeContextX::statusVisual(avatar_);
    avatar_->setStyleSheet(QStringLiteral("background: %1; border-radius: 18px;")
                               .arg(toQColor(online ? s.successBackground : s.neutralBackground).name(QColor::HexArgb)));
    avatar_->setPixmap(core::theme::MaterialIcons::pixmap(QStringLiteral("computer"), 20,
                                                          toQColor(online ? s.success : s.neutral), avatar_->devicePixelRatioF()));
  }

  std::function<void(const LanPeerInfo&)> onOpen_;
  // The card's own copy, needed after show() has returned: by the click handler and by repaints on
  // a theme change.
  LanPeerInfo peer_;
  QLabel* avatar_;
  core::widgets::ElidedText* name_;
  LanBadge* knowledge_;
  core::widgets::ElidedText* id_;
  core::widgets::ElidedText* capabilities_;
  core::widgets::ThemedIcon* chevron_;
};

namespace {

// The chip can be checked but does not uncheck its neighbour; the button group in buildSearchBar
// does that. Its text is set there as well, so that it follows the language.
QPushButton* modeChip(QWidget* parent, const QString& name) {
  auto* chip = new QPushButton(parent);
  chip->setObjectName(name);
  chip->setCheckable(true);
  chip->setAutoDefault(false);
  chip->setCursor(Qt::PointingHandCursor);
  chip->setProperty("variant", QStringLiteral("chip"));
  return chip;
}

// After enabling the channel the node agent needs a moment before peers show.
QCoro::Task<void> refreshAfterEnabling(QPointer<LanPeersPage> page) {
  co_await core::async::delay(core::async::Duration(1000));
  // The page may have been closed during the delay. The pointer is a by-value parameter, so it
  // lives in the coroutine's own frame and turns null when the page is destroyed.
  if (page) LanPeerActions::refreshAll(page);
}

}  // namespace

// Several members start without a parent here: the header's content, the results area, the
// directory and the status layout. They get their owner in the body, when they are put into a
// layout, a stack or a scroll area. Those set to null are made by buildBar and buildSearchBar, so
// nothing may use them before these calls.
LanPeersPage::LanPeersPage(QWidget* parent)
    : ConsumerWidget(parent),
      bar_(new LanPageBar(this)),
      searchToggle_(nullptr),
      header_(new QScrollArea(this)),
      headerContent_(new QWidget),
      statusSlot_(new QVBoxLayout),
      overview_(new QWidget(headerContent_)),
      overviewFlow_(new core::widgets::WrapLayout(overview_, 10, 10)),
      policy_(new SpaceCapabilityPolicyPanel(headerContent_)),
      searchBar_(new QFrame(headerContent_)),
      modeLocal_(nullptr),
      modeNetwork_(nullptr),
      modeHint_(nullptr),
      searchField_(nullptr),
      searchError_(nullptr),
      compute_(new ComputeStatusPanel(headerContent_)),
      p2pHolder_(new QWidget(headerContent_)),
      p2p_(new P2PStatusPanel(p2pHolder_)),
      bodyStack_(new QStackedWidget(this)),
      results_(new QScrollArea),
      directory_(new PeerDirectoryList) {
  setObjectName(QStringLiteral("lan_peers_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  buildBar();
  column->addWidget(bar_);

  auto* headerColumn = new QVBoxLayout(headerContent_);
  headerColumn->setContentsMargins(Spacing::xxl, Spacing::xs, Spacing::xxl, Spacing::md);
  headerColumn->setSpacing(Spacing::lg);
  statusSlot_->setSpacing(Spacing::md);
  // A layout of its own for the status row, so that the setup prompt, made much later, can simply
  // be appended and still stands directly under the status and above the cards.
  headerColumn->addLayout(statusSlot_);
  buildStatusBar();
  overviewFlow_->setContentsMargins(Insets::none);
  QPointer<LanPeersPage> self(this);
  for (const auto& spec : kMetricSpecs) {
    const auto view = spec.view;
    auto* card = new CapabilityMetricCard(view, QString::fromLatin1(spec.icon), [self, view] {
      // The tap marks no card by itself. It changes the directory's view, and the next update
      // reads that view back and marks the card that matches.
      if (self) self->directory_->selectView(view);
    }, overview_);
    overviewFlow_->addWidget(card);
    metricCards_.append(card);
  }
  headerColumn->addWidget(overview_);
  headerColumn->addWidget(policy_);
  buildSearchBar();
  headerColumn->addWidget(searchBar_);
  headerColumn->addWidget(compute_);
  // The holder follows the view; the panel inside hides itself while it has nothing to show.
  auto* p2pColumn = new QVBoxLayout(p2pHolder_);
  p2pColumn->setContentsMargins(Insets::none);
  p2p_->setParent(p2pHolder_);
  p2pColumn->addWidget(p2p_);
  headerColumn->addWidget(p2pHolder_);
  // One scroll area for the whole page: the header at its full height, then the peer directory or
  // the search results as high as the view, so that once the header scrolls away the list fills it.
  auto* pageContent = new QWidget;
  pageContent->setObjectName(QStringLiteral("lan_peers_content"));
  auto* pageColumn = new QVBoxLayout(pageContent);
  pageColumn->setContentsMargins(Insets::none);
  pageColumn->setSpacing(Spacing::none);
  headerContent_->setObjectName(QStringLiteral("lan_peers_header"));
  headerContent_->setParent(pageContent);
  pageColumn->addWidget(headerContent_);
  header_->setObjectName(QStringLiteral("lan_peers_scroll"));
  header_->setFrameShape(QFrame::NoFrame);
  // The content takes the width of the viewport and is as high as its layout asks: the header plus
  // the fixed height that layoutHeader gives the list. Whatever exceeds the viewport is scrolled.
  header_->setWidgetResizable(true);
  header_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  header_->viewport()->setAutoFillBackground(false);
  // The viewport's size sets the height of the list, and a resize of the viewport does not have to
  // be a resize of the page, so resizeEvent alone would not do.
  header_->viewport()->installEventFilter(this);
  overview_->installEventFilter(this);
  column->addWidget(header_, 1);

  results_->setObjectName(QStringLiteral("lan_peer_search_results"));
  results_->setFrameShape(QFrame::NoFrame);
  results_->setWidgetResizable(true);
  results_->viewport()->setAutoFillBackground(false);
  auto* directoryHolder = new QWidget;
  auto* directoryColumn = new QVBoxLayout(directoryHolder);
  directoryColumn->setContentsMargins(Spacing::xxl, Spacing::xs, Spacing::xxl, Spacing::lg);
  directoryColumn->addWidget(directory_);
  // The directory is index 0 and the results are index 1; updateSearch switches between them by
  // these numbers. Both must be in the stack before the loop further down installs the wheel
  // filter, as it finds just the scroll areas that are already there.
  bodyStack_->addWidget(directoryHolder);
  bodyStack_->addWidget(results_);
  buildResults();
  bodyStack_->setParent(pageContent);
  pageColumn->addWidget(bodyStack_);
  header_->setWidget(pageContent);
  // A wheel over the list moves the page first until the list is wholly in view.
  for (auto* area : bodyStack_->findChildren<QAbstractScrollArea*>()) area->viewport()->installEventFilter(this);
  // The selected view belongs to the directory and not to a watched provider, so without this
  // connection the cards and the panels would stay on the old view.
  connect(directory_, &PeerDirectoryList::viewChanged, this, [this] { scheduleUpdate(); });
  // Comes last because it uses the toggle, the search bar and the field, which buildBar and
  // buildSearchBar have made by now. It also asks for an update.
  setSearchOpen(false);
}

// The search toggle is kept as a member because setSearchOpen changes its icon. The other buttons
// are needed just here, by their connections and by the function that sets their texts.
void LanPeersPage::buildBar() {
  searchToggle_ = core::widgets::themedIconButton(bar_, QStringLiteral("lan_search_toggle"), QStringLiteral("search"),
                                                  22, pageVariant);
  auto* topology = core::widgets::themedIconButton(bar_, QStringLiteral("lan_topology_open_page"),
                                                   QStringLiteral("account_tree"), 22, pageVariant);
  auto* shares = core::widgets::themedIconButton(bar_, QStringLiteral("lan_manage_shares"),
                                                 QStringLiteral("folder_shared"), 22, pageVariant);
  auto* access = core::widgets::themedIconButton(bar_, QStringLiteral("lan-access-control-manage"),
                                                 QStringLiteral("admin_panel_settings"), 22, pageVariant);
  auto* refresh =
      core::widgets::themedIconButton(bar_, QStringLiteral("lan_refresh"), QStringLiteral("refresh"), 22, pageVariant);
  for (auto* b : {searchToggle_, topology, shares, access, refresh}) bar_->addAction(b);
  connect(searchToggle_, &QToolButton::clicked, this, [this] { setSearchOpen(!searchOpen_); });
  connect(topology, &QToolButton::clicked, this, [this] { lanPush(this, QString::fromLatin1(kLanTopologyPath)); });
  connect(shares, &QToolButton::clicked, this, [this] { lanPush(this, QString::fromLatin1(kLanLocalSharesPath)); });
  connect(access, &QToolButton::clicked, this, [this] { lanPush(this, QString::fromLatin1(kLanAccessControlPath)); });
  connect(refresh, &QToolButton::clicked, this, [this] { LanPeerActions::refreshAll(this); });
  // The names are set in here rather than when the buttons are made, so that a change of language
  // reaches them. The buttons are captured as plain pointers, which fits because the function is
  // tied to the bar they sit on.
  core::i18n::followTexts(bar_, [this, topology, shares, access, refresh](const auto&) {
    bar_->setTitle(lanTr(this, "lan.title", "LAN 通道"));
    core::widgets::setTipAndName(searchToggle_, lanTr(this, "lan.search_node", "搜索节点"));
    core::widgets::setTipAndName(topology, lanTr(this, "lan.open_topology_full", "独立打开拓扑图"));
    core::widgets::setTipAndName(shares, lanTr(this, "lan.manage_shares", "管理本机共享"));
    core::widgets::setTipAndName(access, lanTr(this, "lan.access_control_title", "黑白名单管理"));
    core::widgets::setTipAndName(refresh, lanTr(this, "lan.refresh", "刷新"));
  });
}

// Makes the row of modes, the field and the error line. The controls write to the search provider
// and do not change each other; which chip is checked, the placeholder, the leading icon and the
// error come back from the provider in updateSearch.
void LanPeersPage::buildSearchBar() {
  searchBar_->setObjectName(QStringLiteral("lan_search_bar"));
  core::widgets::styleBox(
      static_cast<QFrame*>(searchBar_), QStringLiteral("lan_card"),
      [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).surfaceContainerLow); },
      [](const QWidget*) { return QColor(Qt::transparent); }, 0, 12);
  auto* column = new QVBoxLayout(searchBar_);
  column->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
  column->setSpacing(Spacing::md);
  auto* modes = new QHBoxLayout;
  modes->setSpacing(Spacing::md);
  auto* modeLabel = new QLabel(searchBar_);
  core::theme::setTextRole(modeLabel, core::theme::TextRole::labelMedium);
  modes->addWidget(modeLabel);
  modeLocal_ = modeChip(searchBar_, QStringLiteral("lan_search_mode_local"));
  modeNetwork_ = modeChip(searchBar_, QStringLiteral("lan_search_mode_network"));
  // A button group is exclusive by default, so checking one chip unchecks the other. The ids 0 and
  // 1 are what the handler below turns into the local and the network mode.
  auto* group = new QButtonGroup(searchBar_);
  group->addButton(modeLocal_, 0);
  group->addButton(modeNetwork_, 1);
  modes->addWidget(modeLocal_);
  modes->addWidget(modeNetwork_);
  modeHint_ = lanIcon(searchBar_, QStringLiteral("info_outline"), 16, pageVariant);
  modeHint_->setObjectName(QStringLiteral("lan_search_network_hint"));
  // The hint exists for its tooltip, and a widget that lets mouse events through would not get the
  // hover that opens it.
  modeHint_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  modes->addWidget(modeHint_);
  modes->addStretch(1);
  column->addLayout(modes);
  // idClicked reports clicks by the user and not setChecked, so when updateSearch checks a chip
  // the mode is not written back to the provider.
  connect(group, &QButtonGroup::idClicked, this, [this](int id) {
    if (auto* s = scope()) s->read(peerSearchProvider.notifier()).setMode(id == 1 ? PeerSearchMode::network : PeerSearchMode::local);
  });
  searchField_ = new QLineEdit(searchBar_);
  searchField_->setObjectName(QStringLiteral("lan_peer_search_field"));
  // Not kept as a member: updateSearch finds this action by its object name to set the icon and
  // text, so the name must be the same in both places.
  auto* leading = new QAction(searchField_);
  leading->setObjectName(QStringLiteral("lan_peer_search_leading"));
  searchField_->addAction(leading, QLineEdit::LeadingPosition);
  auto* clear = new QAction(searchField_);
  clear->setObjectName(QStringLiteral("lan_peer_search_clear"));
  clear->setVisible(false);
  searchField_->addAction(clear, QLineEdit::TrailingPosition);
  // The icon is drawn in a fixed colour and must be made again for each theme.
  core::theme::onThemeChange(searchField_, [this, clear] {
    clear->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("close"), pageVariant(searchField_), 16));
  });
  connect(searchField_, &QLineEdit::textChanged, this, [clear](const QString& text) { clear->setVisible(!text.isEmpty()); });
  // Both steps are needed: emptying the field starts no search and leaves the provider alone, so
  // the old results would stay on the page.
  connect(clear, &QAction::triggered, this, [this] {
    searchField_->clear();
    if (auto* s = scope()) s->read(peerSearchProvider.notifier()).clear();
  });
  // A search starts with Return and not while typing; textChanged does no more than show or hide
  // the clear button.
  connect(searchField_, &QLineEdit::returnPressed, this, [this] {
    if (auto* s = scope()) s->read(peerSearchProvider.notifier()).search(searchField_->text());
  });
  column->addWidget(searchField_);
  searchError_ = core::widgets::plainLabel({}, searchBar_);
  searchError_->setObjectName(QStringLiteral("lan_peer_search_error"));
  searchError_->setWordWrap(true);
  core::theme::setTextRole(searchError_, core::theme::TextRole::bodySmall);
  searchError_->hide();
  column->addWidget(searchError_);
  core::i18n::followTexts(searchBar_, [this, modeLabel, clear](const auto&) {
    modeLabel->setText(lanTr(this, "lan.search_mode_label", "搜索模式："));
    modeLocal_->setText(lanTr(this, "lan.search_local", "本地缓存"));
    modeNetwork_->setText(lanTr(this, "lan.search_network", "网络直连"));
    modeHint_->setToolTip(core::widgets::plainToolTip(lanTr(this, "lan.network_mode_hint", "网络直连模式：输入 IP:Port\n将发起完整安全握手后连接节点")));
    clear->setText(lanTr(this, "lan.clear", "清除"));
    clear->setToolTip(core::widgets::plainToolTip(clear->text()));
  });
}

// Closing also empties the field and the provider's search, so that the next opening starts afresh
// instead of with old results or an old error. scope() can be null, and then the provider's part
// is skipped.
void LanPeersPage::setSearchOpen(bool open) {
  searchOpen_ = open;
  searchBar_->setVisible(open);
  searchToggle_->setIconSize(QSize(22, 22));
  core::widgets::setThemedIcon(searchToggle_, open ? QStringLiteral("search_off") : QStringLiteral("search"),
                               pageVariant, 22);
  if (open) {
    searchField_->setFocus(Qt::OtherFocusReason);
  } else {
    searchField_->clear();
    if (auto* s = scope()) s->read(peerSearchProvider.notifier()).clear();
  }
  // searchOpen_ is a plain field of the page, so the switch between results and directory happens
  // only if an update is asked for.
  scheduleUpdate();
}

void LanPeersPage::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  scheduleUpdate();
}

void LanPeersPage::layoutHeader() {
  // The list below the header is as high as the page's view (and never lower than a few rows).
  const int view = header_->viewport()->height();
  // With a minimum of, say, 300, a viewport 700 high gives a list of 700, and one of 200 gives a
  // list of 300, which then has to be scrolled into view.
  const int body = std::max(kLanPeersBodyMinHeight, view);
  // Both limits are compared so that an unchanged height causes no new layout; this runs on each
  // update as well as on each resize of the viewport.
  if (bodyStack_->minimumHeight() != body || bodyStack_->maximumHeight() != body) bodyStack_->setFixedHeight(body);
}

// Gives the cards one common width and leaves their arrangement in rows to the wrap layout.
void LanPeersPage::layoutOverview() {
  // While the overview has no width of its own, it is worked out from the viewport less the header
  // column's left and right margins, both xxl.
  const int width = overview_->width() > 0 ? overview_->width() : header_->viewport()->width() - 2 * Spacing::xxl;
  // The cast drops the fraction: 233.7 becomes 233. Rounding up could make a row of cards a little
  // wider than the overview and push the last card to the next row.
  const int cardWidth = static_cast<int>(capabilityMetricWidth(width));
  for (auto* card : std::as_const(metricCards_)) {
    if (card->minimumWidth() != cardWidth || card->maximumWidth() != cardWidth) card->setFixedWidth(cardWidth);
  }
}

// Serves three kinds of watched widgets: the page's viewport, the overview and the viewports of
// the scroll areas in the stack. Resizes are noted and passed on; a wheel event is the one thing
// it may consume.
bool LanPeersPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == header_->viewport() && event->type() == QEvent::Resize) {
    layoutHeader();
  } else if (watched == overview_ && event->type() == QEvent::Resize) {
    // The cards follow the overview's own width: a scroll bar that comes or goes changes it.
    layoutOverview();
  } else if (event->type() == QEvent::Wheel && watched != header_->viewport()) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    auto* page = header_->verticalScrollBar();
    // A negative delta scrolls down. With the page at 120 of 300 the page moves; at 300 it is at
    // its end and the list gets the wheel. Scrolling up is left to the list first.
    if (wheel->angleDelta().y() < 0 && page->value() < page->maximum()) {
      // The page's viewport has this same filter, so the forwarded event passes through here once
      // more; the check against header_->viewport() above keeps it from being sent on without end.
      // Returning true stops the list from scrolling by the same step.
      QCoreApplication::sendEvent(header_->viewport(), event);
      return true;
    }
  }
  return ConsumerWidget::eventFilter(watched, event);
}

// Turns the channel off, or on with the password already set, or on with one asked for now. The
// parts after a wait check the page again, as it can be closed while the change or the dialog is
// open.
QCoro::Task<void> LanPeersPage::switchChannel(bool on) {
  QPointer<LanPeersPage> self(this);
  auto* s = scope();
  if (s == nullptr) co_return;
  auto& config = s->read(lan::lanShareConfigProvider.notifier());
  if (!on) {
    // Handled before the configuration is looked at: turning off needs no password, so it can be
    // tried even when the configuration could not be read.
    const auto failure = co_await config.toggle(QStringLiteral("enabled"), false);
    if (self && self->scope() != nullptr) lan::tellLanChangeOutcome(*self->scope(), failure);
    co_return;
  }
  const auto known = lan::knownLanConfig(s->read(lan::lanShareConfigProvider));
  if (!known) {
    // Not read: whether a password is set is not known, so none is asked for.
    scheduleUpdate();
    co_return;
  }
  std::optional<core::feedback::CaughtFailure> failure;
  // Filled just when the channel is turned on together with a new password; on the other path it
  // stays empty. It is passed on along with the failure, and the two together are what the user is
  // told.
  QString success;
  if (known->hasPassword) {
    failure = co_await config.toggle(QStringLiteral("enabled"), true);
  } else {
    const auto password = co_await askLanPassword(this, false);
    if (!self) co_return;
    // A cancelled dialog and an empty password are treated alike: nothing is written.
    if (!password || password->isEmpty() || self->scope() == nullptr) {
      self->scheduleUpdate();  // the switch goes back to off
      co_return;
    }
    // Read again: the page's scope outlives the dialog, its holder is looked up anew.
    failure = co_await self->scope()->read(lan::lanShareConfigProvider.notifier()).enableWithPassword(*password);
    // The page is checked again because enabling was another wait; the text needs its scope for
    // the current language.
    if (self && self->scope() != nullptr) {
      success = lan::lanChannelOnWithPasswordText(self->scope()->read(core::i18n::effectiveI18nProvider));
    }
  }
  if (!self) co_return;
  if (self->scope() != nullptr) lan::tellLanChangeOutcome(*self->scope(), failure, success);
  // Not awaited. A QCoro task starts at once and goes on when the returned object is dropped, so
  // this method ends here while the delay still runs.
  refreshAfterEnabling(self);
}

// Puts the parts of all three states into one row; updateStatusBar shows those of the current
// state and hides the rest. The colour functions read statusKind_ and channelEnabled_ when they
// are called, so a change of these fields has no effect on the colours until the theme functions
// are run again.
void LanPeersPage::buildStatusBar() {
  status_ = new QFrame(headerContent_);
  status_->setObjectName(QStringLiteral("lan_status"));
  core::widgets::setAccessibleRole(status_, QAccessible::StatusBar);
  // 0: loading, 1: failed, 2: read; the channel's state picks the colours of the last.
  core::widgets::styleBox(
      status_, QStringLiteral("lan_card"),
      [this](const QWidget* w) {
        if (statusKind_ == 1) return toQColor(ThemeContextX::statusVisual(w).errorBackground);
        if (statusKind_ == 2) {
          return channelEnabled_ ? toQColor(ThemeContextX::statusVisual(w).successBackground)
                                 : toQColor(ThemeContextX::semantic(w).surfaceMuted);
        }
        return QColor(Qt::transparent);
      },
      [](const QWidget*) { return QColor(Qt::transparent); }, 0, 10);
  auto* row = new QHBoxLayout(status_);
  row->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::md));
  row->setSpacing(Spacing::mdPlus);
  statusBusy_ = thinBusyBar(status_);
  row->addWidget(statusBusy_, 1);
  statusErrorIcon_ = lanIcon(status_, QStringLiteral("error_outline"), 20,
                             [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); });
  row->addWidget(statusErrorIcon_);
  statusErrorText_ = new QLabel(status_);
  statusErrorText_->setWordWrap(true);
  row->addWidget(statusErrorText_, 1);
  statusRetry_ = new QPushButton(status_);
  statusRetry_->setObjectName(QStringLiteral("lan_status_retry"));
  statusRetry_->setProperty("variant", QStringLiteral("text"));
  statusRetry_->setAutoDefault(false);
  connect(statusRetry_, &QPushButton::clicked, this, [this] {
    if (auto* s = scope()) s->read(lan::lanShareConfigProvider.notifier()).refresh();
  });
  row->addWidget(statusRetry_);
  channelIcon_ = lanIcon(status_, QStringLiteral("portable_wifi_off"), 22, [this](const QWidget* w) {
    const auto& s = ThemeContextX::statusVisual(w);
    return toQColor(channelEnabled_ ? s.success : s.neutral);
  });
  row->addWidget(channelIcon_);
  statusText_ = new QLabel(status_);
  statusText_->setObjectName(QStringLiteral("lan_status_text"));
  core::theme::setTextRole(statusText_, core::theme::TextRole::labelLarge);
  // The colour depends on the channel as well as on the theme, so this also has to run when the
  // channel is switched; the notification in updateStatusBar is there for that.
  core::theme::onThemeChange(statusText_, [this] {
    statusText_->setStyleSheet(QStringLiteral("color: %1;").arg(
        channelEnabled_ ? toQColor(ThemeContextX::statusVisual(statusText_).success).name()
                        : toQColor(ThemeContextX::semantic(statusText_).textSecondary).name()));
  });
  row->addWidget(statusText_, 1);
  channelSwitch_ = new LanSwitch(status_);
  channelSwitch_->setObjectName(QStringLiteral("lan_channel_switch"));
  QPointer<LanPeersPage> self(this);
  channelSwitch_->setWrite([self](bool on) {
    if (!self) return;
    // Not awaited: it runs up to its first wait and returns, so the lines below read the store
    // while the change may still be under way.
    self->switchChannel(on);
    // The configuration's store shows what the user set at once (off, or on over a password set).
    if (auto* container = self->scope()) {
      // If the configuration is not known, the switch is left as it is. While a password is still
      // being asked for, the store reads off, and so does the switch, although the user has just
      // pressed it.
      if (const auto shown = lan::knownLanConfig(container->read(lan::lanShareConfigProvider))) {
        self->channelSwitch_->setShown(shown->enabled);
      }
    }
  });
  row->addWidget(channelSwitch_);
  statusSlot_->addWidget(status_);
  core::i18n::followTexts(status_, [this](const auto&) {
    statusRetry_->setText(lanTr(this, "lan.retry", "重试"));
    channelSwitch_->setAccessibleName(lanTr(this, "lan.title", "LAN 通道"));
    // The prompt takes its texts when made: made again in the new language.
    if (setupPrompt_) {
      // deleteLater takes effect when control is back in the event loop, so the old prompt is
      // hidden first. Setting the pointer to null is what makes updateStatusBar build a new one on
      // the update asked for here.
      setupPrompt_->hide();
      setupPrompt_->deleteLater();
      setupPrompt_ = nullptr;
      scheduleUpdate();
    }
  });
}

// Prepares the page of the stack that updateSearch fills. The empty state is one lasting widget
// that is shown or hidden, while the cards come and go with the results.
void LanPeersPage::buildResults() {
  auto* content = new QWidget;
  resultsColumn_ = new QVBoxLayout(content);
  resultsColumn_->setContentsMargins(Spacing::xxl, Spacing::xs, Spacing::xxl, Spacing::lg);
  resultsColumn_->setSpacing(Spacing::md);
  // The empty state's place comes first, the cards after it, then the stretch.
  resultsEmpty_ = new QWidget(content);
  auto* emptyColumn = new QVBoxLayout(resultsEmpty_);
  emptyColumn->setContentsMargins(Insets::none);
  resultsEmpty_->hide();
  resultsColumn_->addWidget(resultsEmpty_, 1);
  resultCards_.emplace(resultsColumn_);
  // Must remain the last item of the column: updateSearch addresses it as count() - 1 when it
  // changes the stretch.
  resultsColumn_->addStretch(1);
  results_->setWidget(content);
  auto* empty = core::widgets::EmptyState::search(lanTr(this, "lan.not_found", "未找到匹配节点"), std::nullopt, resultsEmpty_);
  emptyColumn->addWidget(empty);
  core::i18n::followTexts(empty, [this, empty](const auto&) {
    empty->setTexts(lanTr(this, "lan.not_found", "未找到匹配节点"),
                    core::widgets::designText(empty, "common.empty.search_hint", QString::fromUtf8("请尝试其他关键词")));
  });
}

// Brings the configuration down to one of three kinds: an error at rest is 1, a value without an
// error is 2, and all else is 0. An error with a new read under way counts as loading, so after a
// retry the busy bar replaces the message. Until the peers are there, the number online is 0.
void LanPeersPage::updateStatusBar() {
  const auto config = watch(lan::lanShareConfigProvider);
  const auto live = watch(lanPeersProvider);
  const int online = live.hasValue() ? countOnline(live.requireValue()) : 0;
  // A failed read is shown as failed even over an older value: the prompt and the switch need the
  // configuration as it is.
  const int kind = config.hasError() ? (config.isLoading() ? 0 : 1) : config.hasValue() ? 2 : 0;
  const auto known = lan::knownLanConfig(config);
  // The default configuration just fills in when none is known, so that the fields can be read.
  // Its values say nothing about the channel, which is why enabled also asks for kind 2 and the
  // prompt below asks for a known configuration.
  const auto value = known.has_value() ? *known : lan::LanGlobalConfig{};
  const bool enabled = kind == 2 && value.enabled;
  // Must be worked out before the two fields are overwritten in the next lines.
  const bool restyle = kind != statusKind_ || enabled != channelEnabled_;
  statusKind_ = kind;
  channelEnabled_ = enabled;
  statusBusy_->setVisible(kind == 0);
  // The casts give the list one element type; three different pointer types could not be deduced
  // as one list.
  for (QWidget* part : {static_cast<QWidget*>(statusErrorIcon_), static_cast<QWidget*>(statusErrorText_),
                        static_cast<QWidget*>(statusRetry_)}) {
    part->setVisible(kind == 1);
  }
  for (QWidget* part : {static_cast<QWidget*>(channelIcon_), static_cast<QWidget*>(statusText_),
                        static_cast<QWidget*>(channelSwitch_)}) {
    part->setVisible(kind == 2);
  }
  // An invalid QVariant removes the dynamic property, so it exists only during loading.
  status_->setProperty("lanStatus", kind == 0 ? QVariant(QStringLiteral("loading")) : QVariant());
  if (kind == 0) {
    status_->setAccessibleName(lanTr(this, "lan.status.loading", "正在读取 LAN 状态"));
  } else if (kind == 1) {
    const QString text = lanTr(this, "lan.status.error", "无法读取网络状态，当前执行策略未改变");
    status_->setAccessibleName(text);
    statusErrorText_->setText(text);
  } else {
    const QString text = enabled ? lanTr(this, "lan.channel_enabled", "LAN 通道已开启 · {count} 个在线节点",
                                         {{"count", QString::number(online)}})
                                 : lanTr(this, "lan.channel_disabled", "LAN 通道已关闭");
    status_->setAccessibleName(text);
    statusText_->setText(text);
    channelIcon_->setIcon(enabled ? QStringLiteral("wifi_tethering") : QStringLiteral("portable_wifi_off"));
    // Sets the switch to what the store holds on each update. This is how it returns to off after
    // the password dialog was cancelled.
    channelSwitch_->setShown(enabled);
  }
  // The colour functions of the status row read the fields set above, so they are run again, but
  // just when one of the fields has changed.
  if (restyle) core::theme::notifyThemeChanged(status_);

  // Without the check for a known configuration, the default one could pass for a channel with no
  // password and bring up the prompt.
  const bool prompt = kind == 2 && known.has_value() && !value.hasPassword;
  if (prompt && !setupPrompt_) {
    QPointer<LanPeersPage> self(this);
    // The first missing step is the password, whatever the channel's state.
    setupPrompt_ = new LanSetupPrompt(
        false, enabled, true, lanTr(this, "lan.channel_discovery", "LAN 节点发现"), lanTr(this, "lan.current_channel", "当前 LAN 通道"),
        [self](LanSetupPromptAction action) {
          if (!self || action != LanSetupPromptAction::setPassword) return;
          // The page is a parameter and not a capture: the lambda object is gone as soon as this
          // statement ends, while parameters are copied into the coroutine's frame and last
          // through its waits.
          [](QPointer<LanPeersPage> page) -> QCoro::Task<void> {
            const auto password = co_await askLanPassword(page, false);
            // A cancelled or empty entry changes nothing, and the page may have been closed along
            // with the dialog.
            if (page && password && !password->isEmpty() && page->scope()) {
              const auto failure =
                  co_await page->scope()->read(lan::lanShareConfigProvider.notifier()).setPassword(*password);
              if (page && page->scope()) lan::tellLanPasswordOutcome(*page->scope(), failure);
            }
          }(self);
        },
        headerContent_);
    statusSlot_->addWidget(setupPrompt_);
  }
  // Once made, the prompt is kept and just hidden when a password has been set, so it can come
  // back without being built again.
  if (setupPrompt_) setupPrompt_->setVisible(prompt);
}

// Works out the cards anew from the configuration, the peers and the directory's view. Peers not
// loaded yet count as an empty list, so the cards then show 0.
void LanPeersPage::updateOverview() {
  const auto config = watch(lan::lanShareConfigProvider);
  const auto live = watch(lanPeersProvider);
  const QList<LanPeerInfo> peers = live.hasValue() ? live.requireValue() : QList<LanPeerInfo>();
  const auto known = lan::knownLanConfig(config);
  const bool enabled = known.has_value() && known->enabled;
  const LanPeerView selected = directory_->view();
  for (qsizetype i = 0; i < metricCards_.size(); ++i) {
    const auto& spec = kMetricSpecs[i];
    const bool channel = spec.view == LanPeerView::all;
    // The first card counts the peers online and is active with the channel; the others count the
    // peers that offer their capability and are active from one upwards. With the channel on, 3
    // peers online and 1 offering compute, the first card says enabled with 3 in its detail line,
    // the compute card shows 1 and is active, and a card with a count of 0 stays neutral.
    const int count = channel ? countOnline(peers) : countPeersWithCapability(peers, spec.capability);
    const bool active = channel ? enabled : count > 0;
    const QString label = capabilityLabel(this, spec.capability);
    const QString value = channel ? (enabled ? lanTr(this, "lan.capability.enabled", "已开启")
                                             : lanTr(this, "lan.capability.disabled", "未开启"))
                                  : lanTr(this, "lan.capability.node_count", "{count} 个节点", {{"count", QString::number(count)}});
    const QString detail =
        channel ? (enabled ? lanTr(this, "lan.capability.online_nodes", "{count} 个在线节点", {{"count", QString::number(count)}})
                           : lanTr(this, "lan.capability.enable_to_discover", "开启后可发现和连接节点"))
                : lanTr(this, spec.detailKey, spec.detailFallback);
    // The card's accessible name, one sentence made of its three texts. The placeholders are
    // replaced after translation, so each language can put them in its own order.
    QString semantics = lanTr(this, "lan.capability.metric_semantics", "{label}，{value}，{detail}");
    semantics.replace(QStringLiteral("{label}"), label).replace(QStringLiteral("{value}"), value).replace(QStringLiteral("{detail}"), detail);
    auto* card = metricCards_[i];
    // enabled is the channel's state, given to each card alike; active and selected are the card's
    // own.
    card->show(label, value, detail, active, selected == spec.view, enabled, semantics);
  }
}

// Copies the provider's search state into the controls, then chooses the page of the stack. The
// field's text is not touched, so an update does not disturb what the user is typing.
void LanPeersPage::updateSearch() {
  const auto search = watch(peerSearchProvider);
  modeLocal_->setChecked(search.mode == PeerSearchMode::local);
  modeNetwork_->setChecked(search.mode == PeerSearchMode::network);
  modeHint_->setVisible(search.mode == PeerSearchMode::network);
  const bool network = search.mode == PeerSearchMode::network;
  searchField_->setPlaceholderText(network ? lanTr(this, "lan.search_hint_network", "输入 IP:Port（如 192.168.1.100:50051）")
                                           : lanTr(this, "lan.search_hint_local", "输入节点 ID 或 IP 地址（本地缓存搜索）"));
  searchField_->setAccessibleName(searchField_->placeholderText());
  // The action made in buildSearchBar, found by its object name. Its icon is made again on each
  // update, as it depends on the theme and on whether a search is running.
  if (auto* leading = searchField_->findChild<QAction*>(QStringLiteral("lan_peer_search_leading"))) {
    leading->setText(searchField_->placeholderText());
    leading->setIcon(core::theme::MaterialIcons::icon(search.isSearching ? QStringLiteral("hourglass_top") : QStringLiteral("search"),
                                                      pageVariant(this), 16));
  }
  if (search.errorMsg) {
    // A search that ran and found nothing is no fault, so its message is in the secondary colour;
    // an error without such an empty result gets the error colour. The known not-found code is
    // translated, and other messages are shown as they come.
    const bool nothingFound = search.results && search.results->isEmpty();
    searchError_->setText(*search.errorMsg == QLatin1String(kPeerNotFound) ? lanTr(this, "lan.not_found", "未找到匹配节点")
                                                                            : *search.errorMsg);
    searchError_->setStyleSheet(QStringLiteral("color: %1;").arg(
        nothingFound ? toQColor(ThemeContextX::semantic(this).textSecondary).name()
                     : toQColor(ThemeContextX::statusVisual(this).error).name()));
    searchError_->show();
  } else {
    searchError_->hide();
  }
  // No results and an empty list differ: without a search the directory stays, while an empty list
  // switches to the results page with its empty state.
  const bool showResults = searchOpen_ && search.results.has_value();
  bodyStack_->setCurrentIndex(showResults ? 1 : 0);
  if (!showResults) return;
  if (resultsEmpty_) resultsEmpty_->setVisible(search.results->isEmpty());
  // Alone, the empty state takes the whole height; under cards the stretch does.
  resultsColumn_->setStretch(resultsColumn_->count() - 1, search.results->isEmpty() ? 0 : 1);
  QPointer<LanPeersPage> self(this);
  // Cards are matched to peers by peerId. The second function makes a bare card and ignores its
  // peer; filling is left to the last one, so that new and existing cards get their data in the
  // same way.
  resultCards_->sync(
      *search.results, [](const LanPeerInfo& peer) { return peer.peerId; },
      [this, self](const LanPeerInfo&) {
        // The handler stays with the card, so it holds the page by QPointer; the plain this is
        // used just while sync runs, to find the parent.
        return new PeerSearchResultCard(
            [self](const LanPeerInfo& peer) {
              if (self) LanPeerActions::showPeerInfoDialog(self, peer);
            },
            results_->widget());
      },
      [](PeerSearchResultCard& card, const LanPeerInfo& peer) { card.show(peer); });
}

// The one place from which the watching parts are run, so a change in any provider they watch
// leads back here. The language is watched without using its value, as the texts set during an
// update must be made again when it changes.
void LanPeersPage::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  updateStatusBar();
  updateOverview();
  updateSearch();
  const LanPeerView view = directory_->view();
  // The panel belongs to a single view and would otherwise take up header space in the others.
  compute_->setVisible(view == LanPeerView::compute);
  p2pHolder_->setVisible(view == LanPeerView::all);
  // Done last, when the parts above have been shown or hidden for this update, so that the sizes
  // are taken from the new state.
  layoutOverview();
  layoutHeader();
}

}  // namespace features::lan_sharing
