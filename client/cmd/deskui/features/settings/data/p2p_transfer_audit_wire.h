#pragma once

// The transfer audits and content governance between the settings' models and the peer-to-peer
// file service's messages.

#include "features/settings/domain/network/p2p_transfer_audit.h"

namespace vantrel::facade::lan_share {
class P2PFileTransferAuditRecord;
}

namespace vantrel::common {
class P2PFileContentGovernanceDirective;
class P2PFileContentGovernanceSubject;
}  // namespace vantrel::common

namespace features::agent {
struct P2PTransferAuditQuery;
}

namespace features::settings {

[[nodiscard]] P2PTransferAuditRecord p2pTransferAuditRecordFromWire(const vantrel::facade::lan_share::P2PFileTransferAuditRecord& record);
[[nodiscard]] agent::P2PTransferAuditQuery p2pTransferAuditQueryToWire(const P2PTransferAuditQuery& query);
[[nodiscard]] P2PContentGovernanceDirective p2pContentGovernanceDirectiveFromWire(
    const vantrel::common::P2PFileContentGovernanceDirective& directive);
// The envelope as it came; an envelope that does not parse gives the empty directive.
[[nodiscard]] vantrel::common::P2PFileContentGovernanceDirective p2pContentGovernanceDirectiveToWire(
    const P2PContentGovernanceDirective& directive);
[[nodiscard]] vantrel::common::P2PFileContentGovernanceSubject p2pContentGovernanceSubjectToWire(
    const P2PContentGovernanceSubject& subject);

}  // namespace features::settings
