/*
 * Sends the environment requests for OS, CPU, memory, disk, GPU and software to the node agent
 * over gRPC. Each public method fills a request and passes it, with a method constant, a deadline
 * and a failure text, to the shared call template, which logs a failed status and throws it as
 * GrpcStatusError. The software install differs: it is a server stream whose events, end and
 * errors go to the listener's handlers. The instance() accessors create each service on first use,
 * all over the one NodeAgentConnector.
 */
#include "features/environment/data/environment_grpc_services.h"
#include "core/connection/watch_reopener.h"

#include "core/connection/node_agent_connector.h"
#include "core/connection/rpc_method.h"
#include "core/services/state_error.h"
#include "vantrel/facade/environment/cpu.pb.h"
#include "vantrel/facade/environment/disk.pb.h"
#include "vantrel/facade/environment/gpu.pb.h"
#include "vantrel/facade/environment/os.pb.h"
#include "vantrel/facade/environment/software.pb.h"

#include <memory>

#include "features/environment/data/memory_environment_pb.h"
namespace features::environment {

namespace {

using core::connection::ServerStreamMethod;
using core::connection::UnaryMethod;

// Each constant ties a gRPC path to its request and response types, so call deduces both from it
// and a request of the wrong type does not compile. The path has the form /package.Service/Method
// and must match the server's definition exactly, since a wrong one shows up only at run time.
constexpr UnaryMethod<pb::GetOsEnvironmentRequest, pb::OsEnvironmentResponse> kGetOsEnvironment{
    "/vantrel.facade.environment.OsEnvironmentService/GetOsEnvironment"};
constexpr UnaryMethod<pb::GetCpuEnvironmentRequest, pb::CpuEnvironmentResponse> kGetCpuEnvironment{
    "/vantrel.facade.environment.CpuEnvironmentService/GetCpuEnvironment"};
constexpr UnaryMethod<pb::GetMemoryEnvironmentRequest, pb::MemoryEnvironmentResponse> kGetMemoryEnvironment{
    "/vantrel.facade.environment.MemoryEnvironmentService/GetMemoryEnvironment"};
constexpr UnaryMethod<pb::GetDiskEnvironmentRequest, pb::DiskEnvironmentResponse> kGetDiskEnvironment{
    "/vantrel.facade.environment.DiskEnvironmentService/GetDiskEnvironment"};
constexpr UnaryMethod<pb::GetGpuEnvironmentRequest, pb::GpuEnvironmentResponse> kGetGpuEnvironment{
    "/vantrel.facade.environment.GpuEnvironmentService/GetGpuEnvironment"};
constexpr UnaryMethod<pb::GetSoftwareEnvironmentRequest, pb::SoftwareEnvironmentResponse> kGetSoftwareEnvironment{
    "/vantrel.facade.environment.SoftwareEnvironmentService/GetSoftwareEnvironment"};
constexpr UnaryMethod<pb::GetSoftwareInstallPlanRequest, pb::SoftwareInstallPlanResponse> kGetSoftwareInstallPlan{
    "/vantrel.facade.environment.SoftwareEnvironmentService/GetSoftwareInstallPlan"};
constexpr UnaryMethod<pb::CheckSoftwareRegistryRequest, pb::CheckSoftwareRegistryResponse> kCheckSoftwareRegistry{
    "/vantrel.facade.environment.SoftwareEnvironmentService/CheckSoftwareRegistry"};
constexpr UnaryMethod<pb::SaveSoftwareRegistryConfigRequest, pb::SaveSoftwareRegistryConfigResponse>
    kSaveSoftwareRegistryConfig{"/vantrel.facade.environment.SoftwareEnvironmentService/SaveSoftwareRegistryConfig"};
// The one streaming method here: a single request answered by a series of events.
constexpr ServerStreamMethod<pb::InstallSoftwareRequest, pb::SoftwareInstallEvent> kInstallSoftware{
    "/vantrel.facade.environment.SoftwareEnvironmentService/InstallSoftware"};

std::chrono::milliseconds ms(std::chrono::seconds s) { return std::chrono::duration_cast<std::chrono::milliseconds>(s); }

}  // namespace

EnvironmentGrpcService::EnvironmentGrpcService(QString className, const char* loggerTag,
                                               core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(std::move(className), connector), logger_(QString::fromLatin1(loggerTag)) {}

// The parameters are taken by value because this is a coroutine: the request has to live in its
// frame while the call is under way. failureText is kept as a bare pointer, so pass a string
// literal or something else that outlives the task. The service itself must also outlive it, as
// logger_ is used after the wait.
template <class Req, class Resp>
QCoro::Task<Resp> EnvironmentGrpcService::call(UnaryMethod<Req, Resp> method, Req request,
                                               std::chrono::seconds deadline, const char* failureText) const {
  // Taken before the call: a missing channel throws the state error here, unlogged.
  const auto stub = client();
  const auto options = createCallOptions(ms(deadline));
  auto result = co_await stub.unary(method, std::move(request), options);
  if (!result.ok()) {
    // The status is used twice: its readable form completes the log line, while the exception
    // carries the status itself, so a caller can still tell the causes apart.
    const auto failure = handleGrpcError(result.status);
    logger_.e(QString::fromUtf8(failureText) + failure.safeFallbackMessage());
    throw core::services::GrpcStatusError(result.status);
  }
  // The explicit move is needed because response is a member of a local, which co_return would
  // otherwise copy.
  co_return std::move(result.response);
}

OsGrpcService::OsGrpcService(core::connection::NodeAgentConnector& connector)
    : EnvironmentGrpcService(QStringLiteral("OsGrpcService"), "OsEnvGrpc", connector) {}
OsGrpcService& OsGrpcService::instance() {
  // Allocated once and never deleted, so no destructor runs at exit and tasks or streams that
  // still hold the pointer stay valid. The other services here do the same.
  static auto* service = new OsGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}
QCoro::Task<pb::OsEnvironmentResponse> OsGrpcService::getOsEnvironment() {
  // Not a coroutine itself: it hands on the task made by call. An exception from call, a missing
  // channel included, therefore reaches the caller when the task is awaited.
  return call(kGetOsEnvironment, pb::GetOsEnvironmentRequest(), kEnvironmentDeadline, "获取 OS 信息失败: ");
}

CpuGrpcService::CpuGrpcService(core::connection::NodeAgentConnector& connector)
    : EnvironmentGrpcService(QStringLiteral("CpuGrpcService"), "CpuEnvGrpc", connector) {}
CpuGrpcService& CpuGrpcService::instance() {
  static auto* service = new CpuGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}
QCoro::Task<pb::CpuEnvironmentResponse> CpuGrpcService::getCpuEnvironment() {
  return call(kGetCpuEnvironment, pb::GetCpuEnvironmentRequest(), kEnvironmentDeadline, "获取 CPU 信息失败: ");
}

MemoryGrpcService::MemoryGrpcService(core::connection::NodeAgentConnector& connector)
    : EnvironmentGrpcService(QStringLiteral("MemoryGrpcService"), "MemEnvGrpc", connector) {}
MemoryGrpcService& MemoryGrpcService::instance() {
  static auto* service = new MemoryGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}
QCoro::Task<pb::MemoryEnvironmentResponse> MemoryGrpcService::getMemoryEnvironment() {
  return call(kGetMemoryEnvironment, pb::GetMemoryEnvironmentRequest(), kEnvironmentDeadline, "获取内存信息失败: ");
}

DiskGrpcService::DiskGrpcService(core::connection::NodeAgentConnector& connector)
    : EnvironmentGrpcService(QStringLiteral("DiskGrpcService"), "DiskEnvGrpc", connector) {}
DiskGrpcService& DiskGrpcService::instance() {
  static auto* service = new DiskGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}
QCoro::Task<pb::DiskEnvironmentResponse> DiskGrpcService::getDiskEnvironment() {
  return call(kGetDiskEnvironment, pb::GetDiskEnvironmentRequest(), kEnvironmentDeadline, "获取磁盘信息失败: ");
}

GpuGrpcService::GpuGrpcService(core::connection::NodeAgentConnector& connector)
    : EnvironmentGrpcService(QStringLiteral("GpuGrpcService"), "GpuEnvGrpc", connector) {}
GpuGrpcService& GpuGrpcService::instance() {
  static auto* service = new GpuGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}
QCoro::Task<pb::GpuEnvironmentResponse> GpuGrpcService::getGpuEnvironment() {
  // The GPU query has a deadline of its own instead of the one shared by the other environment
  // queries.
  return call(kGetGpuEnvironment, pb::GetGpuEnvironmentRequest(), kGpuEnvironmentDeadline,
              "获取 GPU 环境信息失败: ");
}

SoftwareGrpcService::SoftwareGrpcService(core::connection::NodeAgentConnector& connector)
    : EnvironmentGrpcService(QStringLiteral("SoftwareGrpcService"), "SoftEnvGrpc", connector) {}
SoftwareGrpcService& SoftwareGrpcService::instance() {
  static auto* service = new SoftwareGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}

QCoro::Task<pb::SoftwareEnvironmentResponse> SoftwareGrpcService::getSoftwareEnvironment() {
  return call(kGetSoftwareEnvironment, pb::GetSoftwareEnvironmentRequest(), kEnvironmentDeadline,
              "获取软件环境信息失败: ");
}

QCoro::Task<pb::SoftwareInstallPlanResponse> SoftwareGrpcService::getSoftwareInstallPlan(QStringList componentIds) {
  pb::GetSoftwareInstallPlanRequest request;
  // The ids go into the request in the given order, duplicates included. An empty list sends a
  // request without ids.
  for (const auto& id : componentIds) {
    request.add_component_ids(id.toStdString());
  }
  return call(kGetSoftwareInstallPlan, std::move(request), kEnvironmentDeadline, "获取软件安装计划失败: ");
}

QCoro::Task<pb::CheckSoftwareRegistryResponse> SoftwareGrpcService::checkSoftwareRegistry(QList<int> types,
                                                                                        bool useMirror) {
  pb::CheckSoftwareRegistryRequest request;
  for (const int type : types) {
    // The ints are the numeric values of SoftwareRegistryType and are cast as they stand.
    request.add_types(static_cast<pb::SoftwareRegistryType>(type));
  }
  request.set_use_mirror(useMirror);
  // The registry check runs under its own deadline, separate from that of the plain queries.
  return call(kCheckSoftwareRegistry, std::move(request), kSoftwareRegistryCheckDeadline,
              "检查软件 registry 连通性失败: ");
}

QCoro::Task<pb::SaveSoftwareRegistryConfigResponse> SoftwareGrpcService::saveSoftwareRegistryConfig(
    QList<pb::SoftwareRegistryEndpoint> endpoints) {
  pb::SaveSoftwareRegistryConfigRequest request;
  // endpoints is this method's own copy, so its messages can be moved into the request without
  // touching the caller's list.
  for (auto& endpoint : endpoints) {
    *request.add_endpoints() = std::move(endpoint);
  }
  return call(kSaveSoftwareRegistryConfig, std::move(request), kEnvironmentDeadline, "保存软件 registry 配置失败: ");
}

core::async::Stream<pb::SoftwareInstallEvent> SoftwareGrpcService::installSoftware(
    QStringList componentIds, QList<pb::SoftwareRegistryEndpoint> registryOverrides) {
  pb::InstallSoftwareRequest request;
  for (const auto& id : componentIds) {
    request.add_component_ids(id.toStdString());
  }
  for (auto& endpoint : registryOverrides) {
    *request.add_registry_overrides() = std::move(endpoint);
  }
  // The stream's start function holds this bare pointer, so the service must outlive the stream;
  // one obtained from instance() does.
  auto* self = this;
  // The request is built above and copied into the start function, which looks up the channel
  // itself. A missing channel is therefore reported through onError, and installSoftware does not
  // throw for it.
  return core::async::Stream<pb::SoftwareInstallEvent>(
      [self, request](core::async::StreamHandlers<pb::SoftwareInstallEvent> handlers) {
        std::unique_ptr<core::connection::ServerStream> stream;
        // The guard covers both the channel lookup and the opening of the stream.
        try {
          const auto stub = self->client();
          // The callbacks are copied by value into the lambdas below, because events can still
          // arrive after this function has returned and its locals are gone.
          auto onEvent = handlers.onData;
          auto onError = handlers.onError;
          auto onDone = handlers.onDone;
          stream = core::connection::WatchReopener::openOnce(stub, [&](const core::connection::StreamKey& key) {
            return stub.serverStream(
                key, kInstallSoftware, request,
                core::connection::StreamHandlers<pb::SoftwareInstallEvent>{
                    [onEvent](pb::SoftwareInstallEvent event) {
                      if (onEvent) {
                        onEvent(event);
                      }
                    },
                    [onError, onDone](const core::connection::RpcStatus& status) {
                      // An end with a failed status goes to onError alone and a good one to onDone
                      // alone, so a listener never gets both from here. Unlike in call, a failure
                      // is not logged; without an onError handler it goes unreported.
                      if (!status.ok()) {
                        if (onError) {
                          // The same exception type that call throws, so callers can treat failed
                          // streams and failed single calls alike.
                          onError(std::make_exception_ptr(core::services::GrpcStatusError(status.status)));
                        }
                      } else if (onDone) {
                        onDone();
                      }
                    }},
                createCallOptions(ms(kSoftwareInstallDeadline)));
          });
        } catch (...) {
          // A start without a channel: reported once, after the listener has its subscription.
          if (handlers.onError) {
            core::async::post([onError = handlers.onError, error = std::current_exception()] { onError(error); });
          }
          return core::async::Subscription();
        }
        // Shared ownership lets the cancel function below be copied, which a captured unique_ptr
        // would prevent. The stream lives as long as some copy of that function does.
        auto held = std::shared_ptr<core::connection::ServerStream>(std::move(stream));
        return core::async::Subscription([held] { held->cancel(); });
      });
}

}  // namespace features::environment
