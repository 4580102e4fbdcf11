/*
 * Shows the LAN peers of the chosen view as a paged list that can be filtered, with counts beneath
 * it. The view, the filter text and the page tokens are the shared state: typing, selectView and
 * loadMore change them and schedule an update, and updateView then turns each token into one query
 * and merges the answers. Before that, it deals with a disabled channel, loading, failure and an
 * empty network, where the filter bar and the counts are hidden. The body's content is replaced on
 * each update, so row handlers hold copies of their peer and a guarded pointer to the list.
 */
#include "features/lan_sharing/presentation/pages/peers/peer_directory_list.h"
#include "core/widgets/plain_text.h"

#include "core/access/access_block.h"
#include "core/access/permission_blocked_view.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/services/public_failure.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/shimmer_loading.h"
#include "core/widgets/wrap_layout.h"
#include "features/identity/domain/profile_space_controller.h"
#include "features/lan_sharing/domain/lan_peers_providers.h"
#include "features/lan_sharing/presentation/pages/peers/lan_peer_actions.h"
#include "features/lan_sharing/presentation/widgets/lan_visuals.h"
#include "features/settings/domain/lan/lan_share_config.h"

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

namespace features::lan_sharing {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

QColor dirMuted(const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textMuted); }
QColor dirVariant(const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); }

// The view without a filter has no capability of its own, so it leaves the switch and takes the
// label of the channel.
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
QWidget* statusAvatar(QWidget* parent, bool online) {
  auto* avatar = new QLabel(parent);
  avatar->setFixedSize(40, 40);
  // Clicks on the avatar fall through to the tile, so the whole left part of a row reacts to a
  // tap.
  avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
  core::theme::onThemeChange(avatar, [avatar, online] {
    const auto& s = ThemeContextX::statusVisual(avatar);
    const QColor c = toQColor(online ? s.success : s.neutral);
    const qreal dpr = avatar->devicePixelRatioF();
    // The pixmap holds device pixels, while the ratio set on it lets the drawing below use logical
    // ones. At a ratio of 2 it is 80 by 80 pixels, yet the coordinates still run from 0 to 40.
    QPixmap pm(QSize(40, 40) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(lanAlpha(c, 0.14));
    p.drawEllipse(QRectF(2, 2, 34, 34));
    p.drawPixmap(QPointF(9, 9), core::theme::MaterialIcons::pixmap(QStringLiteral("computer"), 20, c, dpr));
    // A 12 wide disc in the surface colour lies under the 8 wide status dot. This leaves a ring of
    // 2 that separates the dot from the avatar.
    p.setBrush(toQColor(ThemeContextX::scheme(avatar).surface));
    p.drawEllipse(QRectF(26, 26, 12, 12));
    p.setBrush(c);
    p.drawEllipse(QRectF(28, 28, 8, 8));
    avatar->setPixmap(pm);
  });
  return avatar;
}

// One peer of the directory: a button for the row's tap, with its actions at the end.
class PeerDirectoryTile final : public QFrame {
 public:
  PeerDirectoryTile(std::function<void()> onTap, bool enabled, QWidget* parent) : QFrame(parent), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("lan_peer_tile"));
    core::widgets::setAccessibleRole(this, QAccessible::Button);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The row stays enabled for its menu; only its tap does nothing (an offline peer to browse).
    enabledForTap_ = enabled;
  }
  [[nodiscard]] bool tapEnabled() const { return enabledForTap_; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Dragging off the tile before letting go cancels the tap, because the release must fall
    // inside the tile's own rectangle.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
      onTap_();
      return;
    }
    QFrame::mouseReleaseEvent(event);
  }
  // Gives keyboard users the same action as a click. Other keys go on to the base class, so focus
  // movement and shortcuts keep working.
  void keyPressEvent(QKeyEvent* event) override {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && onTap_) {
      onTap_();
      return;
    }
    QFrame::keyPressEvent(event);
  }

 private:
  std::function<void()> onTap_;
  bool enabledForTap_ = true;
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
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    if (dot) {
      auto* d = new QLabel(this);
      d->setFixedSize(8, 8);
      core::theme::onThemeChange(d, [d, color] {
        d->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(color(d).name(QColor::HexArgb)));
      });
      row->addWidget(d);
    } else {
      row->addWidget(lanIcon(this, icon, 14, color));
    }
    label_ = new core::widgets::ElidedText(QString(), this);
    label_->setMaxLines(1);
    label_->setTextRole(core::theme::TextRole::bodySmall);
    // The knowledge base chip is recognised by its icon name and paints its text in the icon's
    // colour; the other chips use the neutral text colour. Renaming that icon here or in the
    // list's constructor alone would change the text colour.
    label_->setColorOf(icon == QLatin1String("local_library") ? color : dirVariant);
    row->addWidget(label_);
  }
  void setText(const QString& text) {
    setAccessibleName(text);
    if (label_->text() != text) label_->setText(text);
  }

 private:
  core::widgets::ElidedText* label_;
};

PeerDirectoryList::PeerDirectoryList(QWidget* parent)
    : ConsumerWidget(parent),
      filterBar_(new QWidget(this)),
      filterLayout_(new QBoxLayout(QBoxLayout::LeftToRight, filterBar_)),
      filterTitle_(new QWidget(filterBar_)),
      filterField_(new QLineEdit(filterBar_)),
      body_(new QScrollArea(this)),
      summary_(new QWidget(this)),
      summaryFlow_(new core::widgets::WrapLayout(summary_, 8, 6)) {
  setObjectName(QStringLiteral("lan_peer_directory"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  buildFilterBar();
  column->addWidget(filterBar_);
  body_->setFrameShape(QFrame::NoFrame);
  // Without this the content would keep its own size instead of filling the viewport, and the
  // centred messages and full-width rows would not work.
  body_->setWidgetResizable(true);
  body_->viewport()->setAutoFillBackground(false);
  column->addWidget(body_, 1);
  summaryFlow_->setContentsMargins(4, 0, 4, 4);
  // The four chips live as long as the list. Updates only change their text and visibility, unlike
  // the body, whose widgets are replaced.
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

void PeerDirectoryList::buildFilterBar() {
  filterLayout_->setContentsMargins(0, 0, 0, 0);
  filterLayout_->setSpacing(8);
  auto* titleRow = new QHBoxLayout(filterTitle_);
  titleRow->setContentsMargins(0, 0, 0, 0);
  titleRow->setSpacing(6);
  titleRow->addWidget(lanIcon(filterTitle_, QStringLiteral("device_hub"), 18, dirVariant));
  auto* text = new QLabel(filterTitle_);
  text->setObjectName(QStringLiteral("lan_peer_filter_title"));
  core::theme::setTextRole(text, core::theme::TextRole::titleSmall);
  titleRow->addWidget(text, 1);
  filterField_->setObjectName(QStringLiteral("lan_peer_local_search"));
  filterField_->setFocusPolicy(Qt::ClickFocus);
  // The app's field padding is for 48-high fields: at 34 high the text would be clipped.
  filterField_->setStyleSheet(QStringLiteral("QLineEdit { padding-top: 2px; padding-bottom: 2px; font-size: 13px; }"));
  // This action has to be added before the clear action, since the icon and text callbacks below
  // reach it as the first in the field's action list.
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
  connect(clearAction, &QAction::triggered, this, [this] { filterField_->clear(); });
  connect(filterField_, &QLineEdit::textChanged, this, [this, clearAction](const QString& text) {
    clearAction->setVisible(!text.isEmpty());
    // Text equal to the stored filter starts no new query and keeps the pages already loaded.
    if (text == filter_) return;
    filter_ = text;
    // Page tokens belong to the results of the previous filter, so a changed filter starts again
    // from the first page.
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

// Puts the title and the search field side by side from a width of 600 and stacks them below that.
// The field takes 34 percent of the width, kept between 220 and 300: at 600 this gives 204, raised
// to 220; at 800 it gives 272; at 1000 it gives 340, cut to 300.
void PeerDirectoryList::layoutFilterBar() {
  // The bar may have no width yet before its first layout, so the list's own width stands in for
  // it.
  const int w = filterBar_->width() > 0 ? filterBar_->width() : width();
  const int fieldWidth = std::clamp(static_cast<int>(w * 0.34), 220, 300);
  const bool oneRow = w >= 600 && w >= fieldWidth + 360;
  filterLayout_->setDirection(oneRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  if (oneRow) {
    filterField_->setFixedWidth(fieldWidth);
    filterField_->setFixedHeight(34);
  } else {
    // A fixed size sets both the minimum and the maximum. Both have to be released here, or the
    // field would keep its one-row size after the bar is stacked.
    filterField_->setMinimumWidth(0);
    filterField_->setMaximumWidth(QWIDGETSIZE_MAX);
    filterField_->setMinimumHeight(0);
    filterField_->setMaximumHeight(QWIDGETSIZE_MAX);
  }
}

void PeerDirectoryList::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  layoutFilterBar();
  // Rows choose their buttons by width when they are built, so only crossing 600 needs a rebuild:
  // going from 590 to 610 schedules one, going from 700 to 900 does not. On the first resize the
  // old width is -1, which counts as narrow.
  if ((event->oldSize().width() < 600) != (event->size().width() < 600)) scheduleUpdate();
}

// Drops the tokens and the filter along with the old view, since neither carries over to another
// one. The signal comes after these changes, so a slot that looks at the list finds the new state.
void PeerDirectoryList::selectView(LanPeerView view) {
  view_ = view;
  pagination_.reset();
  filter_.clear();
  {
    const QSignalBlocker blocker(filterField_);
    filterField_->clear();
  }
  emit viewChanged(view);
  scheduleUpdate();
}

void PeerDirectoryList::loadMore(const QString& token) {
  // A token that the pagination does not take causes no update.
  if (pagination_.append(token)) scheduleUpdate();
}

// Invalidates the query of each token held, so that all pages are fetched again and not just the
// one that failed. It reads the space instead of watching it, because it runs from a click and not
// from an update.
void PeerDirectoryList::retryPages() {
  auto* s = scope();
  if (s == nullptr) return;
  const QString spaceId = s->read(identity::activeSpaceIdProvider);
  for (const auto& token : pagination_.tokens()) {
    // The query must have the same fields as the one built in updateView. If the page size or the
    // flag differed, this would invalidate a provider that nobody watches and the retry would have
    // no effect.
    s->invalidate(lanPeerQueryProvider(LanPeerQuery{spaceId, view_, filter_, true, kLanPeerPageSize, token}));
  }
}

QWidget* PeerDirectoryList::buildMessage(const QString& icon, const QString& title, const QString& subtitle, QWidget* action,
                                         bool error) {
  // The box has no parent at first. The scroll area takes it over once updateView sets it as the
  // body, and an action passed in becomes its child through the layout.
  auto* box = new QWidget;
  box->setObjectName(error ? QStringLiteral("lan_peer_list_error") : QStringLiteral("lan_peer_list_message"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(24, 16, 24, 16);
  column->setSpacing(8);
  column->addStretch(1);
  column->addWidget(lanIcon(box, icon, 48,
                            [error](const QWidget* w) {
                              return error ? toQColor(ThemeContextX::statusVisual(w).error) : dirMuted(w);
                            }),
                    0, Qt::AlignHCenter);
  auto* t = plainLabel(box, title);
  t->setAlignment(Qt::AlignCenter);
  t->setWordWrap(true);
  core::theme::setTextRole(t, core::theme::TextRole::titleMedium);
  if (error) core::theme::setVariant(t, "tone", "error");
  column->addWidget(t);
  if (!subtitle.isEmpty()) {
    auto* s = plainLabel(box, subtitle);
    s->setAlignment(Qt::AlignCenter);
    s->setWordWrap(true);
    core::theme::setVariant(s, "tone", "secondary");
    column->addWidget(s);
  }
  if (action) column->addWidget(action, 0, Qt::AlignHCenter);
  column->addStretch(1);
  // Filling nearly the whole viewport lets the two stretches centre the message: a viewport of 400
  // gives a minimum of 368. Below 32 the difference would be negative, so it stops at zero.
  box->setMinimumHeight(std::max(0, body_->viewport()->height() - 32));
  return box;
}

QWidget* PeerDirectoryList::buildRow(const LanPeerListItem& item, bool browsePrimary, int rowWidth) {
  const auto& peer = item.peer;
  const QString capabilities = serviceCapabilitiesText(this, peer);
  // The second line shows the most useful text there is: the open capabilities, else the address,
  // else a note that nothing is open.
  const QString detail = !capabilities.isEmpty()   ? capabilities
                         : !peer.address.isEmpty() ? peer.address
                                                   : lanTr(this, "lan.no_open_capabilities", "暂无开放能力");
  // The handlers below may run after the list is gone, so each checks this pointer first. They
  // also copy the peer, because the item refers to a merged result that lives only as long as the
  // update.
  QPointer<PeerDirectoryList> self(this);
  // Browsing needs an online peer, but the info dialog also works for an offline one. So only an
  // offline row in the file sharing view ignores the tap.
  const bool tapEnabled = peer.online || !browsePrimary;
  auto* tile = new PeerDirectoryTile(
      [self, peer, browsePrimary] {
        if (!self) return;
        if (browsePrimary && peer.online) {
          LanPeerActions::openRemoteBrowser(self, peer);
        } else if (!browsePrimary) {
          LanPeerActions::showPeerInfoDialog(self, peer);
        }
      },
      tapEnabled, nullptr);
  const QString status = peer.online ? lanTr(this, "lan.online", "在线") : lanTr(this, "lan.offline", "离线");
  QString semantics = lanTr(this, "lan.peer_tile_semantics", "{name}，{status}，{detail}");
  semantics.replace(QStringLiteral("{name}"), peer.displayNameWithAddress());
  semantics.replace(QStringLiteral("{status}"), status);
  semantics.replace(QStringLiteral("{detail}"), detail);
  tile->setAccessibleName(semantics);
  // The row grows with the text scale within limits: a scale of 1 gives 62, 1.25 gives 77, and 1.5
  // would give 93 but is cut to 86.
  tile->setMinimumHeight(std::clamp(static_cast<int>(62 * ThemeContextX::textScale(this)), 62, 86));
  auto* row = new QHBoxLayout(tile);
  row->setContentsMargins(12, 8, 8, 8);
  row->setSpacing(12);
  row->addWidget(statusAvatar(tile, peer.online));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  auto* nameLine = new QHBoxLayout;
  nameLine->setSpacing(6);
  auto* name = new core::widgets::ElidedText(peer.displayNameWithAddress(), tile);
  name->setObjectName(QStringLiteral("lan_peer_tile_name"));
  name->setMaxLines(1);
  name->setTextRole(core::theme::TextRole::labelLarge);
  QFont bold = name->font();
  bold.setWeight(QFont::DemiBold);
  name->setFont(bold);
  nameLine->addWidget(name, 1);
  if (!peer.knowledgeBases.isEmpty()) {
    nameLine->addWidget(new LanBadge(QString::number(peer.knowledgeBases.size()) + QStringLiteral(" KB"),
                                     [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).info); }, 72,
                                     tile, QStringLiteral("local_library")));
  }
  // The badge tells whether the capability is open in the current space, so it has no place in the
  // view of all peers. The current space wins even if the peer is also active in another one.
  if (view_ != LanPeerView::all) {
    const bool current = item.currentSpaceAvailable;
    const QString badge = current                   ? lanTr(this, "lan.current_space", "当前空间")
                          : item.activeInOtherSpace ? lanTr(this, "lan.other_space", "其他空间")
                                                    : lanTr(this, "lan.unknown_space", "空间未知");
    auto* space = new LanBadge(badge,
                               [current](const QWidget* w) {
                                 return current ? toQColor(ThemeContextX::statusVisual(w).success) : dirMuted(w);
                               },
                               96, tile);
    space->setObjectName(QStringLiteral("lan_space_badge"));
    nameLine->addWidget(space);
  }
  texts->addLayout(nameLine);
  auto* detailText = new core::widgets::ElidedText(detail, tile);
  detailText->setObjectName(QStringLiteral("lan_peer_tile_detail"));
  detailText->setMaxLines(1);
  detailText->setTextRole(core::theme::TextRole::bodySmall);
  const bool primaryColoured = !capabilities.isEmpty();
  detailText->setColorOf([primaryColoured](const QWidget* w) {
    return primaryColoured ? toQColor(ThemeContextX::scheme(w).primary) : dirMuted(w);
  });
  texts->addWidget(detailText);
  row->addLayout(texts, 1);

  const bool narrow = rowWidth < 600;
  auto* actions = new QWidget(tile);
  // The widths follow from buttons of 34: three take 102 and two take 68. A narrow row has only
  // the menu button and gets 40. A button added below needs a wider strip here.
  actions->setFixedWidth(narrow ? 40 : browsePrimary ? 102 : 68);
  auto* actionRow = new QHBoxLayout(actions);
  actionRow->setContentsMargins(0, 0, 0, 0);
  actionRow->setSpacing(0);
  actionRow->addStretch(1);
  if (!narrow) {
    if (browsePrimary) {
      auto* browse = lanIconButton(actions, QStringLiteral("lan_peer_browse"), QStringLiteral("folder_open"), 18, dirVariant);
      browse->setFixedSize(34, 34);
      setLanButtonTip(browse, lanTr(this, "lan.browse_files", "浏览文件"));
      // An offline peer keeps its browse button, greyed out, so the buttons of all rows stay
      // aligned.
      browse->setEnabled(peer.online);
      connect(browse, &QToolButton::clicked, this, [self, peer] {
        if (self) LanPeerActions::openRemoteBrowser(self, peer);
      });
      actionRow->addWidget(browse);
    }
    auto* info = lanIconButton(actions, QStringLiteral("lan_peer_info"), QStringLiteral("info_outline"), 18, dirVariant);
    info->setFixedSize(34, 34);
    setLanButtonTip(info, lanTr(this, "lan.node_info", "节点信息"));
    connect(info, &QToolButton::clicked, this, [self, peer] {
      if (self) LanPeerActions::showPeerInfoDialog(self, peer);
    });
    actionRow->addWidget(info);
  }
  auto* more = lanIconButton(actions, QStringLiteral("lan_peer_more"), QStringLiteral("more_horiz"), 18, dirVariant);
  more->setFixedSize(34, 34);
  setLanButtonTip(more, lanTr(this, "lan.more_actions", "更多操作"));
  connect(more, &QToolButton::clicked, this, [self, peer, browsePrimary, more] {
    if (!self) return;
    QMenu menu(more);
    menu.setObjectName(QStringLiteral("lan_peer_more_menu"));
    menu.setMinimumWidth(148);
    menu.setMaximumWidth(220);
    for (const auto& entry : peerMenuItems(self, peer, browsePrimary, false)) {
      auto* action = menu.addAction(entry.label);
      // The entry's action travels with the menu item, so the choice is told by this value and not
      // by its translated label.
      action->setData(entry.action);
    }
    auto* chosen = menu.exec(more->mapToGlobal(QPoint(0, more->height())));
    if (self && chosen) LanPeerActions::handle(self, peer, chosen->data().toString());
  });
  actionRow->addWidget(more);
  row->addWidget(actions);
  return tile;
}

// Works through the states in order of precedence, each of the early ones returning once it has
// set its body: channel off, loading, failed without data, no peers. Only after these are the page
// queries watched, so no page is requested while the channel is known to be off.
void PeerDirectoryList::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  layoutFilterBar();
  // All three are watched before the first early return, so a change to any of them brings an
  // update whichever state is on show.
  const auto config = watch(settings::lanShareConfigProvider);
  const auto live = watch(lanPeersProvider);
  const QString spaceId = watch(identity::activeSpaceIdProvider);
  const auto setBody = [this](QWidget* content, bool keepScroll) {
    // Read before the old content is taken out, because the bar's range changes with the content.
    const int value = body_->verticalScrollBar()->value();
    // Taking the widget out hands its ownership back to this code, since setWidget would otherwise
    // delete it at once. Deferred deletion lets a handler of a button inside it finish first.
    if (auto* old = body_->takeWidget()) old->deleteLater();
    body_->setWidget(content);
    if (keepScroll) body_->verticalScrollBar()->setValue(value);
  };
  const auto refreshButton = [this](const char* key, const char* fallback) {
    auto* button = lanPushButton(nullptr, QStringLiteral("lan_peer_list_refresh"), lanTr(this, key, fallback),
                                 QStringLiteral("refresh"), "filled");
    connect(button, &QPushButton::clicked, this, [this] { LanPeerActions::refreshAll(this); });
    return button;
  };
  const auto showDirectoryChrome = [this](bool visible) {
    filterBar_->setVisible(visible);
    summary_->setVisible(visible);
  };
  // Only a settled value counts as off. While the configuration is loading or has no value, the
  // method goes on to the peers, so the hint does not flash up during a reload.
  if (config.hasValue() && !config.isLoading() && !config.requireValue().enabled) {
    showDirectoryChrome(false);
    setBody(buildMessage(QStringLiteral("portable_wifi_off"), lanTr(this, "lan.channel_not_enabled", "LAN 通道未开启"),
                         lanTr(this, "lan.channel_enable_hint", "请先开启顶部的 LAN 通道开关"), nullptr, false),
            false);
    return;
  }
  if (live.isLoading() && !live.hasError()) {
    showDirectoryChrome(false);
    auto* skeleton = new QWidget;
    auto* column = new QVBoxLayout(skeleton);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The block leaves 64 for the spacing and the lower row, but never drops under 120: a viewport
    // of 400 gives 336, one of 150 gives 120.
    column->addWidget(new core::widgets::ShimmerBox(std::nullopt, std::max(120, body_->viewport()->height() - 64), 12, skeleton), 1);
    if (body_->viewport()->height() >= 120) {
      auto* row = new QHBoxLayout;
      row->addWidget(new core::widgets::ShimmerBox(std::nullopt, 48, 12, skeleton));
      row->addWidget(new core::widgets::ShimmerBox(std::nullopt, 48, 12, skeleton));
      column->addLayout(row);
    }
    setBody(new core::widgets::ShimmerLoading(skeleton), false);
    return;
  }
  // An error that comes with earlier data does not end up here: the last known peers stay on show.
  if (live.hasError() && !live.hasValue()) {
    showDirectoryChrome(false);
    const auto block = core::access::AccessBlock::fromError(live.error()->exception, lanTr(this, "lan.capability.channel", "LAN 通道"), spaceId);
    // A refusal for lack of permission gets its own view, with a refresh as its retry. Other
    // errors show their text and a retry button.
    if (block) {
      QPointer<PeerDirectoryList> self(this);
      setBody(new core::access::PermissionBlockedView(*block, [self]() -> QCoro::Task<void> {
                if (self) LanPeerActions::refreshAll(self);
                co_return;
              }),
              false);
    } else {
      setBody(buildMessage(QStringLiteral("error_outline"), lanTr(this, "lan.load_peers_failed", "加载节点列表失败"),
                           lanErrorText(this, live.error()->exception), refreshButton("lan.retry", "重试"), true),
              false);
    }
    return;
  }
  const QList<LanPeerInfo> peers = live.hasValue() ? live.requireValue() : QList<LanPeerInfo>();
  if (peers.isEmpty()) {
    showDirectoryChrome(false);
    setBody(buildMessage(QStringLiteral("devices"), lanTr(this, "lan.channel_empty", "未发现 LAN 节点"),
                         lanTr(this, "lan.channel_empty_hint", "请确保目标设备已开启 LAN 通道并连接同一网络"),
                         refreshButton("lan.refresh", "刷新"), false),
            false);
    return;
  }

  // The paged directory.
  const bool scopeChanged = pagination_.adoptScope(PeerPagination::scopeKey(spaceId, view_, filter_));
  QList<core::state::AsyncValue<LanPeerQueryResult>> pages;
  // Each token is watched as a page of its own, so loading more adds one query while earlier pages
  // come from their providers. Pages are appended in token order, which lets the merge pair them
  // up by position.
  for (const auto& token : pagination_.tokens()) {
    const LanPeerQuery query{spaceId, view_, filter_, true, kLanPeerPageSize, token};
    pages.append(watch(lanPeerQueryProvider(query)));
    // After the loop this holds the query of the last token, the one that the retry under the list
    // repeats.
    lastQuery_ = query;
  }
  const PeerPagedResult merged = mergePeerPages(pagination_.tokens(), pages);
  const int shown = static_cast<int>(merged.items.size());
  // Until the query reports a total, the number of live peers stands in for it. With 20 rows
  // loaded out of 45 the title ends in "20/45".
  const int total = merged.total.value_or(static_cast<int>(peers.size()));
  showDirectoryChrome(true);
  if (auto* title = filterTitle_->findChild<QLabel*>(QStringLiteral("lan_peer_filter_title"))) {
    title->setText(viewLabel(this, view_) + QStringLiteral("  ") + QString::number(shown) + u'/' + QString::number(total));
  }
  const bool browsePrimary = view_ == LanPeerView::fileSharing;
  QPointer<PeerDirectoryList> self(this);
  if (merged.loading) {
    auto* skeleton = new QWidget;
    auto* column = new QVBoxLayout(skeleton);
    column->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 4; ++i) column->addWidget(new core::widgets::ShimmerListTile(40, 160, 240, skeleton));
    column->addStretch(1);
    setBody(new core::widgets::ShimmerLoading(skeleton), false);
  } else if (merged.error && merged.items.isEmpty()) {
    const auto block = core::access::AccessBlock::fromError(merged.error->exception, lanTr(this, "lan.capability.channel", "LAN 通道"), spaceId);
    if (block) {
      setBody(new core::access::PermissionBlockedView(*block, [self]() -> QCoro::Task<void> {
                if (self) self->retryPages();
                co_return;
              }),
              false);
    } else {
      auto* retry = lanPushButton(nullptr, QStringLiteral("lan_peer_query_retry"), lanTr(this, "lan.retry", "重试"),
                                  QStringLiteral("refresh"), "filled");
      connect(retry, &QPushButton::clicked, this, [this] { retryPages(); });
      setBody(buildMessage(QStringLiteral("error_outline"), lanTr(this, "lan.load_nodes_failed", "加载节点失败"),
                           lanErrorText(this, merged.error->exception), retry, true),
              false);
    }
  } else if (merged.items.isEmpty()) {
    // The filter bar stays visible in this state, so the search that found nothing can be changed.
    setBody(core::widgets::EmptyState::search(lanTr(this, "lan.not_found", "未找到匹配节点"), std::nullopt, this), false);
  } else {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* panel = new QFrame(content);
    panel->setObjectName(QStringLiteral("lan_peer_directory_panel"));
    styleLanCard(
        panel, [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).surfaceContainerLowest); },
        [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).outlineVariant); }, 12);
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(0, 2, 0, 2);
    rows->setSpacing(0);
    // Measured once for all rows and fixed in them; resizeEvent asks for a new build when the
    // width class changes.
    const int rowWidth = body_->viewport()->width();
    for (qsizetype i = 0; i < merged.items.size(); ++i) {
      if (i > 0) {
        auto* divider = new QFrame(panel);
        divider->setFrameShape(QFrame::HLine);
        core::theme::setVariant(divider, "surface", "divider");
        rows->addWidget(divider);
      }
      rows->addWidget(buildRow(merged.items[i], browsePrimary, rowWidth));
    }
    column->addWidget(panel);
    // An empty token means that the last page has been reached, so there is no button.
    if (!merged.nextPageToken.isEmpty()) {
      auto* more = new QPushButton(content);
      more->setObjectName(QStringLiteral("lan_peer_load_more"));
      more->setProperty("variant", QStringLiteral("outlined"));
      more->setAutoDefault(false);
      // The disabled button is left without a handler, so the same page cannot be asked for twice
      // while it loads.
      if (merged.loadingMore) {
        more->setEnabled(false);
        more->setText(lanTr(this, "lan.loading", "加载中"));
      } else {
        more->setText(lanTr(this, "lan.load_more", "加载更多（{shown}/{total}）",
                            {{"shown", QString::number(shown)},
                             {"total", QString::number(merged.total.value_or(shown))}}));
        // Copied, because the merged result is gone by the time of the click.
        const QString token = merged.nextPageToken;
        connect(more, &QPushButton::clicked, this, [self, token] {
          if (self) self->loadMore(token);
        });
      }
      column->addWidget(more, 0, Qt::AlignHCenter);
    }
    if (merged.loadMoreError) {
      auto* strip = new QFrame(content);
      strip->setObjectName(QStringLiteral("lan_peer_load_more_error"));
      styleLanCard(
          strip, [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).errorContainer); },
          [](const QWidget*) { return QColor(Qt::transparent); }, 10, 0);
      auto* row = new QHBoxLayout(strip);
      row->setContentsMargins(12, 6, 6, 6);
      auto* text = plainLabel(strip, lanTr(this, "lan.load_more_failed", "加载更多失败：{message}",
                                           {{"message", lanErrorText(this, merged.loadMoreError->exception)}}));
      text->setWordWrap(true);
      core::theme::onThemeChange(text, [text] {
        text->setStyleSheet(QStringLiteral("color: %1;").arg(toQColor(ThemeContextX::scheme(text).onErrorContainer).name()));
      });
      row->addWidget(text, 1);
      auto* retry = new QPushButton(lanTr(this, "lan.retry", "重试"), strip);
      retry->setObjectName(QStringLiteral("lan_peer_load_more_retry"));
      retry->setProperty("variant", QStringLiteral("text"));
      retry->setAutoDefault(false);
      retry->setEnabled(lastQuery_.has_value());
      const auto last = lastQuery_;
      connect(retry, &QPushButton::clicked, this, [self, last] {
        // Repeats only the last page's query. The rows of the earlier pages stay as they are,
        // unlike retryPages, which fetches every page again.
        if (self && last && self->scope()) self->scope()->invalidate(lanPeerQueryProvider(*last));
      });
      row->addWidget(retry);
      column->addWidget(strip);
    }
    column->addStretch(1);
    // Within the same scope the position is kept, so loading more or a status change does not
    // throw the reader back to the top. A new space, view or filter starts at the top.
    setBody(content, !scopeChanged);
  }

  // The summary strip counts the shown peers.
  const int online = static_cast<int>(std::count_if(merged.items.begin(), merged.items.end(),
                                                    [](const auto& i) { return i.peer.online; }));
  int knowledgeBases = 0;
  // Adds up the bases of each peer, so two peers with 2 and 1 give 3.
  for (const auto& i : merged.items) knowledgeBases += static_cast<int>(i.peer.knowledgeBases.size());
  summaryTotal_->setText(total == shown
                             ? lanTr(this, "lan.peer_count_total", "共 {count} 个节点", {{"count", QString::number(shown)}})
                             : lanTr(this, "lan.peer_count_displaying", "显示 {shown}/{total} 个节点",
                                     {{"shown", QString::number(shown)}, {"total", QString::number(total)}}));
  summaryOnline_->setText(lanTr(this, "lan.nodes_online", "{count} 在线", {{"count", QString::number(online)}}));
  // The offline and knowledge base chips disappear at zero, while the total and online chips stay.
  summaryOffline_->setVisible(shown - online > 0);
  summaryOffline_->setText(lanTr(this, "lan.nodes_offline", "{count} 离线", {{"count", QString::number(shown - online)}}));
  summaryKnowledge_->setVisible(knowledgeBases > 0);
  summaryKnowledge_->setText(
      lanTr(this, "lan.shared_kbs", "{count} 个共享知识库", {{"count", QString::number(knowledgeBases)}}));
}

}  // namespace features::lan_sharing
