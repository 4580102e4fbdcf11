#include "core/update/node_agent_supervisor.h"

#include "core/async/fake_clock.h"
#include "core/update/child_process.h"
#include "core/update/process_control.h"
#include "core/update/update_errors.h"
#include "core/update/update_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

namespace core::update {
namespace {

using testing::failureOf;
using testing::Followed;
using testing::readText;
using testing::waitFor;
using testing::writeScript;
using testing::writeText;

// A stand-in for the updater: logs its arguments, prints its version, creates the update state.
QString fakeUpdaterScript(const QString& version, const QString& tag, const QString& log) {
  return QStringLiteral(
             "# %2\n"
             "echo \"$@\" >> '%3'\n"
             "case \"$1\" in\n"
             "  version) echo 'Vantrel Updater v%1' ;;\n"
             "  init) [ -n \"$FAIL_INIT\" ] && exit 1\n"
             "        while [ $# -gt 0 ]; do [ \"$1\" = --install-root ] && root=\"$2\"; shift; done\n"
             "        mkdir -p \"$root\" && echo '{}' > \"$root/state.json\" ;;\n"
             "esac")
      .arg(version, tag, log);
}

// A stand-in for a node agent copy that only knows "-version".
QString versionOnlyAgent(const QString& version, const QString& tag) {
  return QStringLiteral("# %2\n[ \"$1\" = -version ] && echo '%1' && exit 0\nexit 1").arg(version, tag);
}

// A copy that is asked its version and does not answer (a busy machine): it marks the ask.
QString silentAgent(const QString& tag, const QString& asked) {
  return QStringLiteral("# %1\n[ \"$1\" = -version ] && touch '%2' && while :; do sleep 0.05; done\nexit 1")
      .arg(tag, asked);
}

class SupervisorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    data_ = root_.filePath("data");
    bin_ = root_.filePath("app/bin");
    QDir().mkpath(bin_);
    QDir().mkpath(data_);
    log_ = root_.filePath("updater.log");
    // The fake node agent finds the client's data directory here when started without arguments.
    qputenv("FAKE_NODE_AGENT_DATA_DIR", data_.toUtf8());
    paths_.emplace(bin_ + "/Corvane", QMap<QString, QString>{}, "linux", data_);
  }

  void TearDown() override {
    // Ends only node agents that this test started: those named by its own pid file.
    const auto pid = supervisor().readProcessId();
    const QString fake = QFileInfo(FAKE_NODE_AGENT_BINARY).canonicalFilePath();
    if (pid && processExecutable(*pid) == fake) {
      ::kill(static_cast<pid_t>(*pid), SIGKILL);
    }
    qunsetenv("FAKE_NODE_AGENT_DATA_DIR");
    qunsetenv("FAIL_INIT");
  }

  NodeAgentSupervisor& supervisor() {
    if (!supervisor_) {
      supervisor_ = std::make_unique<NodeAgentSupervisor>(*paths_);
    }
    return *supervisor_;
  }
  const ComponentPaths& paths() const { return *paths_; }

  // The shipped and runtime node agent are the fake node agent (links, so nothing big is copied).
  void useFakeNodeAgent() {
    QFile::link(FAKE_NODE_AGENT_BINARY, bin_ + "/node_agent");
    QDir().mkpath(QFileInfo(paths().nodeAgentPath()).absolutePath());
    QFile::link(FAKE_NODE_AGENT_BINARY, paths().nodeAgentPath());
  }
  void disableService() { writeText(paths().backgroundServiceDisabledMarker(), "disabled\n"); }

  std::optional<NodeAgentBackgroundServiceStatus> status() {
    return async::blockingWait(supervisor().backgroundServiceStatus());
  }
  [[nodiscard]] bool agentRuns(qint64 pid) const {
    return processExecutable(pid) == QFileInfo(FAKE_NODE_AGENT_BINARY).canonicalFilePath();
  }
  // Processes whose working directory is the runtime copy's folder: the plainly started node agents.
  [[nodiscard]] int plainAgents() const {
    const QString folder = QFileInfo(paths().nodeAgentPath()).absolutePath();
    int count = 0;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
      bool numeric = false;
      entry.toLongLong(&numeric);
      if (numeric && QFileInfo(QStringLiteral("/proc/%1/cwd").arg(entry)).symLinkTarget() == folder &&
          agentRuns(entry.toLongLong())) {
        ++count;
      }
    }
    return count;
  }

  QTemporaryDir root_;
  QString data_;
  QString bin_;
  QString log_;
  std::optional<ComponentPaths> paths_;
  std::unique_ptr<NodeAgentSupervisor> supervisor_;
};

TEST_F(SupervisorTest, RefreshesCopiesOnlyByTheirRules) {
  struct Case {
    const char* name;
    const char* shippedAgent;
    const char* runtimeAgent;  // nullptr: no runtime copy; "": a copy that never answers
    bool agentReplaced;
    const char* shippedUpdater;
    const char* runtimeUpdater;
    bool updaterReplaced;
  };
  const Case cases[] = {
      {"missing", "Node Agent v1.0.0", nullptr, true, "1.0.0", nullptr, true},
      {"newer", "Node Agent v1.2.0", "Node Agent v1.1.0", true, "1.2.0", "1.1.0", true},
      {"same", "Node Agent v1.0.0", "Node Agent v1.0.0+7", false, "1.0.0", "v1.0.0", false},
      {"older", "Node Agent v1.0.0", "Node Agent v1.1.0", false, "1.0.0", "1.1.0", false},
      // A copy whose version is unknown may be what the updater installed: it stays (only one
      // that cannot start is replaced, when it is started).
      {"unreadable", "Node Agent v1.2.0", "hello", false, "1.2.0", "", true},
      {"no answer within the bound", "Node Agent v1.2.0", "", false, "1.2.0", "1.2.0", false},
      {"both unreadable", "hello", "hello", false, "", "", true},
      {"incomparable", "Node Agent v1.2", "Node Agent v1.0.0", false, "1.2", "1.0.0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString bin = dir.filePath("bin");
    const QString asked = dir.filePath("asked");
    const ComponentPaths paths(bin + "/Corvane", {}, "linux", dir.filePath("data"));
    writeScript(bin + "/node_agent", versionOnlyAgent(c.shippedAgent, "shipped"));
    writeScript(bin + "/updater", fakeUpdaterScript(c.shippedUpdater, "shipped", log_));
    if (c.runtimeAgent) {
      writeScript(paths.nodeAgentPath(), *c.runtimeAgent ? versionOnlyAgent(c.runtimeAgent, "runtime")
                                                         : silentAgent("runtime", asked));
    }
    if (c.runtimeUpdater) {
      writeScript(paths.updaterPath(), fakeUpdaterScript(c.runtimeUpdater, "runtime", log_));
    }
    NodeAgentSupervisor supervisor(paths);
    async::FakeClock clock;
    async::ScopedClockOverride use(clock);
    Followed<void> prepared(supervisor.prepareRuntimeComponents());
    // The bound of the version read passes once the copy has been asked, then its kill grace.
    int advances = 0;
    ASSERT_TRUE(waitFor([&] {
      if (QFileInfo::exists(asked) && advances < 2) {
        clock.advance(advances++ == 0 ? kProcessBound : kProcessKillGrace);
      }
      return prepared.done();
    }));
    const bool boundPassed = advances > 0;
    ASSERT_EQ(prepared.errorText(), QString());
    EXPECT_EQ(boundPassed, c.runtimeAgent && !*c.runtimeAgent);
    EXPECT_EQ(readText(paths.nodeAgentPath()).contains("# shipped"), c.agentReplaced);
    EXPECT_EQ(readText(paths.updaterPath()).contains("# shipped"), c.updaterReplaced);
    EXPECT_TRUE(QFileInfo(paths.nodeAgentPath()).isExecutable());
    EXPECT_FALSE(QFileInfo::exists(paths.updaterPath() + ".tmp"));
  }
}

TEST_F(SupervisorTest, CreatesEachUpdateStateOnceAndReportsMissingOrFailingPieces) {
  EXPECT_EQ(failureOf(supervisor().prepareRuntimeComponents()), "整包缺少组件: " + bin_ + "/updater");

  writeScript(bin_ + "/updater", fakeUpdaterScript("1.0.0", "shipped", log_));
  writeScript(bin_ + "/node_agent", versionOnlyAgent("Node Agent v1.0.0", "shipped"));
  qputenv("FAIL_INIT", "1");
  EXPECT_EQ(failureOf(supervisor().prepareRuntimeComponents()), "初始化 node_agent 更新状态失败");
  qunsetenv("FAIL_INIT");

  QFile::remove(log_);
  ASSERT_EQ(failureOf(supervisor().prepareRuntimeComponents()), QString());
  const QString tail = " --release-id installed-1.0.0 --product-version 1.0.0 --activation-mode replace_target "
                       "--rollback-policy allowed\n";
  const QByteArray firstRun = readText(log_);
  EXPECT_TRUE(firstRun.contains(("init --install-root " + paths().updateRoot("node_agent") + " --target-path " +
                                 paths().nodeAgentPath() + tail)
                                    .toUtf8()))
      << firstRun.toStdString();
  // A plain build has no install target of its own: its folder is never registered as one.
  EXPECT_FALSE(firstRun.contains("--install-root " + paths().updateRoot("deskui").toUtf8())) << firstRun.toStdString();
  const ComponentPaths packaged(bin_ + "/Corvane", {{"APPIMAGE", root_.filePath("Corvane.AppImage")}}, "linux", data_);
  ASSERT_EQ(failureOf(NodeAgentSupervisor(packaged).prepareRuntimeComponents()), QString());
  EXPECT_TRUE(readText(log_).contains(("init --install-root " + paths().updateRoot("deskui") + " --target-path " +
                                       root_.filePath("Corvane.AppImage") + tail)
                                          .toUtf8()));

  QFile::remove(log_);
  ASSERT_EQ(failureOf(supervisor().prepareRuntimeComponents()), QString());
  EXPECT_FALSE(readText(log_).contains("init")) << "an existing state.json is left to the updater";
}

TEST_F(SupervisorTest, ReadinessNeedsAPositivePortAndTheNodeAgentProcess) {
  // This test program plays the node agent: the runtime copy is a link to it.
  QDir().mkpath(QFileInfo(paths().nodeAgentPath()).absolutePath());
  ASSERT_TRUE(QFile::link(QCoreApplication::applicationFilePath(), paths().nodeAgentPath()));
  writeText(paths().nodeAgentProcessFile(), " " + QByteArray::number(QCoreApplication::applicationPid()) + " \n");
  EXPECT_EQ(supervisor().readProcessId(), QCoreApplication::applicationPid());

  async::FakeClock clock;
  async::ScopedClockOverride use(clock);
  for (const QByteArray port : {QByteArray("0"), QByteArray("abc"), QByteArray("")}) {
    writeText(paths().nodeAgentPortFile(), port);
    Followed<void> wait(supervisor().waitUntilReady(std::chrono::seconds(1)));
    clock.advance(std::chrono::milliseconds(800));
    EXPECT_FALSE(wait.done()) << "port " << port.toStdString();
    clock.advance(std::chrono::milliseconds(400));
    ASSERT_TRUE(wait.done());
    EXPECT_EQ(wait.errorText(), "等待 Node Agent 就绪超时");
  }
  writeText(paths().nodeAgentPortFile(), " 4100\n");
  Followed<void> ready(supervisor().waitUntilReady(std::chrono::seconds(1)));
  clock.advance(std::chrono::milliseconds(0));
  EXPECT_TRUE(ready.done() && !ready.error());

  writeText(paths().nodeAgentProcessFile(), "x");
  EXPECT_EQ(supervisor().readProcessId(), std::nullopt);
}

TEST_F(SupervisorTest, AStalePidFileNeverGetsAnotherProcessSignalled) {
  useFakeNodeAgent();
  disableService();
  QProcess bystander;
  bystander.start("sleep", {"60"});
  ASSERT_TRUE(bystander.waitForStarted());
  writeText(paths().nodeAgentProcessFile(), QByteArray::number(bystander.processId()));
  writeText(paths().nodeAgentPortFile(), "4100");

  EXPECT_EQ(async::blockingWait(supervisor().stop()), std::nullopt);
  ASSERT_EQ(failureOf(supervisor().startIfNeeded()), QString());
  const auto agent = supervisor().readProcessId();
  ASSERT_TRUE(agent);
  EXPECT_NE(*agent, bystander.processId());
  EXPECT_TRUE(agentRuns(*agent));

  EXPECT_EQ(async::blockingWait(supervisor().stop()), agent);
  EXPECT_FALSE(isProcessAlive(*agent));
  EXPECT_EQ(bystander.state(), QProcess::Running);
  bystander.kill();
  bystander.waitForFinished();
}

TEST_F(SupervisorTest, OverlappingStartsInProcessModeStartOneNodeAgent) {
  useFakeNodeAgent();
  disableService();
  Followed<void> first(supervisor().startIfNeeded());
  Followed<void> second(supervisor().startIfNeeded());
  ASSERT_TRUE(waitFor([&] { return first.done() && second.done(); }, 90'000));
  ASSERT_EQ(first.errorText(), QString());
  ASSERT_EQ(second.errorText(), QString());
  EXPECT_EQ(plainAgents(), 1);
  EXPECT_FALSE(status()->installed);
}

TEST_F(SupervisorTest, ServiceModeReplacesAPlainProcessAndTheSwitchMovesBetweenModes) {
  useFakeNodeAgent();
  disableService();
  ASSERT_EQ(failureOf(supervisor().startIfNeeded()), QString());
  const auto plain = supervisor().readProcessId();
  ASSERT_TRUE(plain);

  // Service mode on while a plain process runs: that process is ended and the service started.
  QFile::remove(paths().backgroundServiceDisabledMarker());
  ASSERT_EQ(failureOf(supervisor().startIfNeeded()), QString());
  EXPECT_FALSE(isProcessAlive(*plain));
  auto now = status();
  ASSERT_TRUE(now);
  EXPECT_TRUE(now->installed && now->running);
  const auto service = supervisor().readProcessId();
  ASSERT_EQ(failureOf(supervisor().startIfNeeded()), QString());
  EXPECT_EQ(supervisor().readProcessId(), service) << "a running service is kept";

  ASSERT_EQ(failureOf(supervisor().setBackgroundServiceEnabled(false)), QString());
  EXPECT_FALSE(supervisor().isBackgroundServiceEnabled());
  EXPECT_EQ(readText(paths().backgroundServiceDisabledMarker()), "disabled\n");
  now = status();
  EXPECT_FALSE(now->installed);
  EXPECT_EQ(plainAgents(), 1);

  ASSERT_EQ(failureOf(supervisor().setBackgroundServiceEnabled(true)), QString());
  EXPECT_TRUE(supervisor().isBackgroundServiceEnabled());
  now = status();
  EXPECT_TRUE(now->installed && now->running);
  EXPECT_EQ(plainAgents(), 0);
}

// A runtime copy that exits at once (a damaged file) costs no minute of waiting: the shipped
// node agent is copied over it and started.
TEST_F(SupervisorTest, ACopyThatCannotStartIsReplacedByTheShippedOne) {
  QFile::link(FAKE_NODE_AGENT_BINARY, bin_ + "/node_agent");
  writeScript(paths().nodeAgentPath(), versionOnlyAgent("Node Agent v1.0.0", "damaged"));
  disableService();
  QElapsedTimer clock;
  clock.start();
  ASSERT_EQ(failureOf(supervisor().startIfNeeded()), QString());
  EXPECT_LT(clock.elapsed(), NodeAgentSupervisor::kReadyWait.count() / 2);
  const auto pid = supervisor().runningProcessId();
  ASSERT_TRUE(pid);
  EXPECT_EQ(processExecutable(*pid), QFileInfo(paths().nodeAgentPath()).canonicalFilePath());
  EXPECT_FALSE(readText(paths().nodeAgentPath()).contains("# damaged"));

  // The shipped one failing as well is the failure, at once.
  ::kill(static_cast<pid_t>(*pid), SIGKILL);
  ASSERT_TRUE(waitFor([&] { return !isProcessAlive(*pid); }));
  QFile::remove(bin_ + "/node_agent");
  writeScript(bin_ + "/node_agent", versionOnlyAgent("Node Agent v1.0.0", "broken package"));
  writeScript(paths().nodeAgentPath(), versionOnlyAgent("Node Agent v1.0.0", "damaged"));
  clock.restart();
  EXPECT_FALSE(failureOf(supervisor().startIfNeeded()).isEmpty());
  EXPECT_LT(clock.elapsed(), NodeAgentSupervisor::kReadyWait.count() / 2);
}

TEST_F(SupervisorTest, StartFailsWithoutARuntimeCopy) {
  EXPECT_EQ(failureOf(supervisor().startIfNeeded()), "Node Agent 运行副本不存在");
}

}  // namespace
}  // namespace core::update
