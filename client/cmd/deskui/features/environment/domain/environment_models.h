#pragma once

// The machine as the node agent reports it: operating system, CPU, memory and disks. Texts are
// never null (empty means unknown), integers are 64-bit, lists keep the node agent's order. A
// model with a non-empty errorMessage says why the figures are missing or partial: the node
// agent reported a detection problem, or the client could not ask.
//
// The formatters print as the environment pages show them; their few words ("未知", " 天")
// come from the text table given (the fallbacks without one).

#include "core/i18n/i18n_service.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace features::environment {

using EnvironmentTexts = std::optional<core::i18n::I18nService>;

// A text of the environment area: the table's text of the key, else the fallback, with the
// placeholders filled.
[[nodiscard]] QString environmentText(const EnvironmentTexts& texts, const char* key, const char* fallback,
                                      const core::i18n::I18nArgs& args = {});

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

  // All texts empty, figures 0 and the user count unknown.
  [[nodiscard]] static OsInfo empty(const QString& errorMessage);
  // Below 1 "未知"; else days, hours and minutes that are above 0 (minutes also when nothing
  // came before): "1 天 1 小时 1 分钟", "0 分钟".
  [[nodiscard]] QString uptimeFormatted(const EnvironmentTexts& texts = std::nullopt) const;
  // "+08:00", "-03:30", "+00:00".
  [[nodiscard]] QString timezoneOffsetFormatted() const;
  bool operator==(const OsInfo&) const = default;
};

struct CpuInfo final {
  QString model;
  QString arch;
  qint64 physicalCores = 0;
  qint64 logicalCores = 0;
  double baseFreqMhz = 0;
  double maxFreqMhz = 0;
  qint64 l1dCacheBytes = 0;
  qint64 l1iCacheBytes = 0;
  qint64 l2CacheBytes = 0;
  qint64 l3CacheBytes = 0;
  QStringList features;
  QString errorMessage;

  [[nodiscard]] static CpuInfo empty(const QString& errorMessage);
  // Above 0: GHz with two decimals ("0.80 GHz" for 800 MHz); else "未知".
  [[nodiscard]] QString baseFreqFormatted(const EnvironmentTexts& texts = std::nullopt) const;
  [[nodiscard]] QString maxFreqFormatted(const EnvironmentTexts& texts = std::nullopt) const;
  // Below 1 "未知"; below 1 MiB whole KB; else MB with one decimal.
  [[nodiscard]] QString l1dFormatted(const EnvironmentTexts& texts = std::nullopt) const;
  [[nodiscard]] QString l1iFormatted(const EnvironmentTexts& texts = std::nullopt) const;
  [[nodiscard]] QString l2Formatted(const EnvironmentTexts& texts = std::nullopt) const;
  [[nodiscard]] QString l3Formatted(const EnvironmentTexts& texts = std::nullopt) const;
  bool operator==(const CpuInfo&) const = default;
};

struct MemorySlotInfo final {
  QString slot;
  qint64 sizeBytes = 0;
  QString memoryType;
  qint64 speedMhz = 0;
  QString manufacturer;

  // Below 1 "未知"; from 1 GiB whole GB; else whole MB.
  [[nodiscard]] QString sizeFormatted(const EnvironmentTexts& texts = std::nullopt) const;
  bool operator==(const MemorySlotInfo&) const = default;
};

struct MemoryInfo final {
  qint64 totalBytes = 0;
  qint64 usedBytes = 0;
  qint64 availableBytes = 0;
  double usagePercent = 0;
  qint64 swapTotalBytes = 0;
  qint64 swapUsedBytes = 0;
  QList<MemorySlotInfo> memorySlots;  // "slots" is a Qt keyword
  QString errorMessage;

  [[nodiscard]] static MemoryInfo empty(const QString& errorMessage);
  [[nodiscard]] QString totalFormatted() const;
  [[nodiscard]] QString usedFormatted() const;
  [[nodiscard]] QString availableFormatted() const;
  [[nodiscard]] QString swapTotalFormatted() const;
  [[nodiscard]] QString swapUsedFormatted() const;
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

  [[nodiscard]] QString totalFormatted() const;
  [[nodiscard]] QString usedFormatted() const;
  [[nodiscard]] QString freeFormatted() const;
  bool operator==(const DiskPartition&) const = default;
};

struct DiskDevice final {
  QString name;
  QString model;
  qint64 sizeBytes = 0;
  QString diskType;

  // Below 1 "未知"; from 1000 GiB TB with one decimal (of 1024 GiB); else whole GB.
  [[nodiscard]] QString sizeFormatted(const EnvironmentTexts& texts = std::nullopt) const;
  bool operator==(const DiskDevice&) const = default;
};

struct DiskInfo final {
  QList<DiskPartition> partitions;
  QList<DiskDevice> devices;
  QString errorMessage;

  [[nodiscard]] static DiskInfo empty(const QString& errorMessage);
  // The most free space of any partition; 0 without partitions.
  [[nodiscard]] qint64 largestFreeBytes() const;
  bool operator==(const DiskInfo&) const = default;
};

// Sizes of memory and partitions: below 1 "0 B"; from 1 GiB one decimal and " GB"; else whole
// MiB and " MB".
[[nodiscard]] QString formatEnvironmentBytes(qint64 bytes);

}  // namespace features::environment
