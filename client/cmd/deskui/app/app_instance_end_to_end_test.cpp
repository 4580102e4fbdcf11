// The real program on one home folder: a second start and a damaged preferences file.

#include "core/connection/fake_node_agent_process.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <vector>

namespace {

using core::connection::testing::spinUntil;

// A file that is missing or cannot be opened reads as empty. Polling the log before the app has
// made it therefore just goes on waiting, and a missing pid file becomes 0 in TearDown.
QByteArray contentOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class AppInstanceTest : public ::testing::Test {
 protected:
  // Runs before the fixture's members are destroyed, so the temporary home still holds the pid
  // file when it is read. The apps are ended first, then the agent.
  void TearDown() override {
    for (auto& process : apps) {
      if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(10'000);
      }
    }
    // App's node agent copy outlives it by design; the test ends it.
    const qint64 agent = contentOf(dataDir() + "/node_agent/pid").trimmed().toLongLong();
    // Empty or non-numeric text converts to 0, and kill() with 0 would signal the test's own
    // process group; a negative number would also address a group.
    if (agent > 0) {
      ::kill(static_cast<pid_t>(agent), SIGTERM);
    }
  }

  QString dataDir() const { return home.filePath("Library/Containers/com.vantrel.corvane/Data"); }
  QByteArray log() const { return contentOf(dataDir() + "/logs/deskui.log"); }

  // Every process gets the same HOME, which is how a second start meets the first one's data
  // directory. The returned reference stays valid when another start grows the vector, because the
  // vector holds pointers.
  QProcess& start() {
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("FAKE_NODE_AGENT_SCENARIO", home.filePath("scenario.json"));
    auto& process = *apps.emplace_back(std::make_unique<QProcess>());
    process.setProcessEnvironment(environment);
    // With stderr merged in, readAll() finds the second start's message on whichever stream it was
    // printed.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(CORVANE_APP_BINARY), {});
    EXPECT_TRUE(process.waitForStarted(10'000));
    return process;
  }

  void SetUp() override {
    QFile scenario(home.filePath("scenario.json"));
    ASSERT_TRUE(scenario.open(QIODevice::WriteOnly));
    scenario.write(R"({"machineId": "e2e", "version": "1.0.0", "health": {"status": "SERVICE_STATUS_SERVING"}})");
  }

  // Declared before the processes, so it is destroyed after them and the folder is removed last.
  QTemporaryDir home;
  std::vector<std::unique_ptr<QProcess>> apps;
};

TEST_F(AppInstanceTest, ASecondStartShowsTheFirstWindowAndLeavesWithoutWritingBesideIt) {
  QProcess& first = start();
  ASSERT_TRUE(spinUntil([&] { return log().contains("CorvaneApp 已就绪"); }, 60'000)) << log().toStdString();

  QProcess& second = start();
  ASSERT_TRUE(second.waitForFinished(15'000));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_TRUE(second.readAll().contains("Corvane 已在运行，已显示它的窗口"));
  ASSERT_TRUE(spinUntil([&] { return log().contains("另一个 Corvane 启动，显示已有窗口"); }, 10'000))
      << log().toStdString();
  EXPECT_EQ(log().count("主窗口已显示"), 1);  // the second never logged to the file
  EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(AppInstanceTest, DamagedPreferencesAreKeptAsideLoggedOnceAndReplaced) {
  // The text breaks off inside the second key, so it cannot parse as JSON although its first entry
  // is whole.
  const QByteArray damaged = R"({"window_width": {"type": "double", "value": 1000}, "window_he)";
  QDir().mkpath(dataDir());
  QFile file(dataDir() + "/preferences.json");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(damaged);
  file.close();

  start();
  ASSERT_TRUE(spinUntil([&] { return log().contains("CorvaneApp 已就绪"); }, 60'000)) << log().toStdString();
  const QStringList aside = QDir(dataDir()).entryList({"preferences.corrupt-*.json"}, QDir::Files);
  ASSERT_EQ(aside.size(), 1);
  EXPECT_EQ(contentOf(dataDir() + "/" + aside.first()), damaged);
  EXPECT_EQ(log().count("preferences.json 无法读取（not valid JSON），已另存为 " + aside.first().toUtf8()), 1)
      << log().toStdString();
  // The new file may be written after the ready line, hence the polling instead of a single read.
  ASSERT_TRUE(spinUntil([&] { return QJsonDocument::fromJson(contentOf(dataDir() + "/preferences.json")).isObject(); },
                        10'000));
}

}  // namespace
