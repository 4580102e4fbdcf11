#pragma once

// Creates a goal or edits one: objective, criteria, priority, constraints, permission profile,
// deadline, the five budget limits and, for an existing goal, unattended continuation. The
// dialog only collects; its caller sends the result after it closed.

#include "core/widgets/responsive_dialog.h"
#include "features/agent/domain/models/goal_runtime.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <limits>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace features::agent {

struct GoalEditorResult final {
  QString objective;
  QList<GoalRuntimeCriterion> criteria;
  GoalRuntimeBudget budget;
  bool unattendedContinuationEnabled = false;
  GoalRuntimePriority priority = GoalRuntimePriority::normal;
  QList<GoalRuntimeConstraint> constraints;
  std::optional<QDateTime> deadline;  // UTC
  GoalPermissionProfile permissionProfile;
};

// One item per line feed, each trimmed, blank lines dropped.
[[nodiscard]] QStringList goalEditorLines(const QString& text);
// The i-th line keeps the id, verification and verifier of the goal's i-th criterion, so a
// reworded criterion stays the one the system checks; lines past the goal's criteria are new
// user-verified ones. Deleting a line hands the ids below it up by one.
[[nodiscard]] QList<GoalRuntimeCriterion> goalEditorCriteria(const QString& text,
                                                             const QList<GoalRuntimeCriterion>& existing);
// Constraints keep their ids by position too; the one kind and mandatory flag apply to every line.
[[nodiscard]] QList<GoalRuntimeConstraint> goalEditorConstraints(const QString& text,
                                                                 const QList<GoalRuntimeConstraint>& existing,
                                                                 GoalRuntimeConstraintKind kind, bool mandatory);
// A budget text as a limit: surrounding white space ignored; unparsable, negative or out of
// range gives 0 (no limit).
[[nodiscard]] qint64 goalBudgetValue(const QString& text, qint64 max = std::numeric_limits<qint64>::max());

// The date picker's days, in local time: it starts at the chosen deadline or tomorrow, and offers
// today up to 3650 days ahead.
struct GoalDeadlinePickerRange final {
  QDate start;
  QDate first;
  QDate last;
  bool operator==(const GoalDeadlinePickerRange&) const = default;
};
[[nodiscard]] GoalDeadlinePickerRange goalDeadlinePickerRange(const QDateTime& now,
                                                              const std::optional<QDateTime>& deadline);

[[nodiscard]] QString goalPriorityLabel(const QWidget* context, GoalRuntimePriority priority);
[[nodiscard]] QString goalConstraintKindLabel(const QWidget* context, GoalRuntimeConstraintKind kind);
[[nodiscard]] QString goalPermissionLabel(const QWidget* context, GoalPermissionProfileKind kind);

class GoalEditorDialog final : public core::widgets::ResponsiveDialog {
  Q_OBJECT

 public:
  enum Budget { maxTokens, maxCredits, maxDuration, maxRuns, maxNoProgress, budgetCount };

  GoalEditorDialog(QWidget* parent, std::optional<GoalRuntime> goal);
  ~GoalEditorDialog() override;

  [[nodiscard]] bool canSubmit() const;
  void submit();
  [[nodiscard]] std::optional<GoalEditorResult> takeResult();

  // What picking a day in the date picker does: the start of that local day, kept in UTC.
  void setDeadlineDay(const QDate& day);
  void clearDeadline();
  [[nodiscard]] const std::optional<QDateTime>& deadline() const { return deadline_; }

  [[nodiscard]] QLineEdit* objectiveField() const;
  [[nodiscard]] QPlainTextEdit* criteriaField() const;
  [[nodiscard]] QPlainTextEdit* constraintsField() const;
  [[nodiscard]] QLineEdit* budgetField(Budget which) const;
  [[nodiscard]] QComboBox* priorityBox() const;
  [[nodiscard]] QComboBox* constraintKindBox() const;
  [[nodiscard]] QComboBox* permissionBox() const;
  [[nodiscard]] QCheckBox* mandatorySwitch() const;
  // Null in create mode.
  [[nodiscard]] QCheckBox* unattendedSwitch() const;
  [[nodiscard]] QLabel* deadlineLabel() const;
  // Shown while an edited goal's deadline is cleared: the update keeps it.
  [[nodiscard]] QLabel* deadlineKeptNote() const;
  [[nodiscard]] QToolButton* clearDeadlineButton() const;
  [[nodiscard]] QPushButton* submitButton() const;

 protected:
  void done(int result) override;

 private:
  struct Ui;
  GoalEditorDialog(QWidget* parent, std::optional<GoalRuntime> goal, std::unique_ptr<Ui> ui);
  void selectDeadline();
  void refresh();

  std::unique_ptr<Ui> ui_;
  std::optional<GoalRuntime> goal_;
  std::optional<QDateTime> deadline_;
  GoalRuntimePriority priority_ = GoalRuntimePriority::normal;
  GoalRuntimeConstraintKind constraintKind_ = GoalRuntimeConstraintKind::quality;
  GoalPermissionProfileKind permissionKind_ = GoalPermissionProfileKind::standard;
  std::optional<GoalEditorResult> result_;
};

// Create mode without a goal; none when cancelled or dismissed.
QCoro::Task<std::optional<GoalEditorResult>> showGoalEditorDialog(QWidget* context,
                                                                  std::optional<GoalRuntime> goal = std::nullopt);

}  // namespace features::agent
