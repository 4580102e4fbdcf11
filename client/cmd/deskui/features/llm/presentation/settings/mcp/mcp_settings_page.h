#pragma once

// The MCP centre: the MCP servers the node agent connects to, with adding, editing, importing
// from a pasted "mcpServers" document (listed and confirmed before anything is added) and
// deleting after the skills that depend on a server were shown; and the switches of single
// tools. The lists are the MCP state holders'; the page keeps nothing of its own.

#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"
#include "features/llm/domain/capabilities/mcp_state.h"
#include "features/llm/presentation/settings/mcp/mcp_import.h"

#include <QCoro/QCoroTask>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QVBoxLayout;

namespace features::llm {

class MCPSettingsPage final : public core::state::ConsumerWidget {
  Q_OBJECT
 public:
  // With experimental features on, the market is a third tab.
  explicit MCPSettingsPage(bool showExperimentalMarket = false, QWidget* parent = nullptr);

  void refresh();
  QCoro::Task<void> setServerEnabled(MCPServer server, bool enabled);
  QCoro::Task<void> refreshServerTools(QString serverId);
  QCoro::Task<void> removeServer(MCPServer server);
  // Adds the servers one after the other; answers how many were added.
  QCoro::Task<int> addParsedServers(QList<ParsedMCPServer> servers);
  void showImportDialog();
  void showServerDialog(const std::optional<MCPServer>& server);
  // Saves the shown configuration with one field changed; a failure is posted.
  QCoro::Task<void> saveWebSearch(WebSearchConfig config);

 protected:
  void attachedToScope() override;
  void updateView() override;

 private:
  void publish(MCPFeatureFailure failure);
  QWidget* serverCard(QWidget* host, const MCPServer& server);
  void buildWebSearch(QWidget* host, const WebSearchConfigState& state, const std::optional<core::i18n::I18nService>& table);
  bool showKey_ = false;

  QLabel* title_ = nullptr;
  QToolButton* refresh_ = nullptr;
  QTabBar* tabs_ = nullptr;
  QStackedWidget* tabPages_ = nullptr;
  QVBoxLayout* servers_ = nullptr;
  QVBoxLayout* tools_ = nullptr;
  QPushButton* import_ = nullptr;
  QPushButton* add_ = nullptr;
  bool market_ = false;
};

// The failure's text key ("settings.mcp.failure.load_servers").
[[nodiscard]] QString mcpFailureMessageKey(MCPFeatureFailure failure);

}  // namespace features::llm
