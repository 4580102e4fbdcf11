/*
 * Builds the gRPC clients of the analysis plugin as state providers, each rebuilt when something
 * it watches changes. Seven of them share one template, which watches the plugin channel, gives
 * null while there is none, and otherwise wraps a LocalPluginClient for the analysis worker in the
 * requested client type. The dictionary client takes another path: it builds its stub straight on
 * the connector's channel provider, with the app's interceptors. A caller therefore meets absence
 * in two forms, a null pointer from the seven and a StateError from the dictionary build.
 */
#include "features/plugins/presentation/pages/settings/analysis/providers/analysis_client_providers.h"

#include "core/connection/connection_providers.h"
#include "core/connection/grpc_access_events.h"
#include "core/connection/node_agent_connector.h"
#include "core/log/log.h"
#include "core/services/state_error.h"
#include "features/plugins/data/analysis/analysis_chunk_client.h"
#include "features/plugins/data/analysis/analysis_clients.h"
#include "features/plugins/data/analysis/analysis_debug_clients.h"
#include "features/plugins/data/analysis/analysis_language_client.h"
#include "features/plugins/data/analysis/analysis_config_client.h"
#include "features/plugins/data/analysis/analysis_instance_client.h"

namespace features::plugin_manager::analysis {

namespace {

const core::log::TaggedLogger& analysisClientLog() {
  // A function-local static is built on the first call, so a provider can log without depending on
  // the initialization order of other globals.
  static const core::log::TaggedLogger logger(QStringLiteral("AnalysisChannel"));
  return logger;
}

// The channel as watched, with the debug line of every plugin client provider.
core::connection::PluginChannel analysisWatchedChannel(core::state::Ref& ref) {
  // The ref belongs to the provider being built, so this watch subscribes that provider: a new
  // channel reruns its whole builder, and the line below is logged once per provider build, not
  // once per channel.
  auto channel = ref.watch(core::connection::analysisChannelProvider);
  analysisClientLog().d(channel ? QStringLiteral("[AnalysisChannel] channel available")
                                : QStringLiteral("[AnalysisChannel] channel unavailable"));
  return channel;
}

// The one builder behind the plugin stubs: calls follow the connector's channel provider, so a
// channel it replaces is never called; a connector without one yet leaves the stub on the
// channel it was handed.
template <class Client>
std::shared_ptr<const Client> analysisClient(core::state::Ref& ref) {
  const auto channel = analysisWatchedChannel(ref);
  // Leaves before the connector is watched, so a build without a channel depends on the channel
  // alone.
  if (!channel) {
    return nullptr;
  }
  auto* connector = ref.watch(core::connection::nodeAgentConnectorProvider);
  std::shared_ptr<const core::connection::LocalPluginClient> plugin;
  // Only StateError is caught; any other exception leaves the builder. When the try throws, the
  // assignment has not happened, so the catch must set plugin itself, or the client below would
  // wrap a null pointer.
  try {
    plugin = core::connection::localPluginClientFor(channel, core::connection::plugin_worker::kAnalysis,
                                                    connector->channel());
  } catch (const core::services::StateError&) {
    plugin = std::make_shared<const core::connection::LocalPluginClient>(
        channel, core::connection::plugin_worker::kAnalysis);
  }
  return std::make_shared<const Client>(std::move(plugin));
}

}  // namespace

// The seven providers from here on differ only in the client type given to the template, so a
// change to channel handling belongs there.
const core::state::Provider<std::shared_ptr<const AnalysisConfigServiceClient>> analysisConfigClientProvider(
    [](core::state::Ref& ref) { return analysisClient<AnalysisConfigServiceClient>(ref); },
    {.name = "analysisConfigClientProvider"});
const core::state::Provider<std::shared_ptr<const AnalysisInstanceServiceClient>> analysisInstanceClientProvider(
    [](core::state::Ref& ref) { return analysisClient<AnalysisInstanceServiceClient>(ref); },
    {.name = "analysisInstanceClientProvider"});
const core::state::Provider<std::shared_ptr<const AnalysisMetricsServiceClient>> analysisMetricsClientProvider(
    [](core::state::Ref& ref) { return analysisClient<AnalysisMetricsServiceClient>(ref); },
    {.name = "analysisMetricsClientProvider"});
const core::state::Provider<std::shared_ptr<const AnalysisTokenizeServiceClient>> analysisTokenizeClientProvider(
    [](core::state::Ref& ref) { return analysisClient<AnalysisTokenizeServiceClient>(ref); },
    {.name = "analysisTokenizeClientProvider"});
const core::state::Provider<std::shared_ptr<const AnalysisChunkServiceClient>> analysisChunkClientProvider(
    [](core::state::Ref& ref) { return analysisClient<AnalysisChunkServiceClient>(ref); },
    {.name = "analysisChunkClientProvider"});
const core::state::Provider<std::shared_ptr<const AnalysisLanguageServiceClient>> analysisLanguageClientProvider(
    [](core::state::Ref& ref) { return analysisClient<AnalysisLanguageServiceClient>(ref); },
    {.name = "analysisLanguageClientProvider"});
const core::state::Provider<std::shared_ptr<const AnalysisDependencyServiceClient>> analysisDependencyClientProvider(
    [](core::state::Ref& ref) { return analysisClient<AnalysisDependencyServiceClient>(ref); },
    {.name = "analysisDependencyClientProvider"});

// The connected flag is watched for its dependency alone and its value dropped: a change of
// connection reruns this builder even if the connector object stays the same.
const core::state::Provider<std::shared_ptr<const AnalysisDictionaryFacadeServiceClient>>
    analysisDictionaryClientProvider(
        [](core::state::Ref& ref) -> std::shared_ptr<const AnalysisDictionaryFacadeServiceClient> {
          (void)ref.watch(core::connection::isConnectedProvider);
          // Logged before the channel is fetched, so the line also appears for a build that then
          // throws.
          analysisClientLog().d(QStringLiteral("[AnalysisDictionary] create facade client"));
          auto* connector = ref.watch(core::connection::nodeAgentConnectorProvider);
          // Throws the connector's StateError while it has no channel.
          auto& channels = connector->channel();
          return std::make_shared<const AnalysisDictionaryFacadeServiceClient>(
              core::connection::RpcStub(channels, core::connection::appGrpcClientInterceptors()));
        },
        {.name = "analysisDictionaryClientProvider"});

}  // namespace features::plugin_manager::analysis
