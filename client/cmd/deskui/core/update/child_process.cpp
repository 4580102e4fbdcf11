#include "core/update/child_process.h"

#include "core/async/clock.h"
#include "core/async/completer.h"
#include "core/update/update_errors.h"

#include <QProcess>
#include <QStringDecoder>

#include <memory>
#include <optional>

namespace core::update {
namespace {

struct LaterDeleter {
  // The process may still be inside one of its own signals when its run ends.
  void operator()(QProcess* p) const { p->deleteLater(); }
};

QString strictUtf8(const QByteArray& bytes, const char* stream, const QString& executable) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) {
    throw FormatError(QStringLiteral("Invalid UTF-8 in %1 of %2").arg(QLatin1String(stream), executable));
  }
  return text;
}

QCoro::Task<ProcessResult> runChild(QString executable, QStringList arguments,
                                    std::optional<std::chrono::milliseconds> bound) {
  std::unique_ptr<QProcess, LaterDeleter> process(new QProcess());
  process->setProgram(executable);
  process->setArguments(arguments);
  process->setStandardInputFile(QProcess::nullDevice());

  auto done = std::make_shared<async::Completer<>>();
  auto startError = std::make_shared<std::optional<QString>>();
  QProcess* raw = process.get();
  QObject::connect(raw, &QProcess::errorOccurred, raw, [raw, done, startError](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) {
      *startError = raw->errorString();
      done->complete();
    }
  });
  QObject::connect(raw, &QProcess::finished, raw, [done] { done->complete(); });

  bool timedOut = false;
  async::Timer killTimer;
  async::Timer boundTimer;
  if (bound) {
    boundTimer = async::singleShot(*bound, [raw, &timedOut, &killTimer] {
      timedOut = true;
      raw->terminate();
      killTimer = async::singleShot(kProcessKillGrace, [raw] { raw->kill(); });
    });
  }
  process->start(QIODevice::ReadOnly);
  co_await done->wait();
  boundTimer.cancel();
  killTimer.cancel();

  if (*startError) {
    throw ProcessStartError(QStringLiteral("Failed to start %1: %2").arg(executable, **startError));
  }
  if (timedOut) {
    QString commandLine = executable;
    if (!arguments.isEmpty()) {
      commandLine += QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
    }
    throw ProcessTimeoutError(QStringLiteral("Process timed out: ") + commandLine, *bound);
  }
  ProcessResult result;
  result.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
  result.standardOutput = strictUtf8(process->readAllStandardOutput(), "standard output", executable);
  result.standardError = strictUtf8(process->readAllStandardError(), "standard error", executable);
  co_return result;
}

}  // namespace

QCoro::Task<ProcessResult> runBoundedProcess(QString executable, QStringList arguments) {
  return runChild(std::move(executable), std::move(arguments), kProcessBound);
}

QCoro::Task<ProcessResult> runProcess(QString executable, QStringList arguments) {
  return runChild(std::move(executable), std::move(arguments), std::nullopt);
}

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
