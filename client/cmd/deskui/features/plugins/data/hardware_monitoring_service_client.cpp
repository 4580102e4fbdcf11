/*
 * Streams hardware metrics from a local plugin worker and chooses the client for a given worker
 * type. Each provider passes its channel provider and worker type to monitorOn, which yields a
 * client or null; watchHardwareMetrics on that client then opens the server stream and converts
 * its events with metricsFromPb. hardwareMonitoringClientProviderFor maps a worker type to the
 * matching provider, so supporting another type takes both a provider and a case there.
 */
#include "features/plugins/data/hardware_monitoring_service_client.h"

#include "core/connection/plugin_channel_manager.h"
#include "features/plugins/data/plugin_conversions.h"
#include "features/plugins/data/plugin_rpc_stream.h"
#include "protocol/common/wire.h"

#include "vantrel/client/plugins/common/monitoring.pb.h"

namespace features::plugin_manager {

namespace {

// gRPC addresses a method by its full protobuf name, "/package.Service/Method", so this text must
// match the service definition exactly; the compiler checks the message types but not the path.
constexpr core::connection::ServerStreamMethod<pc::WatchHardwareMetricsRequest, pc::HardwareMetricsEvent>
    kWatchHardwareMetrics{"/vantrel.client.plugins.common.HardwareMonitoringService/WatchHardwareMetrics"};

// The groups are filled by position, so the argument order has to follow the member order of the
// domain structs; swapping two numbers would still compile. A section missing from the message
// reads as protobuf defaults: without a memory section, available bytes and usage both show 0,
// which can't be told from measured zeros. GPUs are a list, so none simply leaves it empty.
HardwareMetrics metricsFromPb(const pc::HardwareMetrics& m) {
  HardwareMetrics metrics;
  metrics.cpu = {m.cpu().system_usage_percent(), m.cpu().process_usage_percent(), m.cpu().core_count()};
  metrics.memory = {m.memory().available_bytes(), m.memory().system_usage_percent(), m.memory().process_rss_bytes()};
  for (const auto& gpu : m.gpus()) {
    metrics.gpus.append({gpu.index(), protocol::common::fromStd(gpu.name()), gpu.usage_percent(),
                         gpu.memory_total_bytes(), gpu.memory_used_bytes(), gpu.memory_usage_percent(),
                         gpu.temperature_celsius(), gpu.power_watts()});
  }
  metrics.disk = {m.disk().available_bytes(), m.disk().usage_percent(), m.disk().model_cache_bytes()};
  metrics.process = {m.process().pid(), m.process().uptime_seconds(), m.process().thread_count()};
  return metrics;
}

// Common body of the six providers. The channel is watched, not read once, so the provider follows
// the channel as it comes and goes. The channel provider and the worker type must belong to the
// same plugin, as nothing here checks the pairing.
template <class Notifier>
HardwareMonitoringClientPtr monitorOn(core::state::Ref& ref, const core::state::NotifierProvider<Notifier>& channel,
                                      WorkerType workerType) {
  const auto current = ref.watch(channel);
  auto client = core::connection::localPluginClientFor(current, workerTypeToPb(workerType));
  // No client for this channel means no monitor: the provider's value is then null, and users must
  // test it before calling.
  if (!client) {
    return nullptr;
  }
  return std::make_shared<HardwareMonitoringServiceClient>(std::move(client));
}

}  // namespace

core::async::Stream<HardwareMetrics> HardwareMonitoringServiceClient::watchHardwareMetrics(
    const core::connection::StreamKey& key, int intervalMs, bool includeGpu) {
  pc::WatchHardwareMetricsRequest request;
  request.set_interval_ms(intervalMs);
  request.set_include_gpu(includeGpu);
  // A copy of the shared pointer for the opener below, which then keeps the client alive by itself
  // and never touches this object, even if the stream is opened after it is gone.
  auto client = client_;
  return callStream<pc::HardwareMetricsEvent>(
             key,
             [client, request](const core::connection::StreamKey& key,
                               core::connection::StreamHandlers<pc::HardwareMetricsEvent> rpc) {
               return std::shared_ptr<core::connection::ServerStream>(
                   client->serverStream(key, kWatchHardwareMetrics, request, std::move(rpc)));
             })
      .map([](const pc::HardwareMetricsEvent& event) { return metricsFromPb(event.metrics()); });
}

// The lambda names the channel provider only when it runs, so these definitions don't depend on
// the order in which globals of different source files are initialised. The five below follow the
// same pattern.
const core::state::Provider<HardwareMonitoringClientPtr> asrHardwareMonitoringClientProvider(
    [](core::state::Ref& ref) {
      return monitorOn(ref, core::connection::asrChannelProvider, WorkerType::WORKER_TYPE_ASR);
    },
    {.name = "asrHardwareMonitoringClientProvider"});
const core::state::Provider<HardwareMonitoringClientPtr> ttsHardwareMonitoringClientProvider(
    [](core::state::Ref& ref) {
      return monitorOn(ref, core::connection::ttsChannelProvider, WorkerType::WORKER_TYPE_TTS);
    },
    {.name = "ttsHardwareMonitoringClientProvider"});
const core::state::Provider<HardwareMonitoringClientPtr> textEmbeddingHardwareMonitoringClientProvider(
    [](core::state::Ref& ref) {
      return monitorOn(ref, core::connection::textEmbeddingChannelProvider, WorkerType::WORKER_TYPE_TEXT_EMBEDDING);
    },
    {.name = "textEmbeddingHardwareMonitoringClientProvider"});
const core::state::Provider<HardwareMonitoringClientPtr> imageEmbeddingHardwareMonitoringClientProvider(
    [](core::state::Ref& ref) {
      return monitorOn(ref, core::connection::imageEmbeddingChannelProvider, WorkerType::WORKER_TYPE_IMAGE_EMBEDDING);
    },
    {.name = "imageEmbeddingHardwareMonitoringClientProvider"});
const core::state::Provider<HardwareMonitoringClientPtr> translationHardwareMonitoringClientProvider(
    [](core::state::Ref& ref) {
      return monitorOn(ref, core::connection::translationChannelProvider, WorkerType::WORKER_TYPE_TRANSLATION);
    },
    {.name = "translationHardwareMonitoringClientProvider"});
const core::state::Provider<HardwareMonitoringClientPtr> rerankHardwareMonitoringClientProvider(
    [](core::state::Ref& ref) {
      return monitorOn(ref, core::connection::rerankChannelProvider, WorkerType::WORKER_TYPE_RERANK);
    },
    {.name = "rerankHardwareMonitoringClientProvider"});

// Returns the address of a namespace-scope object, valid for the whole program and not to be
// deleted. Null here means that the worker type has no monitor at all, whereas a provider whose
// value is null means the plugin has no client at the moment.
const core::state::Provider<HardwareMonitoringClientPtr>* hardwareMonitoringClientProviderFor(WorkerType workerType) {
  switch (workerType) {
    case WorkerType::WORKER_TYPE_ASR:
      return &asrHardwareMonitoringClientProvider;
    case WorkerType::WORKER_TYPE_TTS:
      return &ttsHardwareMonitoringClientProvider;
    case WorkerType::WORKER_TYPE_TEXT_EMBEDDING:
      return &textEmbeddingHardwareMonitoringClientProvider;
    case WorkerType::WORKER_TYPE_IMAGE_EMBEDDING:
      return &imageEmbeddingHardwareMonitoringClientProvider;
    case WorkerType::WORKER_TYPE_TRANSLATION:
      return &translationHardwareMonitoringClientProvider;
    case WorkerType::WORKER_TYPE_RERANK:
      return &rerankHardwareMonitoringClientProvider;
    // Also catches values outside the named constants, which an enum received over the wire may
    // hold.
    default:
      return nullptr;
  }
}

}  // namespace features::plugin_manager
