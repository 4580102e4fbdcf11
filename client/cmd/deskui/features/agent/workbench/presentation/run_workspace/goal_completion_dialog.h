#pragma once

// Completing a goal claims that its criteria are met: the dialog asks for an outcome summary and,
// for every criterion, an explicit tick with evidence of its own. It only collects; the goal
// control sends the completion after it closed.

#include "core/widgets/responsive_dialog.h"
#include "features/agent/domain/models/goal_runtime.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <optional>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace features::agent {

// Verified by the system only when its kind is system and the runtime reports it satisfied.
[[nodiscard]] bool goalCriterionSystemVerified(const GoalRuntimeCriterion& criterion);

class GoalCompletionDialog final : public core::widgets::ResponsiveDialog {
  Q_OBJECT

 public:
  GoalCompletionDialog(QWidget* parent, GoalRuntime goal);
  ~GoalCompletionDialog() override;

  // A summary, and for every criterion a tick and evidence; system-verified ones are not exempt.
  [[nodiscard]] bool canSubmit() const;
  void submit();
  [[nodiscard]] std::optional<GoalCompletion> takeResult();

  [[nodiscard]] QPlainTextEdit* summaryField() const { return summary_; }
  [[nodiscard]] const QList<QPlainTextEdit*>& evidenceFields() const { return evidence_; }
  [[nodiscard]] const QList<QCheckBox*>& confirmations() const { return confirmed_; }
  [[nodiscard]] QPushButton* submitButton() const { return ok_; }

 protected:
  void done(int result) override;

 private:
  struct Parts {
    Options options;
    QPlainTextEdit* summary = nullptr;
    QList<QPlainTextEdit*> evidence;
    QList<QCheckBox*> confirmed;
    QPushButton* cancel = nullptr;
    QPushButton* ok = nullptr;
  };
  static Parts buildParts(QWidget* parent, const GoalRuntime& goal);
  GoalCompletionDialog(QWidget* parent, GoalRuntime goal, Parts parts);
  void refresh();

  GoalRuntime goal_;
  QPlainTextEdit* summary_;
  QList<QPlainTextEdit*> evidence_;
  QList<QCheckBox*> confirmed_;
  QPushButton* cancel_;
  QPushButton* ok_;
  std::optional<GoalCompletion> result_;
};

// None when cancelled or dismissed.
QCoro::Task<std::optional<GoalCompletion>> showGoalCompletionDialog(QWidget* context, GoalRuntime goal);

}  // namespace features::agent
