#pragma once

// The revisions of one run's plan: who revised it, why, and how the plan stood after
// reconciliation. Read only; the list is the one runPlanRevisionHistoryProvider keeps per run.

#include "core/state/consumer.h"
#include "features/agent/domain/models/run_plan.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace core::widgets {
class ProgressRing;
template <class Row>
class KeyedRowList;
}  // namespace core::widgets

namespace features::agent {

[[nodiscard]] QString planRevisionSourceLabel(const QWidget* context, RunPlanRevisionSource source);
[[nodiscard]] QString planRevisionAuthorLabel(const QWidget* context, RunPlanRevisionAuthorKind author);
[[nodiscard]] QString planReconciliationLabel(const QWidget* context, RunPlanReconciliationStatus status);

class PlanRevisionTile;

// The dialog's content: follows the revision list of one run.
class PlanRevisionHistoryView final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  PlanRevisionHistoryView(QString runId, QWidget* parent = nullptr);
  ~PlanRevisionHistoryView() override;

 protected:
  void updateView() override;

 private:
  QString runId_;
  QVBoxLayout* column_ = nullptr;
  QLabel* failure_ = nullptr;
  core::widgets::ProgressRing* ring_ = nullptr;
  QLabel* empty_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<PlanRevisionTile>> tiles_;
};

// Completes when the dialog closes.
QCoro::Task<> showRunPlanRevisionDialog(QWidget* context, QString runId);

}  // namespace features::agent
