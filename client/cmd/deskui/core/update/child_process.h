#pragma once

// Child processes awaited on the Qt loop: each runs and is waited for on a worker thread (starting one
// forks this process, which takes long for a large one), nothing blocks the loop.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>

namespace core::update {

struct ProcessResult final {
  // The program's exit code; -1 when it was ended by a signal.
  int exitCode = 0;
  QString standardOutput;
  QString standardError;
};

inline constexpr std::chrono::milliseconds kProcessBound{10'000};
inline constexpr std::chrono::milliseconds kProcessKillGrace{2'000};

// Runs the program (inherited environment, no working directory) and collects both outputs as
// strict UTF-8 and the exit code, all within 10 s on the current clock. On the bound the program
// gets SIGTERM, 2 s later SIGKILL, and the call fails with ProcessTimeoutError "Process timed out: "
// followed by the command line. ProcessStartError when it cannot start; FormatError on output
// that is not UTF-8.
[[nodiscard]] QCoro::Task<ProcessResult> runBoundedProcess(QString executable, QStringList arguments);

// The same without a time bound.
[[nodiscard]] QCoro::Task<ProcessResult> runProcess(QString executable, QStringList arguments);

// Starts the program detached (it outlives the client), standard input and outputs on the null
// device so that it holds none of the client's pipes. Answers its process id; ProcessStartError
// when it cannot start.
qint64 startDetachedProcess(const QString& executable, const QStringList& arguments,
                            const QString& workingDirectory = {});

}  // namespace core::update
