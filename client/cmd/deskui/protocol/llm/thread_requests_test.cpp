#include "protocol/llm/thread_requests.h"

#include <gtest/gtest.h>

#include "protocol/llm/tool_catalogue.h"
#include "protocol/llm/wire_fixture.h"

namespace protocol::llm {
namespace {

using namespace protocol::llm::testing;
namespace pb = ::vantrel::facade::llm;

TEST(ThreadRequestBuilders, FixedValuesReachTheWire) {
  EXPECT_EQ(createThreadRequest("req", "p", "Title").SerializeAsString(),
            bytesField(1, "req") + bytesField(2, "p") + varintField(5, 1) + bytesField(6, "Title") + varintField(7, 1));
  EXPECT_EQ(listThreadsRequest("p", "").SerializeAsString(), bytesField(1, "p") + varintField(6, 100));
  EXPECT_EQ(listThreadTreeRequest("p").lifecycle_filter(), pb::THREAD_LIFECYCLE_FILTER_ACTIVE);
  EXPECT_EQ(watchThreadCollaborationRequest("t", 9).direction(), pb::AGENT_MESSAGE_DIRECTION_ALL);
  EXPECT_EQ(listThreadCollaborationRequest("t", pb::AGENT_MESSAGE_DIRECTION_INCOMING, "", false, true).page_size(), 20);
  EXPECT_EQ(listThreadCheckpointsRequest("t", "").page_size(), 100);
  EXPECT_TRUE(clearThreadMessagesRequest("r", "t", 3).confirmed());
  EXPECT_TRUE(purgeThreadRequest("r", "t", 3, pb::THREAD_PURGE_SCOPE_SUBTREE).confirmed());
  EXPECT_EQ(rateThreadMessageRequest("t", "m", MessageRating::Dislike).SerializeAsString(),
            bytesField(1, "t") + bytesField(2, "m") + varintField(3, static_cast<std::uint64_t>(-1)));
  // visibleOnly false is the default and so is not encoded: both forms ask for all tools.
  EXPECT_EQ(listAvailableToolsRequest().SerializeAsString(), "");
}

TEST(UpdateThreadRequest, CarriesOnlyTheChangedSetting) {
  EXPECT_EQ(updateThreadRequest("t", "req", 4, QString("New")).SerializeAsString(),
            bytesField(1, "t") + bytesField(2, "req") + varintField(3, 4) + bytesField(4, "New"));
  const auto policy = updateThreadRequest("t", "req", 4, pb::THREAD_TOOL_APPROVAL_POLICY_READ_ONLY);
  EXPECT_FALSE(policy.has_title());
  EXPECT_FALSE(policy.has_memory_mode());
  EXPECT_EQ(policy.tool_approval_policy(), pb::THREAD_TOOL_APPROVAL_POLICY_READ_ONLY);
  // An explicit empty title still counts as a change.
  EXPECT_TRUE(updateThreadRequest("t", "req", 4, QString()).has_title());
}

TEST(ThreadLifecycleRequest, SendableOnlyWithVersionAndAction) {
  EXPECT_TRUE(isSendable(mutateThreadLifecycleRequest("r", "t", 1, pb::THREAD_LIFECYCLE_ACTION_PIN)));
  EXPECT_FALSE(isSendable(mutateThreadLifecycleRequest("r", "t", 0, pb::THREAD_LIFECYCLE_ACTION_PIN)));
  EXPECT_FALSE(isSendable(mutateThreadLifecycleRequest("r", "t", 2, pb::THREAD_LIFECYCLE_ACTION_UNSPECIFIED)));
}

TEST(ThreadCheckpointRetry, SendableOnlyWithFailedCheckpointAndPositiveVersion) {
  EXPECT_TRUE(isSendable(retryThreadCheckpointRequest("r", "t", "cp-1", 2)));
  EXPECT_FALSE(isSendable(retryThreadCheckpointRequest("r", "t", "cp-1", 0)));
  EXPECT_FALSE(isSendable(retryThreadCheckpointRequest("r", "t", "", 2)));
}

TEST(ThreadWire, RootOriginIsPresentButEmpty) {
  pb::Thread root;
  ASSERT_TRUE(root.ParseFromString(bytesField(1, "t") + bytesField(29, bytesField(1, ""))));
  ASSERT_TRUE(root.has_origin());
  EXPECT_EQ(root.origin().kind_case(), pb::ThreadOrigin::kRoot);
  EXPECT_EQ(root.SerializeAsString(), bytesField(1, "t") + bytesField(29, bytesField(1, "")));

  pb::Thread bare;
  ASSERT_TRUE(bare.ParseFromString(bytesField(1, "t")));
  EXPECT_FALSE(bare.has_origin());
  EXPECT_FALSE(bare.has_permission_profile());

  auto* origin = root.mutable_origin();
  origin->mutable_review()->set_parent_thread_id("p");
  EXPECT_EQ(origin->kind_case(), pb::ThreadOrigin::kReview);
  EXPECT_FALSE(origin->has_root());
}

TEST(CheckpointRestore, BlockersArePackedAndUnknownOnesLeftOut) {
  pb::ThreadCheckpointRestorePreview preview;
  preview.add_blockers(pb::THREAD_CHECKPOINT_RESTORE_BLOCKER_ACTIVE_RUN);
  preview.add_blockers(pb::THREAD_CHECKPOINT_RESTORE_BLOCKER_ALREADY_ACTIVE);
  EXPECT_EQ(preview.SerializeAsString(), bytesField(17, varint(2) + varint(7)));

  pb::ThreadCheckpointRestorePreview unpacked;
  ASSERT_TRUE(unpacked.ParseFromString(varintField(17, 2) + varintField(17, 9) + varintField(17, 4)));
  EXPECT_EQ(knownRestoreBlockers(unpacked),
            (QList<pb::ThreadCheckpointRestoreBlocker>{pb::THREAD_CHECKPOINT_RESTORE_BLOCKER_ACTIVE_RUN,
                                                       pb::THREAD_CHECKPOINT_RESTORE_BLOCKER_HISTORY_REVISION_CHANGED}));

  pb::ThreadCheckpointRestorePreview eligible;
  eligible.set_eligibility(pb::THREAD_CHECKPOINT_RESTORE_ELIGIBILITY_ELIGIBLE);
  EXPECT_EQ(eligible.SerializeAsString(), varintField(16, 1));
}

TEST(CheckpointRestore, RequestQuotesThePreview) {
  pb::ThreadCheckpointRestorePreview preview;
  preview.mutable_checkpoint()->set_checkpoint_id("cp-2");
  preview.mutable_checkpoint()->set_thread_id("t-1");
  preview.set_thread_version(8);
  preview.set_history_revision(0);
  preview.set_eligibility(pb::THREAD_CHECKPOINT_RESTORE_ELIGIBILITY_ELIGIBLE);

  const auto request = restoreRequestFromPreview("req", preview);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->SerializeAsString(),
            bytesField(1, "req") + bytesField(2, "t-1") + bytesField(3, "cp-2") + varintField(4, 8));

  auto blocked = preview;
  blocked.set_eligibility(pb::THREAD_CHECKPOINT_RESTORE_ELIGIBILITY_BLOCKED);
  EXPECT_FALSE(restoreRequestFromPreview("req", blocked).has_value());
  auto unversioned = preview;
  unversioned.set_thread_version(0);
  EXPECT_FALSE(restoreRequestFromPreview("req", unversioned).has_value());
  auto negativeHistory = preview;
  negativeHistory.set_history_revision(-1);
  EXPECT_FALSE(restoreRequestFromPreview("req", negativeHistory).has_value());
  auto noCheckpoint = preview;
  noCheckpoint.clear_checkpoint();
  EXPECT_FALSE(restoreRequestFromPreview("req", noCheckpoint).has_value());
}

TEST(Collaboration, MarkReadIdsKeepOrderAndStayWithinLimits) {
  const auto request = markAgentMessagesReadRequest("t", {"m2", "m1"});
  EXPECT_EQ(request.message_ids(0), "m2");
  EXPECT_TRUE(isSendable(request));
  EXPECT_FALSE(isSendable(markAgentMessagesReadRequest("t", {})));
  EXPECT_FALSE(isSendable(markAgentMessagesReadRequest("t", {"m1", "m1"})));
  EXPECT_FALSE(isSendable(markAgentMessagesReadRequest("t", {"m1", ""})));
  QStringList hundred;
  for (int i = 0; i < 100; ++i) {
    hundred.append(QString("m%1").arg(i));
  }
  EXPECT_TRUE(isSendable(markAgentMessagesReadRequest("t", hundred)));
  hundred.append("m100");
  EXPECT_FALSE(isSendable(markAgentMessagesReadRequest("t", hundred)));
}

TEST(Collaboration, SendRequestOmitsEmptyCorrelationAndChecksPromises) {
  AgentMessageDraft draft{"req", "t-a", "t-b", "", "", pb::AGENT_MESSAGE_KIND_PROGRESS, "done", true, 5};
  const auto request = sendAgentMessageRequest(draft);
  EXPECT_EQ(request.SerializeAsString(), bytesField(1, "req") + bytesField(2, "t-a") + bytesField(3, "t-b") +
                                             varintField(6, 3) + bytesField(7, "done") + varintField(8, 1) +
                                             varintField(9, 5));
  EXPECT_TRUE(isSendable(request));
  auto self = draft;
  self.targetThreadId = "t-a";
  EXPECT_FALSE(isSendable(sendAgentMessageRequest(self)));
  auto noKind = draft;
  noKind.kind = pb::AGENT_MESSAGE_KIND_UNSPECIFIED;
  EXPECT_FALSE(isSendable(sendAgentMessageRequest(noKind)));
  auto empty = draft;
  empty.content.clear();
  EXPECT_FALSE(isSendable(sendAgentMessageRequest(empty)));
}

TEST(Collaboration, WatchMarkTakesOnlyNewerActivity) {
  CollaborationWatchMark mark(10);
  auto event = [](std::int64_t activity) {
    pb::ThreadCollaborationEvent e;
    e.mutable_message()->set_activity_sequence(activity);
    return e;
  };
  EXPECT_FALSE(mark.take(event(10)));
  EXPECT_TRUE(mark.take(event(12)));
  EXPECT_FALSE(mark.take(event(11)));
  EXPECT_EQ(mark.mark(), 12);
  pb::ThreadCollaborationEvent failure;
  failure.mutable_error()->set_message("gone");
  EXPECT_FALSE(mark.take(failure));
  EXPECT_EQ(watchThreadCollaborationRequest("t", mark.mark()).after_activity_sequence(), 12);
}

}  // namespace
}  // namespace protocol::llm
