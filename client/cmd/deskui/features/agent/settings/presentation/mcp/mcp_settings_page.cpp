/*
 * Builds the MCP settings page: a tab of server cards, a tab of tools and web search, and, when
 * switched on at construction, a market tab. State lives in providers. updateView() watches them
 * and hands each state to showServers(), showTools() or showWebSearch(), which update widgets the
 * constructor made once. User actions go the other way, through coroutines that call a provider's
 * notifier, await an optional failure and publish it as feedback. Because the page may be
 * destroyed during an await, the coroutines hold a QPointer to it and test that before touching
 * members again. Switches are set back to what the store shows after a toggle, so the widgets are
 * never the source of truth.
 */
#include "features/agent/settings/presentation/mcp/mcp_settings_page.h"

#include "core/async/event_loop.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_listener.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/keep_place.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"
#include "core/widgets/settings_page_parts.h"
#include "core/widgets/store_bound_switch.h"
#include "features/agent/domain/capabilities/capability_gateways.h"
#include "features/agent/settings/presentation/mcp/mcp_market_icon_fetcher.h"
#include "features/agent/settings/presentation/mcp/mcp_market_page.h"
#include "features/agent/settings/presentation/providers/provider_views.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {

namespace parts = core::widgets::settings_parts;
using core::theme::TextRole;

// Turns a camel-case failure name into a translation key by putting an underscore before each
// capital and lowering it: "loadServers" becomes "load_servers" and the key is
// "settings.mcp.failure.load_servers". failureText() and showWebSearch() compare the result with
// literal keys, so renaming a failure also means changing those tables.
QString mcpFailureMessageKey(MCPFeatureFailure failure) {
  const QString name = mcpFeatureFailureName(failure);
  QString snake;
  for (const QChar c : name) {
    if (c.isUpper()) {
      snake += QLatin1Char('_');
      snake += c.toLower();
    } else {
      snake += c;
    }
  }
  return QStringLiteral("settings.mcp.failure.") + snake;
}

namespace {

// The failure's text, with the fallback the list shows in place of its content.
QString failureText(const std::optional<core::i18n::I18nService>& table, MCPFeatureFailure failure) {
  // Fallback texts by key. They are held as const char* and decoded with fromUtf8 at use, because
  // the Chinese text would be garbled by a Latin-1 conversion, while the keys are plain ASCII.
  static const std::pair<const char*, const char*> texts[] = {
      {"settings.mcp.failure.load_servers", "暂时无法加载 MCP 服务器，请稍后重试。"},
      {"settings.mcp.failure.load_tools", "暂时无法加载 MCP 工具，请稍后重试。"},
      {"settings.mcp.failure.add_server", "添加 MCP 服务器失败"},
      {"settings.mcp.failure.update_server", "更新 MCP 服务器失败"},
      {"settings.mcp.failure.remove_server", "删除 MCP 服务器失败"},
      {"settings.mcp.failure.refresh_tools", "刷新工具失败"},
      {"settings.mcp.failure.update_tool", "更新工具失败"},
  };
  const QString key = mcpFailureMessageKey(failure);
  for (const auto& [k, text] : texts) {
    if (key == QLatin1String(k)) return core::i18n::tr(table, key, QString::fromUtf8(text));
  }
  // A failure without an entry above uses its own key as the fallback, so the message is still
  // something that can be traced back to the failure.
  return core::i18n::tr(table, key, key);
}

// Looks a text up through a widget rather than through a table already in hand. Cards, dialogs and
// feedback messages use it, while the show functions called from updateView() translate with the
// table they are given.
QString txt(const QWidget* context, const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// Matches the transport name exactly, including case. Anything else, an empty string included,
// gets the "hub" icon, so a new transport type still draws something.
QString transportIcon(const QString& transport) {
  if (transport == u"stdio") return QStringLiteral("terminal");
  if (transport == u"sse") return QStringLiteral("wifi");
  if (transport == u"streamable_http") return QStringLiteral("http");
  return QStringLiteral("hub");
}

// Returns a button without a parent; the callers pass it to openDialog() in the action list. The
// key becomes the object name by which the button can be found.
QPushButton* dialogButton(const QString& text, const char* variant, const QString& key) {
  // An "&" in a button text would be taken by Qt as a shortcut marker and vanish from the label,
  // so it is escaped first.
  auto* push = new QPushButton(core::widgets::escapeMnemonics(text));
  // Push buttons inside a QDialog are auto-default, which lets Enter in a line edit press one of
  // them. Turning that off keeps Enter in a form field from submitting or cancelling.
  push->setAutoDefault(false);
  core::theme::setVariant(push, "variant", variant);
  push->setObjectName(key);
  return push;
}

// Wraps content and buttons in a dialog and shows it without blocking. The caller gets the dialog
// back while it is already open and then connects the buttons; that is early enough, since no
// click can be delivered before control returns to the event loop.
core::widgets::ResponsiveDialog* openDialog(QWidget* context, const QString& title, QWidget* content,
                                            QList<QWidget*> actions, const QString& key) {
  auto* heading = core::widgets::plainLabel(title);
  heading->setWordWrap(true);
  core::theme::setTextRole(heading, TextRole::titleLarge);
  core::widgets::ResponsiveDialog::Options options;
  options.title = heading;
  options.content = content;
  options.actions = std::move(actions);
  options.scrollable = true;
  options.semanticLabel = title;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(options));
  dialog->setObjectName(key);
  // The dialog deletes itself when closed, so callers must not keep the returned pointer past that
  // point, and must copy anything they need from its fields before calling done().
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(title);
  dialog->setAccessibleName(title);
  dialog->open();
  return dialog;
}

// Splits on runs of whitespace: "  --port   3000 " gives ["--port", "3000"]. Quotes have no
// special meaning, so an argument that contains a space comes out as two.
QStringList splitArgs(const QString& text) {
  const QString trimmed = text.trimmed();
  // Splitting an empty string would give a list holding one empty string. Returning an empty list
  // lets callers use isEmpty() to mean "no arguments".
  if (trimmed.isEmpty()) return {};
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  return trimmed.split(blanks);
}

}  // namespace

// A server with its transport, tool count and address, and its own controls: refresh its tools,
// the switch, and edit or delete in a menu.
class MCPServerCard final : public QFrame {
 public:
  // Builds the widgets without any server data; show() fills them in. The handlers connected here
  // read server_ when they run, so a card that is reused for newer data acts on the server it last
  // showed.
  explicit MCPServerCard(MCPSettingsPage* page) : QFrame(page), page_(page) {
    core::theme::setVariant(this, "surface", "card");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::all(Spacing::lgPlus));
    column->setSpacing(Spacing::none);
    auto* row = new QHBoxLayout;
    row->setSpacing(Spacing::lg);
    icon_ = providerIcon(this, QString(), 24, QColor());
    // The icon's colour comes from the theme, so it has to be drawn again when the theme changes.
    // That can happen before the first show(), which is why showIcon() checks shown_.
    core::theme::onThemeChange(icon_, [this] { showIcon(); });
    row->addWidget(icon_);
    auto* lines = new QVBoxLayout;
    name_ = parts::textLabel(this, TextRole::titleSmall);
    lines->addWidget(name_);
    sub_ = parts::textLabel(this, TextRole::bodySmall, "secondary");
    lines->addWidget(sub_);
    row->addLayout(lines, 1);
    refreshTools_ = parts::iconButton(this, QStringLiteral("refresh"), QString());
    connect(refreshTools_, &QToolButton::clicked, this, [this] {
      if (page_) (void)page_->refreshServerTools(server_.serverId);
    });
    row->addWidget(refreshTools_);
    enabled_ = new QCheckBox(this);
    core::theme::setVariant(enabled_, "variant", "switch");
    // Starts the change and then puts the switch back to what the store shows, without waiting for
    // the answer. A QCoro task runs at once up to its first suspension, so whatever the notifier
    // changed synchronously is already visible to serverShownEnabled(). page_ is tested again
    // because that call may run other code.
    enabledBound_ = new core::widgets::StoreBoundSwitch(enabled_, [this](bool on) {
      if (!page_) return;
      (void)page_->setServerEnabled(server_, on);
      if (page_) enabledBound_->show(page_->serverShownEnabled(server_.serverId));
    });
    row->addWidget(enabled_);
    more_ = parts::iconButton(this, QStringLiteral("more_vert"), QString());
    more_->setPopupMode(QToolButton::InstantPopup);
    // A tool button with a menu draws a small arrow of its own; the style removes it so that just
    // the icon remains.
    more_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator{image:none;width:0px;}"));
    auto* menu = new QMenu(more_);
    edit_ = menu->addAction(QString());
    remove_ = menu->addAction(QString());
    connect(edit_, &QAction::triggered, this, [this] {
      if (page_) page_->showServerDialog(server_);
    });
    connect(remove_, &QAction::triggered, this, [this] {
      if (page_) (void)page_->removeServer(server_);
    });
    more_->setMenu(menu);
    row->addWidget(more_);
    column->addLayout(row);
  }

  void show(const MCPServer& server) {
    // Must be worked out before server_ is overwritten, as it compares old with new. The icon
    // depends on transport and enabled state alone, so a changed name or tool count does not
    // redraw it. On the first call shown_ is still false, which forces the first drawing.
    const bool iconChanged = !shown_ || server.transportType != server_.transportType || server.isEnabled != server_.isEnabled;
    // server_ and shown_ are set ahead of showIcon(), which reads the first and returns without
    // drawing while the second is false.
    server_ = server;
    shown_ = true;
    const QString slug = core::debug::MCPDebugKeys::slug(server.serverId);
    setObjectName(QStringLiteral("mcp_server_") + slug);
    if (iconChanged) showIcon();
    name_->setText(server.name);
    QString subtitle = txt(this, "settings.mcp.transport_tools", "{transport} · {count} 工具",
                           {{"transport", server.transportType}, {"count", server.toolCount}});
    // The address is added with its separator just when there is one: "sse · 3 工具 · address" with
    // it, "stdio · 3 工具" without, never a dangling dot.
    if (!server.endpoint.isEmpty()) subtitle += QStringLiteral(" · ") + server.endpoint;
    sub_->setText(subtitle);
    refreshTools_->setObjectName(QStringLiteral("mcp_refresh_tools_") + slug);
    refreshTools_->setToolTip(txt(this, "settings.mcp.refresh_tools", "刷新工具"));
    refreshTools_->setAccessibleName(refreshTools_->toolTip());
    enabled_->setObjectName(QStringLiteral("mcp_server_enabled_") + slug);
    // Goes through the bound switch, the same path the toggle handler uses to set the shown state,
    // rather than calling setChecked on the box directly.
    enabledBound_->show(server.isEnabled);
    enabled_->setAccessibleName(server.name);
    more_->setObjectName(QStringLiteral("mcp_server_actions_") + slug);
    more_->setToolTip(txt(this, "common.more", "更多"));
    more_->setAccessibleName(more_->toolTip());
    edit_->setText(txt(this, "common.edit", "编辑"));
    remove_->setText(txt(this, "common.delete", "删除"));
  }

 private:
  void showIcon() {
    if (!shown_) return;
    core::theme::MaterialIcons::setOn(
        icon_, transportIcon(server_.transportType), 24,
        providerToneColour(this, server_.isEnabled ? ProviderTone::success : ProviderTone::neutral));
  }

  // Becomes null when the page is destroyed, so the handlers test it before each use.
  QPointer<MCPSettingsPage> page_;
  // A copy, not a reference into the provider's state, because that list can be replaced while the
  // card is still on screen.
  MCPServer server_;
  // False until the first show(); until then server_ holds default values that must not be drawn.
  bool shown_ = false;
  QLabel* icon_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* sub_ = nullptr;
  QToolButton* refreshTools_ = nullptr;
  QCheckBox* enabled_ = nullptr;
  core::widgets::StoreBoundSwitch* enabledBound_ = nullptr;
  QToolButton* more_ = nullptr;
  QAction* edit_ = nullptr;
  QAction* remove_ = nullptr;
};

// A tool's switch, named by the tool, with its server and description below. The toggle answers
// what the tools' store then shows of the tool.
class MCPToolRow final : public QWidget {
 public:
  // The row knows nothing of the page or the store. It calls toggle with the tool's id and the
  // wanted state, and shows whatever state comes back, which may differ from the one asked for.
  MCPToolRow(QWidget* parent, std::function<bool(const QString&, bool)> toggle) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Spacing::md);
    box_ = new QCheckBox(this);
    core::theme::setVariant(box_, "variant", "switch");
    bound_ = new core::widgets::StoreBoundSwitch(box_, [this, toggle = std::move(toggle)](bool on) {
      // Toggling can change the tool list, and syncing the list can remove this very row during
      // the call. The guard is taken beforehand so that bound_ is not touched on a destroyed row.
      const QPointer<MCPToolRow> self(this);
      const bool shown = toggle(toolId_, on);
      if (self) bound_->show(shown);
    });
    column->addWidget(box_);
    detail_ = parts::textLabel(this, TextRole::bodySmall, "secondary");
    // The detail stays on one line, however long the description is; the full text is also offered
    // as the checkbox's tooltip.
    detail_->setWordWrap(false);
    column->addWidget(detail_);
  }

  // Can be called again on the same row with newer data. toolId_ is replaced too, and the toggle
  // handler reads it at the time of the click.
  void show(const MCPTool& tool) {
    toolId_ = tool.toolId;
    box_->setObjectName(QStringLiteral("mcp_tool_") + core::debug::MCPDebugKeys::slug(tool.toolId));
    box_->setText(core::widgets::escapeMnemonics(tool.name));
    bound_->show(tool.isEnabled);
    const QString detail = tool.serverName + QStringLiteral(" · ") + tool.description;
    // show() runs on each update of the tool list, so the tooltip is left alone unless its text
    // has changed.
    if (box_->toolTip() != detail) core::widgets::setPlainToolTip(box_, detail);
    detail_->setText(detail);  // visible-text-ok: names from the node agent
  }

 private:
  QString toolId_;
  QCheckBox* box_ = nullptr;
  core::widgets::StoreBoundSwitch* bound_ = nullptr;
  QLabel* detail_ = nullptr;
};

// Creates the widgets with empty texts; updateView() supplies the words, so a change of language
// needs no rebuilding. The market flag is fixed here for the life of the page.
MCPSettingsPage::MCPSettingsPage(bool showExperimentalMarket, QWidget* parent)
    : ConsumerWidget(parent), market_(showExperimentalMarket) {
  setObjectName(QStringLiteral("mcp_settings_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  QHBoxLayout* actions = nullptr;
  column->addWidget(parts::header(this, &title_, &actions));
  refresh_ = parts::iconButton(this, QStringLiteral("refresh"), QStringLiteral("mcp_refresh"));
  connect(refresh_, &QToolButton::clicked, this, [this] { refresh(); });
  actions->addWidget(refresh_);
  tabs_ = new QTabBar(this);
  tabs_->setObjectName(QStringLiteral("mcp_tabs"));
  // Two tabs are fixed and the market is added as a third one below. Their order must match the
  // order of the pages in tabPages_, since the tab index is used directly as the page index, and
  // updateView() names the tabs by number.
  tabs_->addTab(QString());
  tabs_->addTab(QString());
  tabs_->setDrawBase(false);
  column->addWidget(tabs_);
  tabPages_ = new QStackedWidget(this);
  QWidget* content = nullptr;
  // scrollColumn() hands back the inner layout through servers_, and the next call does so through
  // tools_. Both must be set before setupServers() and setupTools(), which receive the layouts'
  // parent widgets as the host for their own widgets.
  tabPages_->addWidget(parts::scrollColumn(tabPages_, 880, 24, &servers_, &content));
  tabPages_->addWidget(parts::scrollColumn(tabPages_, 880, 24, &tools_, &content));
  servers_->setSpacing(Spacing::md);
  tools_->setSpacing(Spacing::md);
  setupServers(servers_->parentWidget());
  setupTools(tools_->parentWidget());
  if (market_) {
    tabs_->addTab(QString());
    tabPages_->addWidget(new MCPMarketPage(std::make_shared<MarketIconCache>(networkMarketIconFetcher()), tabPages_));
  }
  column->addWidget(tabPages_, 1);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(Spacing::xxl, Spacing::md, Spacing::xxl, Spacing::xl);
  bar->addStretch(1);
  import_ = parts::button(this, "tonal", QStringLiteral("file_open"));
  import_->setObjectName(QStringLiteral("mcp_import_json"));
  connect(import_, &QPushButton::clicked, this, [this] { showImportDialog(); });
  add_ = parts::button(this, "filled", QStringLiteral("add"));
  add_->setObjectName(QStringLiteral("mcp_add_server"));
  connect(add_, &QPushButton::clicked, this, [this] { showServerDialog(std::nullopt); });
  bar->addWidget(import_);
  bar->addWidget(add_);
  column->addLayout(bar);
  // Connected last because the slot uses the stacked pages and both bottom buttons, while adding
  // the first tab to a QTabBar already emits currentChanged. Import and add concern servers, so
  // they show on tab 0 only.
  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
    tabPages_->setCurrentIndex(index);
    import_->setVisible(index == 0);
    add_->setVisible(index == 0);
  });
}

// Defined here and not in the header because the lists of cards and rows are held by unique_ptr,
// and MCPServerCard and MCPToolRow are complete types only in this source.
MCPSettingsPage::~MCPSettingsPage() = default;

// Puts the first load off to the event loop instead of starting it inside the attach callback. The
// page can be destroyed before the posted call runs, hence the QPointer.
void MCPSettingsPage::attachedToScope() {
  QPointer<MCPSettingsPage> self(this);
  core::async::post([self] {
    if (self) self->refresh();
  });
}

// Starts the loads side by side and drops the tasks; a QCoro coroutine goes on running when its
// task is discarded. Nothing is reported from here: loading and failure are part of each
// provider's state and are drawn by updateView().
void MCPSettingsPage::refresh() {
  (void)read(mcpServersProvider.notifier()).load();
  (void)read(mcpToolsProvider.notifier()).load();
  (void)read(webSearchConfigProvider.notifier()).load();
  if (market_) (void)read(mcpMarketProvider.notifier()).load();
}

// Reports a failed action as feedback over the page. Failed loads are different: they stay in the
// provider state and appear in place of the section's content.
void MCPSettingsPage::publish(MCPFeatureFailure failure) {
  core::feedback::showError(this, failureText(read(core::i18n::effectiveI18nProvider), failure));
}

// Redraws the whole page from the current states. It may run at any time, including while the user
// is typing or has focus in a list, so the show functions it calls update widgets in place where
// they can.
void MCPSettingsPage::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto servers = watch(mcpServersProvider);
  const auto tools = watch(mcpToolsProvider);
  const auto webSearch = watch(webSearchConfigProvider);
  const auto t = [&](const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) {
    return core::i18n::tr(table, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
  };
  title_->setText(t("settings.mcp.center", "MCP 中心"));
  refresh_->setToolTip(t("common.refresh", "刷新"));
  refresh_->setAccessibleName(refresh_->toolTip());
  tabs_->setTabText(0, t("settings.mcp.servers_tab", "服务器"));
  tabs_->setTabText(1, t("settings.mcp.tools_and_web", "工具与联网"));
  // Tab 2 exists only when the constructor added it, so the same flag guards its text.
  if (market_) tabs_->setTabText(2, t("settings.mcp.market_experimental", "广场（实验）"));
  import_->setText(t("settings.mcp.import_json", "导入 JSON"));
  import_->setAccessibleName(import_->text());
  add_->setText(t("settings.mcp.add_server", "添加 MCP 服务器"));
  add_->setAccessibleName(add_->text());
  showServers(servers, table);
  showTools(tools, table);
  showWebSearch(webSearch, table);
}

// Adds the common head of a section to the column: title, spinner and message, the last two
// hidden. What the caller adds next lands below them, so this has to come first in each section.
MCPSettingsPage::Section MCPSettingsPage::section(QWidget* host, QVBoxLayout* column) {
  Section part;
  part.title = parts::textLabel(host, TextRole::titleMedium);
  column->addWidget(part.title);
  part.spinner = new parts::BusySpinner(24, parts::IconTone::primary, host);
  part.spinner->hide();
  column->addWidget(part.spinner, 0, Qt::AlignHCenter);
  part.message = parts::textLabel(host, TextRole::bodyMedium, "secondary");
  part.message->hide();
  column->addWidget(part.message);
  return part;
}

// Places the section head, the card for an empty list and the host for the server cards one below
// the other. The latter two start hidden, and showServers() shows at most one of them.
void MCPSettingsPage::setupServers(QWidget* host) {
  serversSection_ = section(host, servers_);
  noServers_ = parts::emptyCard(host, 24, QStringLiteral("dns"), 40, 8, QString(), &noServersText_);
  noServers_->hide();
  servers_->addWidget(noServers_);
  auto* cards = new QWidget(host);
  auto* cardsColumn = new QVBoxLayout(cards);
  cardsColumn->setContentsMargins(Insets::none);
  cardsColumn->setSpacing(Spacing::md);
  cards->hide();
  servers_->addWidget(cards);
  serverRowsHost_ = cards;
  serverCards_ = std::make_unique<core::widgets::KeyedRowList<MCPServerCard>>(cardsColumn);
  // The stretch goes last so that it takes up the spare height and the cards stay at the top. The
  // same holds for the tools column.
  servers_->addStretch(1);
}

void MCPSettingsPage::setupTools(QWidget* host) {
  toolsSection_ = section(host, tools_);
  auto* rows = new QWidget(host);
  auto* rowsColumn = new QVBoxLayout(rows);
  rowsColumn->setContentsMargins(Insets::none);
  rowsColumn->setSpacing(Spacing::md);
  rows->hide();
  tools_->addWidget(rows);
  toolsRowsHost_ = rows;
  toolRows_ = std::make_unique<core::widgets::KeyedRowList<MCPToolRow>>(rowsColumn);
  tools_->addSpacing(12);
  // Web search shares the tools column and appends its section to tools_. It therefore has to be
  // set up after the tool rows and before the closing stretch.
  setupWebSearch(host);
  tools_->addStretch(1);
}

// Shows one of four things: the spinner while loading, the failure message, the card for an empty
// list, or the server cards. Loading wins over a failure still held in the state.
void MCPSettingsPage::showServers(const MCPServersState& state, const std::optional<core::i18n::I18nService>& table) {
  const auto t = [&](const char* key, const char* fallback) {
    return core::i18n::tr(table, QString::fromLatin1(key), QString::fromUtf8(fallback));
  };
  serversSection_.title->setText(t("settings.mcp.servers", "MCP 服务器"));
  serversSection_.spinner->setVisible(state.isLoading);
  serversSection_.message->setVisible(!state.isLoading && state.failure);
  if (state.failure) serversSection_.message->setText(failureText(table, *state.failure));
  // While loading or after a failure the cards are hidden but not synced, so they survive and the
  // list can come back with the same widgets once the load succeeds.
  const bool listed = !state.isLoading && !state.failure;
  noServersText_->setText(t("settings.mcp.no_servers", "暂无 MCP 服务器"));
  noServers_->setVisible(listed && state.servers.isEmpty());
  QWidget* cards = serverRowsHost_;
  // Hiding or removing a focused widget makes Qt move the focus elsewhere. before() and after()
  // therefore bracket both the visibility change and the sync, and nothing that touches the cards
  // should be moved outside the pair.
  serversFocus_.before(cards);
  cards->setVisible(listed && !state.servers.isEmpty());
  if (listed) {
    // Cards are matched to servers by id. The three functions give the key, make a card for a new
    // key and fill a card with data, so a fresh card gets its content from show() and not from the
    // factory.
    serverCards_->sync(
        state.servers, [](const MCPServer& server) { return server.serverId; },
        [this](const MCPServer&) { return new MCPServerCard(this); },
        [](MCPServerCard& card, const MCPServer& server) { card.show(server); });
  }
  serversFocus_.after(cards);
}

// Works like showServers(), except that the empty list has no card of its own: the section's
// message line serves for both a failure and "no tools", with the failure taking precedence.
void MCPSettingsPage::showTools(const MCPToolsState& state, const std::optional<core::i18n::I18nService>& table) {
  toolsSection_.title->setText(core::i18n::tr(table, QStringLiteral("settings.mcp.tools"), QString::fromUtf8("MCP 工具")));
  toolsSection_.spinner->setVisible(state.isLoading);
  toolsSection_.message->setVisible(!state.isLoading && (state.failure || state.tools.isEmpty()));
  if (state.failure) {
    toolsSection_.message->setText(failureText(table, *state.failure));
  } else if (state.tools.isEmpty()) {
    toolsSection_.message->setText(core::i18n::tr(table, QStringLiteral("settings.mcp.no_tools"), QString::fromUtf8("暂无工具")));
  }
  const bool listed = !state.isLoading && !state.failure;
  QWidget* rows = toolsRowsHost_;
  toolsFocus_.before(rows);
  rows->setVisible(listed && !state.tools.isEmpty());
  if (listed) {
    toolRows_->sync(
        state.tools, [](const MCPTool& tool) { return tool.toolId; },
        [this](const MCPTool&) {
          // The row's callback holds a guarded pointer, tested before the toggle and again after
          // it. If the page is gone there is no store to ask, so the callback answers with the
          // state the user chose.
          QPointer<MCPSettingsPage> self(this);
          return new MCPToolRow(this, [self](const QString& toolId, bool on) {
            if (!self) return on;
            (void)self->setToolEnabled(toolId, on);
            return self ? self->toolShownEnabled(toolId) : on;
          });
        },
        [](MCPToolRow& row, const MCPTool& tool) { row.show(tool); });
  }
  toolsFocus_.after(rows);
}

// Parameters are taken by value because a coroutine copies them into its frame; a reference to the
// row's toolId_ could dangle once the coroutine is suspended. The failure is published only if the
// page still exists.
QCoro::Task<void> MCPSettingsPage::setToolEnabled(QString toolId, bool enabled) {
  QPointer<MCPSettingsPage> self(this);
  auto task = read(mcpToolsProvider.notifier()).setToolEnabled(toolId, enabled);
  const auto failure = co_await std::move(task);
  if (self && failure) publish(*failure);
}

// Reads the enabled state out of the provider's list. A tool that is no longer listed counts as
// off, so its switch falls back to off.
bool MCPSettingsPage::toolShownEnabled(const QString& toolId) {
  for (const auto& tool : read(mcpToolsProvider).tools) {
    if (tool.toolId == toolId) return tool.isEnabled;
  }
  return false;
}

// The same lookup for servers; MCPServerCard calls it right after a toggle. An unknown id gives
// false.
bool MCPSettingsPage::serverShownEnabled(const QString& serverId) {
  for (const auto& server : read(mcpServersProvider).servers) {
    if (server.serverId == serverId) return server.isEnabled;
  }
  return false;
}

// Asks for the shown configuration rather than the stored one, so a change that is still being
// written already counts.
bool MCPSettingsPage::webSearchShownEnabled() { return read(webSearchConfigProvider).shown().enabled; }

// The change is passed as a function from the old configuration to the new one, so a control names
// just the field it edits and need not hold a full copy that may be out of date. withKey tells
// whether an API key was part of the change.
QCoro::Task<void> MCPSettingsPage::saveWebSearch(std::function<WebSearchConfig(const WebSearchConfig&)> change, bool withKey) {
  QPointer<MCPSettingsPage> self(this);
  auto task = read(webSearchConfigProvider.notifier()).change(std::move(change));
  const auto failure = co_await std::move(task);
  if (!self) co_return;
  if (failure) {
    // On failure the typed key stays in the field, so the user can submit it again. key_ is tested
    // because the engine may have been switched during the await, and the fields rebuilt without a
    // key.
    publish(*failure);
  } else if (withKey && key_ != nullptr) {
    // The node agent keeps the key; the field goes back to saying that one is stored.
    key_->clear();
  }
}

// Builds the card with the controls shared by all engines. The fields that depend on the engine go
// into the empty engineFields_ layout, which showWebSearch() fills through buildEngineFields().
void MCPSettingsPage::setupWebSearch(QWidget* host) {
  webSection_ = section(host, tools_);
  QVBoxLayout* column = nullptr;
  webCard_ = parts::card(host, 14, &column);
  webCard_->setObjectName(QStringLiteral("mcp_web_search"));
  column->setSpacing(Spacing::md);
  QPointer<MCPSettingsPage> self(this);
  const auto save = [self](const std::function<WebSearchConfig(const WebSearchConfig&)>& change) {
    if (self) (void)self->saveWebSearch(change);
  };
  webEnabled_ = new QCheckBox(webCard_);
  webEnabled_->setObjectName(QStringLiteral("mcp_web_search_enabled"));
  core::theme::setVariant(webEnabled_, "variant", "switch");
  // Saves first and then shows what the provider holds, as the server cards do. The lambda changes
  // nothing but enabled, so the other settings pass through untouched.
  webEnabledBound_ = new core::widgets::StoreBoundSwitch(webEnabled_, [self, save](bool on) {
    save([on](const WebSearchConfig& c) { return c.copyWith({.enabled = on}); });
    if (self) self->webEnabledBound_->show(self->webSearchShownEnabled());
  });
  column->addWidget(webEnabled_);
  webSubtitle_ = parts::textLabel(webCard_, TextRole::bodySmall, "secondary");
  column->addWidget(webSubtitle_);
  engineLabel_ = parts::textLabel(webCard_, TextRole::labelLarge);
  column->addWidget(engineLabel_);
  engine_ = new QComboBox(webCard_);
  engine_->setObjectName(QStringLiteral("mcp_web_search_engine"));
  // Five blank items, given their text and value by showWebSearch() on each update so that they
  // follow the language. The count must stay equal to the length of the engines table there.
  for (int i = 0; i < 5; ++i) engine_->addItem(QString());
  // activated is emitted for a choice made by the user and not for setCurrentIndex(), so showing a
  // configuration does not save it back. The same reasoning applies to the results and method
  // boxes.
  connect(engine_, &QComboBox::activated, this, [save, engine = engine_](int index) {
    if (index < 0) return;
    const auto type = static_cast<WebSearchProviderType>(engine->itemData(index).toInt());
    save([type](const WebSearchConfig& c) { return c.copyWith({.provider = type}); });
  });
  column->addWidget(engine_);
  engineFields_ = new QVBoxLayout;
  engineFields_->setContentsMargins(Insets::none);
  engineFields_->setSpacing(Spacing::md);
  column->addLayout(engineFields_);
  auto* resultsRow = new QHBoxLayout;
  resultsLabel_ = parts::textLabel(webCard_, TextRole::bodyMedium);
  resultsLabel_->setWordWrap(false);
  resultsRow->addWidget(resultsLabel_);
  results_ = new QComboBox(webCard_);
  results_->setObjectName(QStringLiteral("mcp_web_search_max_results"));
  // Each number is stored as item data as well as text, so the handler below and the findData()
  // call in showWebSearch() work with the number and not with the displayed string.
  for (const int n : {3, 5, 8, 10, 15, 20}) results_->addItem(QString::number(n), n);
  connect(results_, &QComboBox::activated, this, [save, results = results_](int index) {
    if (index < 0) return;
    const int count = results->itemData(index).toInt();
    save([count](const WebSearchConfig& c) { return c.copyWith({.maxResults = count}); });
  });
  resultsRow->addWidget(results_);
  resultsRow->addStretch(1);
  column->addLayout(resultsRow);
  webCard_->hide();
  tools_->addWidget(webCard_);
}

// Draws the section from the provider's state and rebuilds the engine's fields only if their kind
// has changed. The card is shown just when there is a configuration to show: neither loading nor
// failed.
void MCPSettingsPage::showWebSearch(const WebSearchConfigState& state, const std::optional<core::i18n::I18nService>& table) {
  const auto t = [&](const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) {
    return core::i18n::tr(table, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
  };
  webSection_.title->setText(t("settings.mcp.web_search", "联网检索"));
  webSection_.spinner->setVisible(state.isLoading);
  webSection_.message->setVisible(!state.isLoading && state.failure);
  if (!state.isLoading && state.failure) {
    static const std::pair<const char*, const char*> fallbacks[] = {
        {"settings.mcp.failure.load_web_search", "暂时无法加载联网检索配置，请稍后重试。"}};
    const QString key = mcpFailureMessageKey(*state.failure);
    // Only the load failure has a readable fallback here; another failure passes its own key as
    // the fallback.
    webSection_.message->setText(
        core::i18n::tr(table, key, key == QLatin1String(fallbacks[0].first) ? QString::fromUtf8(fallbacks[0].second) : key));
  }
  const bool shown = !state.isLoading && !state.failure;
  webFocus_.before(webCard_);
  webCard_->setVisible(shown);
  if (!shown) {
    // Leaves early, since there is no configuration to draw, but still closes the before()/after()
    // pair opened above.
    webFocus_.after(webCard_);
    return;
  }
  // The user's configuration while it is written, else the stored one: a refused save puts back
  // what the node agent holds.
  const WebSearchConfig& config = state.shown();
  webConfig_ = config;
  const auto providerLabel = [&](WebSearchProviderType type) -> QString {
    switch (type) {
      case WebSearchProviderType::bing: return QStringLiteral("Bing Web Search");
      case WebSearchProviderType::brave: return QStringLiteral("Brave Search");
      case WebSearchProviderType::tavily: return QStringLiteral("Tavily Search");
      case WebSearchProviderType::duckduckgo: return QStringLiteral("DuckDuckGo");
      case WebSearchProviderType::custom: return t("settings.mcp.custom_http", "自定义 HTTP API");
      case WebSearchProviderType::unspecified: break;
    }
    return t("settings.mcp.web_search_unselected", "未选择");
  };
  webEnabled_->setText(t("settings.mcp.enable_web_search", "启用联网检索"));
  webEnabledBound_->show(config.enabled);
  webSubtitle_->setText(config.enabled
                            ? t("settings.mcp.web_search_using", "使用 {provider} 搜索", {{"provider", providerLabel(config.provider)}})
                            : t("settings.mcp.web_search_disabled", "对话时不进行联网检索"));
  engineLabel_->setText(t("settings.mcp.search_engine", "搜索引擎"));
  core::widgets::setComboBoxTitle(engine_, engineLabel_->text());
  const std::pair<QString, WebSearchProviderType> engines[] = {
      {t("settings.mcp.duckduckgo", "DuckDuckGo（免费，无需 API Key）"), WebSearchProviderType::duckduckgo},
      {QStringLiteral("Bing Web Search API"), WebSearchProviderType::bing},  // visible-text-ok: product name
      {QStringLiteral("Brave Search API"), WebSearchProviderType::brave},  // visible-text-ok: product name
      {QStringLiteral("Tavily Search API"), WebSearchProviderType::tavily},  // visible-text-ok: product name
      {t("settings.mcp.custom_http", "自定义 HTTP API"), WebSearchProviderType::custom},
  };
  for (int i = 0; i < 5; ++i) {
    // Text and value are rewritten in place, which keeps the items and an open selection. The
    // index must not be restored until the values are set, because findData() searches them.
    engine_->setItemText(i, engines[i].first);
    engine_->setItemData(i, int(engines[i].second));
  }
  // An unspecified provider is not among the five values, so findData() gives -1 and the box shows
  // no selection, in line with the "未选择" label in the subtitle.
  engine_->setCurrentIndex(engine_->findData(int(config.provider)));
  const bool key = config.provider != WebSearchProviderType::duckduckgo && config.provider != WebSearchProviderType::unspecified;
  const bool custom = config.provider == WebSearchProviderType::custom;
  // Two bits describe which fields are needed: 0 for DuckDuckGo or no choice, 1 for an engine with
  // a key, 3 for a custom one, which has a key and an address.
  const int mode = (key ? 1 : 0) | (custom ? 2 : 0);
  // Going from Bing to Brave keeps mode 1, so the fields stay along with any text being typed.
  // Going from Bing to custom changes 1 to 3 and rebuilds them.
  if (mode != engineFieldsMode_) {
    engineFieldsMode_ = mode;
    core::widgets::rebuildKeepingPlace(engineFields_, [this, key, custom] { buildEngineFields(key, custom); });
  }
  // Has to run before shownConfig_ is updated below, as it compares the new configuration with the
  // one shown last time.
  showEngineFields(config, table);
  resultsLabel_->setText(t("settings.mcp.max_results", "最大结果数: "));
  core::widgets::setComboBoxTitle(results_, resultsLabel_->text());
  // Counts above the largest choice are shown as 20: 50 selects the last item. A number between
  // the choices, such as 7, matches no item and leaves the box without a selection.
  results_->setCurrentIndex(results_->findData(std::min(config.maxResults, 20)));
  shownConfig_ = config;
  webFocus_.after(webCard_);
}

// Fills engineFields_ for one mode. Texts that depend on the language are not set here but in
// showEngineFields(), which showWebSearch() calls right afterwards.
void MCPSettingsPage::buildEngineFields(bool key, bool custom) {
  // The old widgets are being replaced, and a mode may leave some of the fields out. Other methods
  // take a null pointer to mean "this field does not exist", so all seven are cleared before any
  // is made.
  keyLabel_ = nullptr;
  key_ = nullptr;
  eye_ = nullptr;
  urlLabel_ = nullptr;
  url_ = nullptr;
  methodLabel_ = nullptr;
  method_ = nullptr;
  QPointer<MCPSettingsPage> self(this);
  if (key) {
    keyLabel_ = parts::textLabel(webCard_, TextRole::labelLarge);
    keyLabel_->setText(QStringLiteral("API Key"));  // visible-text-ok: the same term in every language
    engineFields_->addWidget(keyLabel_);
    auto* keyRow = new QHBoxLayout;
    key_ = new QLineEdit(webCard_);
    key_->setObjectName(QStringLiteral("mcp_web_search_api_key"));
    key_->setAccessibleName(keyLabel_->text());
    // showKey_ belongs to the page, not to the field, so a rebuilt key field keeps the visibility
    // the user chose before.
    key_->setEchoMode(showKey_ ? QLineEdit::Normal : QLineEdit::Password);
    key_->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    // An empty submit keeps the stored key: the state holder sends a key only when there is one.
    connect(key_, &QLineEdit::returnPressed, this, [self, field = key_] {
      const QString key = field->text().trimmed();
      if (self) (void)self->saveWebSearch([key](const WebSearchConfig& c) { return c.copyWith({.apiKey = key}); }, !key.isEmpty());
    });
    keyRow->addWidget(key_, 1);
    eye_ = parts::iconButton(webCard_, QStringLiteral("visibility"), QStringLiteral("mcp_web_search_show_key"));
    // The eye's icon is painted in a theme colour and has to be made again when the theme changes;
    // showKeyShown() does that along with the echo mode.
    core::theme::onThemeChange(eye_, [this] { showKeyShown(); });
    connect(eye_, &QToolButton::clicked, this, [this] {
      showKey_ = !showKey_;
      showKeyShown();
    });
    keyRow->addWidget(eye_);
    engineFields_->addLayout(keyRow);
  }
  if (custom) {
    urlLabel_ = parts::textLabel(webCard_, TextRole::labelLarge);
    engineFields_->addWidget(urlLabel_);
    url_ = new QLineEdit(webCard_);
    url_->setObjectName(QStringLiteral("mcp_web_search_endpoint"));
    url_->setPlaceholderText(QStringLiteral("https://search.example.com/search"));  // visible-text-ok: an example address
    // The address is saved when Enter is pressed, not on each keystroke. The lambda given to
    // saveWebSearch() holds its own copy of the text, so it does not depend on the field still
    // being there.
    connect(url_, &QLineEdit::returnPressed, this, [self, field = url_] {
      const QString url = field->text().trimmed();
      if (self) (void)self->saveWebSearch([url](const WebSearchConfig& c) { return c.copyWith({.endpointUrl = url}); });
    });
    engineFields_->addWidget(url_);
    methodLabel_ = parts::textLabel(webCard_, TextRole::labelLarge);
    engineFields_->addWidget(methodLabel_);
    method_ = new QComboBox(webCard_);
    method_->setObjectName(QStringLiteral("mcp_web_search_method"));
    method_->addItem(QStringLiteral("GET"), QStringLiteral("GET"));  // visible-text-ok: HTTP method names
    method_->addItem(QStringLiteral("POST"), QStringLiteral("POST"));  // visible-text-ok: HTTP method names
    connect(method_, &QComboBox::activated, this, [self, field = method_](int index) {
      if (self && index >= 0) {
        const QString method = field->itemData(index).toString();
        (void)self->saveWebSearch([method](const WebSearchConfig& c) { return c.copyWith({.httpMethod = method}); });
      }
    });
    engineFields_->addWidget(method_);
  }
  // Fields made now show the configuration as it is.
  shownConfig_.reset();
}

// Brings the fields that exist for the current engine up to date. The key itself is never put into
// its field; the placeholder merely says that one is stored.
void MCPSettingsPage::showEngineFields(const WebSearchConfig& config, const std::optional<core::i18n::I18nService>& table) {
  const auto t = [&](const char* key, const char* fallback) {
    return core::i18n::tr(table, QString::fromLatin1(key), QString::fromUtf8(fallback));
  };
  if (key_ != nullptr) {
    key_->setPlaceholderText(config.hasApiKey ? t("settings.mcp.api_key_configured", "已配置；留空表示不修改") : QString());
    showKeyShown();
  }
  // The custom fields are made together, so url_ being set also means that urlLabel_, methodLabel_
  // and method_ are.
  if (url_ != nullptr) {
    urlLabel_->setText(t("settings.mcp.endpoint_url", "端点 URL"));
    url_->setAccessibleName(urlLabel_->text());
    // A text being typed stays until the stored address itself changes.
    if (!shownConfig_ || shownConfig_->endpointUrl != config.endpointUrl) url_->setText(config.endpointUrl);
    methodLabel_->setText(t("settings.mcp.http_method", "HTTP 方法"));
    core::widgets::setComboBoxTitle(method_, methodLabel_->text());
    method_->setCurrentIndex(method_->findData(config.httpMethod));
  }
}

// Makes echo mode, icon, tooltip and accessible name agree with showKey_. The icon shows what a
// click will do: a crossed-out eye while the key is readable.
void MCPSettingsPage::showKeyShown() {
  // Engines without a key have neither widget, and then there is nothing to bring up to date.
  if (key_ == nullptr || eye_ == nullptr) return;
  key_->setEchoMode(showKey_ ? QLineEdit::Normal : QLineEdit::Password);
  eye_->setIcon(core::theme::MaterialIcons::icon(showKey_ ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                                                 core::theme::toQColor(core::theme::ThemeContextX::scheme(eye_).onSurfaceVariant), 22));
  eye_->setToolTip(showKey_ ? txt(this, "settings.mcp.hide_apikey", "隐藏") : txt(this, "settings.mcp.show_apikey", "显示"));
  eye_->setAccessibleName(eye_->toolTip());
}

// Takes the server by value because the card's own copy can be replaced while the call is awaited.
QCoro::Task<void> MCPSettingsPage::setServerEnabled(MCPServer server, bool enabled) {
  QPointer<MCPSettingsPage> self(this);
  auto task = read(mcpServersProvider.notifier()).setServerEnabled(server.serverId, enabled);
  const auto failure = co_await std::move(task);
  // The switch follows the store: the list read back, or what it held before a refusal.
  if (self && failure) publish(*failure);
}

// Asks for the server's tools again and reports either the failure or the number found. The tool
// list is reloaded in both cases, because the tools tab reads a provider of its own.
QCoro::Task<void> MCPSettingsPage::refreshServerTools(QString serverId) {
  QPointer<MCPSettingsPage> self(this);
  auto task = read(mcpServersProvider.notifier()).refreshTools(serverId);
  const auto result = co_await std::move(task);
  if (!self) co_return;
  if (result.failure) {
    publish(*result.failure);
  } else {
    core::feedback::showSuccess(this, txt(this, "settings.mcp.found_tools", "发现 {count} 个工具", {{"count", result.count}}));
  }
  (void)read(mcpToolsProvider.notifier()).load();
}

// Deletes in three stages: ask which skills depend on the server, let the user confirm with that
// list in view, then remove. The page can disappear during each of the three awaits, so self is
// tested after each.
QCoro::Task<void> MCPSettingsPage::removeServer(MCPServer server) {
  QPointer<MCPSettingsPage> self(this);
  auto* skills = read(skillGatewayProvider);
  std::optional<MCPServerRemovalImpactPlan> plan;
  // The exception is carried out of the try block so that the check for a living page comes first
  // for both outcomes. Past the two returns below, plan is known to hold a value, which the later
  // plan-> uses rely on.
  std::exception_ptr failure;
  try {
    auto task = skills->analyzeMCPServerRemoval(server.serverId);
    plan = co_await std::move(task);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    core::feedback::showError(this, core::feedback::AppFeedbackMessageForm::explainsItself, core::services::publicErrorMessage(failure));
    co_return;
  }
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  // A QLabel left to itself guesses whether its text is rich text. Texts that contain names from
  // servers or skills go through plainLabel(), while fixed sentences use an ordinary label.
  auto* question = core::widgets::plainLabel(txt(this, "settings.mcp.delete_server_confirm", "确定要删除 \"{name}\" 吗？", {{"name", server.name}}));
  question->setWordWrap(true);
  column->addWidget(question);
  if (plan->impacts.isEmpty()) {
    column->addWidget(new QLabel(txt(this, "settings.mcp.removal.no_skill_impacts", "当前没有 Skill 依赖此服务器。")));
  } else {
    auto* heading = new QLabel(txt(this, "settings.mcp.removal.skill_impacts", "删除后以下 Skill 依赖将不可用："));
    core::theme::setTextRole(heading, TextRole::titleSmall);
    column->addWidget(heading);
    // One line per dependency, with required ones in the error tone. Skill id and dependency id
    // together form the object name, since one skill can appear with several dependencies.
    for (const auto& impact : plan->impacts) {
      auto* line = core::widgets::plainLabel(
          impact.skillTitle + QStringLiteral(" — ") + impact.toolName + QStringLiteral(" · ") +
          (impact.required ? txt(this, "settings.mcp.removal.required", "必需依赖")
                           : txt(this, "settings.mcp.removal.optional", "可选依赖")));
      line->setObjectName(QStringLiteral("mcp_removal_impact_") + core::debug::MCPDebugKeys::slug(impact.skillId) +
                          QLatin1Char('_') + core::debug::MCPDebugKeys::slug(impact.dependencyId));
      core::theme::setVariant(line, "tone", impact.required ? "error" : "secondary");
      column->addWidget(line);
    }
  }
  auto* cancel = dialogButton(txt(this, "common.cancel", "取消"), "text", QStringLiteral("mcp_removal_impact_cancel"));
  auto* confirm = dialogButton(txt(this, "settings.mcp.removal.confirm", "确认删除"), "filled", QStringLiteral("mcp_removal_impact_confirm"));
  core::widgets::setDialogActionRole(confirm, core::widgets::DialogActionRole::destructive);
  auto* dialog = openDialog(this, txt(this, "settings.mcp.delete_server", "删除 MCP 服务器"), content, {cancel, confirm},
                            QStringLiteral("mcp_removal_impact_dialog"));
  connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(core::widgets::AppDialog::kCancelled); });
  connect(confirm, &QPushButton::clicked, dialog, [dialog] { dialog->done(core::widgets::AppDialog::kConfirmed); });
  const auto answer = co_await core::widgets::AppDialog::result(dialog);
  // The answer is an optional bool, so both an explicit cancel (false) and a dialog closed without
  // an answer (empty) stop here; only true goes on to delete.
  if (!self || answer != std::optional<bool>(true)) co_return;
  // Sends back the digest of the plan the user has just confirmed, together with a flag that is
  // true when the dialog listed dependent skills.
  auto task = read(mcpServersProvider.notifier()).removeServer(server.serverId, plan->impactDigest, !plan->impacts.isEmpty());
  const auto removed = co_await std::move(task);
  if (self && removed) publish(*removed);
}

// Adds the servers one after another, awaiting each before sending the next. A failed one does not
// stop the rest and is not reported on its own: of three servers with one failure, the message
// says 2 were imported. The result is the number added.
QCoro::Task<int> MCPSettingsPage::addParsedServers(QList<ParsedMCPServer> servers) {
  QPointer<MCPSettingsPage> self(this);
  int added = 0;
  for (const auto& server : servers) {
    // Tested on each round because the next line uses the page's providers. If the page has gone,
    // the remaining servers are not sent.
    if (!self) co_return added;
    auto task = read(mcpServersProvider.notifier()).addServer(mcpAdditionFor(server));
    const auto failure = co_await std::move(task);
    if (!failure) ++added;
  }
  if (!self) co_return added;
  if (added == 0) {
    core::feedback::showError(this, txt(this, "settings.mcp.import_failed", "没有导入任何 MCP 服务器"));
  } else {
    core::feedback::showSuccess(this, txt(this, "settings.mcp.import_success", "已导入 {count} 个 MCP 服务器", {{"count", added}}));
  }
  co_return added;
}

// A dialog in two steps sharing one button. The first click parses the pasted text and lists what
// would be added; the second sends it. Nothing is added on the strength of the paste alone.
void MCPSettingsPage::showImportDialog() {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  auto* steps = new QStackedWidget(content);
  column->addWidget(steps);
  // Step one: the text.
  auto* paste = new QWidget(steps);
  auto* pasteColumn = new QVBoxLayout(paste);
  pasteColumn->setContentsMargins(Insets::none);
  auto* hint = new QLabel(txt(this, "settings.mcp.import_json_hint", "粘贴标准的 MCP 配置 JSON："), paste);
  core::theme::setTextRole(hint, TextRole::bodySmall);
  core::theme::setVariant(hint, "tone", "secondary");
  pasteColumn->addWidget(hint);
  auto* editor = new QPlainTextEdit(paste);
  editor->setObjectName(QStringLiteral("mcp_import_text"));
  editor->setAccessibleName(hint->text());
  editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  editor->setPlaceholderText(QStringLiteral(
      "{\n  \"mcpServers\": {\n    \"server-name\": {\n      \"command\": \"npx\",\n      \"args\": [\"-y\", \"@scope/server\"]\n    }\n  }\n}"));  // visible-text-ok: a JSON example
  editor->setMinimumHeight(editor->fontMetrics().lineSpacing() * 12);
  pasteColumn->addWidget(editor);
  auto* error = new QLabel(paste);
  error->setObjectName(QStringLiteral("mcp_import_error"));
  core::theme::setVariant(error, "tone", "error");
  error->hide();
  pasteColumn->addWidget(error);
  steps->addWidget(paste);
  // Step two: what would be added, for the user to confirm.
  auto* review = new QWidget(steps);
  auto* reviewColumn = new QVBoxLayout(review);
  reviewColumn->setContentsMargins(Insets::none);
  steps->addWidget(review);

  auto* cancel = dialogButton(txt(this, "common.cancel", "取消"), "text", QStringLiteral("mcp_import_cancel"));
  auto* next = dialogButton(txt(this, "common.import", "导入"), "filled", QStringLiteral("mcp_import_submit"));
  auto* dialog = openDialog(this, txt(this, "settings.mcp.import_json_title", "从 JSON 导入 MCP 服务器"), content, {cancel, next},
                            QStringLiteral("mcp_import_dialog"));
  // Carries the parsed list from the first click to the second. It is shared because the handler
  // captures by value and its captures are const, so it could not store a plain list.
  auto parsed = std::make_shared<QList<ParsedMCPServer>>();
  QPointer<MCPSettingsPage> self(this);
  connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(core::widgets::AppDialog::kCancelled); });
  connect(next, &QPushButton::clicked, dialog, [=] {
    if (!self) return;
    // The visible step tells which click this is. There is no way back to the paste step, so the
    // code further down fills the review page at most once per dialog.
    if (steps->currentWidget() == review) {
      // Confirmed: the dialog closes before anything is sent.
      const auto servers = *parsed;
      // The list was copied out of parsed beforehand, since the handler and its captures belong to
      // a dialog that deletes itself after closing.
      dialog->done(core::widgets::AppDialog::kConfirmed);
      (void)self->addParsedServers(servers);
      return;
    }
    const QString text = editor->toPlainText().trimmed();
    if (text.isEmpty()) return;
    const auto result = parseStandardMCPJson(text);
    // Two different cases: no result means the text could not be read, an empty list means it was
    // read but names no server. Both keep the dialog on the paste step so the text can be
    // corrected.
    if (!result || result->isEmpty()) {
      core::widgets::setPlainText(error, !result ? txt(self, "settings.mcp.import_json_invalid", "JSON 格式无效")
                             : txt(self, "settings.mcp.import_json_empty", "未找到服务器配置"));
      error->show();
      return;
    }
    *parsed = *result;
    auto* heading = core::widgets::plainLabel(txt(self, "settings.mcp.import_review", "将添加以下 {count} 个服务器，它们会在本机运行这些命令或连接这些地址：",
                                   {{"count", int(result->size())}}),
                               review);
    heading->setWordWrap(true);
    reviewColumn->addWidget(heading);
    for (int i = 0; i < result->size(); ++i) {
      const auto& server = result->at(i);
      // visible-text-ok: names and command lines from the pasted text
      const QString shown = server.name + QStringLiteral(" (") + server.transport + QStringLiteral(")\n") + mcpImportSummaryLine(server);
      auto* line = new QLabel(shown, review);
      line->setObjectName(QStringLiteral("mcp_import_item_%1").arg(i));
      // The default text format would render pasted text that looks like HTML. Plain text shows
      // the name and command exactly as they will be used, which is the point of the review.
      line->setTextFormat(Qt::PlainText);
      line->setWordWrap(true);
      line->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
      reviewColumn->addWidget(line);
    }
    steps->setCurrentWidget(review);
    next->setText(txt(self, "settings.mcp.import_confirm", "确认添加"));
    next->setAccessibleName(next->text());
  });
}

// One form for both adding and editing: without a server it starts empty and sends an addition,
// with one it is filled in and sends just what changed.
void MCPSettingsPage::showServerDialog(const std::optional<MCPServer>& server) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  // Adds a caption and its field at the end of the column, so the order of these calls is the
  // order on screen. The buddy link ties the caption to the field for keyboard and screen reader.
  const auto field = [&](const QString& label, const QString& key) {
    auto* caption = core::widgets::plainLabel(label, content);
    column->addWidget(caption);
    auto* edit = new QLineEdit(content);
    edit->setObjectName(key);
    edit->setAccessibleName(label);
    caption->setBuddy(edit);
    column->addWidget(edit);
    return edit;
  };
  auto* name = field(txt(this, "settings.mcp.name", "名称 *"), QStringLiteral("mcp_server_name"));
  auto* transportLabel = new QLabel(txt(this, "settings.mcp.transport_type", "传输类型"), content);
  column->addWidget(transportLabel);
  auto* transport = new QComboBox(content);
  transport->setObjectName(server ? QStringLiteral("edit_transport") : QStringLiteral("add_transport"));
  core::widgets::setComboBoxTitle(transport, transportLabel->text());
  transport->addItem(QStringLiteral("stdio"), QStringLiteral("stdio"));  // visible-text-ok: transport names
  transport->addItem(QStringLiteral("SSE"), QStringLiteral("sse"));  // visible-text-ok: transport names
  transport->addItem(QStringLiteral("Streamable HTTP"), QStringLiteral("streamable_http"));  // visible-text-ok: transport names
  column->addWidget(transport);
  // The update request cannot tell an empty value from "unchanged": clearing a field the server
  // has would be kept by the node agent and look saved, so it is refused beside the field.
  const auto refusal = [&](const QString& text, const QString& key) {
    auto* label = core::widgets::plainLabel(text, content);
    label->setObjectName(key);
    label->setWordWrap(true);
    core::theme::setVariant(label, "tone", "error");
    label->hide();
    column->addWidget(label);
    return label;
  };
  auto* endpoint = field(txt(this, "settings.mcp.command_path", "命令路径"), QStringLiteral("mcp_server_endpoint"));
  // Made right after its field so that it appears directly below it. It stays hidden until a
  // submit is refused.
  auto* endpointRefused =
      refusal(txt(this, "settings.mcp.endpoint_clear_refused", "此项无法清空：保存后本地服务仍会保留原来的值。请填写新的值。"),
              QStringLiteral("mcp_server_endpoint_clear_refused"));
  auto* args = field(txt(this, "settings.mcp.startup_args", "启动参数（空格分隔）"), QStringLiteral("mcp_server_args"));
  auto* argsRefused = refusal(
      txt(this, "settings.mcp.args_clear_refused", "启动参数无法全部清空：保存后本地服务仍会保留原来的参数。请至少保留一个参数。"),
      QStringLiteral("mcp_server_args_clear_refused"));
  args->setPlaceholderText(QStringLiteral("--port 3000 --verbose"));  // visible-text-ok: an example command line
  auto* key = field(txt(this, "settings.mcp.api_key_optional", "API Key（可选）"),
                    server ? QStringLiteral("mcp_server_edit_api_key") : QStringLiteral("mcp_server_add_api_key"));
  key->setEchoMode(QLineEdit::Password);
  key->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
  if (server && server->hasApiKey) key->setPlaceholderText(txt(this, "settings.mcp.api_key_configured", "已配置；留空表示不修改"));
  if (server) {
    name->setText(server->name);
    endpoint->setText(server->endpoint);
    // Shown joined by single spaces and split again on submit, so the boundary inside an argument
    // such as "a b" is not visible here. The comparison at submit allows for that.
    args->setText(server->args.join(u' '));
    transport->setCurrentIndex(std::max(0, transport->findData(server->transportType)));
  }
  // Adjusts the form to the chosen transport: the endpoint is announced as a command path for
  // stdio and as a URL otherwise, and the arguments field shows for stdio alone.
  const auto follow = [=, this] {
    const bool stdio = transport->currentData().toString() == u"stdio";
    endpoint->setAccessibleName(stdio ? txt(this, "settings.mcp.command_path", "命令路径")
                                      : txt(this, "settings.mcp.endpoint_url", "端点 URL"));
    args->setVisible(stdio);
  };
  // Called once by hand because the signal is connected only afterwards, so the selection made
  // above has not triggered it.
  follow();
  connect(transport, &QComboBox::currentIndexChanged, content, follow);
  auto* cancel = dialogButton(txt(this, "common.cancel", "取消"), "text", QStringLiteral("mcp_server_cancel"));
  auto* submit = dialogButton(server ? txt(this, "common.save", "保存") : txt(this, "common.add", "添加"), "filled",
                              QStringLiteral("mcp_server_submit"));
  auto* dialog = openDialog(this,
                            server ? txt(this, "settings.mcp.edit_server", "编辑 MCP 服务器")
                                   : txt(this, "settings.mcp.add_server", "添加 MCP 服务器"),
                            content, {cancel, submit}, QStringLiteral("mcp_server_dialog"));
  QPointer<MCPSettingsPage> self(this);
  connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(core::widgets::AppDialog::kCancelled); });
  // The handler captures by value, which copies the server itself; the reference passed to this
  // function may be gone by the time of the click. An empty name leaves the dialog open and sends
  // nothing.
  connect(submit, &QPushButton::clicked, dialog, [=] {
    if (!self || name->text().trimmed().isEmpty()) return;
    const QString chosen = transport->currentData().toString();
    const QString trimmedEndpoint = endpoint->text().trimmed();
    const QString trimmedKey = key->text().trimmed();
    const QStringList argList = splitArgs(args->text());
    if (server) {
      // A refusal needs a value that was there before: an endpoint that was empty from the start
      // may stay empty. Adding a server skips these checks altogether.
      const bool clearsEndpoint = trimmedEndpoint.isEmpty() && !server->endpoint.isEmpty();
      const bool clearsArgs = argList.isEmpty() && !server->args.isEmpty();
      endpointRefused->setVisible(clearsEndpoint);
      argsRefused->setVisible(clearsArgs);
      // With both fields refused, both messages show and the focus goes to the upper one.
      if (clearsEndpoint) endpoint->setFocus();
      else if (clearsArgs) args->setFocus();
      if (clearsEndpoint || clearsArgs) return;
    }
    dialog->done(core::widgets::AppDialog::kConfirmed);
    // Everything the coroutine needs comes in as a parameter, which is copied into its frame.
    // Captures would live in the lambda object, and that is destroyed when the click handler
    // returns, while the coroutine may still be suspended.
    auto run = [](QPointer<MCPSettingsPage> page, std::optional<MCPServer> original, QString name, QString chosen,
                  QString endpoint, QString key, QStringList args) -> QCoro::Task<void> {
      std::optional<MCPFeatureFailure> failure;
      if (!original) {
        MCPServerAddition addition;
        addition.name = name;
        addition.transportType = chosen;
        // Optional fields left empty are not set at all, so the request carries only what the user
        // filled in.
        if (!endpoint.isEmpty()) addition.endpoint = endpoint;
        if (!key.isEmpty()) addition.apiKey = key;
        if (!args.isEmpty()) addition.args = args;
        auto task = page->read(mcpServersProvider.notifier()).addServer(std::move(addition));
        failure = co_await std::move(task);
      } else {
        MCPServerUpdate update;
        update.serverId = original->serverId;
        // Only differing fields are set; an unset one means "unchanged". The key cannot be
        // compared, as the stored one is not known here, so any typed key is sent and an empty
        // field leaves the stored key alone.
        if (name != original->name) update.name = name;
        if (chosen != original->transportType) update.transportType = chosen;
        if (endpoint != original->endpoint) update.endpoint = endpoint;
        if (!key.isEmpty()) update.apiKey = key;
        // Compares the joined forms, not the lists. A stored ["a b"] is shown as "a b" and comes
        // back as ["a", "b"]; the lists differ but both join to "a b", so arguments the user did
        // not touch are not rewritten.
        if (args.join(u' ') != original->args.join(u' ')) update.args = args;
        auto task = page->read(mcpServersProvider.notifier()).updateServer(std::move(update));
        failure = co_await std::move(task);
      }
      if (page && failure) page->publish(*failure);
    };
    (void)run(self, server, name->text().trimmed(), chosen, trimmedEndpoint, trimmedKey, argList);
  });
}

}  // namespace features::agent
