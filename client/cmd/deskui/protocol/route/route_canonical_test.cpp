/*
 * Checks canonical encoding, seal preimages and raw field extraction against hand-written wire
 * bytes. Encoding results go through hex(), so a refused message and an encoded one compare as
 * plain strings in one table. The preimage test builds its expected value from the domain tag, a
 * zero byte and literal message bytes, while the extraction test reads one wire string both as
 * merged and as separate occurrences.
 */
#include "protocol/route/route_canonical.h"

#include "vantrel/client/common/error.pb.h"
#include "vantrel/facade/llm/chat.pb.h"
#include "vantrel/facade/route/execution_route.pb.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace protocol::route {
namespace {

namespace route_pb = ::vantrel::facade::route;

// Bytes written out by hand, so that the encoder is checked against the rules, not against itself.
std::string bytes(std::initializer_list<int> values) {
  // Appending byte by byte keeps embedded zeros, which a string built from a C literal would cut
  // at.
  std::string out;
  for (const int v : values) {
    out.push_back(static_cast<char>(v));
  }
  return out;
}

// "none" holds letters outside the hex digits, so a missing encoding can't be mistaken for an
// encoded one; an empty encoding gives an empty string instead.
std::string hex(const std::optional<std::string>& value) {
  if (!value) {
    return "none";
  }
  static const char* digits = "0123456789abcdef";
  std::string out;
  // Unsigned, because a negative char such as 0xff would shift to a negative index into digits.
  for (const unsigned char c : *value) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

const auto& limits() { return *route_pb::ExecutionResourceLimits::descriptor(); }
const auto& candidate() { return *route_pb::ExecutionRouteCandidate::descriptor(); }

TEST(RouteCanonicalEncoding, FromTheReceivedBytes) {
  struct Case {
    const char* name;
    const google::protobuf::Descriptor& type;
    std::string wire;
    std::string canonical;  // hex, or "none"
  };
  // A tag is number * 8 + wire type: 0x2a is field 5 length-delimited, and its unpacked elements
  // each carry 0x28, field 5 as a varint. The bytes 0x98 0x06 decode to 792, field 99 as a varint.
  // In the negative case the five-byte input holds 0xffffffff, which is -1 as an int32 and is
  // sign-extended to 64 bits before writing, hence ten bytes.
  const std::vector<Case> cases = {
      {"ascending numbers, a zero that arrived is kept", limits(), bytes({0x10, 0x05, 0x08, 0x00}), "08001005"},
      {"the last value of a singular field wins", limits(), bytes({0x08, 0x01, 0x08, 0x02}), "0802"},
      {"a negative int32 takes ten bytes", *vantrel::facade::llm::AgentPlanStep::descriptor(),
       bytes({0x08, 0xff, 0xff, 0xff, 0xff, 0x0f}), "08ffffffffffffffffff01"},
      {"packed repeated scalars are written one by one", *vantrel::facade::llm::AgentPlanStep::descriptor(),
       bytes({0x2a, 0x02, 0x01, 0x02}), "28012802"},
      {"bool is 0 or 1", *vantrel::facade::llm::AgentPlanStep::descriptor(), bytes({0x30, 0x05}), "3001"},
      {"an unknown field has no canonical form", limits(), bytes({0x08, 0x01, 0x98, 0x06, 0x01}), "none"},
      {"a declared field with another wire type neither", limits(), bytes({0x0d, 1, 2, 3, 4}), "none"},
      {"truncated bytes neither", limits(), bytes({0x08}), "none"},
      {"a group neither", limits(), bytes({0x0b, 0x0c}), "none"},
      // kind=1, local{capabilityRevision=7}, then lan{} replaces it (one oneof), pool=1.
      {"the last member of a oneof is the one held", candidate(),
       bytes({0x08, 0x01, 0x12, 0x02, 0x18, 0x07, 0x1a, 0x00, 0x30, 0x01}), "08011a003001"},
      // local{capabilityRevision=7} and local{load{}} merge into one local.
      {"a singular message seen twice is merged", candidate(), bytes({0x12, 0x02, 0x18, 0x07, 0x12, 0x02, 0x22, 0x00}),
       "1204180722" "00"},
      {"an unknown field inside a nested message", candidate(), bytes({0x12, 0x03, 0x98, 0x06, 0x01}), "none"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hex(canonicalEncoding(c.type, c.wire)), c.canonical) << c.name;
  }
}

TEST(RouteCanonicalEncoding, MapEntriesAreSortedWithKeysAsTextAndValuesAlwaysWritten) {
  // Error.metadata (field 7): {"b": "2"} then {"a": (no value)}.
  const std::string wire = bytes({0x3a, 0x06, 0x0a, 0x01, 'b', 0x12, 0x01, '2', 0x3a, 0x03, 0x0a, 0x01, 'a'});
  // The entry for "a" arrived last and without a value, yet comes first and gains 1200, an empty
  // field 2, so its length grows from 3 to 5.
  EXPECT_EQ(hex(canonicalEncoding(*vantrel::client::common::Error::descriptor(), wire)),
            "3a050a0161"
            "1200"
            "3a060a0162"
            "120132");
}

TEST(RouteSealPreimage, TagNulThenTheMessageWithoutItsDigest) {
  EXPECT_EQ(sealDomainTag(SealKind::candidate).size(), 45U);
  EXPECT_EQ(sealDomainTag(SealKind::resourceLimits).size(), 45U);
  EXPECT_EQ(sealDomainTag(SealKind::authority).size(), 45U);
  EXPECT_EQ(sealDomainTag(SealKind::decision).size(), 44U);
  EXPECT_EQ(sealDomainTag(SealKind::receipt).size(), 43U);
  // limits: maxRequestBytes=1, limitsSha256=<2 bytes> (field 7), maxResponseBytes=2.
  const std::string wire = bytes({0x08, 0x01, 0x3a, 0x02, 0xaa, 0xbb, 0x10, 0x02});
  const auto preimage = sealPreimage(SealKind::resourceLimits, wire);
  ASSERT_TRUE(preimage.has_value());
  std::string expected(sealDomainTag(SealKind::resourceLimits));
  // Added as a char, since appending the literal "\0" would add nothing.
  expected.push_back('\0');
  expected += bytes({0x08, 0x01, 0x10, 0x02});
  EXPECT_EQ(*preimage, expected);
}

TEST(RouteFieldBytes, SingularOccurrencesMergeAndRepeatedOnesStayApart) {
  const std::string wire = bytes({0x0a, 0x01, 'x', 0x12, 0x00, 0x0a, 0x01, 'y'});
  EXPECT_EQ(messageFieldBytes(wire, 1), std::optional<std::string>("xy"));
  // An absent field gives an empty string, not none.
  EXPECT_EQ(messageFieldBytes(wire, 3), std::optional<std::string>(""));
  const auto elements = repeatedFieldBytes(wire, 1);
  ASSERT_TRUE(elements.has_value());
  EXPECT_EQ(elements->size(), 2U);
  // Field 1 is a varint here, so it has no message bytes to return.
  EXPECT_FALSE(messageFieldBytes(bytes({0x08, 0x01}), 1).has_value());
}

}  // namespace
}  // namespace protocol::route
