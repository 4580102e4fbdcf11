#pragma once

// The graphics devices and acceleration runtimes as the node agent found them, with the views
// the GPU page and the readiness summary derive from them.

#include <QList>
#include <QString>

#include <optional>

namespace features::environment {

enum class GpuVendor { nvidia, amd, intel, apple, unknown };

struct GpuDeviceInfo final {
  qint64 index = 0;
  QString name;
  qint64 memoryTotalBytes = 0;
  qint64 memoryUsedBytes = 0;
  // None: not reported. Only NVIDIA devices report 0 as a value; for the others 0 is none.
  std::optional<qint64> gpuUtilization;
  std::optional<qint64> temperature;
  std::optional<qint64> powerWatts;
  std::optional<qint64> powerLimitWatts;
  std::optional<qint64> fanSpeed;
  QString computeCapability;
  GpuVendor vendor = GpuVendor::unknown;

  // "0 B" below 1, else divided by 1024 up to four times, one decimal and the unit reached.
  [[nodiscard]] QString memoryTotalFormatted() const;
  [[nodiscard]] QString memoryUsedFormatted() const;
  // Used over total in whole percent (halves away from zero); 0 with no total.
  [[nodiscard]] int memoryUsedPercent() const;
  bool operator==(const GpuDeviceInfo&) const = default;
};

struct GpuEnvironment final {
  bool nvmlAvailable = false;
  QString driverVersion;
  QString cudaVersion;
  bool cudaRuntimeAvailable = false;
  QString cudaRuntimeVersion;
  bool cudnnAvailable = false;
  QString cudnnVersion;
  bool rocmAvailable = false;
  QString rocmVersion;
  QString amdDriverVersion;
  bool intelGpuToolsAvailable = false;
  QString intelDriverVersion;
  bool oneapiAvailable = false;
  QString oneapiVersion;
  bool metalAvailable = false;
  QString metalGpuFamily;
  bool mpsAvailable = false;
  QList<GpuDeviceInfo> gpus;
  QString os;
  QString arch;
  QString errorMessage;

  // Nothing found: every flag false, every text empty, no devices; only the message.
  [[nodiscard]] static GpuEnvironment empty(const QString& errorMessage);

  [[nodiscard]] bool hasAnyGpu() const { return !gpus.isEmpty(); }
  [[nodiscard]] QList<GpuDeviceInfo> devicesOf(GpuVendor vendor) const;
  // An NVIDIA device counts only with NVML.
  [[nodiscard]] bool hasNvidiaGpu() const;
  [[nodiscard]] bool hasAmdGpu() const;
  [[nodiscard]] bool hasIntelGpu() const;
  [[nodiscard]] bool hasAppleGpu() const;
  [[nodiscard]] bool isNvidiaAccelerationAvailable() const;
  [[nodiscard]] bool isRocmReady() const;
  // oneAPI plays no part.
  [[nodiscard]] bool isIntelGpuReady() const;
  [[nodiscard]] bool isAppleGpuReady() const;
  bool operator==(const GpuEnvironment&) const = default;
};

[[nodiscard]] QString formatGpuBytes(qint64 bytes);

}  // namespace features::environment
