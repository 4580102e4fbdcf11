#pragma once

// The first item of the status bar: the connection indicator while the link is down or nobody
// is signed in, the recovery state of the signed-in profile otherwise.

#include "core/connection/node_agent_connection_state.h"
#include "core/state/consumer.h"
#include "features/shell/bars/connection_status_indicator.h"

class QLabel;

namespace features::shell {

class ShellRecoveryStatus final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  ShellRecoveryStatus(bool extended, const core::connection::NodeAgentConnectionState& state,
                      ConnectionStatusIndicator::RetryAction onRetry = {}, QWidget* parent = nullptr);

  void setExtended(bool extended);
  void setState(const core::connection::NodeAgentConnectionState& state);

  // The connection indicator when it is the one on show, else null.
  [[nodiscard]] ConnectionStatusIndicator* connectionIndicator() const;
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
  QWidget* recovery_ = nullptr;
  QLabel* recoveryIcon_ = nullptr;
  QLabel* recoveryText_ = nullptr;
  bool showsRecovery_ = false;
};

}  // namespace features::shell
