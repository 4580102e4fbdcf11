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
#include <QPointer>
#include <QString>

#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace features::agent {

// Whose words the plan is shown in: the MCP market's own review, or the review of a skill's
// missing MCP server, which names trust, transport, runtime and the download its own way.
enum class MCPInstallPlanWording { marketSettings, skillDependency };

struct MCPInstallPlanRow final {
  QString icon;
  QString labelKey;
  QString label;  // fallback
  QString value;
  bool operator==(const MCPInstallPlanRow&) const = default;
};

// The rows the dialog shows, in order; texts are the fallbacks of their keys.
[[nodiscard]] QList<MCPInstallPlanRow> mcpInstallPlanRows(
    const MCPServerInstallPlan& plan, const QWidget* context = nullptr,
    MCPInstallPlanWording wording = MCPInstallPlanWording::marketSettings);
// Consent given and every required secret non-blank; optional ones may stay empty.
[[nodiscard]] bool mcpInstallConfirmEnabled(const MCPServerInstallPlan& plan, const QMap<QString, QString>& typed,
                                            bool consent);

class MCPInstallPlanDialog final : public core::widgets::ResponsiveDialog {
  Q_OBJECT

 public:
  MCPInstallPlanDialog(QWidget* parent, MCPServerInstallPlan plan,
                       MCPInstallPlanWording wording = MCPInstallPlanWording::marketSettings);
  ~MCPInstallPlanDialog() override;

  void approve();
  [[nodiscard]] std::optional<QList<MCPInstallSecretInput>> takeResult();
  [[nodiscard]] QPushButton* approveButton() const { return approve_; }
  [[nodiscard]] QCheckBox* consentBox() const { return consent_; }

 protected:
  void done(int result) override;

 private:
  void follow();
  void clearSecrets();
  [[nodiscard]] QMap<QString, QString> typed() const;

  MCPServerInstallPlan plan_;
  // A field per entry with its key, in plan order; fields of one key hold one text.
  QList<std::pair<QString, QPointer<QLineEdit>>> secrets_;
  QCheckBox* consent_ = nullptr;
  QPushButton* approve_ = nullptr;
  std::optional<QList<MCPInstallSecretInput>> result_;
};

// A click outside does not close it.
QCoro::Task<std::optional<QList<MCPInstallSecretInput>>> showMCPInstallPlanDialog(QWidget* context,
                                                                                 MCPServerInstallPlan plan);
// The same review in the words of a skill's missing MCP server.
QCoro::Task<std::optional<QList<MCPInstallSecretInput>>> showSkillDependencyInstallPlanDialog(
    QWidget* context, MCPServerInstallPlan plan);

}  // namespace features::agent
