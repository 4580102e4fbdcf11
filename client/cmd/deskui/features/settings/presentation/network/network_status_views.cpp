#include "features/settings/presentation/network/network_status_views.h"

#include "core/connection/connection_providers.h"
#include "core/connection/node_agent_connector.h"
#include "core/services/public_failure.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"
#include "features/lan_sharing/domain/lan_gateways.h"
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

namespace features::settings {

using lan_sharing::NATTypeInfo;
using lan_sharing::NetworkStatusInfo;
using lan_sharing::ReachabilityInfo;
using lan_sharing::RelayStatusInfo;

bool relayGuidanceApplies(const NetworkStatusInfo& status) {
  return status.reachability != ReachabilityInfo::publicReachable || status.relayStatus == RelayStatusInfo::searching ||
         status.relayStatus == RelayStatusInfo::disabled;
}

QList<RelayGuidanceTip> relayGuidanceTips(const NetworkStatusInfo& status) {
  QList<RelayGuidanceTip> tips;
  if (!status.upnpMapped) tips.append(RelayGuidanceTip::upnp);
  if (status.natType == NATTypeInfo::symmetric || status.natType == NATTypeInfo::portRestricted) {
    tips.append(RelayGuidanceTip::portMapping);
  }
  if (status.relayStatus == RelayStatusInfo::searching) tips.append(RelayGuidanceTip::searching);
  if (status.relayStatus == RelayStatusInfo::disabled) tips.append(RelayGuidanceTip::disabled);
  if (status.reachability == ReachabilityInfo::privateOnly && tips.isEmpty()) tips.append(RelayGuidanceTip::privateOnly);
  return tips;
}

namespace {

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

QString upnpText(const QWidget* w, const NetworkStatusInfo& s) {
  if (s.upnpMapped) {
    return settings::tr(w, "settings.relay.upnp_mapped", "已映射 ({address})", {{QStringLiteral("address"), s.upnpExternalAddress}});
  }
  if (s.upnpAvailable) return settings::tr(w, "settings.relay.upnp_available", "可用但未映射");
  return settings::tr(w, "settings.relay.upnp_unavailable", "不可用");
}

QWidget* relayTipView(QWidget* parent, RelayGuidanceTip tip, const NetworkStatusInfo& s) {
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
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addWidget(networkIcon(row, icon, 18, networkColor(NetworkTone::warning)), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* titleLabel = core::widgets::plainLabel(title, row);
  core::theme::setTextRole(titleLabel, core::theme::TextRole::titleSmall);
  auto* textLabel = core::widgets::plainLabel(text, row);
  textLabel->setWordWrap(true);
  core::theme::setTextRole(textLabel, core::theme::TextRole::bodySmall);
  texts->addWidget(titleLabel);
  texts->addWidget(textLabel);
  layout->addLayout(texts, 1);
  return row;
}

// The detail labels share one width: 90, or the longest label's when that is wider (English).
void alignRelayDetailLabels(QWidget* details) {
  const auto labels = details->findChildren<QLabel*>(QStringLiteral("settings_relay_detail_label"));
  int width = 90;
  for (auto* label : labels) {
    label->ensurePolished();
    width = std::max(width, label->fontMetrics().horizontalAdvance(label->text()) + 6);
  }
  for (auto* label : labels) label->setFixedWidth(width);
}

QWidget* relayDetailRow(QWidget* parent, const QString& label, const QString& value) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  auto* name = core::widgets::plainLabel(label, row);
  // 90 wide, or as wide as the longest label of the tile (alignRelayDetailLabels).
  name->setObjectName(QStringLiteral("settings_relay_detail_label"));
  name->setFixedWidth(90);
  name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  core::theme::setTextRole(name, core::theme::TextRole::bodySmall);
  core::theme::setVariant(name, "tone", "secondary");
  auto* text = core::widgets::plainLabel(value, row);
  text->setWordWrap(true);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  core::theme::setTextRole(text, core::theme::TextRole::bodySmall);
  layout->addWidget(name);
  layout->addWidget(text, 1);
  return row;
}

void clearNetworkLayout(QLayout* layout) {
  while (auto* item = layout->takeAt(0)) {
    if (auto* w = item->widget()) {
      // Gone from the screen at once; freed once the loop is back.
      w->hide();
      w->deleteLater();
    }
    if (auto* l = item->layout()) clearNetworkLayout(l);
    delete item;
  }
}

}  // namespace

RelayStatusTile::RelayStatusTile(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("settings_relay_status_tile"));
  layout_ = new QVBoxLayout(this);
  // In line with the section's rows: their icons sit in a wider leading slot.
  layout_->setContentsMargins(24, 10, 16, 10);
  layout_->setSpacing(8);
  render();
}

void RelayStatusTile::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!fetched_) {
    fetched_ = true;
    (void)fetch();
  }
}

QCoro::Task<void> RelayStatusTile::fetch() {
  auto* scope = core::state::findScope(this);
  if (scope == nullptr) co_return;
  QPointer<RelayStatusTile> self(this);
  loading_ = true;
  error_.reset();
  render();
  auto gateway = scope->read(lan_sharing::networkStatusServiceProvider);
  std::optional<NetworkStatusInfo> status;
  std::optional<QString> failure;
  try {
    status = co_await gateway->getStatus();
  } catch (...) {
    failure = core::services::publicErrorMessage(std::current_exception());
  }
  if (!self) co_return;
  if (status) self->status_ = status;
  self->error_ = failure;
  self->loading_ = false;
  self->render();
}

void RelayStatusTile::render() {
  clearNetworkLayout(layout_);
  const QString title = settings::tr(this, "settings.relay.title", "中继 / NAT 状态");
  auto* header = new QWidget(this);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(14);
  const bool showStatus = !loading_ && !error_ && status_.has_value();
  const NetworkTone tone = showStatus ? relayTone(status_->relayStatus) : NetworkTone::neutral;
  row->addWidget(networkIcon(header, QStringLiteral("cell_tower"), 22, networkColor(tone)), 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* titleLabel = core::widgets::plainLabel(title, header);
  core::theme::setTextRole(titleLabel, core::theme::TextRole::bodyLarge);
  QString subtitle;
  if (loading_) {
    subtitle = settings::tr(this, "settings.relay.checking", "检测中...");
  } else if (showStatus) {
    subtitle = status_->natTypeLabel + QStringLiteral(" · ") + reachabilityText(this, status_->reachability);
  } else {
    subtitle = settings::tr(this, "settings.relay.unavailable", "无法获取状态");
  }
  auto* subtitleLabel = core::widgets::plainLabel(subtitle, header);
  core::theme::setTextRole(subtitleLabel, core::theme::TextRole::bodyMedium);
  core::theme::setVariant(subtitleLabel, "tone", "secondary");
  texts->addWidget(titleLabel);
  texts->addWidget(subtitleLabel);
  row->addLayout(texts, 1);
  if (!loading_) {
    if (showStatus) {
      auto* dot = new QLabel(header);
      dot->setFixedSize(8, 8);
      dot->setObjectName(QStringLiteral("settings_relay_dot"));
      styleNetworkBox(dot, tone, 4);
      row->addWidget(dot, 0, Qt::AlignVCenter);
      auto* expand = networkIconButton(header, QStringLiteral("settings_relay_expand"),
                                       expanded_ ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                       expanded_ ? settings::tr(this, "settings.relay.collapse", "收起")
                                                 : settings::tr(this, "settings.relay.details", "详情"));
      connect(expand, &QToolButton::clicked, this, [this] {
        expanded_ = !expanded_;
        render();
      });
      row->addWidget(expand);
    }
    auto* refresh = networkIconButton(header, QStringLiteral("settings_relay_refresh"), QStringLiteral("refresh"),
                                      settings::tr(this, "common.refresh", "刷新"));
    connect(refresh, &QToolButton::clicked, this, [this] { (void)fetch(); });
    row->addWidget(refresh);
  }
  layout_->addWidget(header);
  if (!showStatus || !expanded_) return;

  const auto& s = *status_;
  auto* details = new QWidget(this);
  auto* column = new QVBoxLayout(details);
  column->setContentsMargins(34, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(relayDetailRow(details, settings::tr(this, "settings.relay.nat_type", "NAT 类型"), s.natTypeLabel));
  column->addWidget(relayDetailRow(details, settings::tr(this, "settings.relay.relay_status", "中继状态"), s.relayStatusLabel));
  column->addWidget(relayDetailRow(details, settings::tr(this, "settings.relay.reachability", "可达性"),
                                   reachabilityText(this, s.reachability)));
  column->addWidget(relayDetailRow(details, settings::tr(this, "settings.relay.upnp", "UPnP"), upnpText(this, s)));
  if (!s.listenAddresses.isEmpty()) {
    column->addWidget(relayDetailRow(details, settings::tr(this, "settings.relay.listen_addr", "监听地址"),
                                     s.listenAddresses.mid(0, 3).join(u'\n')));
  }
  if (!s.observedAddresses.isEmpty()) {
    column->addWidget(relayDetailRow(details, settings::tr(this, "settings.relay.external_addr", "外部地址"),
                                     s.observedAddresses.mid(0, 3).join(u'\n')));
  }
  // visible-text-ok: these two labels are fixed texts of the tile, not looked up
  column->addWidget(relayDetailRow(details, settings::tr(this, "settings.relay.connected_peers", "已连接共享设备"),
                                   QString::number(s.p2pPeerCount)));
  // visible-text-ok: fixed label
  column->addWidget(relayDetailRow(details, QStringLiteral("LAN Peers"), QString::number(s.lanPeerCount)));
  alignRelayDetailLabels(details);
  layout_->addWidget(details);

  if (!relayGuidanceApplies(s)) return;
  layout_->addWidget(makeDivider(this));
  const auto tips = relayGuidanceTips(s);
  if (tips.isEmpty()) return;
  auto* card = new QFrame(this);
  card->setObjectName(QStringLiteral("settings_relay_guidance"));
  styleNetworkBox(card, NetworkTone::warning, 8);
  auto* cardColumn = new QVBoxLayout(card);
  cardColumn->setContentsMargins(12, 10, 12, 10);
  cardColumn->setSpacing(8);
  auto* heading = new QHBoxLayout;
  heading->setSpacing(8);
  heading->addWidget(networkIcon(card, QStringLiteral("lightbulb"), 18, networkColor(NetworkTone::warning)));
  auto* headingText = core::widgets::plainLabel(settings::tr(this, "settings.relay.guidance_title", "改善连接的建议"), card);
  core::theme::setTextRole(headingText, core::theme::TextRole::titleSmall);
  heading->addWidget(headingText, 1);
  cardColumn->addLayout(heading);
  for (const auto tip : tips) cardColumn->addWidget(relayTipView(card, tip, s));
  layout_->addWidget(card);
}

namespace {

// The dialog's values; they survive a refresh where the new fetch does not replace them.
class NetworkStatusDialogBody final : public QWidget {
 public:
  explicit NetworkStatusDialogBody(QWidget* parent) : QWidget(parent) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(10);
  }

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
      lanAvailable_ = connector != nullptr && connector->hasChannel();
      if (lanAvailable_) {
        auto nodes = scope->read(lan_sharing::lanNodesServiceProvider);
        try {
          const auto peers = co_await nodes->listPeers();
          if (!self) co_return;
          total_ = static_cast<int>(peers.size());
          online_ = static_cast<int>(std::count_if(peers.begin(), peers.end(), [](const auto& p) { return p.online; }));
        } catch (...) {
          if (!self) co_return;
          self->lanAvailable_ = false;
        }
      }
      if (self->connected_) {
        auto gateway = scope->read(lan_sharing::networkStatusServiceProvider);
        try {
          auto status = co_await gateway->getStatus();
          if (!self) co_return;
          self->status_ = status;
        } catch (...) {
          if (!self) co_return;
          self->status_.reset();
        }
      }
    } catch (...) {
      if (!self) co_return;
      self->error_ = core::services::publicErrorMessage(std::current_exception());
    }
    if (!self) co_return;
    self->loading_ = false;
    self->render();
  }

  [[nodiscard]] bool loading() const { return loading_; }
  std::function<void()> onLoadingChanged;

 private:
  QWidget* statusRow(const QString& icon, NetworkTone tone, const QString& title, const QString& subtitle) {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(networkIcon(row, icon, 22, networkColor(tone)), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = core::widgets::plainLabel(title, row);
    core::theme::setTextRole(titleLabel, core::theme::TextRole::bodyLarge);
    auto* subtitleLabel = core::widgets::plainLabel(subtitle, row);
    subtitleLabel->setWordWrap(true);
    core::theme::setTextRole(subtitleLabel, core::theme::TextRole::bodySmall);
    core::theme::setVariant(subtitleLabel, "tone", "secondary");
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);
    layout->addLayout(texts, 1);
    return row;
  }

  void render() {
    clearNetworkLayout(column_);
    if (onLoadingChanged) onLoadingChanged();
    const auto key = [this](const char* k, const core::i18n::I18nArgs& args = {}) {
      return core::i18n::tr(this, QString::fromLatin1(k), std::nullopt, args);
    };
    if (loading_) {
      auto* box = core::widgets::plainLabel(settings::tr(this, "common.loading", "加载中…"), this);
      box->setAlignment(Qt::AlignCenter);
      box->setMinimumHeight(120);
      column_->addWidget(box);
      return;
    }
    if (error_) {
      column_->addWidget(networkIcon(this, QStringLiteral("error"), 40, networkColor(NetworkTone::error)), 0, Qt::AlignHCenter);
      auto* failed = core::widgets::plainLabel(key("settings.connection.status_fetch_failed"), this);
      setNetworkLabelTone(failed, NetworkTone::error);
      failed->setAlignment(Qt::AlignCenter);
      column_->addWidget(failed);
      auto* message = core::widgets::plainLabel(*error_, this);
      message->setWordWrap(true);
      message->setAlignment(Qt::AlignCenter);
      core::theme::setVariant(message, "tone", "secondary");
      column_->addWidget(message);
      return;
    }
    column_->addWidget(statusRow(connected_ ? QStringLiteral("check_circle") : QStringLiteral("cancel"),
                                 connected_ ? NetworkTone::success : NetworkTone::error,
                                 // visible-text-ok: the program's own name
                                 QStringLiteral("Node Agent"),
                                 key(connected_ ? "settings.connection.status_connected" : "settings.connection.status_disconnected",
                                     {{QStringLiteral("address"), address_}})));
    const QString lanIcon = !lanAvailable_ ? QStringLiteral("cancel") : online_ == 0 ? QStringLiteral("info") : QStringLiteral("check_circle");
    const NetworkTone lanTone = !lanAvailable_ ? NetworkTone::neutral : online_ == 0 ? NetworkTone::warning : NetworkTone::success;
    column_->addWidget(statusRow(lanIcon, lanTone, key("settings.connection.lan_mdns"),
                                 lanAvailable_ ? key("settings.connection.lan_devices",
                                                     {{QStringLiteral("online"), online_}, {QStringLiteral("total"), total_}})
                                               : key("settings.connection.lan_unavailable")));
    if (!status_) return;
    column_->addWidget(makeDivider(this));
    const bool reachable = status_->reachability == ReachabilityInfo::publicReachable;
    column_->addWidget(statusRow(reachable ? QStringLiteral("public") : QStringLiteral("vpn_lock"),
                                 reachable ? NetworkTone::success : NetworkTone::warning,
                                 // visible-text-ok: a technical name
                                 QStringLiteral("NAT / Relay"),
                                 status_->natTypeLabel + QStringLiteral(" · ") + status_->relayStatusLabel));
    QString upnp;
    if (status_->upnpMapped) {
      upnp = key("settings.connection.upnp_mapped", {{QStringLiteral("address"), status_->upnpExternalAddress}});
    } else if (status_->upnpAvailable) {
      upnp = key("settings.connection.upnp_available_unmapped");
    } else {
      upnp = key("settings.connection.unavailable");
    }
    column_->addWidget(statusRow(QStringLiteral("router"),
                                 status_->upnpMapped ? NetworkTone::success : NetworkTone::neutral,
                                 // visible-text-ok: a technical name
                                 QStringLiteral("UPnP"), upnp));
  }

  QVBoxLayout* column_ = nullptr;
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
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(dialog, context);
  body->setMaximumHeight(core::widgets::responsiveDialogMaxHeight(context, 260, 520));
  body->onLoadingChanged = [refresh, body] { refresh->setVisible(!body->loading()); };
  QObject::connect(refresh, &QPushButton::clicked, body, [body] { (void)body->fetch(); });
  QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });
  dialog->open();
  (void)body->fetch();
}

}  // namespace features::settings
