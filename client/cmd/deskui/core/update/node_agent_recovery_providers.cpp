#include "core/update/node_agent_recovery_providers.h"

#include <memory>

namespace core::update {

NodeAgentRecoveryPhase NodeAgentRecoveryNotifier::build() {
  auto* recovery = ref().watch(nodeAgentRecoveryProvider);
  // Ended with this build, so a rebuild never leaves an earlier subscription behind.
  auto subscription = std::make_shared<core::async::Subscription>(
      recovery->phaseStream().listen([this](const NodeAgentRecoveryPhase& phase) { setState(phase); }));
  ref().onDispose([subscription] { subscription->cancel(); });
  return recovery->phase();
}

}  // namespace core::update

namespace core::update {

const core::state::Provider<NodeAgentRecovery*> nodeAgentRecoveryProvider(
    [](core::state::Ref&) { return &NodeAgentRecovery::instance(); }, {.name = "nodeAgentRecoveryProvider"});

const core::state::NotifierProvider<NodeAgentRecoveryNotifier> nodeAgentRecoveryPhaseProvider(
    {.name = "nodeAgentRecoveryPhaseProvider"});

}  // namespace core::update
