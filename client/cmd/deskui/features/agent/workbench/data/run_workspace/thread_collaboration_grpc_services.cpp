// The collaboration dialog's services over the agent runtime's collaboration and thread gateways.

#include "features/agent/workbench/presentation/run_workspace/thread_collaboration_services.h"

#include "core/async/frame.h"
#include "features/agent/data/services/runtime/llm_grpc_service.h"
#include "features/agent/data/services/runtime/llm_thread_collaboration_service.h"
#include "features/agent/data/services/runtime/thread_gateway.h"
#include "features/agent/data/services/runtime/wire_text.h"
#include "features/agent/data/services/session/chat_session_mappers.h"
#include "protocol/common/wire.h"

namespace features::agent {
namespace {

using protocol::common::fromStd;

template <class E>
E enumOf(int wire, int max) {
  // The range check keeps a number this client does not know from becoming an enumerator that E
  // lacks: with max 7, wire value 7 is cast, while 8 or -1 becomes unspecified. A new enumerator
  // above max stays invisible until the max given in messageOf is raised.
  return wire >= 0 && wire <= max ? static_cast<E>(wire) : E::unspecified;
}

// Both the paged list and the live watch convert through here, so a message looks the same
// whichever way it arrived. The numbers passed to enumOf are the highest wire values accepted per
// enum: a status of 5 is above 4 and arrives as unspecified.
CollaborationMessage messageOf(const llm_pb::AgentMessage& m) {
  return CollaborationMessage{.messageId = fromStd(m.message_id()),
                              .sourceThreadId = fromStd(m.source_thread_id()),
                              .targetThreadId = fromStd(m.target_thread_id()),
                              .kind = enumOf<AgentMessageKind>(m.kind(), 7),
                              .status = enumOf<AgentMessageDeliveryStatus>(m.status(), 4),
                              .content = fromStd(m.content()),
                              .executionStatus = enumOf<AgentMessageExecutionStatus>(m.execution_status(), 6),
                              .needsAttention = m.needs_attention(),
                              .activitySequence = m.activity_sequence(),
                              .readStatus = enumOf<AgentMessageReadStatus>(m.read_status(), 2)};
}

}  // namespace

ThreadCollaborationServices processThreadCollaborationServices() {
  return threadCollaborationServicesOn(LLMGrpcService::instance());
}

// The closures keep a raw pointer to the service, so it must outlive the returned services and
// every task or stream started from them.
ThreadCollaborationServices threadCollaborationServicesOn(LLMGrpcService& service) {
  LLMGrpcService* const runtime = &service;
  // Looks the gateway up at each call instead of when the services are built, so building them
  // does not touch it.
  const auto collaboration = [runtime]() -> ThreadCollaborationGateway& { return runtime->threadCollaborationGateway(); };
  // The coroutine lambdas capture nothing and get the accessor or pointer as a by-value parameter
  // through bindFrame. Parameters live in the coroutine frame, whereas captures live in the
  // closure object, which may be gone when a suspended task resumes.
  return ThreadCollaborationServices{
      .list = core::async::bindFrame(
          [](auto collaboration, AgentMessageDirection direction, bool attentionOnly, QString pageToken,
             QString threadId, bool unreadOnly) -> QCoro::Task<CollaborationActivityPage> {
            // The direction crosses as its bare number, without a range check, so
            // AgentMessageDirection must keep the numbering of the wire enum.
            auto listing = collaboration().listThreadCollaboration(
                static_cast<llm_pb::AgentMessageDirection>(direction), attentionOnly, pageToken, threadId, unreadOnly);
            const auto page = co_await std::move(listing);
            CollaborationActivityPage out{.nextPageToken = page.nextPageToken, .totalCount = page.totalCount};
            for (const auto& m : page.messages) out.messages.append(messageOf(m));
            co_return out;
          },
          collaboration),
      .markRead = core::async::bindFrame(
          [](auto collaboration, QStringList ids, QString threadId) -> QCoro::Task<> {
            // The reply is dropped: a caller sees success as the task finishing and failure as the
            // exception rethrown by the await.
            auto marking = collaboration().markAgentMessagesRead(ids, threadId);
            (void)co_await std::move(marking);
          },
          collaboration),
      .watch =
          [collaboration](const core::connection::StreamKey& key, qint64 after, QString threadId) {
            // A plain function, not a coroutine, so capturing the accessor is fine here: it is
            // used before the call returns, and the mapping lambda captures nothing.
            return collaboration()
                .watchThreadCollaboration(key, after, threadId)
                .map([](const llm_pb::AgentMessage& m) { return messageOf(m); });
          },
      .send = core::async::bindFrame(
          [](auto collaboration, ThreadMessageSend send) -> QCoro::Task<> {
            // The request id is the caller's and none is made here, so whoever fills
            // ThreadMessageSend decides whether a repeated send carries the same id. The kind is
            // cast by number, the reverse of what messageOf reads.
            auto sending = collaboration().sendThreadMessage(
                ThreadMessageDraft{.content = send.content,
                                   .correlationId = send.correlationId,
                                   .kind = static_cast<llm_pb::AgentMessageKind>(send.kind),
                                   .projectId = send.projectId,
                                   .replyToMessageId = send.replyToMessageId,
                                   .requestId = send.requestId,
                                   .sourceThreadId = send.sourceThreadId,
                                   .targetThreadId = send.targetThreadId,
                                   .triggerTurn = send.triggerTurn});
            (void)co_await std::move(sending);
          },
          collaboration),
      .listProjectThreads = core::async::bindFrame(
          [](auto runtime, QString projectId) -> QCoro::Task<QList<CollaborationThread>> {
            // This call needs the thread gateway, not the collaboration one, so it binds the
            // service pointer and uses it through its ThreadGateway interface.
            ThreadGateway& threads = *runtime;
            const auto list =
                co_await threads.listProjectThreads(projectId, llm_pb::THREAD_LIFECYCLE_FILTER_UNSPECIFIED);
            QList<CollaborationThread> out;
            for (const auto& t : list) {
              // Any kind other than THREAD_KIND_AGENT, an unknown one included, gives isAgent
              // false. The full mapped thread travels along in chatThread.
              out.append(CollaborationThread{.threadId = fromStd(t.thread_id()),
                                             .title = fromStd(t.title()),
                                             .isAgent = t.kind() == llm_pb::THREAD_KIND_AGENT,
                                             .parentThreadId = fromStd(t.parent_thread_id()),
                                             .chatThread = mapProtoThread(t)});
            }
            co_return out;
          },
          runtime)};
}

}  // namespace features::agent
