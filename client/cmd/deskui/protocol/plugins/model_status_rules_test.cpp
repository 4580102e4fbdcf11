/*
 * Checks the model request builders, the failure rules for responses and the state
 * ModelStatusTracker keeps between events. The tracker tests apply several events to one tracker
 * in sequence, so each expectation rests on the events before it.
 */
#include <gtest/gtest.h>

#include "protocol/plugins/model_status_rules.h"

namespace {

using namespace protocol::plugins;
namespace pm = vantrel::client::plugins::management;
namespace pc = vantrel::client::plugins::common;
using Outcome = ModelStatusTracker::Outcome;
constexpr auto kAsr = vantrel::client::common::WORKER_TYPE_ASR;

// The defaults describe a running operation; an empty model or operation stands for an event that
// names none.
pm::PluginModelStatusEvent event(std::int64_t sequence, const std::string& model, const std::string& operation,
                                 bool terminal = false) {
  pm::PluginModelStatusEvent e;
  e.set_sequence(sequence);
  e.mutable_target()->set_model_id(model);
  e.set_operation_id(operation);
  e.set_terminal(terminal);
  return e;
}

TEST(ModelStatus, TracksOperationsAndResumesAfterTheLastSequence) {
  ModelStatusTracker tracker;
  // A fresh tracker resumes after 0 and has nothing to cancel.
  EXPECT_EQ(tracker.subscribeRequest(kAsr).after_sequence(), 0);
  EXPECT_FALSE(tracker.cancelRequest(kAsr, "m1", "r").has_value());

  tracker.apply(event(7, "m1", "op-1"));
  EXPECT_EQ(tracker.trackedOperation("m1"), "op-1");
  const auto cancel = tracker.cancelRequest(kAsr, "m1", "r1");
  ASSERT_TRUE(cancel.has_value());
  EXPECT_EQ(cancel->operation_id(), "op-1");
  EXPECT_TRUE(cancel->machine_id().empty());

  // No single model: tracking stays, the snapshot still applies.
  auto listEvent = event(8, "", "op-9");
  // The event names no target model, so op-9 is not tracked, although the snapshot itself contains
  // m1.
  listEvent.add_snapshot()->mutable_definition()->set_model_id("m1");
  EXPECT_EQ(tracker.apply(listEvent), Outcome::SnapshotReplaced);
  EXPECT_EQ(tracker.trackedOperation("m1"), "op-1");
  EXPECT_FALSE(tracker.trackedOperation("").has_value());
  ASSERT_EQ(tracker.models().size(), 1u);

  // A terminal event ends tracking even when it fails.
  auto failedEnd = event(9, "m1", "op-1", true);
  failedEnd.mutable_error()->set_code(vantrel::client::common::ERROR_CODE_PROCESSING_FAILED);
  EXPECT_EQ(tracker.apply(failedEnd), Outcome::Failed);
  EXPECT_FALSE(tracker.trackedOperation("m1").has_value());
  EXPECT_FALSE(tracker.cancelRequest(kAsr, "m1", "r2").has_value());
  // The failed event still moved the resume point from 8 to 9.
  EXPECT_EQ(tracker.subscribeRequest(kAsr).after_sequence(), 9);
}

TEST(ModelStatus, EventReadingOrder) {
  ModelStatusTracker tracker;
  pc::ModelSnapshot model;
  model.mutable_definition()->set_model_id("m1");
  tracker.setModels({model});

  auto cancelled = event(1, "", "", true);
  cancelled.set_cancelled(true);
  cancelled.mutable_error()->set_code(vantrel::client::common::ERROR_CODE_INTERNAL_ERROR);
  // The event is cancelled and carries a failing code at once; cancelled wins. The model name
  // comes from the second argument, as on the install stream.
  EXPECT_EQ(tracker.apply(cancelled, QString("m1")), Outcome::Cancelled);

  // A success code that still carries a message counts as a failure.
  auto messageOnly = event(2, "m1", "");
  messageOnly.mutable_error()->set_code(vantrel::client::common::ERROR_CODE_SUCCESS);
  messageOnly.mutable_error()->set_message("disk full");
  EXPECT_EQ(tracker.apply(messageOnly), Outcome::Failed);

  // A success code with no text is no failure, so the event is read on and its runtime reaches the
  // m1 set at the start.
  auto plainSuccess = event(3, "m1", "");
  plainSuccess.mutable_error()->set_code(vantrel::client::common::ERROR_CODE_SUCCESS);
  plainSuccess.mutable_runtime()->set_status(pc::MODEL_RUNTIME_STATUS_ACTIVE);
  EXPECT_EQ(tracker.apply(plainSuccess), Outcome::RuntimeReplaced);
  EXPECT_EQ(tracker.models().front().runtime().status(), pc::MODEL_RUNTIME_STATUS_ACTIVE);
}

TEST(ModelStatus, RequestsAndResponses) {
  // 40 is the number of the ASR worker type; the hyphen inside the model id is kept as it is.
  EXPECT_EQ(modelRequestId(kAsr, "install", "whisper-small", 1700000000000001, 3), "40-install-whisper-small-1700000000000001-3");

  const auto install = modelOperationRequest(kAsr, "m1", "r", std::nullopt);
  // Without a force value the field reads as its default, false.
  EXPECT_FALSE(install.force());
  EXPECT_TRUE(install.target().machine_id().empty());
  EXPECT_TRUE(modelOperationRequest(kAsr, "m1", "r", true).force());

  pm::PluginModelOperationResponse response;
  // A default response has no error, yet its success flag is false.
  EXPECT_TRUE(modelResponseFailed(response));  // success false
  response.set_success(true);
  EXPECT_FALSE(modelResponseFailed(response));
  response.mutable_error()->set_code(vantrel::client::common::ERROR_CODE_SUCCESS);
  EXPECT_FALSE(modelResponseFailed(response));
  // The same success code now fails: text in details counts just as a message does.
  response.mutable_error()->set_details("partial");
  EXPECT_TRUE(modelResponseFailed(response));

  pm::QuarantinedModelSnapshot quarantined;
  quarantined.set_size_bytes(10);
  // Only a size is set, so the reason is empty and is not shown.
  EXPECT_FALSE(quarantineShowsReason(quarantined));
}

}  // namespace
