#pragma once

// Holds the log settings, the log folder and the one output that every logger shares.

#include "core/log/app_log_config.h"
#include "core/log/rotating_file_log_output.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace core::persistence {
class PreferencesStore;
}

namespace core::log {

class AppLogService final {
 public:
  // The settings come from and go to this store.
  explicit AppLogService(persistence::PreferencesStore& preferences);
  AppLogService(const AppLogService&) = delete;
  AppLogService& operator=(const AppLogService&) = delete;

  // The service of the running client, on the shared preferences.
  [[nodiscard]] static AppLogService& instance();

  // Reads the settings; with a data directory also creates its "logs" folder, writes
  // "logging.json" and starts file logging there. Without one, logging stays on the console.
  // Failing to create the folder or to write "logging.json" fails the call.
  QCoro::Task<> initialize(std::optional<QString> dataDirectory);
  // initialize in two halves, so that start-up can show its window between them: the first
  // reads the settings and starts file logging (raising when the folder cannot be made); the
  // second writes "logging.json" (raising when it cannot) and waits for the retention pass.
  void startFileLogging(std::optional<QString> dataDirectory);
  QCoro::Task<> finishStart();
  // Current at once; then stored, copied to "logging.json" and applied to the files.
  QCoro::Task<> updateConfig(AppLogConfig config);
  // The empty snapshot until a folder exists.
  QCoro::Task<AppLogSnapshot> snapshot();
  QCoro::Task<> clear();

  // Read by the level filter for every event.
  [[nodiscard]] const AppLogConfig& config() const { return config_; }
  [[nodiscard]] const std::optional<QString>& folder() const { return folder_; }
  [[nodiscard]] RotatingFileLogOutput& output() { return output_; }

 private:
  void readConfig();
  void writeLoggingJson() const;

  persistence::PreferencesStore* preferences_;
  AppLogConfig config_;
  std::optional<QString> folder_;
  RotatingFileLogOutput output_;
};

}  // namespace core::log
