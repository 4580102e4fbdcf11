// Linux stand-ins: the desktop opener (xdg-open) for the default application and for
// "open", and the file manager's ShowItems call for "open -R", falling back to opening
// the containing folder.
#include "core/file/file_error.h"
#include "core/file/platform_shell.h"

#include <QCoro/QCoroProcess>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace core::file {
namespace {

// Runs a program to its end and answers its exit code, or -1 when it crashed. Raises FileError
// when it is not on PATH or cannot be started. The parameters are taken by value because the
// coroutine still uses them after it has been suspended.
QCoro::Task<int> run(QString program, QStringList arguments) {
  const QString executable = QStandardPaths::findExecutable(program);
  if (executable.isEmpty()) {
    throw FileError(program + QStringLiteral(" not found"));
  }
  QProcess process;
  // Error messages go to the client's own error output; standard output is dropped, including the
  // reply dbus-send prints.
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.setStandardOutputFile(QProcess::nullDevice());
  const bool started = co_await qCoro(process).start(executable, arguments);
  if (!started) {
    throw FileError(QStringLiteral("cannot start ") + program);
  }
  // -1 sets no time limit: the task stays suspended for as long as the program runs.
  co_await qCoro(process).waitForFinished(-1);
  co_return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Keeps no state: each run has a process of its own, so calls may overlap.
class LinuxShell final : public PlatformShell {
 public:
  QCoro::Task<OpenResult> openWithDefaultApp(QString path) override {
    // Checked first, so that a missing file gets its own result instead of an exit code of the
    // opener.
    if (!QFileInfo::exists(path)) {
      co_return OpenResult{OpenResult::Type::fileNotFound, QStringLiteral("the file does not exist")};
    }
    const QStringList arguments{path};
    const int code = co_await run(QStringLiteral("xdg-open"), arguments);
    if (code == 0) {
      co_return OpenResult{OpenResult::Type::done, QStringLiteral("done")};
    }
    // Any other exit code counts as no application, the -1 of a crash included; a FileError from
    // run passes to the caller.
    co_return OpenResult{OpenResult::Type::noAppToOpen, QStringLiteral("xdg-open exit code %1").arg(code)};
  }

  QCoro::Task<bool> canLaunchUrl(QUrl url) override {
    // Looks only at the link's form and at whether the opener is installed, not at whether an
    // application takes the scheme.
    co_return url.isValid() && !url.scheme().isEmpty() && !QStandardPaths::findExecutable("xdg-open").isEmpty();
  }

  QCoro::Task<bool> launchUrl(QUrl url) override { co_return QDesktopServices::openUrl(url); }

  QCoro::Task<int> runOpenCommand(QStringList arguments) override {
    if (arguments.size() == 2 && arguments[0] == QLatin1String("-R")) {
      // Percent-encoded, so a space in the path goes as %20.
      const QString uri = QUrl::fromLocalFile(arguments[1]).toString(QUrl::FullyEncoded);
      // With --print-reply dbus-send waits for the answer, so its exit code tells whether the call
      // succeeded.
      const QStringList showItems{QStringLiteral("--session"),
                                  QStringLiteral("--print-reply"),
                                  QStringLiteral("--dest=org.freedesktop.FileManager1"),
                                  QStringLiteral("/org/freedesktop/FileManager1"),
                                  QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
                                  QStringLiteral("array:string:") + uri,
                                  QStringLiteral("string:")};
      // The folder that holds the path: /out/report for /out/report/a.txt.
      const QStringList folder{QFileInfo(arguments[1]).absolutePath()};
      try {
        const int shown = co_await run(QStringLiteral("dbus-send"), showItems);
        // Any other code falls through to opening the folder.
        if (shown == 0) {
          co_return 0;
        }
      } catch (const FileError&) {
        // No session bus tool: open the folder instead.
      }
      // The last attempt: its exit code, or its FileError, is what the caller gets.
      co_return co_await run(QStringLiteral("xdg-open"), folder);
    }
    co_return co_await run(QStringLiteral("xdg-open"), arguments);
  }
};

}  // namespace

std::unique_ptr<PlatformShell> makePlatformShell() { return std::make_unique<LinuxShell>(); }

}  // namespace core::file
