#include "features/agent/data/services/runtime/llm_thread_collaboration_service.h"

#include "core/async/clock.h"
#include "core/services/state_error.h"
#include "features/agent/data/services/runtime/llm_grpc_service.h"
#include "features/agent/data/services/runtime/llm_methods.h"
#include "features/agent/data/services/runtime/llm_rpc_support.h"
#include "features/agent/data/services/runtime/watch_stream.h"
#include "protocol/llm/thread_requests.h"

namespace features::agent {

namespace {

using rpc::raw;
using std::chrono::seconds;

constexpr seconds kCollaborationDeadline{15};

class CollaborationWatcher final : public CallWatcher<CollaborationWatcher, llm_pb::AgentMessage> {
 public:
  CollaborationWatcher(LLMGrpcService& service, std::shared_ptr<WatchSink<llm_pb::AgentMessage>> sink,
                       std::int64_t cursor, QString threadId)
      : CallWatcher(std::move(sink)), service_(service), cursor_(cursor), threadId_(std::move(threadId)) {}

  void start() override {
    const bool usable = failing([this] {
      service_.ensureInitialized();
      if (rpc::blank(threadId_) || cursor_ < 0) {
        rpc::argumentError("invalid collaboration activity cursor");
      }
    });
    if (usable) {
      threadId_ = rpc::trim(threadId_);
      // The dialog shows what it read while the watch waits: its failures may be all that fails,
      // so past its row's end it keeps trying.
      followOutages(QStringLiteral("watchThreadCollaboration"), ThreadCollaborationGrpcGateway::kReopens,
                    service_.nodeAgentReturns(), &CollaborationWatcher::openWatch,
                    core::connection::PastRowEnd::keepsTrying);
    }
  }

 private:
  void openWatch() {
    open([service = &service_] { return service->stub(); }, methods::kWatchThreadCollaboration,
         protocol::llm::watchThreadCollaborationRequest(threadId_, cursor_), &CollaborationWatcher::onEvent,
         &CollaborationWatcher::onFinished,
         core::services::BaseGrpcService::createCallOptions(ThreadCollaborationGrpcGateway::kWatchDeadline));
  }

  void onEvent(const llm_pb::ThreadCollaborationEvent& event) {
    if (event.has_error()) {
      cancelCall();
      sink_->fail(std::make_exception_ptr(service_.handleCommonError(&event.error())));
      return;
    }
    if (!event.has_message() || event.message().activity_sequence() <= cursor_) {
      return;
    }
    cursor_ = event.message().activity_sequence();
    sink_->deliver(event.message());
  }

  void onFinished(const core::connection::RpcStatus& status) {
    if (!sink_->active()) {
      return;
    }
    const int code = static_cast<int>(status.code());
    std::exception_ptr end;
    if (status.ok()) {
      // The activity has no last message: a clean end is a pause like an outage.
      if (auto ended = outage(core::paging::ReopenCause::ended, &CollaborationWatcher::openWatch)) {
        sink_->error(std::move(ended));
      }
      return;
    }
    if (rpc::isReconnectableWatchCode(code)) {
      end = outage(core::paging::ReopenCause::failed, &CollaborationWatcher::openWatch);
      if (!end) {
        return;
      }
    }
    service_.logger().e(QStringLiteral("watchThreadCollaboration failed: code=") +
                            QString::fromUtf8(core::connection::statusCodeName(code).data()),
                        core::log::LogError::named(QStringLiteral("GrpcError")));
    if (end) {
      // Said, not ended: the messages shown stay, and the watch goes on from its cursor once the
      // node agent is back.
      sink_->error(std::move(end));
      return;
    }
    sink_->fail(std::make_exception_ptr(service_.handleGrpcError(status.status)));
  }

  LLMGrpcService& service_;
  std::int64_t cursor_;
  QString threadId_;
};

}  // namespace

QCoro::Task<ThreadCollaborationPage> ThreadCollaborationGrpcGateway::listThreadCollaboration(
    llm_pb::AgentMessageDirection direction, bool needsAttentionOnly, QString pageToken, QString threadId,
    bool unreadOnly) {
  service_.ensureInitialized();
  if (rpc::blank(threadId) || direction == llm_pb::AGENT_MESSAGE_DIRECTION_UNSPECIFIED) {
    rpc::argumentError("invalid collaboration activity query");
  }
  auto request = protocol::llm::listThreadCollaborationRequest(rpc::trim(threadId), direction, rpc::trim(pageToken),
                                                               unreadOnly, needsAttentionOnly);
  const auto response = co_await rpc::unary(service_, methods::kListThreadCollaboration, std::move(request),
                                            raw(kCollaborationDeadline));
  rpc::requireSuccess(service_, response);
  ThreadCollaborationPage page;
  page.messages = QList<llm_pb::AgentMessage>(response.messages().begin(), response.messages().end());
  page.nextPageToken = QString::fromStdString(response.next_page_token());
  page.totalCount = response.total_count();
  co_return page;
}

QCoro::Task<int> ThreadCollaborationGrpcGateway::markAgentMessagesRead(QStringList messageIds, QString threadId) {
  service_.ensureInitialized();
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
    const core::connection::StreamKey& /*key*/, std::int64_t afterActivitySequence, QString threadId) {
  LLMGrpcService* service = &service_;
  return watchStream<llm_pb::AgentMessage>([service, afterActivitySequence, threadId](auto sink) {
    return std::make_shared<CollaborationWatcher>(*service, std::move(sink), afterActivitySequence, threadId);
  });
}

QCoro::Task<llm_pb::AgentMessage> ThreadCollaborationGrpcGateway::sendThreadMessage(ThreadMessageDraft draft) {
  service_.ensureInitialized();
  const QString target = rpc::trim(draft.targetThreadId);
  const QString content = rpc::trim(draft.content);
  if (rpc::blank(draft.requestId) || rpc::blank(draft.projectId) || rpc::blank(draft.sourceThreadId) ||
      target.isEmpty() || target == rpc::trim(draft.sourceThreadId) || content.isEmpty() ||
      draft.kind == llm_pb::AGENT_MESSAGE_KIND_UNSPECIFIED) {
    rpc::argumentError("invalid thread collaboration input");
  }
  const auto read = co_await rpc::unary(service_, methods::kGetThread, protocol::llm::getThreadRequest(target),
                                        raw(kCollaborationDeadline));
  if (!read.success() || !read.has_thread()) {
    rpc::failWith(service_, read);
  }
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
  wire.expectedTargetVersion = read.thread().version();
  const auto sent = co_await rpc::unary(service_, methods::kSendAgentMessage,
                                        protocol::llm::sendAgentMessageRequest(wire), raw(seconds(30)));
  if (!sent.success() || !sent.has_message()) {
    rpc::failWith(service_, sent);
  }
  co_return sent.message();
}

}  // namespace features::agent
