#pragma once

#include <QString>

#include <cstdint>
#include <variant>
#include <vector>

#include "vantrel/facade/lan_share/p2p_approval.pb.h"

namespace protocol::lan_share {

namespace ls = vantrel::facade::lan_share;

// One rule as the settings page edits it.
struct EditableApprovalRule final {
  QString ruleId;
  QString providerPeerId;
  QString maximumSizeMb;  // as typed
  QString destinationRoot;
  bool lanOnly = true;

  // Of a loaded rule: its first peer and folder, and its size rounded to whole MB.
  [[nodiscard]] static EditableApprovalRule fromPb(const ls::P2PFileDownloadAutoApprovalRule& rule);
  // A new rule: a fresh UUID, 100 MB, LAN only.
  [[nodiscard]] static EditableApprovalRule fresh();
};

struct EditableCountryPair final {
  QString sourceCountryCode;
  QString destinationCountryCode;
  ls::CrossBorderDecision decision = ls::CROSS_BORDER_DECISION_REQUIRE_MANUAL_APPROVAL;
};

struct ApprovalPolicyEdit final {
  QString spaceId;
  std::int64_t expectedRevision = 0;
  ls::P2PFileDownloadApprovalMode mode = ls::P2P_FILE_DOWNLOAD_APPROVAL_MODE_ASK_EVERY_TIME;
  std::vector<EditableApprovalRule> rules;
  std::vector<EditableCountryPair> pairs;
  bool allowManualReviewWhenLocationUnknown = false;

  [[nodiscard]] static ApprovalPolicyEdit fromPolicy(const QString& spaceId, const ls::P2PFileDownloadApprovalPolicy& policy);
};

inline constexpr std::int64_t kBytesPerMb = 1048576;

// The save request, or the message that stops the save before any call.
[[nodiscard]] std::variant<ls::UpdateP2PFileDownloadApprovalPolicyRequest, QString> approvalPolicySaveRequest(
    const ApprovalPolicyEdit& edit);

}  // namespace protocol::lan_share
