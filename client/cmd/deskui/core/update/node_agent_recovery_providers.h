#pragma once

// The node agent's recovery as providers: the recovery behind them and the phase it is in.

#include "core/state/state.h"
#include "core/update/node_agent_recovery.h"

namespace core::update {

// The process-wide recovery unless a scope or a test overrides it.
extern const core::state::Provider<NodeAgentRecovery*> nodeAgentRecoveryProvider;

class NodeAgentRecoveryNotifier : public core::state::Notifier<NodeAgentRecoveryPhase> {
 public:
  // Starts from the recovery's current phase and follows every change.
  NodeAgentRecoveryPhase build() override;
};

extern const core::state::NotifierProvider<NodeAgentRecoveryNotifier> nodeAgentRecoveryPhaseProvider;

}  // namespace core::update
