/*
 * Tests the rules behind two network settings screens without any widgets. The first group turns
 * download policy drafts into a save request or a refusal text, and loaded policies back into
 * drafts. The second drives the paged audit list through a gateway whose answers the test releases
 * one at a time, so that late, failed and repeated pages can be staged exactly. The last test
 * covers the small text helpers and when a counter notice is offered.
 */
#include "features/settings/domain/network/p2p_download_policy_drafts.h"
#include "features/settings/domain/network/p2p_transfer_audit_list.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/paging/pager.h"
#include "core/services/state_error.h"

#include <gtest/gtest.h>

#include <memory>

namespace features::settings {
namespace {

// Starting from empty() gives the draft its own rule id and leaves lanOnly on, which the expected
// saved rule below relies on.
AutoRuleDraft autoDraft(const char* peer, const char* size, const char* root) {
  AutoRuleDraft d = AutoRuleDraft::empty();
  d.providerPeerId = QString::fromUtf8(peer);
  d.maximumSizeMb = QString::fromUtf8(size);
  d.destinationRoot = QString::fromUtf8(root);
  return d;
}

TEST(P2PDownloadPolicyDraftTest, SaveChecksInTheDialogsOrderAndSaysWhy) {
  // The refusals are compared as exact text, because that text is also what
  // p2pDownloadPolicyRefusalKey looks up.
  const QString kFill = QStringLiteral("可信来源设备、文件大小上限和允许保存目录必须填写");
  const QString kOne = QStringLiteral("自动批准至少需要一条可信来源规则");
  const QString kRegion = QStringLiteral("地区代码必须是两个字母");
  struct Case {
    const char* name;
    std::vector<AutoRuleDraft> rules;
    std::vector<std::pair<const char*, const char*>> regions;
    QString expected;  // empty: saved
  };
  // With 1048576 bytes to the megabyte, 9000000000000 MB would be about 9.44e18 bytes, above the
  // signed 64-bit maximum of about 9.22e18, so it has to be refused before it is multiplied out.
  // In the region rows " C" is two characters but one letter and fails, whereas " us " passes
  // because the blanks around a full code are dropped.
  const Case cases[] = {
      {"no rule in automatic mode", {}, {}, kOne},
      {"zero size", {autoDraft("peer", "0", "/in")}, {}, kFill},
      {"size not a number", {autoDraft("peer", "ten", "/in")}, {}, kFill},
      {"blank peer", {autoDraft("  ", "10", "/in")}, {}, kFill},
      {"blank root", {autoDraft("peer", "10", " ")}, {}, kFill},
      {"size too large for the wire", {autoDraft("peer", "9000000000000", "/in")}, {}, kFill},
      {"one-letter region", {autoDraft("peer", "10", "/in")}, {{"C", "US"}}, kRegion},
      {"blank and a letter", {autoDraft("peer", "10", "/in")}, {{" C", "US"}}, kRegion},
      {"three letters", {autoDraft("peer", "10", "/in")}, {{"CHN", "US"}}, kRegion},
      {"valid, hex size, lower-case regions", {autoDraft(" peer ", "0x10", " /in ")}, {{"cn", " us "}}, {}},
  };
  for (const auto& c : cases) {
    P2PDownloadPolicyDraft draft;
    draft.mode = P2PDownloadApprovalMode::autoApproveByPolicy;
    draft.autoRules = QList<AutoRuleDraft>(c.rules.begin(), c.rules.end());
    // The decision is left at its default, which the saved rule below shows to be
    // requireManualApproval.
    for (const auto& [s, d] : c.regions) draft.regionRules.append({QString::fromUtf8(s), QString::fromUtf8(d)});
    const auto outcome = p2pDownloadPolicySave(draft, 7, QStringLiteral("space-1"));
    if (c.expected.isEmpty()) {
      ASSERT_TRUE(std::holds_alternative<P2PDownloadPolicySave>(outcome)) << c.name;
      const auto& save = std::get<P2PDownloadPolicySave>(outcome);
      EXPECT_EQ(save.expectedRevision, 7);
      ASSERT_EQ(save.autoApprovalRules.size(), 1);
      // The rule id is generated, so it is taken from the table's own draft. The size "0x10" is
      // read as hexadecimal, giving 16 MB, the blanks around peer and root are gone, and the space
      // passed to the save becomes the rule's one space.
      EXPECT_EQ(save.autoApprovalRules.first(), (P2PAutoApprovalRule{.ruleId = c.rules.front().ruleId,
                                                                     .spaceIds = {QStringLiteral("space-1")},
                                                                     .providerPeerIds = {QStringLiteral("peer")},
                                                                     .maximumSizeBytes = 16 * kPolicyBytesPerMb,
                                                                     .allowedDestinationRoots = {QStringLiteral("/in")},
                                                                     .lanOnly = true}));
      EXPECT_EQ(save.jurisdictionRules, (QList<P2PJurisdictionRule>{{QStringLiteral("CN"), QStringLiteral("US"),
                                                                     P2PCrossBorderDecision::requireManualApproval}}));
    } else {
      ASSERT_TRUE(std::holds_alternative<QString>(outcome)) << c.name;
      EXPECT_EQ(std::get<QString>(outcome), c.expected) << c.name;
      // Every refusal has its own text in the tables, so that it reads in the reader's language.
      EXPECT_NE(p2pDownloadPolicyRefusalKey(c.expected), nullptr) << c.name;
    }
  }
}

TEST(P2PDownloadPolicyDraftTest, OtherModesKeepTheDraftsButSendNoTrustedRules) {
  P2PDownloadPolicyDraft draft;
  draft.mode = P2PDownloadApprovalMode::askEveryTime;
  draft.autoRules = {autoDraft("", "0", "")};  // would be refused in automatic mode
  const auto outcome = p2pDownloadPolicySave(draft, 1, QStringLiteral("s"));
  ASSERT_TRUE(std::holds_alternative<P2PDownloadPolicySave>(outcome));
  EXPECT_TRUE(std::get<P2PDownloadPolicySave>(outcome).autoApprovalRules.isEmpty());
  // Leaving the rule out concerns the request alone: the draft still holds it if the user goes
  // back to automatic mode.
  EXPECT_EQ(draft.autoRules.size(), 1);
}

TEST(P2PDownloadPolicyDraftTest, LoadedRulesShowTheirFirstPeerAndWholeMegabytes) {
  P2PDownloadPolicy policy;
  policy.mode = P2PDownloadApprovalMode::autoApproveByPolicy;
  // 1572864 bytes are 1.5 times 1048576 and 524288 are half of it; both go up to the next whole
  // megabyte, 2 and 1, while 0 stays 0. A half-megabyte limit shown as "0" would be refused when
  // the unchanged draft is saved in automatic mode.
  for (qint64 bytes : {qint64(1572864), qint64(524288), qint64(0)}) {
    // A draft has one field for the peer and one for the folder, so the second entry of each list
    // does not appear in it.
    policy.autoApprovalRules.append({.ruleId = QStringLiteral("r"),
                                     .providerPeerIds = {QStringLiteral("first"), QStringLiteral("second")},
                                     .maximumSizeBytes = bytes,
                                     .allowedDestinationRoots = {QStringLiteral("/a"), QStringLiteral("/b")}});
  }
  policy.allowManualReviewWhenLocationUnknown = true;
  policy.jurisdictionRules.append({QStringLiteral("CN"), QStringLiteral("DE"), P2PCrossBorderDecision::deny});
  const auto draft = P2PDownloadPolicyDraft::fromPolicy(policy);
  ASSERT_EQ(draft.autoRules.size(), 3);
  EXPECT_EQ(draft.autoRules.at(0).maximumSizeMb, QStringLiteral("2"));
  EXPECT_EQ(draft.autoRules.at(1).maximumSizeMb, QStringLiteral("1"));
  EXPECT_EQ(draft.autoRules.at(2).maximumSizeMb, QStringLiteral("0"));
  EXPECT_EQ(draft.autoRules.at(0).providerPeerId, QStringLiteral("first"));
  EXPECT_EQ(draft.autoRules.at(0).destinationRoot, QStringLiteral("/a"));
  EXPECT_TRUE(draft.allowManualReviewWhenLocationUnknown);
  ASSERT_EQ(draft.regionRules.size(), 1);
  EXPECT_EQ(draft.regionRules.first().decision, P2PCrossBorderDecision::deny);

  const auto fresh = AutoRuleDraft::empty();
  EXPECT_EQ(fresh.maximumSizeMb, QStringLiteral("100"));
  EXPECT_TRUE(fresh.lanOnly);
  // Each call makes a new id, so two rules added one after the other stay distinct.
  EXPECT_NE(fresh.ruleId, AutoRuleDraft::empty().ruleId);
}

// Pages held until the test answers them.
class HeldAuditGateway final : public P2PTransferAuditGateway {
 public:
  QCoro::Task<P2PTransferAuditPage> listTransferAudits(P2PTransferAuditQuery query) override {
    // A QCoro task runs at once up to its first suspension, so the query is already recorded when
    // load returns to the test. The query and its gate are appended together: pending.at(i)
    // answers queries.at(i).
    queries.append(query);
    auto gate = std::make_shared<core::async::Completer<P2PTransferAuditPage>>();
    pending.append(gate);
    co_return co_await gate->wait();
  }
  // The remaining overrides exist to make the class concrete and answer at once with default
  // values.
  QCoro::Task<P2PTransferAuditRecord> updateTransferAuditMetadata(bool, QString, qint64, QString, QString,
                                                                  QStringList) override {
    co_return {};
  }
  QCoro::Task<QString> exportTransferAudits(QStringList, QString, QString) override { co_return {}; }
  QCoro::Task<P2PTransferAuditRecord> requestTransferAuditDeletion(QString, P2PTransferAuditDeletionReason,
                                                                   QString) override {
    co_return {};
  }
  QCoro::Task<P2PContentGovernanceDirective> getContentGovernance(P2PContentGovernanceSubject) override {
    co_return {};
  }
  QCoro::Task<P2PContentGovernanceDirective> submitContentCounterNotice(P2PContentGovernanceDirective, QString,
                                                                        QString) override {
    co_return {};
  }

  QList<P2PTransferAuditQuery> queries;
  QList<std::shared_ptr<core::async::Completer<P2PTransferAuditPage>>> pending;
};

// An empty next token marks the last page.
P2PTransferAuditPage auditPage(std::initializer_list<const char*> ids, const char* next) {
  P2PTransferAuditPage page;
  for (const char* id : ids) {
    P2PTransferAuditRecord record;
    record.facts.auditId = QString::fromUtf8(id);
    page.audits.append(record);
  }
  page.nextPageToken = QString::fromLatin1(next);
  return page;
}

QStringList auditIds(const P2PTransferAuditList& list) {
  QStringList ids;
  for (const auto& r : list.records()) ids.append(r.facts.auditId);
  return ids;
}

TEST(P2PTransferAuditListTest, PagesFollowTheTokenAndAFilterStartsOverDroppingTheOlderAnswer) {
  auto gateway = std::make_shared<HeldAuditGateway>();
  P2PTransferAuditList list(QStringLiteral("space-1"), gateway);
  (void)list.load(true);
  ASSERT_EQ(gateway->queries.size(), 1);
  EXPECT_TRUE(gateway->queries.at(0).pageToken.isEmpty());
  EXPECT_TRUE(gateway->queries.at(0).roles.isEmpty());
  // Completing the gate resumes the waiting load within this call, so the results can be checked
  // right after it without running an event loop.
  gateway->pending.at(0)->complete(auditPage({"a1", "a2"}, "p2"));
  EXPECT_EQ(auditIds(list), (QStringList{"a1", "a2"}));
  EXPECT_TRUE(list.hasMore());

  // A next page while none runs; a second ask while it runs is ignored.
  (void)list.load(false);
  (void)list.load(false);
  // Two asks added one query to the first, which makes 2 and not 3; a second request for the same
  // token would bring the same records twice.
  ASSERT_EQ(gateway->queries.size(), 2);
  EXPECT_EQ(gateway->queries.at(1).pageToken, QStringLiteral("p2"));

  // A filter change while the page is in flight: the list starts over with the filter, and the
  // late page of the old filter is dropped.
  list.setRoleFilter(P2PTransferAuditRole::sender);
  // Setting the filter sends the new first page by itself, without waiting for the page still in
  // flight.
  ASSERT_EQ(gateway->queries.size(), 3);
  EXPECT_EQ(gateway->queries.at(2).roles, (QList{P2PTransferAuditRole::sender}));
  EXPECT_TRUE(gateway->queries.at(2).pageToken.isEmpty());
  EXPECT_TRUE(list.records().isEmpty());
  gateway->pending.at(1)->complete(auditPage({"old"}, "x"));
  EXPECT_TRUE(list.records().isEmpty());
  // The dropped answer must not end the loading state either, as that now belongs to the query
  // with the filter.
  EXPECT_TRUE(list.loading());
  gateway->pending.at(2)->complete(auditPage({"s1"}, ""));
  EXPECT_EQ(auditIds(list), QStringList{"s1"});
  EXPECT_FALSE(list.hasMore());
  EXPECT_FALSE(list.loading());
}

TEST(P2PTransferAuditListTest, AFailedNextPageKeepsTheRecordsAndItsToken) {
  auto gateway = std::make_shared<HeldAuditGateway>();
  P2PTransferAuditList list(QStringLiteral("space-1"), gateway);
  (void)list.load(true);
  gateway->pending.at(0)->complete(auditPage({"a1"}, "p2"));
  (void)list.load(false);
  // The gate throws inside the load that awaits it, and the list keeps the exception for failure()
  // instead of passing it on here.
  gateway->pending.at(1)->completeError(std::make_exception_ptr(core::services::StateError(QStringLiteral("x"))));
  EXPECT_EQ(auditIds(list), QStringList{"a1"});
  ASSERT_TRUE(list.failure());
  (void)list.load(false);
  // The failed page did not move the token on, so asking again fetches the same page and no
  // records are skipped.
  EXPECT_EQ(gateway->queries.at(2).pageToken, QStringLiteral("p2"));

  P2PTransferAuditRecord edited;
  edited.facts.auditId = QStringLiteral("a1");
  edited.metadata.localNote = QStringLiteral("note");
  // The record is matched by its audit id. The retried page is still unanswered at this point, so
  // an edit can be put in place while a load is running.
  list.replace(edited);
  EXPECT_EQ(list.records().first().metadata.localNote, QStringLiteral("note"));
}

// The first page again under its token adds none of its records.
TEST(P2PTransferAuditListTest, APageNamingItsTokenAgainEndsThePagesWithTheRefusal) {
  auto gateway = std::make_shared<HeldAuditGateway>();
  P2PTransferAuditList list(QStringLiteral("space-1"), gateway);
  (void)list.load(true);
  gateway->pending.at(0)->complete(auditPage({"a1"}, "p2"));
  (void)list.load(false);
  // The page fetched with p2 names p2 as its successor; following it would ask for the same page
  // without end. The list stops there, and a1 stays in it once.
  gateway->pending.at(1)->complete(auditPage({"a1"}, "p2"));
  EXPECT_EQ(auditIds(list), (QStringList{"a1"}));
  EXPECT_FALSE(list.hasMore());
  EXPECT_THROW(std::rethrow_exception(list.failure()), core::paging::PagingFailure);
  (void)list.load(false);
  // The last ask sent nothing: the count is still the first page and the repeated one.
  EXPECT_EQ(gateway->queries.size(), 2);
}

TEST(TransferAuditTextsTest, TagsTimesDigestsAndNames) {
  // Tags are split at the ASCII comma, trimmed, and dropped when blank. The full-width comma is no
  // separator, so the last piece stays one tag.
  EXPECT_EQ(transferAuditTags(QStringLiteral("a, b,, ,c，d")), (QStringList{"a", "b", "c，d"}));
  EXPECT_EQ(transferAuditTime(0), QStringLiteral("—"));
  // A QDateTime made from a date and a time is in local time, so the expected text does not depend
  // on the time zone of the machine that runs the test.
  const qint64 ms = QDateTime(QDate(2026, 3, 7), QTime(9, 5)).toMSecsSinceEpoch();
  EXPECT_EQ(transferAuditTime(ms), QStringLiteral("2026-03-07 09:05"));
  EXPECT_EQ(transferAuditHex(QByteArray()), QStringLiteral("—"));
  EXPECT_EQ(transferAuditHex(QByteArray(32, '\xab')).size(), 64);
  // Each byte gives two digits, so 0x01 keeps its leading zero; without it the digest could not be
  // read back byte by byte.
  EXPECT_EQ(transferAuditHex(QByteArray("\x01\xff", 2)), QStringLiteral("01ff"));
  EXPECT_EQ(transferAuditExportName(QStringLiteral("a1")), QStringLiteral("p2p-transfer-audit-a1.pb"));

  // A sender is offered the notice while the content is temporarily blocked, but not without a
  // directive, nor once the content is restored.
  P2PTransferAuditRecord record;
  record.facts.localRole = P2PTransferAuditRole::sender;
  P2PContentGovernanceDirective directive{.state = P2PContentGovernanceState::temporarilyBlocked};
  EXPECT_TRUE(transferAuditOffersCounterNotice(record, directive));
  EXPECT_FALSE(transferAuditOffersCounterNotice(record, std::nullopt));
  directive.state = P2PContentGovernanceState::restored;
  EXPECT_FALSE(transferAuditOffersCounterNotice(record, directive));
  record.facts.localRole = P2PTransferAuditRole::receiver;
  // The state moves on from restored here, so the refusal for the receiver does not rest on the
  // state that already refused the sender.
  directive.state = P2PContentGovernanceState::reviewPending;
  EXPECT_FALSE(transferAuditOffersCounterNotice(record, directive));
}

}  // namespace
}  // namespace features::settings
