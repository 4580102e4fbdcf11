/*
 * Compares the thread request builders and the generated messages with bytes put together by hand,
 * so that a changed field number, fixed value or presence rule fails here. bytesField and
 * varintField produce the expected encoding of single fields, which are joined in ascending field
 * order as the serializer writes them. Where one value matters, a test reads it through its
 * accessor instead.
 */
#include "protocol/llm/thread_requests.h"

#include <gtest/gtest.h>

#include "protocol/llm/tool_catalogue.h"
#include "protocol/llm/wire_fixture.h"

namespace protocol::llm {
namespace {

using namespace protocol::llm::testing;
namespace pb = ::vantrel::facade::llm;

TEST(ThreadRequestBuilders, FixedValuesReachTheWire) {
  // Fields 5 and 7 both carry 1 although the caller passes neither: the builder fixes them.
  EXPECT_EQ(createThreadRequest("req", "p", "Title").SerializeAsString(),
            bytesField(1, "req") + bytesField(2, "p") + varintField(5, 1) + bytesField(6, "Title") + varintField(7, 1));
  // The empty token, the unspecified filter and includeArchived false leave no bytes, so just the
  // project id and the page size remain.
  EXPECT_EQ(listThreadsRequest("p", "").SerializeAsString(), bytesField(1, "p") + varintField(6, 100));
  EXPECT_EQ(listThreadTreeRequest("p").lifecycle_filter(), pb::THREAD_LIFECYCLE_FILTER_ACTIVE);
  EXPECT_EQ(watchThreadCollaborationRequest("t", 9).direction(), pb::AGENT_MESSAGE_DIRECTION_ALL);
  EXPECT_EQ(listThreadCollaborationRequest("t", pb::AGENT_MESSAGE_DIRECTION_INCOMING, "", false, true).page_size(), 20);
  EXPECT_EQ(listThreadCheckpointsRequest("t", "").page_size(), 100);
  // The caller passes no confirmation flag; the builder sets it for clear and purge.
  EXPECT_TRUE(clearThreadMessagesRequest("r", "t", 3).confirmed());
  EXPECT_TRUE(purgeThreadRequest("r", "t", 3, pb::THREAD_PURGE_SCOPE_SUBTREE).confirmed());
  // visibleOnly false is the default and so is not encoded: both forms ask for all tools.
  EXPECT_EQ(listAvailableToolsRequest().SerializeAsString(), "");
}

TEST(UpdateThreadRequest, CarriesOnlyTheChangedSetting) {
  EXPECT_EQ(updateThreadRequest("t", "req", 4, QString("New")).SerializeAsString(),
            bytesField(1, "t") + bytesField(2, "req") + varintField(3, 4) + bytesField(4, "New"));
  // The enum's type alone selects the variant alternative, so the title and memory mode must stay
  // absent.
  const auto policy = updateThreadRequest("t", "req", 4, pb::THREAD_TOOL_APPROVAL_POLICY_READ_ONLY);
  EXPECT_FALSE(policy.has_title());
  EXPECT_FALSE(policy.has_memory_mode());
  EXPECT_EQ(policy.tool_approval_policy(), pb::THREAD_TOOL_APPROVAL_POLICY_READ_ONLY);
  // An explicit empty title still counts as a change.
  EXPECT_TRUE(updateThreadRequest("t", "req", 4, QString()).has_title());
}

TEST(ThreadWire, RootOriginIsPresentButEmpty) {
  pb::Thread root;
  // The inner bytesField(1, "") is two bytes, 0x0A 0x00: a root message that is present with
  // nothing in it. Parsing and serializing again must keep those bytes, or the origin kind would
  // be lost.
  ASSERT_TRUE(root.ParseFromString(bytesField(1, "t") + bytesField(29, bytesField(1, ""))));
  ASSERT_TRUE(root.has_origin());
  EXPECT_EQ(root.origin().kind_case(), pb::ThreadOrigin::kRoot);
  EXPECT_EQ(root.SerializeAsString(), bytesField(1, "t") + bytesField(29, bytesField(1, "")));

  // No origin at all is a different state from an empty root origin, so code has to ask
  // has_origin() first.
  pb::Thread bare;
  ASSERT_TRUE(bare.ParseFromString(bytesField(1, "t")));
  EXPECT_FALSE(bare.has_origin());
  EXPECT_FALSE(bare.has_permission_profile());

  // The origin kinds share a oneof, so setting review clears root.
  auto* origin = root.mutable_origin();
  origin->mutable_review()->set_parent_thread_id("p");
  EXPECT_EQ(origin->kind_case(), pb::ThreadOrigin::kReview);
  EXPECT_FALSE(origin->has_root());
}

TEST(CheckpointRestore, BlockersArePacked) {
  pb::ThreadCheckpointRestorePreview preview;
  preview.add_blockers(pb::THREAD_CHECKPOINT_RESTORE_BLOCKER_ACTIVE_RUN);
  preview.add_blockers(pb::THREAD_CHECKPOINT_RESTORE_BLOCKER_ALREADY_ACTIVE);
  // Both values share one field 17 with a two-byte payload, 2 and 7, instead of two tagged
  // entries.
  EXPECT_EQ(preview.SerializeAsString(), bytesField(17, varint(2) + varint(7)));

  pb::ThreadCheckpointRestorePreview eligible;
  eligible.set_eligibility(pb::THREAD_CHECKPOINT_RESTORE_ELIGIBILITY_ELIGIBLE);
  EXPECT_EQ(eligible.SerializeAsString(), varintField(16, 1));
}

TEST(Collaboration, MarkReadIdsKeepOrder) {
  // The ids are given out of sorted order, so a builder that sorted them would fail.
  const auto request = markAgentMessagesReadRequest("t", {"m2", "m1"});
  EXPECT_EQ(request.message_ids(0), "m2");
  EXPECT_EQ(request.message_ids(1), "m1");
}

TEST(Collaboration, SendRequestOmitsEmptyCorrelation) {
  AgentMessageDraft draft{"req", "t-a", "t-b", "", "", pb::AGENT_MESSAGE_KIND_PROGRESS, "done", true, 5};
  const auto request = sendAgentMessageRequest(draft);
  // The two empty strings write nothing, so the encoding goes straight from field 3 to field 6.
  EXPECT_EQ(request.SerializeAsString(), bytesField(1, "req") + bytesField(2, "t-a") + bytesField(3, "t-b") +
                                             varintField(6, 3) + bytesField(7, "done") + varintField(8, 1) +
                                             varintField(9, 5));
}

}  // namespace
}  // namespace protocol::llm
