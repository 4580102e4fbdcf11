/*
 * Checks the conversions directly, with no call to the service. Incoming records are tested from a
 * table in which each row fills a wire message and describes the model expected from it.
 * Directives are taken to the model and back and compared as serialized bytes, which also covers
 * fields the model does not name. Subjects and queries are checked in the outgoing direction.
 */
#include "features/settings/data/p2p_transfer_audit_wire.h"

#include "features/agent/data/services/runtime/p2p_file_download_service.h"
#include "vantrel/common/p2p_file_transfer.pb.h"
#include "vantrel/facade/lan_share/p2p_audit.pb.h"

#include <gtest/gtest.h>

#include <functional>

namespace features::settings {
namespace {

namespace ls = ::vantrel::facade::lan_share;
namespace common_pb = ::vantrel::common;

// Each row starts from a fresh message and a default model, so its two functions state just what
// differs. The first row changes neither and so proves that an empty message gives a default
// record.
TEST(P2PTransferAuditWireTest, RecordFromWire) {
  // Declared outside the table because the second row uses it twice: to fill the record, and to
  // compute the envelope expected from it. The rows capture it by reference, so it has to outlive
  // the loop.
  common_pb::P2PFileContentGovernanceDirective blocked;
  blocked.mutable_payload()->set_state(common_pb::P2P_FILE_CONTENT_GOVERNANCE_STATE_TEMPORARILY_BLOCKED);
  blocked.mutable_payload()->set_directive_id("d1");
  blocked.set_signature("sig");
  // std::function gives the rows one common type, since every lambda has a type of its own.
  struct Case {
    const char* name;
    std::function<void(ls::P2PFileTransferAuditRecord&)> fill;
    std::function<void(P2PTransferAuditRecord&)> expect;
  };
  const Case cases[] = {
      {"empty message: no summary, no directive, not tombstoned", [](auto&) {}, [](auto&) {}},
      {"every field the settings read",
       [&](ls::P2PFileTransferAuditRecord& r) {
         auto* facts = r.mutable_facts();
         facts->set_audit_id("a1");
         facts->set_local_role(ls::P2P_FILE_TRANSFER_AUDIT_ROLE_SENDER);
         facts->set_space_id("s1");
         facts->set_route_kind(ls::TRANSFER_ROUTE_KIND_DHT_P2P_RELAY);
         facts->mutable_knowledge_base_route_id()->set_algorithm_version(1);
         facts->mutable_knowledge_base_route_id()->set_key_epoch(2);
         // The length 2 is needed because the literal begins with a zero byte; without it the
         // string would be empty and the test would miss digests cut at a zero.
         facts->mutable_knowledge_base_route_id()->set_digest(std::string("\x00\x01", 2));
         // Just the epoch is set, so the expected id is version 0, epoch 3 and an empty digest.
         facts->mutable_file_content_route_id()->set_key_epoch(3);
         facts->set_canonical_file_sha256("\xab\xcd");
         facts->set_started_at_unix_ms(1700);
         facts->set_transfer_result(ls::P2P_FILE_TRANSFER_RESULT_BLOCKED);
         facts->mutable_compliance_summary()->set_source_country_code("CN");
         facts->mutable_compliance_summary()->set_destination_country_code("DE");
         facts->mutable_compliance_summary()->set_decision(common_pb::P2P_FILE_TRANSFER_CROSS_BORDER_DECISION_DENY);
         r.mutable_metadata()->set_local_note("note");
         r.mutable_metadata()->add_tags("a");
         r.mutable_metadata()->add_tags("b");
         r.mutable_metadata()->set_archived(true);
         r.mutable_metadata()->set_updated_at_unix_ms(1800);
         // Creates the tombstone without filling it, as its presence alone must set the flag.
         r.mutable_tombstone();
         r.set_reconciliation_state(ls::P2P_FILE_TRANSFER_RECONCILIATION_STATE_RETAINED);
         *r.mutable_content_governance_directive() = blocked;
       },
       [&](P2PTransferAuditRecord& r) {
         // Assigns the facts as a whole, so a field left out here would be expected at its
         // default.
         r.facts = {.auditId = "a1",
                    .localRole = P2PTransferAuditRole::sender,
                    .spaceId = "s1",
                    .routeKind = P2PTransferRouteKind::dhtP2PRelay,
                    .knowledgeBaseRouteId = {1, 2, QByteArray("\x00\x01", 2)},
                    .fileContentRouteId = {0, 3, {}},
                    .canonicalFileSha256 = "\xab\xcd",
                    .startedAtUnixMs = 1700,
                    .transferResult = P2PTransferResult::blocked,
                    .complianceSummary = P2PTransferComplianceSummary{"CN", "DE", P2PTransferCrossBorderDecision::deny}};
         r.metadata = {"note", {"a", "b"}, true, 1800};
         r.tombstoned = true;
         r.reconciliationState = P2PTransferReconciliationState::retained;
         // The expected envelope is the serialization of the whole directive, so it includes the
         // directive id and the signature, which have no field in the model.
         r.contentGovernanceDirective = P2PContentGovernanceDirective{P2PContentGovernanceState::temporarilyBlocked,
                                                                      QByteArray::fromStdString(blocked.SerializeAsString())};
       }},
      {"an empty summary still counts as one",
       [](ls::P2PFileTransferAuditRecord& r) { r.mutable_facts()->mutable_compliance_summary(); },
       [](P2PTransferAuditRecord& r) { r.facts.complianceSummary = P2PTransferComplianceSummary{}; }},
      {"unknown numbers kept as sent",
       [](ls::P2PFileTransferAuditRecord& r) {
         // The numbers must arrive unchanged, with 9 staying 9 and 40 staying 40, and must not
         // fall back to a default value.
         r.mutable_facts()->set_local_role(static_cast<ls::P2PFileTransferAuditRole>(9));
         r.mutable_facts()->set_route_kind(static_cast<ls::TransferRouteKind>(40));
         r.mutable_facts()->set_transfer_result(static_cast<ls::P2PFileTransferResult>(12));
         r.set_reconciliation_state(static_cast<ls::P2PFileTransferReconciliationState>(8));
         r.mutable_content_governance_directive()->mutable_payload()->set_state(
             static_cast<common_pb::P2PFileContentGovernanceState>(30));
       },
       [](P2PTransferAuditRecord& r) {
         r.facts.localRole = static_cast<P2PTransferAuditRole>(9);
         r.facts.routeKind = static_cast<P2PTransferRouteKind>(40);
         r.facts.transferResult = static_cast<P2PTransferResult>(12);
         r.reconciliationState = static_cast<P2PTransferReconciliationState>(8);
         // The number 30 has to show up twice, as the model's state and inside the envelope. A new
         // message with just this state serializes to the envelope expected.
         common_pb::P2PFileContentGovernanceDirective sent;
         sent.mutable_payload()->set_state(static_cast<common_pb::P2PFileContentGovernanceState>(30));
         r.contentGovernanceDirective = P2PContentGovernanceDirective{static_cast<P2PContentGovernanceState>(30),
                                                                      QByteArray::fromStdString(sent.SerializeAsString())};
       }},
  };
  for (const auto& c : cases) {
    ls::P2PFileTransferAuditRecord wire;
    c.fill(wire);
    P2PTransferAuditRecord expected;
    c.expect(expected);
    // Compares the complete record, so a stray change in a field the row does not mention fails
    // too. The row's name tells which case broke.
    EXPECT_EQ(p2pTransferAuditRecordFromWire(wire), expected) << c.name;
  }
}

// A counter notice must hand the node agent's signed directive back unchanged, fields the
// settings do not read included.
TEST(P2PTransferAuditWireTest, DirectiveGoesBackAsItCame) {
  // Revision, subject, certificates and signature are filled because the model does not expose
  // them; they can survive the round trip only through the envelope.
  common_pb::P2PFileContentGovernanceDirective sent;
  sent.mutable_payload()->set_state(common_pb::P2P_FILE_CONTENT_GOVERNANCE_STATE_TAKEDOWN_REQUIRED);
  sent.mutable_payload()->set_revision(4);
  sent.mutable_payload()->mutable_subject()->set_space_id("s");
  sent.set_signing_certificate_der("cert");
  sent.add_signing_certificate_chain_der("ca");
  sent.set_signature("sig");
  const auto model = p2pContentGovernanceDirectiveFromWire(sent);
  EXPECT_EQ(model.state, P2PContentGovernanceState::takedownRequired);
  EXPECT_EQ(p2pContentGovernanceDirectiveToWire(model).SerializeAsString(), sent.SerializeAsString());

  // Two inputs that must both end as a message without fields: an empty envelope, which parses,
  // and three FF bytes, which do not. Each FF announces a further byte of the field tag, so the
  // input ends in the middle of it.
  EXPECT_EQ(p2pContentGovernanceDirectiveToWire({}).ByteSizeLong(), 0U);
  EXPECT_EQ(p2pContentGovernanceDirectiveToWire({.envelope = "\xff\xff\xff"}).ByteSizeLong(), 0U);
}

TEST(P2PTransferAuditWireTest, SubjectAndQueryToWire) {
  // The two ids use different numbers and digests, 1 and 2 against 3 and 4, so that swapping them
  // in the conversion would be noticed.
  const P2PContentGovernanceSubject subject{"s1", {1, 2, "kb"}, {3, 4, "file"}, "sha"};
  common_pb::P2PFileContentGovernanceSubject expected;
  expected.set_space_id("s1");
  auto* kb = expected.mutable_logical_file()->mutable_knowledge_base_route_id();
  kb->set_algorithm_version(1);
  kb->set_key_epoch(2);
  kb->set_digest("kb");
  auto* file = expected.mutable_logical_file()->mutable_file_content_route_id();
  file->set_algorithm_version(3);
  file->set_key_epoch(4);
  file->set_digest("file");
  expected.set_canonical_file_sha256("sha");
  EXPECT_EQ(p2pContentGovernanceSubjectToWire(subject).SerializeAsString(), expected.SerializeAsString());
  // The route ids are sent even when empty.
  const auto empty = p2pContentGovernanceSubjectToWire({});
  EXPECT_TRUE(empty.has_logical_file());
  EXPECT_TRUE(empty.logical_file().has_knowledge_base_route_id());
  EXPECT_TRUE(empty.logical_file().has_file_content_route_id());

  // One flag is true and the other false, so a mix-up between them fails the checks below.
  const auto query = p2pTransferAuditQueryToWire({.includeArchived = true,
                                                  .includeTombstoned = false,
                                                  .pageToken = "p2",
                                                  .results = {P2PTransferResult::failed},
                                                  .roles = {P2PTransferAuditRole::receiver},
                                                  .spaceId = "s1"});
  EXPECT_TRUE(query.includeArchived);
  EXPECT_FALSE(query.includeTombstoned);
  EXPECT_EQ(query.pageToken, "p2");
  EXPECT_EQ(query.results, (QList{ls::P2P_FILE_TRANSFER_RESULT_FAILED}));
  EXPECT_EQ(query.roles, (QList{ls::P2P_FILE_TRANSFER_AUDIT_ROLE_RECEIVER}));
  // The settings' query was given no such filter, so the service's list must stay empty.
  EXPECT_TRUE(query.reconciliationStates.isEmpty());
  EXPECT_EQ(query.spaceId, "s1");
}

}  // namespace
}  // namespace features::settings
