#pragma once

// The node agent's LAN global configuration service (LANGlobalConfigService): the configuration,
// its partial updates, the channel password and peer nicknames. Every call has a 10 s deadline.

#include "core/services/base_grpc_service.h"
#include "features/lan/domain/config/lan_share_config.h"

namespace vantrel::facade::lan_share {
class LANGlobalConfig;
}

namespace features::lan {

// Absent protocol fields read as false, 0 or the empty text.
[[nodiscard]] LanGlobalConfig lanGlobalConfigFromPb(const vantrel::facade::lan_share::LANGlobalConfig& config);

class LanGlobalConfigGrpcService final : public core::services::BaseGrpcService, public LanGlobalConfigGateway {
 public:
  explicit LanGlobalConfigGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static LanGlobalConfigGrpcService& instance();

  // An answer without a configuration is the default one (channel off).
  QCoro::Task<LanGlobalConfig> loadConfig();
  QCoro::Task<LanGlobalConfig> getConfig() override { return loadConfig(); }
  QCoro::Task<void> updateSwitch(QString key, bool value) override;
  // Only the present fields are set on the request; an answer that echoes no configuration is
  // followed by a load.
  QCoro::Task<LanGlobalConfig> updateConfig(LanConfigUpdate change) override;
  // The protocol carries the password as text; the request's copy is wiped after the call.
  QCoro::Task<void> setPassword(QString password) override;
  QCoro::Task<void> setPeerNickname(QString nodeId, QString nickname) override;
};

}  // namespace features::lan
