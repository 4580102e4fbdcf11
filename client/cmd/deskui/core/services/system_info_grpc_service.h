#pragma once

// The node agent's report of the machine and its own runtime, for the status bar, the workspace
// list and the diagnostics pages.

#include "core/async/clock.h"
#include "core/async/stream.h"
#include "core/services/base_grpc_service.h"
#include "core/services/system_info_models.h"

#include <QString>

#include <optional>

namespace vantrel::facade::system_info {
class SystemInfoResponse;
}

namespace core::services {

[[nodiscard]] SystemInfo systemInfoFromResponse(const vantrel::facade::system_info::SystemInfoResponse& response);

class SystemInfoGrpcService final : public BaseGrpcService {
 public:
  // The pause before the first reopen of a row; each further reopen of the row doubles it up to
  // the longest one. A call open kWatchCleanStretch without a reopen starts a new row, as one
  // that ran to its deadline does; ten reopens in a row end the row, which the listener hears,
  // and the watch goes on at the longest pause.
  static constexpr async::Duration kWatchReopenDelay{2000};
  static constexpr async::Duration kWatchReopenMaxDelay{30000};
  static constexpr async::Duration kWatchCleanStretch{20000};
  static constexpr int kWatchMaxReopens = 10;

  explicit SystemInfoGrpcService(connection::NodeAgentConnector& connector);
  [[nodiscard]] static SystemInfoGrpcService& instance();

  // Throws StateError "本地处理服务不可用" without a channel, GrpcStatusError when the call fails.
  QCoro::Task<SystemInfo> getSystemInfo();
  // Every 3 s a new figure. The call has the base's 30 s deadline, so one call ends after 30 s;
  // while the stream has a listener it is opened again after a short pause, so the figures keep
  // moving. While the node agent is down, or ends each call early, the pauses grow (and end when
  // the connector is connected again, which starts a new row). Failures reach the listener only
  // when following stops: a core::paging::ReopenFailure at the end of a row, the state error
  // without a channel, the GrpcStatusError of a refused session or permission (UNAUTHENTICATED,
  // PERMISSION_DENIED). The stream never ends by itself: once the connector is connected anew the
  // figures follow again.
  [[nodiscard]] async::Stream<SystemInfo> watchSystemInfo();
  // Throws StateError "本地处理服务不可用" without a channel, "诊断包完整性校验失败" for a bundle that
  // is not whole, GrpcStatusError when the call fails.
  QCoro::Task<DiagnosticBundle> generateDiagnosticBundle(bool includeKnowledge, bool includeTasks);
};

}  // namespace core::services
