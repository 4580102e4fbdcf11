#pragma once

#include <functional>

// The MCP centre: the MCP servers the node agent connects to, with adding, editing, importing
// from a pasted "mcpServers" document (listed and confirmed before anything is added) and
// deleting after the skills that depend on a server were shown; and the switches of single
// tools. The lists are the MCP state holders'; the page keeps nothing of its own.

#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"
#include "core/widgets/settings_page_parts.h"
#include "features/agent/domain/capabilities/mcp_state.h"
#include "features/agent/settings/presentation/mcp/mcp_import.h"

#include <QCoro/QCoroTask>

#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QVBoxLayout;

namespace core::widgets {
class StoreBoundSwitch;
template <class Row>
class KeyedRowList;
}

namespace features::agent {

class MCPServerCard;
class MCPToolRow;

class MCPSettingsPage final : public core::state::ConsumerWidget {
  Q_OBJECT
 public:
  // With experimental features on, the market is a third tab.
  explicit MCPSettingsPage(bool showExperimentalMarket = false, QWidget* parent = nullptr);
  ~MCPSettingsPage() override;

  void refresh();
  // Switches one server on the list as read; a failure is posted.
  QCoro::Task<void> setServerEnabled(MCPServer server, bool enabled);
  QCoro::Task<void> refreshServerTools(QString serverId);
  QCoro::Task<void> removeServer(MCPServer server);
  // Adds the servers one after the other; answers how many were added.
  QCoro::Task<int> addParsedServers(QList<ParsedMCPServer> servers);
  void showImportDialog();
  void showServerDialog(const std::optional<MCPServer>& server);
  // Saves the shown configuration with one field changed; a failure is posted.
  // One change, built by the state holder on what the user set last.
  QCoro::Task<void> saveWebSearch(std::function<WebSearchConfig(const WebSearchConfig&)> change, bool withKey = false);
  // Switches one tool; a failure is posted.
  QCoro::Task<void> setToolEnabled(QString toolId, bool enabled);
  // What the stores show of a server's, a tool's and web search's switch (wanted while written).
  [[nodiscard]] bool serverShownEnabled(const QString& serverId);
  [[nodiscard]] bool toolShownEnabled(const QString& toolId);
  [[nodiscard]] bool webSearchShownEnabled();

 protected:
  void attachedToScope() override;
  void updateView() override;

 private:
  // What a section shows besides its rows.
  struct Section {
    QLabel* title = nullptr;
    QWidget* spinner = nullptr;
    QLabel* message = nullptr;
  };

  void publish(MCPFeatureFailure failure);
  void setupServers(QWidget* host);
  void setupTools(QWidget* host);
  void setupWebSearch(QWidget* host);
  Section section(QWidget* host, QVBoxLayout* column);
  void showServers(const MCPServersState& state, const std::optional<core::i18n::I18nService>& table);
  void showTools(const MCPToolsState& state, const std::optional<core::i18n::I18nService>& table);
  void showWebSearch(const WebSearchConfigState& state, const std::optional<core::i18n::I18nService>& table);
  // The key and custom endpoint fields, which exist only for the engines that use them.
  void buildEngineFields(bool key, bool custom);
  void showEngineFields(const WebSearchConfig& config, const std::optional<core::i18n::I18nService>& table);
  void showKeyShown();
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

  Section serversSection_;
  QFrame* noServers_ = nullptr;
  QLabel* noServersText_ = nullptr;
  QWidget* serverRowsHost_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<MCPServerCard>> serverCards_;
  core::widgets::settings_parts::FocusReturn serversFocus_;
  Section toolsSection_;
  QWidget* toolsRowsHost_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<MCPToolRow>> toolRows_;
  core::widgets::settings_parts::FocusReturn toolsFocus_;
  core::widgets::settings_parts::FocusReturn webFocus_;

  Section webSection_;
  WebSearchConfig webConfig_;
  std::optional<WebSearchConfig> shownConfig_;
  QFrame* webCard_ = nullptr;
  QCheckBox* webEnabled_ = nullptr;
  core::widgets::StoreBoundSwitch* webEnabledBound_ = nullptr;
  QLabel* webSubtitle_ = nullptr;
  QLabel* engineLabel_ = nullptr;
  QComboBox* engine_ = nullptr;
  QVBoxLayout* engineFields_ = nullptr;
  int engineFieldsMode_ = -1;
  QLabel* keyLabel_ = nullptr;
  QLineEdit* key_ = nullptr;
  QToolButton* eye_ = nullptr;
  QLabel* urlLabel_ = nullptr;
  QLineEdit* url_ = nullptr;
  QLabel* methodLabel_ = nullptr;
  QComboBox* method_ = nullptr;
  QLabel* resultsLabel_ = nullptr;
  QComboBox* results_ = nullptr;
};

// The failure's text key ("settings.mcp.failure.load_servers").
[[nodiscard]] QString mcpFailureMessageKey(MCPFeatureFailure failure);

}  // namespace features::agent
