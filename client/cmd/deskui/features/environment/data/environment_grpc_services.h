#pragma once

// The wrappers of the node agent's environment services: operating system, CPU, memory, disk,
// GPU and software. Each call takes the connector's current channel when it starts, so a
// wrapper follows a channel that the connector replaced. Without a channel a call throws the
// state error "NodeAgentConnector 未初始化，请先调用 initialize()"; a failed call writes its lines
// (the service base's and the wrapper's, with the public message) and rethrows the transport
// error (core::services::GrpcStatusError). The answers come back as the node agent sent them.

#include "core/async/stream.h"
#include "core/log/log.h"
#include "core/connection/rpc_method.h"
#include "core/services/base_grpc_service.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

#include <chrono>

#include "features/environment/data/environment_pb_fwd.h"

namespace features::environment {

namespace pb = vantrel::facade::environment;

inline constexpr std::chrono::seconds kEnvironmentDeadline{10};
inline constexpr std::chrono::seconds kGpuEnvironmentDeadline{15};
inline constexpr std::chrono::seconds kSoftwareRegistryCheckDeadline{15};
inline constexpr std::chrono::seconds kSoftwareInstallDeadline{600};

// What the wrappers share: the tagged logger and the failure path of a call.
class EnvironmentGrpcService : public core::services::BaseGrpcService {
 protected:
  EnvironmentGrpcService(QString className, const char* loggerTag, core::connection::NodeAgentConnector& connector);

  // One unary call on the current channel with its deadline. A failed call goes through the
  // base's mapping and line, then "<failureText><public message>" at error level, and throws
  // the transport error.
  template <class Req, class Resp>
  QCoro::Task<Resp> call(core::connection::UnaryMethod<Req, Resp> method, Req request, std::chrono::seconds deadline,
                         const char* failureText) const;

 private:
  core::log::TaggedLogger logger_;
};

class OsGrpcService final : public EnvironmentGrpcService {
 public:
  explicit OsGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static OsGrpcService& instance();
  QCoro::Task<pb::OsEnvironmentResponse> getOsEnvironment();
};

class CpuGrpcService final : public EnvironmentGrpcService {
 public:
  explicit CpuGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static CpuGrpcService& instance();
  QCoro::Task<pb::CpuEnvironmentResponse> getCpuEnvironment();
};

class MemoryGrpcService final : public EnvironmentGrpcService {
 public:
  explicit MemoryGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static MemoryGrpcService& instance();
  QCoro::Task<pb::MemoryEnvironmentResponse> getMemoryEnvironment();
};

class DiskGrpcService final : public EnvironmentGrpcService {
 public:
  explicit DiskGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static DiskGrpcService& instance();
  QCoro::Task<pb::DiskEnvironmentResponse> getDiskEnvironment();
};

class GpuGrpcService final : public EnvironmentGrpcService {
 public:
  explicit GpuGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static GpuGrpcService& instance();
  QCoro::Task<pb::GpuEnvironmentResponse> getGpuEnvironment();
};

// Registry types travel as their protocol numbers.
class SoftwareGrpcService final : public EnvironmentGrpcService {
 public:
  explicit SoftwareGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static SoftwareGrpcService& instance();

  QCoro::Task<pb::SoftwareEnvironmentResponse> getSoftwareEnvironment();
  QCoro::Task<pb::SoftwareInstallPlanResponse> getSoftwareInstallPlan(QStringList componentIds);
  QCoro::Task<pb::CheckSoftwareRegistryResponse> checkSoftwareRegistry(QList<int> types, bool useMirror);
  QCoro::Task<pb::SaveSoftwareRegistryConfigResponse> saveSoftwareRegistryConfig(
      QList<pb::SoftwareRegistryEndpoint> endpoints);
  // The call starts when the stream is listened to, with 600 s for the whole stream. Only a
  // start without a channel is reported here (as the stream's error, after the state error's
  // log-free path); later failures, the deadline included, are the stream's errors, neither
  // logged nor mapped.
  [[nodiscard]] core::async::Stream<pb::SoftwareInstallEvent> installSoftware(
      QStringList componentIds, QList<pb::SoftwareRegistryEndpoint> registryOverrides);
};

}  // namespace features::environment
