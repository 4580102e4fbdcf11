#pragma once

#include <cstdint>
#include <string>

#include "vantrel/client/node_agent/p2p/route_id.pb.h"
#include "vantrel/common/p2p_file_transfer.pb.h"

namespace protocol::common {

// The three records the client builds whole; route ids are otherwise copied, never computed.
[[nodiscard]] vantrel::common::P2PKnowledgeBaseRouteId knowledgeBaseRouteId(std::uint32_t algorithmVersion,
                                                                            const std::string& digest,
                                                                            std::uint32_t keyEpoch);
[[nodiscard]] vantrel::common::P2PFileContentRouteId fileContentRouteId(std::uint32_t algorithmVersion,
                                                                        const std::string& digest,
                                                                        std::uint32_t keyEpoch);
[[nodiscard]] vantrel::common::P2PFileLogicalIdentity logicalIdentity(
    const vantrel::common::P2PKnowledgeBaseRouteId& knowledgeBase,
    const vantrel::common::P2PFileContentRouteId& fileContent);
[[nodiscard]] vantrel::common::P2PFileContentGovernanceSubject governanceSubject(
    const std::string& spaceId, const vantrel::common::P2PFileLogicalIdentity& logicalFile,
    const std::string& canonicalFileSha256);

// Field by field from the node agent's route ids into the common package's records, unchanged.
[[nodiscard]] vantrel::common::P2PKnowledgeBaseRouteId toCommon(const vantrel::client::node_agent::p2p::KnowledgeBaseRouteId& id);
[[nodiscard]] vantrel::common::P2PFileContentRouteId toCommon(const vantrel::client::node_agent::p2p::FileContentRouteId& id);

}  // namespace protocol::common
