#pragma once

#include "vantrel/client/common/error.pb.h"
#include "vantrel/client/health/health.pb.h"

#include <QDateTime>
#include <QString>

#include <chrono>

namespace core::connection {

// What one health check found, for the diagnostics page. The connector fills the first eight
// fields; the runtime fields are filled afterwards through withRuntimeStatus.
struct NodeAgentDiagnosticSnapshot final {
  int serviceStatus = vantrel::client::health::SERVICE_STATUS_NOT_SERVING;
  int errorCode = vantrel::client::common::ERROR_CODE_UNSPECIFIED;
  QString version;
  QString machineId;
  std::chrono::microseconds uptime{0};
  std::chrono::microseconds roundTrip{0};
  int retryCount = 0;
  QDateTime checkTime;  // UTC
  int pluginsConnected = 0;
  int pluginsTotal = 0;
  QString profile;
  QString profileRuntimeState;
  QString activeSpace;
  int certificateTotal = 0;
  int certificatesExpired = 0;

  [[nodiscard]] QString diagnosticId() const;
  [[nodiscard]] bool isHealthy() const {
    return serviceStatus == vantrel::client::health::SERVICE_STATUS_SERVING &&
           errorCode == vantrel::client::common::ERROR_CODE_SUCCESS;
  }
  [[nodiscard]] NodeAgentDiagnosticSnapshot withRuntimeStatus(QString profile, QString activeSpace,
                                                              int certificatesExpired, int certificateTotal,
                                                              int pluginsConnected, int pluginsTotal,
                                                              QString profileRuntimeState) const;

  bool operator==(const NodeAgentDiagnosticSnapshot&) const = default;
};

}  // namespace core::connection
