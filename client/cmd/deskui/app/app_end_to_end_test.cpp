// App as a user starts it: the real program, offscreen, with a fresh home folder and the fake
// node agent beside it as the shipped copy.

#include "core/connection/fake_node_agent_process.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <unistd.h>

namespace {

using core::connection::testing::spinUntil;

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool processRuns(qint64 pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0; }

class AppEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home.isValid());
    QFile scenario(home.filePath("scenario.json"));
    ASSERT_TRUE(scenario.open(QIODevice::WriteOnly));
    scenario.write(R"({"machineId": "e2e-machine", "version": "1.0.0", "health": {"status": "SERVICE_STATUS_SERVING"},
      "methods": {"/vantrel.facade.settings.UserSettingsService/GetSetting": [
        {"match": {"request": {"key": "language"}}, "response": {"key": "language", "value": "3", "found": true}},
        {"response": {"found": false}}]}})");
  }

  void TearDown() override {
    if (app.state() != QProcess::NotRunning) {
      app.kill();
      app.waitForFinished(10'000);
    }
    // The node agent copy that App started outlives App by design; the test ends it.
    const qint64 agent = readAll(dataDir() + "/node_agent/pid").trimmed().toLongLong();
    if (processRuns(agent)) {
      ::kill(static_cast<pid_t>(agent), SIGTERM);
    }
  }

  // The data directory of the client under the test's home folder.
  QString dataDir() const { return home.filePath("Library/Containers/com.vantrel.corvane/Data"); }

  void start(const QString& program = QStringLiteral(CORVANE_APP_BINARY), const QString& homeFolder = {}) {
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", homeFolder.isEmpty() ? home.path() : homeFolder);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("FAKE_NODE_AGENT_SCENARIO", home.filePath("scenario.json"));
    environment.insert("FAKE_NODE_AGENT_JOURNAL", home.filePath("journal.jsonl"));
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(program, {});
    ASSERT_TRUE(app.waitForStarted(10'000));
  }

  QTemporaryDir home;
  QProcess app;
};

TEST_F(AppEndToEndTest, StartsTheNodeAgentCopyConnectsAndShowsTheWindow) {
  start();
  const QString log = dataDir() + "/logs/deskui.log";
  ASSERT_TRUE(spinUntil([&] { return readAll(log).contains("主窗口已显示"); }, 60'000)) << readAll(log).toStdString();
  ASSERT_TRUE(spinUntil([&] { return readAll(log).contains("CorvaneApp 已就绪"); }, 60'000))
      << readAll(log).toStdString();
  // The supervisor copied the shipped node agent and started the copy.
  const QString copy = dataDir() + "/components/node_agent/node_agent";
  EXPECT_TRUE(QFileInfo(copy).isExecutable());
  const qint64 agent = readAll(dataDir() + "/node_agent/pid").trimmed().toLongLong();
  ASSERT_TRUE(processRuns(agent));
  EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(agent)).symLinkTarget(), QFileInfo(copy).canonicalFilePath());
  // The connector reached it, and the language came from its setting and was kept locally.
  EXPECT_TRUE(readAll(home.filePath("journal.jsonl")).contains("HealthService/Ping"));
  const auto prefs = QJsonDocument::fromJson(readAll(dataDir() + "/preferences.json")).object();
  EXPECT_EQ(prefs.value("bootstrap.language.value.v1").toObject().value("value").toString(), "3");
  EXPECT_EQ(app.state(), QProcess::Running);
}

// A node agent that dies under a running App is started again and reached, without a restart of
// App and long before the heartbeat would have noticed.
TEST_F(AppEndToEndTest, ANodeAgentKilledUnderARunningAppServesAgain) {
  start();
  const QString log = dataDir() + "/logs/deskui.log";
  const auto watching = [&](qint64 pid) {
    return readAll(log).contains(QStringLiteral("关注 Node Agent 进程: pid=%1").arg(pid).toUtf8());
  };
  qint64 first = 0;
  ASSERT_TRUE(spinUntil(
      [&] {
        first = readAll(dataDir() + "/node_agent/pid").trimmed().toLongLong();
        return first > 0 && watching(first);
      },
      60'000))
      << readAll(log).toStdString();
  const auto pings = [&] { return readAll(home.filePath("journal.jsonl")).count("HealthService/Ping"); };
  const auto pingsBefore = pings();
  ASSERT_EQ(::kill(static_cast<pid_t>(first), SIGKILL), 0);

  qint64 second = 0;
  ASSERT_TRUE(spinUntil(
      [&] {
        second = readAll(dataDir() + "/node_agent/pid").trimmed().toLongLong();
        return second != first && processRuns(second) && watching(second);
      },
      30'000))
      << readAll(log).toStdString();
  EXPECT_TRUE(readAll(log).contains("Node Agent 进程已退出，重新启动"));
  EXPECT_GT(pings(), pingsBefore) << "the new node agent was reached";
  EXPECT_EQ(app.state(), QProcess::Running);
}

// Signed in to a node agent that keeps its sign-in, a node agent killed under App: the new one is
// asked for the account and App's watches behind the sign-in open on it again.
TEST_F(AppEndToEndTest, AfterTheNodeAgentsRestartTheAccountIsAskedAgainAndTheWatchesReopen) {
  QFile scenario(home.filePath("scenario.json"));
  ASSERT_TRUE(scenario.open(QIODevice::WriteOnly | QIODevice::Truncate));
  scenario.write(R"({"machineId": "e2e-machine", "version": "1.0.0", "persistFlags": ["auth"],
    "health": {"status": "SERVICE_STATUS_SERVING"}, "methods": {
      "/vantrel.facade.storage.StorageSetupService/GetStorageSetupStatus": [{"response": {"storageRoot": "/data",
        "storageInitialized": true, "runtimeReady": true, "runtimePhase": "STORAGE_RUNTIME_PHASE_READY"}}],
      "/vantrel.facade.auth.AuthFacadeService/GetAuthStatus": [
        {"whenState": {"auth": "in"}, "response": {"loggedIn": true, "userId": "u1", "email": "ann@example.com",
          "displayName": "Ann"}},
        {"response": {"loggedIn": false}}],
      "/vantrel.facade.notification.NotificationService/WatchUnreadCount": [
        {"stream": [{"message": {"count": 1}}], "hold": true}]}})");
  scenario.close();
  // The node agent's storage already holds the sign-in, as after an earlier run.
  QDir().mkpath(dataDir() + "/node_agent");
  QFile flags(dataDir() + "/node_agent/scenario_flags.json");
  ASSERT_TRUE(flags.open(QIODevice::WriteOnly));
  flags.write(R"({"auth": "in"})");
  flags.close();

  start();
  const QString journal = home.filePath("journal.jsonl");
  const auto count = [&](const char* method, qsizetype from) { return readAll(journal).mid(from).count(method); };
  ASSERT_TRUE(spinUntil([&] { return count("WatchUnreadCount", 0) > 0; }, 60'000)) << readAll(journal).toStdString();
  const qint64 first = readAll(dataDir() + "/node_agent/pid").trimmed().toLongLong();
  const qsizetype before = readAll(journal).size();
  ASSERT_EQ(::kill(static_cast<pid_t>(first), SIGKILL), 0);
  EXPECT_TRUE(spinUntil([&] { return count("GetAuthStatus", before) > 0; }, 30'000))
      << "the new node agent was never asked for the account";
  EXPECT_TRUE(spinUntil([&] { return count("WatchUnreadCount", before) > 0; }, 30'000))
      << "the unread-count watch was not opened again";
  EXPECT_EQ(app.state(), QProcess::Running);
}

// A program whose application module is missing keeps its window open and says why, in the log and on
// the window, instead of vanishing.
TEST_F(AppEndToEndTest, WithoutItsApplicationModuleTheProgramSaysWhy) {
  const QString alone = home.filePath("bin/Corvane");
  QDir().mkpath(home.filePath("bin"));
  if (::link(CORVANE_APP_BINARY, alone.toLocal8Bit().constData()) != 0) {
    ASSERT_TRUE(QFile::copy(CORVANE_APP_BINARY, alone));
  }
  start(alone);
  QByteArray output;
  ASSERT_TRUE(spinUntil(
      [&] {
        output += app.readAll();
        return output.contains("应用程序库无法加载") && output.contains("libcorvane_app.so");
      },
      30'000))
      << output.toStdString();
  EXPECT_TRUE(output.contains("主窗口已显示"));
  EXPECT_EQ(app.state(), QProcess::Running);
}

// Without a shipped node agent nothing can be started or reached: App still opens, offline.
TEST_F(AppEndToEndTest, WithoutANodeAgentTheWindowOpensOffline) {
  // The program and its application module, and nothing else beside them.
  QDir().mkpath(home.filePath("bin"));
  const QString shipped = QFileInfo(QStringLiteral(CORVANE_APP_BINARY)).absolutePath();
  for (const QString name : {QStringLiteral("Corvane"), QStringLiteral("libcorvane_app.so")}) {
    const QString from = shipped + '/' + name;
    const QString to = home.filePath("bin/" + name);
    if (::link(from.toLocal8Bit().constData(), to.toLocal8Bit().constData()) != 0) {
      ASSERT_TRUE(QFile::copy(from, to)) << name.toStdString();
    }
  }
  const QString lonely = home.filePath("bin/Corvane");
  start(lonely);
  const QString log = dataDir() + "/logs/deskui.log";
  ASSERT_TRUE(spinUntil([&] { return readAll(log).contains("CorvaneApp 已就绪"); }, 60'000))
      << readAll(log).toStdString();
  EXPECT_TRUE(readAll(log).contains("Node Agent 本地进程准备失败，将继续尝试连接现有服务"));
  EXPECT_FALSE(QFileInfo::exists(dataDir() + "/node_agent/pid"));
  EXPECT_EQ(app.state(), QProcess::Running);
}

// A home folder in which nothing can be created: no data directory, no log file, no node agent.
// The window opens anyway and its failure page names the folder at once, not after the time limit.
TEST_F(AppEndToEndTest, WithoutAWritableDataDirectoryTheWindowStillOpens) {
  start(QStringLiteral(CORVANE_APP_BINARY), QStringLiteral("/dev/null"));
  QByteArray output;
  ASSERT_TRUE(spinUntil(
      [&] {
        output += app.readAll();
        return output.contains("应用启动准备失败");
      },
      10'000))
      << output.toStdString();
  EXPECT_TRUE(output.contains("主窗口已显示"));
  EXPECT_TRUE(output.contains("数据目录不可用，本次运行不保存任何数据 (a file stands where a folder should be)"));
  EXPECT_FALSE(output.contains("CorvaneApp 已就绪"));
  EXPECT_EQ(app.state(), QProcess::Running);
}

}  // namespace
