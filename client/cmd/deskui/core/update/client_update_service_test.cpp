/*
 * Tests the update service against a shell script that plays the updater: it logs its arguments
 * and answers from files in a temporary directory. Comparing that log with onlineArgs() shows
 * which commands ran, in which order and with which options. The exit function is replaced by one
 * that records the code, so the hand-over can run inside the test process. Parsing of updater
 * output is tested directly, and one test uses the real updater where UPDATER_BINARY is defined.
 */
#include "core/update/client_update_service.h"

#include "core/update/node_agent_supervisor.h"
#include "core/update/update_errors.h"
#include "core/update/update_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

namespace core::update {
namespace {

using testing::failureOf;
using testing::readText;
using testing::writeScript;
using testing::writeText;

constexpr const char* kBaseUrl = "https://releases.example.test/releases";

// The second argument is the raw text of the "available" member with its trailing comma, so
// passing "" leaves the member out and the JSON stays valid. The product version 2.0.0 differs
// from the 2.1.0 expected for the component, which shows which of the two is read.
QString checkJson(const QString& components, const QString& available = QStringLiteral("\"available\": true,")) {
  return QStringLiteral("{%1 \"manifest\": {\"release_id\": \"r-7\", \"product_version\": \"2.0.0\", "
                        "\"components\": %2}, \"artifact\": {}}")
      .arg(available, components);
}

TEST(ComponentUpdateCheck, ReadsTheUpdaterResult) {
  const auto parse = [](const QString& text) {
    return ComponentUpdateCheck::fromUpdaterJson(ClientComponent::nodeAgent, "1.0.0", updaterJsonObject(text));
  };
  // Skipped are the 5, which is no object, and the entry whose version is a number. The first
  // usable node_agent entry gives 2.1.0; the later 9.9.9 does not replace it.
  const auto check = parse(checkJson(
      R"([5, {"name": "node_agent", "version": 3}, {"name": "node_agent", "version": "2.1.0"},
          {"name": "node_agent", "version": "9.9.9"}, {"name": "deskui", "version": "2.0.0"}])"));
  EXPECT_EQ(check, (ComponentUpdateCheck{ClientComponent::nodeAgent, "1.0.0", "2.1.0", true, "r-7"}));

  struct Case {
    QString output;
    QString message;
  };
  // In order: no "available", no entry for the component, a numeric release id, components as an
  // object, manifest as an array, and two top-level values that are not objects.
  const Case failures[] = {
      {checkJson(R"([{"name": "node_agent", "version": "2.1.0"}])", ""), "updater 返回字段无效"},
      {checkJson(R"([{"name": "deskui", "version": "2.1.0"}])"), "updater 返回字段无效"},
      {R"({"available": true, "manifest": {"release_id": 7, "components": [{"name": "node_agent", "version": "1"}]}})",
       "updater 返回字段无效"},
      {R"({"available": true, "manifest": {"release_id": "r", "components": {}}})", "updater 缺少 components"},
      {R"({"available": true, "manifest": []})", "updater 缺少 manifest"},
      {"[1, 2]", "updater 返回格式无效"},
      {"\"text\"", "updater 返回格式无效"},
  };
  for (const Case& c : failures) {
    try {
      (void)parse(c.output);
      ADD_FAILURE() << "accepted " << c.output.toStdString();
    } catch (const FormatError& e) {
      EXPECT_EQ(e.message(), c.message) << c.output.toStdString();
    }
  }
  EXPECT_THROW((void)updaterJsonObject("{\"available\": tru"), FormatError);
}

TEST(InstalledVersionFromStatus, FallsBackToTheFirstVersion) {
  // A usable version comes back untrimmed, with its leading space, whereas the blank one below
  // counts as absent.
  EXPECT_EQ(installedVersionFromStatus(R"({"schema_version": 1, "product_version": " 1.4.0"})"), " 1.4.0");
  EXPECT_EQ(installedVersionFromStatus(R"({"product_version": "  "})"), "1.0.0");
  EXPECT_EQ(installedVersionFromStatus(R"({"product_version": 2})"), "1.0.0");
  EXPECT_EQ(installedVersionFromStatus("not json"), "1.0.0");
}

// A stand-in updater: logs its arguments and answers from files the test writes.
class ClientUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = root_.filePath("app/bin");
    QDir().mkpath(bin_);
    log_ = root_.filePath("updater.log");
    appImage_ = root_.filePath("apps/Corvane.AppImage");
    // The platform is fixed to "linux" and the environment holds only APPIMAGE, so the paths do
    // not depend on the machine running the test. The AppImage is just a path here; no such file
    // is created.
    paths_.emplace(bin_ + "/Corvane", QMap<QString, QString>{{"APPIMAGE", appImage_}}, "linux", root_.filePath("data"));
    supervisor_ = std::make_unique<NodeAgentSupervisor>(*paths_);
    // This exit function returns, unlike std::exit, so code after the hand-over still runs and can
    // look at exitCode_.
    service_ = std::make_unique<ClientUpdateService>(*paths_, *supervisor_, kBaseUrl,
                                                     [this](int code) { exitCode_ = code; });
  }

  void TearDown() override {
    // Ends a node agent that a test left running. The bound matters because kill() with 0 or -1
    // addresses whole groups of processes, and 1 is the init process.
    if (const auto pid = supervisor_->readProcessId(); pid && *pid > 1) {
      ::kill(static_cast<pid_t>(*pid), SIGKILL);
    }
    // The variable belongs to the whole test process and would otherwise carry over into later
    // tests.
    qunsetenv("FAKE_NODE_AGENT_DATA_DIR");
  }

  void installUpdater(int checkExit = 0, int applyExit = 0) {
    writeScript(paths_->updaterPath(),
                QStringLiteral("echo \"$@\" >> '%1'\n"
                               "case \"$1\" in\n"
                               "  check) cat '%2'; exit %3 ;;\n"
                               "  status) cat '%4' ;;\n"
                               "  apply) exit %5 ;;\n"
                               "esac")
                    .arg(log_, root_.filePath("check.json"))
                    .arg(checkExit)
                    .arg(root_.filePath("status.json"))
                    .arg(applyExit));
  }

  // The expected log line: the script's echo joins its arguments with single spaces, so option
  // order counts as well.
  QString onlineArgs(const QString& sub, const QString& component, const QString& current, const QString& target) {
    return QStringLiteral("%1 --base-url %2 --channel testing --component %3 --current-version %4 --install-root %5 "
                          "--target-path %6")
        .arg(sub, kBaseUrl, component, current, paths_->updateRoot(component), target);
  }

  // Members are destroyed in reverse order: the service goes before the supervisor it points to,
  // and the directory goes last.
  QTemporaryDir root_;
  QString bin_;
  QString appImage_;
  QString log_;
  std::optional<ComponentPaths> paths_;
  std::unique_ptr<NodeAgentSupervisor> supervisor_;
  std::unique_ptr<ClientUpdateService> service_;
  // Empty means that the exit function was not called, which differs from a recorded code 0.
  std::optional<int> exitCode_;
};

TEST_F(ClientUpdateTest, ChecksBothComponentsWithTheirVersionsAndTargets) {
  // A base URL of two spaces counts as not configured.
  ClientUpdateService off(*paths_, *supervisor_, "  ");
  EXPECT_FALSE(off.isEnabled());
  EXPECT_EQ(failureOf(off.checkAll()), "当前构建未配置更新地址");

  // Without a runtime updater the installed version needs nothing started, the check fails to start.
  EXPECT_EQ(async::blockingWait(service_->installedVersion()), "1.0.0");
  EXPECT_THROW(async::blockingWait(service_->checkAll()), ProcessStartError);

  installUpdater();
  writeText(root_.filePath("status.json"), R"({"product_version": "1.3.0"})");
  // Both checks get this same answer, so the differing results, 2.0.0 and 1.4.0, show that each
  // picks the entry with its own component name.
  writeText(root_.filePath("check.json"),
            checkJson(R"([{"name": "deskui", "version": "2.0.0"}, {"name": "node_agent", "version": "1.4.0"}])")
                .toUtf8());
  const auto checks = async::blockingWait(service_->checkAll());
  ASSERT_EQ(checks.size(), 2);
  // The client checks from the version it was built as.
  EXPECT_EQ(checks[0], (ComponentUpdateCheck{ClientComponent::uiTessel, ClientUpdateService::clientVersion(), "2.0.0",
                                             true, "r-7"}));
  EXPECT_EQ(checks[1], (ComponentUpdateCheck{ClientComponent::nodeAgent, "1.3.0", "1.4.0", true, "r-7"}));
  // The whole log is compared: the calls made before the script existed left no line, the status
  // is read once, and the client is checked before the node agent.
  EXPECT_EQ(QString::fromUtf8(readText(log_)),
            "status --install-root " + paths_->updateRoot("node_agent") + "\n" +
                onlineArgs("check", "deskui", ClientUpdateService::clientVersion(), appImage_) + "\n" +
                onlineArgs("check", "node_agent", "1.3.0", paths_->nodeAgentPath()) + "\n");

  // check.json still holds a valid answer, so the failure comes from the exit code alone.
  installUpdater(/*checkExit=*/1);
  EXPECT_EQ(failureOf(service_->check(ClientComponent::uiTessel, "1.0.0")), "更新检查失败");
}

// A plain build is no package: the client update is refused before anything runs, and the node
// agent is checked as before.
TEST_F(ClientUpdateTest, WithoutAnAppImageOnlyTheNodeAgentUpdates) {
  // An empty environment means no APPIMAGE. The data directory is the fixture's, so the script
  // written by installUpdater() is found here too.
  const ComponentPaths plain(bin_ + "/Corvane", {}, "linux", root_.filePath("data"));
  ClientUpdateService service(plain, *supervisor_, kBaseUrl, [this](int code) { exitCode_ = code; });
  installUpdater();
  writeText(root_.filePath("status.json"), R"({"product_version": "1.3.0"})");
  // The answer still offers a client version, so its absence from the result comes from skipping
  // the check.
  writeText(root_.filePath("check.json"),
            checkJson(R"([{"name": "deskui", "version": "2.0.0"}, {"name": "node_agent", "version": "1.4.0"}])")
                .toUtf8());
  const auto checks = async::blockingWait(service.checkAll());
  ASSERT_EQ(checks.size(), 1);
  EXPECT_EQ(checks[0].component, ClientComponent::nodeAgent);

  const QString refusal = QStringLiteral("当前 Linux 进程不是由 AppImage 启动");
  EXPECT_EQ(failureOf(service.check(ClientComponent::uiTessel, "1.0.0")), refusal);
  try {
    service.applyTesselAndExit();
    ADD_FAILURE() << "the client update was handed over";
  } catch (const StateError& e) {
    EXPECT_EQ(e.message(), refusal);
  }
  EXPECT_FALSE(exitCode_);
  EXPECT_FALSE(readText(log_).contains("--component deskui"));
}

TEST_F(ClientUpdateTest, AFailedNodeAgentUpdateStillRestartsTheNodeAgent) {
  // Without APPDIR and without a "bundled" folder the shipped copy is looked up right beside the
  // executable. The second link provides the runtime copy under the data directory.
  QFile::link(FAKE_NODE_AGENT_BINARY, bin_ + "/node_agent");
  QDir().mkpath(QFileInfo(paths_->nodeAgentPath()).absolutePath());
  QFile::link(FAKE_NODE_AGENT_BINARY, paths_->nodeAgentPath());
  writeText(paths_->backgroundServiceDisabledMarker(), "disabled\n");
  // Set before the start so that the spawned process can inherit it.
  qputenv("FAKE_NODE_AGENT_DATA_DIR", paths_->dataDirectory()->toUtf8());
  ASSERT_EQ(failureOf(supervisor_->startIfNeeded()), QString());
  const auto before = supervisor_->readProcessId();

  installUpdater(0, /*applyExit=*/1);
  // A status without product_version makes the service update from 1.0.0, the version expected in
  // the log below.
  writeText(root_.filePath("status.json"), "{}");
  EXPECT_EQ(failureOf(service_->applyNodeAgent()), "Node Agent 更新失败");
  const auto after = supervisor_->readProcessId();
  ASSERT_TRUE(after);
  // A different process id shows that the agent was really stopped and started again, not merely
  // left running.
  EXPECT_NE(after, before);
  EXPECT_NO_THROW(async::blockingWait(supervisor_->waitUntilReady(std::chrono::seconds(1))));
  EXPECT_TRUE(readText(log_).contains(onlineArgs("apply", "node_agent", "1.0.0", paths_->nodeAgentPath()).toUtf8()));
}

TEST(ClientUpdateVersion, IsTheProjectsVersion) {
  // Ties the version compiled into the client to the project's, so a build that fell back to the
  // default is noticed unless the project is at 1.0.0 itself.
  EXPECT_EQ(ClientUpdateService::clientVersion(), QStringLiteral(CORVANE_PROJECT_VERSION));
}

TEST_F(ClientUpdateTest, ClientUpdateHandsOverToADetachedUpdaterAndExits) {
  installUpdater();
  const qint64 self = QCoreApplication::applicationPid();
  EXPECT_EQ(service_->tesselApplyArguments(self).join(' '),
            onlineArgs("apply", "deskui", ClientUpdateService::clientVersion(), appImage_) + " --wait-pid " + QString::number(self) + " --relaunch");
  service_->applyTesselAndExit();
  EXPECT_EQ(exitCode_, 0);
  // The updater is detached and nothing waits for it, so the log has to be polled.
  ASSERT_TRUE(testing::waitFor([&] { return readText(log_).contains("--relaunch"); }));
}

#ifdef UPDATER_BINARY
// The real updater: its version line, its state created by init and read back through status.
TEST(ClientUpdateWithRealUpdater, PreparedStateReadsBackAsInstalledVersion) {
  if (!QFileInfo::exists(UPDATER_BINARY)) {
    GTEST_SKIP() << "updater not built";
  }
  QTemporaryDir root;
  const QString bin = root.filePath("bin");
  QDir().mkpath(bin);
  QFile::copy(UPDATER_BINARY, bin + "/updater");
  // Answers only "-version", printing the line from which a node agent version can be read.
  writeScript(bin + "/node_agent", "[ \"$1\" = -version ] && echo 'Node Agent v1.0.0'");
  writeScript(root.filePath("Corvane.AppImage"), "exit 0");
  const ComponentPaths paths(bin + "/Corvane", {{"APPIMAGE", root.filePath("Corvane.AppImage")}}, "linux",
                             root.filePath("data"));
  NodeAgentSupervisor supervisor(paths);
  ASSERT_EQ(failureOf(supervisor.prepareRuntimeComponents()), QString());
  EXPECT_TRUE(QFileInfo::exists(paths.updateStateFile("node_agent")));
  EXPECT_TRUE(QFileInfo::exists(paths.updateStateFile("deskui")));

  // This directory is never created, so the real updater finds no release there and the check has
  // to fail.
  ClientUpdateService service(paths, supervisor, "file://" + root.filePath("no-releases"));
  EXPECT_EQ(async::blockingWait(service.installedVersion()), "1.0.0");
  EXPECT_EQ(failureOf(service.check(ClientComponent::nodeAgent, "1.0.0")), "更新检查失败");
}
#endif

}  // namespace
}  // namespace core::update
