/*
 * Compares the builders' output with bytes written by hand, so that a changed constant or field
 * number shows up as a different encoding. Further tests parse such bytes into run messages and
 * check large numbers, presence and independence of payloads. One test covers the in-place
 * clearing of a string.
 */
#include "protocol/llm/run_requests.h"

#include <gtest/gtest.h>

#include "protocol/llm/wire_fixture.h"

namespace protocol::llm {
namespace {

using namespace protocol::llm::testing;
namespace pb = ::vantrel::facade::llm;

TEST(RunRequestBuilders, FixedValuesReachTheWire) {
  EXPECT_EQ(listRunEventsRequest("r", 7).SerializeAsString(),
            bytesField(1, "r") + varintField(2, 7) + varintField(3, 500));
  // The trailing field 4 is the fixed include_completed flag; the empty page token leaves no
  // bytes.
  EXPECT_EQ(listRunsRequest("t", 20, "").SerializeAsString(),
            bytesField(1, "t") + varintField(2, 20) + varintField(4, 1));
  EXPECT_EQ(runtimeMetricsSummaryRequest("t").SerializeAsString(), bytesField(1, "t") + varintField(2, 50));
  // A start of 0 is the default value, which proto3 does not write.
  EXPECT_EQ(watchRunRequest("r", 0).SerializeAsString(), bytesField(1, "r"));
  EXPECT_EQ(listRunPlanRevisionsRequest("r", "").page_size(), 100u);
}

TEST(RunRequestBuilders, RegenerateAndStartShareTheResponse) {
  pb::StartRunResponse response;
  response.set_success(true);
  response.mutable_run()->set_run_id("run-2");
  pb::StartRunResponse decoded;
  // Fixes success to field 2 and the run to field 3. Comparing the encodings also shows that no
  // unexpected field was picked up.
  ASSERT_TRUE(decoded.ParseFromString(varintField(2, 1) + bytesField(3, bytesField(1, "run-2"))));
  EXPECT_EQ(decoded.SerializeAsString(), response.SerializeAsString());
}

TEST(SecretInputs, ZeroFillKeepsTheLength) {
  std::string entered("secret");
  zeroFill(entered);
  // The count is given because a plain "\0" literal would build an empty string.
  EXPECT_EQ(entered, std::string(6, '\0'));
}

TEST(RunEventWire, PayloadsDecodeIndependentlyFromTheirNumbers) {
  // This is 2^64 - 16, which a detour through a signed or 32-bit type would change.
  const std::uint64_t hugeRevision = 0xFFFFFFFFFFFFFFF0ULL;
  // The payloads are of several sorts although the type is heartbeat, and field 46 follows 48, so
  // neither type nor order decides what is decoded. The empty field 20 counts as present.
  const std::string bytes = bytesField(2, "run-1") + varintField(3, 42) + varintField(4, 14) +
                            bytesField(20, "") + bytesField(32, bytesField(1, "art-1")) +
                            bytesField(35, bytesField(1, "msg-1")) +
                            bytesField(48, bytesField(1, "op-1") + varintField(2, hugeRevision)) +
                            bytesField(46, varintField(1, 1) + varintField(2, 1));
  pb::RunEvent event;
  ASSERT_TRUE(event.ParseFromString(bytes));
  EXPECT_EQ(event.sequence(), 42);
  EXPECT_EQ(event.type(), pb::RUN_EVENT_TYPE_HEARTBEAT);
  EXPECT_EQ(event.stream_phase(), pb::STREAM_PHASE_UNSPECIFIED);
  EXPECT_TRUE(event.has_text_delta());
  EXPECT_FALSE(event.has_reasoning_delta());
  EXPECT_TRUE(event.has_final_message());
  ASSERT_EQ(event.artifacts_size(), 1);
  EXPECT_TRUE(event.has_execution_routes_changed());
  EXPECT_EQ(event.execution_routes_changed().receipt_revision(), hugeRevision);
  EXPECT_TRUE(event.interruption().can_regenerate());
  EXPECT_FALSE(event.has_cancellation());

  pb::RunEvent reencoded;
  ASSERT_TRUE(reencoded.ParseFromString(event.SerializeAsString()));
  EXPECT_EQ(reencoded.execution_routes_changed().receipt_revision(), hugeRevision);

  // The two reasons share a oneof: setting the interruption clears the failure set before it.
  pb::RunTermination termination;
  termination.mutable_failure();
  termination.mutable_interruption()->set_can_regenerate(true);
  EXPECT_EQ(termination.reason_case(), pb::RunTermination::kInterruption);

  pb::RunArtifact artifact;
  // 5368709120 bytes, more than 32 bits can hold.
  ASSERT_TRUE(artifact.ParseFromString(varintField(18, 5ULL << 30)));
  EXPECT_EQ(artifact.size_bytes(), 5LL << 30);
}

TEST(RuntimeMetricsWire, UnsignedCountersAboveTheSignedRange) {
  pb::RunRuntimeMetricsSummary summary;
  // 2^63 + 1 lies just beyond the signed 64-bit range.
  ASSERT_TRUE(summary.ParseFromString(varintField(12, 0x8000000000000001ULL) + varintField(20, 3)));
  EXPECT_EQ(summary.tool_call_count(), 0x8000000000000001ULL);
  EXPECT_EQ(summary.restart_resumed_count(), 3u);
  EXPECT_EQ(summary.SerializeAsString(), varintField(12, 0x8000000000000001ULL) + varintField(20, 3));
}

}  // namespace
}  // namespace protocol::llm
