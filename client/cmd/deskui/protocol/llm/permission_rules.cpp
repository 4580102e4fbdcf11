/*
 * Evaluates agent permission rules and sums them up for speech features. An access is looked up by
 * comparing encoded bytes, and the decisions found are turned into ranks so that several can be
 * combined with min and max, then turned back. Whatever is missing or unclear ends as deny in
 * these summaries. The remaining functions build or check the small messages around the rules, and
 * none of them keeps state.
 */
#include "protocol/llm/permission_rules.h"

#include "core/utils/text_rules.h"
#include "protocol/common/wire.h"
#include "protocol/llm/wire_bytes.h"

#include <algorithm>

namespace protocol::llm {

namespace {

// Unspecified and unknown decisions rank with deny: an unclear rule grants nothing.
int permissiveness(pb::AgentPermissionDecision decision) {
  // A higher rank allows more. The summaries rely on this order when they take the minimum or
  // maximum.
  switch (decision) {
    case pb::AGENT_PERMISSION_DECISION_ALLOW: return 2;
    case pb::AGENT_PERMISSION_DECISION_ASK: return 1;
    default: return 0;
  }
}

// Reverses the ranking, except that unspecified and unknown decisions come back as deny, so a
// summary made from rules holds only allow, ask or deny.
pb::AgentPermissionDecision fromPermissiveness(int rank) {
  switch (rank) {
    case 2: return pb::AGENT_PERMISSION_DECISION_ALLOW;
    case 1: return pb::AGENT_PERMISSION_DECISION_ASK;
    default: return pb::AGENT_PERMISSION_DECISION_DENY;
  }
}

}  // namespace

bool isValidPermissionProfileRef(const pb::AgentPermissionProfileRef& ref) {
  switch (ref.profile_case()) {
    case pb::AgentPermissionProfileRef::kBuiltIn:
      return ref.built_in() != pb::AGENT_BUILT_IN_PERMISSION_PROFILE_UNSPECIFIED;
    case pb::AgentPermissionProfileRef::kConfiguredProfileId:
      return !core::utils::isBlank(fromStd(ref.configured_profile_id()));
    default:
      return false;
  }
}

pb::AgentPermissionProfileRef makePermissionProfileRef(std::optional<pb::AgentBuiltInPermissionProfile> builtIn,
                                                       std::optional<QString> configuredProfileId) {
  pb::AgentPermissionProfileRef ref;
  if (builtIn) ref.set_built_in(*builtIn);
  if (configuredProfileId) ref.set_configured_profile_id(toStd(*configuredProfileId));
  return ref;
}

pb::AgentPermissionRule makePermissionRule(const pb::AgentResourceAccess& access, pb::AgentPermissionDecision decision) {
  pb::AgentPermissionRule rule;
  *rule.mutable_access() = access;
  rule.set_decision(decision);
  return rule;
}

// There are no wildcards: a knowledge access without a knowledge base id does not equal one that
// names "kb-1".
bool accessesEqual(const pb::AgentResourceAccess& a, const pb::AgentResourceAccess& b) { return protocol::common::sameEncoding(a, b); }

// Walks from the end, so the first hit is the last matching rule and later rules override earlier
// ones. The decision is returned as stored: an unspecified one also ends the search, and
// permissiveness later ranks it as deny.
pb::AgentPermissionDecision evaluateAccess(const Rules& rules, const pb::AgentResourceAccess& access) {
  // A kind of access this client does not know also parses as not set, so it is denied here before
  // any rule is looked at.
  if (access.resource_case() == pb::AgentResourceAccess::RESOURCE_NOT_SET) {
    return pb::AGENT_PERMISSION_DECISION_DENY;
  }
  // Encoded once, outside the loop, since each rule is compared with the same bytes.
  const QByteArray wanted = protocol::common::deterministicBytes(access);
  for (auto it = rules.rbegin(); it != rules.rend(); ++it) {
    if (!it->has_access() || it->access().resource_case() == pb::AgentResourceAccess::RESOURCE_NOT_SET) continue;
    if (protocol::common::deterministicBytes(it->access()) == wanted) return it->decision();
  }
  return pb::AGENT_PERMISSION_DECISION_DENY;
}

SpeechPermissionSummary speechSummaryForBuiltIn(pb::AgentBuiltInPermissionProfile profile) {
  // The values are given as recognition first, then synthesis.
  switch (profile) {
    case pb::AGENT_BUILT_IN_PERMISSION_PROFILE_RESTRICTED:
      return {pb::AGENT_PERMISSION_DECISION_DENY, pb::AGENT_PERMISSION_DECISION_ASK};
    case pb::AGENT_BUILT_IN_PERMISSION_PROFILE_AUTONOMOUS:
      return {pb::AGENT_PERMISSION_DECISION_ASK, pb::AGENT_PERMISSION_DECISION_ALLOW};
    default:
      // No reference counts as the built-in standard profile.
      return {pb::AGENT_PERMISSION_DECISION_ASK, pb::AGENT_PERMISSION_DECISION_ASK};
  }
}

SpeechPermissionSummary speechSummaryForRules(const Rules& rules) {
  // These accesses must match a rule byte for byte, so a rule that sets any further field, such as
  // one narrowed to a single target, does not count here.
  pb::AgentResourceAccess microphone;
  microphone.mutable_device()->set_kind(pb::AGENT_DEVICE_KIND_MICROPHONE);
  microphone.mutable_device()->set_operation(pb::AGENT_DEVICE_OPERATION_CAPTURE);
  pb::AgentResourceAccess plugin;
  plugin.mutable_plugin()->set_operation(pb::AGENT_PLUGIN_OPERATION_INVOKE);
  pb::AgentResourceAccess remote;
  remote.mutable_compute()->set_operation(pb::AGENT_COMPUTE_OPERATION_REMOTE_INFERENCE);
  pb::AgentResourceAccess cloud;
  cloud.mutable_transfer()->set_operation(pb::AGENT_TRANSFER_OPERATION_CLOUD_SPEECH);

  // Any one of the three ways to reach a speech engine is enough, so the most permissive one
  // decides.
  const int engine = std::max({permissiveness(evaluateAccess(rules, plugin)),
                               permissiveness(evaluateAccess(rules, remote)),
                               permissiveness(evaluateAccess(rules, cloud))});
  // Recognition needs the microphone as well as an engine, so the stricter one decides. With the
  // microphone on ask (1) and remote inference on allow (2), the engine rank is 2 and recognition
  // is min(1, 2) = 1: ask, while synthesis is allowed.
  const int recognition = std::min(permissiveness(evaluateAccess(rules, microphone)), engine);
  return {fromPermissiveness(recognition), fromPermissiveness(engine)};
}

bool evaluationsMatchRequiredAccesses(const Accesses& required, const Rules& evaluations) {
  // Compared first so that the index below is valid in both lists. Two empty lists match.
  if (required.size() != evaluations.size()) return false;
  for (int i = 0; i < required.size(); ++i) {
    // Pairs are compared by position, so the same accesses in another order fail. The decisions
    // are not looked at.
    if (!evaluations[i].has_access() || !accessesEqual(evaluations[i].access(), required[i])) return false;
  }
  return true;
}

QString configuredProfileLabel(const pb::AgentConfiguredPermissionProfile& profile) {
  return profile.display_name().empty() ? fromStd(profile.profile_id()) : fromStd(profile.display_name());
}

pb::ListConfiguredPermissionProfilesRequest listConfiguredPermissionProfilesRequest(const QString& pageToken) {
  pb::ListConfiguredPermissionProfilesRequest request;
  // The page size is fixed; the caller only chooses the page through the token.
  request.set_page_size(100);
  request.set_page_token(toStd(pageToken));
  return request;
}

}  // namespace protocol::llm
