#include "features/settings/domain/network/p2p_download_policy_drafts.h"

#include "core/utils/number_text.h"
#include "core/utils/text_rules.h"

#include <QUuid>

#include <cmath>
#include <limits>

namespace features::settings {

namespace {

QString policyQt(const std::string& text) { return QString::fromStdString(text); }
std::string policyStd(const QString& text) { return text.toStdString(); }

}  // namespace

AutoRuleDraft AutoRuleDraft::fromProto(const p2p_policy_pb::P2PFileDownloadAutoApprovalRule& rule) {
  AutoRuleDraft draft;
  draft.ruleId = policyQt(rule.rule_id());
  draft.providerPeerId = rule.provider_peer_ids().empty() ? QString() : policyQt(rule.provider_peer_ids(0));
  const double mb = static_cast<double>(rule.maximum_size_bytes()) / static_cast<double>(kPolicyBytesPerMb);
  draft.maximumSizeMb = QString::number(static_cast<qint64>(std::round(mb)));
  draft.destinationRoot =
      rule.allowed_destination_roots().empty() ? QString() : policyQt(rule.allowed_destination_roots(0));
  draft.lanOnly = rule.lan_only();
  return draft;
}

AutoRuleDraft AutoRuleDraft::empty() {
  AutoRuleDraft draft;
  draft.ruleId = QUuid::createUuid().toString(QUuid::WithoutBraces);
  draft.maximumSizeMb = QStringLiteral("100");
  draft.lanOnly = true;
  return draft;
}

JurisdictionRuleDraft JurisdictionRuleDraft::fromProto(const p2p_policy_pb::TransferJurisdictionRule& rule) {
  return {policyQt(rule.source_country_code()), policyQt(rule.destination_country_code()), rule.decision()};
}

P2PDownloadPolicyDraft P2PDownloadPolicyDraft::fromPolicy(const p2p_policy_pb::P2PFileDownloadApprovalPolicy& policy) {
  P2PDownloadPolicyDraft draft;
  draft.mode = policy.mode();
  draft.allowManualReviewWhenLocationUnknown =
      policy.has_compliance_policy() && policy.compliance_policy().allow_manual_review_when_location_unknown();
  for (const auto& rule : policy.auto_approval_rules()) draft.autoRules.append(AutoRuleDraft::fromProto(rule));
  for (const auto& rule : policy.compliance_policy().jurisdiction_rules()) {
    draft.regionRules.append(JurisdictionRuleDraft::fromProto(rule));
  }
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
  if (draft.mode == p2p_policy_pb::P2P_FILE_DOWNLOAD_APPROVAL_MODE_AUTO_APPROVE_BY_POLICY) {
    for (const auto& rule : draft.autoRules) {
      const auto megabytes = core::utils::parseInt(rule.maximumSizeMb, core::utils::IntSyntax::decimalOrHex);
      const QString peer = core::utils::trimmed(rule.providerPeerId);
      const QString root = core::utils::trimmed(rule.destinationRoot);
      // A size whose byte count does not fit the wire's 64 bits is refused like an invalid one.
      const bool sizeOk = megabytes && *megabytes > 0 && *megabytes <= std::numeric_limits<qint64>::max() / kPolicyBytesPerMb;
      if (!sizeOk || peer.isEmpty() || root.isEmpty()) {
        return QStringLiteral("可信来源设备、文件大小上限和允许保存目录必须填写");
      }
      p2p_policy_pb::P2PFileDownloadAutoApprovalRule wire;
      wire.set_rule_id(policyStd(rule.ruleId));
      wire.add_space_ids(policyStd(spaceId));
      wire.add_provider_peer_ids(policyStd(peer));
      wire.set_maximum_size_bytes(*megabytes * kPolicyBytesPerMb);
      wire.add_allowed_destination_roots(policyStd(root));
      wire.set_lan_only(rule.lanOnly);
      save.autoApprovalRules.append(std::move(wire));
    }
    if (save.autoApprovalRules.isEmpty()) return QStringLiteral("自动批准至少需要一条可信来源规则");
  }
  for (const auto& rule : draft.regionRules) {
    const QString source = core::utils::trimmed(rule.sourceCountryCode).toUpper();
    const QString destination = core::utils::trimmed(rule.destinationCountryCode).toUpper();
    if (source.size() != 2 || destination.size() != 2) return QStringLiteral("地区代码必须是两个字母");
    p2p_policy_pb::TransferJurisdictionRule wire;
    wire.set_source_country_code(policyStd(source));
    wire.set_destination_country_code(policyStd(destination));
    wire.set_decision(rule.decision);
    save.jurisdictionRules.append(std::move(wire));
  }
  return save;
}

}  // namespace features::settings
