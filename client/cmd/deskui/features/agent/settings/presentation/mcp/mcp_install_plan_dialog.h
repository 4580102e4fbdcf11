#pragma once

// The review of an MCP server install (or upgrade) plan before anything is sent: where the server
// comes from and how far that source is trusted, how it starts or is reached, what it may touch,
// what it downloads, the risks its source declares, its tools and the credentials it needs.
// Confirming needs the consent box and every required credential; it closes with one secret input
// per credential, exactly as typed. Cancelling closes with nothing. Typed secrets are wiped when
// the dialog closes.

#include "core/widgets/responsive_dialog.h"
#include "features/agent/domain/capabilities/mcp_models.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace features::agent {

struct MCPInstallPlanRow final {
  QString icon;
  QString labelKey;
  QString label;  // fallback
  QString value;
  bool operator==(const MCPInstallPlanRow&) const = default;
};

// The rows the dialog shows, in order; texts are the fallbacks of their keys.
[[nodiscard]] QList<MCPInstallPlanRow> mcpInstallPlanRows(const MCPServerInstallPlan& plan,
                                                         const QWidget* context = nullptr);
// Consent given and every required secret non-blank; optional ones may stay empty.
[[nodiscard]] bool mcpInstallConfirmEnabled(const MCPServerInstallPlan& plan, const QMap<QString, QString>& typed,
                                            bool consent);

class MCPInstallPlanDialog final : public core::widgets::ResponsiveDialog {
  Q_OBJECT

 public:
  MCPInstallPlanDialog(QWidget* parent, MCPServerInstallPlan plan);
  ~MCPInstallPlanDialog() override;

  void approve();
  [[nodiscard]] std::optional<QList<MCPInstallSecretInput>> takeResult();
  [[nodiscard]] QPushButton* approveButton() const { return approve_; }
  [[nodiscard]] QCheckBox* consentBox() const { return consent_; }

 protected:
  void done(int result) override;

 private:
  void follow();
  [[nodiscard]] QMap<QString, QString> typed() const;

  MCPServerInstallPlan plan_;
  // One field per key; two secrets with the same key share it.
  QMap<QString, QLineEdit*> secrets_;
  QCheckBox* consent_ = nullptr;
  QPushButton* approve_ = nullptr;
  std::optional<QList<MCPInstallSecretInput>> result_;
};

// A click outside does not close it.
QCoro::Task<std::optional<QList<MCPInstallSecretInput>>> showMCPInstallPlanDialog(QWidget* context,
                                                                                 MCPServerInstallPlan plan);

}  // namespace features::agent
