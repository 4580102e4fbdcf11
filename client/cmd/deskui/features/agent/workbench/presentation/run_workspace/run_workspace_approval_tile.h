#pragma once

// One pending run approval in the panel: what is to be approved, the decisions its type allows
// (none when its evidence does not bind it), the questions it asks, the per-run automatic approval
// and the countdown until the host answers a question by itself. The countdown runs only while
// the tile is on screen.

#include "core/async/clock.h"
#include "core/state/consumer.h"
#include "features/agent/domain/models/run_approval.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <optional>

class QPushButton;
class QWidget;

namespace features::agent::run_workspace {

class RunWorkspaceTile;
enum class ApprovalActionSet;

class RunWorkspaceApprovalTile final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit RunWorkspaceApprovalTile(RunApproval approval, QWidget* parent = nullptr);
  // Typed secrets leave only in a sent answer.
  ~RunWorkspaceApprovalTile() override;

  // A newer record of the same or another approval; the held input stays.
  void setApproval(RunApproval approval);
  [[nodiscard]] const RunApproval& approval() const { return approval_; }
  [[nodiscard]] RunWorkspaceTile* tile() const { return tile_; }
  [[nodiscard]] bool isBusy() const { return busy_; }
  [[nodiscard]] bool countdownRunning() const { return timer_.isActive(); }

  // The operations behind the buttons, for the buttons and tests alike.
  QCoro::Task<> resolve(RunApprovalDecision decision);
  QCoro::Task<> enableAutoApproval();
  QCoro::Task<> answerUserQuestion();
  QCoro::Task<> openAuthenticationUrl();

 protected:
  void updateView() override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QCoro::Task<> resolveAs(RunApprovalDecision decision, bool automatic);
  void resetAutoResolutionTimer();
  void tick();
  void reloadRunState();
  void rebuildActions(ApprovalActionSet set);
  void refreshActions();
  QWidget* questionField(const UserQuestionItem& question);
  QWidget* textFieldFor(const UserQuestionItem& question);
  [[nodiscard]] QString fieldText(const QString& questionId) const;
  void clearSecretFields();
  void maybeAutoApprove(bool autoApproveRun);

  RunApproval approval_;
  RunWorkspaceTile* tile_ = nullptr;
  bool busy_ = false;
  bool autoScheduled_ = false;
  bool resolved_ = false;
  // The record an automatic approval last failed on: no automatic attempt repeats until the
  // record changes, so a refusal cannot turn into a loop of requests.
  std::optional<RunApproval> autoFailedOn_;
  QHash<QString, QSet<QString>> selections_;
  QHash<QString, bool> yesNo_;
  QHash<QString, QPointer<QWidget>> fields_;
  core::async::Timer timer_;
  core::async::Timer autoTimer_;
  int recordRevision_ = 0;
  // The controls of the current structure, whose states follow every update.
  struct Control {
    QPointer<QPushButton> button;
    bool usable = true;  // false: shown but never pressable (a quote not covered)
  };
  struct Chip {
    QPointer<QPushButton> button;
    QString questionId;
    QString label;
    std::optional<bool> yes;  // a yes/no chip; none for an option
  };
  QList<Control> controls_;
  QList<Chip> chips_;
  QDateTime clock_;
  bool everShown_ = false;
  // What the controls were last built from.
  QString actionsBuiltFor_;
};

}  // namespace features::agent::run_workspace
