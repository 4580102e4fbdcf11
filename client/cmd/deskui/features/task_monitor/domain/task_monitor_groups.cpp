/*
 * Splits task statuses into finished and running ones and maps statuses to fixed names, by plain
 * switches that keep no state. paused is listed in neither group, so both tests answer false for
 * it.
 */
#include "features/task_monitor/domain/task_monitor_groups.h"

namespace features::task_monitor {

// retryExhausted ends a task and belongs here, while retrying counts as active below.
bool isTerminalStatus(MonitorTaskStatus status) {
  switch (status) {
    case MonitorTaskStatus::completed:
    case MonitorTaskStatus::failed:
    case MonitorTaskStatus::cancelled:
    case MonitorTaskStatus::retryExhausted:
      return true;
    default:
      return false;
  }
}

// Not the opposite of isTerminalStatus: false here does not mean finished, so a caller that needs
// that must ask the other function.
bool isActiveStatus(MonitorTaskStatus status) {
  switch (status) {
    case MonitorTaskStatus::pending:
    case MonitorTaskStatus::queued:
    case MonitorTaskStatus::processing:
    case MonitorTaskStatus::retrying:
      return true;
    default:
      return false;
  }
}

QString monitorTaskStatusName(MonitorTaskStatus status) {
  switch (status) {
    case MonitorTaskStatus::pending:
      return QStringLiteral("pending");
    case MonitorTaskStatus::queued:
      return QStringLiteral("queued");
    case MonitorTaskStatus::processing:
      return QStringLiteral("processing");
    case MonitorTaskStatus::retrying:
      return QStringLiteral("retrying");
    case MonitorTaskStatus::completed:
      return QStringLiteral("completed");
    case MonitorTaskStatus::failed:
      return QStringLiteral("failed");
    case MonitorTaskStatus::cancelled:
      return QStringLiteral("cancelled");
    case MonitorTaskStatus::retryExhausted:
      return QStringLiteral("retryExhausted");
  }
  return QStringLiteral("pending");
}

}  // namespace features::task_monitor
