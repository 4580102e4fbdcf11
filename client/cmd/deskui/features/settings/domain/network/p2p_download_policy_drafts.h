#pragma once

// The editable form of a space's download approval policy: trusted-source rules and region-pair
// rules as the policy dialog edits them, and the check that turns them into what is saved.

#include "vantrel/facade/lan_share/p2p_approval.pb.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace features::settings {

namespace p2p_policy_pb = ::vantrel::facade::lan_share;

inline constexpr qint64 kPolicyBytesPerMb = 1048576;

struct AutoRuleDraft final {
  QString ruleId;
  QString providerPeerId;
  QString maximumSizeMb;  // as typed
  QString destinationRoot;
  bool lanOnly = true;

  // The first peer and folder only; the size in whole MB, halves away from zero.
  [[nodiscard]] static AutoRuleDraft fromProto(const p2p_policy_pb::P2PFileDownloadAutoApprovalRule& rule);
  // A fresh UUID v4, 100 MB, LAN only.
  [[nodiscard]] static AutoRuleDraft empty();
  bool operator==(const AutoRuleDraft&) const = default;
};

struct JurisdictionRuleDraft final {
  QString sourceCountryCode;
  QString destinationCountryCode;
  p2p_policy_pb::CrossBorderDecision decision = p2p_policy_pb::CROSS_BORDER_DECISION_REQUIRE_MANUAL_APPROVAL;

  [[nodiscard]] static JurisdictionRuleDraft fromProto(const p2p_policy_pb::TransferJurisdictionRule& rule);
  bool operator==(const JurisdictionRuleDraft&) const = default;
};

struct P2PDownloadPolicyDraft final {
  p2p_policy_pb::P2PFileDownloadApprovalMode mode = p2p_policy_pb::P2P_FILE_DOWNLOAD_APPROVAL_MODE_ASK_EVERY_TIME;
  bool allowManualReviewWhenLocationUnknown = true;
  QList<AutoRuleDraft> autoRules;
  QList<JurisdictionRuleDraft> regionRules;

  [[nodiscard]] static P2PDownloadPolicyDraft fromPolicy(const p2p_policy_pb::P2PFileDownloadApprovalPolicy& policy);
};

// What a valid draft saves: the arguments of the policy update.
struct P2PDownloadPolicySave final {
  bool allowManualReviewWhenLocationUnknown = false;
  QList<p2p_policy_pb::P2PFileDownloadAutoApprovalRule> autoApprovalRules;
  qint64 expectedRevision = 0;
  QList<p2p_policy_pb::TransferJurisdictionRule> jurisdictionRules;
  p2p_policy_pb::P2PFileDownloadApprovalMode mode = p2p_policy_pb::P2P_FILE_DOWNLOAD_APPROVAL_MODE_UNSPECIFIED;
  QString spaceId;
};

// The save, or the message that stops it before any call (shown to the user as it is). The
// trusted-source rules count only in automatic mode; each rule binds to the dialog's space.
// The text key of a refusal of p2pDownloadPolicySave (its own words are the fallback); null for none.
[[nodiscard]] const char* p2pDownloadPolicyRefusalKey(const QString& refusal);

[[nodiscard]] std::variant<P2PDownloadPolicySave, QString> p2pDownloadPolicySave(const P2PDownloadPolicyDraft& draft,
                                                                                 qint64 revision, const QString& spaceId);

}  // namespace features::settings
