#pragma once

// Project memory items and the concept graph in the client's form. Mapping an item checks it:
// the first failed check throws the state error named beside it.

#include "features/agent/domain/models/project_memory.h"
#include "vantrel/facade/llm/project_memory.pb.h"

#include <optional>

namespace features::agent {

namespace llm_pb = ::vantrel::facade::llm;

[[nodiscard]] llm_pb::WorkspaceMemoryTrustLevel wireTrust(ProjectMemoryTrust trust);
[[nodiscard]] llm_pb::WorkspaceMemoryStatus wireStatus(ProjectMemoryStatus status);
// None for an unspecified or unknown kind.
[[nodiscard]] std::optional<ProjectMemoryImportKind> importKindOf(int wireKind);

// "Project memory trust is unspecified", "Project memory status is unspecified", "Revoked
// project memory has incomplete evidence", "Corrected project memory has no replacement",
// "Project memory has an invalid origin".
[[nodiscard]] ProjectMemory mapProjectMemory(const llm_pb::ProjectMemoryItem& item);
[[nodiscard]] ProjectConceptGraph mapConceptGraph(const llm_pb::ProjectConceptGraph& graph);

}  // namespace features::agent
