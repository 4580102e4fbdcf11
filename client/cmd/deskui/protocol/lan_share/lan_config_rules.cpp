#include "protocol/lan_share/lan_config_rules.h"

#include "core/utils/text_rules.h"
#include "protocol/common/wire.h"

namespace protocol::lan_share {

using protocol::common::toStd;

ls::UpdateLANConfigRequest switchChange(LanSwitch which, bool on) {
  ls::UpdateLANConfigRequest request;
  switch (which) {
    case LanSwitch::Enabled:
      request.set_enabled(on);
      break;
    case LanSwitch::ShareCompute:
      request.set_share_compute(on);
      break;
    case LanSwitch::ShareKnowledge:
      request.set_share_knowledge(on);
      break;
    case LanSwitch::ShareAnalysisAssetSync:
      request.set_share_analysis_asset_sync(on);
      break;
    case LanSwitch::AllowApiKeySharing:
      request.set_allow_api_key_sharing(on);
      break;
  }
  return request;
}

std::optional<ls::UpdateLANConfigRequest> portChange(int port) {
  if (port < 0 || port > 65535) {
    return std::nullopt;
  }
  ls::UpdateLANConfigRequest request;
  request.set_grpc_port(port);
  return request;
}

std::optional<ls::UpdateLANConfigRequest> displayNameChange(const QString& name) {
  const QString trimmed = core::utils::trimmed(name);
  if (trimmed.isEmpty()) {
    return std::nullopt;
  }
  ls::UpdateLANConfigRequest request;
  request.set_display_name(toStd(trimmed));
  return request;
}

std::optional<ls::SetLANPasswordRequest> passwordRequest(const QString& typed, const QString& repeated) {
  if (typed != repeated) {
    return std::nullopt;
  }
  const QString trimmed = core::utils::trimmed(typed);
  if (trimmed.size() < 8) {
    return std::nullopt;
  }
  ls::SetLANPasswordRequest request;
  request.set_password(toStd(trimmed));
  return request;
}

ls::SetPeerNicknameRequest nicknameRequest(const QString& nodeId, const QString& nickname) {
  ls::SetPeerNicknameRequest request;
  request.set_node_id(toStd(nodeId));
  request.set_nickname(toStd(core::utils::trimmed(nickname)));
  return request;
}

ls::LANGlobalConfig configOf(const ls::GetLANConfigResponse& reply) {
  return reply.has_config() ? reply.config() : ls::LANGlobalConfig();
}

bool updateNeedsReload(const ls::UpdateLANConfigResponse& reply) { return !reply.has_config(); }

bool enablingNeedsPassword(const ls::LANGlobalConfig& current, bool turnOn) {
  return turnOn && !current.enabled() && !current.has_password();
}

}  // namespace protocol::lan_share
