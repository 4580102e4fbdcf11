#pragma once

// The download approval policy between the settings' models and the peer-to-peer file service's
// messages.

#include "features/settings/domain/network/p2p_download_policy.h"

namespace vantrel::facade::lan_share {
class P2PFileDownloadApprovalPolicy;
class P2PFileDownloadAutoApprovalRule;
class TransferJurisdictionRule;
}  // namespace vantrel::facade::lan_share

namespace features::settings {

[[nodiscard]] P2PDownloadPolicy p2pDownloadPolicyFromWire(const vantrel::facade::lan_share::P2PFileDownloadApprovalPolicy& policy);
[[nodiscard]] vantrel::facade::lan_share::P2PFileDownloadAutoApprovalRule p2pAutoApprovalRuleToWire(
    const P2PAutoApprovalRule& rule);
[[nodiscard]] vantrel::facade::lan_share::TransferJurisdictionRule p2pJurisdictionRuleToWire(const P2PJurisdictionRule& rule);

}  // namespace features::settings
