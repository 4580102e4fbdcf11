/*
 * Feeds receipts built from a ReceiptSpec through mapExecutionRouteReceipt and checks the
 * resulting view or the refusal. A case starts from the default spec, which is accepted, and
 * changes a few fields before the bytes are written. The builder computes the seals after that
 * change, so in the limit, credit and state tests a refusal comes from the rule under test and not
 * from a stale digest. SealsCoverTheBytesAsReceived is where digests and bytes are made to
 * disagree.
 */
#include "features/agent/data/services/runtime/route/route_receipt_mapper.h"
#include "features/agent/data/services/runtime/route/route_receipt_test_builder.h"

#include "vantrel/facade/route/execution_route.pb.h"

#include <gtest/gtest.h>

#include <functional>

namespace features::agent {
namespace {

using testing::AttemptSpec;
using testing::CandidateSpec;
using testing::ReceiptSpec;
using testing::receiptBytes;

ExecutionRouteAuthority authority() { return testing::receiptAuthority(); }

// False means an ExecutionRouteFailure was caught. A failure with another code still returns false
// but also marks the test as failed, so a case that expects a refusal cannot pass for the wrong
// reason. Exceptions of other types leave this function and fail the test.
bool accepted(const ReceiptSpec& spec) {
  try {
    (void)mapExecutionRouteReceipt(receiptBytes(spec), authority());
    return true;
  } catch (const ExecutionRouteFailure& failure) {
    EXPECT_EQ(failure.code(), ExecutionRouteFailureCode::protocolViolation);
    return false;
  }
}

// The candidate is of kind 3 with disposition 2, which the view reports as paid, and the attempt
// repeats that disposition because the two have to agree. A ceiling or charge of 0 leaves its
// field out of the bytes.
ReceiptSpec explicitDht(std::uint64_t ceiling, std::uint64_t charged) {
  ReceiptSpec spec;
  spec.explicitDht = true;
  spec.dhtMaxCreditUnits = ceiling;
  spec.candidates = {CandidateSpec{3, 2}};
  spec.attempts = {AttemptSpec{.candidate = 0, .charged = charged, .chargeDisposition = 2}};
  return spec;
}

TEST(ExecutionRouteReceipt, AValidReceiptBecomesItsView) {
  const std::string bytes = receiptBytes(ReceiptSpec{});
  const auto view = mapExecutionRouteReceipt(bytes, authority());
  EXPECT_EQ(view.operationId, QStringLiteral("op-1"));
  EXPECT_EQ(view.runId, QStringLiteral("run-1"));
  EXPECT_EQ(view.revision, 2);
  EXPECT_EQ(view.kind, RouteReceiptKind::local);
  EXPECT_EQ(view.state, RouteReceiptState::succeeded);
  EXPECT_TRUE(view.isTerminal());
  // The stage is taken from the attempt (7 in the spec), so a succeeded receipt carries one too. A
  // receipt without attempts reports none, as StateCoherence checks.
  EXPECT_EQ(view.failureStage, RouteFailureStage::invocation);
  EXPECT_EQ(view.cleanupState, RouteCleanupState::completed);
  EXPECT_EQ(view.dhtChargeDisposition, RouteDhtChargeDisposition::notApplicable);
  // In the order of wire fields 1 to 6. The last limit is 0, so the builder does not write it and
  // it reads back as 0.
  EXPECT_EQ(view.resourceLimits, (RouteResourceLimits{1024, 2048, 60'000, 1'000, 1'000, 0}));
  EXPECT_EQ(view.attempts.size(), 1);
  EXPECT_EQ(view.receiptSha256.size(), 64);
  // A plain SHA-256 over the whole receipt, its seal included and without a domain tag, unlike the
  // seals.
  EXPECT_EQ(view.contentSha256,
            QString::fromLatin1(QByteArray::fromStdString(testing::WireMessage::digestOf(bytes)).toHex()));

  const auto dht = mapExecutionRouteReceipt(receiptBytes(explicitDht(10, 10)), authority());
  EXPECT_EQ(dht.kind, RouteReceiptKind::dht);
  EXPECT_EQ(dht.dhtChargeDisposition, RouteDhtChargeDisposition::paid);
  EXPECT_EQ(dht.chargedCreditUnits, 10);
}

TEST(ExecutionRouteReceipt, SealsCoverTheBytesAsReceived) {
  // A zero that arrived on the wire is part of the sealed form: re-encoding the decoded message
  // would drop it and break the seal.
  ReceiptSpec zero;
  zero.attempts = {AttemptSpec{.explicitMayTryNextFalse = true}};
  const std::string bytes = receiptBytes(zero);
  EXPECT_TRUE(accepted(zero));
  vantrel::facade::route::ExecutionRouteReceipt decoded;
  ASSERT_TRUE(decoded.ParseFromString(bytes));
  // The attempt lies outside the decision, so the inner seals still match after re-encoding and
  // the receipt's own seal is the one that breaks.
  EXPECT_THROW((void)mapExecutionRouteReceipt(decoded.SerializeAsString(), authority()), ExecutionRouteFailure);

  ReceiptSpec stale;
  // The outer seals are computed over the wrong candidate digest and therefore hold. Only the
  // candidate's own seal is false, which shows that nested seals are checked as well.
  stale.candidates = {CandidateSpec{.sealWithDigestSet = true}};
  EXPECT_FALSE(accepted(stale));
  ReceiptSpec unknown;
  // The candidate is sealed with field 99 in place, so a digest that matches the written bytes is
  // not enough for acceptance.
  unknown.candidates = {CandidateSpec{.unknownFieldInTarget = true}};
  EXPECT_FALSE(accepted(unknown));

  std::string tampered = receiptBytes(ReceiptSpec{});
  // Turns op-1 into op-2. The length stays the same, so the message still parses and only the
  // sealed content differs.
  tampered[tampered.find("op-1") + 3] = '2';
  EXPECT_THROW((void)mapExecutionRouteReceipt(tampered, authority()), ExecutionRouteFailure);
}

TEST(ExecutionRouteReceipt, LimitsAndCounts) {
  struct Case {
    const char* name;
    std::function<void(ReceiptSpec&)> change;
    bool accepted;
  };
  // The index counts from 0 while wire fields count from 1: limit(2, 60'000) sets field 3. A value
  // of 0 removes the field.
  const auto limit = [](std::size_t i, std::uint64_t v) { return [i, v](ReceiptSpec& s) { s.limits[i] = v; }; };
  // The specs are equal, but the builder gives each candidate its own revision by index, so their
  // digests differ and the limit on the count is what is tested.
  const auto candidates = [](int n) {
    return [n](ReceiptSpec& s) { s.candidates.assign(static_cast<std::size_t>(n), CandidateSpec{}); };
  };
  // Limits are tested at the last accepted value and one above: 64 MiB is 67,108,864 bytes, so
  // 67,108,865 fails. The case without candidates also drops the attempts and the selection,
  // because the builder would otherwise look up the digest of a candidate that does not exist.
  const std::vector<Case> cases = {
      {"queue at its limit", limit(2, 60'000), true},
      {"queue above", limit(2, 60'001), false},
      {"no GPU memory", limit(5, 0), true},
      {"GPU memory at 128 GiB", limit(5, 137'438'953'472ULL), true},
      {"GPU memory above", limit(5, 137'438'953'473ULL), false},
      {"no CPU time", limit(4, 0), false},
      {"request bytes above 64 MiB", limit(0, 67'108'865), false},
      {"16 candidates", candidates(16), true},
      {"17 candidates", candidates(17), false},
      {"no candidate", [](ReceiptSpec& s) { s.candidates.clear(); s.attempts.clear(); s.selected = -1; s.state = 1;
                                          s.responseDigest = false; s.cleanup = 0; }, false},
      {"operation id of 256", [](ReceiptSpec& s) { s.operationId = std::string(256, 'o'); }, true},
      {"operation id of 257", [](ReceiptSpec& s) { s.operationId = std::string(257, 'o'); }, false},
      {"operation id with a trailing space", [](ReceiptSpec& s) { s.operationId = "op-1 "; }, false},
      {"operation of another run", [](ReceiptSpec& s) { s.runId = "run-2"; }, false},
      {"revision 0", [](ReceiptSpec& s) { s.revision = 0; }, false},
      {"updatedAt with 0 seconds", [](ReceiptSpec& s) { s.updatedAt = 0; }, false},
      {"an attempt without finishedAt", [](ReceiptSpec& s) { s.attempts[0].finished = 0; }, false},
      {"finishedAt equal to startedAt", [](ReceiptSpec& s) { s.attempts[0].finished = s.attempts[0].started; }, true},
      {"finishedAt before startedAt", [](ReceiptSpec& s) { s.attempts[0].finished = s.attempts[0].started - 1; }, false},
      {"two attempts on one candidate",
       [](ReceiptSpec& s) { s.candidates.assign(2, CandidateSpec{}); s.attempts.assign(2, AttemptSpec{}); }, false},
      {"an attempt with a charge on a local candidate", [](ReceiptSpec& s) { s.attempts[0].charged = 1; }, false},
  };
  for (const auto& c : cases) {
    ReceiptSpec spec;
    c.change(spec);
    EXPECT_EQ(accepted(spec), c.accepted) << c.name;
  }
}

TEST(ExecutionRouteReceipt, CreditsAndIntent) {
  ReceiptSpec standardWithCeiling;
  standardWithCeiling.dhtMaxCreditUnits = 1;
  EXPECT_FALSE(accepted(standardWithCeiling));
  EXPECT_TRUE(accepted(explicitDht(10, 10)));
  EXPECT_FALSE(accepted(explicitDht(10, 11)));
  EXPECT_FALSE(accepted(explicitDht(0, 0)));  // an explicit DHT decision needs a ceiling
  ReceiptSpec dhtInStandard;
  dhtInStandard.candidates = {CandidateSpec{3, 1}};
  dhtInStandard.attempts = {AttemptSpec{.chargeDisposition = 1}};
  EXPECT_FALSE(accepted(dhtInStandard));
  // The charge of 5 is below the ceiling of 10 and both dispositions are 1, so the refusal comes
  // from charging a candidate of that disposition at all.
  auto zeroPriceCharged = explicitDht(10, 5);
  zeroPriceCharged.candidates = {CandidateSpec{3, 1}};
  zeroPriceCharged.attempts[0].chargeDisposition = 1;
  EXPECT_FALSE(accepted(zeroPriceCharged));
  auto mismatch = explicitDht(10, 5);
  mismatch.attempts[0].chargeDisposition = 1;  // the candidate is paid
  EXPECT_FALSE(accepted(mismatch));
}

TEST(ExecutionRouteReceipt, StateCoherence) {
  // The integers are wire values and go into the spec unchanged; 0 leaves the reason or cleanup
  // field out, and selected -1 means no selection.
  struct Case {
    const char* name;
    int state;
    int reason;
    int cleanup;
    bool response;
    int selected;
    bool attempts;
    bool accepted;
  };
  // Cleanup 3 is accepted with state 8 but refused with state 5, and a reason must suit its state:
  // 9 fits cancelled, not failed.
  const std::vector<Case> cases = {
      {"succeeded with cleanup pending", 4, 0, 1, true, 0, true, false},
      {"succeeded without a response digest", 4, 0, 2, false, 0, true, false},
      {"result unknown with cleanup failed", 8, 11, 3, false, 0, true, true},
      {"failed with cleanup failed", 5, 12, 3, false, 0, true, false},
      {"failed with reason cancelled", 5, 9, 2, false, 0, true, false},
      {"failed with reason internal", 5, 12, 2, false, 0, true, true},
      {"cancelled", 6, 9, 2, false, 0, true, true},
      {"timed out with reason internal", 7, 12, 2, false, 0, true, false},
      {"running without a selection", 3, 0, 1, false, -1, false, false},
      {"running with one", 3, 0, 1, false, 0, true, true},
      {"resolved without a selection", 1, 0, 0, false, -1, false, true},
      {"state unspecified", 0, 0, 0, false, -1, false, false},
      {"state beyond the enum", 9, 0, 0, false, -1, false, false},
  };
  for (const auto& c : cases) {
    ReceiptSpec spec;
    spec.state = c.state;
    spec.failureReason = c.reason;
    spec.cleanup = c.cleanup;
    spec.responseDigest = c.response;
    spec.selected = c.selected;
    // An attempt that stays keeps stage 7 and no reason of its own, so the reason in the table
    // reaches only the receipt.
    if (!c.attempts) {
      spec.attempts.clear();
    }
    EXPECT_EQ(accepted(spec), c.accepted) << c.name;
  }
  ReceiptSpec pending;
  pending.state = 1;
  pending.cleanup = 0;
  pending.responseDigest = false;
  pending.selected = -1;
  pending.attempts.clear();
  EXPECT_EQ(mapExecutionRouteReceipt(receiptBytes(pending), authority()).kind, RouteReceiptKind::pending);
  // With neither selection nor attempt, the kind follows from the explicit DHT decision and the
  // paid disposition can only come from the candidate.
  auto explicitPending = explicitDht(10, 0);
  explicitPending.state = 1;
  explicitPending.cleanup = 0;
  explicitPending.responseDigest = false;
  explicitPending.selected = -1;
  explicitPending.attempts.clear();
  const auto view = mapExecutionRouteReceipt(receiptBytes(explicitPending), authority());
  EXPECT_EQ(view.kind, RouteReceiptKind::explicitDhtPending);
  EXPECT_EQ(view.dhtChargeDisposition, RouteDhtChargeDisposition::paid);
  EXPECT_EQ(view.failureStage, RouteFailureStage::none);
}

TEST(ExecutionRouteReceipt, TheReadAuthorityMustMatch) {
  // The receipt itself is valid here. Each half changes one value (revision 7 to 8, generation 3
  // to 4) on a fresh authority, so each mismatch has to be refused alone.
  auto other = authority();
  other.spaceRevision = 8;
  EXPECT_THROW((void)mapExecutionRouteReceipt(receiptBytes(ReceiptSpec{}), other), ExecutionRouteFailure);
  other = authority();
  other.scope.generation = 4;
  EXPECT_THROW((void)mapExecutionRouteReceipt(receiptBytes(ReceiptSpec{}), other), ExecutionRouteFailure);
}

}  // namespace
}  // namespace features::agent
