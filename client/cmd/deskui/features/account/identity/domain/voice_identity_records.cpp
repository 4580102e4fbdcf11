/*
 * Builds resource accesses for five of the resource kinds, setting what each caller passes and
 * leaving the other fields at their defaults, so that equal arguments give records that compare
 * equal.
 */
#include "features/account/identity/domain/voice_identity_records.h"

namespace features::identity {

AgentResourceAccess AgentResourceAccess::knowledge(int operation, QString knowledgeBaseId) {
  return {.resource = AgentResourceKind::knowledge, .operation = operation, .knowledgeBaseId = std::move(knowledgeBaseId)};
}

// configuredRootId stays empty here, which the catalogue's file system match requires.
AgentResourceAccess AgentResourceAccess::fileSystem(int operation, int scope) {
  return {.resource = AgentResourceKind::fileSystem, .operation = operation, .scope = scope};
}

AgentResourceAccess AgentResourceAccess::memory(int operation) {
  return {.resource = AgentResourceKind::memory, .operation = operation};
}

AgentResourceAccess AgentResourceAccess::plugin(int operation, QString pluginId) {
  return {.resource = AgentResourceKind::plugin, .operation = operation, .pluginId = std::move(pluginId)};
}

AgentResourceAccess AgentResourceAccess::compute(int operation) {
  return {.resource = AgentResourceKind::compute, .operation = operation};
}

}  // namespace features::identity
