/*
 * Pins the wire form of the listing request and how the generated route messages decode edge
 * values. Expected and input bytes are assembled from tag, varint and length-delimited helpers, so
 * a changed field number or type shows up as a mismatch.
 */
#include "protocol/route/route_listing.h"

#include "protocol/common/wire_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace protocol::route {
namespace {

namespace pb = ::vantrel::facade::route;

using protocol::common::testing::bytesField;
using protocol::common::testing::varint;
// Gives only the tag; the caller appends the value. Type 0 is a varint.
std::string field(std::uint32_t number, std::uint32_t type) { return protocol::common::testing::tag(number, type); }

const ReadAuthority kAuthority{"profile-1", 3, "space-1", 12};

TEST(ExecutionRouteRequest, CarriesTheWholeAuthorityAndPageSize100) {
  const auto request = listExecutionRoutesForRunRequest("run-1", kAuthority);
  // Concatenated in ascending field number, the order in which the serializer writes them.
  const std::string authority = bytesField(1, "profile-1") + field(2, 0) + varint(3) + bytesField(3, "space-1") +
                                field(4, 0) + varint(12);
  EXPECT_EQ(request.SerializeAsString(),
            bytesField(1, "run-1") + bytesField(2, authority) + field(3, 0) + varint(100));
  EXPECT_FALSE(request.has_after());
}

TEST(ExecutionRouteWire, SignedCursorUndefinedCircuitStateAndTargets) {
  pb::ExecutionRouteRunCursor negative;
  // The cast wraps -7 to 2^64 - 7, the ten-byte varint form of a negative int64.
  ASSERT_TRUE(negative.ParseFromString(field(1, 0) + varint(static_cast<std::uint64_t>(-7))));
  EXPECT_EQ(negative.created_at_unix_milliseconds(), -7);

  pb::ExecutionLoadSnapshot load;
  ASSERT_TRUE(load.ParseFromString(field(7, 0) + varint(2)));
  // The unrecognised number 2 survives parsing, so a reader has to test validity before using the
  // state.
  EXPECT_FALSE(pb::ExecutionCircuitState_IsValid(load.circuit_state()));

  pb::ExecutionRouteCandidate lanWithoutTarget;
  ASSERT_TRUE(lanWithoutTarget.ParseFromString(field(1, 0) + varint(2) + bytesField(5, std::string(32, 's'))));
  // Parsing succeeds even with no target, so callers must check target_case() first.
  EXPECT_EQ(lanWithoutTarget.target_case(), pb::ExecutionRouteCandidate::TARGET_NOT_SET);

  pb::ExecutionRouteCandidate dht;
  ASSERT_TRUE(dht.ParseFromString(field(1, 0) + varint(3) + bytesField(4, bytesField(1, "peer-9"))));
  EXPECT_EQ(dht.target_case(), pb::ExecutionRouteCandidate::kDht);
  EXPECT_EQ(dht.dht().provider_peer_id(), "peer-9");

  pb::ExecutionRouteReceipt receipt;
  // The largest uint64 would come back changed if the revision were narrowed.
  ASSERT_TRUE(receipt.ParseFromString(field(2, 0) + varint(0xFFFFFFFFFFFFFFFFULL) + bytesField(9, std::string(32, 'r'))));
  EXPECT_EQ(receipt.revision(), 0xFFFFFFFFFFFFFFFFULL);
  EXPECT_EQ(receipt.receipt_sha256().size(), 32u);
}

}  // namespace
}  // namespace protocol::route
