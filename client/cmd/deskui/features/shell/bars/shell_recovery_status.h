#pragma once

// The first item of the status bar: the connection indicator while the link is down or nobody
// is signed in, the read-recovery status of the signed-in profile and active space otherwise.

#include "core/connection/node_agent_connection_state.h"
#include "core/state/consumer.h"
#include "features/recovery/domain/recovery_projection.h"
#include "features/shell/bars/connection_status_indicator.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>

class QLabel;
class QPushButton;

namespace features::shell {

// The recovery phase as a tinted pill with its icon, its label when extended, and the action
// button when there is an action. A new phase is announced once, in the frame it first shows.
class RecoveryStatusIndicator final : public QWidget {
  Q_OBJECT

 public:
  using Action = std::function<QCoro::Task<bool>()>;

  RecoveryStatusIndicator(bool extended, recovery::RecoveryShellProjection projection, Action onAction = {},
                          QWidget* parent = nullptr);

  void setExtended(bool extended);
  void setProjection(const recovery::RecoveryShellProjection& projection, Action onAction);

  [[nodiscard]] const recovery::RecoveryShellProjection& projection() const { return projection_; }
  [[nodiscard]] QString label() const;
  // The action button on show, else null.
  [[nodiscard]] QPushButton* actionButton() const;
  [[nodiscard]] bool announcesStatusChanges() const { return announce_; }
  [[nodiscard]] bool busy() const { return busy_; }
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  void scheduleAnnouncementClear();
  QCoro::Task<> runAction();

  bool extended_;
  recovery::RecoveryShellProjection projection_;
  Action onAction_;
  recovery::RecoveryShellPhase presentedPhase_;
  bool announce_ = false;
  bool clearScheduled_ = false;
  bool busy_ = false;
  QLabel* icon_ = nullptr;
  QLabel* text_ = nullptr;
  QPushButton* button_ = nullptr;
};

[[nodiscard]] QString recoveryPhaseLabel(const QWidget* context, recovery::RecoveryShellPhase phase);
// What a fault domain is to a user ("LAN", "relay network").
[[nodiscard]] QString recoveryDomainLabel(const QWidget* context, recovery::RecoveryFaultDomain domain);

class ShellRecoveryStatus final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  ShellRecoveryStatus(bool extended, const core::connection::NodeAgentConnectionState& state,
                      ConnectionStatusIndicator::RetryAction onRetry = {}, QWidget* parent = nullptr);

  void setExtended(bool extended);
  void setState(const core::connection::NodeAgentConnectionState& state);

  // The connection indicator when it is the one on show, else null.
  [[nodiscard]] ConnectionStatusIndicator* connectionIndicator() const;
  // The recovery pill when it is the one on show, else null.
  [[nodiscard]] RecoveryStatusIndicator* recoveryIndicator() const;
  [[nodiscard]] bool showsRecoveryStatus() const { return showsRecovery_; }

 protected:
  void updateView() override;

 private:
  void rebuildIndicator(bool withRetry);

  bool extended_;
  core::connection::NodeAgentConnectionState state_;
  ConnectionStatusIndicator::RetryAction onRetry_;
  ConnectionStatusIndicator* indicator_ = nullptr;
  bool indicatorHasRetry_ = false;
  RecoveryStatusIndicator* recovery_ = nullptr;
  bool showsRecovery_ = false;
};

}  // namespace features::shell
