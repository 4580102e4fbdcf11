#include "core/log/log.h"

#include "core/async/clock.h"
#include "core/async/event_loop.h"
#include "core/log/app_log_service.h"
#include "core/log/sanitizer.h"
#include "core/utils/text_rules.h"

#include <QCoreApplication>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

namespace core::log {
namespace {

// A grey of the 256-colour palette; x from 0 (dark) to 1 (light).
constexpr int grey(double x) { return 232 + int(23 * x + 0.5); }

QString coloured(int index, const QString& text) {
  return QStringLiteral("\x1B[38;5;") + QString::number(index) + QLatin1Char('m') + text + QStringLiteral("\x1B[0m");
}

QString levelName(LogLevel level) {
  switch (level) {
    case LogLevel::trace:
      return QStringLiteral("TRACE");
    case LogLevel::debug:
      return QStringLiteral("DEBUG");
    case LogLevel::info:
      return QStringLiteral("INFO ");
    case LogLevel::warning:
      return QStringLiteral("WARN ");
    case LogLevel::error:
      return QStringLiteral("ERROR");
    case LogLevel::fatal:
      return QStringLiteral("FATAL");
  }
  return QStringLiteral("??? ");
}

int levelColour(LogLevel level) {
  switch (level) {
    case LogLevel::trace:
    case LogLevel::debug:
      return grey(0.5);
    case LogLevel::info:
      return grey(0.92);
    case LogLevel::warning:
      return 198;
    case LogLevel::error:
      return 196;
    case LogLevel::fatal:
      return 199;
  }
  return grey(0.5);
}

}  // namespace

LogError LogError::of(const std::exception& error) { return LogError{errorTypeName(error)}; }
LogError LogError::of(const std::exception_ptr& error) { return LogError{errorTypeName(error)}; }

QString formatLogTimestamp(const QDateTime& time) {
  const QDate date = time.date();
  const QTime clock = time.time();
  char buffer[48];
  const int n = std::snprintf(buffer, sizeof buffer, "%d-%02d-%02d %02d:%02d:%02d.%03d", date.year(), date.month(),
                              date.day(), clock.hour(), clock.minute(), clock.second(), clock.msec());
  return QString::fromLatin1(buffer, n);
}

namespace {

void appendColoured(QString& line, int index, const QString& text) {
  line.append(QLatin1String("\x1B[38;5;"));
  line.append(QString::number(index));
  line.append(QLatin1Char('m'));
  line.append(text);
  line.append(QLatin1String("\x1B[0m"));
}

}  // namespace

QStringList formatLogEvent(const LogEvent& event, const std::optional<QString>& tag) {
  const int colour = levelColour(event.level);
  const QString message = sanitizeLogText(event.message);
  // Built in one buffer: the line is made for every event, so temporaries add up.
  QString first;
  first.reserve(96 + message.size() + (tag ? tag->size() : 0));
  appendColoured(first, grey(0.6), formatLogTimestamp(event.time) + QLatin1String("  "));
  appendColoured(first, colour, levelName(event.level) + QLatin1Char(' '));
  appendColoured(first, grey(0.6), tag ? QLatin1String(" [") + *tag + QLatin1String("] - ") : QStringLiteral(" - "));
  first.append(message);
  QStringList lines{std::move(first)};
  if (event.error) {
    lines.append(coloured(colour, QStringLiteral("error_type=") + safeLogErrorType(event.error->typeName)));
  }
  if (event.stackTrace) {
    lines.append(coloured(grey(0.5), QStringLiteral("stack_trace=available")));
  }
  return lines;
}

QDateTime logTimeNow() {
  // The local offset is read once per second of the clock: converting every line to local time
  // would consult the time-zone file each time. A change of offset shows from the next second.
  struct Cached {
    qint64 second = std::numeric_limits<qint64>::min();
    int offset = 0;
  };
  static Cached cached;
  const qint64 msecs = async::now().toMSecsSinceEpoch();
  const qint64 second = msecs >= 0 ? msecs / 1000 : (msecs - 999) / 1000;
  if (second != cached.second) {
    cached.offset = QDateTime::fromMSecsSinceEpoch(msecs).toLocalTime().offsetFromUtc();
    cached.second = second;
  }
  return QDateTime::fromMSecsSinceEpoch(msecs, Qt::OffsetFromUTC, cached.offset);
}

bool shouldLog(LogLevel level) {
  return static_cast<int>(level) >= static_cast<int>(AppLogService::instance().config().level);
}

void logEvent(LogEvent event, const std::optional<QString>& tag) {
  if (!shouldLog(event.level)) {
    return;
  }
  if (!event.time.isValid()) {
    event.time = logTimeNow();
  }
  AppLogService::instance().output().output(formatLogEvent(event, tag));
}

namespace {

void emitEvent(LogLevel level, const QString& message, std::optional<LogError> error, bool stackTrace,
               const std::optional<QString>& tag) {
  if (!shouldLog(level)) {
    return;
  }
  logEvent(LogEvent{level, message, std::move(error), stackTrace, {}}, tag);
}

}  // namespace

void TaggedLogger::t(const QString& message, bool stackTrace) const {
  emitEvent(LogLevel::trace, message, std::nullopt, stackTrace, tag_);
}
void TaggedLogger::d(const QString& message, bool stackTrace) const {
  emitEvent(LogLevel::debug, message, std::nullopt, stackTrace, tag_);
}
void TaggedLogger::i(const QString& message, bool stackTrace) const {
  emitEvent(LogLevel::info, message, std::nullopt, stackTrace, tag_);
}
void TaggedLogger::w(const QString& message, std::optional<LogError> error, bool stackTrace) const {
  emitEvent(LogLevel::warning, message, std::move(error), stackTrace, tag_);
}
void TaggedLogger::e(const QString& message, std::optional<LogError> error, bool stackTrace) const {
  emitEvent(LogLevel::error, message, std::move(error), stackTrace, tag_);
}

void Log::d(const QString& message) { emitEvent(LogLevel::debug, message, std::nullopt, false, std::nullopt); }
void Log::i(const QString& message) { emitEvent(LogLevel::info, message, std::nullopt, false, std::nullopt); }
void Log::w(const QString& message, std::optional<LogError> error, bool stackTrace) {
  emitEvent(LogLevel::warning, message, std::move(error), stackTrace, std::nullopt);
}
void Log::e(const QString& message, std::optional<LogError> error, bool stackTrace) {
  emitEvent(LogLevel::error, message, std::move(error), stackTrace, std::nullopt);
}

void log(const QString& message, const QString& name, std::optional<LogError> error, bool stackTrace) {
  static std::map<QString, TaggedLogger> loggers;
  const QString tag =
      utils::isBlank(name) ? QStringLiteral("LegacyDeveloperLog") : sanitizeLogText(std::optional<QString>(name));
  auto it = loggers.find(tag);
  if (it == loggers.end()) {
    it = loggers.emplace(tag, TaggedLogger(tag)).first;
  }
  const QString text = sanitizeLogText(std::optional<QString>(message));
  if (error) {
    it->second.e(text, std::move(error), stackTrace);
  } else {
    it->second.t(text, stackTrace);
  }
}

namespace {

thread_local bool insideDebugPrint = false;

void safeDebugPrint(QtMsgType, const QMessageLogContext&, const QString& text) {
  if (insideDebugPrint) {
    // A message raised while logging one: printing it through the pipeline would recurse.
    const QByteArray bytes = sanitizeLogText(std::optional<QString>(text)).toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
    return;
  }
  const QString line = QStringLiteral("[debugPrint] ") + sanitizeLogText(std::optional<QString>(text));
  auto* app = QCoreApplication::instance();
  if (app == nullptr || QThread::currentThread() != app->thread()) {
    // The pipeline lives on the Qt thread; messages of other threads are handed over.
    async::post([line] {
      insideDebugPrint = true;
      Log::d(line);
      insideDebugPrint = false;
    });
    return;
  }
  insideDebugPrint = true;
  Log::d(line);
  insideDebugPrint = false;
}

}  // namespace

void installSafeDebugPrint() {
  static bool installed = false;
  if (installed) {
    return;
  }
  installed = true;
  qInstallMessageHandler(safeDebugPrint);
}

void debugPrint(const QString& text) { qDebug().noquote() << text; }

}  // namespace core::log
