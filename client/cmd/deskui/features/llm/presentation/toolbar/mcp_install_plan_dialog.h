#pragma once

// The review of an MCP server install plan: what will be installed, from where, what it may do,
// and the secrets it needs. Approving closes with one secret input per required secret (an empty
// value for one left blank); cancelling closes with nothing.

#include "core/widgets/responsive_dialog.h"
#include "features/llm/domain/capabilities/mcp_models.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <optional>

class QLineEdit;
class QPushButton;

namespace features::llm {

class MCPInstallPlanDialog final : public core::widgets::ResponsiveDialog {
  Q_OBJECT

 public:
  MCPInstallPlanDialog(QWidget* parent, MCPServerInstallPlan plan);
  ~MCPInstallPlanDialog() override;

  void approve();
  [[nodiscard]] std::optional<QList<MCPInstallSecretInput>> takeResult();
  [[nodiscard]] QPushButton* approveButton() const { return approve_; }

 protected:
  void done(int result) override;

 private:
  MCPServerInstallPlan plan_;
  QList<QLineEdit*> secrets_;
  QPushButton* approve_ = nullptr;
  std::optional<QList<MCPInstallSecretInput>> result_;
};

// A click outside does not close it.
QCoro::Task<std::optional<QList<MCPInstallSecretInput>>> showMCPInstallPlanDialog(QWidget* context,
                                                                                 MCPServerInstallPlan plan);

}  // namespace features::llm
