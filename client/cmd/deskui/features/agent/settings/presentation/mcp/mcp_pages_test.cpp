/*
 * Checks the MCP settings pages, the JSON import, the market icon rules and the market list
 * against in-memory gateways, without a node agent or network. A page test fills a fake gateway,
 * builds a provider container whose overrides point at it, attaches the page and lets the first
 * reads finish. It then drives named child widgets and compares what they show with what the
 * gateway was asked. The widgets are found by object name, so those names are a contract with the
 * pages. Gateways have to outlive the container and the page, and queued work has to be settled
 * before a result is read.
 */
#include "core/async/event_loop.h"
#include "core/async/frame.h"
#include "core/async/wait.h"
#include "core/file/picture_cap.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "features/agent/domain/capabilities/testing/fake_capability_gateways.h"
#include "features/agent/settings/presentation/mcp/mcp_import.h"
#include "features/agent/settings/presentation/mcp/mcp_market_icon_fetcher.h"
#include "features/agent/settings/presentation/mcp/mcp_market_icons.h"
#include "features/agent/settings/presentation/mcp/mcp_market_page.h"
#include "features/agent/settings/presentation/mcp/mcp_settings_page.h"
#include "testing/gif_frames.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QCheckBox>

#include <gtest/gtest.h>

namespace features::agent {
namespace {

// Runs the async queue and the Qt event queue in turn. One feeds the other: a finished task can
// post widget events, and a widget event can start a task. A single pass could therefore stop
// halfway, so eight rounds let such chains run out, without a wait on the clock.
void settle() {
  for (int i = 0; i < 8; ++i) {
    core::async::drainEvents();
    QApplication::processEvents();
  }
}

// The settings page's gateways, without a text table (the pages fall back to their Chinese texts).
std::vector<core::state::Override> pageScope(MCPFeatureGateway* mcp, SkillGateway* skills) {
  // The overrides carry the raw pointers, so both gateways must outlive the container. The tests
  // get this by declaring them first, since locals are destroyed in reverse order.
  return {mcpFeatureGatewayProvider.overrideWithValue(mcp), skillGatewayProvider.overrideWithValue(skills),
          core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>())};
}

// The page in that scope, shown, with its first reads answered.
void showPage(MCPSettingsPage& page, core::state::ProviderContainer& container, QSize size = {}) {
  // The scope comes first because the page reads its providers through it. A default QSize is -1 ×
  // -1 and so not valid, which leaves the page at its own size.
  core::state::attachScope(page, container);
  if (size.isValid()) page.resize(size);
  page.show();
  settle();
}

// Covers which servers the import takes from a document, how it turns values into text and what
// the confirmation reveals of them.
TEST(MCPImport, ReadingTheServersDocument) {
  struct Case {
    const char* name;
    const char* json;
    std::optional<QStringList> servers;  // "name transport endpoint"
  };
  // Two kinds of nothing are kept apart. An empty list means a readable document without a usable
  // server, while nullopt means the document itself is refused, for a wrong root, a wrong
  // "mcpServers" type or broken syntax. The dialog gives a different message for each.
  const Case cases[] = {
      {"url only is streamable http", R"({"mcpServers": {"web": {"url": "https://mcp.example.com/mcp"}}})",
       QStringList{"web streamable_http https://mcp.example.com/mcp"}},
      {"sse with url", R"({"mcpServers": {"events": {"type": "sse", "url": "https://e.example.com/sse"}}})",
       QStringList{"events sse https://e.example.com/sse"}},
      {"command wins over url", R"({"mcpServers": {"fs": {"command": "npx", "url": "https://x"}}})",
       QStringList{"fs stdio npx"}},
      {"sse without url is skipped", R"({"mcpServers": {"a": {"type": "sse", "command": "npx"}}})", QStringList{}},
      {"empty command with url is skipped", R"({"mcpServers": {"a": {"command": "", "url": "https://x"}}})", QStringList{}},
      {"document order kept", R"({"mcpServers": {"zeta": {"command": "z"}, "alpha": {"command": "a"}}})",
       QStringList{"zeta stdio z", "alpha stdio a"}},
      {"non-object member skipped", R"({"mcpServers": {"bad": 3, "ok": {"command": "run"}}})", QStringList{"ok stdio run"}},
      {"empty servers", R"({"mcpServers": {}})", QStringList{}},
      {"array root", R"([{"mcpServers": {}}])", std::nullopt},
      {"servers as array", R"({"mcpServers": []})", std::nullopt},
      {"syntax error", R"({"mcpServers": {)", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto parsed = parseStandardMCPJson(QString::fromUtf8(c.json));
    // Stops here when the two disagree on having a value, because the lines below dereference
    // both.
    ASSERT_EQ(parsed.has_value(), c.servers.has_value()) << c.name;
    if (!parsed) continue;
    QStringList got;
    for (const auto& s : *parsed) got.append(s.name + u' ' + s.transport + u' ' + s.endpoint);
    EXPECT_EQ(got, *c.servers) << c.name;
  }
  // Arguments that are not strings become their JSON text, so 3000, true and null arrive as
  // "3000", "true" and "null". Headers that are not an object are dropped without losing the
  // server.
  const auto values = parseStandardMCPJson(QStringLiteral(
      R"({"mcpServers": {"s": {"command": "run", "args": ["-p", 3000, true, null],
          "env": {"B": 1, "A": null}, "headers": "not an object"}}})"));
  ASSERT_TRUE(values && values->size() == 1);
  EXPECT_EQ(values->at(0).args, (QStringList{"-p", "3000", "true", "null"}));
  // The environment comes out in name order, A before B, although the document has B first.
  // Servers differ: "zeta" stays ahead of "alpha" in the table above.
  EXPECT_EQ(values->at(0).env, (QList<MCPConfigValue>{{"A", "null"}, {"B", "1"}}));
  EXPECT_TRUE(values->at(0).headers.isEmpty());
  // The summary puts the command with its arguments on the first line, then one NAME=value line
  // for each variable.
  EXPECT_EQ(mcpImportSummaryLine(values->at(0)), QStringLiteral("run -p 3000 true null\nA=null\nB=1"));
  // The confirmation lists what the command runs with; credentials by name only.
  const auto remote = parseStandardMCPJson(QStringLiteral(
      R"({"mcpServers": {"r": {"url": "https://mcp.example/sse", "headers": {"Authorization": "Bearer abc", "X-Team": "t1"}},
                         "l": {"command": "node", "env": {"LD_PRELOAD": "/tmp/x.so", "OPENAI_API_KEY": "sk-123"}}}})"));
  ASSERT_TRUE(remote && remote->size() == 2);
  QStringList summaries;
  for (const auto& server : *remote) summaries.append(mcpImportSummaryLine(server));
  // Joined into one text, so the checks hold whichever of the two servers comes first.
  const QString all = summaries.join(u'\n');
  EXPECT_TRUE(all.contains("LD_PRELOAD=/tmp/x.so")) << all.toStdString();
  EXPECT_TRUE(all.contains("X-Team: t1")) << all.toStdString();
  EXPECT_TRUE(all.contains("OPENAI_API_KEY=")) << all.toStdString();
  EXPECT_TRUE(all.contains("Authorization: ")) << all.toStdString();
  // These absence checks are needed because "OPENAI_API_KEY=" and "Authorization: " would also be
  // found if the value followed them.
  EXPECT_FALSE(all.contains("sk-123"));
  EXPECT_FALSE(all.contains("Bearer abc"));
  // "args" given as a plain string is not split or wrapped. The server is kept with an empty
  // argument list.
  const auto notArray = parseStandardMCPJson(QStringLiteral(R"({"mcpServers": {"s": {"command": "run", "args": "-p"}}})"));
  EXPECT_TRUE(notArray->at(0).args.isEmpty());
}

// The same submit button serves two steps: the first click parses and lists the servers, the
// second sends them.
TEST(MCPSettingsPage, AnImportIsListedAndAddsOnlyAfterConfirming) {
  testing::FakeMcpGateway mcp;
  testing::FakeSkillGateway skills;
  core::state::ProviderContainer container(pageScope(&mcp, &skills));
  MCPSettingsPage page;
  showPage(page, container, QSize(900, 700));
  // Showing the page has already made its first reads. Clearing the record leaves just the calls
  // that the dialog causes.
  mcp.calls.clear();
  page.showImportDialog();
  settle();
  auto* dialog = page.findChild<QDialog*>(QStringLiteral("mcp_import_dialog"));
  ASSERT_NE(dialog, nullptr);
  auto* text = dialog->findChild<QPlainTextEdit*>(QStringLiteral("mcp_import_text"));
  auto* submit = dialog->findChild<QPushButton*>(QStringLiteral("mcp_import_submit"));
  text->setPlainText(QStringLiteral(R"({"mcpServers": {"fs": {"command": "npx", "args": ["-y", "server-fs", "/"]},
                                         "web": {"url": "https://mcp.example.com/mcp"}}})"));
  submit->click();
  settle();
  // The command lines and addresses are shown; nothing is sent yet.
  auto* first = dialog->findChild<QLabel*>(QStringLiteral("mcp_import_item_0"));
  auto* second = dialog->findChild<QLabel*>(QStringLiteral("mcp_import_item_1"));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The argument list is joined with spaces behind the command, so the user reads the line as it
  // would be typed.
  EXPECT_TRUE(first->text().contains(QStringLiteral("npx -y server-fs /")));
  EXPECT_TRUE(second->text().contains(QStringLiteral("https://mcp.example.com/mcp")));
  EXPECT_FALSE(mcp.calls.contains(QStringLiteral("addMCPServer")));
  submit->click();
  settle();
  // One addition per listed server: "fs" and "web" make two calls.
  EXPECT_EQ(mcp.calls.count(QStringLiteral("addMCPServer")), 2);
}

// Both refusals come before the confirmation step, so no server is added.
TEST(MCPSettingsPage, AnInvalidDocumentStaysInTheDialogWithItsReason) {
  testing::FakeMcpGateway mcp;
  testing::FakeSkillGateway skills;
  core::state::ProviderContainer container(pageScope(&mcp, &skills));
  MCPSettingsPage page;
  showPage(page, container);
  page.showImportDialog();
  settle();
  auto* dialog = page.findChild<QDialog*>(QStringLiteral("mcp_import_dialog"));
  auto* text = dialog->findChild<QPlainTextEdit*>(QStringLiteral("mcp_import_text"));
  auto* submit = dialog->findChild<QPushButton*>(QStringLiteral("mcp_import_submit"));
  auto* error = dialog->findChild<QLabel*>(QStringLiteral("mcp_import_error"));
  text->setPlainText(QStringLiteral("[1, 2]"));
  submit->click();
  // Read without settling first: the click has to set the reason before it returns.
  EXPECT_EQ(error->text(), QString::fromUtf8("JSON 格式无效"));
  // This document parses, but its sole entry is skipped because "sse" needs a url. The result is
  // an empty list rather than nullopt, hence the other message.
  text->setPlainText(QStringLiteral(R"({"mcpServers": {"x": {"type": "sse"}}})"));
  submit->click();
  EXPECT_EQ(error->text(), QString::fromUtf8("未找到服务器配置"));
  EXPECT_FALSE(mcp.calls.contains(QStringLiteral("addMCPServer")));
}

// Forwards to the fake and keeps what the dialogs send.
class RecordingMcp final : public MCPFeatureGateway {
 public:
  // The fake that answers the forwarded calls. Tests put their servers in here, while the two
  // lists below hold what was sent.
  testing::FakeMcpGateway inner;
  QList<MCPServerUpdate> updates;
  QList<bool> confirmedImpacts;
  QCoro::Task<QList<MCPServer>> listMCPServers() override { return inner.listMCPServers(); }
  QCoro::Task<MCPServer> addMCPServer(MCPServerAddition a) override { return inner.addMCPServer(std::move(a)); }
  QCoro::Task<MCPServer> updateMCPServer(MCPServerUpdate u) override {
    // The copy has to be taken before the move on the next line, which may leave the update empty.
    updates.append(u);
    return inner.updateMCPServer(std::move(u));
  }
  QCoro::Task<void> removeMCPServer(QString id, QByteArray digest, bool confirmed) override {
    // Kept in call order, so a test can see both how many removals were sent and which flag went
    // with them.
    confirmedImpacts.append(confirmed);
    return inner.removeMCPServer(std::move(id), std::move(digest), confirmed);
  }
  QCoro::Task<qint32> refreshMCPTools(QString id) override { return inner.refreshMCPTools(std::move(id)); }
  QCoro::Task<QList<MCPTool>> listMCPTools() override { return inner.listMCPTools(); }
  QCoro::Task<void> setMCPToolEnabled(QString id, bool on) override { return inner.setMCPToolEnabled(std::move(id), on); }
  QCoro::Task<MCPMarketEntriesResult> listMCPMarketEntries(QString k, qint32 l, qint32 o) override {
    return inner.listMCPMarketEntries(std::move(k), l, o);
  }
  QCoro::Task<MCPServerInstallPlan> prepareMCPServerInstall(QString m, std::optional<QString> t = {}) override {
    return inner.prepareMCPServerInstall(std::move(m), std::move(t));
  }
  QCoro::Task<MCPInstallResult> installMCPServer(MCPServerInstallPlan p, QList<MCPInstallSecretInput> s) override {
    return inner.installMCPServer(std::move(p), std::move(s));
  }
  QCoro::Task<MCPServerUpgradePlan> prepareMCPServerUpgrade(QString m, QString s, std::optional<QString> t = {}) override {
    return inner.prepareMCPServerUpgrade(std::move(m), std::move(s), std::move(t));
  }
  QCoro::Task<MCPInstallResult> upgradeMCPServer(MCPServerUpgradePlan p, QList<MCPInstallSecretInput> s) override {
    return inner.upgradeMCPServer(std::move(p), std::move(s));
  }
  QCoro::Task<bool> cancelMCPServerUpgrade(QString s) override { return inner.cancelMCPServerUpgrade(std::move(s)); }
  QCoro::Task<MCPInstallAuditsResult> listMCPInstallAudits(qint32 l, qint32 o) override { return inner.listMCPInstallAudits(l, o); }
  QCoro::Task<WebSearchConfig> getWebSearchConfig() override { return inner.getWebSearchConfig(); }
  QCoro::Task<WebSearchConfig> setWebSearchConfig(WebSearchConfig c) override { return inner.setWebSearchConfig(std::move(c)); }
};

// Submitting the dialog untouched must produce an update in which no field is marked as changed,
// and a removal must wait for the user's answer to the impact dialog.
TEST(MCPSettingsPage, AnUnchangedEditSendsTheIdOnlyAndARemovalFollowsTheImpacts) {
  RecordingMcp mcp;
  MCPServer server{"srv-1", "Files", "stdio", "npx", false, {"-y", "fs"}, true, 2};
  mcp.inner.servers = {server};
  testing::FakeSkillGateway skills;
  core::state::ProviderContainer container(pageScope(&mcp, &skills));
  MCPSettingsPage page;
  showPage(page, container);
  page.showServerDialog(server);
  settle();
  auto* dialog = page.findChild<QDialog*>(QStringLiteral("mcp_server_dialog"));
  ASSERT_NE(dialog, nullptr);
  dialog->findChild<QPushButton*>(QStringLiteral("mcp_server_submit"))->click();
  settle();
  // Asserted before the element is taken, since indexing an empty list is invalid.
  ASSERT_EQ(mcp.updates.size(), 1);
  const auto& update = mcp.updates[0];
  EXPECT_EQ(update.serverId, QStringLiteral("srv-1"));
  // The fields are optionals, and one without a value means "leave as stored". The OR is false
  // only if none of the six is set.
  EXPECT_FALSE(update.name || update.transportType || update.endpoint || update.apiKey || update.args || update.isEnabled);

  // The removal is started but not awaited. It stops at the impact dialog, which the code below
  // has to confirm. Waiting for it here would block for good, as nothing could press the button.
  auto removal = page.removeServer(server);
  settle();
  auto* impacts = page.findChild<QDialog*>(QStringLiteral("mcp_removal_impact_dialog"));
  ASSERT_NE(impacts, nullptr);
  impacts->findChild<QPushButton*>(QStringLiteral("mcp_removal_impact_confirm"))->click();
  // Safe to wait for now that the dialog is answered. This lets the coroutine finish before the
  // page it works on is destroyed.
  core::async::blockingWait(std::move(removal));
  EXPECT_EQ(mcp.confirmedImpacts, QList<bool>{false});  // no skill depends on it
}

// The update request cannot carry an emptied endpoint or argument list (empty reads as
// "unchanged"): the dialog refuses such an edit beside the field and stays open, so no edit the
// node agent would ignore is reported saved.
TEST(MCPSettingsPage, AnEditThatClearsWhatTheRequestCannotCarryIsRefusedBesideTheField) {
  // The first two cases use blanks rather than empty text, so a field holding only spaces has to
  // count as cleared. The third shows that a real change to the same field still goes through.
  const struct {
    const char* name;
    const char* endpoint;
    const char* args;
    const char* refusedKey;  // none: the edit is sent
  } cases[] = {
      {"the endpoint cleared", "  ", "-y fs", "mcp_server_endpoint_clear_refused"},
      {"every argument cleared", "npx", " ", "mcp_server_args_clear_refused"},
      {"a new endpoint", "uvx", "-y fs", nullptr},
  };
  for (const auto& c : cases) {
    RecordingMcp mcp;
    MCPServer server{"srv-1", "Files", "stdio", "npx", false, {"-y", "fs"}, true, 2};
    mcp.inner.servers = {server};
    testing::FakeSkillGateway skills;
    core::state::ProviderContainer container(pageScope(&mcp, &skills));
    MCPSettingsPage page;
    showPage(page, container);
    page.showServerDialog(server);
    settle();
    // A QPointer turns null when the dialog is deleted. The check after the click can then tell an
    // open dialog from one that has closed, where a plain pointer would dangle.
    QPointer<QDialog> dialog = page.findChild<QDialog*>(QStringLiteral("mcp_server_dialog"));
    ASSERT_NE(dialog, nullptr) << c.name;
    dialog->findChild<QLineEdit*>(QStringLiteral("mcp_server_endpoint"))->setText(QString::fromUtf8(c.endpoint));
    dialog->findChild<QLineEdit*>(QStringLiteral("mcp_server_args"))->setText(QString::fromUtf8(c.args));
    dialog->findChild<QPushButton*>(QStringLiteral("mcp_server_submit"))->click();
    settle();
    if (c.refusedKey) {
      EXPECT_TRUE(mcp.updates.isEmpty()) << c.name;
      ASSERT_TRUE(dialog) << c.name;
      EXPECT_TRUE(dialog->isVisible()) << c.name;
      auto* refused = dialog->findChild<QLabel*>(QString::fromUtf8(c.refusedKey));
      ASSERT_NE(refused, nullptr) << c.name;
      // Asks for visibility relative to the dialog, so a label that exists but is still hidden
      // does not pass.
      EXPECT_TRUE(refused->isVisibleTo(dialog)) << c.name;
      EXPECT_FALSE(refused->text().isEmpty()) << c.name;
      // The refused dialog is still open. It is cancelled and settled here so that it is finished
      // before the page and container of this case go away.
      dialog->findChild<QPushButton*>(QStringLiteral("mcp_server_cancel"))->click();
      settle();
    } else {
      ASSERT_EQ(mcp.updates.size(), 1) << c.name;
      EXPECT_EQ(mcp.updates[0].endpoint, QStringLiteral("uvx")) << c.name;
      // "-y fs" splits back into the stored {"-y", "fs"}, so the arguments count as unchanged and
      // are left out. Just the endpoint travels.
      EXPECT_FALSE(mcp.updates[0].args) << c.name;
    }
  }
}

// A reload must update the existing widgets in place. Rebuilding them would lose the focus, the
// scroll position and half-typed text, so the test looks for each of those losses.
TEST(MCPSettingsPage, ReloadsKeepTheCardsTheFocusTheScrollAndATextBeingTyped) {
  testing::FakeMcpGateway mcp;
  testing::FakeSkillGateway skills;
  // Twelve rows are more than a 600 pixel high page can show. Without that overflow the scroll
  // bars would stay at 0 and the scroll checks would prove nothing, hence the ASSERT_GT checks
  // below.
  for (int i = 0; i < 12; ++i) {
    const QString id = QStringLiteral("srv%1").arg(i);
    mcp.servers.append(MCPServer{id, QStringLiteral("Server %1").arg(i), "stdio", "npx", false, {}, false, 1});
    mcp.tools.append(MCPTool{QStringLiteral("tool%1").arg(i), id, QStringLiteral("Server %1").arg(i), QStringLiteral("Tool %1").arg(i)});
  }
  mcp.webSearch.provider = WebSearchProviderType::custom;
  mcp.webSearch.endpointUrl = QStringLiteral("https://stored.example.com");
  core::state::ProviderContainer container(pageScope(&mcp, &skills));
  MCPSettingsPage page;
  showPage(page, container, QSize(900, 600));
  // QApplication::focusWidget() reports the focus of the active window, so the page has to be
  // active for the focus checks.
  QApplication::setActiveWindow(&page);
  const auto areas = page.findChildren<QScrollArea*>();
  ASSERT_GE(areas.size(), 2);
  // Collects the visible widgets whose name starts with the prefix, as QPointers. A deleted widget
  // turns null and so differs from the list taken earlier, even if a new widget were given the
  // same address. "mcp_server_srv" matches the cards but not the switches, which are named
  // "mcp_server_enabled_…".
  const auto rows = [&](const QString& prefix) {
    QList<QPointer<QWidget>> out;
    for (auto* w : page.findChildren<QWidget*>()) {
      if (w->objectName().startsWith(prefix) && w->isVisibleTo(&page)) out.append(w);
    }
    return out;
  };

  // Servers: the focused switch of one server is flipped and the list reloads.
  const auto cards = rows(QStringLiteral("mcp_server_srv"));
  ASSERT_EQ(cards.size(), 12);
  auto* toggle = page.findChild<QCheckBox*>(QStringLiteral("mcp_server_enabled_srv10"));
  ASSERT_NE(toggle, nullptr);
  toggle->setFocus();
  areas[0]->verticalScrollBar()->setValue(areas[0]->verticalScrollBar()->maximum());
  const int serverScroll = areas[0]->verticalScrollBar()->value();
  ASSERT_GT(serverScroll, 0);
  // Changed before the click, so that the list read after the write already has the new state.
  // Server 2 changes as well, which makes the reload touch a card other than the one clicked.
  mcp.servers[10].isEnabled = true;
  mcp.servers[2].toolCount = 9;
  toggle->click();
  settle();
  EXPECT_EQ(QApplication::focusWidget(), toggle);
  EXPECT_TRUE(toggle->isChecked());
  EXPECT_EQ(areas[0]->verticalScrollBar()->value(), serverScroll);
  EXPECT_EQ(rows(QStringLiteral("mcp_server_srv")), cards);

  // Tools and web search: an address being typed survives a refresh of everything.
  page.findChild<QTabBar*>(QStringLiteral("mcp_tabs"))->setCurrentIndex(1);
  settle();
  const auto tools = rows(QStringLiteral("mcp_tool_"));
  ASSERT_EQ(tools.size(), 12);
  auto* url = page.findChild<QLineEdit*>(QStringLiteral("mcp_web_search_endpoint"));
  ASSERT_NE(url, nullptr);
  EXPECT_EQ(url->text(), QStringLiteral("https://stored.example.com"));
  url->setFocus();
  // Typed but not saved: the gateway still holds the stored address, and a refresh that simply
  // filled the field again would bring that back.
  url->setText(QStringLiteral("https://typed.example.com"));
  areas[1]->verticalScrollBar()->setValue(areas[1]->verticalScrollBar()->maximum());
  const int toolScroll = areas[1]->verticalScrollBar()->value();
  ASSERT_GT(toolScroll, 0);
  mcp.tools[4].isEnabled = true;
  page.refresh();
  settle();
  EXPECT_EQ(QApplication::focusWidget(), url);
  EXPECT_EQ(url->text(), QStringLiteral("https://typed.example.com"));
  EXPECT_EQ(areas[1]->verticalScrollBar()->value(), toolScroll);
  EXPECT_EQ(rows(QStringLiteral("mcp_tool_")), tools);
  // The row is the same widget as before, yet it shows the new state, so keeping rows does not
  // mean leaving them stale.
  EXPECT_TRUE(page.findChild<QCheckBox*>(QStringLiteral("mcp_tool_tool4"))->isChecked());
}

// The ASSERT macros need a function that returns void, and they leave this helper only. A test
// that calls it goes on after a failure here.
void accessibleToggle(QWidget* w) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
  ASSERT_NE(iface, nullptr);
  ASSERT_NE(iface->actionInterface(), nullptr);
  iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
}

// A screen reader's Toggle (which toggles a box without a click) writes as a click does: a tool's
// switch, a server's and web search's. A refused write puts back what the node agent holds.
TEST(MCPSettingsPage, EverySwitchWritesWhateverToggledItAndAFailedOneShowsWhatIsStored) {
  testing::FakeMcpGateway mcp;
  testing::FakeSkillGateway skills;
  mcp.servers = {MCPServer{"srv", "Files", "stdio", "npx", false, {}, false, 1}};
  mcp.tools = {MCPTool{"read", "srv", "Files", "Read"}};
  mcp.webSearch.enabled = true;
  core::state::ProviderContainer container(pageScope(&mcp, &skills));
  MCPSettingsPage page;
  showPage(page, container, QSize(900, 600));
  auto* server = page.findChild<QCheckBox*>(QStringLiteral("mcp_server_enabled_srv"));
  ASSERT_NE(server, nullptr);
  mcp.servers[0].isEnabled = true;  // what the node agent lists once the switch is taken
  accessibleToggle(server);
  settle();
  EXPECT_EQ(mcp.calls.count(QStringLiteral("updateMCPServer")), 1);
  EXPECT_TRUE(server->isChecked());

  page.findChild<QTabBar*>(QStringLiteral("mcp_tabs"))->setCurrentIndex(1);
  settle();
  auto* tool = page.findChild<QCheckBox*>(QStringLiteral("mcp_tool_read"));
  ASSERT_NE(tool, nullptr);
  accessibleToggle(tool);
  settle();
  // Comparing the whole list proves that the toggle led to exactly one write, with the right tool
  // and value.
  EXPECT_EQ(mcp.toolSwitches, (QList<std::pair<QString, bool>>{{"read", true}}));
  EXPECT_TRUE(tool->isChecked());

  auto* web = page.findChild<QCheckBox*>(QStringLiteral("mcp_web_search_enabled"));
  ASSERT_NE(web, nullptr);
  ASSERT_TRUE(web->isChecked());
  // The completer holds the save open, which gives the test a moment between the toggle and the
  // answer in which to look at the box.
  const auto save = std::make_shared<core::async::Completer<>>();
  mcp.webSearchHolds = {save};
  accessibleToggle(web);
  EXPECT_FALSE(web->isChecked());  // what the user set, while it is written
  // Set while the save is still held, so the refusal arrives after the box has already changed.
  // That is the case in which the page has to put the old state back.
  mcp.failing = {"setWebSearchConfig"};
  save->complete();
  settle();
  EXPECT_TRUE(web->isChecked()) << "保存联网检索配置失败: the node agent holds it on";
  // The provider is checked too: its state must agree with the box, or the next rebuild would show
  // the wrong setting again.
  EXPECT_TRUE(container.read(webSearchConfigProvider).shown().enabled);
}

TEST(MCPSettingsPage, WebSearchFieldsFollowTheEngine) {
  struct Case {
    WebSearchProviderType provider;
    bool key;
    bool endpoint;
  };
  // Bing needs a key but no address, a custom engine needs both, and DuckDuckGo needs neither. An
  // unspecified engine is treated like DuckDuckGo.
  const Case cases[] = {{WebSearchProviderType::duckduckgo, false, false},
                        {WebSearchProviderType::unspecified, false, false},
                        {WebSearchProviderType::bing, true, false},
                        {WebSearchProviderType::custom, true, true}};
  for (const auto& c : cases) {
    testing::FakeMcpGateway mcp;
    testing::FakeSkillGateway skills;
    mcp.webSearch.provider = c.provider;
    mcp.webSearch.maxResults = 50;
    core::state::ProviderContainer container(pageScope(&mcp, &skills));
    MCPSettingsPage page;
    showPage(page, container);
    // A field that does not apply must be absent, not just hidden, since findChild also returns
    // hidden widgets.
    EXPECT_EQ(page.findChild<QLineEdit*>(QStringLiteral("mcp_web_search_api_key")) != nullptr, c.key) << int(c.provider);
    EXPECT_EQ(page.findChild<QLineEdit*>(QStringLiteral("mcp_web_search_endpoint")) != nullptr, c.endpoint) << int(c.provider);
    auto* results = page.findChild<QComboBox*>(QStringLiteral("mcp_web_search_max_results"));
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->currentData().toInt(), 20);  // a stored 50 shows as the largest choice
  }
}

// A public name that resolves to this machine or the local network is never fetched.
TEST(MCPMarketIcons, NamesThatResolveToPrivateAddressesAreNotFetched) {
  QStringList asked;
  QList<QHostAddress> answer;
  // The lambda captures nothing and takes pointers as parameters. A coroutine keeps its parameters
  // in its own frame, while captures stay in the lambda object and may be gone when it resumes.
  auto fetch = networkMarketIconFetcher(core::async::bindFrame(
      [](auto* answer, auto* asked, QString host) -> QCoro::Task<QList<QHostAddress>> {
        *asked << host;
        const auto addresses = *answer;
        co_return addresses;
      },
      &answer, &asked));
  struct Case {
    const char* name;
    QList<QHostAddress> addresses;
  } const cases[] = {
      {"loopback", {QHostAddress(QStringLiteral("127.0.0.1"))}},
      {"private among public", {QHostAddress(QStringLiteral("93.184.216.34")), QHostAddress(QStringLiteral("10.0.0.7"))}},
      {"link-local v6", {QHostAddress(QStringLiteral("fe80::1"))}},
      {"unresolved", {}},
  };
  for (const auto& c : cases) {
    answer = c.addresses;
    EXPECT_EQ(core::async::blockingWait(fetch(QStringLiteral("https://icons.example.com/a.png"), 1024)), std::nullopt)
        << c.name;
  }
  // Four cases, four lookups. The name was resolved again each time although it stayed the same,
  // so an earlier answer did not decide a later case.
  EXPECT_EQ(asked.size(), 4);
  // An address the rules refuse is not even resolved.
  EXPECT_EQ(core::async::blockingWait(fetch(QStringLiteral("http://icons.example.com/a.png"), 1024)), std::nullopt);
  // Still four: plain http is turned down from the address text, before the resolver is asked.
  EXPECT_EQ(asked.size(), 4);
}

TEST(MCPMarketIcons, OnlyPublicHttpsAddressesAreFetched) {
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://cdn.example.com/icon.png", true},
      {"https://[2001:db8::1]/i.png", true},
      {"https://8.8.8.8/i.png", true},
      {"http://cdn.example.com/icon.png", false},
      {"ftp://cdn.example.com/icon.png", false},
      {"https://user@cdn.example.com/icon.png", false},
      {"https://localhost/i.png", false},
      {"https://LOCALHOST./i.png", false},
      {"https://printer.local/i.png", false},
      {"https://intranet/i.png", false},
      {"https://127.0.0.1/i.png", false},
      {"https://10.1.2.3/i.png", false},
      {"https://172.16.0.1/i.png", false},
      {"https://192.168.1.10/i.png", false},
      {"https://169.254.169.254/latest/meta-data", false},
      {"https://100.64.0.1/i.png", false},
      {"https://0.0.0.0/i.png", false},
      {"https://2130706433/i.png", false},
      {"https://0x7f.0.0.1/i.png", false},
      {"https://0177.1/i.png", false},
      {"https://1e100.net/i.png", true},
      {"https://[::1]/i.png", false},
      {"https://[0:0:0:0:0:0:0:1]/i.png", false},
      {"https://[fd00::1]/i.png", false},
      {"https://[fe80::1]/i.png", false},
      {"https://[::ffff:10.0.0.1]/i.png", false},
      {"https://cdn.example .com/i.png", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isAllowedMarketIconUrl(QString::fromLatin1(c.url)), c.allowed) << c.url;

  // Refused addresses never reach the fetcher, and every answer is kept.
  QStringList fetched;
  MarketIconCache cache(core::async::bindFrame(
      [](auto* fetched, QString url, int maxBytes) -> QCoro::Task<std::optional<QByteArray>> {
        fetched->append(url);
        // The cache has to hand its byte limit to the fetcher, so that a download can be stopped
        // early instead of being measured afterwards.
        EXPECT_EQ(maxBytes, kMarketIconMaxBytes);
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        co_return bytes;
      },
      &fetched));
  // The fetcher would answer this with a good picture, so an empty result shows that the address
  // was refused first.
  EXPECT_FALSE(core::async::blockingWait(cache.icon(QStringLiteral("https://10.0.0.1/a.png"))));
  // The cache hands out copies: a later read still gets the picture.
  for (int read = 0; read < 3; ++read) {
    const auto icon = core::async::blockingWait(cache.icon(QStringLiteral("https://cdn.example.com/a.png")));
    ASSERT_TRUE(icon);
    EXPECT_FALSE(icon->isNull()) << "read " << read;
  }
  // One entry covers two rules: the private address did not reach the fetcher, and three reads of
  // the public one led to a single download.
  EXPECT_EQ(fetched, QStringList{"https://cdn.example.com/a.png"});

  // One pixel over the limit in width and just 4 high: the longer side decides, not the area.
  QImage big(kMarketIconMaxPixels + 1, 4, QImage::Format_ARGB32);
  big.fill(Qt::blue);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  big.save(&buffer, "PNG");
  EXPECT_FALSE(decodeMarketIcon(bytes));
  EXPECT_FALSE(decodeMarketIcon(QByteArray(kMarketIconMaxBytes + 1, 'x')));
  // A download that stopped before the picture's end.
  QByteArray small;
  QBuffer smallBuffer(&small);
  smallBuffer.open(QIODevice::WriteOnly);
  QImage(16, 16, QImage::Format_ARGB32).save(&smallBuffer, "PNG");
  EXPECT_TRUE(decodeMarketIcon(small));
  // The last 12 bytes of a PNG are its closing IEND chunk: 4 for the length, 4 for the type and 4
  // for the checksum. The pixel data is still complete, yet the picture is refused because its end
  // is missing.
  EXPECT_FALSE(decodeMarketIcon(small.chopped(12)));
}

// A picture tool ran before (its decode raised the toolkit's process-wide limit while it ran); a
// GIF icon whose frame says 64 × 64 on a 16383 × 16383 screen is still refused by its screen, from
// the header, and the limit it meets is the toolkit's own.
TEST(MCPMarketIcons, AGifWhoseScreenIsLargerThanItsFrameIsRefusedAfterAPictureToolRan) {
  // Remembered because the allocation limit belongs to the whole process: a decode that left it
  // raised would change what later decodes accept.
  const int before = QImageReader::allocationLimit();
  QImage photo(3000, 3000, QImage::Format_Grayscale8);
  photo.fill(40);
  QByteArray png;
  QBuffer out(&png);
  out.open(QIODevice::WriteOnly);
  photo.save(&out, "PNG");
  // The picture must really decode. If it were refused, the equal limit below would say nothing
  // about restoring it.
  ASSERT_FALSE(core::file::decodeCheckedPicture(png).image.isNull());
  EXPECT_EQ(QImageReader::allocationLimit(), before);

  const auto gif = [](int screen, int frame) {
    return deskui_testing::gifWithFrames(screen, screen, {{0, 0, frame, frame}});
  };
  // At 4 bytes a pixel the 16383 × 16383 screen needs about 1 GB, while the 64 × 64 frame needs 16
  // KB. Judging by the frame would let it pass.
  const QByteArray hostile = gif(16383, 64);
  // Checks the reason as well, so a GIF refused for being malformed would not satisfy the test.
  EXPECT_EQ(core::file::checkPicture(hostile, {.maxSide = kMarketIconMaxPixels}).refusal,
            core::file::PictureRefusal::tooLarge);
  EXPECT_FALSE(decodeMarketIcon(hostile));
  // The same builder with a 64 pixel screen is accepted, so the screen size is what made the
  // difference above.
  EXPECT_TRUE(decodeMarketIcon(gif(64, 64)));
  // Through the cache, decoded off the Qt thread; the refusal is kept like any answer.
  MarketIconCache cache(core::async::bindFrame(
      [](auto* hostile, QString, int) -> QCoro::Task<std::optional<QByteArray>> { co_return *hostile; }, &hostile));
  EXPECT_FALSE(core::async::blockingWait(cache.icon(QStringLiteral("https://cdn.example.com/bomb.gif"))));
  // The refused icon takes up an entry, which is how a later request can be answered without
  // another download.
  EXPECT_EQ(cache.size(), 1);
  EXPECT_EQ(QImageReader::allocationLimit(), before);
}

// The market list follows the same rule as the settings page: a reload updates its cards in place.
TEST(MCPMarketPage, AReloadKeepsTheCardsTheTypedSearchAndTheScroll) {
  testing::FakeMcpGateway mcp;
  testing::FakeSkillGateway skills;
  for (int i = 0; i < 10; ++i) {
    MCPMarketEntry entry;
    entry.marketId = QStringLiteral("m%1").arg(i);
    entry.displayName = QStringLiteral("Entry %1").arg(i);
    entry.description = QStringLiteral("about %1").arg(i);
    entry.transportTypes = {MCPMarketTransportType::stdio};
    entry.installManifest = MCPMarketInstallManifest{MCPMarketTransportType::stdio, QStringLiteral("npx entry")};
    mcp.market.entries.append(entry);
  }
  mcp.market.total = 10;
  core::state::ProviderContainer container(pageScope(&mcp, &skills));
  MCPMarketPage page;
  core::state::attachScope(page, container);
  page.resize(900, 600);
  page.show();
  settle();
  QApplication::setActiveWindow(&page);
  // Labels are QFrames too, so the name prefix is what singles out the cards. QPointers make a
  // card that was deleted and built again compare as different.
  const auto cards = [&] {
    QList<QPointer<QWidget>> out;
    for (auto* w : page.findChildren<QFrame*>()) {
      if (w->objectName().startsWith(QStringLiteral("mcp_market_item_")) && w->isVisibleTo(&page)) out.append(w);
    }
    return out;
  };
  const auto before = cards();
  ASSERT_EQ(before.size(), 10);
  auto* search = page.findChild<QLineEdit*>(QStringLiteral("mcp_market_search"));
  search->setFocus();
  search->setText(QStringLiteral("fil"));
  auto* area = page.findChild<QScrollArea*>();
  area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
  const int scroll = area->verticalScrollBar()->value();
  ASSERT_GT(scroll, 0);

  // Entry 3 gains a tag and a new description, so the reload has something to change inside a card
  // that must survive.
  mcp.market.entries[3].tags = {QStringLiteral("files")};
  mcp.market.entries[3].description = QStringLiteral("reads files");
  page.reload();
  settle();
  EXPECT_EQ(QApplication::focusWidget(), search);
  EXPECT_EQ(search->text(), QStringLiteral("fil"));
  EXPECT_EQ(area->verticalScrollBar()->value(), scroll);
  EXPECT_EQ(cards(), before);
  QStringList shown;
  // Only visible labels count, as a text sitting in a hidden label would not reach the user.
  for (auto* label : before[3]->findChildren<QLabel*>()) {
    if (label->isVisibleTo(before[3])) shown.append(label->text());
  }
  EXPECT_TRUE(shown.contains(QStringLiteral("files")));
  EXPECT_TRUE(shown.contains(QStringLiteral("reads files")));
  // Every card's action is a button of its own, reached by keyboard.
  auto* install = before[3]->findChild<QPushButton*>();
  ASSERT_NE(install, nullptr);
  // The focus policy is a set of flags, so the Tab bit is tested by itself. A button that also
  // takes focus by click passes.
  EXPECT_TRUE(install->focusPolicy() & Qt::TabFocus);
  EXPECT_FALSE(install->accessibleName().isEmpty());
}

TEST(MCPMarket, InstalledEntriesAndInstallableManifests) {
  const QList<MCPServer> servers = {MCPServer{"srv-1", "Files"}};
  const auto record = [](const char* market, const char* server, MCPInstallAuditOutcome outcome) {
    MCPInstallAuditRecord r;
    r.marketId = QString::fromLatin1(market);
    r.serverId = QString::fromLatin1(server);
    r.outcome = outcome;
    return r;
  };
  // The install succeeded, but "gone" is not among the servers, so the entry counts as not
  // installed and can be offered again.
  EXPECT_EQ(mcpInstalledServerId("fs", {record("fs", "gone", MCPInstallAuditOutcome::succeeded)}, servers), std::nullopt);
  EXPECT_EQ(mcpInstalledServerId("fs", {record("fs", "srv-1", MCPInstallAuditOutcome::idempotent)}, servers),
            std::optional<QString>("srv-1"));
  // The server exists in these cases, so the outcome alone has to rule the record out.
  for (const auto outcome : {MCPInstallAuditOutcome::rejected, MCPInstallAuditOutcome::rolledBack, MCPInstallAuditOutcome::cancelled}) {
    EXPECT_EQ(mcpInstalledServerId("fs", {record("fs", "srv-1", outcome)}, servers), std::nullopt);
  }
  // The entry is built up step by step, and each check depends on the state the lines before it
  // left.
  MCPMarketEntry entry;
  EXPECT_FALSE(mcpMarketEntryInstallable(entry));
  entry.installManifest = MCPMarketInstallManifest{MCPMarketTransportType::stdio, QString()};
  // A manifest with a transport but an empty command gives nothing to run.
  EXPECT_FALSE(mcpMarketEntryInstallable(entry));
  // A platform template can supply the command while the general one stays empty.
  entry.installManifest->linuxTemplate = MCPMarketPlatformInstallTemplate{QStringLiteral("npx server")};
  EXPECT_TRUE(mcpMarketEntryInstallable(entry));
  entry.installManifest->transportType = MCPMarketTransportType::unspecified;
  // The template is still there, so this refusal comes from the unspecified transport alone.
  EXPECT_FALSE(mcpMarketEntryInstallable(entry));
}

}  // namespace
}  // namespace features::agent
