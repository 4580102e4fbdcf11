/*
 * Shows the MCP market as a searchable list of cards and runs installs and upgrades from them.
 * updateView() rebuilds the list from the market entries, the install audit records and the server
 * list; the last two together decide whether a card offers an install or an upgrade. A click
 * starts install() or upgrade(), coroutines that prepare a plan, show it in a dialog and go on
 * only if the dialog yields a value. Progress is kept per market id in busy_, installing_ and
 * upgrades_, because the cards do not outlive a rebuild.
 */
#include "features/llm/presentation/settings/mcp/mcp_market_page.h"

#include "core/async/event_loop.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_listener.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"
#include "features/llm/presentation/settings/capability_page_parts.h"
#include "features/llm/presentation/settings/mcp/mcp_settings_page.h"
#include "features/llm/presentation/settings/providers/provider_views.h"
#include "features/llm/presentation/toolbar/mcp_install_plan_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace features::llm {

namespace parts = settings_parts;
using core::theme::TextRole;

// An entry needs a manifest, a known transport and at least one non-empty endpoint template. One
// platform is enough: an empty general template with a filled linuxTemplate passes, whichever
// platform the page runs on.
bool mcpMarketEntryInstallable(const MCPMarketEntry& entry) {
  if (!entry.installManifest) return false;
  const auto& m = *entry.installManifest;
  if (m.transportType == MCPMarketTransportType::unspecified) return false;
  const auto has = [](const std::optional<MCPMarketPlatformInstallTemplate>& t) {
    return t && !t->endpointTemplate.isEmpty();
  };
  return !m.endpointTemplate.isEmpty() || has(m.darwinTemplate) || has(m.linuxTemplate) || has(m.windowsTemplate);
}

// Finds the server that an earlier install of this entry left behind. An audit record alone does
// not prove it, as the server may have been removed since, so the id must also be in servers. With
// a succeeded record for s1, now gone, and an idempotent one for s2, still listed, the result is
// s2. If several qualify, the first in records wins.
std::optional<QString> mcpInstalledServerId(const QString& marketId, const QList<MCPInstallAuditRecord>& records,
                                            const QList<MCPServer>& servers) {
  for (const auto& record : records) {
    if (record.marketId != marketId) continue;
    if (record.outcome != MCPInstallAuditOutcome::succeeded && record.outcome != MCPInstallAuditOutcome::idempotent) continue;
    const bool exists = std::any_of(servers.begin(), servers.end(), [&](const MCPServer& s) { return s.serverId == record.serverId; });
    if (exists) return record.serverId;
  }
  return std::nullopt;
}

namespace {

QString txt(const QWidget* c, const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(c, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// The operation matters just for succeeded and idempotent; the other outcomes read the same for
// installs and upgrades. The switch has no default, so a compiler that checks enum switches can
// point out a newly added outcome.
QString outcomeLabel(const QWidget* c, const MCPInstallAuditRecord& r) {
  const bool upgrade = r.operation == MCPInstallAuditOperation::upgrade;
  switch (r.outcome) {
    case MCPInstallAuditOutcome::succeeded:
      return upgrade ? txt(c, "settings.mcp.audit.upgraded", "升级成功") : txt(c, "settings.mcp.audit.installed", "安装成功");
    case MCPInstallAuditOutcome::idempotent:
      return upgrade ? txt(c, "settings.mcp.audit.up_to_date", "已是最新配置") : txt(c, "settings.mcp.audit.exists", "配置已存在");
    case MCPInstallAuditOutcome::rejected: return txt(c, "settings.mcp.audit.rejected", "已拒绝");
    case MCPInstallAuditOutcome::rolledBack: return txt(c, "settings.mcp.audit.rolled_back", "已回滚");
    case MCPInstallAuditOutcome::cancelled: return txt(c, "settings.mcp.audit.cancelled", "升级已取消");
    case MCPInstallAuditOutcome::unspecified: break;
  }
  return txt(c, "settings.mcp.audit.unknown", "状态未知");
}

QString transportText(const QWidget* c, MCPMarketTransportType t) {
  switch (t) {
    case MCPMarketTransportType::stdio: return QStringLiteral("stdio");
    case MCPMarketTransportType::sse: return QStringLiteral("sse");
    case MCPMarketTransportType::streamableHttp: return QStringLiteral("Streamable HTTP");
    case MCPMarketTransportType::unspecified: break;
  }
  return txt(c, "mcp.install_plan.transport.unspecified", "未知传输");
}

}  // namespace

// Builds the parts that stay while the page lives. search_ sits outside list_, so a rebuild of the
// cards leaves the typed text and the focus alone.
MCPMarketPage::MCPMarketPage(std::shared_ptr<MarketIconCache> icons, QWidget* parent)
    : ConsumerWidget(parent), icons_(std::move(icons)) {
  setObjectName(QStringLiteral("mcp_market_page"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  QVBoxLayout* column = nullptr;
  QWidget* content = nullptr;
  outer->addWidget(parts::scrollColumn(this, 880, 24, &column, &content));
  column->setSpacing(12);
  auto* head = new QHBoxLayout;
  head->addWidget(parts::iconLabel(content, QStringLiteral("storefront"), 28, parts::IconTone::primary));
  auto* titles = new QVBoxLayout;
  title_ = parts::textLabel(content, TextRole::headlineSmall);
  count_ = parts::textLabel(content, TextRole::bodySmall, "secondary");
  titles->addWidget(title_);
  titles->addWidget(count_);
  head->addLayout(titles, 1);
  refresh_ = parts::iconButton(content, QStringLiteral("refresh"), QStringLiteral("mcp_market_refresh"));
  connect(refresh_, &QToolButton::clicked, this, [this] { reload(); });
  head->addWidget(refresh_);
  column->addLayout(head);
  QVBoxLayout* noticeColumn = nullptr;
  auto* notice = parts::card(content, 12, &noticeColumn);
  notice->setObjectName(QStringLiteral("mcp_market_experimental_notice"));
  auto* noticeTitle = parts::textLabel(notice, TextRole::titleSmall);
  // updateView() looks this label and the notice text up by object name and uses the result
  // directly, so the names must be the same in both places.
  noticeTitle->setObjectName(QStringLiteral("mcp_market_notice_title"));
  noticeColumn->addWidget(noticeTitle);
  auto* noticeText = parts::textLabel(notice, TextRole::bodySmall);
  noticeText->setObjectName(QStringLiteral("mcp_market_notice_text"));
  noticeColumn->addWidget(noticeText);
  column->addWidget(notice);
  search_ = new QLineEdit(content);
  search_->setObjectName(QStringLiteral("mcp_market_search"));
  search_->setClearButtonEnabled(true);
  // Typing does not search: Enter and the clear button do.
  connect(search_, &QLineEdit::returnPressed, this, [this] { reload(); });
  // The clear button empties the field, which arrives here as an empty text. Deleting the last
  // character by hand has the same effect.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (text.isEmpty()) reload();
  });
  column->addWidget(search_);
  list_ = new QVBoxLayout;
  list_->setSpacing(12);
  column->addLayout(list_);
  column->addStretch(1);
}

// The loads run in a later turn of the event loop, not inside the attach call. The page can be
// destroyed in between, hence the QPointer. The server list is requested here but not in reload().
void MCPMarketPage::attachedToScope() {
  QPointer<MCPMarketPage> self(this);
  core::async::post([self] {
    if (!self) return;
    (void)self->read(mcpMarketProvider.notifier()).load();
    (void)self->read(mcpInstallAuditsProvider.notifier()).load();
    (void)self->read(mcpServersProvider.notifier()).load();
  });
}

// Serves refresh, Enter and an emptied search field, so the refresh button also applies text typed
// but not yet submitted. Spaces at either end are cut: " git " searches for "git".
void MCPMarketPage::reload() {
  (void)read(mcpMarketProvider.notifier()).load(search_->text().trimmed());
  (void)read(mcpInstallAuditsProvider.notifier()).load();
}

void MCPMarketPage::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto market = watch(mcpMarketProvider);
  const auto audits = watch(mcpInstallAuditsProvider);
  const auto servers = watch(mcpServersProvider);
  const auto t = [&](const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) {
    return core::i18n::tr(table, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
  };
  title_->setText(t("settings.mcp.market_title", "MCP 广场"));
  count_->setText(t("settings.mcp.market_installable_count", "{count} 个可安装服务", {{"count", market.total}}));
  refresh_->setToolTip(t("common.refresh", "刷新"));
  refresh_->setAccessibleName(refresh_->toolTip());
  refresh_->setEnabled(!market.isLoading);
  findChild<QLabel*>(QStringLiteral("mcp_market_notice_title"))->setText(t("settings.mcp.market_experimental_title", "实验能力"));
  findChild<QLabel*>(QStringLiteral("mcp_market_notice_text"))
      ->setText(t("settings.mcp.market_experimental_desc", "第三方 MCP 服务不属于 V1 默认承诺；安装前请核对来源、权限与数据范围。"));
  search_->setPlaceholderText(t("settings.mcp.market_search_hint", "搜索名称、描述或来源"));
  search_->setAccessibleName(search_->placeholderText());

  parts::clearLayout(list_);
  QWidget* host = list_->parentWidget();
  // A failure adds a line and does not end the rebuild, so entries still held in the state stay
  // visible below it.
  if (market.failure) {
    auto* failure = parts::textLabel(host, TextRole::bodyMedium, "error");
    static const std::pair<const char*, const char*> fallbacks[] = {
        {"settings.mcp.failure.load_market", "暂时无法读取 MCP 广场缓存，请稍后重试。"},
        {"settings.mcp.failure.sync_market", "暂时无法读取 MCP 广场缓存，请稍后重试。"},
    };
    const QString key = mcpFailureMessageKey(*market.failure);
    // The key itself is the last resort: a failure key found neither in the translation table nor
    // in fallbacks is shown as it is.
    QString fallback = key;
    for (const auto& [k, text] : fallbacks) {
      if (key == QLatin1String(k)) fallback = QString::fromUtf8(text);
    }
    failure->setText(core::i18n::tr(table, key, fallback));
    list_->addWidget(failure);
  }
  // While a load runs the card appears even without records, with a heading and no rows.
  if (audits.isLoading || !audits.records.isEmpty()) {
    QVBoxLayout* auditColumn = nullptr;
    auto* card = parts::card(host, 12, &auditColumn);
    card->setObjectName(QStringLiteral("mcp_market_install_audits"));
    auto* head = new QHBoxLayout;
    head->addWidget(parts::iconLabel(card, QStringLiteral("receipt_long"), 18));
    auto* heading = parts::textLabel(card, TextRole::titleSmall);
    heading->setText(t("settings.mcp.audit.title", "最近安装记录"));
    head->addWidget(heading, 1);
    auto* total = parts::textLabel(card, TextRole::bodySmall, "secondary");
    total->setText(t("settings.mcp.audit.total", "共 {count} 条", {{"count", audits.total}}));
    head->addWidget(total);
    auditColumn->addLayout(head);
    // Shows three rows at most, while the heading uses audits.total: with a total of 12 it says 12
    // above three rows.
    for (int i = 0; i < audits.records.size() && i < 3; ++i) {
      const auto& record = audits.records[i];
      auto* row = parts::textLabel(card, TextRole::bodySmall, "secondary");
      row->setObjectName(QStringLiteral("mcp_market_install_audit_") + core::debug::MCPDebugKeys::slug(record.auditId));
      QString line = record.marketId + QStringLiteral(" · ") + outcomeLabel(this, record);
      if (record.toolsDiscovered >= 1) line += t("settings.mcp.audit.tools", " · {count} 个工具", {{"count", record.toolsDiscovered}});
      if (record.createdAt) line += QStringLiteral("  ") + record.createdAt->toLocalTime().toString(QStringLiteral("MM-dd HH:mm"));
      row->setText(line);
      auditColumn->addWidget(row);
    }
    list_->addWidget(card);
  }
  // During a load with no entries yet, this notice is held back, so an unfinished load is not
  // reported as an empty market.
  if (market.entries.isEmpty() && !market.isLoading) {
    list_->addWidget(parts::emptyCard(host, 24, QStringLiteral("extension_off"), 40, 8, t("settings.mcp.market_empty", "暂无 MCP 广场缓存")));
  }
  for (const auto& entry : market.entries) {
    list_->addWidget(entryCard(host, entry, mcpInstalledServerId(entry.marketId, audits.records, servers.servers)));
  }
}

QWidget* MCPMarketPage::entryCard(QWidget* host, const MCPMarketEntry& entry, const std::optional<QString>& installed) {
  QVBoxLayout* column = nullptr;
  auto* card = parts::card(host, 14, &column);
  card->setObjectName(core::debug::MCPDebugKeys::mcpMarketItem(entry.marketId));
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  auto* icon = parts::iconLabel(card, QStringLiteral("extension"), 32, parts::IconTone::primary);
  row->addWidget(icon, 0, Qt::AlignTop);
  if (!entry.iconUrl.isEmpty()) {
    // Only an address the policy allows is fetched; the placeholder stays otherwise.
    QPointer<QLabel> target(icon);
    // The lambda captures nothing and takes its data by value, which copies it into the coroutine
    // frame. Captures would live in the lambda object, which is gone at the end of this block
    // while the coroutine may still be waiting. label is a QPointer because a rebuild can delete
    // the card before the image arrives.
    auto fetch = [](std::shared_ptr<MarketIconCache> cache, QString url, QPointer<QLabel> label) -> QCoro::Task<void> {
      auto task = cache->icon(url);
      const auto image = co_await std::move(task);
      // Scaling keeps the proportions: an image of 64 by 48 becomes 32 by 24.
      if (label && image) label->setPixmap(QPixmap::fromImage(image->scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    };
    (void)fetch(icons_, entry.iconUrl, target);
  }
  auto* names = new QVBoxLayout;
  auto* name = parts::textLabel(card, TextRole::titleMedium);
  name->setText(entry.displayName);
  names->addWidget(name);
  auto* source = parts::textLabel(card, TextRole::bodySmall, "secondary");
  source->setText(entry.sourceName);
  names->addWidget(source);
  row->addLayout(names, 1);
  const bool installable = mcpMarketEntryInstallable(entry);
  row->addWidget(providerBadge(card,
                               installable ? txt(this, "settings.mcp.market_installable", "可安装")
                                           : txt(this, "settings.mcp.market_incomplete", "待完善"),
                               providerToneColour(card, installable ? ProviderTone::success : ProviderTone::warning), 0.12),
                 0, Qt::AlignTop);
  column->addLayout(row);
  if (!entry.description.isEmpty()) {
    auto* description = parts::textLabel(card, TextRole::bodyMedium);
    description->setText(entry.description);
    // Leaves room for three lines: with a line spacing of 18 pixels the limit is 18 * 3 + 4 = 58.
    description->setMaximumHeight(description->fontMetrics().lineSpacing() * 3 + 4);
    column->addWidget(description);
  }
  QStringList transports;
  for (const auto type : entry.transportTypes) transports.append(transportText(this, type));
  // All transports share one chip, and an empty list gives the unknown-transport text. An official
  // entry that is not hosted, with stdio, sse and five tags, gets five chips: "stdio / sse", the
  // official mark and the first three tags.
  QStringList chips{transports.isEmpty() ? transportText(this, MCPMarketTransportType::unspecified) : transports.join(QStringLiteral(" / "))};
  if (entry.official) chips.append(txt(this, "settings.mcp.market_official", "官方"));
  if (entry.hosted) chips.append(QStringLiteral("Hosted"));  // visible-text-ok: the market's own term
  for (int i = 0; i < entry.tags.size() && i < 3; ++i) chips.append(entry.tags[i]);
  auto* chipRow = new QHBoxLayout;
  chipRow->setSpacing(6);
  for (const auto& chipText : chips) {
    auto* chip = parts::chip(card);
    core::widgets::setPlainText(chip, chipText);  // visible-text-ok: transport names and the market's tags
    chipRow->addWidget(chip);
  }
  chipRow->addStretch(1);
  column->addLayout(chipRow);
  if (installable) {
    QPointer<MCPMarketPage> self(this);
    const bool inFlight = upgrades_.count(entry.marketId) > 0;
    const bool busy = busy_.contains(entry.marketId) || installing_.contains(entry.marketId);
    // A running upgrade is tested before installed, here and below, because an entry being
    // upgraded is normally installed too and has to offer the cancel action.
    auto* action = parts::button(card, "tonal", inFlight ? QStringLiteral("cancel") : installed ? QStringLiteral("upgrade")
                                                                                              : QStringLiteral("download"));
    if (inFlight) {
      action->setObjectName(core::debug::MCPDebugKeys::mcpMarketUpgradeCancel(entry.marketId));
      action->setText(txt(this, "settings.mcp.market_cancel_upgrade", "取消升级"));
      connect(action, &QPushButton::clicked, this, [self, id = entry.marketId] {
        if (self) (void)self->cancelUpgrade(id);
      });
    } else if (installed) {
      action->setObjectName(core::debug::MCPDebugKeys::mcpMarketUpgrade(entry.marketId));
      action->setText(txt(this, "settings.mcp.market_view_upgrade", "查看升级计划"));
      // The handler keeps copies, since entry is a reference to the caller's data, which may be
      // replaced before the click.
      connect(action, &QPushButton::clicked, this, [self, entry, id = *installed] {
        if (self) (void)self->upgrade(entry, id);
      });
    } else {
      action->setObjectName(core::debug::MCPDebugKeys::mcpMarketInstall(entry.marketId));
      action->setText(installing_.contains(entry.marketId) ? txt(this, "settings.mcp.market_installing", "正在安装")
                                                           : txt(this, "settings.mcp.market_view_install", "查看安装计划"));
      connect(action, &QPushButton::clicked, this, [self, entry] {
        if (self) (void)self->install(entry);
      });
    }
    // Cancel stays clickable in any case. The other two actions are off while a plan is prepared
    // or an install runs, so the button cannot start a second run at that time.
    action->setEnabled(inFlight || !busy);
    action->setAccessibleName(action->text());
    column->addWidget(action, 0, Qt::AlignRight);
  }
  return card;
}

// entry is taken by value, so it lives in the coroutine frame and outlasts the card whose button
// started it. self is tested after each wait that is followed by use of the page, as the page can
// be destroyed during a request or while the dialog is open.
QCoro::Task<void> MCPMarketPage::install(MCPMarketEntry entry) {
  QPointer<MCPMarketPage> self(this);
  const QString id = entry.marketId;
  busy_.insert(id);
  scheduleUpdate();
  auto prepare = read(mcpMarketProvider.notifier()).prepareInstall(entry);
  auto [plan, failure] = co_await std::move(prepare);
  if (!self) co_return;
  // Removed before the plan is examined, so the button is released after a failed preparation too.
  busy_.remove(id);
  scheduleUpdate();
  if (!plan) {
    core::feedback::showError(this, txt(this, "settings.mcp.market_plan_failed", "无法生成安装计划，请刷新广场后重试。"));
    co_return;
  }
  auto dialog = showMCPInstallPlanDialog(this, *plan);
  const auto secrets = co_await std::move(dialog);
  // No value from the dialog ends the run without a message; installServer() has not been called
  // yet, so there is nothing to undo.
  if (!self || !secrets) co_return;
  // busy_ covers the planning and installing_ the install itself. Both disable the button, but
  // only installing_ changes its text.
  installing_.insert(id);
  scheduleUpdate();
  auto run = read(mcpServersProvider.notifier()).installServer(*plan, *secrets);
  const auto [result, installFailure] = co_await std::move(run);
  if (!self) co_return;
  installing_.remove(id);
  scheduleUpdate();
  if (!result) {
    core::feedback::showError(this, txt(this, "settings.mcp.market_install_failed", "安装未完成，配置和工具目录保持不变。"));
    co_return;
  }
  core::feedback::showSuccess(this, result->toolsDiscovered < 1
                                        ? txt(this, "settings.mcp.market_installed", "安装完成。")
                                        : txt(this, "settings.mcp.market_installed_tools", "安装完成，已发现 {count} 个工具。",
                                              {{"count", result->toolsDiscovered}}));
  // The cards recognise an installed entry by its audit record, so the records are loaded again
  // for this one to be able to offer an upgrade.
  auto audits = read(mcpInstallAuditsProvider.notifier()).load();
  co_await std::move(audits);
}

// Takes the same path as install() up to the dialog, which here gets plan->targetPlan. After that
// the plan stays in upgrades_ during the run, so that the upgrade can be cancelled.
QCoro::Task<void> MCPMarketPage::upgrade(MCPMarketEntry entry, QString serverId) {
  QPointer<MCPMarketPage> self(this);
  const QString id = entry.marketId;
  busy_.insert(id);
  scheduleUpdate();
  auto prepare = read(mcpMarketProvider.notifier()).prepareUpgrade(entry, serverId);
  auto [plan, failure] = co_await std::move(prepare);
  if (!self) co_return;
  busy_.remove(id);
  scheduleUpdate();
  if (!plan) {
    core::feedback::showError(this, txt(this, "settings.mcp.market_upgrade_plan_failed", "无法生成升级计划，请刷新广场后重试。"));
    co_return;
  }
  auto dialog = showMCPInstallPlanDialog(this, plan->targetPlan);
  const auto secrets = co_await std::move(dialog);
  if (!self || !secrets) co_return;
  // Must be stored before upgradeServer() starts: it makes the card show the cancel button and
  // gives cancelUpgrade() the session id.
  upgrades_[id] = *plan;
  scheduleUpdate();
  auto run = read(mcpServersProvider.notifier()).upgradeServer(*plan, *secrets);
  const auto [result, upgradeFailure] = co_await std::move(run);
  if (!self) co_return;
  // Erased once the run returns, whatever the result, so the cancel button goes away and a late
  // cancel finds no entry.
  upgrades_.erase(id);
  scheduleUpdate();
  // Loaded before the result is examined, so the audit card is brought up to date after a failed
  // upgrade as well.
  auto audits = read(mcpInstallAuditsProvider.notifier()).load();
  co_await std::move(audits);
  if (!self) co_return;
  if (!result) {
    core::feedback::showError(this, txt(this, "settings.mcp.market_upgrade_failed", "升级未完成，旧配置和工具目录已恢复。"));
  } else {
    core::feedback::showSuccess(this, txt(this, "settings.mcp.market_upgraded", "升级完成，已发现 {count} 个工具。",
                                          {{"count", result->toolsDiscovered}}));
  }
}

// Requests a cancel but does not end the upgrade itself: upgrade() is still waiting, and it
// removes the entry and reports the outcome. If that has already happened, no entry is found and
// the call does nothing.
QCoro::Task<void> MCPMarketPage::cancelUpgrade(QString marketId) {
  const auto it = upgrades_.find(marketId);
  if (it == upgrades_.end()) co_return;
  QPointer<MCPMarketPage> self(this);
  // The session id is read before the wait. upgrade() may erase the entry meanwhile, so the
  // iterator must not be used after the co_await.
  auto task = read(mcpServersProvider.notifier()).cancelUpgrade(it->second.sessionId);
  const bool accepted = co_await std::move(task);
  if (!self) co_return;
  // True means that the request was taken, not that the old configuration is back, and the message
  // is worded accordingly.
  if (accepted) {
    core::feedback::showSuccess(this, txt(this, "settings.mcp.market_cancel_requested", "已请求取消升级，正在恢复旧配置。"));
  } else {
    core::feedback::showError(this, txt(this, "settings.mcp.market_cancel_failed", "升级已结束或暂时无法取消。"));
  }
}

}  // namespace features::llm
