/*
 * Builds the common package's peer-to-peer records out of plain values or out of the node agent's
 * route ids. Both kinds of route id go through one template, and the toCommon overloads unpack
 * their source and use the same builders, so each field is set in a single place. Values are
 * copied as given, without a check of digests or lengths.
 */
#include "protocol/common/p2p_records.h"

namespace protocol::common {

namespace {
// The two route id types are separate generated classes with the same setters. RouteId cannot be
// deduced from the arguments, so the caller names it.
template <typename RouteId>
RouteId routeId(std::uint32_t algorithmVersion, const std::string& digest, std::uint32_t keyEpoch) {
  RouteId id;
  id.set_algorithm_version(algorithmVersion);
  id.set_key_epoch(keyEpoch);
  id.set_digest(digest);
  return id;
}
}  // namespace

vantrel::common::P2PKnowledgeBaseRouteId knowledgeBaseRouteId(std::uint32_t algorithmVersion, const std::string& digest,
                                                              std::uint32_t keyEpoch) {
  return routeId<vantrel::common::P2PKnowledgeBaseRouteId>(algorithmVersion, digest, keyEpoch);
}

vantrel::common::P2PFileContentRouteId fileContentRouteId(std::uint32_t algorithmVersion, const std::string& digest,
                                                          std::uint32_t keyEpoch) {
  return routeId<vantrel::common::P2PFileContentRouteId>(algorithmVersion, digest, keyEpoch);
}

vantrel::common::P2PFileLogicalIdentity logicalIdentity(const vantrel::common::P2PKnowledgeBaseRouteId& knowledgeBase,
                                                        const vantrel::common::P2PFileContentRouteId& fileContent) {
  // The assignments below copy both ids, so the identity does not depend on the arguments
  // afterwards. Calling the mutable accessor also marks a field as present, even when the id given
  // is empty.
  vantrel::common::P2PFileLogicalIdentity identity;
  *identity.mutable_knowledge_base_route_id() = knowledgeBase;
  *identity.mutable_file_content_route_id() = fileContent;
  return identity;
}

vantrel::common::P2PFileContentGovernanceSubject governanceSubject(const std::string& spaceId,
                                                                   const vantrel::common::P2PFileLogicalIdentity& logicalFile,
                                                                   const std::string& canonicalFileSha256) {
  vantrel::common::P2PFileContentGovernanceSubject subject;
  subject.set_space_id(spaceId);
  *subject.mutable_logical_file() = logicalFile;
  subject.set_canonical_file_sha256(canonicalFileSha256);
  return subject;
}

vantrel::common::P2PKnowledgeBaseRouteId toCommon(const vantrel::client::node_agent::p2p::KnowledgeBaseRouteId& id) {
  // Version and epoch are both plain integers, so only their position tells them apart: the
  // version comes before the digest, the epoch after it.
  return knowledgeBaseRouteId(id.algorithm_version(), id.digest(), id.key_epoch());
}

vantrel::common::P2PFileContentRouteId toCommon(const vantrel::client::node_agent::p2p::FileContentRouteId& id) {
  return fileContentRouteId(id.algorithm_version(), id.digest(), id.key_epoch());
}

}  // namespace protocol::common
