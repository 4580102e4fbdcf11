/*
 * Turns one operational report per space into an expandable tile, with plain functions working out
 * the sentences and widgets only showing them. Reports enter through setReports, are stored, and
 * showTiles matches them to tiles by space id before each tile rewrites its own texts. A click on
 * a tile's header goes back to the panel, which records the open state and runs the same pass
 * again. The detail lines and the capability badges come from two constant tables, and the tile
 * pairs its widgets with the table rows by index.
 */
#include "features/lan/presentation/widgets/dht_operational_status_panel.h"

#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/wrap_layout.h"
#include "features/lan/presentation/widgets/lan_visuals.h"

#include "core/widgets/plain_text.h"

#include <QDateTime>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <optional>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::lan_sharing {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// The colours are functions of a widget so that they can be handed over as callbacks and looked up
// in that widget's own theme.
QColor dhtNeutral(const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).neutral); }
QColor dhtError(const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); }
QString num(std::int64_t n) { return QString::number(n); }

// A labelled line of a tile, shown while its value applies.
class DhtLine final : public QWidget {
 public:
  // Builds one of two shapes. An ordinary line has a name column of fixed width, so the values of
  // all ordinary lines start at the same x, while an error line has only the value label and no
  // name widget.
  DhtLine(QWidget* parent, bool error) : QWidget(parent), error_(error) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, error ? 0 : 1, 0, error ? 0 : 1);
    layout->setSpacing(Spacing::md);
    value_ = core::widgets::plainLabel({}, this);
    value_->setWordWrap(true);
    value_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    core::theme::setTextRole(value_, core::theme::TextRole::bodySmall);
    if (error) {
      // A style sheet holds a fixed colour name, so it has to be written again when the theme
      // changes.
      core::theme::onThemeChange(value_, [this] {
        value_->setStyleSheet(QStringLiteral("color: %1;").arg(dhtError(value_).name()));
      });
    } else {
      name_ = new core::widgets::ElidedText(QString(), this);
      name_->setMaxLines(2);
      name_->setTextRole(core::theme::TextRole::bodySmall);
      name_->setColorOf(dhtNeutral);
      name_->setFixedWidth(72);
      layout->addWidget(name_, 0, Qt::AlignTop);
    }
    layout->addWidget(value_, 1, Qt::AlignTop);
  }
  // Fills in the texts and does not make the line visible, although it hides QWidget::show() by
  // name; the tile calls setVisible for that. An error line puts label and value into one text, as
  // in "策略错误：bad". Texts that did not change are not set again.
  void show(const QString& label, const QString& value) {
    const QString text = error_ ? label + QStringLiteral("：") + value : value;  // visible-text-ok: separator
    if (name_ && name_->text() != label) name_->setText(label);
    if (value_->text() != text) core::widgets::setPlainText(value_, text);
  }

 private:
  bool error_;
  // Stays null in an error line, so each use has to test it.
  core::widgets::ElidedText* name_ = nullptr;
  QLabel* value_;
};

// One detail line as data: the translation key with its source text, the shape DhtLine takes, and
// a function that computes the value from a report.
struct DhtLineSpec {
  const char* key;
  const char* label;
  bool error;
  // Empty while the line does not apply.
  std::function<std::optional<QString>(const QWidget*, const DHTSpaceOperationalStatus&)> value;
};

using DhtReport = DHTSpaceOperationalStatus;
using DhtValue = std::optional<QString>;

// The table is built on the first call and lives until the program ends, so the reference stays
// valid. Its order is the order on screen, and a tile's line i belongs to row i; a new line needs
// only a new row here.
const QList<DhtLineSpec>& dhtLineSpecs() {
  static const QList<DhtLineSpec> specs{
      {"lan.dht.policy_revision", "策略修订", false,
       [](const QWidget* c, const DhtReport& r) -> DhtValue {
         return lanTr(c, "lan.dht.policy_revision_value", "{revision}（全局 {global}） · {layers} 层",
                      {{"revision", QString::number(r.policyRevision)},
                       {"global", QString::number(r.globalRevision)},
                       {"layers", num(r.appliedLayerCount)}});
       }},
      {"lan.dht.node", "节点", false,
       [](const QWidget* c, const DhtReport& r) -> DhtValue {
         return r.nodeRunning ? lanTr(c, "lan.dht.running", "运行中") : lanTr(c, "lan.dht.not_running", "未运行");
       }},
      {"lan.dht.write_lease", "写租约", false,
       [](const QWidget* c, const DhtReport& r) -> DhtValue {
         // A current lease with an expiry below 1 still counts as valid and reads "有效至 未知", since
         // dhtTimeText supplies the unknown text.
         return r.writePolicyCurrent
                    ? lanTr(c, "lan.dht.lease_valid_until", "有效至 {time}", {{"time", dhtTimeText(c, r.writeExpiresAt)}})
                    : lanTr(c, "lan.dht.lease_invalid", "无效或已过期");
       }},
      {"lan.dht.refresh", "刷新", false, [](const QWidget* c, const DhtReport& r) -> DhtValue { return dhtRefreshDescription(c, r); }},
      {"lan.dht.backlog", "Provider 积压", false,
       [](const QWidget* c, const DhtReport& r) -> DhtValue {
         return lanTr(c, "lan.dht.backlog_value", "有效 {active} · 到期 {due} · 重试 {retry} · 隔离 {quarantined}",
                      {{"active", num(r.providerTotalActive)},
                       {"due", num(r.providerDueNow)},
                       {"retry", num(r.providerRetryWaiting)},
                       {"quarantined", num(r.providerQuarantined)}});
       }},
      {"lan.dht.publication", "发布阶段", false,
       [](const QWidget* c, const DhtReport& r) -> DhtValue {
         return lanTr(c, "lan.dht.publication_value",
                      "仅落库 {local} · Provider {provider} · metadata {metadata} · 完成 {complete}",
                      {{"local", num(r.providerLocalOnly)},
                       {"provider", num(r.providerBroadcastOnly)},
                       {"metadata", num(r.providerMetadataOnly)},
                       {"complete", num(r.providerBroadcastComplete)}});
       }},
      {"lan.dht.in_flight", "在途写入", false,
       [](const QWidget* c, const DhtReport& r) -> DhtValue {
         return lanTr(c, "lan.dht.in_flight_value", "首次发布 {publish} · 重发布 {republish}",
                      {{"publish", num(r.publishInFlight)}, {"republish", num(r.republishInFlight)}});
       }},
      {"lan.dht.query_quality_label", "查询质量", false,
       [](const QWidget* c, const DhtReport& r) -> DhtValue { return dhtQueryQuality(c, r); }},
      {"lan.dht.query_anomalies", "查询异常", false,
       [](const QWidget* c, const DhtReport& r) -> DhtValue {
         // The two cache counters also bring up this line, though its text does not include them.
         // With 2 cache write errors and nothing else it reads "错误 0 · 空结果 0 · 校验拒绝 0", and the
         // route cache line below gives the 2.
         if (r.queryErrors < 1 && r.queryEmptyResults < 1 && r.queryValidationRejections < 1 && r.queryCacheReadErrors < 1 &&
             r.queryCacheWriteErrors < 1) {
           return std::nullopt;
         }
         return lanTr(c, "lan.dht.query_anomalies_value", "错误 {errors} · 空结果 {empty} · 校验拒绝 {rejected}",
                      {{"errors", num(r.queryErrors)},
                       {"empty", num(r.queryEmptyResults)},
                       {"rejected", num(r.queryValidationRejections)}});
       }},
      {"lan.dht.route_cache", "路由缓存", true,
       [](const QWidget* c, const DhtReport& r) -> DhtValue {
         if (r.queryCacheReadErrors < 1 && r.queryCacheWriteErrors < 1) return std::nullopt;
         return lanTr(c, "lan.dht.route_cache_value", "读取失败 {read} · 写入失败 {write}",
                      {{"read", num(r.queryCacheReadErrors)}, {"write", num(r.queryCacheWriteErrors)}});
       }},
      {"lan.dht.last_query", "最近查询", false,
       [](const QWidget* c, const DhtReport& r) -> DhtValue {
         // A time below 1 means there is nothing to tell, so the line is left out where
         // dhtTimeText would say "unknown". The explicit DhtValue is needed because QString and
         // std::nullopt have no common type for the conditional operator.
         return r.queryLastAt > 0 ? DhtValue(dhtTimeText(c, r.queryLastAt)) : std::nullopt;
       }},
      {"lan.dht.never_published", "从未广播", false,
       [](const QWidget* c, const DhtReport& r) -> DhtValue {
         if (r.providerNeverPublished < 1) return std::nullopt;
         return lanTr(c, "lan.dht.records_count", "{count} 条", {{"count", num(r.providerNeverPublished)}});
       }},
      {"lan.dht.oldest_due", "最老积压", false,
       [](const QWidget* c, const DhtReport& r) -> DhtValue {
         return r.providerOldestDueAt > 0 ? DhtValue(dhtTimeText(c, r.providerOldestDueAt)) : std::nullopt;
       }},
      {"lan.dht.next_retry", "下次重试", false,
       [](const QWidget* c, const DhtReport& r) -> DhtValue {
         return r.providerNextRetryAt > 0 ? DhtValue(dhtTimeText(c, r.providerNextRetryAt)) : std::nullopt;
       }},
      {"lan.dht.backlog_sampled", "积压采样", false,
       [](const QWidget* c, const DhtReport& r) -> DhtValue {
         return r.providerBacklogSampledAt > 0 ? DhtValue(dhtTimeText(c, r.providerBacklogSampledAt)) : std::nullopt;
       }},
      {"lan.dht.policy_error", "策略错误", true,
       [](const QWidget*, const DhtReport& r) -> DhtValue { return r.policyError.isEmpty() ? std::nullopt : DhtValue(r.policyError); }},
      {"lan.dht.refresh_error", "刷新错误", true,
       [](const QWidget*, const DhtReport& r) -> DhtValue {
         return r.refreshLastError.isEmpty() ? std::nullopt : DhtValue(r.refreshLastError);
       }},
      {"lan.dht.publish_error", "发布错误", true,
       [](const QWidget*, const DhtReport& r) -> DhtValue {
         return r.providerLatestPublishError.isEmpty() ? std::nullopt : DhtValue(r.providerLatestPublishError);
       }},
      {"lan.dht.backlog_error", "积压查询错误", true,
       [](const QWidget*, const DhtReport& r) -> DhtValue {
         return r.providerBacklogQueryError.isEmpty() ? std::nullopt : DhtValue(r.providerBacklogQueryError);
       }},
      {"lan.dht.server_reason", "服务端原因", false,
       [](const QWidget*, const DhtReport& r) -> DhtValue { return r.policyReason.isEmpty() ? std::nullopt : DhtValue(r.policyReason); }},
  };
  return specs;
}

// Pairs what the policy permits with what is really in force for one capability. The pointers to
// members let one loop read both flags from any report.
struct DhtCapabilitySpec {
  const char* key;
  const char* label;
  bool DhtReport::*allowed;
  bool DhtReport::*effective;
};

// The order here is the order of the badges, and badge i is filled from row i.
const DhtCapabilitySpec kDhtCapabilities[] = {
    {"lan.dht.network", "网络", &DhtReport::policyNetworkEnabled, &DhtReport::networkEffective},
    {"lan.dht.query", "查询", &DhtReport::policyQueryEnabled, &DhtReport::queryEffective},
    {"lan.dht.publish", "发布", &DhtReport::policyPublishEnabled, &DhtReport::publishEffective},
    {"lan.dht.republish", "重发布", &DhtReport::policyRepublishEnabled, &DhtReport::republishEffective},
};

}  // namespace

// Creates its child widgets once and afterwards only rewrites them, so a new snapshot does not
// take the focus from the header. It stands outside the unnamed namespace because the panel's
// header declares the class by name.
class DhtSpaceTile final : public QFrame {
 public:
  explicit DhtSpaceTile(QWidget* parent) : QFrame(parent) {
    core::widgets::styleBox(
        this, QStringLiteral("lan_card"),
        [](const QWidget* w) { return lanAlpha(toQColor(ThemeContextX::scheme(w).surfaceContainerHighest), 0.3); },
        [](const QWidget*) { return QColor(Qt::transparent); }, 0, 10);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Spacing::mdPlus, Spacing::sm, Spacing::mdPlus, Spacing::md);
    column->setSpacing(Spacing::xs);
    header_ = new QToolButton(this);
    header_->setAutoRaise(true);
    header_->setCheckable(true);
    header_->setCursor(Qt::PointingHandCursor);
    header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* headerRow = new QHBoxLayout(header_);
    headerRow->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::xxs));
    headerRow->setSpacing(Spacing::md);
    // The callback reads healthy_ when the colour is asked for, not now. The member's initial
    // value is already in place here, because default member initializers run before the
    // constructor body.
    health_ = lanIcon(header_, QStringLiteral("verified"), 18, [this](const QWidget* w) {
      const auto& s = ThemeContextX::statusVisual(w);
      return toQColor(healthy_ ? s.success : s.error);
    });
    headerRow->addWidget(health_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    title_ = new core::widgets::ElidedText(QString(), header_);
    title_->setMaxLines(1);
    title_->setTextRole(core::theme::TextRole::labelLarge);
    summary_ = new core::widgets::ElidedText(QString(), header_);
    summary_->setMaxLines(2);
    summary_->setTextRole(core::theme::TextRole::bodySmall);
    summary_->setColorOf([this](const QWidget* w) { return failing_ ? dhtError(w) : dhtNeutral(w); });
    texts->addWidget(title_);
    texts->addWidget(summary_);
    headerRow->addLayout(texts, 1);
    chevron_ = lanIcon(header_, QStringLiteral("expand_more"), 18, dhtNeutral);
    headerRow->addWidget(chevron_);
    // The labels and icons lie on top of the button and would receive the clicks meant for it.
    // This has to come after the last child is added, as the loop covers only the children that
    // exist now.
    for (auto* child : header_->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A tool button computes its size hint from its own text and icon and ignores a layout placed
    // inside it. Without this minimum the two text rows could be cut off.
    header_->setMinimumHeight(headerRow->sizeHint().height() + 4);
    column->addWidget(header_);

    details_ = new QWidget(this);
    auto* detailColumn = new QVBoxLayout(details_);
    detailColumn->setContentsMargins(Insets::none);
    detailColumn->setSpacing(Spacing::xs);
    auto* badges = new QWidget(details_);
    auto* flow = new core::widgets::WrapLayout(badges, 8, 4);
    flow->setContentsMargins(Insets::none);
    // Adds one empty badge for each table row; show() gives it text and colour later.
    for (const auto& spec : kDhtCapabilities) {
      (void)spec;
      auto* badge = new LanBadge(QString(), dhtNeutral, 160, badges);
      flow->addWidget(badge);
      badges_.append(badge);
    }
    detailColumn->addWidget(badges);
    for (const auto& spec : dhtLineSpecs()) {
      auto* line = new DhtLine(details_, spec.error);
      detailColumn->addWidget(line);
      lines_.append(line);
    }
    // The details start closed, and show() opens them when the panel's record says so.
    details_->hide();
    column->addWidget(details_);
  }

  [[nodiscard]] QToolButton* header() const { return header_; }

  // Brings the tile in line with a report; it runs for new snapshots and for each toggle. The
  // header is always refreshed, the details only while open. A closed tile may therefore hold old
  // detail texts, which is harmless to the user because opening it runs this method again before
  // they are seen.
  void show(const DhtReport& r, bool open) {
    setObjectName(QStringLiteral("dht-operational-") + r.spaceId);
    header_->setObjectName(QStringLiteral("dht-operational-toggle-") + r.spaceId);
    // Setting the check state emits toggled but not clicked, and the panel listens to clicked, so
    // this does not call back into setExpanded.
    header_->setChecked(open);
    const QString title = lanTr(this, "lan.dht.tile_title", "沃岚共享网络 · {space}", {{"space", r.spaceId}});
    const QString summary = dhtSpaceSummary(this, r);
    // The visible texts belong to child widgets and not to the button itself, so a screen reader
    // needs them joined here as the button's name.
    header_->setAccessibleName(title + QStringLiteral("，") + summary);  // visible-text-ok: separator
    // Both flags have to be set before the icon and the summary are refreshed, because their
    // colour callbacks read them.
    healthy_ = r.healthy();
    failing_ = r.hasFailure();
    health_->setIcon(healthy_ ? QStringLiteral("verified") : QStringLiteral("warning"));
    title_->setText(title);
    summary_->setText(summary);
    // The colour can change while the sentence stays the same, so a repaint is requested in any
    // case. An expired refresh state, for example, makes hasFailure() true but leaves the summary
    // at "节点运行中，策略已实际生效".
    summary_->update();
    chevron_->setIcon(open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"));
    details_->setVisible(open);
    if (!open) return;
    for (qsizetype i = 0; i < badges_.size(); ++i) {
      const auto& spec = kDhtCapabilities[i];
      const bool allowed = r.*spec.allowed;
      const bool effective = r.*spec.effective;
      // What is in force is tested first, so a capability that is effective reads "生效" even if the
      // policy flag is off. Allowed but not effective is the case shown in the error colour;
      // neither flag set is simply off and neutral.
      const QString state = effective ? lanTr(this, "lan.dht.state_effective", "生效")
                            : allowed ? lanTr(this, "lan.dht.state_not_effective", "未生效")
                                      : lanTr(this, "lan.dht.state_off", "关闭");
      badges_[i]->setText(lanTr(this, spec.key, spec.label) + QStringLiteral("：") + state);  // visible-text-ok: separator
      // The flags are captured by value because the callback outlives this call and the report
      // reference.
      badges_[i]->setColor([allowed, effective](const QWidget* w) {
        const auto& s = ThemeContextX::statusVisual(w);
        return toQColor(effective ? s.success : allowed ? s.error : s.neutral);
      });
    }
    const auto& specs = dhtLineSpecs();
    // The value is computed once and decides both visibility and text. A line without a value is
    // hidden and keeps its former text.
    for (qsizetype i = 0; i < lines_.size(); ++i) {
      const auto value = specs[i].value(this, r);
      lines_[i]->setVisible(value.has_value());
      if (value) lines_[i]->show(lanTr(this, specs[i].key, specs[i].label), *value);
    }
  }

 private:
  QToolButton* header_;
  core::widgets::ThemedIcon* health_;
  core::widgets::ElidedText* title_;
  core::widgets::ElidedText* summary_;
  core::widgets::ThemedIcon* chevron_;
  QWidget* details_;
  // Runs parallel to kDhtCapabilities, as lines_ does to dhtLineSpecs(); adding or reordering
  // widgets apart from the tables would put values under the wrong labels.
  QList<LanBadge*> badges_;
  QList<DhtLine*> lines_;
  bool healthy_ = true;
  bool failing_ = false;
};

// Zero and negative values count as "no time", so the earliest instant that gets formatted is 1,
// one second after the epoch. The result follows the time zone of the machine.
QString dhtTimeText(const QWidget* context, std::int64_t unixSeconds) {
  if (unixSeconds < 1) return lanTr(context, "lan.dht.unknown", "未知");
  return QDateTime::fromSecsSinceEpoch(unixSeconds, Qt::UTC).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// The order of the tests carries meaning: failures come before plain states, and later sentences
// rely on the earlier tests having failed.
QString dhtSpaceSummary(const QWidget* c, const DHTSpaceOperationalStatus& s) {
  const int inFlight = s.publishInFlight + s.republishInFlight;
  // Writes that are still running after publishing or the network was switched off come first,
  // even before a policy error. With publishing off, 2 publishes and 1 republish in flight, the
  // count is 3.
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
  // The sentence says that the policy allows the network, which holds only because the two tests
  // above have already returned otherwise.
  if (!s.nodeRunning) return lanTr(c, "lan.dht.summary_not_running", "策略允许，但节点尚未运行");
  // The lease matters only while publishing is allowed; with publishing off an invalid lease falls
  // through to the last sentence.
  if (!s.writePolicyCurrent && s.policyPublishEnabled) return lanTr(c, "lan.dht.summary_lease_invalid", "节点运行中，写租约无效");
  return lanTr(c, "lan.dht.summary_effective", "节点运行中，策略已实际生效");
}

// A refresh that is running replaces the word for the state, so "离线宽限期" is not seen until it ends.
// The time of the next check is added in either case.
QString dhtRefreshDescription(const QWidget* c, const DHTSpaceOperationalStatus& s) {
  QString text;
  if (s.refreshInProgress) {
    text = lanTr(c, "lan.dht.refresh_in_progress", "正在刷新");
  } else {
    // There is no default branch, so a compiler can warn about an enumerator that is added later.
    // A value outside the enumerators leaves the text empty.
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
  // Below 1 no check is planned, and the suffix is dropped so that the text does not end in an
  // unknown time.
  if (s.refreshNextCheckAt >= 1) {
    text += lanTr(c, "lan.dht.refresh_next", "，下次 {time}", {{"time", dhtTimeText(c, s.refreshNextCheckAt)}});
  }
  return text;
}

QString dhtQueryQuality(const QWidget* c, const DHTSpaceOperationalStatus& s) {
  // Without samples the division below would have a zero divisor, so this returns first.
  if (s.queryTotal == 0) return lanTr(c, "lan.dht.no_query_samples", "暂无查询样本");
  // The conversion to double comes before the division, as an integer division would give 0 for
  // any rate below 100%. With 3 hits of 8 the result is 37.5, shown with one decimal.
  const double rate = static_cast<double>(s.queryCacheHits) / static_cast<double>(s.queryTotal) * 100.0;
  return lanTr(c, "lan.dht.query_quality", "缓存命中 {rate}% · P95 {p95}ms · 网络 {network}",
               {{"rate", QString::number(rate, 'f', 1)},
                {"p95", num(s.queryP95LatencyMillis)},
                {"network", num(s.queryNetworkRequests)}});
}

// The panel starts hidden and takes no room until setReports brings a report. column_ has to be
// declared before tiles_ in the class, since the row list is constructed from it.
DHTOperationalStatusPanel::DHTOperationalStatusPanel(QWidget* parent) : QWidget(parent), column_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("dht_operational_status_panel"));
  column_->setContentsMargins(Insets::none);
  column_->setSpacing(Spacing::sm);
  hide();
}

// Records the state even for a space that has no tile yet; it then applies when a report for that
// space arrives.
void DHTOperationalStatusPanel::setExpanded(const QString& spaceId, bool expanded) {
  expanded_.insert(spaceId, expanded);
  showTiles();
}

// Keeps a copy, because a toggle redraws the tiles between two snapshots and needs the last
// reports again.
void DHTOperationalStatusPanel::setReports(const QList<DHTSpaceOperationalStatus>& reports) {
  reports_ = reports;
  setVisible(!reports.isEmpty());
  showTiles();
}

// The one place where tiles are brought up to date: sync gets the key of a report, a way to make a
// tile for a new key, and a way to refresh a tile. Entries of expanded_ are not removed here, so a
// space that goes away and comes back later is open again if it was open before.
void DHTOperationalStatusPanel::showTiles() {
  tiles_.sync(
      reports_, [](const DHTSpaceOperationalStatus& r) { return r.spaceId; },
      [this](const DHTSpaceOperationalStatus& r) {
        auto* tile = new DhtSpaceTile(this);
        // The click handler needs its own copy of the id, since the report it came from is
        // replaced by the next snapshot while the tile and its connection live on.
        const QString id = r.spaceId;
        connect(tile->header(), &QToolButton::clicked, this, [this, id](bool on) { setExpanded(id, on); });
        return tile;
      },
      [this](DhtSpaceTile& tile, const DHTSpaceOperationalStatus& r) { tile.show(r, expanded_.value(r.spaceId, false)); });
}

}  // namespace features::lan_sharing
