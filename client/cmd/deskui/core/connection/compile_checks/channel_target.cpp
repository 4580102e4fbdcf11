// Must not build: the connector's channel target read to make a channel of one's own, past the
// stubs and the watch base's key.

#include "core/connection/node_agent_connector.h"

#include <string>

namespace {

[[maybe_unused]] std::string target(const core::connection::NodeAgentConnector& connector) {
  return connector.channelTarget().toStdString();
}

}  // namespace
