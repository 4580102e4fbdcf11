/*
 * Translates project memory items and concept graphs between the wire and the client's own types.
 * Trust and status go both ways, since requests send back what the client last saw, while items
 * and graphs are only read. An item passes its checks before its texts are copied, so a caller
 * gets a complete memory or an exception. The functions keep no state.
 */
#include "features/agent/data/services/runtime/llm_memory_mappers.h"

#include "features/agent/data/services/runtime/wire_text.h"

#include "core/services/state_error.h"
#include "protocol/common/wire.h"

namespace features::agent {

namespace {

using protocol::common::fromStd;
using wire::texts;


[[noreturn]] void memoryMapperFail(const char* message) { throw core::services::StateError(QString::fromUtf8(message)); }

}  // namespace

llm_pb::WorkspaceMemoryTrustLevel wireTrust(ProjectMemoryTrust trust) {
  switch (trust) {
    case ProjectMemoryTrust::candidate: return llm_pb::WORKSPACE_MEMORY_TRUST_LEVEL_CANDIDATE;
    case ProjectMemoryTrust::userAsserted: return llm_pb::WORKSPACE_MEMORY_TRUST_LEVEL_USER_ASSERTED;
    case ProjectMemoryTrust::verified: return llm_pb::WORKSPACE_MEMORY_TRUST_LEVEL_VERIFIED;
  }
  // Reached just for a value outside the enumerators. The switch has no default, so compilers can
  // warn when a new enumerator lacks a case.
  return llm_pb::WORKSPACE_MEMORY_TRUST_LEVEL_UNSPECIFIED;
}

llm_pb::WorkspaceMemoryStatus wireStatus(ProjectMemoryStatus status) {
  // A two-way choice: a status added later would go out as REVOKED until it gets its own branch.
  return status == ProjectMemoryStatus::active ? llm_pb::WORKSPACE_MEMORY_STATUS_ACTIVE
                                               : llm_pb::WORKSPACE_MEMORY_STATUS_REVOKED;
}

std::optional<ProjectMemoryImportKind> importKindOf(int wireKind) {
  // Wire kinds start at 1 and the client enum at 0, so 1 becomes 0 and 5 becomes 4, while 0 and 6
  // give no value. The cast needs both enums to keep the same order.
  if (wireKind >= 1 && wireKind <= 5) {
    return static_cast<ProjectMemoryImportKind>(wireKind - 1);
  }
  return std::nullopt;
}

ProjectMemory mapProjectMemory(const llm_pb::ProjectMemoryItem& item) {
  ProjectMemory memory;
  switch (item.trust_level()) {
    case llm_pb::WORKSPACE_MEMORY_TRUST_LEVEL_CANDIDATE: memory.trust = ProjectMemoryTrust::candidate; break;
    case llm_pb::WORKSPACE_MEMORY_TRUST_LEVEL_USER_ASSERTED: memory.trust = ProjectMemoryTrust::userAsserted; break;
    case llm_pb::WORKSPACE_MEMORY_TRUST_LEVEL_VERIFIED: memory.trust = ProjectMemoryTrust::verified; break;
    default: memoryMapperFail("Project memory trust is unspecified");
  }
  switch (item.status()) {
    case llm_pb::WORKSPACE_MEMORY_STATUS_ACTIVE: memory.status = ProjectMemoryStatus::active; break;
    case llm_pb::WORKSPACE_MEMORY_STATUS_REVOKED: memory.status = ProjectMemoryStatus::revoked; break;
    default: memoryMapperFail("Project memory status is unspecified");
  }
  switch (item.revocation_reason()) {
    case llm_pb::WORKSPACE_MEMORY_REVOCATION_REASON_USER_REQUEST:
      memory.revocationReason = ProjectMemoryRevocationReason::userRequest;
      break;
    case llm_pb::WORKSPACE_MEMORY_REVOCATION_REASON_CORRECTED:
      memory.revocationReason = ProjectMemoryRevocationReason::corrected;
      break;
    // An unknown reason is not an error by itself; it becomes none, which the next check refuses
    // for a revoked item.
    default: memory.revocationReason = ProjectMemoryRevocationReason::none;
  }
  // A revoked item needs a known reason and a positive time: USER_REQUEST with revoked_at 0
  // throws.
  if (memory.status == ProjectMemoryStatus::revoked &&
      (memory.revocationReason == ProjectMemoryRevocationReason::none || item.revoked_at() <= 0)) {
    memoryMapperFail("Revoked project memory has incomplete evidence");
  }
  // Does not look at the status, so an active item marked as corrected also needs a replacement
  // id.
  if (memory.revocationReason == ProjectMemoryRevocationReason::corrected && item.superseded_by_item_id().empty()) {
    memoryMapperFail("Corrected project memory has no replacement");
  }
  switch (item.origin()) {
    // Unlike trust and status, an unspecified origin is accepted, as unknown. Other unmapped
    // numbers still throw.
    case llm_pb::WORKSPACE_MEMORY_ORIGIN_UNSPECIFIED: memory.origin = ProjectMemoryOrigin::unknown; break;
    case llm_pb::WORKSPACE_MEMORY_ORIGIN_USER: memory.origin = ProjectMemoryOrigin::userMessage; break;
    case llm_pb::WORKSPACE_MEMORY_ORIGIN_ASSISTANT: memory.origin = ProjectMemoryOrigin::assistantOutput; break;
    case llm_pb::WORKSPACE_MEMORY_ORIGIN_TOOL: memory.origin = ProjectMemoryOrigin::toolOutput; break;
    case llm_pb::WORKSPACE_MEMORY_ORIGIN_EXTERNAL_RESOURCE: memory.origin = ProjectMemoryOrigin::externalResource; break;
    default: memoryMapperFail("Project memory has an invalid origin");
  }
  memory.itemId = fromStd(item.item_id());
  memory.text = fromStd(item.text());
  memory.targetText = fromStd(item.target_text());
  memory.evidenceText = fromStd(item.evidence_text());
  // Kept exactly as received, because later mutations send it back as the expected update time.
  memory.updatedAt = item.updated_at();
  memory.expiresAt = item.expires_at();
  memory.supersedesItemId = fromStd(item.supersedes_item_id());
  memory.supersededByItemId = fromStd(item.superseded_by_item_id());
  return memory;
}

ProjectConceptGraph mapConceptGraph(const llm_pb::ProjectConceptGraph& graph) {
  ProjectConceptGraph out;
  // Nodes and edges keep their wire order. Edge ends are not matched against the node list, so a
  // reader must allow for an edge whose node is absent.
  for (const auto& node : graph.nodes()) {
    out.nodes.append(ProjectConceptNode{fromStd(node.node_id()), fromStd(node.type()), fromStd(node.label()),
                                        fromStd(node.source_uri())});
  }
  for (const auto& edge : graph.edges()) {
    out.edges.append(ProjectConceptEdge{fromStd(edge.source_id()), fromStd(edge.target_id()), fromStd(edge.type()),
                                        fromStd(edge.label()), fromStd(edge.evidence()), fromStd(edge.source_uri())});
  }
  return out;
}

}  // namespace features::agent
