#pragma once

// The experimental MCP market: the servers the node agent gathered from market sources, installed
// or upgraded only after the user reviewed the plan the node agent prepared, and the latest
// install records. A tab of the MCP centre.

#include "core/state/consumer.h"
#include "features/agent/domain/capabilities/mcp_state.h"
#include "features/agent/settings/presentation/mcp/mcp_market_icons.h"

#include <QCoro/QCoroTask>
#include <QSet>

#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace core::widgets {
template <class Row>
class KeyedRowList;
}

namespace features::agent {

class MCPMarketEntryCard;

[[nodiscard]] bool mcpMarketEntryInstallable(const MCPMarketEntry& entry);
// The server that a successful or idempotent record of the entry names, while it still exists.
[[nodiscard]] std::optional<QString> mcpInstalledServerId(const QString& marketId,
                                                          const QList<MCPInstallAuditRecord>& records,
                                                          const QList<MCPServer>& servers);

class MCPMarketPage final : public core::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit MCPMarketPage(std::shared_ptr<MarketIconCache> icons = std::make_shared<MarketIconCache>(),
                         QWidget* parent = nullptr);
  ~MCPMarketPage() override;
  void reload();
  QCoro::Task<void> install(MCPMarketEntry entry);
  QCoro::Task<void> upgrade(MCPMarketEntry entry, QString serverId);
  QCoro::Task<void> cancelUpgrade(QString marketId);

 protected:
  void attachedToScope() override;
  void updateView() override;

 private:
  void setupList(QWidget* host);

  std::shared_ptr<MarketIconCache> icons_;
  QSet<QString> busy_;
  QSet<QString> installing_;
  std::map<QString, MCPServerUpgradePlan> upgrades_;
  QLabel* title_ = nullptr;
  QLabel* count_ = nullptr;
  QToolButton* refresh_ = nullptr;
  QLineEdit* search_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  QLabel* failure_ = nullptr;
  QFrame* auditCard_ = nullptr;
  QLabel* auditHeading_ = nullptr;
  QLabel* auditTotal_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<QLabel>> auditRows_;
  QFrame* empty_ = nullptr;
  QLabel* emptyText_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<MCPMarketEntryCard>> entries_;
};

}  // namespace features::agent
