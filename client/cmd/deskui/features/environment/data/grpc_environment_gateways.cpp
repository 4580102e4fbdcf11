/*
 * Implements the hardware and software environment gateways over gRPC service wrappers that share
 * one node agent connector, and publishes both through providers. A load holds its gateway alive,
 * awaits the wrapper's call and then turns the response into a client model with the mapping
 * functions. Requests go the opposite way: component ids are passed on as they are, registry types
 * become protocol numbers and endpoints become messages. Installing software is the one streaming
 * call, and its events are mapped as they arrive. The methods rely on shared_from_this, so a
 * gateway has to be owned by a shared_ptr, as the factory functions ensure.
 */
#include "features/environment/data/grpc_environment_gateways.h"

#include "core/connection/connection_providers.h"
#include "core/connection/node_agent_connector.h"
#include "features/environment/data/environment_grpc_services.h"
#include "features/environment/data/environment_mappings.h"
#include "features/environment/domain/environment_providers.h"
#include "vantrel/facade/environment/cpu.pb.h"
#include "vantrel/facade/environment/disk.pb.h"
#include "vantrel/facade/environment/gpu.pb.h"
#include "vantrel/facade/environment/os.pb.h"
#include "vantrel/facade/environment/software.pb.h"

#include "features/environment/data/memory_environment_pb.h"
namespace features::environment {

namespace {

// The wrappers live as long as the gateway; a call in flight holds the gateway.
class GrpcHardwareEnvironmentGateway final : public HardwareEnvironmentGateway,
                                             public std::enable_shared_from_this<GrpcHardwareEnvironmentGateway> {
 public:
  explicit GrpcHardwareEnvironmentGateway(core::connection::NodeAgentConnector& connector)
      : connector_(connector), os_(connector), cpu_(connector), memory_(connector), disk_(connector), gpu_(connector) {}

  // Asks the connector on each call and caches nothing, so the answer can change between two
  // calls.
  [[nodiscard]] bool channelAvailable() const override { return connector_.hasChannel(); }
  QCoro::Task<OsInfo> loadOs() override {
    // Lives in the coroutine frame until the task finishes. Without it, dropping the last outside
    // reference while the call is suspended would destroy os_ under the running call. The other
    // loads hold the gateway for the same reason.
    const auto keep = shared_from_this();
    co_return osInfoFromResponse(co_await os_.getOsEnvironment());
  }
  QCoro::Task<CpuInfo> loadCpu() override {
    const auto keep = shared_from_this();
    co_return cpuInfoFromResponse(co_await cpu_.getCpuEnvironment());
  }
  QCoro::Task<MemoryInfo> loadMemory() override {
    const auto keep = shared_from_this();
    co_return memoryInfoFromResponse(co_await memory_.getMemoryEnvironment());
  }
  QCoro::Task<DiskInfo> loadDisk() override {
    const auto keep = shared_from_this();
    co_return diskInfoFromResponse(co_await disk_.getDiskEnvironment());
  }
  QCoro::Task<GpuEnvironment> loadGpu() override {
    const auto keep = shared_from_this();
    co_return gpuEnvironmentFromResponse(co_await gpu_.getGpuEnvironment());
  }

 private:
  core::connection::NodeAgentConnector& connector_;
  OsGrpcService os_;
  CpuGrpcService cpu_;
  MemoryGrpcService memory_;
  DiskGrpcService disk_;
  GpuGrpcService gpu_;
};

class GrpcSoftwareEnvironmentGateway final : public SoftwareEnvironmentGateway,
                                             public std::enable_shared_from_this<GrpcSoftwareEnvironmentGateway> {
 public:
  explicit GrpcSoftwareEnvironmentGateway(core::connection::NodeAgentConnector& connector)
      : connector_(connector), service_(connector) {}

  [[nodiscard]] bool channelAvailable() const override { return connector_.hasChannel(); }

  QCoro::Task<SoftwareInfo> getSoftwareEnvironment() override {
    const auto keep = shared_from_this();
    co_return softwareInfoFromResponse(co_await service_.getSoftwareEnvironment());
  }

  QCoro::Task<SoftwareInstallPlan> getSoftwareInstallPlan(QStringList componentIds) override {
    const auto keep = shared_from_this();
    co_return softwareInstallPlanFromResponse(co_await service_.getSoftwareInstallPlan(std::move(componentIds)));
  }

  QCoro::Task<SoftwareRegistryCheck> checkSoftwareRegistry(QList<SoftwareRegistryType> types,
                                                           bool useMirror) override {
    const auto keep = shared_from_this();
    // The wrapper takes protocol numbers, not the client's enum. Order and duplicates of types
    // carry over, and an empty list is passed on as an empty list.
    QList<int> numbers;
    for (const auto type : types) {
      numbers.append(protocolNumberOf(type));
    }
    co_return softwareRegistryCheckFromResponse(co_await service_.checkSoftwareRegistry(std::move(numbers), useMirror));
  }

  QCoro::Task<SoftwareRegistrySaveResult> saveSoftwareRegistryConfig(
      QList<SoftwareRegistryEndpoint> endpoints) override {
    const auto keep = shared_from_this();
    // messages() runs before the call is made, so the request is built from the endpoints as they
    // were passed in.
    co_return softwareRegistrySaveResultFromResponse(
        co_await service_.saveSoftwareRegistryConfig(messages(endpoints)));
  }

  core::async::Stream<SoftwareInstallEvent> installSoftware(QStringList componentIds,
                                                            QList<SoftwareRegistryEndpoint> overrides) override {
    // The stream keeps the gateway (and so the wrapper) while anybody listens.
    const auto keep = shared_from_this();
    // Both arguments are converted once, here; the lambda below captures the resulting stream, not
    // the ids or overrides.
    auto events = service_.installSoftware(std::move(componentIds), messages(overrides));
    // Wraps the message stream in a model stream: listening to the outer one runs this lambda,
    // which listens to the inner one with adapted handlers.
    return core::async::Stream<SoftwareInstallEvent>(
        [keep, events](core::async::StreamHandlers<SoftwareInstallEvent> handlers) {
          core::async::StreamHandlers<pb::SoftwareInstallEvent> inner;
          // An empty onData is left empty on the inner handlers too; wrapping it regardless would
          // call an empty function on the first event.
          if (handlers.onData) {
            inner.onData = [keep, onData = handlers.onData](const pb::SoftwareInstallEvent& e) {
              onData(softwareInstallEventFromMessage(e));
            };
          }
          // Errors and completion carry no message to map, so the listener's own handlers are
          // passed straight through.
          inner.onError = handlers.onError;
          inner.onDone = handlers.onDone;
          // Returns what the inner listen gives, so the caller's handle acts on the underlying
          // stream directly.
          return events.listen(std::move(inner));
        });
  }

 private:
  static QList<pb::SoftwareRegistryEndpoint> messages(const QList<SoftwareRegistryEndpoint>& endpoints) {
    QList<pb::SoftwareRegistryEndpoint> out;
    for (const auto& e : endpoints) {
      out.append(softwareRegistryEndpointMessage(e));
    }
    return out;
  }

  // Held by reference: the keep pointers extend the gateway's life but not the connector's, which
  // must outlive the gateway.
  core::connection::NodeAgentConnector& connector_;
  SoftwareGrpcService service_;
};

}  // namespace

std::shared_ptr<HardwareEnvironmentGateway> makeGrpcHardwareEnvironmentGateway(
    core::connection::NodeAgentConnector& connector) {
  // make_shared is required, not just convenient: shared_from_this throws std::bad_weak_ptr on an
  // object that no shared_ptr owns.
  return std::make_shared<GrpcHardwareEnvironmentGateway>(connector);
}

const core::state::Provider<std::shared_ptr<HardwareEnvironmentGateway>> hardwareEnvironmentGatewayProvider(
    [](core::state::Ref& ref) {
      // The watched value is dereferenced at once, so it must not be null when the gateway is
      // built.
      return makeGrpcHardwareEnvironmentGateway(*ref.watch(core::connection::nodeAgentConnectorProvider));
    },
    {.name = "hardwareEnvironmentGatewayProvider"});

std::shared_ptr<SoftwareEnvironmentGateway> makeGrpcSoftwareEnvironmentGateway(
    core::connection::NodeAgentConnector& connector) {
  return std::make_shared<GrpcSoftwareEnvironmentGateway>(connector);
}

const core::state::Provider<std::shared_ptr<SoftwareEnvironmentGateway>> softwareEnvironmentGatewayProvider(
    [](core::state::Ref& ref) {
      return makeGrpcSoftwareEnvironmentGateway(*ref.watch(core::connection::nodeAgentConnectorProvider));
    },
    {.name = "softwareEnvironmentGatewayProvider"});

}  // namespace features::environment
