/*
 * Shows the MCP market as a searchable list of entry cards with the latest install records, and
 * runs installs, upgrades and upgrade cancellations. updateView watches the language, market,
 * audit and server providers and pushes their state into the widgets. A card's button calls back
 * into the page's install, upgrade or cancelUpgrade coroutine. These record their progress in
 * busy_, installing_ and upgrades_ and call scheduleUpdate, so that the next updateView changes
 * the cards. The page can be destroyed during any await, so each coroutine tests its guarded
 * pointer before touching members again.
 */
#include "features/agent/settings/presentation/mcp/mcp_market_page.h"

#include "core/async/event_loop.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_listener.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/settings_page_parts.h"
#include "features/agent/settings/presentation/mcp/mcp_install_plan_dialog.h"
#include "features/agent/settings/presentation/mcp/mcp_settings_page.h"
#include "features/agent/settings/presentation/providers/provider_views.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {

namespace parts = core::widgets::settings_parts;
using core::theme::TextRole;

// An entry needs a manifest, a known transport and at least one endpoint template, either the
// general one or one for a platform. A manifest with an empty general endpoint and a filled
// linuxTemplate passes; the running platform is not looked at here.
bool mcpMarketEntryInstallable(const MCPMarketEntry& entry) {
  if (!entry.installManifest) return false;
  const auto& m = *entry.installManifest;
  if (m.transportType == MCPMarketTransportType::unspecified) return false;
  const auto has = [](const std::optional<MCPMarketPlatformInstallTemplate>& t) {
    return t && !t->endpointTemplate.isEmpty();
  };
  return !m.endpointTemplate.isEmpty() || has(m.darwinTemplate) || has(m.linuxTemplate) || has(m.windowsTemplate);
}

// Ties a market entry to an installed server through the audit records, taking the first match in
// list order. If the first record names server s1, since removed, and the second names s2, which
// still exists, the answer is s2. With no match the card offers an install instead of an upgrade.
std::optional<QString> mcpInstalledServerId(const QString& marketId, const QList<MCPInstallAuditRecord>& records,
                                            const QList<MCPServer>& servers) {
  for (const auto& record : records) {
    if (record.marketId != marketId) continue;
    // Idempotent counts as installed because the configuration was already in place; rejected,
    // rolled back and cancelled attempts do not show that a server came out of them.
    if (record.outcome != MCPInstallAuditOutcome::succeeded && record.outcome != MCPInstallAuditOutcome::idempotent) continue;
    const bool exists = std::any_of(servers.begin(), servers.end(), [&](const MCPServer& s) { return s.serverId == record.serverId; });
    if (exists) return record.serverId;
  }
  return std::nullopt;
}

namespace {

// Fallbacks are read as UTF-8 because they hold Chinese text, while keys are plain ASCII. args
// fill placeholders such as {count}.
QString txt(const QWidget* c, const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(c, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// The same outcome reads differently by operation: idempotent means "up to date" after an upgrade
// and "already exists" after an install. An unspecified outcome leaves the switch and ends in the
// unknown text.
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

// Protocol names are shown as they are in every language; only the unknown case is translated.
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

// An entry of the market: its icon, names, whether it can be installed, its description and
// chips, and the one action its state offers (install, view the upgrade, cancel the upgrade).
class MCPMarketEntryCard final : public QFrame {
 public:
  // Builds the widgets once without any entry data; show fills them and may run many times on one
  // card. The icon cache is shared with the page, so an address one card has loaded is ready for
  // the others.
  MCPMarketEntryCard(MCPMarketPage* page, std::shared_ptr<MarketIconCache> icons)
      : QFrame(page), page_(page), icons_(std::move(icons)) {
    core::theme::setVariant(this, "surface", "card");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::all(Spacing::lgPlus));
    column->setSpacing(Spacing::none);
    auto* row = new QHBoxLayout;
    row->setSpacing(Spacing::mdPlus);
    icon_ = parts::iconLabel(this, QStringLiteral("extension"), 32, parts::IconTone::primary);
    row->addWidget(icon_, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    name_ = parts::textLabel(this, TextRole::titleMedium);
    names->addWidget(name_);
    source_ = parts::textLabel(this, TextRole::bodySmall, "secondary");
    names->addWidget(source_);
    row->addLayout(names, 1);
    installable_ = providerBadge(this, QString(), providerToneColour(this, ProviderTone::success), 0.12);
    incomplete_ = providerBadge(this, QString(), providerToneColour(this, ProviderTone::warning), 0.12);
    row->addWidget(installable_, 0, Qt::AlignTop);
    row->addWidget(incomplete_, 0, Qt::AlignTop);
    column->addLayout(row);
    description_ = parts::textLabel(this, TextRole::bodyMedium);
    // Room for three lines and a little slack: a line spacing of 20 gives 64 pixels, and longer
    // text is cut there.
    description_->setMaximumHeight(description_->fontMetrics().lineSpacing() * 3 + 4);
    description_->hide();
    column->addWidget(description_);
    auto* chipRow = new QHBoxLayout;
    chipRow->setSpacing(Spacing::sm);
    chips_ = std::make_unique<core::widgets::KeyedRowList<QLabel>>(chipRow);
    // The stretch comes after the chips and takes the spare width, which keeps them together at
    // the start of the row.
    chipRow->addStretch(1);
    column->addLayout(chipRow);
    action_ = parts::button(this, "tonal");
    // The icon is drawn in a theme colour, so it has to be drawn again when the theme changes.
    core::theme::onThemeChange(action_, [this] { showActionIcon(); });
    connect(action_, &QPushButton::clicked, this, [this] {
      if (!page_) return;
      // The order matters: an entry being upgraded is normally installed too, so testing
      // installed_ first would start a second upgrade instead of cancelling the running one. show
      // picks the button's text in the same order, and the two must stay in step.
      if (inFlight_) {
        (void)page_->cancelUpgrade(entry_.marketId);
      } else if (installed_) {
        (void)page_->upgrade(entry_, *installed_);
      } else {
        (void)page_->install(entry_);
      }
    });
    action_->hide();
    column->addWidget(action_, 0, Qt::AlignRight);
  }

  // Brings the card in line with an entry and the page's state for it. This overload hides
  // QWidget::show(), so a call without arguments on a card does not compile. inFlight means an
  // upgrade is running, installing an install, and busy covers an install or a plan still being
  // prepared.
  void show(const MCPMarketEntry& entry, const std::optional<QString>& installed, bool inFlight, bool busy, bool installing) {
    // Compared before entry_ is overwritten; otherwise no change would ever be seen. It also keeps
    // repeated updates from resetting an icon that is already shown.
    const bool newIcon = entry.iconUrl != entry_.iconUrl;
    entry_ = entry;
    installed_ = installed;
    inFlight_ = inFlight;
    setObjectName(core::debug::MCPDebugKeys::mcpMarketItem(entry.marketId));
    // Runs after entry_ is set, because fetchIcon reads the address from there.
    if (newIcon) fetchIcon();
    name_->setText(entry.displayName);
    source_->setText(entry.sourceName);
    const bool installable = mcpMarketEntryInstallable(entry);
    installable_->setText(txt(this, "settings.mcp.market_installable", "可安装"));
    incomplete_->setText(txt(this, "settings.mcp.market_incomplete", "待完善"));
    installable_->setVisible(installable);
    incomplete_->setVisible(!installable);
    description_->setText(entry.description);
    description_->setVisible(!entry.description.isEmpty());
    QStringList transports;
    for (const auto type : entry.transportTypes) transports.append(transportText(this, type));
    // The transports share one chip and come first, followed by the official and hosted marks and
    // at most three tags. An official stdio and sse entry with four tags gives "stdio / sse", "官方"
    // and its first three tags.
    QStringList chips{transports.isEmpty() ? transportText(this, MCPMarketTransportType::unspecified)
                                           : transports.join(QStringLiteral(" / "))};
    if (entry.official) chips.append(txt(this, "settings.mcp.market_official", "官方"));
    if (entry.hosted) chips.append(QStringLiteral("Hosted"));  // visible-text-ok: the market's own term
    for (int i = 0; i < entry.tags.size() && i < 3; ++i) chips.append(entry.tags[i]);
    // The chip's text is also its key, so a chip whose text is unchanged can keep its label
    // between updates.
    chips_->sync(
        chips, [](const QString& text) { return text; }, [this](const QString&) { return parts::chip(this); },
        [](QLabel& chip, const QString& text) {
          if (chip.text() != text) core::widgets::setPlainText(&chip, text);  // visible-text-ok: transport names and the market's tags
        });
    action_->setVisible(installable);
    // The hidden button keeps its earlier name and text, which do not matter until the entry
    // becomes installable.
    if (!installable) return;
    if (inFlight) {
      action_->setObjectName(core::debug::MCPDebugKeys::mcpMarketUpgradeCancel(entry.marketId));
      action_->setText(txt(this, "settings.mcp.market_cancel_upgrade", "取消升级"));
    } else if (installed) {
      action_->setObjectName(core::debug::MCPDebugKeys::mcpMarketUpgrade(entry.marketId));
      action_->setText(txt(this, "settings.mcp.market_view_upgrade", "查看升级计划"));
    } else {
      action_->setObjectName(core::debug::MCPDebugKeys::mcpMarketInstall(entry.marketId));
      action_->setText(installing ? txt(this, "settings.mcp.market_installing", "正在安装")
                                  : txt(this, "settings.mcp.market_view_install", "查看安装计划"));
    }
    showActionIcon();
    // Cancelling must stay possible while an upgrade runs, so inFlight overrides busy; otherwise a
    // busy entry takes no second click.
    action_->setEnabled(inFlight || !busy);
    action_->setAccessibleName(action_->text());
  }

 private:
  // Chooses the icon from the stored state in the same order as the click handler.
  void showActionIcon() {
    const QString icon = inFlight_ ? QStringLiteral("cancel") : installed_ ? QStringLiteral("upgrade") : QStringLiteral("download");
    const auto colour = core::theme::toQColor(core::theme::ThemeContextX::scheme(action_).onSecondaryContainer);
    // Runs on every update and theme change, so the last icon and colour are kept as properties
    // and an equal pair skips the redraw. On the first call the properties are unset and nothing
    // matches.
    if (action_->property("actionIcon").toString() == icon && action_->property("actionColour").value<QColor>() == colour) return;
    action_->setProperty("actionIcon", icon);
    action_->setProperty("actionColour", colour);
    action_->setIcon(core::theme::MaterialIcons::icon(icon, colour, 18));
  }

  // Only an address the policy allows is fetched; the placeholder stays otherwise.
  void fetchIcon() {
    // The placeholder goes up first, so a card given a new address does not keep the old picture
    // while loading or after a failure.
    parts::setIcon(icon_, QStringLiteral("extension"), 32, parts::IconTone::primary);
    if (entry_.iconUrl.isEmpty()) return;
    // Everything the coroutine needs is passed as a parameter, because the lambda object ends with
    // fetchIcon while the fetch may still be suspended. The shared pointer keeps the cache alive
    // even if the page goes away meanwhile.
    auto fetch = [](std::shared_ptr<MarketIconCache> cache, QString url, QPointer<MCPMarketEntryCard> card) -> QCoro::Task<void> {
      auto task = cache->icon(url);
      const auto image = co_await std::move(task);
      // The card may be gone or may show another address by now. If it moved from address A to B
      // while A was loading, the late picture of A is dropped here.
      if (card && image && card->entry_.iconUrl == url) {
        // The aspect ratio is kept, so a 512 by 256 picture becomes 32 by 16.
        card->icon_->setPixmap(QPixmap::fromImage(image->scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
      }
    };
    (void)fetch(icons_, entry_.iconUrl, QPointer<MCPMarketEntryCard>(this));
  }

  QPointer<MCPMarketPage> page_;
  std::shared_ptr<MarketIconCache> icons_;
  // This and the next two fields hold what the last show was given; the click handler and
  // showActionIcon act on them between updates.
  MCPMarketEntry entry_;
  std::optional<QString> installed_;
  bool inFlight_ = false;
  QLabel* icon_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* source_ = nullptr;
  QLabel* installable_ = nullptr;
  QLabel* incomplete_ = nullptr;
  QLabel* description_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<QLabel>> chips_;
  QPushButton* action_ = nullptr;
};

// Lays out the fixed parts of the page without their texts, which updateView sets so that they
// follow the language.
MCPMarketPage::MCPMarketPage(std::shared_ptr<MarketIconCache> icons, QWidget* parent)
    : ConsumerWidget(parent), icons_(std::move(icons)) {
  setObjectName(QStringLiteral("mcp_market_page"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  QVBoxLayout* column = nullptr;
  QWidget* content = nullptr;
  outer->addWidget(parts::scrollColumn(this, 880, 24, &column, &content));
  column->setSpacing(Spacing::lg);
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
  // Any edit that empties the field reloads, including deleting the last character by hand, and
  // this brings back the unfiltered list.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (text.isEmpty()) reload();
  });
  column->addWidget(search_);
  list_ = new QVBoxLayout;
  list_->setSpacing(Spacing::lg);
  column->addLayout(list_);
  column->addStretch(1);
  setupList(content);
}

MCPMarketPage::~MCPMarketPage() = default;

// Fills list_ from top to bottom: failure text, install records, empty notice, entry cards. list_
// must already exist, and everything state-dependent starts hidden until updateView decides.
void MCPMarketPage::setupList(QWidget* host) {
  failure_ = parts::textLabel(host, TextRole::bodyMedium, "error");
  failure_->hide();
  list_->addWidget(failure_);

  QVBoxLayout* auditColumn = nullptr;
  auditCard_ = parts::card(host, 12, &auditColumn);
  auditCard_->setObjectName(QStringLiteral("mcp_market_install_audits"));
  auto* head = new QHBoxLayout;
  head->addWidget(parts::iconLabel(auditCard_, QStringLiteral("receipt_long"), 18));
  auditHeading_ = parts::textLabel(auditCard_, TextRole::titleSmall);
  head->addWidget(auditHeading_, 1);
  auditTotal_ = parts::textLabel(auditCard_, TextRole::bodySmall, "secondary");
  head->addWidget(auditTotal_);
  auditColumn->addLayout(head);
  auditRows_ = std::make_unique<core::widgets::KeyedRowList<QLabel>>(auditColumn);
  auditCard_->hide();
  list_->addWidget(auditCard_);

  empty_ = parts::emptyCard(host, 24, QStringLiteral("extension_off"), 40, 8, QString(), &emptyText_);
  empty_->hide();
  list_->addWidget(empty_);
  auto* entries = new QVBoxLayout;
  entries->setContentsMargins(Insets::none);
  entries->setSpacing(Spacing::lg);
  list_->addLayout(entries);
  entries_ = std::make_unique<core::widgets::KeyedRowList<MCPMarketEntryCard>>(entries);
}

// The loads start in a later turn of the event loop, when the page may already be gone, hence the
// guarded pointer.
void MCPMarketPage::attachedToScope() {
  QPointer<MCPMarketPage> self(this);
  core::async::post([self] {
    if (!self) return;
    (void)self->read(mcpMarketProvider.notifier()).load();
    (void)self->read(mcpInstallAuditsProvider.notifier()).load();
    (void)self->read(mcpServersProvider.notifier()).load();
  });
}

// Uses the text now in the search field, trimmed, so the refresh button also applies a search that
// was typed but not entered. Audits are read again with it because the cards' install state
// depends on them.
void MCPMarketPage::reload() {
  (void)read(mcpMarketProvider.notifier()).load(search_->text().trimmed());
  (void)read(mcpInstallAuditsProvider.notifier()).load();
}

// Rewrites the whole view from the watched providers and the page's own progress sets. It runs
// again and again, so it only updates widgets and must not start loads or other work.
void MCPMarketPage::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto market = watch(mcpMarketProvider);
  const auto audits = watch(mcpInstallAuditsProvider);
  const auto servers = watch(mcpServersProvider);
  const auto t = [&](const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) {
    return core::i18n::tr(table, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
  };
  title_->setText(t("settings.mcp.market_title", "MCP 广场"));
  // This is the total the market reports, which can differ from the number of entries listed
  // below.
  count_->setText(t("settings.mcp.market_installable_count", "{count} 个可安装服务", {{"count", market.total}}));
  refresh_->setToolTip(t("common.refresh", "刷新"));
  refresh_->setAccessibleName(refresh_->toolTip());
  refresh_->setEnabled(!market.isLoading);
  // The two notice labels have no member and are looked up by name, so these names must match the
  // ones set in the constructor; a mismatch would dereference null.
  findChild<QLabel*>(QStringLiteral("mcp_market_notice_title"))->setText(t("settings.mcp.market_experimental_title", "实验能力"));
  findChild<QLabel*>(QStringLiteral("mcp_market_notice_text"))
      ->setText(t("settings.mcp.market_experimental_desc", "第三方 MCP 服务不属于 V1 默认承诺；安装前请核对来源、权限与数据范围。"));
  search_->setPlaceholderText(t("settings.mcp.market_search_hint", "搜索名称、描述或来源"));
  search_->setAccessibleName(search_->placeholderText());

  if (market.failure) {
    static const std::pair<const char*, const char*> fallbacks[] = {
        {"settings.mcp.failure.load_market", "暂时无法读取 MCP 广场缓存，请稍后重试。"},
        {"settings.mcp.failure.sync_market", "暂时无法读取 MCP 广场缓存，请稍后重试。"},
    };
    const QString key = mcpFailureMessageKey(*market.failure);
    // A key missing from the table above has no readable fallback, so the key itself is shown if
    // no translation exists.
    QString fallback = key;
    for (const auto& [k, text] : fallbacks) {
      if (key == QLatin1String(k)) fallback = QString::fromUtf8(text);
    }
    failure_->setText(core::i18n::tr(table, key, fallback));
  }
  failure_->setVisible(market.failure.has_value());

  // Visible while loading even without records; it goes away only once loading has ended with
  // none.
  auditCard_->setVisible(audits.isLoading || !audits.records.isEmpty());
  auditHeading_->setText(t("settings.mcp.audit.title", "最近安装记录"));
  auditTotal_->setText(t("settings.mcp.audit.total", "共 {count} 条", {{"count", audits.total}}));
  // Only the first three records are listed, in the provider's order, while the heading's total
  // still covers all of them. A successful install of "fs" with five tools starts as "fs · 安装成功 ·
  // 5 个工具".
  auditRows_->sync(
      audits.records.mid(0, 3), [](const MCPInstallAuditRecord& record) { return record.auditId; },
      [this](const MCPInstallAuditRecord&) { return parts::textLabel(auditCard_, TextRole::bodySmall, "secondary"); },
      [&](QLabel& row, const MCPInstallAuditRecord& record) {
        row.setObjectName(QStringLiteral("mcp_market_install_audit_") + core::debug::MCPDebugKeys::slug(record.auditId));
        QString line = record.marketId + QStringLiteral(" · ") + outcomeLabel(this, record);
        // A count of zero adds nothing, so failed attempts do not read as having found 0 tools.
        if (record.toolsDiscovered >= 1) line += t("settings.mcp.audit.tools", " · {count} 个工具", {{"count", record.toolsDiscovered}});
        if (record.createdAt) line += QStringLiteral("  ") + record.createdAt->toLocalTime().toString(QStringLiteral("MM-dd HH:mm"));
        core::widgets::setPlainText(&row, line);
      });

  emptyText_->setText(t("settings.mcp.market_empty", "暂无 MCP 广场缓存"));
  // Held back while loading, so an empty list is not announced before the market has answered.
  empty_->setVisible(market.entries.isEmpty() && !market.isLoading);
  // Cards are keyed by market id, which lets an entry keep its card, and with it the loaded icon,
  // when the list changes around it.
  entries_->sync(
      market.entries, [](const MCPMarketEntry& entry) { return entry.marketId; },
      [this](const MCPMarketEntry&) { return new MCPMarketEntryCard(this, icons_); },
      [&](MCPMarketEntryCard& card, const MCPMarketEntry& entry) {
        // The presence of a stored upgrade plan is the sign of a running upgrade; there is no
        // separate flag to keep in step.
        const bool inFlight = upgrades_.count(entry.marketId) > 0;
        const bool busy = busy_.contains(entry.marketId) || installing_.contains(entry.marketId);
        // The installed server is worked out anew on each update, so a card turns from install to
        // upgrade as soon as the audits and servers show it.
        card.show(entry, mcpInstalledServerId(entry.marketId, audits.records, servers.servers), inFlight, busy,
                  installing_.contains(entry.marketId));
      });
}

// Runs one install: prepare the plan, have the user review it, then send it with the typed
// secrets. The entry is taken by value because the card that passed it can change or vanish during
// the awaits. busy_ covers the preparation and installing_ the install itself; neither is set
// while the dialog is open.
QCoro::Task<void> MCPMarketPage::install(MCPMarketEntry entry) {
  QPointer<MCPMarketPage> self(this);
  const QString id = entry.marketId;
  busy_.insert(id);
  scheduleUpdate();
  auto prepare = read(mcpMarketProvider.notifier()).prepareInstall(entry);
  auto [plan, failure] = co_await std::move(prepare);
  if (!self) co_return;
  // Cleared before the result is examined, so a failed preparation also gives the button back.
  busy_.remove(id);
  scheduleUpdate();
  if (!plan) {
    core::feedback::showError(this, txt(this, "settings.mcp.market_plan_failed", "无法生成安装计划，请刷新广场后重试。"));
    co_return;
  }
  auto dialog = showMCPInstallPlanDialog(this, *plan);
  const auto secrets = co_await std::move(dialog);
  // An empty optional means the user cancelled, and nothing needs undoing at this point. A present
  // but empty list is different: the plan asked for no secrets, and the install goes on.
  if (!self || !secrets) co_return;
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
  // With no tools found the message leaves the count out; with five it says that 5 were
  // discovered.
  core::feedback::showSuccess(this, result->toolsDiscovered < 1
                                        ? txt(this, "settings.mcp.market_installed", "安装完成。")
                                        : txt(this, "settings.mcp.market_installed_tools", "安装完成，已发现 {count} 个工具。",
                                              {{"count", result->toolsDiscovered}}));
  // Needed for more than the record list: mcpInstalledServerId finds the new server through these
  // records, and without a fresh read the card could go on offering an install.
  auto audits = read(mcpInstallAuditsProvider.notifier()).load();
  co_await std::move(audits);
}

// Follows the same steps as install, but the plan wraps a targetPlan. The dialog reviews only that
// inner plan, while upgradeServer gets the whole one.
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
  // Stored before the upgrade starts: it switches the card's button to cancel and gives
  // cancelUpgrade the session id it has to name.
  upgrades_[id] = *plan;
  scheduleUpdate();
  auto run = read(mcpServersProvider.notifier()).upgradeServer(*plan, *secrets);
  const auto [result, upgradeFailure] = co_await std::move(run);
  if (!self) co_return;
  // Removed on success and failure alike, after which a late cancel finds nothing and returns.
  upgrades_.erase(id);
  scheduleUpdate();
  // Read again before the result is looked at, so failed upgrades refresh the records too. It is
  // one more await, hence the second check of self below.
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

// Only asks for the cancellation. The upgrade coroutine is still waiting for its own result, and
// it is the one that removes the entry from upgrades_ and reports how the upgrade ended.
QCoro::Task<void> MCPMarketPage::cancelUpgrade(QString marketId) {
  const auto it = upgrades_.find(marketId);
  // The upgrade may have ended between the last update of the card and the click; then there is
  // nothing left to cancel.
  if (it == upgrades_.end()) co_return;
  QPointer<MCPMarketPage> self(this);
  // The session id is read before the first suspension. The iterator must not be used after the
  // await, since upgrade may have erased its entry by then.
  auto task = read(mcpServersProvider.notifier()).cancelUpgrade(it->second.sessionId);
  const bool accepted = co_await std::move(task);
  if (!self) co_return;
  // Accepted means the request was taken, not that the old configuration is back, and the message
  // says as much.
  if (accepted) {
    core::feedback::showSuccess(this, txt(this, "settings.mcp.market_cancel_requested", "已请求取消升级，正在恢复旧配置。"));
  } else {
    core::feedback::showError(this, txt(this, "settings.mcp.market_cancel_failed", "升级已结束或暂时无法取消。"));
  }
}

}  // namespace features::agent
