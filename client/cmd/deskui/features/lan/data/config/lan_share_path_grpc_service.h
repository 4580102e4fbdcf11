#pragma once

// The node agent's share configurations (LANShareConfigService) behind this machine's LAN shares.

#include "core/services/base_grpc_service.h"
#include "features/lan/domain/config/local_share_paths.h"

namespace features::lan {

class LanSharePathGrpcService final : public core::services::BaseGrpcService, public LanSharePathService {
 public:
  explicit LanSharePathGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static LanSharePathGrpcService& instance();

  // Follows the pages until an empty token or one already sent.
  QCoro::Task<QList<SharePathEntry>> listSharePaths() override;
  QCoro::Task<void> createSharePath(bool isFile, QString path, QString name, QString suffix) override;
  QCoro::Task<void> deleteSharePath(QString shareId) override;
};

}  // namespace features::lan
