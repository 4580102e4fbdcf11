#pragma once

// The two decisions a peer download needs from the user: the lawful-use declaration before a new
// transfer, and the explicit approval the node agent may ask for while one runs. Both only return
// the answer; the caller talks to the node agent.

#include "features/agent/workbench/domain/gateways/reference_download_gateway.h"

#include <QCoro/QCoroTask>
#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace features::agent::conversation {

class LawfulUseDialog final : public QDialog {
 public:
  LawfulUseDialog(const QString& fileName, QWidget* parent);
  // Null until the user approved; then the declaration with the time of approval.
  [[nodiscard]] const std::optional<LawfulUseDeclaration>& declaration() const { return declaration_; }
  [[nodiscard]] QComboBox* basis() const { return basis_; }
  [[nodiscard]] const QList<QCheckBox*>& confirmations() const { return checks_; }
  [[nodiscard]] QPushButton* approveButton() const { return approve_; }

 private:
  void updateApprove();

  QComboBox* basis_ = nullptr;
  QList<QCheckBox*> checks_;
  QPushButton* approve_ = nullptr;
  std::optional<LawfulUseDeclaration> declaration_;
};

class TransferApprovalDialog final : public QDialog {
 public:
  TransferApprovalDialog(const QString& fileName, const TransferApprovalRequest& request, QWidget* parent);
  // Denied unless the user approved.
  [[nodiscard]] TransferApprovalChoice choice() const { return choice_; }
  [[nodiscard]] QCheckBox* acknowledgement() const { return acknowledgement_; }
  [[nodiscard]] QPushButton* approveButton() const { return approve_; }
  [[nodiscard]] QPushButton* denyButton() const { return deny_; }

 private:
  QCheckBox* acknowledgement_ = nullptr;
  QPushButton* approve_ = nullptr;
  QPushButton* deny_ = nullptr;
  TransferApprovalChoice choice_;
};

[[nodiscard]] QString transferRouteLabel(const QWidget* context, TransferRoute route);

QCoro::Task<std::optional<LawfulUseDeclaration>> showP2PFileLawfulUseDialog(QWidget* context, QString fileName);
QCoro::Task<TransferApprovalChoice> showP2PFileApprovalDialog(QWidget* context, QString fileName,
                                                              TransferApprovalRequest request);

}  // namespace features::agent::conversation
