#pragma once

// The load figures a plugin worker pushes, as the hardware monitor card shows them, and the
// source that streams them. An absent part of a sample reads as zeros.

#include "core/async/stream.h"
#include "core/connection/stream_key.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace features::plugin_manager {

struct CpuMetrics final {
  double systemUsagePercent = 0;
  double processUsagePercent = 0;
  int coreCount = 0;
};
struct MemoryMetrics final {
  std::int64_t availableBytes = 0;
  double systemUsagePercent = 0;
  std::int64_t processRssBytes = 0;
};
struct GpuMetrics final {
  int index = 0;
  QString name;
  double usagePercent = 0;
  std::int64_t memoryTotalBytes = 0;
  std::int64_t memoryUsedBytes = 0;
  double memoryUsagePercent = 0;
  double temperatureCelsius = 0;
  double powerWatts = 0;
};
struct DiskMetrics final {
  std::int64_t availableBytes = 0;
  double usagePercent = 0;
  std::int64_t modelCacheBytes = 0;
};
struct ProcessMetrics final {
  int pid = 0;
  std::int64_t uptimeSeconds = 0;
  int threadCount = 0;
};
struct HardwareMetrics final {
  CpuMetrics cpu;
  MemoryMetrics memory;
  QList<GpuMetrics> gpus;
  DiskMetrics disk;
  ProcessMetrics process;
};

// A plugin's hardware monitoring service: one stream of samples every intervalMs.
class HardwareMonitoringClient {
 public:
  virtual ~HardwareMonitoringClient() = default;
  // Throws when the call cannot be built.
  [[nodiscard]] virtual core::async::Stream<HardwareMetrics> watchHardwareMetrics(
      const core::connection::StreamKey& key, int intervalMs, bool includeGpu) = 0;
};

// "1023 B", "1.0 KB", "1.0 MB", "1.0 GB"; negative counts as bytes.
[[nodiscard]] QString formatMetricBytes(std::int64_t bytes);
// "59s", "1m 0s", "59m 59s", "1h 0m", "1h 1m".
[[nodiscard]] QString formatMetricDuration(std::int64_t seconds);
[[nodiscard]] QString formatMetricPercent(double percent);
[[nodiscard]] QString formatMetricTemperature(double celsius);
[[nodiscard]] QString formatMetricPower(double watts);

enum class MetricLevel { success, warning, error };
// Header figures: error above 80, else success.
[[nodiscard]] MetricLevel headerFigureLevel(double measure);
// Bars: error above 0.8, warning above 0.6, else success.
[[nodiscard]] MetricLevel barLevel(double value);
[[nodiscard]] double clampedBarValue(double value);

}  // namespace features::plugin_manager
