#include "protocol/route/route_listing.h"

#include "protocol/common/wire_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace protocol::route {
namespace {

namespace pb = ::vantrel::facade::route;

using protocol::common::testing::bytesField;
using protocol::common::testing::varint;
std::string field(std::uint32_t number, std::uint32_t type) { return protocol::common::testing::tag(number, type); }

pb::ExecutionRouteRunCursor cursor(std::int64_t createdAt, const std::string& operationId) {
  pb::ExecutionRouteRunCursor c;
  c.set_created_at_unix_milliseconds(createdAt);
  c.set_operation_id(operationId);
  return c;
}

pb::ListExecutionRoutesForRunResponse page(std::optional<pb::ExecutionRouteRunCursor> next, int receipts = 1) {
  pb::ListExecutionRoutesForRunResponse response;
  for (int i = 0; i < receipts; ++i) {
    response.add_receipts();
  }
  if (next) {
    *response.mutable_next() = *next;
  }
  return response;
}

const ReadAuthority kAuthority{"profile-1", 3, "space-1", 12};

TEST(ExecutionRouteRequest, CarriesTheWholeAuthorityAndPageSize100) {
  const auto request = listExecutionRoutesForRunRequest("run-1", kAuthority);
  const std::string authority = bytesField(1, "profile-1") + field(2, 0) + varint(3) + bytesField(3, "space-1") +
                                field(4, 0) + varint(12);
  EXPECT_EQ(request.SerializeAsString(),
            bytesField(1, "run-1") + bytesField(2, authority) + field(3, 0) + varint(100));
  EXPECT_FALSE(request.has_after());
}

TEST(ExecutionRouteListing, PagesUntilAResponseHasNoNext) {
  ExecutionRouteListing listing("run-1", kAuthority);
  EXPECT_EQ(listing.take(page(cursor(1000, "op-b"), 0)), ExecutionRouteListing::Step::Continue);
  EXPECT_EQ(listing.request().after().operation_id(), "op-b");
  EXPECT_EQ(listing.request().page_size(), 100u);
  EXPECT_EQ(listing.request().authority().expected_space_revision(), 12u);
  EXPECT_EQ(listing.take(page(cursor(1000, "op-c"))), ExecutionRouteListing::Step::Continue);
  EXPECT_EQ(listing.take(page(std::nullopt, 3)), ExecutionRouteListing::Step::Done);
  EXPECT_EQ(listing.take(page(std::nullopt)), ExecutionRouteListing::Step::Violation);
}

TEST(ExecutionRouteListing, ACursorThatDoesNotAdvanceBreaksTheListing) {
  struct Case {
    const char* name;
    pb::ExecutionRouteRunCursor next;
    ExecutionRouteListing::Step step;
  };
  const std::vector<Case> cases = {
      {"same as after", cursor(2000, "op-m"), ExecutionRouteListing::Step::Violation},
      {"same time, earlier id", cursor(2000, "op-a"), ExecutionRouteListing::Step::Violation},
      {"earlier time", cursor(1999, "op-z"), ExecutionRouteListing::Step::Violation},
      {"same time, later id", cursor(2000, "op-n"), ExecutionRouteListing::Step::Continue},
      {"later time, earlier id", cursor(2001, "a"), ExecutionRouteListing::Step::Continue},
  };
  for (const auto& c : cases) {
    ExecutionRouteListing listing("run-1", kAuthority);
    ASSERT_EQ(listing.take(page(cursor(2000, "op-m"))), ExecutionRouteListing::Step::Continue);
    EXPECT_EQ(listing.take(page(c.next)), c.step) << c.name;
  }

  ExecutionRouteListing zero("run-1", kAuthority);
  EXPECT_EQ(zero.take(page(cursor(0, "op"))), ExecutionRouteListing::Step::Violation);
  ExecutionRouteListing negative("run-1", kAuthority);
  EXPECT_EQ(negative.take(page(cursor(-5, "op"))), ExecutionRouteListing::Step::Violation);
}

TEST(ExecutionRouteWire, SignedCursorUndefinedCircuitStateAndMismatchedKind) {
  pb::ExecutionRouteRunCursor negative;
  ASSERT_TRUE(negative.ParseFromString(field(1, 0) + varint(static_cast<std::uint64_t>(-7))));
  EXPECT_EQ(negative.created_at_unix_milliseconds(), -7);

  pb::ExecutionLoadSnapshot load;
  ASSERT_TRUE(load.ParseFromString(field(7, 0) + varint(2)));
  EXPECT_FALSE(pb::ExecutionCircuitState_IsValid(load.circuit_state()));

  pb::ExecutionRouteCandidate lanWithoutTarget;
  ASSERT_TRUE(lanWithoutTarget.ParseFromString(field(1, 0) + varint(2) + bytesField(5, std::string(32, 's'))));
  EXPECT_EQ(lanWithoutTarget.target_case(), pb::ExecutionRouteCandidate::TARGET_NOT_SET);
  EXPECT_FALSE(candidateKindMatchesTarget(lanWithoutTarget));

  pb::ExecutionRouteCandidate dht;
  ASSERT_TRUE(dht.ParseFromString(field(1, 0) + varint(3) + bytesField(4, bytesField(1, "peer-9"))));
  EXPECT_TRUE(candidateKindMatchesTarget(dht));
  EXPECT_EQ(dht.dht().provider_peer_id(), "peer-9");
  dht.mutable_local();
  EXPECT_FALSE(candidateKindMatchesTarget(dht));

  pb::ExecutionRouteReceipt receipt;
  ASSERT_TRUE(receipt.ParseFromString(field(2, 0) + varint(0xFFFFFFFFFFFFFFFFULL) + bytesField(9, std::string(32, 'r'))));
  EXPECT_EQ(receipt.revision(), 0xFFFFFFFFFFFFFFFFULL);
  EXPECT_EQ(receipt.receipt_sha256().size(), 32u);
}

}  // namespace
}  // namespace protocol::route
