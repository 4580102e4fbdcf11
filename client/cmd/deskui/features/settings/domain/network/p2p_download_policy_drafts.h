#pragma once

// The editable form of a space's download approval policy: trusted-source rules and region-pair
// rules as the policy dialog edits them, and the check that turns them into what is saved.

#include "features/settings/domain/network/p2p_download_policy.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace features::settings {

inline constexpr qint64 kPolicyBytesPerMb = 1048576;

struct AutoRuleDraft final {
  QString ruleId;
  QString providerPeerId;
  QString maximumSizeMb;  // as typed
  QString destinationRoot;
  bool lanOnly = true;

  // The first peer and folder only; the size in whole MB, halves away from zero.
  [[nodiscard]] static AutoRuleDraft fromRule(const P2PAutoApprovalRule& rule);
  // A fresh UUID v4, 100 MB, LAN only.
  [[nodiscard]] static AutoRuleDraft empty();
  bool operator==(const AutoRuleDraft&) const = default;
};

struct JurisdictionRuleDraft final {
  QString sourceCountryCode;
  QString destinationCountryCode;
  P2PCrossBorderDecision decision = P2PCrossBorderDecision::requireManualApproval;

  [[nodiscard]] static JurisdictionRuleDraft fromRule(const P2PJurisdictionRule& rule);
  bool operator==(const JurisdictionRuleDraft&) const = default;
};

struct P2PDownloadPolicyDraft final {
  P2PDownloadApprovalMode mode = P2PDownloadApprovalMode::askEveryTime;
  bool allowManualReviewWhenLocationUnknown = true;
  QList<AutoRuleDraft> autoRules;
  QList<JurisdictionRuleDraft> regionRules;

  [[nodiscard]] static P2PDownloadPolicyDraft fromPolicy(const P2PDownloadPolicy& policy);
};

// The save, or the message that stops it before any call (shown to the user as it is). The
// trusted-source rules count only in automatic mode; each rule binds to the dialog's space.
// The text key of a refusal of p2pDownloadPolicySave (its own words are the fallback); null for none.
[[nodiscard]] const char* p2pDownloadPolicyRefusalKey(const QString& refusal);

[[nodiscard]] std::variant<P2PDownloadPolicySave, QString> p2pDownloadPolicySave(const P2PDownloadPolicyDraft& draft,
                                                                                 qint64 revision, const QString& spaceId);

}  // namespace features::settings
