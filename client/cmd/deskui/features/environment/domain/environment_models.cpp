#include "features/environment/domain/environment_models.h"

#include <algorithm>

namespace features::environment {

OsInfo OsInfo::empty(const QString& errorMessage) {
  OsInfo info;
  info.errorMessage = errorMessage;
  return info;
}

CpuInfo CpuInfo::empty(const QString& errorMessage) {
  CpuInfo info;
  info.errorMessage = errorMessage;
  return info;
}

MemoryInfo MemoryInfo::empty(const QString& errorMessage) {
  MemoryInfo info;
  info.errorMessage = errorMessage;
  return info;
}

DiskInfo DiskInfo::empty(const QString& errorMessage) {
  DiskInfo info;
  info.errorMessage = errorMessage;
  return info;
}

qint64 DiskInfo::largestFreeBytes() const {
  qint64 largest = 0;
  for (const auto& p : partitions) {
    largest = std::max(largest, p.freeBytes);
  }
  return largest;
}

GpuEnvironment GpuEnvironment::empty(const QString& errorMessage) {
  GpuEnvironment env;
  env.errorMessage = errorMessage;
  return env;
}

QString formatEnvironmentBytes(qint64 bytes) {
  constexpr qint64 kGiB = 1073741824;
  constexpr qint64 kMiB = 1048576;
  if (bytes < 1) {
    return QStringLiteral("0 B");
  }
  if (bytes >= kGiB) {
    return QString::number(static_cast<double>(bytes) / kGiB, 'f', 1) + QStringLiteral(" GB");
  }
  return QString::number(static_cast<double>(bytes) / kMiB, 'f', 0) + QStringLiteral(" MB");
}

}  // namespace features::environment
