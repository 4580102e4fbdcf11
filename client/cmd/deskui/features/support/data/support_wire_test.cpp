/*
 * Checks the conversions between the support protocol messages and the client's model structs in
 * both directions: cases, pages, details and received-file records coming in, and requests going
 * out. The case, page and detail tests start from the one filled message that fullCase builds.
 * Most answers are compared as whole structs through their defaulted operator==, so a member that
 * a conversion drops makes the comparison fail. Two rules run through the tests: enumeration
 * numbers without a name pass unchanged, and an absent submessage stays distinct from an empty
 * one.
 */
#include "features/support/data/support_wire.h"

#include <gtest/gtest.h>

namespace features::support {
namespace {

namespace spb = wire::spb;
namespace ls = wire::ls;

// Gives each member of SupportCase a value other than its default, so a conversion that skips one
// is noticed. The ids of the target differ ("u1", "n1"), so swapping them is noticed too. It
// returns a new message on each call, which the tests may change freely.
spb::SupportCase fullCase() {
  spb::SupportCase c;
  c.set_case_id("c1");
  c.set_kind(spb::SUPPORT_CASE_KIND_FILE_REPORT);
  c.set_status(spb::SUPPORT_CASE_STATUS_ACTION_TAKEN);
  c.set_status_revision(9);
  c.set_subject("Subject");
  c.set_content_preview("Preview");
  c.set_delivery_role(spb::SUPPORT_CASE_DELIVERY_ROLE_TARGET);
  c.set_acknowledged(true);
  // The first mutable_ call creates the submessage and marks it present; the next one returns the
  // same submessage, so both lines fill one operation.
  c.mutable_diagnostic_operation()->set_kind(spb::DIAGNOSTIC_OPERATION_KIND_MODEL_TASK);
  c.mutable_diagnostic_operation()->set_operation_id("task-1");
  c.mutable_file_report_target()->set_target_user_id("u1");
  c.mutable_file_report_target()->set_target_node_id("n1");
  return c;
}

TEST(SupportWire, CasesFromTheProtocol) {
  // Written out by hand instead of through supportCaseOf. The page and detail tests use
  // supportCaseOf for their expected values, so they rely on this test to pin down the conversion
  // itself.
  SupportCase full;
  full.caseId = "c1";
  full.kind = SupportCaseKind::fileReport;
  full.status = SupportCaseStatus::actionTaken;
  full.statusRevision = 9;
  full.subject = "Subject";
  full.contentPreview = "Preview";
  full.deliveryRole = SupportCaseDeliveryRole::target;
  full.acknowledged = true;
  full.diagnosticOperation = DiagnosticOperationReference{DiagnosticOperationKind::modelTask, "task-1"};
  full.fileReportTarget = FileReportTarget{"u1", "n1"};

  // A row makes matching changes to the message and to the expected model, so it states only how
  // it differs from the full case.
  struct Case {
    const char* name;
    std::function<void(spb::SupportCase&)> change;
    std::function<void(SupportCase&)> expect;
  };
  for (const auto& c : std::initializer_list<Case>{
           {"every field", [](auto&) {}, [](auto&) {}},
           {"numbers the client does not know stay as they came",
            [](spb::SupportCase& m) {
              m.set_status(static_cast<spb::SupportCaseStatus>(42));
              m.set_kind(static_cast<spb::SupportCaseKind>(9));
              m.set_delivery_role(static_cast<spb::SupportCaseDeliveryRole>(7));
              m.mutable_diagnostic_operation()->set_kind(static_cast<spb::DiagnosticOperationKind>(5));
            },
            [](SupportCase& e) {
              // Status names the numbers 0 to 6, and the other three enumerations 0 to 2, so 42,
              // 9, 7 and 5 match no enumerator. The fixed int underlying type lets the model hold
              // them, and == compares the plain numbers.
              e.status = static_cast<SupportCaseStatus>(42);
              e.kind = static_cast<SupportCaseKind>(9);
              e.deliveryRole = static_cast<SupportCaseDeliveryRole>(7);
              e.diagnosticOperation->kind = static_cast<DiagnosticOperationKind>(5);
            }},
           {"no operation and no target",
            [](spb::SupportCase& m) {
              // Clearing the field in its parent removes its presence, so the optional must be
              // empty. The last row instead clears the submessage's contents, which leaves it
              // present with default values.
              m.clear_diagnostic_operation();
              m.clear_file_report_target();
            },
            [](SupportCase& e) {
              e.diagnosticOperation.reset();
              e.fileReportTarget.reset();
            }},
           {"an empty operation is still one",
            [](spb::SupportCase& m) { m.mutable_diagnostic_operation()->Clear(); },
            [](SupportCase& e) { e.diagnosticOperation = DiagnosticOperationReference{}; }},
       }) {
    // Both sides start afresh for each row, so one row's change cannot leak into the next.
    auto message = fullCase();
    c.change(message);
    auto expected = full;
    c.expect(expected);
    EXPECT_EQ(wire::supportCaseOf(message), expected) << c.name;
  }
  // The optionals must be empty here as well: a default operation or target inside them would not
  // equal a default SupportCase.
  EXPECT_EQ(wire::supportCaseOf(spb::SupportCase()), SupportCase()) << "nothing set";
}

TEST(SupportWire, PagesAndDetails) {
  spb::ListSupportCasesResponse list;
  *list.add_support_cases() = fullCase();
  // Only the id is set, which tells this entry from the first and shows that the order is kept.
  list.add_support_cases()->set_case_id("c2");
  list.set_next_page_token("next");
  list.set_has_more(true);
  const auto page = wire::casePageOf(list);
  // An assertion that ends the test, because the indexing below would run past the end of a
  // shorter list.
  ASSERT_EQ(page.cases.size(), 2);
  EXPECT_EQ(page.cases[0], wire::supportCaseOf(fullCase()));
  EXPECT_EQ(page.cases[1].caseId, "c2");
  EXPECT_EQ(page.nextPageToken, "next");
  EXPECT_TRUE(page.hasMore);
  // The empty page has hasMore false, which listAllSupportCases takes as the end of the listing.
  EXPECT_EQ(wire::casePageOf(spb::ListSupportCasesResponse()), SupportCasePage());

  spb::GetSupportCaseResponse get;
  get.set_found(true);
  *get.mutable_support_case() = fullCase();
  get.set_content("Full text");
  get.set_resolution("Fixed");
  EXPECT_EQ(wire::caseDetailOf(get), (SupportCaseDetail{true, wire::supportCaseOf(fullCase()), "Full text", "Fixed"}));
  // Found without its case reads as an empty case.
  get.clear_support_case();
  EXPECT_EQ(wire::caseDetailOf(get).supportCase, SupportCase());
  EXPECT_EQ(wire::caseDetailOf(spb::GetSupportCaseResponse()), SupportCaseDetail());
}

TEST(SupportWire, RequestsCarryTheModelsNumbersUnchanged) {
  struct Case {
    SupportCaseDeliveryRole role;
    spb::SupportCaseDeliveryRole sent;
  };
  // The third row uses 7, which neither side names, so a conversion that maps only known roles
  // would fail on it.
  for (const auto& c : {Case{SupportCaseDeliveryRole::reporter, spb::SUPPORT_CASE_DELIVERY_ROLE_REPORTER},
                        Case{SupportCaseDeliveryRole::target, spb::SUPPORT_CASE_DELIVERY_ROLE_TARGET},
                        Case{static_cast<SupportCaseDeliveryRole>(7), static_cast<spb::SupportCaseDeliveryRole>(7)}}) {
    const auto list = wire::listRequestOf(c.role, "tok");
    EXPECT_EQ(list.delivery_role(), c.sent);
    EXPECT_EQ(list.page_size(), kSupportCasePageSize);
    EXPECT_EQ(list.page_token(), "tok");
    // The request carries the role, page size and token but no kind filter.
    EXPECT_EQ(list.kind_filters_size(), 0);
    EXPECT_EQ(wire::getRequestOf("c1", c.role).delivery_role(), c.sent);
    // SupportCasesNotifier::acknowledge passes on the revision of the case that was shown, so the
    // number must arrive as given.
    const auto ack = wire::acknowledgeRequestOf("c1", c.role, 4);
    EXPECT_EQ(ack.delivery_role(), c.sent);
    EXPECT_EQ(ack.case_id(), "c1");
    EXPECT_EQ(ack.status_revision(), 4u);
  }

  const auto plain = wire::feedbackRequestOf("op", AppFeedbackCategory::performance, "s", "c", "e", false, std::nullopt);
  EXPECT_EQ(plain.category(), spb::APP_FEEDBACK_CATEGORY_PERFORMANCE);
  EXPECT_EQ(plain.contact_email(), "e");
  // No operation must leave the submessage unset. Setting an empty one would read as present, as
  // the case conversion above shows.
  EXPECT_FALSE(plain.has_diagnostic_operation());
  const auto withOperation = wire::feedbackRequestOf(
      "op", AppFeedbackCategory::bug, "s", "c", "", true,
      DiagnosticOperationReference{DiagnosticOperationKind::knowledgeImport, "kb-1"});
  EXPECT_TRUE(withOperation.diagnostics_authorized());
  EXPECT_EQ(withOperation.diagnostic_operation().kind(), spb::DIAGNOSTIC_OPERATION_KIND_KNOWLEDGE_IMPORT);
  EXPECT_EQ(withOperation.diagnostic_operation().operation_id(), "kb-1");

  const auto p2p = wire::fileReportRequestOf("op", "t1", "p1", FileReportReason::misleading, "d");
  EXPECT_EQ(p2p.reason(), spb::FILE_REPORT_REASON_MISLEADING);
  EXPECT_EQ(p2p.p2p().transfer_id(), "t1");
  EXPECT_EQ(p2p.p2p().provider_peer_id(), "p1");
  // The peer-to-peer and LAN sources are told apart by presence, so only the one that was filled
  // may be set.
  EXPECT_FALSE(p2p.has_lan());
}

TEST(SupportWire, ALanReceiptGoesBackByteForByte) {
  ls::LANDeliveryReceipt receipt;
  auto* payload = receipt.mutable_payload();
  payload->set_delivery_id("d1");
  payload->set_file_name("spec.pdf");
  payload->set_file_size_bytes(455210);
  payload->set_completed_at_unix_ms(1765792800000);
  // The explicit length keeps the leading zero byte; from a plain C string the value would end
  // there and be empty. 0xff is not valid UTF-8, so a detour through text would alter the bytes.
  payload->set_file_sha256(std::string("\x00\x01\xff", 3));
  receipt.set_provider_certificate_der("der");
  receipt.set_signature("sig");
  receipt.set_signature_algorithm("ecdsa-p256");
  // A field this client does not know is kept too.
  ASSERT_TRUE(receipt.ParseFromString(receipt.SerializeAsString() + std::string("\xa0\x01\x01", 3)));

  // The model has members for four payload fields only. The hash, certificate and signature have
  // none, so they can travel only in its encoded bytes.
  const auto model = wire::lanReceiptOf(receipt);
  EXPECT_EQ(model.deliveryId, "d1");
  EXPECT_EQ(model.fileName, "spec.pdf");
  EXPECT_EQ(model.fileSizeBytes, 455210);
  EXPECT_EQ(model.completedAtUnixMs, 1765792800000);
  const auto request = wire::lanFileReportRequestOf("op", model, FileReportReason::other, "d");
  EXPECT_FALSE(request.has_p2p());
  // Comparing serialized bytes also covers the parts that the model does not name, including the
  // unknown field.
  EXPECT_EQ(request.lan().delivery_receipt().SerializeAsString(), receipt.SerializeAsString());

  // Without a payload there is nothing to name, and an empty receipt still goes out as one.
  const auto bare = wire::lanReceiptOf(ls::LANDeliveryReceipt());
  // The default receipt serializes to zero bytes, so the LAN source below must be set even when
  // the encoding is empty.
  EXPECT_TRUE(bare.deliveryId.isEmpty());
  EXPECT_EQ(bare.fileSizeBytes, 0);
  EXPECT_TRUE(wire::lanFileReportRequestOf("op", bare, FileReportReason::other, "d").has_lan());
}

TEST(SupportWire, PeerDownloads) {
  ls::P2PFileCompletedDownload download;
  download.set_transfer_id("t1");
  download.set_file_name("a.bin");
  download.set_size_bytes(2048);
  download.set_completed_at_unix_ms(1000);
  download.add_reportable_provider_peer_ids("p1");
  // The spaces stay: the conversion copies ids as they came, and reportablePeerIds trims them
  // before a dialog opens.
  download.add_reportable_provider_peer_ids(" p2 ");
  EXPECT_EQ(wire::p2pDownloadOf(download), (P2PCompletedDownload{"t1", "a.bin", 2048, 1000, {"p1", " p2 "}}));
  EXPECT_EQ(wire::p2pDownloadOf(ls::P2PFileCompletedDownload()), P2PCompletedDownload());
}

}  // namespace
}  // namespace features::support
