#include "core/file/file_utils_service.h"

#include "core/async/wait.h"
#include "core/log/app_log_service.h"
#include "core/log/rotating_file_log_output.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace core::file {
namespace {

// Records every platform request and answers from its settings.
class FakeShell final : public PlatformShell {
 public:
  QStringList calls;
  std::optional<OpenResult> openResult = OpenResult{};  // none: the opener raises
  bool canLaunch = true;
  bool launched = true;
  int exitCode = 0;
  bool commandFails = false;

  QCoro::Task<OpenResult> openWithDefaultApp(QString path) override {
    calls.append("default " + path);
    if (!openResult) {
      throw std::runtime_error("no opener");
    }
    co_return OpenResult(*openResult);
  }
  QCoro::Task<bool> canLaunchUrl(QUrl url) override {
    calls.append("can " + url.toString());
    co_return canLaunch;
  }
  QCoro::Task<bool> launchUrl(QUrl url) override {
    calls.append("launch " + url.toString());
    co_return launched;
  }
  QCoro::Task<int> runOpenCommand(QStringList arguments) override {
    calls.append("open " + arguments.join(' '));
    if (commandFails) {
      throw std::runtime_error("cannot start");
    }
    co_return exitCode;
  }
};

class FileUtilsServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto shell = std::make_unique<FakeShell>();
    shell_ = shell.get();
    service_ = std::make_unique<FileUtilsService>(std::move(shell));
    log::AppLogService::instance().output().setConsoleSink(
        [this](const QString& line) { console_.append(log::RotatingFileLogOutput::stripColourCodes(line)); });
  }
  void TearDown() override { log::AppLogService::instance().output().setConsoleSink(nullptr); }
  bool run(QCoro::Task<bool> task) { return async::blockingWait(std::move(task)); }
  bool logged(const QString& text) const {
    return std::any_of(console_.begin(), console_.end(), [&](const QString& l) { return l.contains(text); });
  }

  FakeShell* shell_ = nullptr;
  std::unique_ptr<FileUtilsService> service_;
  QStringList console_;
};

TEST_F(FileUtilsServiceTest, OpenFileUsesDefaultAppThenUrlLauncherWhenItRaises) {
  EXPECT_TRUE(run(service_->openFile("/x/a.txt")));
  shell_->openResult = OpenResult{OpenResult::Type::noAppToOpen, "none"};
  EXPECT_FALSE(run(service_->openFile("/x/a.txt")));
  EXPECT_EQ(shell_->calls, QStringList({"default /x/a.txt", "default /x/a.txt"}));

  shell_->calls.clear();
  shell_->openResult.reset();
  EXPECT_TRUE(run(service_->openFile("/x/a.txt")));
  EXPECT_EQ(shell_->calls, QStringList({"default /x/a.txt", "can file:///x/a.txt", "launch file:///x/a.txt"}));
  shell_->canLaunch = false;
  EXPECT_FALSE(run(service_->openFile("/x/a.txt")));
  EXPECT_TRUE(logged("error_type=std.runtime_error"));
}

TEST_F(FileUtilsServiceTest, OpenFolderPrefersLauncherThenOpenCommand) {
  EXPECT_TRUE(run(service_->openFolder("/x/y/a.txt")));
  shell_->canLaunch = false;
  shell_->exitCode = 1;
  EXPECT_FALSE(run(service_->openFolder("/x/y/a.txt")));
  shell_->exitCode = 0;
  EXPECT_TRUE(run(service_->openDirectory("/x/y")));
  EXPECT_EQ(shell_->calls, QStringList({"can file:///x/y", "launch file:///x/y", "can file:///x/y", "open /x/y",
                                        "can file:///x/y", "open /x/y"}));
  shell_->commandFails = true;
  EXPECT_FALSE(run(service_->openDirectory("/x/y")));
  EXPECT_TRUE(logged("openDirectory 失败"));
}

TEST_F(FileUtilsServiceTest, RevealRunsOpenWithR) {
  EXPECT_TRUE(run(service_->revealInExplorer("/x/a.txt")));
  EXPECT_EQ(shell_->calls, QStringList({"open -R /x/a.txt"}));
  shell_->exitCode = 2;
  EXPECT_FALSE(run(service_->revealInExplorer("/x/a.txt")));
  shell_->commandFails = true;
  EXPECT_FALSE(run(service_->revealInExplorer("/x/a.txt")));
  EXPECT_TRUE(logged("revealInExplorer 失败"));
}

TEST_F(FileUtilsServiceTest, OpenUrlWarnsWhenLauncherCannotHandleIt) {
  EXPECT_TRUE(run(service_->openUrl("https://example.com/a")));
  shell_->canLaunch = false;
  EXPECT_FALSE(run(service_->openUrl("weird:thing")));
  EXPECT_TRUE(logged("无法打开 URL: weird:thing"));
  EXPECT_FALSE(run(service_->openUrl("http://[::1")));
  EXPECT_TRUE(logged("openUrl 失败"));
}

}  // namespace
}  // namespace core::file
