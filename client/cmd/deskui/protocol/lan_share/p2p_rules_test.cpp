/*
 * Checks the free functions and small classes that turn LAN download, approval, approval policy
 * and audit data into protobuf requests and screen values. The download case follows one chain: a
 * declaration feeds a consent, the consent feeds a request, and the three must agree on ids and
 * time. Other cases start from a valid message or edit and change a field or two, so a refusal can
 * be traced to that change. No server or network is involved; inputs are built in memory, and
 * paths such as /tmp/f.pdf are only strings here.
 */
#include <gtest/gtest.h>

#include "protocol/lan_share/approval_policy_rules.h"
#include "protocol/lan_share/audit_rules.h"
#include "protocol/lan_share/p2p_download_rules.h"

namespace {

using namespace protocol::lan_share;

// The providers are deliberately out of alphabetical order, so a request that sorted them would be
// noticed. The space id is a parameter because the refusal cases vary only that.
P2PDownloadTarget target(const QString& space = "space-1") {
  P2PDownloadTarget t;
  t.spaceId = space;
  t.providerPeerIds = {"peer-b", "peer-a"};
  t.knowledgeBaseRouteId.set_algorithm_version(1);
  t.knowledgeBaseRouteId.set_key_epoch(1);
  t.knowledgeBaseRouteId.set_digest(std::string(32, 'k'));
  t.fileContentRouteId.set_digest(std::string(32, 'f'));
  return t;
}

TEST(P2PDownload, DeclarationConsentAndRequestAgree) {
  // Either gap alone is enough to refuse: an unspecified basis fails although the user confirmed,
  // and a proper basis fails without the confirmation.
  EXPECT_FALSE(lawfulUseDeclaration(ls::P2P_FILE_LAWFUL_USE_BASIS_UNSPECIFIED, true, "zh-Hans-CN", 0).has_value());
  EXPECT_FALSE(lawfulUseDeclaration(ls::P2P_FILE_LAWFUL_USE_BASIS_LICENSED, false, "zh-Hans-CN", 0).has_value());
  // The clock value is in microseconds and the message holds milliseconds. 1700000000123999 / 1000
  // is cut to 1700000000123; rounding would give 1700000000124.
  const auto declaration = lawfulUseDeclaration(ls::P2P_FILE_LAWFUL_USE_BASIS_LICENSED, true, "zh-Hans-CN", 1700000000123999);
  ASSERT_TRUE(declaration.has_value());
  EXPECT_EQ(declaration->declared_at_unix_ms(), 1700000000123);
  EXPECT_EQ(declaration->statement_id(), "p2p-file-download-lawful-use");

  const auto consent = transferConsent(target(), "tid", *declaration);
  EXPECT_EQ(consent.schema_version(), 2u);
  // The consent reuses the time of the declaration instead of reading a clock again, so both carry
  // the same moment.
  EXPECT_EQ(consent.decided_at_unix_ms(), declaration->declared_at_unix_ms());
  const auto request = downloadRequest(target(), "/tmp/f.pdf", "tid", consent);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->transfer_consent().transfer_id(), request->transfer_id());
  EXPECT_EQ(request->transfer_consent().space_id(), request->space_id());
  // Generated protobuf messages have no equality operator, so the two route ids are compared
  // through their serialized bytes.
  EXPECT_EQ(request->transfer_consent().knowledge_base_route_id().SerializeAsString(),
            request->knowledge_base_route_id().SerializeAsString());
  ASSERT_EQ(request->provider_peer_ids_size(), 2);
  // The order given by the target is kept, so peer-b stays ahead of peer-a.
  EXPECT_EQ(request->provider_peer_ids(0), "peer-b");
  EXPECT_TRUE(request->resume());
  EXPECT_EQ(request->permission_profile().built_in(), vantrel::facade::llm::AGENT_BUILT_IN_PERMISSION_PROFILE_STANDARD);

  // The leading blank is not trimmed away to make the id match the consent for space-1; the
  // request is refused, as it is for an empty id.
  EXPECT_FALSE(downloadRequest(target(" space-1"), "/tmp/f", "tid", consent).has_value());
  EXPECT_FALSE(downloadRequest(target(""), "/tmp/f", "tid", consent).has_value());
}

TEST(P2PDownload, ProgressAndBilling) {
  ls::P2PFileDownloadEvent event;
  event.set_downloaded_bytes(10);
  // The total is still 0 here, so there is nothing to divide by and the result is empty rather
  // than 0.
  EXPECT_FALSE(downloadFraction(event).has_value());
  event.set_total_bytes(5);
  // 10 of 5 bytes would be 2.0; the fraction is capped at 1.0 so a progress bar can't overrun.
  EXPECT_DOUBLE_EQ(*downloadFraction(event), 1.0);

  event.set_phase(ls::P2P_FILE_DOWNLOAD_PHASE_WAITING_FOR_APPROVAL);
  // The phase alone is not enough: without an approval request there is nothing to show or answer.
  EXPECT_FALSE(awaitsApproval(event));
  // Calling the mutable accessor is what makes the submessage present, even though all its fields
  // stay empty.
  event.mutable_approval_request();
  EXPECT_TRUE(awaitsApproval(event));

  ls::P2PFileDownloadBillingNotice charged;
  charged.set_kind(ls::P2P_FILE_DOWNLOAD_BILLING_NOTICE_KIND_CHARGED_ONCE);
  auto amount = billingAmount(charged);
  // A charge whose amount has not arrived is still shown. The missing amount must stay distinct
  // from a charge of 0.
  EXPECT_TRUE(amount.shown);
  EXPECT_FALSE(amount.credits.has_value());  // a dash
  charged.mutable_billing_result()->set_charged_amount(12);
  EXPECT_EQ(billingAmount(charged).credits, 12);
  ls::P2PFileDownloadBillingNotice replay;
  replay.set_kind(ls::P2P_FILE_DOWNLOAD_BILLING_NOTICE_KIND_REPLAYED_NO_ADDITIONAL_CHARGE);
  // A replayed transfer costs nothing more, so no amount is shown for it.
  EXPECT_FALSE(billingAmount(replay).shown);

  BillingNoticeFilter filter;
  // The filter remembers transfer ids: the same notice is shown once for t, refused the second
  // time, and shown again for u.
  EXPECT_TRUE(filter.shouldShow("t", charged));
  EXPECT_FALSE(filter.shouldShow("t", charged));
  EXPECT_TRUE(filter.shouldShow("u", charged));
  EXPECT_FALSE(filter.shouldShow("t", ls::P2PFileDownloadBillingNotice()));
}

TEST(P2PDownload, CompletedListingEndsOnBlankOrRepeatedTokens) {
  CompletedDownloadsReader empty;
  // accept answers whether another page should be fetched. A response without a token ends the
  // listing.
  EXPECT_FALSE(empty.accept(ls::P2PFileCompletedDownloadListResponse()));
  EXPECT_TRUE(empty.downloads().empty());

  CompletedDownloadsReader reader;
  ls::P2PFileCompletedDownloadListResponse page;
  page.add_downloads();
  // The token is trimmed before it is stored, which is why the next request carries t1 without
  // blanks.
  page.set_next_page_token(" t1 ");
  EXPECT_TRUE(reader.accept(page));
  EXPECT_EQ(reader.nextRequest().page_token(), "t1");
  // This equals the trimmed token already used, so fetching on would return the same page forever;
  // accept ends the loop instead.
  page.set_next_page_token("t1");
  EXPECT_FALSE(reader.accept(page));
  // A fresh reader has no earlier token, so only the blank token can be what ends this listing.
  CompletedDownloadsReader blank;
  page.set_next_page_token("   ");
  EXPECT_FALSE(blank.accept(page));
}

TEST(P2PApproval, DecisionCopiesTheRequest) {
  ls::P2PFileDownloadApprovalRequest request;
  request.set_approval_id("a1");
  request.set_transfer_id("t1");
  request.set_request_sha256(std::string(32, '\x01'));
  // Without a compliance preflight there is no location risk to acknowledge, and a plain approval
  // goes through.
  EXPECT_FALSE(approvalNeedsLocationAcknowledgement(request));
  auto decision = approvalDecision(request, "s", true, false);
  EXPECT_EQ(decision.decision(), ls::P2P_FILE_DOWNLOAD_APPROVAL_DECISION_APPROVED);
  EXPECT_FALSE(decision.unresolved_location_risk_acknowledged());
  EXPECT_EQ(decision.request_sha256(), request.request_sha256());

  // From here the location is unresolved, and approval depends on the last argument, the user's
  // acknowledgement.
  request.mutable_compliance_preflight()->set_decision(ls::CROSS_BORDER_DECISION_REQUIRE_MANUAL_APPROVAL);
  EXPECT_FALSE(approvalMayBeApproved(request, false));
  // Asking to approve without the acknowledgement yields a denial, not an error, so the caller
  // must not assume that its approve flag is what gets sent.
  EXPECT_EQ(approvalDecision(request, "s", true, false).decision(), ls::P2P_FILE_DOWNLOAD_APPROVAL_DECISION_DENIED);
  decision = approvalDecision(request, "s", true, true);
  EXPECT_EQ(decision.decision(), ls::P2P_FILE_DOWNLOAD_APPROVAL_DECISION_APPROVED);
  EXPECT_TRUE(decision.unresolved_location_risk_acknowledged());
  // A denial drops the acknowledgement even when it was given, since no risk is being accepted.
  EXPECT_FALSE(approvalDecision(request, "s", false, true).unresolved_location_risk_acknowledged());
}

TEST(P2PApprovalPolicy, SaveValidation) {
  ApprovalPolicyEdit edit;
  edit.spaceId = "s1";
  edit.expectedRevision = 4;
  // The rule is still a blank draft. Asking every time uses no automatic rules, so it is left out
  // of the request instead of blocking the save.
  edit.rules.push_back(EditableApprovalRule::fresh());
  edit.mode = ls::P2P_FILE_DOWNLOAD_APPROVAL_MODE_ASK_EVERY_TIME;
  auto result = approvalPolicySaveRequest(edit);
  ASSERT_TRUE(std::holds_alternative<ls::UpdateP2PFileDownloadApprovalPolicyRequest>(result));
  EXPECT_EQ(std::get<0>(result).auto_approval_rules_size(), 0);
  // The revision the edit started from travels with the request, so the receiver can tell which
  // version was edited.
  EXPECT_EQ(std::get<0>(result).expected_revision(), 4);

  edit.mode = ls::P2P_FILE_DOWNLOAD_APPROVAL_MODE_AUTO_APPROVE_BY_POLICY;
  // Works on a copy, because the later cases still need the rule held by edit.
  auto none = edit;
  none.rules.clear();
  EXPECT_EQ(std::get<QString>(approvalPolicySaveRequest(none)), "自动批准至少需要一条可信来源规则");

  // Peer and folder are filled in below, so the size is the only cause of refusal. It has to be a
  // whole number above 0; bad numbers get the same message as an empty field.
  const char* badSizes[] = {"0", "-1", "1.5", "abc", ""};
  for (const char* size : badSizes) {
    auto bad = edit;
    bad.rules[0].providerPeerId = "peer";
    bad.rules[0].destinationRoot = "/dl";
    bad.rules[0].maximumSizeMb = size;
    EXPECT_EQ(std::get<QString>(approvalPolicySaveRequest(bad)), "可信来源设备、文件大小上限和允许保存目录必须填写") << size;
  }

  edit.rules[0].providerPeerId = " peer ";
  edit.rules[0].destinationRoot = "/dl";
  edit.rules[0].maximumSizeMb = "1";
  edit.pairs.push_back({" cn ", "de", ls::CROSS_BORDER_DECISION_DENY});
  result = approvalPolicySaveRequest(edit);
  ASSERT_TRUE(std::holds_alternative<ls::UpdateP2PFileDownloadApprovalPolicyRequest>(result));
  // This refers into result, so result must not be assigned again while rule is in use.
  const auto& rule = std::get<0>(result).auto_approval_rules(0);
  // The edit holds megabytes and the wire holds bytes: 1 becomes 1 * 1024 * 1024 = 1048576.
  EXPECT_EQ(rule.maximum_size_bytes(), 1048576);
  EXPECT_EQ(rule.provider_peer_ids(0), "peer");
  EXPECT_EQ(rule.space_ids(0), "s1");
  // Country codes are trimmed and put in upper case, so " cn " is saved as CN.
  EXPECT_EQ(std::get<0>(result).jurisdiction_rules(0).source_country_code(), "CN");
  EXPECT_EQ(std::get<0>(result).jurisdiction_rules(0).destination_country_code(), "DE");

  // Three letters are refused rather than shortened, and one bad pair stops the whole save
  // although the rule itself is valid.
  edit.pairs[0].destinationCountryCode = "deu";
  EXPECT_EQ(std::get<QString>(approvalPolicySaveRequest(edit)), "地区代码必须是两个字母");
}

TEST(P2PApprovalPolicy, LoadedRuleKeepsFirstPeerFolderAndRoundedSize) {
  ls::P2PFileDownloadAutoApprovalRule wire;
  wire.set_rule_id("r1");
  wire.add_provider_peer_ids("p1");
  wire.add_provider_peer_ids("p2");
  wire.add_allowed_destination_roots("/a");
  wire.add_allowed_destination_roots("/b");
  // Evaluates to 1572865 bytes. Cutting off the fraction would show 1 MB and lower the limit on
  // the next save; the loaded rule shows 2.
  wire.set_maximum_size_bytes(1048576 * 3 / 2 + 1);  // 1.5 MB and a byte
  const auto rule = EditableApprovalRule::fromPb(wire);
  // The editable rule has room for one peer and one folder, so p2 and /b do not survive loading.
  EXPECT_EQ(rule.providerPeerId, "p1");
  EXPECT_EQ(rule.destinationRoot, "/a");
  EXPECT_EQ(rule.maximumSizeMb, "2");
  EXPECT_FALSE(rule.lanOnly);
}

TEST(P2PAudit, RequestsAndReceipts) {
  // Text is split at commas, each piece is trimmed, and empty pieces are dropped.
  EXPECT_EQ(parseAuditTags(", ,  word "), QStringList{"word"});

  ls::ExportP2PFileTransferAuditsRequest request;
  request.add_audit_ids("a1");
  // The same id is asked for twice while the receipt below reports 1, so the count is compared
  // with distinct ids, not with the length of the list.
  request.add_audit_ids("a1");
  ls::ExportP2PFileTransferAuditsResponse receipt;
  receipt.set_exported_path("/tmp/x.pb");
  receipt.set_exported_count(1);
  receipt.set_export_sha256(std::string(32, 'x'));
  EXPECT_TRUE(exportReceiptValid(request, receipt));
  // A SHA-256 digest is 32 bytes; one byte less and one byte more are both refused.
  for (const int length : {31, 33}) {
    auto bad = receipt;
    bad.set_export_sha256(std::string(static_cast<std::size_t>(length), 'x'));
    EXPECT_FALSE(exportReceiptValid(request, bad)) << length;
  }
  auto noPath = receipt;
  noPath.clear_exported_path();
  EXPECT_FALSE(exportReceiptValid(request, noPath));
  auto zero = receipt;
  zero.set_exported_count(0);
  EXPECT_FALSE(exportReceiptValid(request, zero));
  EXPECT_EQ(auditExportFileName("a1"), "p2p-transfer-audit-a1.pb");

  ls::P2PFileTransferAuditRecord record;
  record.mutable_facts()->set_audit_id("a1");
  // The update sends this time back as the expected one, which ties the edit to the state of the
  // record the user saw.
  record.mutable_metadata()->set_updated_at_unix_ms(77);
  const auto update = auditMetadataUpdate("s", record, "note", "x, y", true);
  EXPECT_EQ(update.expected_updated_at_unix_ms(), 77);
  EXPECT_EQ(update.tags_size(), 2);
  EXPECT_TRUE(auditEditable(record));
  // Mere presence of a tombstone locks the record; none of its fields need to be set.
  record.mutable_tombstone();
  EXPECT_FALSE(auditEditable(record));
  EXPECT_EQ(auditDeletionRequest("s", "a1").reason(), ls::P2P_FILE_TRANSFER_AUDIT_DELETION_REASON_USER_REQUESTED);
  EXPECT_EQ(auditStartedText(0), "-");
  EXPECT_EQ(auditDigestText(""), "-");
  // Each byte becomes two lower-case hex digits, so 0x01 keeps its leading zero.
  EXPECT_EQ(auditDigestText("\xAB\x01"), "ab01");

  const auto list = auditListRequest("s", AuditRoleFilter::Sender, AuditResultFilter::Blocked, false, false, "");
  EXPECT_EQ(list.roles(0), ls::P2P_FILE_TRANSFER_AUDIT_ROLE_SENDER);
  EXPECT_EQ(list.results(0), ls::P2P_FILE_TRANSFER_RESULT_BLOCKED);
  // With both flags false the request names no reconciliation state, which leaves the listing
  // unfiltered in that respect.
  EXPECT_EQ(list.reconciliation_states_size(), 0);
  EXPECT_EQ(list.page_size(), 50);
}

TEST(P2PAudit, GovernanceSubjectAndCounterNotice) {
  ls::P2PFileTransferAuditFacts facts;
  facts.set_space_id("s1");
  facts.mutable_knowledge_base_route_id()->set_algorithm_version(3);
  facts.mutable_knowledge_base_route_id()->set_key_epoch(4);
  facts.mutable_knowledge_base_route_id()->set_digest("kb");
  facts.mutable_file_content_route_id()->set_digest("fc");
  facts.set_canonical_file_sha256("canon");
  const auto subject = governanceRequest(facts).subject();
  EXPECT_EQ(subject.space_id(), "s1");
  EXPECT_EQ(subject.logical_file().knowledge_base_route_id().key_epoch(), 4u);
  EXPECT_EQ(subject.logical_file().file_content_route_id().digest(), "fc");
  EXPECT_EQ(subject.canonical_file_sha256(), "canon");

  namespace vc = vantrel::common;
  vc::P2PFileContentGovernanceDirective directive;
  facts.set_local_role(ls::P2P_FILE_TRANSFER_AUDIT_ROLE_RECEIVER);
  directive.mutable_payload()->set_state(vc::P2P_FILE_CONTENT_GOVERNANCE_STATE_TAKEDOWN_REQUIRED);
  // The state is right but the role is not: the receiver gets no counter notice, the sender does.
  EXPECT_FALSE(offersCounterNotice(facts, directive));
  facts.set_local_role(ls::P2P_FILE_TRANSFER_AUDIT_ROLE_SENDER);
  EXPECT_TRUE(offersCounterNotice(facts, directive));
  // The role is still sender, so each refusal here comes from the state alone.
  for (const auto state : {vc::P2P_FILE_CONTENT_GOVERNANCE_STATE_ACTIVE, vc::P2P_FILE_CONTENT_GOVERNANCE_STATE_RESTORED,
                           vc::P2P_FILE_CONTENT_GOVERNANCE_STATE_COUNTER_NOTICE_PENDING,
                           vc::P2P_FILE_CONTENT_GOVERNANCE_STATE_PERMANENTLY_BLOCKED}) {
    directive.mutable_payload()->set_state(state);
    EXPECT_FALSE(offersCounterNotice(facts, directive)) << state;
  }

  EXPECT_FALSE(counterNoticeRequest(directive, "   ").has_value());
  // The loop left the directive permanently blocked, yet a request is built. The state is judged
  // only by offersCounterNotice, so callers must ask that first.
  const auto first = counterNoticeRequest(directive, " mine ");
  const auto second = counterNoticeRequest(directive, "mine");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->statement(), "mine");
  // 36 characters is the length of a UUID written with hyphens and without braces. Each call makes
  // a new one, even though both statements trim to the same text.
  EXPECT_EQ(first->operation_id().size(), 36u);
  EXPECT_NE(first->operation_id(), second->operation_id());
}

}  // namespace
