#pragma once

// The node agent's model service of the local plugins as the model lifecycle card reaches it,
// in the client's models. Calls that fail on the wire throw (unary) or end their stream with the
// failure; answers come back as they are, with their error's public text.

#include "core/async/stream.h"
#include "core/connection/stream_key.h"
#include "features/plugins/domain/model_lifecycle_contract.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace features::plugin_manager {

struct QuarantinedModelSnapshot final {
  QString quarantineId;
  QString pluginId;
  QString originalName;
  QString reason;
  std::int64_t sizeBytes = 0;
  std::int64_t quarantinedAtUnixMs = 0;
  bool operator==(const QuarantinedModelSnapshot&) const = default;
};

template <class T>
struct ModelServiceAnswer final {
  std::optional<CommonErrorReport> error;
  bool success = false;  // answers that carry the flag
  T value{};
};

class PluginModelClient {
 public:
  virtual ~PluginModelClient() = default;

  [[nodiscard]] virtual core::async::Stream<ModelStatusEvent> subscribePluginModelStatus(
      const core::connection::StreamKey& key, WorkerType workerType, std::int64_t afterSequence) = 0;
  [[nodiscard]] virtual core::async::Stream<ModelStatusEvent> installPluginModel(WorkerType workerType,
                                                                                 const QString& modelId,
                                                                                 const QString& requestId) = 0;
  virtual QCoro::Task<ModelServiceAnswer<QList<ModelSnapshot>>> listPluginModels(WorkerType workerType) = 0;
  // "enable", "disable" or "uninstall" (sent with force).
  virtual QCoro::Task<ModelServiceAnswer<bool>> operate(const QString& action, WorkerType workerType,
                                                        const QString& modelId, const QString& requestId,
                                                        bool force) = 0;
  virtual QCoro::Task<ModelServiceAnswer<bool>> cancelPluginModelOperation(WorkerType workerType,
                                                                           const QString& operationId,
                                                                           const QString& requestId) = 0;
  virtual QCoro::Task<ModelServiceAnswer<QList<QuarantinedModelSnapshot>>> listQuarantinedModelSnapshots(
      const QString& pluginId) = 0;
  virtual QCoro::Task<ModelServiceAnswer<bool>> deleteQuarantinedModelSnapshot(const QString& quarantineId) = 0;
};

}  // namespace features::plugin_manager
