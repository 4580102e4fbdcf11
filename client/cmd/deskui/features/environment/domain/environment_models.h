#pragma once

// The client's picture of the machine: operating system, CPU, memory, disks and graphics
// devices. Texts are never null (empty means unknown), integers are 64-bit, lists keep the
// order in which the machine reported them. A model with a non-empty errorMessage says why
// the figures could not be read; its other fields are then those of the empty model.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace features::environment {

struct OsInfo final {
  QString os;
  QString distroVersion;
  QString distroPretty;
  QString kernelVersion;
  QString hostname;
  QString arch;
  qint64 uptimeSeconds = 0;
  QString timezone;
  qint64 timezoneOffsetSeconds = 0;
  qint64 loggedInUsers = -1;  // -1: unknown
  QString locale;
  QString errorMessage;

  [[nodiscard]] static OsInfo empty(const QString& errorMessage);
  bool operator==(const OsInfo&) const = default;
};

struct CpuInfo final {
  QString model;
  QString arch;
  qint64 physicalCores = 0;
  qint64 logicalCores = 0;
  double baseFreqMhz = 0;
  double maxFreqMhz = 0;
  QStringList features;
  QString errorMessage;

  [[nodiscard]] static CpuInfo empty(const QString& errorMessage);
  bool operator==(const CpuInfo&) const = default;
};

struct MemoryInfo final {
  qint64 totalBytes = 0;
  qint64 usedBytes = 0;
  qint64 availableBytes = 0;
  double usagePercent = 0;
  qint64 swapTotalBytes = 0;
  qint64 swapUsedBytes = 0;
  QString errorMessage;

  [[nodiscard]] static MemoryInfo empty(const QString& errorMessage);
  bool operator==(const MemoryInfo&) const = default;
};

struct DiskPartition final {
  QString device;
  QString mountPoint;
  QString fsType;
  qint64 totalBytes = 0;
  qint64 usedBytes = 0;
  qint64 freeBytes = 0;
  double usagePercent = 0;
  bool readOnly = false;
  bool operator==(const DiskPartition&) const = default;
};

struct DiskInfo final {
  QList<DiskPartition> partitions;
  QString errorMessage;

  [[nodiscard]] static DiskInfo empty(const QString& errorMessage);
  // The most free space of any partition; 0 without partitions.
  [[nodiscard]] qint64 largestFreeBytes() const;
  bool operator==(const DiskInfo&) const = default;
};

enum class GpuVendor { nvidia, amd, intel, apple, unknown };

struct GpuDeviceInfo final {
  qint64 index = 0;
  QString name;
  qint64 memoryTotalBytes = 0;
  qint64 memoryUsedBytes = 0;
  QString computeCapability;
  GpuVendor vendor = GpuVendor::unknown;
  bool operator==(const GpuDeviceInfo&) const = default;
};

struct GpuEnvironment final {
  QList<GpuDeviceInfo> gpus;
  QString driverVersion;
  QString os;
  QString arch;
  QString errorMessage;

  [[nodiscard]] static GpuEnvironment empty(const QString& errorMessage);
  [[nodiscard]] bool hasAnyGpu() const { return !gpus.isEmpty(); }
  bool operator==(const GpuEnvironment&) const = default;
};

// Sizes as the environment views print them: below 1 "0 B"; from 1 GiB one decimal and
// " GB"; else whole MiB and " MB".
[[nodiscard]] QString formatEnvironmentBytes(qint64 bytes);

}  // namespace features::environment
