#pragma once

#include <QString>

#include <optional>

namespace core::log {

// Minimum level of the log settings; the order is the pipeline's.
enum class AppLogLevel { trace, debug, info, warning, error };

[[nodiscard]] QString appLogLevelName(AppLogLevel level);
// The level whose name equals the text exactly, else info.
[[nodiscard]] AppLogLevel appLogLevelFromName(const std::optional<QString>& name);

struct AppLogConfigChanges;

struct AppLogConfig final {
  bool fileLoggingEnabled = true;
  AppLogLevel level = AppLogLevel::info;
  int maxFileSizeMb = 10;
  int retainedFiles = 5;
  int retentionDays = 14;

  // config.copyWith({.level = AppLogLevel::debug})
  [[nodiscard]] AppLogConfig copyWith(const AppLogConfigChanges& changes) const;
  // The compact JSON copy written as "logging.json", members in a fixed order.
  [[nodiscard]] QByteArray toLoggingJson() const;

  bool operator==(const AppLogConfig&) const = default;
};

struct AppLogConfigChanges final {
  std::optional<bool> fileLoggingEnabled;
  std::optional<AppLogLevel> level;
  std::optional<int> maxFileSizeMb;
  std::optional<int> retainedFiles;
  std::optional<int> retentionDays;
};

// Keys of the log settings in the local preferences.
inline constexpr auto kLogFileEnabledKey = "logging.file.enabled";
inline constexpr auto kLogLevelKey = "logging.level";
inline constexpr auto kLogMaxFileSizeMbKey = "logging.max_file_size_mb";
inline constexpr auto kLogRetainedFilesKey = "logging.retained_files";
inline constexpr auto kLogRetentionDaysKey = "logging.retention_days";

}  // namespace core::log
