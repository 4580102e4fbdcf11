#pragma once

// The task monitor's one door to the node agent's task registry. The gRPC implementation is in
// data/; tests give their own.

#include "core/async/stream.h"
#include "core/connection/stream_key.h"
#include "features/task_monitor/domain/task_models.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace features::task_monitor {

class UnifiedTaskGateway {
 public:
  virtual ~UnifiedTaskGateway() = default;
  // Throws at once without a channel; once open, a transport failure reaches onError unmapped
  // and the stream then ends.
  [[nodiscard]] virtual core::async::Stream<TaskEventInfo> subscribeTaskEvents(const core::connection::StreamKey& key,
                                                                               const QString& spaceId) = 0;
  // The number of tasks cancelled (the task and its descendants).
  virtual QCoro::Task<int> cancelTask(QString taskId, QString spaceId) = 0;
  virtual QCoro::Task<void> retryTask(QString taskId, QString spaceId) = 0;
  virtual QCoro::Task<void> deleteTask(QString taskId, QString spaceId) = 0;
  // The finished tasks of one space (the request names no category). An empty id names none,
  // which the node agent may read as every space: callers pass the active space.
  virtual QCoro::Task<qint64> purgeTerminalTasks(QString spaceId) = 0;
  virtual QCoro::Task<TaskGraphInfo> getTaskGraph(QString rootTaskId, QString spaceId) = 0;
};

// A uniform draw from [0, 1) for the reconnect jitter.
class TaskRandomSource {
 public:
  virtual ~TaskRandomSource() = default;
  [[nodiscard]] virtual double nextUnit() = 0;
};

}  // namespace features::task_monitor
