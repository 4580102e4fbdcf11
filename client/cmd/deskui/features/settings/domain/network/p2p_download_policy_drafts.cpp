/*
 * Turns a stored download policy into editable text fields, and the edited draft back into the
 * arguments of a save. P2PDownloadPolicyDraft::fromPolicy builds the draft rule by rule;
 * p2pDownloadPolicySave later checks it and returns either the complete save or the text of the
 * first refusal. The draft holds neither revision nor space id, so the caller passes both to the
 * save. p2pDownloadPolicyRefusalKey recognises a refusal by its whole text, so a message must
 * change in both functions together.
 */
#include "features/settings/domain/network/p2p_download_policy_drafts.h"

#include "core/utils/number_text.h"
#include "core/utils/text_rules.h"

#include <QUuid>

#include <cmath>
#include <limits>

namespace features::settings {

AutoRuleDraft AutoRuleDraft::fromRule(const P2PAutoApprovalRule& rule) {
  AutoRuleDraft draft;
  draft.ruleId = rule.ruleId;
  draft.providerPeerId = rule.providerPeerIds.isEmpty() ? QString() : rule.providerPeerIds.first();
  const double mb = static_cast<double>(rule.maximumSizeBytes) / static_cast<double>(kPolicyBytesPerMb);
  // 1572864 bytes are 1.5 MB and become "2"; 300000 bytes round to "0", a size
  // p2pDownloadPolicySave refuses.
  draft.maximumSizeMb = QString::number(static_cast<qint64>(std::round(mb)));
  draft.destinationRoot = rule.allowedDestinationRoots.isEmpty() ? QString() : rule.allowedDestinationRoots.first();
  draft.lanOnly = rule.lanOnly;
  return draft;
}

// Peer and folder stay empty, so in automatic mode the save is refused until both are filled in.
AutoRuleDraft AutoRuleDraft::empty() {
  AutoRuleDraft draft;
  draft.ruleId = QUuid::createUuid().toString(QUuid::WithoutBraces);
  draft.maximumSizeMb = QStringLiteral("100");
  draft.lanOnly = true;
  return draft;
}

JurisdictionRuleDraft JurisdictionRuleDraft::fromRule(const P2PJurisdictionRule& rule) {
  return {rule.sourceCountryCode, rule.destinationCountryCode, rule.decision};
}

P2PDownloadPolicyDraft P2PDownloadPolicyDraft::fromPolicy(const P2PDownloadPolicy& policy) {
  P2PDownloadPolicyDraft draft;
  draft.mode = policy.mode;
  draft.allowManualReviewWhenLocationUnknown = policy.allowManualReviewWhenLocationUnknown;
  for (const auto& rule : policy.autoApprovalRules) draft.autoRules.append(AutoRuleDraft::fromRule(rule));
  for (const auto& rule : policy.jurisdictionRules) draft.regionRules.append(JurisdictionRuleDraft::fromRule(rule));
  return draft;
}

const char* p2pDownloadPolicyRefusalKey(const QString& refusal) {
  if (refusal == QStringLiteral("可信来源设备、文件大小上限和允许保存目录必须填写")) {
    return "settings.network.download_approval.rule_incomplete";
  }
  if (refusal == QStringLiteral("自动批准至少需要一条可信来源规则")) return "settings.network.download_approval.rule_required";
  if (refusal == QStringLiteral("地区代码必须是两个字母")) return "settings.network.download_approval.region_code_invalid";
  return nullptr;
}

std::variant<P2PDownloadPolicySave, QString> p2pDownloadPolicySave(const P2PDownloadPolicyDraft& draft, qint64 revision,
                                                                  const QString& spaceId) {
  P2PDownloadPolicySave save;
  save.allowManualReviewWhenLocationUnknown = draft.allowManualReviewWhenLocationUnknown;
  save.expectedRevision = revision;
  save.mode = draft.mode;
  save.spaceId = spaceId;
  // In the other modes the saved rule list stays empty, and a half-filled rule does not block the
  // save.
  if (draft.mode == P2PDownloadApprovalMode::autoApproveByPolicy) {
    for (const auto& rule : draft.autoRules) {
      const auto megabytes = core::utils::parseInt(rule.maximumSizeMb, core::utils::IntSyntax::decimalOrHex);
      const QString peer = core::utils::trimmed(rule.providerPeerId);
      const QString root = core::utils::trimmed(rule.destinationRoot);
      // A size whose byte count does not fit the wire's 64 bits is refused like an invalid one.
      const bool sizeOk = megabytes && *megabytes > 0 && *megabytes <= std::numeric_limits<qint64>::max() / kPolicyBytesPerMb;
      // The size limit works out at 8796093022207 MB, which keeps the multiplication below from
      // overflowing.
      if (!sizeOk || peer.isEmpty() || root.isEmpty()) {
        return QStringLiteral("可信来源设备、文件大小上限和允许保存目录必须填写");
      }
      save.autoApprovalRules.append({.ruleId = rule.ruleId,
                                     .spaceIds = {spaceId},
                                     .providerPeerIds = {peer},
                                     .maximumSizeBytes = *megabytes * kPolicyBytesPerMb,
                                     .allowedDestinationRoots = {root},
                                     .lanOnly = rule.lanOnly});
    }
    // Reached with an empty list only when the draft has no rules, since an invalid one has
    // already returned.
    if (save.autoApprovalRules.isEmpty()) return QStringLiteral("自动批准至少需要一条可信来源规则");
  }
  // Region rules are checked whatever the mode, and a blank row is refused, not skipped.
  for (const auto& rule : draft.regionRules) {
    // Trimmed before the length check, so " de " passes and is saved as "DE".
    const QString source = core::utils::trimmed(rule.sourceCountryCode).toUpper();
    const QString destination = core::utils::trimmed(rule.destinationCountryCode).toUpper();
    if (source.size() != 2 || destination.size() != 2) return QStringLiteral("地区代码必须是两个字母");
    save.jurisdictionRules.append({source, destination, rule.decision});
  }
  return save;
}

}  // namespace features::settings
