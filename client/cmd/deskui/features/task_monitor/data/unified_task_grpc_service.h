/*
 * Declares the task gateway's gRPC implementation, which takes its connector, client stub and call
 * options from the base service.
 */
#pragma once

// The node agent's UnifiedTaskService: the task event stream and the five task operations.
// Every call, the stream included, carries the default 30 s deadline.

#include "core/services/base_grpc_service.h"
#include "features/task_monitor/domain/unified_task_gateway.h"

namespace features::task_monitor {

// Text of the StateError thrown when there is no channel; the tests compare it word for word.
inline constexpr char kTaskServiceUnavailable[] = "gRPC service unavailable";
// Sent as max_nodes with every graph request.
inline constexpr int kTaskGraphMaxNodes = 200;

class UnifiedTaskGrpcService final : public core::services::BaseGrpcService, public UnifiedTaskGateway {
 public:
  explicit UnifiedTaskGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static UnifiedTaskGrpcService& instance();

  [[nodiscard]] core::async::Stream<TaskEventInfo> subscribeTaskEvents(const core::connection::StreamKey& key,
                                                                       const QString& spaceId) override;
  // The coroutines take their strings by value, since a reference could dangle once they suspend.
  // The subscription takes references because it copies what it needs before returning.
  QCoro::Task<int> cancelTask(QString taskId, QString spaceId) override;
  QCoro::Task<void> retryTask(QString taskId, QString spaceId) override;
  QCoro::Task<void> deleteTask(QString taskId, QString spaceId) override;
  QCoro::Task<qint64> purgeTerminalTasks(QString spaceId) override;
  QCoro::Task<TaskGraphInfo> getTaskGraph(QString rootTaskId, QString spaceId) override;

 private:
  void requireAvailable() const;
  // Defined in the .cpp, so it can be instantiated only there.
  template <class Req, class Resp>
  QCoro::Task<Resp> call(core::connection::UnaryMethod<Req, Resp> method, Req request) const;
};

}  // namespace features::task_monitor
