/*
 * Converts the download approval policy between the settings' models and protobuf messages, and
 * loads and saves it through P2PFileDownloadService. A load fetches the policy of one space and
 * maps it in one go; a save maps the rules one by one and sends them with the mode, the location
 * flag and the expected revision in a single update. Approval modes and cross-border decisions
 * cross by numeric cast, which relies on the assertions below. The provider at the end hands out
 * the gateway.
 */
#include "features/settings/data/p2p_download_policy_wire.h"

#include "features/agent/data/services/runtime/p2p_file_download_service.h"
#include "vantrel/facade/lan_share/p2p_approval.pb.h"

namespace features::settings {

namespace ls = ::vantrel::facade::lan_share;

// The conversions cast these enums by number, so each pair must stay equal; renumbering a model
// value stops the build here instead of turning one decision into another on the wire. Only the
// listed pairs are checked, so a new value needs its own line.
static_assert(static_cast<int>(P2PDownloadApprovalMode::unspecified) == ls::P2P_FILE_DOWNLOAD_APPROVAL_MODE_UNSPECIFIED);
static_assert(static_cast<int>(P2PDownloadApprovalMode::askEveryTime) == ls::P2P_FILE_DOWNLOAD_APPROVAL_MODE_ASK_EVERY_TIME);
static_assert(static_cast<int>(P2PDownloadApprovalMode::autoApproveByPolicy) ==
              ls::P2P_FILE_DOWNLOAD_APPROVAL_MODE_AUTO_APPROVE_BY_POLICY);
static_assert(static_cast<int>(P2PDownloadApprovalMode::deny) == ls::P2P_FILE_DOWNLOAD_APPROVAL_MODE_DENY);
static_assert(static_cast<int>(P2PDownloadApprovalMode::alwaysAllow) == ls::P2P_FILE_DOWNLOAD_APPROVAL_MODE_ALWAYS_ALLOW);
static_assert(static_cast<int>(P2PCrossBorderDecision::unspecified) == ls::CROSS_BORDER_DECISION_UNSPECIFIED);
static_assert(static_cast<int>(P2PCrossBorderDecision::notRequired) == ls::CROSS_BORDER_DECISION_NOT_REQUIRED);
static_assert(static_cast<int>(P2PCrossBorderDecision::allow) == ls::CROSS_BORDER_DECISION_ALLOW);
static_assert(static_cast<int>(P2PCrossBorderDecision::requireManualApproval) ==
              ls::CROSS_BORDER_DECISION_REQUIRE_MANUAL_APPROVAL);
static_assert(static_cast<int>(P2PCrossBorderDecision::deny) == ls::CROSS_BORDER_DECISION_DENY);

namespace {

template <typename Repeated>
QStringList stringsOf(const Repeated& values) {
  QStringList out;
  out.reserve(values.size());
  for (const auto& value : values) out.append(QString::fromStdString(value));
  return out;
}

// Appends without clearing, which gives an exact copy here because the callers pass fields of a
// newly made message.
template <typename Repeated>
void addStrings(const QStringList& values, Repeated* into) {
  for (const auto& value : values) into->Add(value.toStdString());
}

}  // namespace

P2PDownloadPolicy p2pDownloadPolicyFromWire(const ls::P2PFileDownloadApprovalPolicy& policy) {
  P2PDownloadPolicy out;
  out.revision = policy.revision();
  // A number without a name in the model is kept, not replaced: mode 9 arrives as 9. Code that
  // switches on the mode must therefore handle values outside the named ones.
  out.mode = static_cast<P2PDownloadApprovalMode>(policy.mode());
  for (const auto& rule : policy.auto_approval_rules()) {
    out.autoApprovalRules.append({.ruleId = QString::fromStdString(rule.rule_id()),
                                  .spaceIds = stringsOf(rule.space_ids()),
                                  .providerPeerIds = stringsOf(rule.provider_peer_ids()),
                                  .maximumSizeBytes = rule.maximum_size_bytes(),
                                  .allowedDestinationRoots = stringsOf(rule.allowed_destination_roots()),
                                  .lanOnly = rule.lan_only()});
  }
  // Without this part the flag and the rules keep the model's defaults, the same result as a part
  // that is present but empty.
  if (policy.has_compliance_policy()) {
    const auto& compliance = policy.compliance_policy();
    out.allowManualReviewWhenLocationUnknown = compliance.allow_manual_review_when_location_unknown();
    for (const auto& rule : compliance.jurisdiction_rules()) {
      out.jurisdictionRules.append({QString::fromStdString(rule.source_country_code()),
                                    QString::fromStdString(rule.destination_country_code()),
                                    static_cast<P2PCrossBorderDecision>(rule.decision())});
    }
  }
  return out;
}

// Sets the six fields the model carries, the same six that p2pDownloadPolicyFromWire reads. A
// field added to one direction must be added to the other, or it is lost when a loaded policy is
// saved.
ls::P2PFileDownloadAutoApprovalRule p2pAutoApprovalRuleToWire(const P2PAutoApprovalRule& rule) {
  ls::P2PFileDownloadAutoApprovalRule wire;
  wire.set_rule_id(rule.ruleId.toStdString());
  addStrings(rule.spaceIds, wire.mutable_space_ids());
  addStrings(rule.providerPeerIds, wire.mutable_provider_peer_ids());
  wire.set_maximum_size_bytes(rule.maximumSizeBytes);
  addStrings(rule.allowedDestinationRoots, wire.mutable_allowed_destination_roots());
  wire.set_lan_only(rule.lanOnly);
  return wire;
}

ls::TransferJurisdictionRule p2pJurisdictionRuleToWire(const P2PJurisdictionRule& rule) {
  ls::TransferJurisdictionRule wire;
  wire.set_source_country_code(rule.sourceCountryCode.toStdString());
  wire.set_destination_country_code(rule.destinationCountryCode.toStdString());
  // Unnamed decisions survive a round trip: one read as 7 is sent back as 7.
  wire.set_decision(static_cast<ls::CrossBorderDecision>(rule.decision));
  return wire;
}

namespace {

class GrpcP2PDownloadPolicyGateway final : public P2PDownloadPolicyGateway {
 public:
  QCoro::Task<P2PDownloadPolicy> load(QString spaceId) override {
    co_return p2pDownloadPolicyFromWire(co_await agent::P2PFileDownloadService::instance().getApprovalPolicy(spaceId));
  }

  QCoro::Task<void> save(P2PDownloadPolicySave save) override {
    // Both lists are built in the given order and handed over whole, so a rule left out of save is
    // left out of the update as well. The update's result is discarded; a caller that needs the
    // stored policy and its revision calls load again.
    QList<ls::P2PFileDownloadAutoApprovalRule> autoRules;
    for (const auto& rule : save.autoApprovalRules) autoRules.append(p2pAutoApprovalRuleToWire(rule));
    QList<ls::TransferJurisdictionRule> regionRules;
    for (const auto& rule : save.jurisdictionRules) regionRules.append(p2pJurisdictionRuleToWire(rule));
    (void)co_await agent::P2PFileDownloadService::instance().updateApprovalPolicy(
        save.allowManualReviewWhenLocationUnknown, std::move(autoRules), save.expectedRevision, std::move(regionRules),
        static_cast<ls::P2PFileDownloadApprovalMode>(save.mode), save.spaceId);
  }
};

}  // namespace

std::shared_ptr<P2PDownloadPolicyGateway> grpcP2PDownloadPolicyGateway() {
  return std::make_shared<GrpcP2PDownloadPolicyGateway>();
}

// Watches no other provider, so no state change elsewhere causes the gateway to be rebuilt.
const core::state::Provider<std::shared_ptr<P2PDownloadPolicyGateway>> p2pDownloadPolicyGatewayProvider(
    [](core::state::Ref&) { return grpcP2PDownloadPolicyGateway(); }, {.name = "p2pDownloadPolicyGatewayProvider"});

}  // namespace features::settings
