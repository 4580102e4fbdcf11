#pragma once

#include "vantrel/facade/llm/permissions.pb.h"

#include <QString>

#include <optional>

namespace protocol::llm {

namespace pb = vantrel::facade::llm;
using Rules = google::protobuf::RepeatedPtrField<pb::AgentPermissionRule>;
using Accesses = google::protobuf::RepeatedPtrField<pb::AgentResourceAccess>;

// Exactly one choice set and meaningful: a built-in profile other than unspecified,
// or a configured profile id that is not blank after trimming.
[[nodiscard]] bool isValidPermissionProfileRef(const pb::AgentPermissionProfileRef& ref);

// Sets each given value, built-in first; both belong to one oneof, so giving both
// leaves only the configured id.
[[nodiscard]] pb::AgentPermissionProfileRef makePermissionProfileRef(
    std::optional<pb::AgentBuiltInPermissionProfile> builtIn, std::optional<QString> configuredProfileId = std::nullopt);

[[nodiscard]] pb::AgentPermissionRule makePermissionRule(const pb::AgentResourceAccess& access,
                                                         pb::AgentPermissionDecision decision);

// Two accesses are equal only when their encodings are byte-for-byte equal.
[[nodiscard]] bool accessesEqual(const pb::AgentResourceAccess& a, const pb::AgentResourceAccess& b);

// The decision of the last rule whose access is present, has a member set and equals
// the access; deny when no rule matches.
[[nodiscard]] pb::AgentPermissionDecision evaluateAccess(const Rules& rules, const pb::AgentResourceAccess& access);

struct SpeechPermissionSummary {
  pb::AgentPermissionDecision recognition = pb::AGENT_PERMISSION_DECISION_DENY;
  pb::AgentPermissionDecision synthesis = pb::AGENT_PERMISSION_DECISION_DENY;
  friend bool operator==(const SpeechPermissionSummary&, const SpeechPermissionSummary&) = default;
};

// Fixed for the built-in profiles; for configured ones evaluated from the rules
// (microphone capture, plugin invocation, remote inference, cloud speech transfer).
[[nodiscard]] SpeechPermissionSummary speechSummaryForBuiltIn(pb::AgentBuiltInPermissionProfile profile);
[[nodiscard]] SpeechPermissionSummary speechSummaryForRules(const Rules& rules);

// Host data of a hook approval is trusted only when every evaluation carries an
// access that encodes exactly like the required access at the same position.
[[nodiscard]] bool evaluationsMatchRequiredAccesses(const Accesses& required, const Rules& evaluations);

// The display name, or the profile id when the name is empty.
[[nodiscard]] QString configuredProfileLabel(const pb::AgentConfiguredPermissionProfile& profile);

[[nodiscard]] pb::ListConfiguredPermissionProfilesRequest listConfiguredPermissionProfilesRequest(const QString& pageToken);

}  // namespace protocol::llm
