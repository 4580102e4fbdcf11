#include "features/lan_sharing/presentation/widgets/dht_operational_status_panel.h"

#include "core/theme/app_style.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/wrap_layout.h"
#include "features/lan_sharing/presentation/widgets/lan_visuals.h"

#include <QDateTime>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace features::lan_sharing {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

QColor dhtNeutral(const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).neutral); }
QColor dhtError(const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); }
QString num(std::int64_t n) { return QString::number(n); }

QWidget* dhtLine(QWidget* parent, const QString& label, const QString& value) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 1, 0, 1);
  layout->setSpacing(8);
  auto* name = new core::widgets::ElidedText(label, row);
  name->setMaxLines(2);
  name->setTextRole(core::theme::TextRole::bodySmall);
  name->setColorOf(dhtNeutral);
  name->setFixedWidth(72);
  auto* text = plainLabel(row, value);
  text->setWordWrap(true);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  core::theme::setTextRole(text, core::theme::TextRole::bodySmall);
  layout->addWidget(name, 0, Qt::AlignTop);
  layout->addWidget(text, 1, Qt::AlignTop);
  return row;
}

QWidget* dhtErrorLine(QWidget* parent, const QString& label, const QString& value) {
  auto* text = plainLabel(parent, label + QStringLiteral("：") + value);  // visible-text-ok: separator
  text->setWordWrap(true);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  core::theme::setTextRole(text, core::theme::TextRole::bodySmall);
  core::theme::onThemeChange(text, [text] { text->setStyleSheet(QStringLiteral("color: %1;").arg(dhtError(text).name())); });
  return text;
}

QWidget* capabilityBadge(QWidget* parent, const QString& label, bool allowed, bool effective) {
  const QString state = effective   ? lanTr(parent, "lan.dht.state_effective", "生效")
                        : allowed ? lanTr(parent, "lan.dht.state_not_effective", "未生效")
                                  : lanTr(parent, "lan.dht.state_off", "关闭");
  return new LanBadge(label + QStringLiteral("：") + state,  // visible-text-ok: separator
                      [allowed, effective](const QWidget* w) {
                        const auto& s = ThemeContextX::statusVisual(w);
                        return toQColor(effective ? s.success : allowed ? s.error : s.neutral);
                      },
                      160, parent);
}

}  // namespace

QString dhtTimeText(const QWidget* context, std::int64_t unixSeconds) {
  if (unixSeconds < 1) return lanTr(context, "lan.dht.unknown", "未知");
  return QDateTime::fromSecsSinceEpoch(unixSeconds, Qt::UTC).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString dhtSpaceSummary(const QWidget* c, const DHTSpaceOperationalStatus& s) {
  const int inFlight = s.publishInFlight + s.republishInFlight;
  if ((!s.policyPublishEnabled || !s.policyNetworkEnabled) && inFlight > 0) {
    return lanTr(c, "lan.dht.summary_draining", "停写收敛中：仍有 {count} 个在途操作", {{"count", num(inFlight)}});
  }
  if (!s.policyError.isEmpty()) return lanTr(c, "lan.dht.summary_policy_invalid", "策略校验失败，共享网络已关闭");
  if (!s.refreshLastError.isEmpty()) {
    return lanTr(c, "lan.dht.summary_refresh_failed", "策略刷新失败 {count} 次", {{"count", num(s.refreshFailureCount)}});
  }
  if (!s.providerBacklogQueryError.isEmpty()) return lanTr(c, "lan.dht.summary_backlog_failed", "共享资源状态读取失败");
  if (s.providerQuarantined > 0) {
    return lanTr(c, "lan.dht.summary_quarantined", "有 {count} 条共享资源已隔离", {{"count", num(s.providerQuarantined)}});
  }
  if (!s.policyConfigured) return lanTr(c, "lan.dht.summary_no_policy", "未收到有效服务端策略");
  if (!s.policyNetworkEnabled) return lanTr(c, "lan.dht.summary_closed", "服务端已关闭沃岚共享网络");
  if (!s.nodeRunning) return lanTr(c, "lan.dht.summary_not_running", "策略允许，但节点尚未运行");
  if (!s.writePolicyCurrent && s.policyPublishEnabled) return lanTr(c, "lan.dht.summary_lease_invalid", "节点运行中，写租约无效");
  return lanTr(c, "lan.dht.summary_effective", "节点运行中，策略已实际生效");
}

QString dhtRefreshDescription(const QWidget* c, const DHTSpaceOperationalStatus& s) {
  QString text;
  if (s.refreshInProgress) {
    text = lanTr(c, "lan.dht.refresh_in_progress", "正在刷新");
  } else {
    switch (s.refreshState) {
      case DHTPolicyRefreshState::normal:
        text = lanTr(c, "lan.dht.refresh_normal", "正常");
        break;
      case DHTPolicyRefreshState::retrying:
        text = lanTr(c, "lan.dht.refresh_retrying", "重试中");
        break;
      case DHTPolicyRefreshState::grace:
        text = lanTr(c, "lan.dht.refresh_grace", "离线宽限期");
        break;
      case DHTPolicyRefreshState::expired:
        text = lanTr(c, "lan.dht.refresh_expired", "宽限期已过期");
        break;
      case DHTPolicyRefreshState::unspecified:
        text = lanTr(c, "lan.dht.refresh_unregistered", "未注册");
        break;
    }
  }
  if (s.refreshNextCheckAt >= 1) {
    text += lanTr(c, "lan.dht.refresh_next", "，下次 {time}", {{"time", dhtTimeText(c, s.refreshNextCheckAt)}});
  }
  return text;
}

QString dhtQueryQuality(const QWidget* c, const DHTSpaceOperationalStatus& s) {
  if (s.queryTotal == 0) return lanTr(c, "lan.dht.no_query_samples", "暂无查询样本");
  const double rate = static_cast<double>(s.queryCacheHits) / static_cast<double>(s.queryTotal) * 100.0;
  return lanTr(c, "lan.dht.query_quality", "缓存命中 {rate}% · P95 {p95}ms · 网络 {network}",
               {{"rate", QString::number(rate, 'f', 1)},
                {"p95", num(s.queryP95LatencyMillis)},
                {"network", num(s.queryNetworkRequests)}});
}

DHTOperationalStatusPanel::DHTOperationalStatusPanel(QWidget* parent) : QWidget(parent), column_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("dht_operational_status_panel"));
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(6);
  hide();
}

void DHTOperationalStatusPanel::setExpanded(const QString& spaceId, bool expanded) {
  expanded_.insert(spaceId, expanded);
  setReports(reports_);
}

void DHTOperationalStatusPanel::setReports(const QList<DHTSpaceOperationalStatus>& reports) {
  reports_ = reports;
  clearLanLayout(column_);
  setVisible(!reports.isEmpty());
  for (const auto& r : reports) column_->addWidget(buildTile(r));
}

QWidget* DHTOperationalStatusPanel::buildTile(const DHTSpaceOperationalStatus& r) {
  auto* card = new QFrame(this);
  card->setObjectName(QStringLiteral("dht-operational-") + r.spaceId);
  styleLanCard(
      card, [](const QWidget* w) { return lanAlpha(toQColor(ThemeContextX::scheme(w).surfaceContainerHighest), 0.3); },
      [](const QWidget*) { return QColor(Qt::transparent); }, 10, 0);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(10, 6, 10, 8);
  column->setSpacing(4);
  const bool open = expanded_.value(r.spaceId, false);
  auto* header = new QToolButton(card);
  header->setObjectName(QStringLiteral("dht-operational-toggle-") + r.spaceId);
  header->setAutoRaise(true);
  header->setCheckable(true);
  header->setChecked(open);
  header->setCursor(Qt::PointingHandCursor);
  header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  const QString title = lanTr(this, "lan.dht.tile_title", "沃岚共享网络 · {space}", {{"space", r.spaceId}});
  const QString summary = dhtSpaceSummary(this, r);
  header->setAccessibleName(title + QStringLiteral("，") + summary);  // visible-text-ok: separator
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 2, 0, 2);
  headerRow->setSpacing(8);
  const bool healthy = r.healthy();
  headerRow->addWidget(lanIcon(header, healthy ? QStringLiteral("verified") : QStringLiteral("warning"), 18,
                               [healthy](const QWidget* w) {
                                 const auto& s = ThemeContextX::statusVisual(w);
                                 return toQColor(healthy ? s.success : s.error);
                               }),
                       0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  auto* titleText = new core::widgets::ElidedText(title, header);
  titleText->setMaxLines(1);
  titleText->setTextRole(core::theme::TextRole::labelLarge);
  auto* summaryText = new core::widgets::ElidedText(summary, header);
  summaryText->setMaxLines(2);
  summaryText->setTextRole(core::theme::TextRole::bodySmall);
  const bool failing = r.hasFailure();
  summaryText->setColorOf([failing](const QWidget* w) { return failing ? dhtError(w) : dhtNeutral(w); });
  texts->addWidget(titleText);
  texts->addWidget(summaryText);
  headerRow->addLayout(texts, 1);
  headerRow->addWidget(lanIcon(header, open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), 18, dhtNeutral));
  for (auto* child : header->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
  header->setMinimumHeight(headerRow->sizeHint().height() + 4);
  const QString id = r.spaceId;
  QPointer<DHTOperationalStatusPanel> self(this);
  connect(header, &QToolButton::clicked, this, [self, id](bool on) {
    // Rebuilt after the click has finished with the button.
    QMetaObject::invokeMethod(
        self.data(), [self, id, on] { if (self) self->setExpanded(id, on); }, Qt::QueuedConnection);
  });
  column->addWidget(header);
  if (!open) return card;

  auto* badges = new QWidget(card);
  auto* flow = new core::widgets::WrapLayout(badges, 8, 4);
  flow->setContentsMargins(0, 0, 0, 0);
  flow->addWidget(capabilityBadge(badges, lanTr(this, "lan.dht.network", "网络"), r.policyNetworkEnabled, r.networkEffective));
  flow->addWidget(capabilityBadge(badges, lanTr(this, "lan.dht.query", "查询"), r.policyQueryEnabled, r.queryEffective));
  flow->addWidget(capabilityBadge(badges, lanTr(this, "lan.dht.publish", "发布"), r.policyPublishEnabled, r.publishEffective));
  flow->addWidget(
      capabilityBadge(badges, lanTr(this, "lan.dht.republish", "重发布"), r.policyRepublishEnabled, r.republishEffective));
  column->addWidget(badges);

  const auto line = [&](const char* key, const char* label, const QString& value) {
    column->addWidget(dhtLine(card, lanTr(this, key, label), value));
  };
  const auto error = [&](const char* key, const char* label, const QString& value) {
    column->addWidget(dhtErrorLine(card, lanTr(this, key, label), value));
  };
  line("lan.dht.policy_revision", "策略修订",
       lanTr(this, "lan.dht.policy_revision_value", "{revision}（全局 {global}） · {layers} 层",
             {{"revision", QString::number(r.policyRevision)},
              {"global", QString::number(r.globalRevision)},
              {"layers", num(r.appliedLayerCount)}}));
  line("lan.dht.node", "节点",
       r.nodeRunning ? lanTr(this, "lan.dht.running", "运行中") : lanTr(this, "lan.dht.not_running", "未运行"));
  line("lan.dht.write_lease", "写租约",
       r.writePolicyCurrent
           ? lanTr(this, "lan.dht.lease_valid_until", "有效至 {time}", {{"time", dhtTimeText(this, r.writeExpiresAt)}})
           : lanTr(this, "lan.dht.lease_invalid", "无效或已过期"));
  line("lan.dht.refresh", "刷新", dhtRefreshDescription(this, r));
  line("lan.dht.backlog", "Provider 积压",
       lanTr(this, "lan.dht.backlog_value", "有效 {active} · 到期 {due} · 重试 {retry} · 隔离 {quarantined}",
             {{"active", num(r.providerTotalActive)},
              {"due", num(r.providerDueNow)},
              {"retry", num(r.providerRetryWaiting)},
              {"quarantined", num(r.providerQuarantined)}}));
  line("lan.dht.publication", "发布阶段",
       lanTr(this, "lan.dht.publication_value", "仅落库 {local} · Provider {provider} · metadata {metadata} · 完成 {complete}",
             {{"local", num(r.providerLocalOnly)},
              {"provider", num(r.providerBroadcastOnly)},
              {"metadata", num(r.providerMetadataOnly)},
              {"complete", num(r.providerBroadcastComplete)}}));
  line("lan.dht.in_flight", "在途写入",
       lanTr(this, "lan.dht.in_flight_value", "首次发布 {publish} · 重发布 {republish}",
             {{"publish", num(r.publishInFlight)}, {"republish", num(r.republishInFlight)}}));
  line("lan.dht.query_quality_label", "查询质量", dhtQueryQuality(this, r));
  if (r.queryErrors > 0 || r.queryEmptyResults > 0 || r.queryValidationRejections > 0 || r.queryCacheReadErrors > 0 ||
      r.queryCacheWriteErrors > 0) {
    line("lan.dht.query_anomalies", "查询异常",
         lanTr(this, "lan.dht.query_anomalies_value", "错误 {errors} · 空结果 {empty} · 校验拒绝 {rejected}",
               {{"errors", num(r.queryErrors)},
                {"empty", num(r.queryEmptyResults)},
                {"rejected", num(r.queryValidationRejections)}}));
  }
  if (r.queryCacheReadErrors > 0 || r.queryCacheWriteErrors > 0) {
    error("lan.dht.route_cache", "路由缓存",
          lanTr(this, "lan.dht.route_cache_value", "读取失败 {read} · 写入失败 {write}",
                {{"read", num(r.queryCacheReadErrors)}, {"write", num(r.queryCacheWriteErrors)}}));
  }
  if (r.queryLastAt > 0) line("lan.dht.last_query", "最近查询", dhtTimeText(this, r.queryLastAt));
  if (r.providerNeverPublished > 0) {
    line("lan.dht.never_published", "从未广播",
         lanTr(this, "lan.dht.records_count", "{count} 条", {{"count", num(r.providerNeverPublished)}}));
  }
  if (r.providerOldestDueAt > 0) line("lan.dht.oldest_due", "最老积压", dhtTimeText(this, r.providerOldestDueAt));
  if (r.providerNextRetryAt > 0) line("lan.dht.next_retry", "下次重试", dhtTimeText(this, r.providerNextRetryAt));
  if (r.providerBacklogSampledAt > 0) line("lan.dht.backlog_sampled", "积压采样", dhtTimeText(this, r.providerBacklogSampledAt));
  if (!r.policyError.isEmpty()) error("lan.dht.policy_error", "策略错误", r.policyError);
  if (!r.refreshLastError.isEmpty()) error("lan.dht.refresh_error", "刷新错误", r.refreshLastError);
  if (!r.providerLatestPublishError.isEmpty()) error("lan.dht.publish_error", "发布错误", r.providerLatestPublishError);
  if (!r.providerBacklogQueryError.isEmpty()) error("lan.dht.backlog_error", "积压查询错误", r.providerBacklogQueryError);
  if (!r.policyReason.isEmpty()) line("lan.dht.server_reason", "服务端原因", r.policyReason);
  return card;
}

}  // namespace features::lan_sharing
