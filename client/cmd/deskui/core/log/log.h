#pragma once

// The logging pipeline: level filter, line formatter and the shared output of
// AppLogService. `Log` is the untagged facade; services keep a TaggedLogger.
//
//   static const core::log::TaggedLogger logger("FileUtils");
//   logger.w("openFile failed", core::log::LogError::of(e));
//
// Qt thread only. Messages are sanitised; errors appear only as their type name and
// stack traces only as the fact that one exists.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

namespace core::log {

enum class LogLevel { trace, debug, info, warning, error, fatal };

// What a log line says of an error: its type name (checked by safeLogErrorType when printed).
struct LogError final {
  QString typeName;

  [[nodiscard]] static LogError of(const std::exception& error);
  [[nodiscard]] static LogError of(const std::exception_ptr& error);
  [[nodiscard]] static LogError named(QString typeName) { return LogError{std::move(typeName)}; }
};

struct LogEvent final {
  LogLevel level = LogLevel::info;
  QString message;
  std::optional<LogError> error;
  bool stackTrace = false;
  QDateTime time;  // local time of the call
};

// The one to three lines of an event, colour codes included; the message is sanitised here.
[[nodiscard]] QStringList formatLogEvent(const LogEvent& event, const std::optional<QString>& tag);
// "2024-03-05 07:08:09.010": local date and time with milliseconds.
[[nodiscard]] QString formatLogTimestamp(const QDateTime& time);
// The local time of a log call: now on the client's clock, at the local offset from UTC.
[[nodiscard]] QDateTime logTimeNow();
// True when the level is at or above the current minimum of AppLogService::instance().
[[nodiscard]] bool shouldLog(LogLevel level);

class TaggedLogger final {
 public:
  explicit TaggedLogger(QString tag) : tag_(std::move(tag)) {}

  [[nodiscard]] const QString& tag() const { return tag_; }

  void t(const QString& message, bool stackTrace = false) const;
  void d(const QString& message, bool stackTrace = false) const;
  void i(const QString& message, bool stackTrace = false) const;
  void w(const QString& message, std::optional<LogError> error = {}, bool stackTrace = false) const;
  void e(const QString& message, std::optional<LogError> error = {}, bool stackTrace = false) const;

 private:
  QString tag_;
};

class Log final {
 public:
  Log() = delete;

  static void d(const QString& message);
  static void i(const QString& message);
  static void w(const QString& message, std::optional<LogError> error = {}, bool stackTrace = false);
  static void e(const QString& message, std::optional<LogError> error = {}, bool stackTrace = false);
};

// Runs one event through the pipeline (filter, format, shared output).
void logEvent(LogEvent event, const std::optional<QString>& tag);

// Stands in for a developer log of any name: each name gets its own tagged logger for the
// run ("LegacyDeveloperLog" for a blank name). Without an error it logs at trace, with one at error.
void log(const QString& message, const QString& name = {}, std::optional<LogError> error = {},
         bool stackTrace = false);

// Sends every message of Qt's message handler (qDebug, qWarning and the like, from the
// toolkit and from the client) through Log.d as "[debugPrint] " + the sanitised text.
// Only the first call installs it.
void installSafeDebugPrint();

// The client's own debug print: a Qt debug message, which installSafeDebugPrint turns into a log line.
void debugPrint(const QString& text);

}  // namespace core::log
