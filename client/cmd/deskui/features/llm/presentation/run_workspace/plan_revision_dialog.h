#pragma once

// The revisions of one run's plan: who revised it, why, and how the plan stood after
// reconciliation. Read only; the list is the one runPlanRevisionHistoryProvider keeps per run.

#include "core/state/consumer.h"
#include "features/llm/domain/models/run_plan.h"

#include <QCoro/QCoroTask>
#include <QString>

class QVBoxLayout;

namespace features::llm {

[[nodiscard]] QString planRevisionSourceLabel(const QWidget* context, RunPlanRevisionSource source);
[[nodiscard]] QString planRevisionAuthorLabel(const QWidget* context, RunPlanRevisionAuthorKind author);
[[nodiscard]] QString planReconciliationLabel(const QWidget* context, RunPlanReconciliationStatus status);

// The dialog's content: follows the revision list of one run.
class PlanRevisionHistoryView final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  PlanRevisionHistoryView(QString runId, QWidget* parent = nullptr);

 protected:
  void updateView() override;

 private:
  QString runId_;
  QVBoxLayout* column_ = nullptr;
};

// Completes when the dialog closes.
QCoro::Task<> showRunPlanRevisionDialog(QWidget* context, QString runId);

}  // namespace features::llm
