/*
 * Carries task operations to the node agent over gRPC. Each unary operation builds its request and
 * awaits the shared call() helper, which checks for a channel and turns transport errors and
 * refusals with an error into exceptions. The event subscription does not use that helper: it
 * opens a server stream and hands each converted message to the listener. In every operation an
 * empty space id leaves the request field unset. The gateway factory shares one process-wide
 * instance.
 */
#include "features/task_monitor/data/unified_task_grpc_service.h"

#include "core/connection/watch_reopener.h"
#include "core/connection/node_agent_connector.h"
#include "core/connection/rpc_method.h"
#include "core/services/state_error.h"
#include "features/task_monitor/data/unified_task_converters.h"
#include "features/task_monitor/domain/task_providers.h"

#include "vantrel/facade/task_monitor/unified_task.pb.h"

#include <QRandomGenerator>

namespace features::task_monitor {

namespace {

namespace cn = core::connection;
namespace pb = vantrel::facade::task_monitor;
// A macro rather than a constant, because adjacent string literals join at compile time into one
// full method path, which the constexpr descriptors below need.
#define TASK_SERVICE "/vantrel.facade.task_monitor.UnifiedTaskService/"

constexpr cn::ServerStreamMethod<pb::SubscribeTaskEventsRequest, pb::TaskEvent> kSubscribe{
    TASK_SERVICE "SubscribeTaskEvents"};
constexpr cn::UnaryMethod<pb::CancelUnifiedTaskRequest, pb::CancelUnifiedTaskResponse> kCancel{TASK_SERVICE "CancelTask"};
constexpr cn::UnaryMethod<pb::RetryTaskRequest, pb::RetryTaskResponse> kRetry{TASK_SERVICE "RetryTask"};
constexpr cn::UnaryMethod<pb::DeleteTaskRequest, pb::DeleteTaskResponse> kDelete{TASK_SERVICE "DeleteTask"};
constexpr cn::UnaryMethod<pb::PurgeTerminalTasksRequest, pb::PurgeTerminalTasksResponse> kPurge{
    TASK_SERVICE "PurgeTerminalTasks"};
constexpr cn::UnaryMethod<pb::GetTaskGraphRequest, pb::GetTaskGraphResponse> kGraph{TASK_SERVICE "GetTaskGraph"};

#undef TASK_SERVICE

class SystemRandomSource final : public TaskRandomSource {
 public:
  // Each call seeds a new generator from the system, so no state is shared between calls. The
  // result is at least 0 and below 1.
  double nextUnit() override { return QRandomGenerator::securelySeeded().generateDouble(); }
};

}  // namespace

UnifiedTaskGrpcService::UnifiedTaskGrpcService(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("UnifiedTaskGrpcService"), connector) {}

// Built on the first call; C++ makes that initialisation happen once even if threads race for it.
// No destructor runs at exit.
UnifiedTaskGrpcService& UnifiedTaskGrpcService::instance() {
  static auto* service = new UnifiedTaskGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}

// Tests only that a channel exists, not that the agent answers on it.
void UnifiedTaskGrpcService::requireAvailable() const {
  if (!connector().hasChannel()) {
    throw core::services::StateError(QString::fromLatin1(kTaskServiceUnavailable));
  }
}

// The method and request are taken by value so that the coroutine frame owns them while it is
// suspended.
template <class Req, class Resp>
QCoro::Task<Resp> UnifiedTaskGrpcService::call(core::connection::UnaryMethod<Req, Resp> method, Req request) const {
  // Inside a coroutine this exception reaches the caller when the task is awaited. In
  // subscribeTaskEvents, a plain function, the same check throws from the call itself.
  requireAvailable();
  const auto stub = client();
  auto result = co_await stub.unary(method, std::move(request), createCallOptions());
  // The transport status comes first: the response body is read only after the call itself has
  // succeeded.
  if (!result.ok()) {
    throw handleGrpcError(result.status);
  }
  Resp response = std::move(result.response);
  // A refusal without an error counts as done.
  if (!response.success() && response.has_error()) {
    throw handleCommonError(&response.error());
  }
  // A refusal without an error also gets here, so cancelTask then returns the reply's
  // cancelled_count, which is 0 when unset.
  co_return response;
}

core::async::Stream<TaskEventInfo> UnifiedTaskGrpcService::subscribeTaskEvents(const cn::StreamKey& key,
                                                                               const QString& spaceId) {
  requireAvailable();
  pb::SubscribeTaskEventsRequest request;
  request.set_include_snapshots(true);
  if (!spaceId.isEmpty()) {
    request.set_space_id(spaceId.toStdString());
  }
  const auto stub = client();
  const auto options = createCallOptions();
  // The lambda holds copies of the stub, request and options, so opening the stream later needs
  // neither this object nor the caller's spaceId.
  return core::connection::openedStream<TaskEventInfo>(key, [stub, request, options](
                                                                const core::connection::StreamKey& key,
                                                                core::async::StreamHandlers<TaskEventInfo> h) {
    // Both callbacks below need the same handlers, so they share ownership of the one moved-in
    // set.
    auto shared = std::make_shared<core::async::StreamHandlers<TaskEventInfo>>(std::move(h));
    cn::StreamHandlers<pb::TaskEvent> rpc;
    rpc.onMessage = [shared](pb::TaskEvent event) {
      if (shared->onData) {
        shared->onData(convertTaskEvent(event));
      }
    };
    rpc.onFinished = [shared](const cn::RpcStatus& status) {
      // Unmapped: the listener reconnects whatever the failure was. The call's deadline ending
      // the watch is the end of one window, not a failure.
      const bool cut = status.status.error_code() == grpc::StatusCode::DEADLINE_EXCEEDED;
      if (!status.ok() && !cut && shared->onError) {
        shared->onError(std::make_exception_ptr(core::services::GrpcStatusError(status.status)));
      }
      // Runs after any error has been reported and on every ending, so a listener can rely on
      // onDone alone to learn that the stream is over. A stream cut by its deadline gives onDone
      // without onError.
      if (shared->onDone) {
        shared->onDone();
      }
    };
    std::shared_ptr<cn::ServerStream> call = stub.serverStream(key, kSubscribe, request, std::move(rpc), options);
    // The cancel function holds the call, keeping it alive as long as the subscription may still
    // need to cancel it.
    return core::async::Subscription([call] { call->cancel(); });
  });
}

QCoro::Task<int> UnifiedTaskGrpcService::cancelTask(QString taskId, QString spaceId) {
  pb::CancelUnifiedTaskRequest request;
  request.set_task_id(taskId.toStdString());
  // Set on every request, so callers of this method have no way to cancel without cascading.
  request.set_cascade(true);
  if (!spaceId.isEmpty()) {
    request.set_space_id(spaceId.toStdString());
  }
  const auto response = co_await call(kCancel, std::move(request));
  co_return response.cancelled_count();
}

// The reply carries nothing the caller gets to see: finishing without an exception is the success
// signal. deleteTask works the same way.
QCoro::Task<void> UnifiedTaskGrpcService::retryTask(QString taskId, QString spaceId) {
  pb::RetryTaskRequest request;
  request.set_task_id(taskId.toStdString());
  if (!spaceId.isEmpty()) {
    request.set_space_id(spaceId.toStdString());
  }
  (void)co_await call(kRetry, std::move(request));
}

QCoro::Task<void> UnifiedTaskGrpcService::deleteTask(QString taskId, QString spaceId) {
  pb::DeleteTaskRequest request;
  request.set_task_id(taskId.toStdString());
  if (!spaceId.isEmpty()) {
    request.set_space_id(spaceId.toStdString());
  }
  (void)co_await call(kDelete, std::move(request));
}

// With an empty spaceId the request goes out with no field set, so it names no space at all.
QCoro::Task<qint64> UnifiedTaskGrpcService::purgeTerminalTasks(QString spaceId) {
  pb::PurgeTerminalTasksRequest request;
  if (!spaceId.isEmpty()) {
    request.set_space_id(spaceId.toStdString());
  }
  const auto response = co_await call(kPurge, std::move(request));
  co_return response.deleted_count();
}

QCoro::Task<TaskGraphInfo> UnifiedTaskGrpcService::getTaskGraph(QString rootTaskId, QString spaceId) {
  pb::GetTaskGraphRequest request;
  request.set_root_task_id(rootTaskId.toStdString());
  request.set_include_descendants(true);
  request.set_include_dependencies(true);
  request.set_include_dependents(true);
  request.set_max_nodes(kTaskGraphMaxNodes);
  if (!spaceId.isEmpty()) {
    request.set_space_id(spaceId.toStdString());
  }
  const auto response = co_await call(kGraph, std::move(request));
  // A reply without a graph yields the default message here, and so an empty TaskGraphInfo rather
  // than a failure.
  co_return convertTaskGraph(response.graph());
}

// The returned pointer has no control block: get() is not null, yet use_count() is 0 and a
// weak_ptr made from it is expired at once. Callers must hold the shared_ptr or a raw pointer.
std::shared_ptr<UnifiedTaskGateway> makeGrpcUnifiedTaskGateway() {
  // The process-wide wrapper is never destroyed: the pointer does not own it.
  return std::shared_ptr<UnifiedTaskGateway>(std::shared_ptr<void>(), &UnifiedTaskGrpcService::instance());
}

std::shared_ptr<TaskRandomSource> makeSystemTaskRandomSource() { return std::make_shared<SystemRandomSource>(); }

}  // namespace features::task_monitor
