/*
 * Translates wire failures into the client's failure values, folding origins and actions without a
 * counterpart here into fixed fallbacks. Both public functions apply the same code rule.
 */
#include "features/agent/data/services/runtime/stream_failure_mapper.h"

namespace features::agent {

namespace {

namespace pb = ::vantrel::facade::llm;

// Other codes pass unchanged: 2 stays 2.
PublicErrorCode publicCode(int code) { return code == 0 || code == 1 ? kInternalErrorCode : code; }

// Takes an int, so that a wire number without a case here still gets an answer: orchestration.
AgentFailureOrigin originOf(int origin) {
  switch (origin) {
    case pb::AGENT_FAILURE_ORIGIN_MODEL_PROVIDER: return AgentFailureOrigin::modelProvider;
    case pb::AGENT_FAILURE_ORIGIN_NETWORK: return AgentFailureOrigin::network;
    case pb::AGENT_FAILURE_ORIGIN_HOST_STORAGE: return AgentFailureOrigin::hostStorage;
    case pb::AGENT_FAILURE_ORIGIN_TOOL_SOURCE: return AgentFailureOrigin::toolSource;
    case pb::AGENT_FAILURE_ORIGIN_CONFIGURATION: return AgentFailureOrigin::configuration;
    default: return AgentFailureOrigin::orchestration;
  }
}

// The fallback is deliberately distinct from retryRun, so an action without a case here can't end
// up retryable.
AgentRecoveryAction actionOf(int action) {
  switch (action) {
    case pb::AGENT_RECOVERY_ACTION_RETRY_RUN: return AgentRecoveryAction::retryRun;
    case pb::AGENT_RECOVERY_ACTION_CHECK_PROVIDER_SETTINGS: return AgentRecoveryAction::checkProviderSettings;
    case pb::AGENT_RECOVERY_ACTION_UPDATE_CREDENTIALS: return AgentRecoveryAction::updateCredentials;
    case pb::AGENT_RECOVERY_ACTION_CHECK_PERMISSIONS: return AgentRecoveryAction::checkPermissions;
    case pb::AGENT_RECOVERY_ACTION_CHECK_NETWORK: return AgentRecoveryAction::checkNetwork;
    case pb::AGENT_RECOVERY_ACTION_FREE_STORAGE: return AgentRecoveryAction::freeStorage;
    case pb::AGENT_RECOVERY_ACTION_CHECK_TOOL_SETTINGS: return AgentRecoveryAction::checkToolSettings;
    case pb::AGENT_RECOVERY_ACTION_RESTART_NODE_AGENT: return AgentRecoveryAction::restartNodeAgent;
    default: return AgentRecoveryAction::contactSupport;
  }
}

}  // namespace

std::optional<AgentFailureInfo> mapStreamFailure(const pb::AgentFailure& failure, bool present) {
  // Has to come first: an absent failure reads as code 0, which would turn into an internal error
  // that nobody reported.
  if (!present) {
    return std::nullopt;
  }
  AgentFailureInfo info;
  info.code = publicCode(failure.code());
  info.origin = originOf(failure.origin());
  info.recoveryAction = actionOf(failure.recovery_action());
  // Reads the mapped action, so it must follow the line above. A failure flagged retryable whose
  // action is to check the network still gives false.
  info.retryable = failure.retryable_without_changes() && info.recoveryAction == AgentRecoveryAction::retryRun;
  return info;
}

std::optional<PublicErrorCode> mapStreamFailureCode(const ::vantrel::client::common::Error& error, bool present) {
  if (!present) {
    return std::nullopt;
  }
  return publicCode(error.code());
}

}  // namespace features::agent
