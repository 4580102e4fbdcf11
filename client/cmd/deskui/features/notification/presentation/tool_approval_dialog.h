#pragma once

// The modal dialog in which the user approves or rejects one pending approval of an agent run:
// what will run, its risk and reasons, the resources it touches, the advisory review and who
// asked. Approve stays off unless the host's metadata is complete; after 120 s without an answer
// the dialog rejects by itself. One answer at a time: once one is being sent both buttons stay
// off until it has settled, and the countdown has stopped for good.
//
// It opens without the user asking, over whatever they are typing: no action has the first
// focus and none is the default, so a key meant elsewhere (Space, Enter) answers nothing. It
// finishes Accepted once an answer was sent; closed without one (Escape) it finishes Rejected and
// the approval still waits for an answer.

#include "core/async/clock.h"
#include "core/state/container.h"
#include "core/widgets/responsive_dialog.h"
#include "features/notification/domain/approval_models.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace core::widgets {
class BusyButton;
}

namespace features::notification {

class ToolApprovalDialog final : public core::widgets::ResponsiveDialog {
  Q_OBJECT

 public:
  static constexpr int kCountdownSeconds = 120;
  static constexpr std::chrono::seconds kRespondLimit{20};

  // Sends one answer; whether the node agent accepted it. Throws on failure.
  using Responder = std::function<QCoro::Task<bool>(QString approvalId, bool approved, bool remember, QString spaceId)>;

  // Without a responder the answer goes through the notification list of the context's scope.
  ToolApprovalDialog(QWidget* context, ApprovalEvent event, Responder responder = {});
  ~ToolApprovalDialog() override;

  [[nodiscard]] const ApprovalEvent& event() const { return event_; }
  [[nodiscard]] int remainingSeconds() const { return remainingSeconds_; }
  [[nodiscard]] bool isSubmitting() const { return submitting_; }
  [[nodiscard]] const std::optional<QString>& errorText() const { return errorText_; }
  [[nodiscard]] QPushButton* approveButton() const;
  [[nodiscard]] QPushButton* rejectButton() const { return reject_; }
  [[nodiscard]] QCheckBox* trustPatternBox() const { return trust_; }

  void respond(bool approved);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct Parts;
  ToolApprovalDialog(QWidget* context, ApprovalEvent event, Responder responder, std::shared_ptr<Parts> parts);
  static Options dialogOptions(QWidget* context, const ApprovalEvent& event, Parts& parts);

  QCoro::Task<void> send(bool approved, bool remember);
  void tick();
  void render();
  // Its node agent still the one App follows; otherwise the dialog closes unanswered.
  bool nodeAgentStays();

  ApprovalEvent event_;
  Responder responder_;
  bool approvable_ = false;
  int remainingSeconds_ = kCountdownSeconds;
  bool submitting_ = false;
  bool answerStarted_ = false;
  std::optional<QString> errorText_;
  core::async::Timer countdown_;
  // Closes the dialog the moment the node agent that raised the approval is gone.
  std::shared_ptr<core::state::ProviderSubscription> nodeAgentWatch_;
  QPushButton* reject_ = nullptr;
  core::widgets::BusyButton* approve_ = nullptr;
  QCheckBox* trust_ = nullptr;
  QLabel* countdownLabel_ = nullptr;
  QLabel* errorLabel_ = nullptr;
};

}  // namespace features::notification
