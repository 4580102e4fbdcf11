#include "core/file/file_utils_service.h"
#include "core/file/platform_shell.h"

#include "core/async/wait.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace core::file {
namespace {

// Stand-in programs on PATH: each records its arguments and exits with the given code.
class FakePrograms final {
 public:
  FakePrograms() : path_(qgetenv("PATH")) { qputenv("PATH", dir_.path().toUtf8()); }
  ~FakePrograms() { qputenv("PATH", path_); }
  FakePrograms(const FakePrograms&) = delete;
  FakePrograms& operator=(const FakePrograms&) = delete;

  void add(const QString& name, int exitCode) {
    QFile script(dir_.filePath(name));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1'\nexit %2\n").arg(log(name)).arg(exitCode).toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  [[nodiscard]] QString calls(const QString& name) const {
    QFile file(log(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
  }

 private:
  [[nodiscard]] QString log(const QString& name) const { return dir_.filePath(name + QStringLiteral(".calls")); }
  QTemporaryDir dir_;
  QByteArray path_;
};

// Without the file manager's show-items service the folder is opened instead; only when that
// fails too is the reveal a failure (which the page then says).
TEST(LinuxShellReveal, FallsBackToOpeningTheFolder) {
  struct Case {
    const char* what;
    int showItems;            // exit code of dbus-send; -1: not installed
    int openFolder;           // exit code of xdg-open; -1: not installed
    bool revealed;
    bool folderOpened;
  };
  const Case cases[] = {
      {"file manager selects it", 0, 0, true, false},
      {"no show-items service", 1, 0, true, true},
      {"no session bus tool", -1, 0, true, true},
      {"the folder does not open either", 1, 3, false, true},
      {"no opener at all", -1, -1, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakePrograms programs;
    if (c.showItems >= 0) programs.add(QStringLiteral("dbus-send"), c.showItems);
    if (c.openFolder >= 0) programs.add(QStringLiteral("xdg-open"), c.openFolder);
    FileUtilsService service(makePlatformShell());
    EXPECT_EQ(core::async::blockingWait(service.revealInExplorer(QStringLiteral("/out/report/a.txt"))), c.revealed);
    EXPECT_EQ(programs.calls(QStringLiteral("xdg-open")), c.folderOpened ? QStringLiteral("/out/report") : QString());
  }
}

}  // namespace
}  // namespace core::file
