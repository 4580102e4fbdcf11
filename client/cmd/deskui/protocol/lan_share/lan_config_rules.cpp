/*
 * Builds the nickname request and reads configuration replies by whether their config field is
 * present.
 */
#include "protocol/lan_share/lan_config_rules.h"

#include "core/utils/text_rules.h"
#include "protocol/common/wire.h"

namespace protocol::lan_share {

using protocol::common::toStd;

ls::SetPeerNicknameRequest nicknameRequest(const QString& nodeId, const QString& nickname) {
  ls::SetPeerNicknameRequest request;
  request.set_node_id(toStd(nodeId));
  request.set_nickname(toStd(core::utils::trimmed(nickname)));
  return request;
}

ls::LANGlobalConfig configOf(const ls::GetLANConfigResponse& reply) {
  // The presence check separates a missing config from a filled one; the fallback has enabled
  // false and port 0.
  return reply.has_config() ? reply.config() : ls::LANGlobalConfig();
}

bool updateNeedsReload(const ls::UpdateLANConfigResponse& reply) { return !reply.has_config(); }

}  // namespace protocol::lan_share
