/*
 * Turns log calls into lines for the console and the log file. Tagged loggers and the untagged
 * functions meet in emitEvent, which drops events below the configured level and passes the rest
 * to logEvent. That adds a missing time, cleans and assembles the pieces once, then renders them
 * in colour for the console, as plain UTF-8 for the file, or both. Qt's own messages enter through
 * a message handler that cleans the text and logs it at debug level. Per-second caches keep the
 * time stamps cheap.
 */
#include "core/log/log.h"

#include "core/async/clock.h"
#include "core/async/event_loop.h"
#include "core/log/app_log_service.h"
#include "core/log/sanitizer.h"
#include "core/utils/text_rules.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <string>

namespace core::log {
namespace {

// A grey of the 256-colour palette; x from 0 (dark) to 1 (light).
constexpr int grey(double x) { return 232 + int(23 * x + 0.5); }

// Selects a foreground colour by palette index and resets all attributes afterwards, so the colour
// does not run into the next text.
QString coloured(int index, const QString& text) {
  return QStringLiteral("\x1B[38;5;") + QString::number(index) + QLatin1Char('m') + text + QStringLiteral("\x1B[0m");
}

// INFO and WARN carry a trailing space so that every known level is five characters wide and the
// columns after it line up.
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

// Only the result of errorTypeName is stored; the exception's what() text is not taken along here.
LogError LogError::of(const std::exception& error) { return LogError{errorTypeName(error)}; }
LogError LogError::of(const std::exception_ptr& error) { return LogError{errorTypeName(error)}; }

namespace {

// "yyyy-MM-dd HH:mm:ss" of one second of local time, made once per second: the date is worked
// out from the day number, which every line would otherwise pay for.
struct SecondStamp {
  // No second derived from a millisecond count can equal this value, so the first use always fills
  // the cache.
  qint64 localSecond = std::numeric_limits<qint64>::min();
  char16_t text[40] = {};
  int size = 0;
};

int writeDateAndTime(char16_t* out, const QDate& date, const QTime& clock) {
  char buffer[40];
  const int n = std::snprintf(buffer, sizeof buffer, "%d-%02d-%02d %02d:%02d:%02d", date.year(), date.month(), date.day(),
                              clock.hour(), clock.minute(), clock.second());
  // The text is plain ASCII, so each char widens to one UTF-16 unit. No terminator is written; the
  // returned length marks the end.
  for (int i = 0; i < n; ++i) {
    out[i] = char16_t(buffer[i]);
  }
  return n;
}

// The time stamp into out (at least 48 code units); its length.
int writeTimestamp(char16_t* out, const QDateTime& time) {
  int n = 0;
  int msec = 0;
  const Qt::TimeSpec spec = time.timeSpec();
  // With a fixed offset the wall clock follows from plain arithmetic, which makes the cache
  // possible. Other time specs take the slower branch and let QDateTime work out the date.
  if (spec == Qt::UTC || spec == Qt::OffsetFromUTC) {
    const qint64 local = time.toMSecsSinceEpoch() + qint64(spec == Qt::UTC ? 0 : time.offsetFromUtc()) * 1000;
    // Rounds down for times before 1970 too: -1 ms gives second -1 and msec 999, where plain
    // division would give second 0 and msec -1.
    const qint64 second = local >= 0 ? local / 1000 : (local - 999) / 1000;
    msec = int(local - second * 1000);
    // One cache per thread, so no lock is needed.
    thread_local SecondStamp cached;
    if (cached.localSecond != second) {
      // The offset is already added to the second, so reading it as UTC yields the local wall
      // clock without shifting it twice.
      const QDateTime wall = QDateTime::fromMSecsSinceEpoch(second * 1000, Qt::UTC);
      cached.size = writeDateAndTime(cached.text, wall.date(), wall.time());
      cached.localSecond = second;
    }
    std::copy(cached.text, cached.text + cached.size, out);
    n = cached.size;
  } else {
    n = writeDateAndTime(out, time.date(), time.time());
    msec = time.time().msec();
  }
  out[n++] = u'.';
  // Three digits with leading zeros: 45 ms becomes ".045".
  out[n++] = char16_t(u'0' + msec / 100);
  out[n++] = char16_t(u'0' + msec / 10 % 10);
  out[n++] = char16_t(u'0' + msec % 10);
  return n;
}

}  // namespace

QString formatLogTimestamp(const QDateTime& time) {
  // A four-digit year needs 23 units: 19 for date and time, 4 for the point and milliseconds.
  char16_t buffer[48];
  const int n = writeTimestamp(buffer, time);
  // The constructor copies the n units, so the result does not depend on the stack buffer.
  return QString(reinterpret_cast<const QChar*>(buffer), n);
}

namespace {

// One event's pieces, each made once: both the console's coloured lines and the file's plain
// text are put together from them.
struct LineParts {
  QString stamp;
  LogLevel level = LogLevel::info;
  // Points into the caller's tag and is null without one; the parts must not outlive that tag.
  const QString* tag = nullptr;
  QString message;
  std::optional<QString> errorType;
  bool stackTrace = false;
};

LineParts partsOf(const LogEvent& event, const std::optional<QString>& tag) {
  LineParts parts;
  parts.stamp = formatLogTimestamp(event.time);
  parts.level = event.level;
  parts.tag = tag ? &*tag : nullptr;
  // Cleaned here, before the output is chosen, so console and file receive the same sanitized
  // message.
  parts.message = sanitizeLogText(event.message);
  if (event.error) {
    parts.errorType = safeLogErrorType(event.error->typeName);
  }
  parts.stackTrace = event.stackTrace;
  return parts;
}

// Same sequence as coloured, but appended in place, which saves a temporary string for each piece
// of the line.
void appendColoured(QString& line, int index, QStringView text) {
  line.append(QLatin1String("\x1B[38;5;"));
  line.append(QString::number(index));
  line.append(QLatin1Char('m'));
  line.append(text);
  line.append(QLatin1String("\x1B[0m"));
}

// The first line has three coloured pieces (stamp, level, tag) and then the message in the
// terminal's own colour. The error type and the stack-trace note each get a line of their own, so
// one event yields one to three entries.
QStringList colouredLines(const LineParts& parts) {
  const int colour = levelColour(parts.level);
  QString first;
  first.reserve(96 + parts.message.size() + (parts.tag ? parts.tag->size() : 0));
  appendColoured(first, grey(0.6), parts.stamp + QLatin1String("  "));
  appendColoured(first, colour, levelName(parts.level) + QLatin1Char(' '));
  appendColoured(first, grey(0.6),
                 parts.tag ? QLatin1String(" [") + *parts.tag + QLatin1String("] - ") : QStringLiteral(" - "));
  first.append(parts.message);
  QStringList lines{std::move(first)};
  if (parts.errorType) {
    lines.append(coloured(colour, QStringLiteral("error_type=") + *parts.errorType));
  }
  if (parts.stackTrace) {
    lines.append(coloured(grey(0.5), QStringLiteral("stack_trace=available")));
  }
  return lines;
}

// UTF-8 as QString::toUtf8 writes it; ASCII, nearly every line, is copied straight.
void appendUtf8(std::string& out, QStringView text) {
  const char16_t* data = text.utf16();
  const qsizetype size = text.size();
  qsizetype i = 0;
  // Finds the leading ASCII run, where one UTF-16 unit equals one UTF-8 byte.
  while (i < size && data[i] < 0x80) {
    ++i;
  }
  const size_t at = out.size();
  out.resize(at + size_t(i));
  for (qsizetype k = 0; k < i; ++k) {
    out[at + size_t(k)] = char(data[k]);
  }
  if (i < size) {
    // Converts from the first non-ASCII unit to the end. The cut cannot split a surrogate pair,
    // because the unit before it is ASCII. For "aé" one byte is copied and two come from here.
    const QByteArray rest = text.mid(i).toUtf8();
    out.append(rest.constData(), size_t(rest.size()));
  }
}

// The file's form of the event: its lines without colour codes, each ended by a line feed.
void appendPlainText(std::string& out, const LineParts& parts) {
  // The spacing must stay in step with colouredLines, or the file and the console would show the
  // same event differently: stamp, two spaces, level, space, then " [tag] - " or " - ", then the
  // message.
  appendUtf8(out, parts.stamp);
  out.append("  ");
  appendUtf8(out, levelName(parts.level));
  out.push_back(' ');
  if (parts.tag) {
    out.append(" [");
    appendUtf8(out, *parts.tag);
    out.append("] - ");
  } else {
    out.append(" - ");
  }
  appendUtf8(out, parts.message);
  out.push_back('\n');
  if (parts.errorType) {
    out.append("error_type=");
    appendUtf8(out, *parts.errorType);
    out.push_back('\n');
  }
  if (parts.stackTrace) {
    out.append("stack_trace=available\n");
  }
}

}  // namespace

QStringList formatLogEvent(const LogEvent& event, const std::optional<QString>& tag) {
  return colouredLines(partsOf(event, tag));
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
  // Rounded down as in writeTimestamp, so that the second before 1970 is not merged with the one
  // after it.
  const qint64 second = msecs >= 0 ? msecs / 1000 : (msecs - 999) / 1000;
  if (second != cached.second) {
    cached.offset = QDateTime::fromMSecsSinceEpoch(msecs).toLocalTime().offsetFromUtc();
    cached.second = second;
  }
  // The fixed-offset form is what lets writeTimestamp use its cached branch.
  return QDateTime::fromMSecsSinceEpoch(msecs, Qt::OffsetFromUTC, cached.offset);
}

bool shouldLog(LogLevel level) {
  // Compares two different enums by number, so their shared levels must have the same values in
  // both. With the minimum at info, trace and debug are dropped while info and above pass.
  return static_cast<int>(level) >= static_cast<int>(AppLogService::instance().config().level);
}

void logEvent(LogEvent event, const std::optional<QString>& tag) {
  if (!shouldLog(event.level)) {
    return;
  }
  // A caller may supply its own time; an invalid one means now.
  if (!event.time.isValid()) {
    event.time = logTimeNow();
  }
  RotatingFileLogOutput& output = AppLogService::instance().output();
  const bool console = output.hasConsole();
  const bool file = output.writesFile();
  // Checked before partsOf, so an event that nobody receives costs no formatting or sanitizing.
  if (!console && !file) {
    return;
  }
  const LineParts parts = partsOf(event, tag);
  if (console) {
    output.printToConsole(colouredLines(parts));
  }
  if (file) {
    // Reused for every event of the thread: clear keeps the capacity, so most lines need no new
    // allocation. It must be cleared first, because appendPlainText only appends.
    thread_local std::string text;
    text.clear();
    appendPlainText(text, parts);
    output.appendToFile(text);
  }
}

namespace {

void emitEvent(LogLevel level, const QString& message, std::optional<LogError> error, bool stackTrace,
               const std::optional<QString>& tag) {
  // logEvent checks again for its direct callers; testing here first avoids building an event for
  // a dropped message.
  if (!shouldLog(level)) {
    return;
  }
  // The empty last member is an invalid time, which logEvent replaces with the current one.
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
  // Keeps one logger per distinct tag for the life of the process; entries are never removed, so
  // names should come from a small set.
  static std::map<QString, TaggedLogger> loggers;
  // The tag is sanitized before the lookup, so names that differ only in removed text share a
  // logger.
  const QString tag =
      utils::isBlank(name) ? QStringLiteral("LegacyDeveloperLog") : sanitizeLogText(std::optional<QString>(name));
  auto it = loggers.find(tag);
  if (it == loggers.end()) {
    it = loggers.emplace(tag, TaggedLogger(tag)).first;
  }
  const QString text = sanitizeLogText(std::optional<QString>(message));
  // The presence of an error picks the level: with one the message is logged as error, without one
  // as trace, which the default minimum of info filters out.
  if (error) {
    it->second.e(text, std::move(error), stackTrace);
  } else {
    it->second.t(text, stackTrace);
  }
}

namespace {

// Per thread, so logging on one thread does not divert messages raised on another.
thread_local bool insideDebugPrint = false;

// Qt's message type is not looked at: a qWarning also arrives at debug level and is dropped while
// the minimum is info.
void safeDebugPrint(QtMsgType, const QMessageLogContext&, const QString& text) {
  if (insideDebugPrint) {
    // A message raised while logging one: printing it through the pipeline would recurse.
    const QByteArray bytes = sanitizeLogText(std::optional<QString>(text)).toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
    return;
  }
  const QString line = QStringLiteral("[debugPrint] ") + sanitizeLogText(std::optional<QString>(text));
  auto* app = QCoreApplication::instance();
  // Also taken while no application object exists; the line then waits for the event loop instead
  // of being logged at once.
  if (app == nullptr || QThread::currentThread() != app->thread()) {
    // The pipeline lives on the Qt thread; messages of other threads are handed over.
    async::post([line] {
      // Set inside the posted function rather than before posting, because the flag belongs to the
      // thread that does the logging.
      insideDebugPrint = true;
      Log::d(line);
      insideDebugPrint = false;
    });
    return;
  }
  // While this is set, a Qt message raised by the pipeline itself goes straight to stderr in the
  // branch above.
  insideDebugPrint = true;
  Log::d(line);
  insideDebugPrint = false;
}

}  // namespace

void installSafeDebugPrint() {
  static bool installed = false;
  // A repeated call changes nothing, so it does not displace a handler that was installed in
  // between.
  if (installed) {
    return;
  }
  installed = true;
  qInstallMessageHandler(safeDebugPrint);
}

// Reaches the log through Qt's message handler, so it depends on installSafeDebugPrint having run.
// Without noquote, QDebug would put the string in quotes and escape it.
void debugPrint(const QString& text) { qDebug().noquote() << text; }

}  // namespace core::log
