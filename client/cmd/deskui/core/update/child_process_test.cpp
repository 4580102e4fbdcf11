/*
 * Runs real sh children through the process calls and checks results, errors and the time bound.
 * The bound tests put a FakeClock in place before the call, so ten seconds pass by advance(),
 * while waitFor covers what the child does in real time. Files in a temporary directory carry
 * signals between script and test.
 */
#include "core/update/child_process.h"

#include "core/async/fake_clock.h"
#include "core/update/update_errors.h"
#include "core/update/update_test_support.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace core::update {
namespace {

using testing::Followed;
using testing::waitFor;

TEST(RunBoundedProcess, CollectsExitCodeAndBothOutputs) {
  auto result = async::blockingWait(runBoundedProcess(
      "sh", {"-c", "printf '\xe4\xbd\xa0\xe5\xa5\xbd out'; printf 'err' >&2; exit 3"}));
  // A non-zero exit is a plain result, not an exception.
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_EQ(result.standardOutput, QString::fromUtf8("你好 out"));
  EXPECT_EQ(result.standardError, "err");
}

TEST(RunBoundedProcess, FailsOnMalformedUtf8AndOnAProgramThatCannotStart) {
  // The doubled backslashes leave the octal escapes to the shell's printf, which writes the bytes
  // FF and FE; neither can occur in UTF-8.
  EXPECT_THROW(async::blockingWait(runBoundedProcess("sh", {"-c", "printf '\\377\\376'"})), FormatError);
  EXPECT_THROW(async::blockingWait(runBoundedProcess("/nonexistent/program", {})), ProcessStartError);
}

TEST(RunBoundedProcess, KillsAProgramThatIgnoresTerminationTwoSecondsAfterTheBound) {
  QTemporaryDir dir;
  const QString ready = dir.filePath("ready");
  const QString termed = dir.filePath("termed");
  // The trap is installed before the ready file appears, so once that file exists SIGTERM can no
  // longer end the script.
  const QString script = QStringLiteral("trap 'touch %1' TERM; touch %2; while :; do sleep 0.05; done").arg(termed, ready);

  async::FakeClock clock;
  async::ScopedClockOverride use(clock);
  Followed<ProcessResult> run(runBoundedProcess("sh", {"-c", script}));
  ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(ready); }));

  clock.advance(std::chrono::milliseconds(9'999));
  clock.advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(termed); })) << "no SIGTERM at the bound";
  EXPECT_FALSE(run.done()) << "a program that ignores SIGTERM lives until SIGKILL";

  // The kill timer starts when the bound fires at 10,000 ms, so this step brings it due at 12,000.
  clock.advance(std::chrono::milliseconds(2'000));
  ASSERT_TRUE(waitFor([&] { return run.done(); }));
  ASSERT_TRUE(run.error());
  try {
    std::rethrow_exception(run.error());
  } catch (const ProcessTimeoutError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Process timed out: sh -c ") + script);
    EXPECT_EQ(e.duration(), std::chrono::milliseconds(10'000));
  }
}

TEST(RunProcess, HasNoTimeBound) {
  async::FakeClock clock;
  async::ScopedClockOverride use(clock);
  QTemporaryDir dir;
  const QString go = dir.filePath("go");
  Followed<ProcessResult> run(runProcess("sh", {"-c", QStringLiteral("while [ ! -e %1 ]; do sleep 0.05; done; echo ok").arg(go)}));
  // Far past the 10 s bound of the other call; the script keeps looping until the go file exists,
  // so success shows that no signal was sent.
  clock.advance(std::chrono::minutes(5));
  testing::writeText(go, "");
  ASSERT_TRUE(waitFor([&] { return run.done(); }));
  ASSERT_FALSE(run.error()) << run.errorText().toStdString();
  EXPECT_EQ(run.value()->standardOutput, "ok\n");
}

}  // namespace
}  // namespace core::update
