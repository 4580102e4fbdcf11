/*
 * Turns four collaboration operations into calls on the node agent: two plain requests, one live
 * watch, and a send that takes two calls. The arguments are checked before a request is built, so
 * a refused call costs no traffic. In the coroutines a refusal is raised when the task is awaited;
 * the watch is no coroutine and hands its refusal to the listener instead. The watch callbacks
 * share a cursor and an ended flag, which together decide what still reaches the listener. No
 * state is kept between operations beyond the reference to the service, which has to outlive the
 * tasks and streams.
 */
#include "features/agent/data/services/runtime/llm_thread_collaboration_service.h"

#include "core/async/clock.h"
#include "core/async/event_loop.h"
#include "core/connection/watch_reopener.h"
#include "core/services/state_error.h"
#include "features/agent/data/services/runtime/llm_grpc_service.h"
#include "features/agent/data/services/runtime/llm_methods.h"
#include "features/agent/data/services/runtime/llm_rpc_support.h"
#include "protocol/llm/thread_requests.h"

namespace features::agent {

namespace {

using rpc::raw;
using std::chrono::seconds;

// Bounds the list, the mark-read and the thread lookup before a send; the send itself and the
// watch have limits of their own.
constexpr seconds kCollaborationDeadline{15};

}  // namespace

QCoro::Task<ThreadCollaborationPage> ThreadCollaborationGrpcGateway::listThreadCollaboration(
    llm_pb::AgentMessageDirection direction, bool needsAttentionOnly, QString pageToken, QString threadId,
    bool unreadOnly) {
  service_.ensureInitialized();
  // An unset direction is refused here because the wire enum's zero value would otherwise go out
  // looking like a real choice. An empty page token is allowed.
  if (rpc::blank(threadId) || direction == llm_pb::AGENT_MESSAGE_DIRECTION_UNSPECIFIED) {
    rpc::argumentError("invalid collaboration activity query");
  }
  auto request = protocol::llm::listThreadCollaborationRequest(rpc::trim(threadId), direction, rpc::trim(pageToken),
                                                               unreadOnly, needsAttentionOnly);
  const auto response = co_await rpc::unary(service_, methods::kListThreadCollaboration, std::move(request),
                                            raw(kCollaborationDeadline));
  // Has to come before the fields are read: a refused response would otherwise look like an empty
  // last page.
  rpc::requireSuccess(service_, response);
  ThreadCollaborationPage page;
  page.messages = QList<llm_pb::AgentMessage>(response.messages().begin(), response.messages().end());
  page.nextPageToken = QString::fromStdString(response.next_page_token());
  page.totalCount = response.total_count();
  co_return page;
}

QCoro::Task<int> ThreadCollaborationGrpcGateway::markAgentMessagesRead(QStringList messageIds, QString threadId) {
  service_.ensureInitialized();
  // The limit applies to the normalized list, the one that is sent, so the checks must follow this
  // line. A list that normalizes to nothing is refused rather than sent as an empty request.
  const QStringList ids = rpc::normalizedIds(messageIds);
  if (rpc::blank(threadId) || ids.isEmpty() || ids.size() > protocol::llm::kMaxMarkReadIds) {
    rpc::argumentError("invalid collaboration read request");
  }
  auto request = protocol::llm::markAgentMessagesReadRequest(rpc::trim(threadId), ids);
  const auto response = co_await rpc::unary(service_, methods::kMarkAgentMessagesRead, std::move(request),
                                            raw(kCollaborationDeadline));
  rpc::requireSuccess(service_, response);
  co_return response.unread_count();
}

core::async::Stream<llm_pb::AgentMessage> ThreadCollaborationGrpcGateway::watchThreadCollaboration(
    const core::connection::StreamKey& key, std::int64_t afterActivitySequence, QString threadId) {
  try {
    service_.ensureInitialized();
    // Zero is a valid cursor; a negative one is refused.
    if (rpc::blank(threadId) || afterActivitySequence < 0) {
      rpc::argumentError("invalid collaboration activity cursor");
    }
  } catch (...) {
    // Refused before any call: told to the listener, in a later turn.
    const auto refusal = std::current_exception();
    return core::async::Stream<llm_pb::AgentMessage>([refusal](core::async::StreamHandlers<llm_pb::AgentMessage> h) {
      // onError is copied into the posted closure because h is gone by the time the closure runs.
      core::async::post([refusal, onError = h.onError] {
        if (onError) onError(refusal);
      });
      // No call was opened, so there is nothing to cancel.
      return core::async::Subscription();
    });
  }
  LLMGrpcService* service = &service_;
  auto request = protocol::llm::watchThreadCollaborationRequest(rpc::trim(threadId), afterActivitySequence);
  // The opener captures by reference and moves request out, so it must run once, before this
  // function returns. The handlers inside it live longer and therefore capture by value.
  return core::connection::openedStream<llm_pb::AgentMessage>(
      key, [&](const core::connection::StreamKey& key, core::async::StreamHandlers<llm_pb::AgentMessage> h) {
        auto out = std::make_shared<core::async::StreamHandlers<llm_pb::AgentMessage>>(std::move(h));
        auto cursor = std::make_shared<std::int64_t>(afterActivitySequence);
        auto ended = std::make_shared<bool>(false);
        // The handlers must exist before the call they may cancel, so they share a slot that is
        // filled afterwards. It is weak so that the handlers don't keep their own call alive.
        auto holder = std::make_shared<std::weak_ptr<core::connection::ServerStream>>();
        core::connection::StreamHandlers<llm_pb::ThreadCollaborationEvent> rpc;
        rpc.onMessage = [service, out, cursor, ended, holder](llm_pb::ThreadCollaborationEvent event) {
          if (*ended) return;
          if (event.has_error()) {
            *ended = true;
            // Nothing after the node agent's error is read: the call ends here.
            if (const auto call = holder->lock()) call->cancel();
            if (out->onError) out->onError(std::make_exception_ptr(service->handleCommonError(&event.error())));
            return;
          }
          // Drops replays and keeps the order rising. With a cursor of 5, the sequences 5, 6, 6, 8
          // deliver 6 and 8; a gap is not an error.
          if (!event.has_message() || event.message().activity_sequence() <= *cursor) return;
          *cursor = event.message().activity_sequence();
          if (out->onData) out->onData(event.message());
        };
        rpc.onFinished = [service, out, ended](const core::connection::RpcStatus& status) {
          // The exchange sets the flag and yields its old value, so the end caused by the cancel
          // above, after an error was already reported, stays silent.
          if (std::exchange(*ended, true)) return;
          rpc::finishWatchCall(*service, *out, status, [&](int code) {
            service->logger().e(QStringLiteral("watchThreadCollaboration failed: code=") +
                                    QString::fromUtf8(core::connection::statusCodeName(code).data()),
                                core::log::LogError::named(QStringLiteral("GrpcError")));
          });
        };
        std::shared_ptr<core::connection::ServerStream> call = service->stub().serverStream(
            key, methods::kWatchThreadCollaboration, std::move(request), std::move(rpc),
            core::services::BaseGrpcService::createCallOptions(kWatchDeadline));
        *holder = call;
        // Once the opener returns, this closure holds the strong reference to the call that is
        // taken here; holder alone would not keep it.
        return core::async::Subscription([call] { call->cancel(); });
      });
}

QCoro::Task<llm_pb::AgentMessage> ThreadCollaborationGrpcGateway::sendThreadMessage(ThreadMessageDraft draft) {
  service_.ensureInitialized();
  const QString target = rpc::trim(draft.targetThreadId);
  const QString content = rpc::trim(draft.content);
  // The target is compared in trimmed form, so " t " and "t" count as the same thread and a
  // message to oneself is refused.
  if (rpc::blank(draft.requestId) || rpc::blank(draft.projectId) || rpc::blank(draft.sourceThreadId) ||
      target.isEmpty() || target == rpc::trim(draft.sourceThreadId) || content.isEmpty() ||
      draft.kind == llm_pb::AGENT_MESSAGE_KIND_UNSPECIFIED) {
    rpc::argumentError("invalid thread collaboration input");
  }
  const auto read = co_await rpc::unary(service_, methods::kGetThread, protocol::llm::getThreadRequest(target),
                                        raw(kCollaborationDeadline));
  // Success without a thread is a failure too, since the project and version below are read from
  // it.
  if (!read.success() || !read.has_thread()) {
    rpc::failWith(service_, read);
  }
  // Must precede the send: this comparison is what keeps a message inside the project.
  if (QString::fromStdString(read.thread().project_id()) != rpc::trim(draft.projectId)) {
    throw core::services::StateError(QStringLiteral("target thread is outside the current project"));
  }
  protocol::llm::AgentMessageDraft wire;
  wire.requestId = draft.requestId;
  wire.sourceThreadId = draft.sourceThreadId;
  wire.targetThreadId = target;
  wire.correlationId = rpc::trim(draft.correlationId);
  wire.replyToMessageId = rpc::trim(draft.replyToMessageId);
  wire.kind = draft.kind;
  wire.content = content;
  wire.triggerTurn = draft.triggerTurn;
  // Ties the send to the very snapshot whose project was checked: if the read gave version 7, the
  // request names 7.
  wire.expectedTargetVersion = read.thread().version();
  // The two calls have separate deadlines, so sending can take up to 15 s for the read and 30 s
  // more here.
  const auto sent = co_await rpc::unary(service_, methods::kSendAgentMessage,
                                        protocol::llm::sendAgentMessageRequest(wire), raw(seconds(30)));
  if (!sent.success() || !sent.has_message()) {
    rpc::failWith(service_, sent);
  }
  co_return sent.message();
}

}  // namespace features::agent
