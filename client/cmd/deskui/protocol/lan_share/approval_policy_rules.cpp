/*
 * Turns a stored approval policy into editable text fields and turns the edited fields back into a
 * save request. Loading runs through fromPolicy, which converts each rule with
 * EditableApprovalRule::fromPb. Saving runs through approvalPolicySaveRequest, which trims and
 * checks the input and returns either the request or the message to show. The revision read on
 * loading travels unchanged through the edit into the request.
 */
#include "protocol/lan_share/approval_policy_rules.h"

#include <QUuid>

#include <cmath>
#include <limits>
#include <optional>

#include "core/utils/text_rules.h"
#include "protocol/common/wire.h"

namespace protocol::lan_share {

using protocol::common::fromStd;
using protocol::common::toStd;

EditableApprovalRule EditableApprovalRule::fromPb(const ls::P2PFileDownloadAutoApprovalRule& rule) {
  EditableApprovalRule edit;
  edit.ruleId = fromStd(rule.rule_id());
  // Indexing an empty repeated field is invalid, so a rule without peers gives an empty text,
  // which the save check later refuses in auto-approve mode.
  edit.providerPeerId = rule.provider_peer_ids().empty() ? QString() : fromStd(rule.provider_peer_ids(0));
  // llround takes halves away from zero: 1572864 bytes are 1.5 MB and are shown as 2.
  edit.maximumSizeMb = QString::number(
      static_cast<std::int64_t>(std::llround(static_cast<double>(rule.maximum_size_bytes()) / static_cast<double>(kBytesPerMb))));
  edit.destinationRoot = rule.allowed_destination_roots().empty() ? QString() : fromStd(rule.allowed_destination_roots(0));
  edit.lanOnly = rule.lan_only();
  return edit;
}

EditableApprovalRule EditableApprovalRule::fresh() {
  EditableApprovalRule edit;
  edit.ruleId = QUuid::createUuid().toString(QUuid::WithoutBraces);
  edit.maximumSizeMb = QStringLiteral("100");
  edit.lanOnly = true;
  return edit;
}

// The space id comes from the caller, not from the policy. An unset compliance policy reads as its
// defaults, giving no country pairs and a false manual review flag.
ApprovalPolicyEdit ApprovalPolicyEdit::fromPolicy(const QString& spaceId, const ls::P2PFileDownloadApprovalPolicy& policy) {
  ApprovalPolicyEdit edit;
  edit.spaceId = spaceId;
  edit.expectedRevision = policy.revision();
  edit.mode = policy.mode();
  edit.allowManualReviewWhenLocationUnknown = policy.compliance_policy().allow_manual_review_when_location_unknown();
  for (const auto& rule : policy.auto_approval_rules()) {
    edit.rules.push_back(EditableApprovalRule::fromPb(rule));
  }
  for (const auto& pair : policy.compliance_policy().jurisdiction_rules()) {
    edit.pairs.push_back({fromStd(pair.source_country_code()), fromStd(pair.destination_country_code()), pair.decision()});
  }
  return edit;
}

namespace {

// Accepts plain digits with optional surrounding blanks, so "1.5", "+5" and "-5" give none, as
// does 0. The upper limit is 8796093022207 MB; a larger value would overflow when
// approvalPolicySaveRequest multiplies it by kBytesPerMb.
std::optional<std::int64_t> wholeMegabytes(const QString& typed) {
  const QString text = core::utils::trimmed(typed);
  if (text.isEmpty()) {
    return std::nullopt;
  }
  for (const QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
      return std::nullopt;
    }
  }
  bool ok = false;
  const qlonglong value = text.toLongLong(&ok);
  // Beyond this the byte count would not fit the wire's int64.
  if (!ok || value <= 0 || value > std::numeric_limits<std::int64_t>::max() / kBytesPerMb) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::variant<ls::UpdateP2PFileDownloadApprovalPolicyRequest, QString> approvalPolicySaveRequest(const ApprovalPolicyEdit& edit) {
  ls::UpdateP2PFileDownloadApprovalPolicyRequest request;
  request.set_space_id(toStd(edit.spaceId));
  request.set_expected_revision(edit.expectedRevision);
  request.set_mode(edit.mode);
  request.set_allow_manual_review_when_location_unknown(edit.allowManualReviewWhenLocationUnknown);

  // In the other modes the rules are neither checked nor sent, so a half-filled rule does not
  // block the save.
  if (edit.mode == ls::P2P_FILE_DOWNLOAD_APPROVAL_MODE_AUTO_APPROVE_BY_POLICY) {
    if (edit.rules.empty()) {
      return QStringLiteral("自动批准至少需要一条可信来源规则");
    }
    for (const auto& rule : edit.rules) {
      const QString peer = core::utils::trimmed(rule.providerPeerId);
      const QString root = core::utils::trimmed(rule.destinationRoot);
      const auto megabytes = wholeMegabytes(rule.maximumSizeMb);
      if (peer.isEmpty() || root.isEmpty() || !megabytes) {
        return QStringLiteral("可信来源设备、文件大小上限和允许保存目录必须填写");
      }
      auto* wire = request.add_auto_approval_rules();
      wire->set_rule_id(toStd(rule.ruleId));
      wire->add_space_ids(toStd(edit.spaceId));
      wire->add_provider_peer_ids(toStd(peer));
      wire->set_maximum_size_bytes(*megabytes * kBytesPerMb);
      wire->set_lan_only(rule.lanOnly);
      wire->add_allowed_destination_roots(toStd(root));
    }
  }

  // Country pairs are checked and sent in every mode. An invalid one returns the message and drops
  // the request built so far.
  for (const auto& pair : edit.pairs) {
    // Trimming and upper-casing come before the length check, so " cn " is sent as "CN".
    const QString source = core::utils::trimmed(pair.sourceCountryCode).toUpper();
    const QString destination = core::utils::trimmed(pair.destinationCountryCode).toUpper();
    if (source.size() != 2 || destination.size() != 2) {
      return QStringLiteral("地区代码必须是两个字母");
    }
    auto* wire = request.add_jurisdiction_rules();
    wire->set_source_country_code(toStd(source));
    wire->set_destination_country_code(toStd(destination));
    wire->set_decision(pair.decision);
  }
  return request;
}

}  // namespace protocol::lan_share
