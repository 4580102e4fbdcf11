#pragma once

// The process-wide services that start-up points at the node agent before the first call: the
// user settings wrapper and the telemetry reporter, both on the connector's current channel.

#include "core/connection/channel_provider.h"

namespace app {

// The connector's current channel, or none while it has none (before initialisation): unlike
// the connector's own provider it never raises, so wrappers fail their calls instead.
class ConnectorChannel final {
 public:
  [[nodiscard]] static core::connection::ChannelProvider& instance();
};

// Points the settings wrapper (with the app's interceptor), the telemetry reporter and the plugin
// channels' status source at the process-wide connector. Once per process; later calls do nothing.
void installNodeAgentServices();

}  // namespace app
