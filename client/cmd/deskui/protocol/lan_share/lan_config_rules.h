#pragma once

#include <QString>

#include "vantrel/facade/lan_share/global_config.pb.h"

namespace protocol::lan_share {

namespace ls = vantrel::facade::lan_share;

// A blank nickname is sent empty and removes the nickname.
[[nodiscard]] ls::SetPeerNicknameRequest nicknameRequest(const QString& nodeId, const QString& nickname);

// Every reply of the configuration service fails when error is present, whatever else it holds.
template <typename Reply>
[[nodiscard]] bool lanConfigReplyFailed(const Reply& reply) {
  return reply.has_error();
}

// A get reply without config is the all-default configuration.
[[nodiscard]] ls::LANGlobalConfig configOf(const ls::GetLANConfigResponse& reply);
// An update reply without config asks for a reload instead.
[[nodiscard]] bool updateNeedsReload(const ls::UpdateLANConfigResponse& reply);

}  // namespace protocol::lan_share
