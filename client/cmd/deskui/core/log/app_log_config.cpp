/*
 * Converts the log settings to and from other forms: level names for storage, changed copies and
 * the JSON text. Parsing a level goes through the same name function as writing it, so the two
 * directions cannot drift apart.
 */
#include "core/log/app_log_config.h"

namespace core::log {

QString appLogLevelName(AppLogLevel level) {
  switch (level) {
    case AppLogLevel::trace:
      return QStringLiteral("trace");
    case AppLogLevel::debug:
      return QStringLiteral("debug");
    case AppLogLevel::info:
      return QStringLiteral("info");
    case AppLogLevel::warning:
      return QStringLiteral("warning");
    case AppLogLevel::error:
      return QStringLiteral("error");
  }
  // Reached only by a value outside the enumerators, such as a cast integer.
  return QStringLiteral("info");
}

AppLogLevel appLogLevelFromName(const std::optional<QString>& name) {
  if (name) {
    for (const auto level :
         {AppLogLevel::trace, AppLogLevel::debug, AppLogLevel::info, AppLogLevel::warning, AppLogLevel::error}) {
      // Exact, case-sensitive comparison: "debug" matches, while "Debug" or "verbose" ends in
      // info.
      if (*name == appLogLevelName(level)) {
        return level;
      }
    }
  }
  return AppLogLevel::info;
}

AppLogConfig AppLogConfig::copyWith(const AppLogConfigChanges& changes) const {
  AppLogConfig next = *this;
  // An unset optional keeps the current value, whereas a set false or 0 replaces it.
  next.fileLoggingEnabled = changes.fileLoggingEnabled.value_or(fileLoggingEnabled);
  next.level = changes.level.value_or(level);
  next.maxFileSizeMb = changes.maxFileSizeMb.value_or(maxFileSizeMb);
  next.retainedFiles = changes.retainedFiles.value_or(retainedFiles);
  next.retentionDays = changes.retentionDays.value_or(retentionDays);
  return next;
}

// The first arg call fills %1 and %2 together; each later one fills the lowest marker left, so the
// calls must stay in the order %3, %4, %5. Nothing needs JSON escaping: the values are a boolean,
// integers and one of five fixed words.
QByteArray AppLogConfig::toLoggingJson() const {
  // Written by hand: Qt's JSON objects sort their members.
  return QStringLiteral(R"({"enabled":%1,"level":"%2","maxFileSizeMb":%3,"retainedFiles":%4,"retentionDays":%5})")
      .arg(fileLoggingEnabled ? QStringLiteral("true") : QStringLiteral("false"), appLogLevelName(level))
      .arg(maxFileSizeMb)
      .arg(retainedFiles)
      .arg(retentionDays)
      .toUtf8();
}

}  // namespace core::log
