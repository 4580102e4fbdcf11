/*
 * Derives the texts and yes-or-no answers about graphics devices from the plain fields of the two
 * structs. The functions change nothing and keep no state, so they can be called in any order. The
 * vendor questions scan the device list, and the readiness questions build on them by also
 * requiring the vendor's runtime flag or version.
 */
#include "features/environment/domain/gpu_environment.h"

#include "core/utils/number_text.h"

#include <algorithm>
#include <cmath>

namespace features::environment {

QString formatGpuBytes(qint64 bytes) {
  if (bytes < 1) {
    return QStringLiteral("0 B");
  }
  static const char* const units[] = {"B", "KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes);
  int unit = 0;
  // Stops at index 4, the last unit, so larger values stay in TB: 1536 gives "1.5 KB", and 2048 TB
  // stays "2048.0 TB".
  while (value >= 1024 && unit < 4) {
    value /= 1024;
    ++unit;
  }
  return core::utils::formatFixed(value, 1) + QLatin1Char(' ') + QString::fromLatin1(units[unit]);
}

QString GpuDeviceInfo::memoryTotalFormatted() const { return formatGpuBytes(memoryTotalBytes); }
QString GpuDeviceInfo::memoryUsedFormatted() const { return formatGpuBytes(memoryUsedBytes); }

int GpuDeviceInfo::memoryUsedPercent() const {
  // Keeps the division below from a zero total. With a total, 1 of 8 bytes is 12.5 and gives 13.
  if (memoryTotalBytes < 1) {
    return 0;
  }
  // std::round rounds halves away from zero.
  return static_cast<int>(std::round(static_cast<double>(memoryUsedBytes) / static_cast<double>(memoryTotalBytes) * 100));
}

GpuEnvironment GpuEnvironment::empty(const QString& errorMessage) {
  GpuEnvironment env;
  env.errorMessage = errorMessage;
  return env;
}

QList<GpuDeviceInfo> GpuEnvironment::devicesOf(GpuVendor vendor) const {
  QList<GpuDeviceInfo> out;
  std::copy_if(gpus.begin(), gpus.end(), std::back_inserter(out),
               [vendor](const GpuDeviceInfo& d) { return d.vendor == vendor; });
  return out;
}

namespace {
bool any(const QList<GpuDeviceInfo>& gpus, GpuVendor vendor) {
  return std::any_of(gpus.begin(), gpus.end(), [vendor](const GpuDeviceInfo& d) { return d.vendor == vendor; });
}
}  // namespace

bool GpuEnvironment::hasNvidiaGpu() const { return nvmlAvailable && any(gpus, GpuVendor::nvidia); }
bool GpuEnvironment::hasAmdGpu() const { return any(gpus, GpuVendor::amd); }
bool GpuEnvironment::hasIntelGpu() const { return any(gpus, GpuVendor::intel); }
bool GpuEnvironment::hasAppleGpu() const { return any(gpus, GpuVendor::apple); }
// Takes NVML, an NVIDIA device and a CUDA version text together; cudaRuntimeAvailable is not
// consulted.
bool GpuEnvironment::isNvidiaAccelerationAvailable() const { return hasNvidiaGpu() && !cudaVersion.isEmpty(); }
bool GpuEnvironment::isRocmReady() const { return rocmAvailable && hasAmdGpu(); }
bool GpuEnvironment::isIntelGpuReady() const { return intelGpuToolsAvailable && hasIntelGpu(); }
bool GpuEnvironment::isAppleGpuReady() const { return metalAvailable && hasAppleGpu(); }

}  // namespace features::environment
