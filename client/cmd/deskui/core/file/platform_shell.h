#pragma once

// What FileUtilsService asks of the operating system. On macOS these are the default-app
// opener, the URL launcher and the "open" command; other platforms have stand-ins that
// keep the same order of attempts and results.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace core::file {

struct OpenResult final {
  enum class Type { done, fileNotFound, noAppToOpen, permissionDenied, error };
  Type type = Type::done;
  QString message;
};

[[nodiscard]] QString openResultTypeName(OpenResult::Type type);

class PlatformShell {
 public:
  virtual ~PlatformShell() = default;
  // Opens a file with its default application; raises when the opener itself fails.
  virtual QCoro::Task<OpenResult> openWithDefaultApp(QString path) = 0;
  virtual QCoro::Task<bool> canLaunchUrl(QUrl url) = 0;
  // Opens the link in an external application; answers whether it did.
  virtual QCoro::Task<bool> launchUrl(QUrl url) = 0;
  // Runs the "open" command with these arguments ("-R", path reveals the file); its exit code.
  // Raises when the command cannot be started.
  virtual QCoro::Task<int> runOpenCommand(QStringList arguments) = 0;
};

// The shell of the platform the client was built for.
[[nodiscard]] std::unique_ptr<PlatformShell> makePlatformShell();

}  // namespace core::file
