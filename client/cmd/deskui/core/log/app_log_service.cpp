/*
 * Loads the log settings from the preferences, keeps them in memory and passes them to the shared
 * log output. Start-up runs in order: read the settings, create the folder, let the output adopt
 * it, then write the JSON copy and wait for the output. The folder is the switch for all file
 * work: while it is unset, finishStart, updateConfig and snapshot return before touching files or
 * output. A later change goes to memory first, then to the preferences, the JSON copy and the
 * output.
 */
#include "core/log/app_log_service.h"

#include "core/log/log_file_error.h"
#include "core/persistence/preferences_store.h"
#include "core/persistence/save_file.h"
#include "core/persistence/unreadable_file.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace core::log {

// Only a pointer is kept, so the store must outlive the service.
AppLogService::AppLogService(persistence::PreferencesStore& preferences) : preferences_(&preferences) {}

AppLogService& AppLogService::instance() {
  static AppLogService service(persistence::PreferencesStore::shared());
  return service;
}

void AppLogService::readConfig() {
  const AppLogConfig defaults;
  config_.fileLoggingEnabled = preferences_->getBool(kLogFileEnabledKey).value_or(defaults.fileLoggingEnabled);
  // A missing name arrives as an empty optional and becomes info, like an unknown one.
  config_.level = appLogLevelFromName(preferences_->getString(kLogLevelKey));
  config_.maxFileSizeMb = int(preferences_->getInt(kLogMaxFileSizeMbKey).value_or(defaults.maxFileSizeMb));
  config_.retainedFiles = int(preferences_->getInt(kLogRetainedFilesKey).value_or(defaults.retainedFiles));
  config_.retentionDays = int(preferences_->getInt(kLogRetentionDaysKey).value_or(defaults.retentionDays));
}

void AppLogService::writeLoggingJson() const {
  // Requires folder_ to be set; both callers check it first.
  const QDir dir(*folder_);
  const QString target = dir.filePath(QStringLiteral("logging.json"));
  // A copy that no longer reads as JSON is kept aside for a look, as every damaged settings file.
  if (QFile existing(target); existing.open(QIODevice::ReadOnly)) {
    QJsonParseError error{};
    const bool object = QJsonDocument::fromJson(existing.readAll(), &error).isObject();
    // Closed before the file is set aside, since some platforms refuse to move a file that is
    // still open.
    existing.close();
    if (!object) {
      // Text such as [] parses without error but is no object, hence the two reasons.
      persistence::setAsideUnreadableFile(target, error.error != QJsonParseError::NoError
                                                       ? QStringLiteral("not valid JSON")
                                                       : QStringLiteral("not a JSON object"));
    }
  }
  // Written whole and swapped in: a full disk leaves the previous copy, never an empty one.
  if (!persistence::saveFileAtomically(target, config_.toLoggingJson())) {
    throw LogFileError(QStringLiteral("cannot write ") + target);
  }
}

QCoro::Task<> AppLogService::initialize(std::optional<QString> dataDirectory) {
  // Within this coroutine a throw from here reaches the caller through the awaited task.
  startFileLogging(std::move(dataDirectory));
  co_await finishStart();
}

void AppLogService::startFileLogging(std::optional<QString> dataDirectory) {
  readConfig();
  if (!dataDirectory) {
    return;
  }
  const QString folder = QDir(*dataDirectory).filePath(QStringLiteral("logs"));
  if (!QDir().mkpath(folder)) {
    throw LogFileError(QStringLiteral("cannot create ") + folder);
  }
  // Set only once the directory exists, so after a failure the service still counts as having no
  // folder.
  folder_ = folder;
  output_.adopt(config_, folder);
}

QCoro::Task<> AppLogService::finishStart() {
  if (!folder_) {
    co_return;
  }
  writeLoggingJson();
  co_await output_.idle();
}

QCoro::Task<> AppLogService::updateConfig(AppLogConfig config) {
  // Comes before anything that can suspend or throw, because the level filter reads config_ for
  // every event.
  config_ = config;
  preferences_->setBool(kLogFileEnabledKey, config.fileLoggingEnabled);
  preferences_->setString(kLogLevelKey, appLogLevelName(config.level));
  preferences_->setInt(kLogMaxFileSizeMbKey, config.maxFileSizeMb);
  preferences_->setInt(kLogRetainedFilesKey, config.retainedFiles);
  preferences_->setInt(kLogRetentionDaysKey, config.retentionDays);
  if (!folder_) {
    co_return;
  }
  writeLoggingJson();
  co_await output_.configure(config_, *folder_);
}

QCoro::Task<AppLogSnapshot> AppLogService::snapshot() {
  if (!folder_) {
    co_return AppLogSnapshot{};
  }
  co_return co_await output_.snapshot();
}

QCoro::Task<> AppLogService::clear() { co_await output_.clear(); }

}  // namespace core::log
