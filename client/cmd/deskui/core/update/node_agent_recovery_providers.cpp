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
