#pragma once

// The node agent's LAN global configuration service (LANGlobalConfigService), as far as the LAN
// screens use it: the configuration, its switches, the channel password and peer nicknames.

#include "core/services/base_grpc_service.h"
#include "features/settings/domain/lan/lan_share_config.h"

namespace features::settings {

class LanGlobalConfigGrpcService final : public core::services::BaseGrpcService, public LanGlobalConfigGateway {
 public:
  explicit LanGlobalConfigGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static LanGlobalConfigGrpcService& instance();

  QCoro::Task<LanGlobalConfig> getConfig() override;
  QCoro::Task<void> updateSwitch(QString key, bool value) override;
  // The protocol carries the password as text; the request's copy is wiped after the call.
  QCoro::Task<void> setPassword(QString password) override;
  QCoro::Task<void> setPeerNickname(QString nodeId, QString nickname) override;
};

}  // namespace features::settings
