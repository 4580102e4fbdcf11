// The checkpoint dialog's services over the agent runtime's thread gateway. Each call copies what
// it needs before its first suspension: the services may be copied while a call runs.

#include "features/agent/workbench/presentation/run_workspace/thread_checkpoint_services.h"

#include "core/async/frame.h"
#include "features/agent/data/services/runtime/llm_grpc_service.h"
#include "features/agent/data/services/runtime/thread_gateway.h"
#include "features/agent/data/services/runtime/wire_text.h"
#include "protocol/common/wire.h"
#include "vantrel/facade/llm/permissions.pb.h"
#include "vantrel/facade/llm/threads.pb.h"

namespace features::agent {
namespace {

using protocol::common::fromStd;

// Used for the listing and for the checkpoint inside a preview, so both show a checkpoint by the
// same rules.
ThreadCheckpointRecord recordOf(const llm_pb::ThreadCheckpoint& c) {
  ThreadCheckpointRecord out;
  out.checkpointId = fromStd(c.checkpoint_id());
  out.threadId = fromStd(c.thread_id());
  out.parentCheckpointId = fromStd(c.parent_checkpoint_id());
  out.sourceStartOffset = c.source_start_offset();
  out.sourceEndOffset = c.source_end_offset();
  out.sourceHistoryRevision = c.source_history_revision();
  out.inputTokens = c.input_tokens();
  out.outputTokens = c.output_tokens();
  // For a checkpoint without a summary, protobuf returns the default summary, and the context is
  // then an empty string.
  out.taskContext = fromStd(c.summary().task_context());
  // Protobuf keeps enum numbers it does not know, so the range is checked before the cast: 3 is
  // kept, 7 becomes unspecified. A new trigger needs the same number in both enums and a higher
  // upper bound here, or it will go on reading as unspecified.
  out.trigger = c.trigger() >= 1 && c.trigger() <= 3 ? static_cast<ThreadCheckpointTrigger>(c.trigger())
                                                     : ThreadCheckpointTrigger::unspecified;
  // The same rule with its own range: status 5 is kept, 9 becomes unspecified.
  out.status = c.status() >= 1 && c.status() <= 5 ? static_cast<ThreadCheckpointStatus>(c.status())
                                                  : ThreadCheckpointStatus::unspecified;
  // Set only when the message carries a failure, so that an absent failure is not mistaken for
  // code 0.
  if (c.has_failure()) out.failureCode = static_cast<int>(c.failure().code());
  return out;
}

// A configured profile is labelled by its id, such as "team-profile", and a built-in one by the
// enum name from the protocol. A built-in number without a name gives an empty label, not
// "unspecified", which is kept for a reference with neither alternative set.
QString permissionLabelOf(const llm_pb::AgentPermissionProfileRef& ref) {
  switch (ref.profile_case()) {
    case llm_pb::AgentPermissionProfileRef::kConfiguredProfileId: return fromStd(ref.configured_profile_id());
    case llm_pb::AgentPermissionProfileRef::kBuiltIn:
      return QString::fromStdString(llm_pb::AgentBuiltInPermissionProfile_Name(ref.built_in()));
    default: break;
  }
  return QStringLiteral("unspecified");
}

}  // namespace

ThreadCheckpointServices processThreadCheckpointServices() { return threadCheckpointServicesOn(LLMGrpcService::instance()); }

// The services hold a plain pointer to the gateway and do not own it. The gateway must therefore
// outlive every copy of the returned record and every call still running on one.
ThreadCheckpointServices threadCheckpointServicesOn(ThreadGateway& threads) {
  // The lambdas below capture nothing; the pointer is bound and handed to each as a parameter. A
  // coroutine keeps its parameters in its own frame, whereas captures stay in the closure and
  // would be lost if that went away during a suspension.
  ThreadGateway* const gateway = &threads;
  return ThreadCheckpointServices{
      .listUserThreads = core::async::bindFrame(
          [](auto gateway, QString projectId) -> QCoro::Task<QList<CheckpointThread>> {
            const auto threads = co_await gateway->listUserThreads(projectId);
            QList<CheckpointThread> out;
            for (const auto& t : threads) {
              out.append(CheckpointThread{fromStd(t.thread_id()), t.version(), fromStd(t.active_checkpoint_id())});
            }
            co_return out;
          },
          gateway),
      .listCheckpoints = core::async::bindFrame(
          [](auto gateway, QString threadId) -> QCoro::Task<QList<ThreadCheckpointRecord>> {
            // The gateway returns the complete list, having followed the page tokens itself; a
            // listing that fails midway throws here, and no partial list is returned.
            const auto list = co_await gateway->listThreadCheckpoints(threadId);
            QList<ThreadCheckpointRecord> out;
            for (const auto& c : list) out.append(recordOf(c));
            co_return out;
          },
          gateway),
      .preview = core::async::bindFrame(
          [](auto gateway, QString checkpointId,
             QString threadId) -> QCoro::Task<ThreadCheckpointRestorePreviewRecord> {
            // Both ids are QString, so exchanging them would compile without complaint; the
            // checkpoint comes first here and in the gateway.
            const auto p = co_await gateway->previewThreadCheckpointRestore(checkpointId, threadId);
            ThreadCheckpointRestorePreviewRecord out;
            out.checkpoint = recordOf(p.checkpoint());
            out.threadVersion = p.thread_version();
            out.historyRevision = p.history_revision();
            out.totalMessageCount = p.total_message_count();
            out.messagesAfterCheckpoint = p.messages_after_checkpoint();
            out.modelContextWindow = p.model_context_window();
            out.preparedHistoryLimit = p.prepared_history_limit();
            out.recentHistoryTarget = p.recent_history_target();
            out.currentProviderId = fromStd(p.current_provider_id());
            out.currentModelName = fromStd(p.current_model_name());
            out.modelChangedSinceCheckpoint = p.model_changed_since_checkpoint();
            out.permissionLabel = permissionLabelOf(p.current_permission_profile());
            // Only 1 and 2 are known answers. Any other number reads as unspecified and so never
            // as eligible.
            out.eligibility = p.eligibility() >= 1 && p.eligibility() <= 2
                                  ? static_cast<ThreadCheckpointEligibility>(p.eligibility())
                                  : ThreadCheckpointEligibility::unspecified;
            // Blockers are passed on unfiltered as numbers, so one this client has no name for
            // still reaches the dialog instead of vanishing from the list.
            for (const int blocker : p.blockers()) out.blockers.append(blocker);
            co_return out;
          },
          gateway),
      .restore = core::async::bindFrame(
          [](auto gateway, ThreadCheckpointRestoreCall call) -> QCoro::Task<> {
            // The request built here is a temporary that is gone once this statement ends, before
            // the await below. The gateway's task must therefore hold its own copy and not a
            // reference to it.
            auto restoring = gateway->restoreThreadCheckpoint(
                ThreadCheckpointRestore{.checkpointId = call.checkpointId,
                                        .expectedHistoryRevision = call.expectedHistoryRevision,
                                        .expectedThreadVersion = call.expectedThreadVersion,
                                        .requestId = call.requestId,
                                        .threadId = call.threadId});
            (void)co_await std::move(restoring);
          },
          gateway),
      .retry = core::async::bindFrame(
          [](auto gateway, ThreadCheckpointRetryCall call) -> QCoro::Task<> {
            // The same two steps as in restore, with the same demand on the gateway's task. A
            // retry names the failed checkpoint and carries an expected thread version, but no
            // history revision.
            auto retrying = gateway->retryThreadCheckpoint(
                ThreadCheckpointRetry{.expectedThreadVersion = call.expectedThreadVersion,
                                      .failedCheckpointId = call.failedCheckpointId,
                                      .requestId = call.requestId,
                                      .threadId = call.threadId});
            (void)co_await std::move(retrying);
          },
          gateway),
      .compact = core::async::bindFrame(
          [](auto gateway, QString threadId, qint64 expectedThreadVersion, QString requestId) -> QCoro::Task<> {
            (void)co_await gateway->compactThread(expectedThreadVersion, threadId, requestId);
          },
          gateway)};
}

}  // namespace features::agent
