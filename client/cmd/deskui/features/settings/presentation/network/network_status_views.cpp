/*
 * Shows the node's network state in two Qt views, a status tile and a dialog opened on demand.
 * Both work in the same cycle: a fetch coroutine marks the view as loading, renders, awaits the
 * providers and renders again, while render picks which of the prebuilt widgets are visible. After
 * an await the coroutine checks a QPointer to its own widget before touching members, because the
 * widget may have been destroyed meanwhile. Providers are reached through the scope found from the
 * widget, so a view has to be attached to a scope before its fetch; without one the fetch returns
 * and changes nothing.
 */
#include "features/settings/presentation/network/network_status_views.h"

#include "core/connection/connection_providers.h"
#include "core/connection/node_agent_connector.h"
#include "core/services/public_failure.h"
#include "core/services/session_scope.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"
#include "core/widgets/themed_parts.h"
#include "features/lan/domain/lan_gateways.h"
#include "features/lan/domain/lan_peers_providers.h"
#include "features/settings/presentation/network/network_visuals.h"
#include "features/settings/presentation/settings_text.h"
#include "features/settings/presentation/widgets/settings_tiles.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::settings {

using lan_sharing::NATTypeInfo;
using lan_sharing::NetworkStatusInfo;
using lan_sharing::ReachabilityInfo;
using lan_sharing::RelayStatusInfo;

// Unknown reachability counts as not public, so it applies too. A missing UPnP mapping alone does
// not: a publicly reachable node with a connected relay gives false, the same node with the relay
// disabled gives true.
bool relayGuidanceApplies(const NetworkStatusInfo& status) {
  return status.reachability != ReachabilityInfo::publicReachable || status.relayStatus == RelayStatusInfo::searching ||
         status.relayStatus == RelayStatusInfo::disabled;
}

// The append order is the order on screen. An unmapped node behind a symmetric NAT with a
// searching relay yields upnp, portMapping, searching. The function does not ask whether advice is
// due at all, so it returns upnp even for a publicly reachable node without a mapping;
// RelayStatusTile::render checks relayGuidanceApplies first.
QList<RelayGuidanceTip> relayGuidanceTips(const NetworkStatusInfo& status) {
  QList<RelayGuidanceTip> tips;
  if (!status.upnpMapped) tips.append(RelayGuidanceTip::upnp);
  if (status.natType == NATTypeInfo::symmetric || status.natType == NATTypeInfo::portRestricted) {
    tips.append(RelayGuidanceTip::portMapping);
  }
  if (status.relayStatus == RelayStatusInfo::searching) tips.append(RelayGuidanceTip::searching);
  if (status.relayStatus == RelayStatusInfo::disabled) tips.append(RelayGuidanceTip::disabled);
  // Has to stay last, since it tests what the lines above collected. It is reached with an empty
  // list only when UPnP is mapped, the NAT is neither symmetric nor port restricted and the relay
  // neither searches nor is disabled.
  if (status.reachability == ReachabilityInfo::privateOnly && tips.isEmpty()) tips.append(RelayGuidanceTip::privateOnly);
  return tips;
}

namespace {

// The tone colours the tile's icon and dot. A relay that is not needed counts as success just like
// a connected one; a disabled relay falls to the neutral default rather than to a warning.
NetworkTone relayTone(RelayStatusInfo relay) {
  switch (relay) {
    case RelayStatusInfo::connected:
    case RelayStatusInfo::notNeeded:
      return NetworkTone::success;
    case RelayStatusInfo::searching:
      return NetworkTone::warning;
    default:
      return NetworkTone::neutral;
  }
}

QString reachabilityText(const QWidget* w, ReachabilityInfo r) {
  switch (r) {
    case ReachabilityInfo::publicReachable:
      return settings::tr(w, "settings.relay.reachability_public", "公网可达");
    case ReachabilityInfo::privateOnly:
      return settings::tr(w, "settings.relay.reachability_private", "仅内网");
    default:
      return settings::tr(w, "settings.relay.reachability_unknown", "未知");
  }
}

// The mapping is tested first because it is the stronger fact: a mapped router shows its external
// address whatever upnpAvailable says.
QString upnpText(const QWidget* w, const NetworkStatusInfo& s) {
  if (s.upnpMapped) {
    return settings::tr(w, "settings.relay.upnp_mapped", "已映射 ({address})", {{QStringLiteral("address"), s.upnpExternalAddress}});
  }
  if (s.upnpAvailable) return settings::tr(w, "settings.relay.upnp_available", "可用但未映射");
  return settings::tr(w, "settings.relay.upnp_unavailable", "不可用");
}

}  // namespace

// One tip of the guidance card: its icon, title and text.
class RelayTipView final : public QWidget {
 public:
  // Builds the row with empty labels; show fills them. The class sits outside the unnamed
  // namespaces because the header forward-declares it for the tile's tips_ member, and a class of
  // that name in an unnamed namespace would be a different type.
  explicit RelayTipView(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(Insets::none);
    layout->setSpacing(Spacing::md);
    icon_ = networkIcon(this, QStringLiteral("router"), 18, networkColor(NetworkTone::warning));
    layout->addWidget(icon_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Spacing::xxs);
    title_ = core::widgets::plainLabel({}, this);
    core::theme::setTextRole(title_, core::theme::TextRole::titleSmall);
    text_ = core::widgets::plainLabel({}, this);
    text_->setWordWrap(true);
    core::theme::setTextRole(text_, core::theme::TextRole::bodySmall);
    texts->addWidget(title_);
    texts->addWidget(text_);
    layout->addLayout(texts, 1);
  }

  // Sets the whole row for one tip, so a view can be reused for a later status. Only the
  // portMapping text depends on the status, through natTypeLabel.
  void show(RelayGuidanceTip tip, const NetworkStatusInfo& s) {
    QWidget* parent = this;
    QString icon;
    QString title;
    QString text;
    switch (tip) {
      case RelayGuidanceTip::upnp:
        icon = QStringLiteral("router");
        title = settings::tr(parent, "settings.relay.guidance_upnp_title", "开启路由器 UPnP");
        text = settings::tr(parent, "settings.relay.guidance_upnp_desc",
                            "登录路由器管理页面（通常为 192.168.1.1），在「高级设置」或「NAT」中启用 UPnP/NAT-PMP，然后点击上方刷新按钮重新检测。");
        break;
      case RelayGuidanceTip::portMapping:
        icon = QStringLiteral("swap_horiz");
        title = settings::tr(parent, "settings.relay.guidance_port_map_title", "配置端口映射");
        text = settings::tr(parent, "settings.relay.guidance_port_map_desc",
                            "当前网络限制较严格（{natType}），自动连接可能失败。请在路由器中为本机共享网络服务添加端口转发规则。",
                            {{QStringLiteral("natType"), s.natTypeLabel}});
        break;
      case RelayGuidanceTip::searching:
        icon = QStringLiteral("hourglass_empty");
        title = settings::tr(parent, "settings.relay.guidance_searching_title", "正在搜索中继节点");
        text = settings::tr(parent, "settings.relay.guidance_searching_desc",
                            "沃岚共享网络正在寻找可用的连接辅助节点。如果长时间无法连接，请检查网络防火墙，或尝试重启应用。");
        break;
      case RelayGuidanceTip::disabled:
        icon = QStringLiteral("block");
        title = settings::tr(parent, "settings.relay.guidance_disabled_title", "中继功能已禁用");
        text = settings::tr(parent, "settings.relay.guidance_disabled_desc",
                            "当前已关闭连接辅助功能。如果无法连接其他共享设备，请在沃岚共享网络设置中开启自动连接辅助。");
        break;
      case RelayGuidanceTip::privateOnly:
        icon = QStringLiteral("vpn_lock");
        title = settings::tr(parent, "settings.relay.guidance_private_title", "当前仅内网可达");
        text = settings::tr(parent, "settings.relay.guidance_private_desc",
                            "外部节点无法直接连接到您。可尝试以下操作：\n① 在路由器中开启 UPnP\n② 手动配置端口转发\n③ 等待系统自动通过中继连接");
        break;
    }
    // Replaces the icon only when its name changes. This works because iconName_ starts as
    // "router", the icon the constructor made; the two have to be changed together, or the first
    // show could skip an icon it needs.
    if (icon != iconName_) {
      iconName_ = icon;
      icon_->setIcon(icon, networkColor(NetworkTone::warning), 18);
    }
    core::widgets::setPlainText(title_, title);
    core::widgets::setPlainText(text_, text);
  }

 private:
  core::widgets::ThemedIcon* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* text_ = nullptr;
  QString iconName_ = QStringLiteral("router");
};

// The detail labels share one width: 90, or the longest label's when that is wider (English).
void alignRelayDetailLabels(QWidget* details) {
  // Finds the labels by object name, so the name set in RelayDetailRow must match this one. Rows
  // that are hidden are found as well and count with the text they last held.
  const auto labels = details->findChildren<QLabel*>(QStringLiteral("settings_relay_detail_label"));
  int width = 90;
  for (auto* label : labels) {
    // Polishing applies the style's font first; otherwise the metrics below could measure a font
    // the label will not be drawn with.
    label->ensurePolished();
    // The 6 is slack beside the text. A longest label of 120 pixels gives 126 for every row, while
    // one of 80 gives 86 and the width stays 90.
    width = std::max(width, label->fontMetrics().horizontalAdvance(label->text()) + 6);
  }
  // Needs a second pass because the width is known only after the last label has been measured.
  for (auto* label : labels) label->setFixedWidth(width);
}

// A label and its value in the expanded details.
class RelayDetailRow final : public QWidget {
 public:
  // Declared outside the unnamed namespaces for the same reason as RelayTipView: the header names
  // it for the detailRows_ array.
  explicit RelayDetailRow(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(Insets::none);
    layout->setSpacing(Spacing::md);
    name_ = core::widgets::plainLabel({}, this);
    // 90 wide, or as wide as the longest label of the tile (alignRelayDetailLabels).
    name_->setObjectName(QStringLiteral("settings_relay_detail_label"));
    name_->setFixedWidth(90);
    name_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    core::theme::setTextRole(name_, core::theme::TextRole::bodySmall);
    core::theme::setVariant(name_, "tone", "secondary");
    value_ = core::widgets::plainLabel({}, this);
    value_->setWordWrap(true);
    // Lets the user mark and copy a value such as an address.
    value_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    core::theme::setTextRole(value_, core::theme::TextRole::bodySmall);
    layout->addWidget(name_);
    layout->addWidget(value_, 1);
  }
  void setTexts(const QString& label, const QString& value) {
    core::widgets::setPlainText(name_, label);
    core::widgets::setPlainText(value_, value);
  }

 private:
  QLabel* name_ = nullptr;
  QLabel* value_ = nullptr;
};

namespace {

// A status row of the dialog: an icon in its tone, a title and a subtitle.
class NetworkStatusRow final : public QWidget {
 public:
  // The cancel icon and neutral tone are only a starting state; show replaces icon, tone and texts
  // together on every render that displays the row.
  explicit NetworkStatusRow(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(Insets::none);
    layout->setSpacing(Spacing::lg);
    icon_ = networkIcon(this, QStringLiteral("cancel"), 22, networkColor(NetworkTone::neutral));
    layout->addWidget(icon_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Spacing::xxs);
    title_ = core::widgets::plainLabel({}, this);
    core::theme::setTextRole(title_, core::theme::TextRole::bodyLarge);
    subtitle_ = core::widgets::plainLabel({}, this);
    subtitle_->setWordWrap(true);
    core::theme::setTextRole(subtitle_, core::theme::TextRole::bodySmall);
    core::theme::setVariant(subtitle_, "tone", "secondary");
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    layout->addLayout(texts, 1);
  }
  void show(const QString& icon, NetworkTone tone, const QString& title, const QString& subtitle) {
    icon_->setIcon(icon, networkColor(tone), 22);
    core::widgets::setPlainText(title_, title);
    core::widgets::setPlainText(subtitle_, subtitle);
  }

 private:
  core::widgets::ThemedIcon* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
};

}  // namespace

// The order matters. layout_ must exist before the setup calls add to it, those calls run in the
// order the parts appear from top to bottom, and render comes last because it touches widgets from
// all three.
RelayStatusTile::RelayStatusTile(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("settings_relay_status_tile"));
  layout_ = new QVBoxLayout(this);
  // In line with the section's rows: their icons sit in a wider leading slot.
  layout_->setContentsMargins(Spacing::xxl, Spacing::mdPlus, Spacing::xl, Spacing::mdPlus);
  layout_->setSpacing(Spacing::md);
  setupHeader();
  setupDetails();
  setupGuidance();
  render();
}

// Defaulted here and not in the header, where KeyedRowList is only forward-declared: destroying
// the unique_ptr in tips_ needs the complete type.
RelayStatusTile::~RelayStatusTile() = default;

void RelayStatusTile::setupHeader() {
  auto* header = new QWidget(this);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::lgPlus);
  icon_ = networkIcon(header, QStringLiteral("cell_tower"), 22, networkColor(NetworkTone::neutral));
  row->addWidget(icon_, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(Spacing::xxs);
  title_ = core::widgets::plainLabel({}, header);
  core::theme::setTextRole(title_, core::theme::TextRole::bodyLarge);
  subtitle_ = core::widgets::plainLabel({}, header);
  core::theme::setTextRole(subtitle_, core::theme::TextRole::bodyMedium);
  core::theme::setVariant(subtitle_, "tone", "secondary");
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  row->addLayout(texts, 1);
  dot_ = new QLabel(header);
  dot_->setFixedSize(8, 8);
  dot_->setObjectName(QStringLiteral("settings_relay_dot"));
  row->addWidget(dot_, 0, Qt::AlignVCenter);
  expand_ = core::widgets::themedIconButton(header, QStringLiteral("settings_relay_expand"), QStringLiteral("expand_more"),
                                            core::theme::IconSize::md, networkColor(NetworkTone::primary));
  // Expanding only renders again from the status already held and reads nothing. expanded_ is not
  // reset by fetch, so open details close while a refresh loads and open again when it succeeds.
  connect(expand_, &QToolButton::clicked, this, [this] {
    expanded_ = !expanded_;
    render();
  });
  row->addWidget(expand_);
  refresh_ = core::widgets::themedIconButton(header, QStringLiteral("settings_relay_refresh"), QStringLiteral("refresh"),
                                             core::theme::IconSize::md, networkColor(NetworkTone::primary));
  core::widgets::setTipAndName(refresh_, settings::tr(this, "common.refresh", "刷新"));
  // The returned task is dropped on purpose: a QCoro task starts at once and keeps running without
  // its handle. Failures are turned into error_ inside fetch.
  connect(refresh_, &QToolButton::clicked, this, [this] { (void)fetch(); });
  row->addWidget(refresh_);
  layout_->addWidget(header);
}

void RelayStatusTile::applyExpandIcon() {
  core::widgets::setThemedIcon(expand_, expanded_ ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                               networkColor(NetworkTone::primary), core::theme::IconSize::md);
}

void RelayStatusTile::setupDetails() {
  details_ = new QWidget(this);
  auto* column = new QVBoxLayout(details_);
  column->setContentsMargins(34, 0, 0, 0);
  column->setSpacing(Spacing::xs);
  // The rows are anonymous here. render gives them their meaning by position, so their number must
  // match its detail calls.
  for (int i = 0; i < kDetailRows; ++i) {
    detailRows_[i] = new RelayDetailRow(details_);
    column->addWidget(detailRows_[i]);
  }
  layout_->addWidget(details_);
}

void RelayStatusTile::setupGuidance() {
  guidanceDivider_ = makeDivider(this);
  layout_->addWidget(guidanceDivider_);
  guidance_ = new QFrame(this);
  guidance_->setObjectName(QStringLiteral("settings_relay_guidance"));
  styleNetworkBox(guidance_, NetworkTone::warning, 8);
  auto* cardColumn = new QVBoxLayout(guidance_);
  cardColumn->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
  cardColumn->setSpacing(Spacing::md);
  auto* heading = new QHBoxLayout;
  heading->setSpacing(Spacing::md);
  heading->addWidget(networkIcon(guidance_, QStringLiteral("lightbulb"), 18, networkColor(NetworkTone::warning)));
  guidanceTitle_ = core::widgets::plainLabel({}, guidance_);
  core::theme::setTextRole(guidanceTitle_, core::theme::TextRole::titleSmall);
  heading->addWidget(guidanceTitle_, 1);
  cardColumn->addLayout(heading);
  auto* tips = new QVBoxLayout;
  tips->setContentsMargins(Insets::none);
  tips->setSpacing(Spacing::md);
  cardColumn->addLayout(tips);
  // Starts without rows; the list puts tip views into this layout when render syncs it.
  tips_ = std::make_unique<core::widgets::KeyedRowList<RelayTipView>>(tips);
  layout_->addWidget(guidance_);
}

// The first read waits until the tile is shown. Later shows keep the last result, because fetched_
// is set once and never cleared; from then on only the refresh button or a change of session reads
// again.
void RelayStatusTile::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!fetched_) {
    fetched_ = true;
    (void)fetch();
  }
}

// Reads the status for the current session and renders twice, once as loading or signed out and
// once with the result. If the session changes during the await, the result is dropped without
// clearing loading_, since the session listener has already started another fetch that sets the
// state itself.
QCoro::Task<void> RelayStatusTile::fetch() {
  auto* scope = core::state::findScope(this);
  if (scope == nullptr) co_return;
  // Subscribes on the first fetch that finds a scope, and only once, so repeated refreshes do not
  // stack listeners.
  if (!session_.isActive()) {
    // The status is the signed-in profile's: each session reads its own, none is kept signed out.
    session_ = scope->listen(core::services::sessionScopeProvider,
                             [this](const std::optional<core::services::SessionScope>* previous,
                                    const std::optional<core::services::SessionScope>& next) {
                               // previous is null when there is no earlier value to compare with;
                               // that call is ignored because the fetch that subscribed is already
                               // reading.
                               if (previous != nullptr && *previous != next) (void)fetch();
                             });
  }
  // Taken before the await. From there on members are reached through self, after a check that it
  // is still set.
  QPointer<RelayStatusTile> self(this);
  // Remembers which session the read belongs to, for the comparison after the await.
  const auto session = scope->read(core::services::sessionScopeProvider);
  signedOut_ = !session;
  // The old values are cleared before loading starts, so one profile's status is never displayed
  // while another's is being read.
  status_.reset();
  error_.reset();
  loading_ = !signedOut_;
  render();
  if (signedOut_) co_return;
  std::optional<NetworkStatusInfo> status;
  std::optional<QString> failure;
  try {
    // Invalidated before the read so that a refresh asks again instead of getting the value
    // already held.
    scope->invalidate(lan_sharing::lanNetworkStatusProvider);
    status = co_await scope->read(lan_sharing::lanNetworkStatusProvider.future());
  } catch (...) {
    // The exception is reduced to its public message and stored after the check below, so a tile
    // that is gone is not written to from the handler.
    failure = core::services::publicErrorMessage(std::current_exception());
  }
  // A read of the session before lands nowhere.
  if (!self || scope->read(core::services::sessionScopeProvider) != session) co_return;
  // On failure status_ stays empty from the reset above. error_ is assigned either way, so a
  // success also clears it.
  if (status) self->status_ = status;
  self->error_ = failure;
  self->loading_ = false;
  self->render();
}

void RelayStatusTile::render() {
  // Which parts show follows the state; every part is made once and set here.
  const QString title = settings::tr(this, "settings.relay.title", "中继 / NAT 状态");
  // Guards every use of *status_ below: tone, subtitle, details and guidance read it only when
  // this is true.
  const bool showStatus = !loading_ && !error_ && status_.has_value();
  const NetworkTone tone = showStatus ? relayTone(status_->relayStatus) : NetworkTone::neutral;
  icon_->setIcon(QStringLiteral("cell_tower"), networkColor(tone), 22);
  core::widgets::setPlainText(title_, title);
  QString subtitle;
  // Signed out comes first, because then loading_ is false and status_ is empty and the tile would
  // otherwise report an unavailable status. The last branch covers an error; the message in error_
  // itself is not displayed here.
  if (signedOut_) {
    subtitle = settings::tr(this, "settings.relay.signed_out", "登录后可查看");
  } else if (loading_) {
    subtitle = settings::tr(this, "settings.relay.checking", "检测中...");
  } else if (showStatus) {
    subtitle = status_->natTypeLabel + QStringLiteral(" · ") + reachabilityText(this, status_->reachability);
  } else {
    subtitle = settings::tr(this, "settings.relay.unavailable", "无法获取状态");
  }
  core::widgets::setPlainText(subtitle_, subtitle);
  dot_->setVisible(showStatus);
  expand_->setVisible(showStatus);
  if (showStatus) {
    styleNetworkBox(dot_, tone, 4);
    applyExpandIcon();
    const QString tip = expanded_ ? settings::tr(this, "settings.relay.collapse", "收起") : settings::tr(this, "settings.relay.details", "详情");
    core::widgets::setTipAndName(expand_, tip);
  }
  // Hidden while loading, so the button cannot start a second read on top of the first, and hidden
  // when signed out, where there is nothing to read.
  refresh_->setVisible(!loading_ && !signedOut_);
  const QString refresh = settings::tr(this, "common.refresh", "刷新");
  refresh_->setAccessibleName(refresh);
  core::widgets::setPlainToolTip(refresh_, refresh);

  // Differs from expanded_, which is the user's choice: details need a status as well, so they are
  // hidden during loading and after an error while the choice is kept.
  const bool expanded = showStatus && expanded_;
  details_->setVisible(expanded);
  // expanded implies showStatus, and the short circuit keeps *status_ from being read without one.
  const bool guided = expanded && relayGuidanceApplies(*status_);
  guidanceDivider_->setVisible(guided);
  const auto tips = guided ? relayGuidanceTips(*status_) : QList<RelayGuidanceTip>();
  // Depends on the list and not on guided, because advice can apply without a tip: unknown
  // reachability with UPnP mapped, an unrestricted NAT and a connected relay collects none.
  guidance_->setVisible(!tips.isEmpty());
  // Hidden rows and tips keep their old texts; they are set again by the render that next shows
  // them.
  if (!expanded) return;
  const auto& s = *status_;
  int at = 0;
  // Fills the next row and moves on, also when the row is hidden, so each label keeps its place.
  // There are eight calls for the kDetailRows = 8 rows; a further call needs a larger constant, or
  // it would index past the array.
  const auto detail = [&](const QString& label, const QString& value, bool shown = true) {
    detailRows_[at]->setVisible(shown);
    if (shown) detailRows_[at]->setTexts(label, value);
    ++at;
  };
  detail(settings::tr(this, "settings.relay.nat_type", "NAT 类型"), s.natTypeLabel);
  detail(settings::tr(this, "settings.relay.relay_status", "中继状态"), s.relayStatusLabel);
  detail(settings::tr(this, "settings.relay.reachability", "可达性"), reachabilityText(this, s.reachability));
  detail(settings::tr(this, "settings.relay.upnp", "UPnP"), upnpText(this, s));
  // Shows at most three addresses, one per line: five become the first three, one stays as it is.
  // An empty list hides the row.
  detail(settings::tr(this, "settings.relay.listen_addr", "监听地址"), s.listenAddresses.mid(0, 3).join(u'\n'),
         !s.listenAddresses.isEmpty());
  detail(settings::tr(this, "settings.relay.external_addr", "外部地址"), s.observedAddresses.mid(0, 3).join(u'\n'),
         !s.observedAddresses.isEmpty());
  // visible-text-ok: these two labels are fixed texts of the tile, not looked up
  detail(settings::tr(this, "settings.relay.connected_peers", "已连接共享设备"), QString::number(s.p2pPeerCount));
  // visible-text-ok: fixed label
  detail(QStringLiteral("LAN Peers"), QString::number(s.lanPeerCount));
  // Runs after all labels are set, since it measures their texts, which change with the language.
  alignRelayDetailLabels(details_);
  core::widgets::setPlainText(guidanceTitle_, settings::tr(this, "settings.relay.guidance_title", "改善连接的建议"));
  // Keyed by the enum's number, which is unique here because relayGuidanceTips adds each tip at
  // most once. When no advice applies the list is empty, so earlier tips are removed.
  tips_->sync(
      tips, [](RelayGuidanceTip tip) { return QString::number(static_cast<int>(tip)); },
      [this](RelayGuidanceTip) { return new RelayTipView(guidance_); },
      [&s](RelayTipView& view, RelayGuidanceTip tip) { view.show(tip, s); });
}

namespace {

// The dialog's values; they survive a refresh where the new fetch does not replace them. Its
// parts are made once; a state shows the ones it needs.
class NetworkStatusDialogBody final : public QWidget {
 public:
  // Creates every part in display order; render then selects between three faces: the loading
  // text, the error block, or the status rows.
  explicit NetworkStatusDialogBody(QWidget* parent) : QWidget(parent) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(Insets::none);
    column_->setSpacing(Spacing::mdPlus);
    loadingText_ = core::widgets::plainLabel({}, this);
    loadingText_->setAlignment(Qt::AlignCenter);
    loadingText_->setMinimumHeight(120);
    column_->addWidget(loadingText_);
    errorIcon_ = networkIcon(this, QStringLiteral("error"), 40, networkColor(NetworkTone::error));
    column_->addWidget(errorIcon_, 0, Qt::AlignHCenter);
    failed_ = core::widgets::plainLabel({}, this);
    setNetworkLabelTone(failed_, NetworkTone::error);
    failed_->setAlignment(Qt::AlignCenter);
    column_->addWidget(failed_);
    message_ = core::widgets::plainLabel({}, this);
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignCenter);
    core::theme::setVariant(message_, "tone", "secondary");
    column_->addWidget(message_);
    agent_ = new NetworkStatusRow(this);
    column_->addWidget(agent_);
    lan_ = new NetworkStatusRow(this);
    column_->addWidget(lan_);
    divider_ = makeDivider(this);
    column_->addWidget(divider_);
    nat_ = new NetworkStatusRow(this);
    column_->addWidget(nat_);
    upnp_ = new NetworkStatusRow(this);
    column_->addWidget(upnp_);
  }

  // Reads in three steps of decreasing importance: the node agent, the LAN peers, then the NAT
  // status. A failure in one of the last two only degrades its own rows; a failure outside them
  // replaces the whole body with an error.
  QCoro::Task<void> fetch() {
    auto* scope = core::state::findScope(this);
    if (scope == nullptr) co_return;
    QPointer<NetworkStatusDialogBody> self(this);
    loading_ = true;
    error_.reset();
    render();
    try {
      connected_ = scope->read(core::connection::isConnectedProvider);
      auto* connector = scope->read(core::connection::nodeAgentConnectorProvider);
      address_ = core::connection::NodeAgentConnector::host() + u':' + QString::number(core::connection::NodeAgentConnector::port());
      // The peers and the NAT are the signed-in profile's: signed out only the node agent shows.
      const bool signedIn = scope->read(core::services::sessionScopeProvider).has_value();
      // Checked up front, so without a session or an open channel the peer list is not asked for
      // and the LAN row says unavailable.
      lanAvailable_ = signedIn && connector != nullptr && connector->hasChannel();
      // Cleared on every run, so the NAT and UPnP rows disappear unless this run reads a new
      // status. online_ and total_ are left alone, and render uses them only when lanAvailable_ is
      // true.
      status_.reset();
      if (lanAvailable_) {
        try {
          scope->invalidate(lan_sharing::lanPeerListProvider);
          const auto peers = co_await scope->read(lan_sharing::lanPeerListProvider.future());
          // This check has to come before the counts are stored, because they are written through
          // this, which is invalid once the body is destroyed.
          if (!self) co_return;
          total_ = static_cast<int>(peers.size());
          online_ = static_cast<int>(std::count_if(peers.begin(), peers.end(), [](const auto& p) { return p.online; }));
        } catch (...) {
          if (!self) co_return;
          // Shown as an unavailable LAN row; the NAT read below still takes place.
          self->lanAvailable_ = false;
        }
      }
      // Depends on the agent connection and the session, not on the LAN step, so a failed peer
      // list does not suppress it.
      if (self->connected_ && signedIn) {
        try {
          scope->invalidate(lan_sharing::lanNetworkStatusProvider);
          auto status = co_await scope->read(lan_sharing::lanNetworkStatusProvider.future());
          if (!self) co_return;
          self->status_ = status;
        } catch (...) {
          if (!self) co_return;
          // An empty status hides the divider and both rows under it, without an error message.
          self->status_.reset();
        }
      }
    } catch (...) {
      if (!self) co_return;
      // Reached by errors of the reads before the LAN step, since both awaits have handlers of
      // their own.
      self->error_ = core::services::publicErrorMessage(std::current_exception());
    }
    if (!self) co_return;
    self->loading_ = false;
    self->render();
  }

  [[nodiscard]] bool loading() const { return loading_; }
  // Called at the start of each render if set. It lets the owner of the refresh button follow
  // loading() without the body knowing the button.
  std::function<void()> onLoadingChanged;

 private:
  void render() {
    // Runs before the early returns below, so the listener hears of the loading and error states
    // too. loading_ must therefore be set before render is called.
    if (onLoadingChanged) onLoadingChanged();
    const auto key = [this](const char* k, const core::i18n::I18nArgs& args = {}) {
      return core::i18n::tr(this, QString::fromLatin1(k), std::nullopt, args);
    };
    // The loading text, the error block and the rows exclude one another; the lower three parts
    // additionally need a status.
    const bool shown = !loading_ && !error_;
    loadingText_->setVisible(loading_);
    errorIcon_->setVisible(!loading_ && error_);
    failed_->setVisible(!loading_ && error_);
    message_->setVisible(!loading_ && error_);
    agent_->setVisible(shown);
    lan_->setVisible(shown);
    divider_->setVisible(shown && status_);
    nat_->setVisible(shown && status_);
    upnp_->setVisible(shown && status_);
    if (loading_) {
      core::widgets::setPlainText(loadingText_, settings::tr(this, "common.loading", "加载中…"));
      return;
    }
    if (error_) {
      core::widgets::setPlainText(failed_, key("settings.connection.status_fetch_failed"));
      core::widgets::setPlainText(message_, *error_);
      return;
    }
    agent_->show(connected_ ? QStringLiteral("check_circle") : QStringLiteral("cancel"),
                 connected_ ? NetworkTone::success : NetworkTone::error,
                 // visible-text-ok: the program's own name
                 QStringLiteral("Node Agent"),
                 key(connected_ ? "settings.connection.status_connected" : "settings.connection.status_disconnected",
                     {{QStringLiteral("address"), address_}}));
    // Three cases, with the tone below following the same tests: no LAN gives cancel and neutral,
    // 0 of 3 peers online gives info and a warning, 2 of 3 gives a check and success.
    const QString lanIcon = !lanAvailable_ ? QStringLiteral("cancel") : online_ == 0 ? QStringLiteral("info") : QStringLiteral("check_circle");
    const NetworkTone lanTone = !lanAvailable_ ? NetworkTone::neutral : online_ == 0 ? NetworkTone::warning : NetworkTone::success;
    lan_->show(lanIcon, lanTone, key("settings.connection.lan_mdns"),
               lanAvailable_ ? key("settings.connection.lan_devices",
                                   {{QStringLiteral("online"), online_}, {QStringLiteral("total"), total_}})
                             : key("settings.connection.lan_unavailable"));
    // The remaining rows are already hidden without a status, and the code below dereferences it.
    if (!status_) return;
    // Unknown reachability is drawn like a private one, with the lock and the warning tone.
    const bool reachable = status_->reachability == ReachabilityInfo::publicReachable;
    nat_->show(reachable ? QStringLiteral("public") : QStringLiteral("vpn_lock"),
               reachable ? NetworkTone::success : NetworkTone::warning,
               // visible-text-ok: a technical name
               QStringLiteral("NAT / Relay"), status_->natTypeLabel + QStringLiteral(" · ") + status_->relayStatusLabel);
    QString upnp;
    // Same precedence as upnpText, mapped before available, but with the dialog's own text keys.
    if (status_->upnpMapped) {
      upnp = key("settings.connection.upnp_mapped", {{QStringLiteral("address"), status_->upnpExternalAddress}});
    } else if (status_->upnpAvailable) {
      upnp = key("settings.connection.upnp_available_unmapped");
    } else {
      upnp = key("settings.connection.unavailable");
    }
    upnp_->show(QStringLiteral("router"), status_->upnpMapped ? NetworkTone::success : NetworkTone::neutral,
                // visible-text-ok: a technical name
                QStringLiteral("UPnP"), upnp);
  }

  QVBoxLayout* column_ = nullptr;
  QLabel* loadingText_ = nullptr;
  QLabel* errorIcon_ = nullptr;
  QLabel* failed_ = nullptr;
  QLabel* message_ = nullptr;
  NetworkStatusRow* agent_ = nullptr;
  NetworkStatusRow* lan_ = nullptr;
  QWidget* divider_ = nullptr;
  NetworkStatusRow* nat_ = nullptr;
  NetworkStatusRow* upnp_ = nullptr;
  // Starts as true, so loading() already reports a pending read before the first fetch.
  bool loading_ = true;
  std::optional<QString> error_;
  bool connected_ = false;
  QString address_;
  int online_ = 0;
  int total_ = 0;
  bool lanAvailable_ = false;
  std::optional<NetworkStatusInfo> status_;
};

}  // namespace

void ConnectionSettingsDialogs::showNetworkStatus(QWidget* context) {
  // Made under the caller so that its first texts are read in the caller's language.
  auto* body = new NetworkStatusDialogBody(context);
  body->setMinimumHeight(0);
  auto* refresh = new QPushButton(settings::tr(context, "common.refresh", "刷新"));
  refresh->setObjectName(QStringLiteral("network_status_refresh"));
  refresh->setProperty("variant", QStringLiteral("text"));
  // Push buttons in a QDialog are auto-default, so Enter could press one of them; this turns that
  // off, here and for the close button.
  refresh->setAutoDefault(false);
  auto* close = new QPushButton(settings::tr(context, "common.close", "关闭"));
  close->setObjectName(QStringLiteral("network_status_close"));
  close->setProperty("variant", QStringLiteral("filled"));
  close->setAutoDefault(false);
  const QString title = core::i18n::tr(context, QStringLiteral("settings.connection.network_status"));
  core::widgets::ResponsiveDialog::Options options;
  options.title = core::widgets::dialogTitleRow(QStringLiteral("network_check"), title);
  options.content = body;
  options.actions = {refresh, close};
  options.semanticLabel = title;
  options.barrierDismissible = true;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(options));
  dialog->setObjectName(QStringLiteral("network_status_dialog"));
  // Each call builds a new dialog, so a closed one is deleted instead of piling up under its
  // parent.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Must come before the fetch at the end: the body looks up its scope from its place in the
  // widget tree and returns without reading if it finds none.
  core::widgets::shareScope(dialog, context);
  body->setMaximumHeight(core::widgets::responsiveDialogMaxHeight(context, 260, 520));
  // Set before the first fetch, so its loading render already hides the button. It reappears once
  // the fetch ends, whether with rows or with an error.
  body->onLoadingChanged = [refresh, body] { refresh->setVisible(!body->loading()); };
  // The body is the context object, so the connection ends with it and a late click cannot reach a
  // destroyed body.
  QObject::connect(refresh, &QPushButton::clicked, body, [body] { (void)body->fetch(); });
  QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });
  // open returns without waiting for the dialog to close, so the fetch after it runs while the
  // dialog shows its loading text.
  dialog->open();
  (void)body->fetch();
}

}  // namespace features::settings
