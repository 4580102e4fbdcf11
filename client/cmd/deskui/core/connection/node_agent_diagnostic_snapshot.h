#pragma once

#include "core/connection/node_agent_connection_state.h"

#include <QDateTime>
#include <QString>

#include <chrono>

namespace core::connection {

// The health service's statuses a snapshot names (their numbers checked against the wire's).
inline constexpr int kServiceStatusServing = 1;
inline constexpr int kServiceStatusNotServing = 2;

// What one health check found, for the diagnostics page. The connector fills the first eight
// fields; the runtime fields are filled afterwards through withRuntimeStatus.
struct NodeAgentDiagnosticSnapshot final {
  int serviceStatus = kServiceStatusNotServing;
  int errorCode = kErrorCodeUnspecified;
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
    return serviceStatus == kServiceStatusServing &&
           errorCode == kErrorCodeSuccess;
  }
  [[nodiscard]] NodeAgentDiagnosticSnapshot withRuntimeStatus(QString profile, QString activeSpace,
                                                              int certificatesExpired, int certificateTotal,
                                                              int pluginsConnected, int pluginsTotal,
                                                              QString profileRuntimeState) const;

  bool operator==(const NodeAgentDiagnosticSnapshot&) const = default;
};

}  // namespace core::connection
