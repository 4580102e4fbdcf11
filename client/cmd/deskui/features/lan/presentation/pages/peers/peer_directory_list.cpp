/*
 * Shows the peers found on the LAN as a filterable, paged list, with a filter bar above it and a
 * strip of counts below. Data flows one way: updateView watches the LAN config, the live peers,
 * the active space and one query per page token, then shows either one state view or the merged
 * rows. User actions change view_, filter_ or pagination_ and schedule an update, or invalidate a
 * query; they don't touch the rows themselves. Rows, messages and skeletons are kept between
 * updates and given new texts, so a text set just once would miss a language change.
 */
#include "core/async/frame.h"
#include "features/lan/presentation/pages/peers/peer_directory_list.h"
#include "core/theme/spacing.h"
#include "core/widgets/plain_text.h"

#include "core/access/access_block.h"
#include "core/access/permission_blocked_view.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/paging/pager.h"
#include "core/services/public_failure.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/pointer_tap.h"
#include "core/widgets/design_text.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/shimmer_loading.h"
#include "core/widgets/wrap_layout.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/lan/domain/config/lan_share_config.h"
#include "features/lan/domain/lan_peers_providers.h"
#include "features/lan/presentation/pages/peers/lan_peer_actions.h"
#include "features/lan/presentation/widgets/lan_visuals.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::lan_sharing {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// These two are passed as functions, not as ready colours, so a widget can ask for its colour
// again under a new theme.
QColor dirMuted(const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textMuted); }
QColor dirVariant(const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); }

// The switch has no default, so a compiler that checks enum switches can point out a view that is
// added later. The view of all peers leaves the switch and gets the name of the channel itself.
QString viewLabel(const QWidget* c, LanPeerView view) {
  switch (view) {
    case LanPeerView::fileSharing:
      return capabilityLabel(c, LanServiceCapabilityType::fileSharing);
    case LanPeerView::compute:
      return capabilityLabel(c, LanServiceCapabilityType::compute);
    case LanPeerView::kbSearch:
      return capabilityLabel(c, LanServiceCapabilityType::kbSearch);
    case LanPeerView::analysisAssetSync:
      return capabilityLabel(c, LanServiceCapabilityType::analysisAssetSync);
    case LanPeerView::all:
      break;
  }
  return capabilityLabel(c, LanServiceCapabilityType::channel);
}

// The avatar with a status dot at its lower right.
void paintStatusAvatar(QLabel* avatar, bool online) {
  const auto& s = ThemeContextX::statusVisual(avatar);
  const QColor c = toQColor(online ? s.success : s.neutral);
  const qreal dpr = avatar->devicePixelRatioF();
  // The pixmap is 40 logical units a side in device pixels, so at a ratio of 1.5 it holds 60 by
  // 60. Setting the ratio on the pixmap before the painter starts keeps the coordinates below in
  // logical units.
  QPixmap pm(QSize(40, 40) * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(lanAlpha(c, 0.14));
  p.drawEllipse(QRectF(2, 2, 34, 34));
  p.drawPixmap(QPointF(9, 9), core::theme::MaterialIcons::pixmap(QStringLiteral("computer"), 20, c, dpr));
  // A disc of 12 in the surface colour goes under the dot of 8 with the same centre, at 32, 32. It
  // leaves a ring 2 wide that cuts the dot out of the halo, so the order of the two ellipses
  // matters.
  p.setBrush(toQColor(ThemeContextX::scheme(avatar).surface));
  p.drawEllipse(QRectF(26, 26, 12, 12));
  p.setBrush(c);
  p.drawEllipse(QRectF(28, 28, 8, 8));
  avatar->setPixmap(pm);
}

// Online is read again on every theme change.
QLabel* statusAvatar(QWidget* parent, const bool* online) {
  auto* avatar = new QLabel(parent);
  avatar->setFixedSize(40, 40);
  // Presses on the avatar go through to the tile below, so the picture is part of the row's tap
  // area.
  avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The callback keeps the pointer, not the value, so the bool must stay at the same address for
  // as long as the avatar can be repainted. PeerDirectoryRow passes its own online_ member.
  core::theme::onThemeChange(avatar, [avatar, online] { paintStatusAvatar(avatar, *online); });
  return avatar;
}

// One peer of the directory: a button for the row's tap, with its actions at the end.
class PeerDirectoryTile final : public QFrame {
 public:
  PeerDirectoryTile(std::function<void()> onTap, QWidget* parent) : QFrame(parent), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("lan_peer_tile"));
    // The member is used here, as the parameter was moved from in the initialiser list and may be
    // empty by now. Assistive tools thus run the same callback as the mouse and the keys.
    core::widgets::setAccessiblePress(this, onTap_);
    setFocusPolicy(Qt::StrongFocus);
  }
  // The row stays enabled for its menu; only its tap does nothing (an offline peer to browse).
  void setTapEnabled(bool enabled) { setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor); }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    // A press that pointer_ doesn't take, or a tile without a callback, gets the plain QFrame
    // handling. The release handler follows the same rule, so the two must be changed together.
    if (!onTap_ || !pointer_.press(*this, *event)) QFrame::mousePressEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (!onTap_ || !pointer_.release(*this, *event)) {
      QFrame::mouseReleaseEvent(event);
      return;
    }
    // The tap runs on release, once pointer_ has accepted it, and not on press. It is the last
    // step because the callback may open other UI.
    onTap_();
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Return, Enter and Space act as a tap on the focused row. Other keys go to QFrame, which lets
    // them travel on to the parent.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && onTap_) {
      onTap_();
      return;
    }
    QFrame::keyPressEvent(event);
  }

 private:
  std::function<void()> onTap_;
  core::widgets::PointerTap pointer_;
};

}  // namespace

// A count under the list: a dot or an icon and one line of text.
class SummaryChip final : public QWidget {
 public:
  SummaryChip(QWidget* parent, const QString& icon, LanColorOf color, bool dot) : QWidget(parent) {
    setObjectName(QStringLiteral("lan_summary_chip"));
    setMaximumWidth(240);
    core::widgets::setAccessibleRole(this, QAccessible::StaticText);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Insets::none);
    row->setSpacing(Spacing::xs);
    // With a dot the icon name isn't drawn, and the callers that ask for a dot pass an empty one.
    if (dot) {
      auto* d = new QLabel(this);
      d->setFixedSize(8, 8);
      core::theme::onThemeChange(d, [d, color] {
        // A radius of 4 on a box of 8 gives a full circle. The colour is written with its alpha
        // first, a form that Qt style sheets read.
        d->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(color(d).name(QColor::HexArgb)));
      });
      row->addWidget(d);
    } else {
      row->addWidget(lanIcon(this, icon, 14, color));
    }
    label_ = new core::widgets::ElidedText(QString(), this);
    label_->setMaxLines(1);
    label_->setTextRole(core::theme::TextRole::bodySmall);
    // The icon name also picks the text colour: the knowledge chip writes its text in its icon's
    // colour, and the other chips use the variant colour. Renaming that icon at the call would
    // change the text colour as well.
    label_->setColorOf(icon == QLatin1String("local_library") ? color : dirVariant);
    row->addWidget(label_);
  }
  void setText(const QString& text) {
    // The accessible name holds the full text, even where the chip's width limit of 240 makes the
    // label cut it short.
    setAccessibleName(text);
    if (label_->text() != text) label_->setText(text);
  }

 private:
  core::widgets::ElidedText* label_;
};


// A message in place of the directory: an icon, a title, a line under it and maybe a button.
class DirectoryMessage final : public QWidget {
 public:
  DirectoryMessage(const QString& icon, bool error, QPushButton* action, QWidget* parent) : QWidget(parent), action_(action) {
    setObjectName(error ? QStringLiteral("lan_peer_list_error") : QStringLiteral("lan_peer_list_message"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::symmetric(Spacing::xxl, Spacing::xl));
    column->setSpacing(Spacing::md);
    column->addStretch(1);
    column->addWidget(lanIcon(this, icon, 48,
                              [error](const QWidget* w) {
                                // The colour is worked out from the widget when asked for, while
                                // the error flag is fixed when the message is made. A message
                                // therefore can't turn from a plain one into an error; each kind
                                // has its own.
                                return error ? toQColor(ThemeContextX::statusVisual(w).error) : dirMuted(w);
                              }),
                      0, Qt::AlignHCenter);
    title_ = core::widgets::plainLabel({}, this);
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    core::theme::setTextRole(title_, core::theme::TextRole::titleMedium);
    if (error) core::theme::setVariant(title_, "tone", "error");
    column->addWidget(title_);
    subtitle_ = core::widgets::plainLabel({}, this);
    subtitle_->setAlignment(Qt::AlignCenter);
    subtitle_->setWordWrap(true);
    core::theme::setVariant(subtitle_, "tone", "secondary");
    column->addWidget(subtitle_);
    // The button is made without a parent, and adding it to this layout makes it a child of the
    // message, which then owns it. A null action is allowed and leaves the message without a
    // button.
    if (action_) column->addWidget(action_, 0, Qt::AlignHCenter);
    column->addStretch(1);
  }
  void setTexts(const QString& title, const QString& subtitle, const QString& action = {}) {
    if (title_->text() != title) title_->setText(title);
    if (subtitle_->text() != subtitle) subtitle_->setText(subtitle);
    // An empty subtitle is hidden, so it takes neither height nor spacing in the column.
    subtitle_->setVisible(!subtitle.isEmpty());
    // The button's text passes through escapeMnemonics, so that an ampersand in a translation
    // isn't read by Qt as a shortcut mark.
    if (action_ && action_->text() != action) action_->setText(core::widgets::escapeMnemonics(action));
  }

 private:
  QPushButton* action_;
  QLabel* title_;
  QLabel* subtitle_;
};

// One peer's row, made once per peer id and set from the peer on every change.
class PeerDirectoryRow final : public QWidget {
 public:
  // Builds the widgets with empty texts and no peer; showItem must run before the row means
  // anything. The colours set here match the starting values of spaceCurrent_ and
  // primaryColoured_, which showItem compares against.
  PeerDirectoryRow(PeerDirectoryList* list, QWidget* parent) : QWidget(parent), list_(list) {
    setObjectName(QStringLiteral("lan_peer_row"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Spacing::none);
    divider_ = new QFrame(this);
    divider_->setFrameShape(QFrame::HLine);
    core::theme::setVariant(divider_, "surface", "divider");
    column->addWidget(divider_);
    tile_ = new PeerDirectoryTile([this] { tap(); }, this);
    column->addWidget(tile_);
    auto* row = new QHBoxLayout(tile_);
    row->setContentsMargins(Spacing::lg, Spacing::md, Spacing::md, Spacing::md);
    row->setSpacing(Spacing::lg);
    // Passes the address of online_, so a theme change paints the status the row has at that
    // moment.
    avatar_ = statusAvatar(tile_, &online_);
    row->addWidget(avatar_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(Spacing::sm);
    name_ = new core::widgets::ElidedText(QString(), tile_);
    name_->setObjectName(QStringLiteral("lan_peer_tile_name"));
    name_->setMaxLines(1);
    name_->setTextRole(core::theme::TextRole::labelLarge);
    QFont bold = name_->font();
    bold.setWeight(QFont::DemiBold);
    name_->setFont(bold);
    // The name takes the spare width of its line, so on a tight row it is the name that is elided
    // beside the badges.
    nameLine->addWidget(name_, 1);
    knowledge_ = new LanBadge(QString(), [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).info); }, 72,
                              tile_, QStringLiteral("local_library"));
    nameLine->addWidget(knowledge_);
    space_ = new LanBadge(QString(), dirMuted, 96, tile_);
    space_->setObjectName(QStringLiteral("lan_space_badge"));
    nameLine->addWidget(space_);
    texts->addLayout(nameLine);
    detail_ = new core::widgets::ElidedText(QString(), tile_);
    detail_->setObjectName(QStringLiteral("lan_peer_tile_detail"));
    detail_->setMaxLines(1);
    detail_->setTextRole(core::theme::TextRole::bodySmall);
    detail_->setColorOf(dirMuted);
    texts->addWidget(detail_);
    row->addLayout(texts, 1);

    // The buttons sit inside the tile, on top of its tap area. An enabled button accepts its own
    // left click, so pressing it doesn't also run the row's tap.
    actions_ = new QWidget(tile_);
    auto* actionRow = new QHBoxLayout(actions_);
    actionRow->setContentsMargins(Insets::none);
    actionRow->setSpacing(Spacing::none);
    actionRow->addStretch(1);
    browse_ = core::widgets::themedIconButton(actions_, QStringLiteral("lan_peer_browse"),
                                              QStringLiteral("folder_open"), 18, dirVariant);
    browse_->setFixedSize(34, 34);
    // The handlers read peer_ when clicked, not when connected, so they act on the data of the
    // latest showItem call.
    connect(browse_, &QToolButton::clicked, this, [this] {
      if (list_) LanPeerActions::openRemoteBrowser(list_, peer_);
    });
    actionRow->addWidget(browse_);
    info_ = core::widgets::themedIconButton(actions_, QStringLiteral("lan_peer_info"), QStringLiteral("info_outline"),
                                            18, dirVariant);
    info_->setFixedSize(34, 34);
    connect(info_, &QToolButton::clicked, this, [this] {
      if (list_) LanPeerActions::showPeerInfoDialog(list_, peer_);
    });
    actionRow->addWidget(info_);
    more_ = core::widgets::themedIconButton(actions_, QStringLiteral("lan_peer_more"), QStringLiteral("more_horiz"), 18,
                                            dirVariant);
    more_->setFixedSize(34, 34);
    connect(more_, &QToolButton::clicked, this, [this] { openMenu(); });
    actionRow->addWidget(more_);
    row->addWidget(actions_);
  }

  // Sets all that depends on the peer, the view or the width. It runs for new and kept rows alike,
  // so whatever one call changes the next has to set again or compare with a flag; otherwise an
  // old state would stay on the row.
  void showItem(const LanPeerListItem& item, LanPeerView view, int rowWidth, bool first) {
    peer_ = item.peer;
    browsePrimary_ = view == LanPeerView::fileSharing;
    const auto& peer = peer_;
    // Texts and scale are looked up through the list, or through the row itself if the list is
    // already gone.
    QWidget* c = list_ ? static_cast<QWidget*>(list_) : this;
    divider_->setVisible(!first);
    // An offline peer loses the hand cursor just in the file sharing view, where a tap would
    // browse it. In the other views a tap shows the peer's information, which works offline too.
    tile_->setTapEnabled(peer.online || !browsePrimary_);
    const QString capabilities = serviceCapabilitiesText(c, peer);
    // The second line takes the first thing that exists: the open capabilities, then the address,
    // then a fixed text. A peer with an address but no capabilities shows its address, in the
    // muted colour.
    const QString detail = !capabilities.isEmpty()   ? capabilities
                           : !peer.address.isEmpty() ? peer.address
                                                     : lanTr(c, "lan.no_open_capabilities", "暂无开放能力");
    const QString status = peer.online ? lanTr(c, "lan.online", "在线") : lanTr(c, "lan.offline", "离线");
    QString semantics = lanTr(c, "lan.peer_tile_semantics", "{name}，{status}，{detail}");
    // The spoken text is one template with named places, so a translation can change their order.
    // It joins name, status and detail, because the status is otherwise shown by the dot's colour
    // alone.
    semantics.replace(QStringLiteral("{name}"), peer.displayNameWithAddress());
    semantics.replace(QStringLiteral("{status}"), status);
    semantics.replace(QStringLiteral("{detail}"), detail);
    if (tile_->accessibleName() != semantics) tile_->setAccessibleName(semantics);
    // The height follows the text scale within limits: a scale of 1.0 gives 62, 1.25 gives 77, 1.5
    // would give 93 and is held at 86, and anything below 1.0 stays at 62.
    tile_->setMinimumHeight(std::clamp(static_cast<int>(62 * ThemeContextX::textScale(c)), 62, 86));
    // The avatar is painted again just when the status flips, since each painting makes a new
    // pixmap.
    if (online_ != peer.online) {
      online_ = peer.online;
      paintStatusAvatar(avatar_, online_);
    }
    name_->setText(peer.displayNameWithAddress());
    knowledge_->setVisible(!peer.knowledgeBases.isEmpty());
    // The number counts knowledge bases, not kilobytes: a peer that shares three shows "3 KB".
    if (!peer.knowledgeBases.isEmpty()) {
      // visible-text-ok: the unit beside a count, the same in every language
      knowledge_->setText(QString::number(peer.knowledgeBases.size()) + QStringLiteral(" KB"));
    }
    // The space badge has a meaning only in the view of one capability, so the view of all peers
    // hides it.
    space_->setVisible(view != LanPeerView::all);
    if (view != LanPeerView::all) {
      // The current space wins over the others: a peer available here and also active elsewhere is
      // labelled as current. With neither flag set the space is called unknown.
      const bool current = item.currentSpaceAvailable;
      space_->setText(current                   ? lanTr(c, "lan.current_space", "当前空间")
                      : item.activeInOtherSpace ? lanTr(c, "lan.other_space", "其他空间")
                                                : lanTr(c, "lan.unknown_space", "空间未知"));
      // The colour function is replaced only when the flag changes. The badge starts muted and
      // spaceCurrent_ starts false, so the first peer of the current space counts as a change and
      // turns it to the success colour.
      if (current != spaceCurrent_) {
        spaceCurrent_ = current;
        space_->setColor([current](const QWidget* w) {
          return current ? toQColor(ThemeContextX::statusVisual(w).success) : dirMuted(w);
        });
      }
    }
    detail_->setText(detail);
    // The primary colour marks a line that lists capabilities. An address or the fixed text is
    // muted, and that is also the colour from the constructor.
    const bool primaryColoured = !capabilities.isEmpty();
    if (primaryColoured != primaryColoured_) {
      primaryColoured_ = primaryColoured;
      detail_->setColorOf([primaryColoured](const QWidget* w) {
        return primaryColoured ? toQColor(ThemeContextX::scheme(w).primary) : dirMuted(w);
      });
    }
    const bool narrow = rowWidth < 600;
    // The width is 34 for each visible button: 102 for three, 68 for two. Below 600 the menu
    // button stands alone in 40, and the leading stretch keeps it at the right edge. A button
    // added here needs these numbers changed, since the width is fixed.
    actions_->setFixedWidth(narrow ? 40 : browsePrimary_ ? 102 : 68);
    browse_->setVisible(!narrow && browsePrimary_);
    browse_->setEnabled(peer.online);
    info_->setVisible(!narrow);
    core::widgets::setTipAndName(browse_, lanTr(c, "lan.browse_files", "浏览文件"));
    core::widgets::setTipAndName(info_, lanTr(c, "lan.node_info", "节点信息"));
    core::widgets::setTipAndName(more_, lanTr(c, "lan.more_actions", "更多操作"));
  }

 private:
  void tap() {
    if (!list_) return;
    // For an offline peer in the file sharing view neither branch runs, so the tap does nothing.
    if (browsePrimary_ && peer_.online) {
      LanPeerActions::openRemoteBrowser(list_, peer_);
    } else if (!browsePrimary_) {
      LanPeerActions::showPeerInfoDialog(list_, peer_);
    }
  }
  void openMenu() {
    if (!list_) return;
    QPointer<PeerDirectoryList> self = list_;
    // The menu runs a nested event loop, in which an update can write new data into peer_. The
    // copy keeps the entries and the chosen action on the same peer data.
    const LanPeerInfo peer = peer_;
    QMenu menu(more_);
    menu.setObjectName(QStringLiteral("lan_peer_more_menu"));
    menu.setMinimumWidth(148);
    menu.setMaximumWidth(220);
    for (const auto& entry : peerMenuItems(self, peer, browsePrimary_, false)) {
      auto* action = menu.addAction(core::widgets::escapeMnemonics(entry.label));
      // The action's id travels in the entry's data, so the choice doesn't depend on the
      // translated label.
      action->setData(entry.action);
    }
    auto* chosen = menu.exec(more_->mapToGlobal(QPoint(0, more_->height())));
    // exec returns null when the menu is closed without a choice, and self becomes null if the
    // list was destroyed while the menu was open. In both cases nothing is done.
    if (self && chosen) LanPeerActions::handle(self, peer, chosen->data().toString());
  }

  QPointer<PeerDirectoryList> list_;
  LanPeerInfo peer_;
  // True in the file sharing view. It decides what a tap does, whether the browse button shows and
  // which entries the menu asks for.
  bool browsePrimary_ = false;
  // The status last painted, which the avatar's theme callback also reads through a pointer.
  bool online_ = false;
  // This flag and the next remember which colour was last set on the badge and on the detail line,
  // not a state of the peer as such.
  bool spaceCurrent_ = false;
  bool primaryColoured_ = false;
  QFrame* divider_;
  PeerDirectoryTile* tile_;
  QLabel* avatar_;
  core::widgets::ElidedText* name_;
  LanBadge* knowledge_;
  LanBadge* space_;
  core::widgets::ElidedText* detail_;
  QWidget* actions_;
  QToolButton* browse_;
  QToolButton* info_;
  QToolButton* more_;
};

// Members are initialised in the order the class declares them, not the order written here.
// filterBar_ therefore has to be declared before the layout, title and field that use it, and
// summary_ before summaryFlow_.
PeerDirectoryList::PeerDirectoryList(QWidget* parent)
    : ConsumerWidget(parent),
      filterBar_(new QWidget(this)),
      filterLayout_(new QBoxLayout(QBoxLayout::LeftToRight, filterBar_)),
      filterTitle_(new QWidget(filterBar_)),
      filterField_(new QLineEdit(filterBar_)),
      body_(new QScrollArea(this)),
      states_(new QScrollArea(this)),
      summary_(new QWidget(this)),
      summaryFlow_(new core::widgets::WrapLayout(summary_, 8, 6)) {
  setObjectName(QStringLiteral("lan_peer_directory"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::md);
  buildFilterBar();
  column->addWidget(filterBar_);
  // Both areas get the same stretch in the same column. showState leaves just one of them visible,
  // so the list and the state views take the same place.
  for (auto* area : {body_, states_}) {
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->viewport()->setAutoFillBackground(false);
    column->addWidget(area, 1);
  }
  buildList();
  // The host is made without a parent, and setWidget gives it to states_. State views are added to
  // its column later, when they are first needed.
  auto* stateHost = new QWidget;
  stateColumn_ = new QVBoxLayout(stateHost);
  stateColumn_->setContentsMargins(Insets::none);
  stateColumn_->setSpacing(Spacing::none);
  states_->setWidget(stateHost);
  states_->hide();
  summaryFlow_->setContentsMargins(Spacing::xs, Spacing::none, Spacing::xs, Spacing::xs);
  summaryTotal_ = new SummaryChip(summary_, QStringLiteral("device_hub"), dirVariant, false);
  summaryOnline_ = new SummaryChip(
      summary_, QString(), [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).success); }, true);
  summaryOffline_ = new SummaryChip(
      summary_, QString(), [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).neutral); }, true);
  summaryKnowledge_ = new SummaryChip(summary_, QStringLiteral("local_library"),
                                      [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).info); }, false);
  for (auto* chip : {summaryTotal_, summaryOnline_, summaryOffline_, summaryKnowledge_}) summaryFlow_->addWidget(chip);
  column->addWidget(summary_);
}

// Defaulted here, after PeerDirectoryRow is defined, so that destroying the members that hold rows
// sees the complete type.
PeerDirectoryList::~PeerDirectoryList() = default;

// Builds the scrolled content from top to bottom: the panel with the rows, the button for more,
// the error of a failed further page, and a stretch that keeps a short list at the top. Only the
// panel's contents change in number; the rest is shown or hidden by updateView.
void PeerDirectoryList::buildList() {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::md);
  panel_ = new QFrame(content);
  panel_->setObjectName(QStringLiteral("lan_peer_directory_panel"));
  core::widgets::styleBox(
      panel_, QStringLiteral("lan_card"),
      [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).surfaceContainerLowest); },
      [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).outlineVariant); }, 1, 12);
  auto* rows = new QVBoxLayout(panel_);
  rows->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::xxs));
  rows->setSpacing(Spacing::none);
  rows_ = std::make_unique<core::widgets::KeyedRowList<PeerDirectoryRow>>(rows);
  column->addWidget(panel_);

  loadMore_ = new QPushButton(content);
  loadMore_->setObjectName(QStringLiteral("lan_peer_load_more"));
  loadMore_->setProperty("variant", QStringLiteral("outlined"));
  loadMore_->setAutoDefault(false);
  // The token is read at the click, so the button asks for the page after the last merge and not
  // for one known when it was built.
  connect(loadMore_, &QPushButton::clicked, this, [this] { loadMore(nextPageToken_); });
  column->addWidget(loadMore_, 0, Qt::AlignHCenter);

  loadMoreError_ = new QFrame(content);
  loadMoreError_->setObjectName(QStringLiteral("lan_peer_load_more_error"));
  core::widgets::styleBox(
      loadMoreError_, QStringLiteral("lan_card"),
      [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).errorContainer); },
      [](const QWidget*) { return QColor(Qt::transparent); }, 0, 10);
  auto* row = new QHBoxLayout(loadMoreError_);
  row->setContentsMargins(Spacing::lg, Spacing::sm, Spacing::sm, Spacing::sm);
  loadMoreErrorText_ = core::widgets::plainLabel({}, loadMoreError_);
  loadMoreErrorText_->setWordWrap(true);
  auto* text = loadMoreErrorText_;
  core::theme::onThemeChange(text, [text] {
    text->setStyleSheet(QStringLiteral("color: %1;").arg(toQColor(ThemeContextX::scheme(text).onErrorContainer).name()));
  });
  row->addWidget(text, 1);
  loadMoreRetry_ = new QPushButton(loadMoreError_);
  loadMoreRetry_->setObjectName(QStringLiteral("lan_peer_load_more_retry"));
  loadMoreRetry_->setProperty("variant", QStringLiteral("text"));
  loadMoreRetry_->setAutoDefault(false);
  connect(loadMoreRetry_, &QPushButton::clicked, this, [this] {
    // lastQuery_ is the query of the last page token, so the retry reruns that page and leaves the
    // earlier ones as they are. Before the first paged update it is empty, and the click does
    // nothing.
    if (lastQuery_ && scope()) scope()->invalidate(lanPeerQueryProvider(*lastQuery_));
  });
  row->addWidget(loadMoreRetry_);
  column->addWidget(loadMoreError_);
  column->addStretch(1);
  body_->setObjectName(QStringLiteral("lan_peer_directory_body"));
  body_->setWidget(content);
}

void PeerDirectoryList::buildFilterBar() {
  filterLayout_->setContentsMargins(Insets::none);
  filterLayout_->setSpacing(Spacing::md);
  auto* titleRow = new QHBoxLayout(filterTitle_);
  titleRow->setContentsMargins(Insets::none);
  titleRow->setSpacing(Spacing::sm);
  titleRow->addWidget(lanIcon(filterTitle_, QStringLiteral("device_hub"), 18, dirVariant));
  auto* text = new QLabel(filterTitle_);
  text->setObjectName(QStringLiteral("lan_peer_filter_title"));
  core::theme::setTextRole(text, core::theme::TextRole::titleSmall);
  titleRow->addWidget(text, 1);
  filterField_->setObjectName(QStringLiteral("lan_peer_local_search"));
  // The field takes focus from a click, and the Tab key passes it by.
  filterField_->setFocusPolicy(Qt::ClickFocus);
  // The app's field padding is for 48-high fields: at 34 high the text would be clipped.
  filterField_->setStyleSheet(QStringLiteral("QLineEdit { padding-top: 2px; padding-bottom: 2px; font-size: 13px; }"));
  // This must stay the first action added to the field: the theme and text callbacks below find it
  // with actions().first().
  filterField_->addAction(new QAction(filterField_), QLineEdit::LeadingPosition);
  core::theme::onThemeChange(filterField_, [this] {
    filterField_->actions().first()->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("search"), dirMuted(this), 16));
  });
  auto* clearAction = new QAction(filterField_);
  clearAction->setObjectName(QStringLiteral("lan_peer_local_search_clear_action"));
  filterField_->addAction(clearAction, QLineEdit::TrailingPosition);
  clearAction->setVisible(false);
  core::theme::onThemeChange(filterField_, [this, clearAction] {
    clearAction->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("close"), dirMuted(this), 16));
  });
  // Clearing the field sends textChanged, so the filter is reset by the same handler that serves
  // typing.
  connect(clearAction, &QAction::triggered, this, [this] { filterField_->clear(); });
  connect(filterField_, &QLineEdit::textChanged, this, [this, clearAction](const QString& text) {
    clearAction->setVisible(!text.isEmpty());
    // The clear icon is set before this check, so it follows the text even when the filter already
    // has the same value. The check itself saves a pagination reset and an update.
    if (text == filter_) return;
    filter_ = text;
    // The pages asked for so far belong to the old filter, so paging starts again before the
    // update is scheduled.
    pagination_.reset();
    scheduleUpdate();
  });
  core::i18n::followTexts(filterField_, [this, clearAction](const auto&) {
    filterField_->setPlaceholderText(lanTr(this, "lan.search_node", "搜索节点"));
    filterField_->setAccessibleName(filterField_->placeholderText());
    filterField_->actions().first()->setText(filterField_->placeholderText());
    clearAction->setText(lanTr(this, "lan.clear", "清除"));
    clearAction->setToolTip(core::widgets::plainToolTip(clearAction->text()));
  });
  filterLayout_->addWidget(filterTitle_, 1);
  filterLayout_->addWidget(filterField_);
}

void PeerDirectoryList::layoutFilterBar() {
  // A bar that has no width yet is measured by the width of the whole widget.
  const int w = filterBar_->width() > 0 ? filterBar_->width() : width();
  // The field takes about a third of the width within limits: 1000 gives 340, held at 300; 700
  // gives 238; 600 gives 204, raised to 220.
  const int fieldWidth = std::clamp(static_cast<int>(w * 0.34), 220, 300);
  const bool oneRow = w >= 600 && w >= fieldWidth + 360;
  filterLayout_->setDirection(oneRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  if (oneRow) {
    filterField_->setFixedWidth(fieldWidth);
    filterField_->setFixedHeight(34);
  } else {
    // setFixedWidth and setFixedHeight set both the minimum and the maximum. All four are put back
    // to Qt's defaults here, or the field would keep its one-row size when it is stacked under the
    // title.
    filterField_->setMinimumWidth(0);
    filterField_->setMaximumWidth(QWIDGETSIZE_MAX);
    filterField_->setMinimumHeight(0);
    filterField_->setMaximumHeight(QWIDGETSIZE_MAX);
  }
}

void PeerDirectoryList::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  layoutFilterBar();
  // Rows change their layout at 600, so an update is needed only when a resize crosses that width:
  // 620 to 590 schedules one, 700 to 650 doesn't. The first event has an old width of -1, which
  // counts as narrow, so opening at 800 schedules one too.
  if ((event->oldSize().width() < 600) != (event->size().width() < 600)) scheduleUpdate();
}

void PeerDirectoryList::selectView(LanPeerView view) {
  view_ = view;
  pagination_.reset();
  filter_.clear();
  {
    const QSignalBlocker blocker(filterField_);
    filterField_->clear();
  }
  // The signal goes out once the view, the paging and the filter are all changed, so a slot that
  // reads them doesn't meet a mix of old and new.
  emit viewChanged(view);
  scheduleUpdate();
}

void PeerDirectoryList::loadMore(const QString& token) {
  // A token that pagination_ refuses leaves the list as it is. An accepted one makes the next
  // updateView watch one more query.
  if (pagination_.append(token)) scheduleUpdate();
}

// Invalidates the query of each page held so far, so they all load again. It uses read for the
// space, since this runs from a button and not inside an update.
void PeerDirectoryList::retryPages() {
  auto* s = scope();
  if (s == nullptr) return;
  const QString spaceId = s->read(identity::activeSpaceIdProvider);
  for (const auto& token : pagination_.tokens()) {
    // The query has to equal the one built in updateView field by field. With any difference
    // another provider would be invalidated and the failed page would stay.
    s->invalidate(lanPeerQueryProvider(LanPeerQuery{spaceId, view_, filter_, true, kLanPeerPageSize, token}));
  }
}

// Returns the one message kept for this kind, making it on first use. The button's job is fixed at
// that moment; the texts are not, and updateView sets them before each showing.
DirectoryMessage* PeerDirectoryList::message(MessageKind kind) {
  // A reference into messages_, so the assignment further down stores the new widget for the next
  // call.
  auto& kept = messages_[static_cast<int>(kind)];
  if (kept) return kept;
  QPushButton* action = nullptr;
  if (kind != MessageKind::channelOff) {
    // A failed page query is retried by reloading the pages, while the other kinds with a button
    // refresh everything.
    const bool pages = kind == MessageKind::queryError;
    action = core::widgets::themedPushButton(
        nullptr, pages ? QStringLiteral("lan_peer_query_retry") : QStringLiteral("lan_peer_list_refresh"), QString(),
        QStringLiteral("refresh"), "filled");
    connect(action, &QPushButton::clicked, this, [this, pages] {
      if (pages) {
        retryPages();
      } else {
        LanPeerActions::refreshAll(this);
      }
    });
  }
  // Indexed by the value of MessageKind, as messages_ is, so the order must follow the enum. A new
  // kind needs an entry here and one in the list of showState.
  static const char* const icons[] = {"portable_wifi_off", "error_outline", "devices", "error_outline"};
  const bool error = kind == MessageKind::loadError || kind == MessageKind::queryError;
  kept = new DirectoryMessage(QString::fromLatin1(icons[static_cast<int>(kind)]), error, action, states_->widget());
  stateColumn_->addWidget(kept, 1);
  return kept;
}

QWidget* PeerDirectoryList::loadingSkeleton(bool pages) {
  // The two skeletons are kept apart, since they differ in shape: list rows for the pages, and a
  // large box with a pair of small ones for the channel.
  auto& kept = pages ? pageSkeleton_ : channelSkeleton_;
  if (!kept) {
    auto* skeleton = new QWidget;
    auto* column = new QVBoxLayout(skeleton);
    column->setContentsMargins(Insets::none);
    if (pages) {
      for (int i = 0; i < 4; ++i) column->addWidget(new core::widgets::ShimmerListTile(40, 160, 240, skeleton));
      column->addStretch(1);
    } else {
      column->setSpacing(Spacing::md);
      skeletonBox_ = new core::widgets::ShimmerBox(std::nullopt, 120, 12, skeleton);
      column->addWidget(skeletonBox_, 1);
      skeletonRow_ = new QWidget(skeleton);
      auto* row = new QHBoxLayout(skeletonRow_);
      row->setContentsMargins(Insets::none);
      row->addWidget(new core::widgets::ShimmerBox(std::nullopt, 48, 12, skeletonRow_));
      row->addWidget(new core::widgets::ShimmerBox(std::nullopt, 48, 12, skeletonRow_));
      column->addWidget(skeletonRow_);
    }
    kept = new core::widgets::ShimmerLoading(skeleton, states_->widget());
    stateColumn_->addWidget(kept, 1);
  }
  if (!pages) {
    // While states_ is hidden its viewport may still have an old size. body_ fills the same place,
    // so its height is used instead.
    const int height = (states_->isVisible() ? states_ : body_)->viewport()->height();
    // The box fills the viewport less 64, but is never under 120: a height of 500 gives 436, and
    // 150 gives 120. Under a height of 120 the lower pair is hidden as well. This runs on each
    // call, as the kept skeleton may meet a new size.
    skeletonBox_->setFixedHeight(std::max(120, height - 64));
    skeletonRow_->setVisible(height >= 120);
  }
  return kept;
}

QWidget* PeerDirectoryList::blockedView(const core::access::AccessBlock& block, bool pages) {
  // Made again only for another block: the view takes its block when made.
  if (blocked_ && blockedFor_ == std::pair(block, pages)) return blocked_;
  if (blocked_) {
    // deleteLater waits for the event loop, and blocked_ is about to point to the new view, so
    // showState could no longer hide the old one. Without this line both would show for a moment.
    blocked_->hide();
    blocked_->deleteLater();
  }
  QPointer<PeerDirectoryList> self(this);
  // The lambda captures nothing and takes its values as parameters, which a coroutine copies into
  // its own frame. Captures would live in the lambda object, which can be gone before the body
  // runs. The QPointer then tells whether the list still exists.
  blocked_ = new core::access::PermissionBlockedView(block, core::async::bindFrame(
                                                                [](auto self, auto pages) -> QCoro::Task<void> {
                                                                  if (self) {
                                                                    if (pages) {
                                                                      self->retryPages();
                                                                    } else {
                                                                      LanPeerActions::refreshAll(self);
                                                                    }
                                                                  }
                                                                  co_return;
                                                                },
                                                                self, pages));
  // Remembered with the pages flag, because the same block needs a different retry for the peers
  // than for the page queries.
  blockedFor_ = std::pair(block, pages);
  stateColumn_->addWidget(blocked_, 1);
  return blocked_;
}

QWidget* PeerDirectoryList::notFound() {
  const QString title = lanTr(this, "lan.not_found", "未找到匹配节点");
  if (notFound_) {
    // A kept view gets its texts again on each call, so it follows a language change.
    notFound_->setTexts(title, core::widgets::designText(this, "common.empty.search_hint", QString::fromUtf8("请尝试其他关键词")));
    return notFound_;
  }
  notFound_ = core::widgets::EmptyState::search(title, std::nullopt, states_->widget());
  stateColumn_->addWidget(notFound_, 1);
  return notFound_;
}

// Makes the given view the only visible one in the state area, or shows the list when it is null.
// The list below must name every widget added to stateColumn_: one left out would stay visible
// beside the next state. Views not made yet are null and skipped.
void PeerDirectoryList::showState(QWidget* state) {
  for (QWidget* kept : std::initializer_list<QWidget*>{messages_[0], messages_[1], messages_[2], messages_[3],
                                                        channelSkeleton_, pageSkeleton_, blocked_, notFound_}) {
    if (kept) kept->setVisible(kept == state);
  }
  states_->setVisible(state != nullptr);
  body_->setVisible(state == nullptr);
}

// Picks what to show, and the first match wins: channel off, peers loading, peers failed, no
// peers, and then the paged directory with its own loading, error, not found and list. The early
// returns leave the rows untouched and hide the filter bar and the counts.
void PeerDirectoryList::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  layoutFilterBar();
  // These three are watched before the first return, so a change in any of them can bring the
  // widget out of whichever state it is in. The page queries are watched only when the paged part
  // is reached.
  const auto config = watch(lan::lanShareConfigProvider);
  const auto live = watch(lanPeersProvider);
  const QString spaceId = watch(identity::activeSpaceIdProvider);
  const auto showDirectoryChrome = [this](bool visible) {
    filterBar_->setVisible(visible);
    summary_->setVisible(visible);
  };
  // The channel counts as off only when the config is known, settled and says so. While it loads,
  // the checks go on with the live peers instead of showing the message too early.
  if (const auto known = lan::knownLanConfig(config); known.has_value() && !config.isLoading() && !known->enabled) {
    showDirectoryChrome(false);
    auto* box = message(MessageKind::channelOff);
    box->setTexts(lanTr(this, "lan.channel_not_enabled", "LAN 通道未开启"),
                  lanTr(this, "lan.channel_enable_hint", "请先开启顶部的 LAN 通道开关"));
    showState(box);
    return;
  }
  if (live.isLoading() && !live.hasError()) {
    showDirectoryChrome(false);
    showState(loadingSkeleton(false));
    return;
  }
  // An error that comes with a value doesn't end here: the peers known so far are still used
  // below.
  if (live.hasError() && !live.hasValue()) {
    showDirectoryChrome(false);
    // An error that stands for an access block gets the blocked view with its own retry. Any other
    // one gets the plain message with the error's text.
    const auto block = core::access::AccessBlock::fromError(live.error()->exception, lanTr(this, "lan.capability.channel", "LAN 通道"), spaceId);
    if (block) {
      showState(blockedView(*block, false));
    } else {
      auto* box = message(MessageKind::loadError);
      box->setTexts(lanTr(this, "lan.load_peers_failed", "加载节点列表失败"), lanErrorText(this, live.error()->exception),
                    lanTr(this, "lan.retry", "重试"));
      showState(box);
    }
    return;
  }
  const QList<LanPeerInfo> peers = live.hasValue() ? live.requireValue() : QList<LanPeerInfo>();
  // This is about the channel having no peers at all. A filter or view that matches none is
  // handled further down and gets the not found view.
  if (peers.isEmpty()) {
    showDirectoryChrome(false);
    auto* box = message(MessageKind::empty);
    box->setTexts(lanTr(this, "lan.channel_empty", "未发现 LAN 节点"),
                  lanTr(this, "lan.channel_empty_hint", "请确保目标设备已开启 LAN 通道并连接同一网络"),
                  lanTr(this, "lan.refresh", "刷新"));
    showState(box);
    return;
  }

  // The paged directory.
  const bool scopeChanged = pagination_.adoptScope(PeerPagination::scopeKey(spaceId, view_, filter_));
  // The pages are collected in token order, after adoptScope has seen the present space, view and
  // filter. tokens() must not be read before that call.
  QList<core::state::AsyncValue<LanPeerQueryResult>> pages;
  for (const auto& token : pagination_.tokens()) {
    const LanPeerQuery query{spaceId, view_, filter_, true, kLanPeerPageSize, token};
    pages.append(watch(lanPeerQueryProvider(query)));
    // After the loop this holds the query of the last token, the one that the retry under the list
    // reruns.
    lastQuery_ = query;
  }
  const PeerPagedResult merged = mergePeerPages(pages);
  const int shown = static_cast<int>(merged.items.size());
  // Until the queries give a total, the number of live peers stands in for it. With 20 rows merged
  // and 45 live peers the title ends in 20/45.
  const int total = merged.total.value_or(static_cast<int>(peers.size()));
  showDirectoryChrome(true);
  if (auto* title = filterTitle_->findChild<QLabel*>(QStringLiteral("lan_peer_filter_title"))) {
    title->setText(viewLabel(this, view_) + QStringLiteral("  ") + QString::number(shown) + u'/' + QString::number(total));
  }
  if (merged.loading) {
    showState(loadingSkeleton(true));
  } else if (merged.error && merged.items.isEmpty()) {
    const auto block = core::access::AccessBlock::fromError(merged.error->exception, lanTr(this, "lan.capability.channel", "LAN 通道"), spaceId);
    if (block) {
      showState(blockedView(*block, true));
    } else {
      auto* box = message(MessageKind::queryError);
      box->setTexts(lanTr(this, "lan.load_nodes_failed", "加载节点失败"), lanErrorText(this, merged.error->exception),
                    lanTr(this, "lan.retry", "重试"));
      showState(box);
    }
  } else if (merged.items.isEmpty()) {
    showState(notFound());
  } else {
    showState(nullptr);
    // Taken after showState, when body_ is the visible area. Each row uses this one width to
    // choose between its narrow and its wide form.
    const int rowWidth = body_->viewport()->width();
    const LanPeerView view = view_;
    bool first = true;
    // Rows are matched by peer id: the second function makes a row for a new peer, and the third
    // fills new and kept rows alike.
    rows_->sync(
        merged.items, [](const LanPeerListItem& item) { return item.peer.peerId; },
        [this](const LanPeerListItem&) { return new PeerDirectoryRow(this, panel_); },
        [view, rowWidth, &first](PeerDirectoryRow& row, const LanPeerListItem& item) {
          row.showItem(item, view, rowWidth, first);
          // The flag is shared by the whole pass and cleared by the first row, which thus gets no
          // divider. It counts on the rows being visited in list order.
          first = false;
        });
    nextPageToken_ = merged.nextPageToken;
    // An empty token means that no further page exists, so the button goes away. While a page is
    // loading it stays, disabled, and says so.
    loadMore_->setVisible(!merged.nextPageToken.isEmpty());
    loadMore_->setEnabled(!merged.loadingMore);
    loadMore_->setText(merged.loadingMore ? lanTr(this, "lan.loading", "加载中")
                                          : lanTr(this, "lan.load_more", "加载更多（{shown}/{total}）",
                                                  {{"shown", QString::number(shown)},
                                                   {"total", QString::number(merged.total.value_or(shown))}}));
    loadMoreError_->setVisible(merged.loadMoreError.has_value());
    if (merged.loadMoreError) {
      loadMoreErrorText_->setText(lanTr(this, "lan.load_more_failed", "加载更多失败：{message}",
                                        {{"message", lanErrorText(this, merged.loadMoreError->exception)}}));
      loadMoreRetry_->setText(lanTr(this, "lan.retry", "重试"));
      // The same page would be refused again.
      loadMoreRetry_->setEnabled(lastQuery_.has_value() && !merged.loadMoreError->as<core::paging::PagingFailure>());
    }
    // Only a new space, view or filter jumps to the top. Loading more keeps the place where the
    // user was reading.
    if (scopeChanged) body_->verticalScrollBar()->setValue(0);
  }

  // The summary strip counts the shown peers.
  const int online = static_cast<int>(std::count_if(merged.items.begin(), merged.items.end(),
                                                    [](const auto& i) { return i.peer.online; }));
  int knowledgeBases = 0;
  // The sizes are added up per peer, so a knowledge base listed by two peers counts twice.
  for (const auto& i : merged.items) knowledgeBases += static_cast<int>(i.peer.knowledgeBases.size());
  // The strip is also filled when the pages are loading, failed or matched nothing. The counts
  // then come from the merged items alone and can be 0.
  summaryTotal_->setText(total == shown
                             ? lanTr(this, "lan.peer_count_total", "共 {count} 个节点", {{"count", QString::number(shown)}})
                             : lanTr(this, "lan.peer_count_displaying", "显示 {shown}/{total} 个节点",
                                     {{"shown", QString::number(shown)}, {"total", QString::number(total)}}));
  summaryOnline_->setText(lanTr(this, "lan.nodes_online", "{count} 在线", {{"count", QString::number(online)}}));
  // Offline is what remains: 12 shown with 9 online gives 3, and with all 12 online the chip is
  // hidden. The online chip stays even at 0.
  summaryOffline_->setVisible(shown - online > 0);
  summaryOffline_->setText(lanTr(this, "lan.nodes_offline", "{count} 离线", {{"count", QString::number(shown - online)}}));
  summaryKnowledge_->setVisible(knowledgeBases > 0);
  summaryKnowledge_->setText(
      lanTr(this, "lan.shared_kbs", "{count} 个共享知识库", {{"count", QString::number(knowledgeBases)}}));
}

}  // namespace features::lan_sharing
