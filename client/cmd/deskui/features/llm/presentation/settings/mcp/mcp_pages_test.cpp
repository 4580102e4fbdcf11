/*
 * Tests the MCP server import at two levels: the JSON reader on its own, over a table of
 * documents, and the settings page with its import dialog, driven through widgets found by object
 * name. The page tests put fake gateways into a ProviderContainer, attach the page to it and then
 * look at the calls the fake has recorded. The fakes and the container are declared before the
 * page, so they outlive it. After an action whose effect arrives through the event loop, settle()
 * has to run before the result is checked.
 */
#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "features/llm/domain/capabilities/testing/fake_capability_gateways.h"
#include "features/llm/presentation/settings/mcp/mcp_import.h"
#include "features/llm/presentation/settings/mcp/mcp_settings_page.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace features::llm {
namespace {

// One round of events may post further work, so both the project's own queue and Qt's are emptied
// eight times over. Work that chains through more rounds than that may still be pending
// afterwards.
void settle() {
  for (int i = 0; i < 8; ++i) {
    core::async::drainEvents();
    QApplication::processEvents();
  }
}

TEST(MCPImport, ReadingTheServersDocument) {
  struct Case {
    const char* name;
    const char* json;
    // An empty optional means the document as a whole is refused; an empty list means it was read
    // but held no usable server.
    std::optional<QStringList> servers;  // "name transport endpoint"
  };
  // The type settles the transport first: "sse" needs a url even when a command is given. Without
  // a type, the presence of "command" selects stdio, so an empty command drops the entry instead
  // of falling back to its url.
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
    // Asserted before the list is compared, because *c.servers may be read only when both sides
    // hold a value.
    ASSERT_EQ(parsed.has_value(), c.servers.has_value()) << c.name;
    if (!parsed) continue;
    QStringList got;
    for (const auto& s : *parsed) got.append(s.name + u' ' + s.transport + u' ' + s.endpoint);
    EXPECT_EQ(got, *c.servers) << c.name;
  }
  // Arguments and environment values that are not strings are turned into text: 3000 becomes
  // "3000" and null becomes "null". A member of the wrong kind, such as headers given as a string,
  // counts as empty and does not drop the server.
  const auto values = parseStandardMCPJson(QStringLiteral(
      R"({"mcpServers": {"s": {"command": "run", "args": ["-p", 3000, true, null],
          "env": {"B": 1, "A": null}, "headers": "not an object"}}})"));
  ASSERT_TRUE(values && values->size() == 1);
  EXPECT_EQ(values->at(0).args, (QStringList{"-p", "3000", "true", "null"}));
  // The environment is expected in key order, A before B, although the document lists B first; the
  // servers themselves keep document order.
  EXPECT_EQ(values->at(0).env, (QList<MCPConfigValue>{{"A", "null"}, {"B", "1"}}));
  EXPECT_TRUE(values->at(0).headers.isEmpty());
  EXPECT_EQ(mcpImportSummaryLine(values->at(0)), QStringLiteral("run -p 3000 true null"));
  const auto notArray = parseStandardMCPJson(QStringLiteral(R"({"mcpServers": {"s": {"command": "run", "args": "-p"}}})"));
  EXPECT_TRUE(notArray->at(0).args.isEmpty());
}

TEST(MCPSettingsPage, AnImportIsListedAndAddsOnlyAfterConfirming) {
  testing::FakeMcpGateway mcp;
  testing::FakeSkillGateway skills;
  core::state::ProviderContainer container(
      {mcpFeatureGatewayProvider.overrideWithValue(&mcp), skillGatewayProvider.overrideWithValue(&skills),
       core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>())});
  MCPSettingsPage page;
  core::state::attachScope(page, container);
  page.resize(900, 700);
  page.show();
  settle();
  // Opening the page may already have called the gateway, so the record is emptied to leave just
  // the calls made by the import.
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
  EXPECT_TRUE(first->text().contains(QStringLiteral("npx -y server-fs /")));
  EXPECT_TRUE(second->text().contains(QStringLiteral("https://mcp.example.com/mcp")));
  EXPECT_FALSE(mcp.calls.contains(QStringLiteral("addMCPServer")));
  // The same button serves both steps: the first click lists the servers, this one confirms them,
  // giving one add call for each of the two.
  submit->click();
  settle();
  EXPECT_EQ(mcp.calls.count(QStringLiteral("addMCPServer")), 2);
}

TEST(MCPSettingsPage, AnInvalidDocumentStaysInTheDialogWithItsReason) {
  testing::FakeMcpGateway mcp;
  testing::FakeSkillGateway skills;
  core::state::ProviderContainer container(
      {mcpFeatureGatewayProvider.overrideWithValue(&mcp), skillGatewayProvider.overrideWithValue(&skills),
       core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>())});
  MCPSettingsPage page;
  core::state::attachScope(page, container);
  page.show();
  settle();
  page.showImportDialog();
  settle();
  auto* dialog = page.findChild<QDialog*>(QStringLiteral("mcp_import_dialog"));
  auto* text = dialog->findChild<QPlainTextEdit*>(QStringLiteral("mcp_import_text"));
  auto* submit = dialog->findChild<QPushButton*>(QStringLiteral("mcp_import_submit"));
  auto* error = dialog->findChild<QLabel*>(QStringLiteral("mcp_import_error"));
  // Valid JSON, but its root is an array, so the reader refuses it. The error is read straight
  // after the click without settle(), so the dialog has to report it synchronously.
  text->setPlainText(QStringLiteral("[1, 2]"));
  submit->click();
  EXPECT_EQ(error->text(), QString::fromUtf8("JSON 格式无效"));
  // This document is well formed, but its one server is sse without a url and is skipped. The
  // empty result gets a message of its own, distinct from the format error.
  text->setPlainText(QStringLiteral(R"({"mcpServers": {"x": {"type": "sse"}}})"));
  submit->click();
  EXPECT_EQ(error->text(), QString::fromUtf8("未找到服务器配置"));
  EXPECT_FALSE(mcp.calls.contains(QStringLiteral("addMCPServer")));
}

}  // namespace
}  // namespace features::llm
