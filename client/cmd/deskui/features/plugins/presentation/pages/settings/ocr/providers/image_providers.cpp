/*
 * Gives each of seven service clients its own provider, all of which run the same template and
 * differ only in the client type it constructs. The builder watches the image channel first and
 * the node agent connector second, and a change of either runs it again. The channel is wrapped in
 * a LocalPluginClient for the kImageOcr worker type, and the typed client takes over that wrapper.
 */
#include "features/plugins/presentation/pages/settings/ocr/providers/image_providers.h"

#include "core/connection/connection_providers.h"
#include "core/connection/node_agent_connector.h"
#include "core/connection/plugin_channel_manager.h"
#include "core/services/state_error.h"

namespace features::plugin_manager {

namespace {

// The one builder behind the seven clients.
template <class Client>
std::shared_ptr<const Client> imageClient(core::state::Ref& ref) {
  const auto channel = ref.watch(core::connection::imageChannelProvider);
  // Without a channel the run ends before the connector is watched, and readers of the provider
  // get a null client they have to check for.
  if (!channel) {
    return nullptr;
  }
  // Calls follow the connector's channel provider, so a channel it replaces is never called; a
  // connector without one yet leaves the client on the channel it was handed.
  auto* connector = ref.watch(core::connection::nodeAgentConnectorProvider);
  std::shared_ptr<const core::connection::LocalPluginClient> plugin;
  try {
    // The connector's channel() call is an argument inside the try, so a StateError from it or
    // from localPluginClientFor leads to the fallback. An exception of another type leaves the
    // builder.
    plugin = core::connection::localPluginClientFor(channel, core::connection::plugin_worker::kImageOcr,
                                                    connector->channel());
  } catch (const core::services::StateError&) {
    // The assignment above did not complete, so plugin is still null here and must be set before
    // it is moved into the client.
    plugin = std::make_shared<const core::connection::LocalPluginClient>(
        channel, core::connection::plugin_worker::kImageOcr);
  }
  return std::make_shared<const Client>(std::move(plugin));
}

}  // namespace

const core::state::Provider<std::shared_ptr<const ImageOcrServiceClient>> imageOcrClientProvider(
    [](core::state::Ref& ref) { return imageClient<ImageOcrServiceClient>(ref); }, {.name = "imageOcrClientProvider"});
const core::state::Provider<std::shared_ptr<const ImageBatchServiceClient>> imageBatchClientProvider(
    [](core::state::Ref& ref) { return imageClient<ImageBatchServiceClient>(ref); },
    {.name = "imageBatchClientProvider"});
const core::state::Provider<std::shared_ptr<const ImageEngineServiceClient>> imageEngineClientProvider(
    [](core::state::Ref& ref) { return imageClient<ImageEngineServiceClient>(ref); },
    {.name = "imageEngineClientProvider"});
const core::state::Provider<std::shared_ptr<const ImageMetricsServiceClient>> imageMetricsClientProvider(
    [](core::state::Ref& ref) { return imageClient<ImageMetricsServiceClient>(ref); },
    {.name = "imageMetricsClientProvider"});
const core::state::Provider<std::shared_ptr<const ImageQueueServiceClient>> imageQueueClientProvider(
    [](core::state::Ref& ref) { return imageClient<ImageQueueServiceClient>(ref); },
    {.name = "imageQueueClientProvider"});
const core::state::Provider<std::shared_ptr<const EngineConfigServiceClient>> engineConfigClientProvider(
    [](core::state::Ref& ref) { return imageClient<EngineConfigServiceClient>(ref); },
    {.name = "engineConfigClientProvider"});
const core::state::Provider<std::shared_ptr<const QueueConfigServiceClient>> queueConfigClientProvider(
    [](core::state::Ref& ref) { return imageClient<QueueConfigServiceClient>(ref); },
    {.name = "queueConfigClientProvider"});

}  // namespace features::plugin_manager
