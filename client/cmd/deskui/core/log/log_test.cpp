/*
 * Checks the format of log lines directly, and the path from the logging calls to the console sink
 * through the shared output. The fixture points that output's sink at a list, so a test logs
 * something and then compares the captured lines without colours or time. The service is one
 * instance for the whole process, so each fixture test ends by dropping its sink and restoring the
 * level it found.
 */
#include "core/log/log.h"

#include "core/async/event_loop.h"
#include "core/log/app_log_service.h"
#include "core/log/rotating_file_log_output.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace core::log {
namespace {

// Captures what the shared output prints, without colour codes, at the given minimum level.
class LogPipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& service = AppLogService::instance();
    saved_ = service.config();
    setLevel(AppLogLevel::trace);
    service.output().setConsoleSink(
        [this](const QString& line) { lines_.append(RotatingFileLogOutput::stripColourCodes(line)); });
  }
  void TearDown() override {
    // The sink captures this fixture and the shared output outlives it, so it must go before the
    // fixture does.
    AppLogService::instance().output().setConsoleSink(nullptr);
    setLevel(saved_.level);
  }
  static void setLevel(AppLogLevel level) {
    auto& service = AppLogService::instance();
    // Nobody awaits the task: a QCoro task starts at once, and the tests count on the new level
    // being in force on return.
    auto task = service.updateConfig(service.config().copyWith({.level = level}));
  }
  // Lines with the 23-character time stamp cut off.
  QStringList bodies() const {
    QStringList out;
    for (const QString& line : lines_) {
      // A dash at index 4, as in "2024-", marks a line that opens with a time stamp; error_type=
      // and stack_trace= lines have none and stay whole.
      out.append(line.size() > 23 && line[4] == '-' ? line.mid(23) : line);
    }
    return out;
  }

  AppLogConfig saved_;
  QStringList lines_;
};

TEST(FormatLogEvent, LineFormWithColours) {
  LogEvent event{LogLevel::info, "hello /Users/me/a", std::nullopt, false,
                 QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9, 10))};
  const QStringList lines = formatLogEvent(event, QString("FileUtils"));
  ASSERT_EQ(lines.size(), 1);
  EXPECT_EQ(lines[0],
            "\x1B[38;5;246m2024-03-05 07:08:09.010  \x1B[0m\x1B[38;5;253mINFO  \x1B[0m"
            "\x1B[38;5;246m [FileUtils] - \x1B[0mhello <path-redacted>");

  // Without a tag the bracketed part goes but the dash stays; the error and the stack trace each
  // add a line, in that order.
  event.level = LogLevel::error;
  event.error = LogError::named("std.runtime_error");
  event.stackTrace = true;
  const QStringList errorLines = formatLogEvent(event, std::nullopt);
  ASSERT_EQ(errorLines.size(), 3);
  EXPECT_EQ(RotatingFileLogOutput::stripColourCodes(errorLines[0]),
            "2024-03-05 07:08:09.010  ERROR  - hello <path-redacted>");
  EXPECT_EQ(errorLines[1], "\x1B[38;5;196merror_type=std.runtime_error\x1B[0m");
  EXPECT_EQ(errorLines[2], "\x1B[38;5;244mstack_trace=available\x1B[0m");
}

TEST_F(LogPipelineTest, FacadeAndTaggedLoggerLevels) {
  const TaggedLogger logger("Svc");
  Log::d("d");
  Log::i("i");
  Log::w("w", LogError::of(std::runtime_error("x")));
  logger.t("t", true);
  // Not derived from std::exception, so its line falls back to UnknownError.
  auto closure = [] {};
  logger.e("e", LogError::of(std::make_exception_ptr(closure)));
  EXPECT_EQ(bodies(), QStringList({"  DEBUG  - d", "  INFO   - i", "  WARN   - w", "error_type=std.runtime_error",
                                   "  TRACE  [Svc] - t", "stack_trace=available", "  ERROR  [Svc] - e",
                                   "error_type=UnknownError"}));
}

TEST_F(LogPipelineTest, MinimumLevelDropsLowerEventsAndDebugPrints) {
  installSafeDebugPrint();
  setLevel(AppLogLevel::info);
  Log::d("dropped");
  // A debug print comes back as Log::d, so the info minimum drops it too.
  debugPrint("dropped too");
  Log::i("kept");
  setLevel(AppLogLevel::debug);
  debugPrint("token password=abc at /home/me/x");
  EXPECT_EQ(bodies(), QStringList({"  INFO   - kept", "  DEBUG  - [debugPrint] token password=<redacted> at <path-redacted>"}));
}

TEST_F(LogPipelineTest, DeveloperLogReusesOneLoggerPerName) {
  log("m1", "  ");
  log("m2", "Net", LogError::named("Oops"));
  log("m3", "Net");
  EXPECT_EQ(bodies(), QStringList({"  TRACE  [LegacyDeveloperLog] - m1", "  ERROR  [Net] - m2", "error_type=Oops",
                                   "  TRACE  [Net] - m3"}));
}

}  // namespace
}  // namespace core::log
