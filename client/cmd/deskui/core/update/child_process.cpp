/*
 * Runs child programs for coroutines on the Qt thread. runChild hands the blocking QProcess work
 * to a worker and awaits a plain ChildOutcome, while timers on the Qt thread reach the child
 * through the shared ChildRun. Start failures, timeouts and bad output become exceptions after the
 * await, once the worker is done. The detached start is separate: it runs on the calling thread
 * and does not wait for the program's end.
 */
#include "core/update/child_process.h"

#include "core/async/clock.h"
#include "core/async/worker.h"
#include "core/update/update_errors.h"

#include <QProcess>
#include <QStringDecoder>

#include <csignal>
#include <memory>
#include <mutex>
#include <optional>

#include <signal.h>

namespace core::update {
namespace {

// The decoder replaces malformed bytes and carries on, so the error flag is checked afterwards.
// Stateless makes a sequence cut off at the end an error too, instead of waiting for more bytes.
QString strictUtf8(const QByteArray& bytes, const char* stream, const QString& executable) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) {
    throw FormatError(QStringLiteral("Invalid UTF-8 in %1 of %2").arg(QLatin1String(stream), executable));
  }
  return text;
}

// What the worker that runs a child and the Qt thread that bounds it share.
struct ChildRun {
  std::mutex mutex;
  // 0 before the start and again after the end; the mutex guards it together with pendingSignal.
  qint64 pid = 0;
  int pendingSignal = 0;  // asked for before the child had a pid

  // Under the lock a signal either finds the pid and is sent, or is stored for the worker to send.
  // A later one replaces an earlier one, so SIGKILL takes the place of a waiting SIGTERM.
  void signal(int number) {
    std::lock_guard lock(mutex);
    if (pid > 0) {
      ::kill(static_cast<pid_t>(pid), number);
    } else {
      pendingSignal = number;
    }
  }
};

struct ChildOutcome {
  std::optional<QString> startError;
  int exitCode = -1;
  QByteArray standardOutput;
  QByteArray standardError;
};

// Starting a child forks this (large) process: on a worker thread, so that the Qt thread never
// waits for it; the worker then waits for the child's end.
ChildOutcome runChildOnThisThread(const QString& executable, const QStringList& arguments,
                                  const std::shared_ptr<ChildRun>& run) {
  QProcess process;
  process.setProgram(executable);
  process.setArguments(arguments);
  // A program that reads its input sees end of file at once instead of waiting for input that
  // never comes.
  process.setStandardInputFile(QProcess::nullDevice());
  process.start(QIODevice::ReadOnly);
  ChildOutcome out;
  if (!process.waitForStarted(-1)) {
    out.startError = process.errorString();
    return out;
  }
  {
    std::lock_guard lock(run->mutex);
    run->pid = process.processId();
    // Delivers a signal asked for while the program was still starting.
    if (run->pendingSignal != 0) {
      ::kill(static_cast<pid_t>(run->pid), run->pendingSignal);
    }
  }
  // While waiting, QProcess also drains both pipes into its buffers, so a program with much output
  // does not stall on a full pipe.
  process.waitForFinished(-1);
  {
    std::lock_guard lock(run->mutex);
    run->pid = 0;  // its id may be given to another process from now on
  }
  out.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  out.standardOutput = process.readAllStandardOutput();
  out.standardError = process.readAllStandardError();
  return out;
}

QCoro::Task<ProcessResult> runChild(QString executable, QStringList arguments,
                                    std::optional<std::chrono::milliseconds> bound) {
  // Shared with the worker and the timer callbacks, so it lives as long as whichever holds it
  // last.
  auto run = std::make_shared<ChildRun>();
  // The bound is kept on the current clock, on the Qt thread; it only signals the child.
  auto timedOut = std::make_shared<bool>(false);
  // Created empty here because the callback below fills it later, and this coroutine must still be
  // able to cancel it.
  auto killTimer = std::make_shared<async::Timer>();
  async::Timer boundTimer;
  if (bound) {
    // With a 10 s bound, SIGTERM goes out at 10 s and SIGKILL at 12 s unless the child has ended
    // by then.
    boundTimer = async::singleShot(*bound, [run, timedOut, killTimer] {
      *timedOut = true;
      run->signal(SIGTERM);
      *killTimer = async::singleShot(kProcessKillGrace, [run] { run->signal(SIGKILL); });
    });
  }
  // Resumes when the child has ended, also after a timeout, so the error below is thrown with no
  // child left running.
  const ChildOutcome outcome =
      co_await async::runOnWorker([executable, arguments, run] { return runChildOnThisThread(executable, arguments, run); });
  boundTimer.cancel();
  killTimer->cancel();

  if (outcome.startError) {
    throw ProcessStartError(QStringLiteral("Failed to start %1: %2").arg(executable, *outcome.startError));
  }
  // Once the bound has fired the call fails even if the program then exited with 0, and its output
  // is dropped undecoded.
  if (*timedOut) {
    QString commandLine = executable;
    if (!arguments.isEmpty()) {
      commandLine += QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
    }
    throw ProcessTimeoutError(QStringLiteral("Process timed out: ") + commandLine, *bound);
  }
  ProcessResult result;
  result.exitCode = outcome.exitCode;
  result.standardOutput = strictUtf8(outcome.standardOutput, "standard output", executable);
  result.standardError = strictUtf8(outcome.standardError, "standard error", executable);
  co_return result;
}

}  // namespace

QCoro::Task<ProcessResult> runBoundedProcess(QString executable, QStringList arguments) {
  return runChild(std::move(executable), std::move(arguments), kProcessBound);
}

QCoro::Task<ProcessResult> runProcess(QString executable, QStringList arguments) {
  return runChild(std::move(executable), std::move(arguments), std::nullopt);
}

// The local QProcess may be destroyed on return, since startDetached leaves it no tie to the
// program.
qint64 startDetachedProcess(const QString& executable, const QStringList& arguments,
                            const QString& workingDirectory) {
  QProcess process;
  process.setProgram(executable);
  process.setArguments(arguments);
  process.setWorkingDirectory(workingDirectory);
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  qint64 pid = 0;
  if (!process.startDetached(&pid)) {
    throw ProcessStartError(QStringLiteral("Failed to start %1: %2").arg(executable, process.errorString()));
  }
  return pid;
}

}  // namespace core::update
