#include "cli.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "testing/release_fixture.h"

namespace cli {
namespace {

using namespace updater_testing;
using nlohmann::ordered_json;

// A code of -1 means the program did not exit by itself, for instance because a signal ended it.
struct RunResult {
    int code = -1;
    std::string out;
    std::string err;
};

// Starts the built program; the caller waits for it with finish().
struct Child {
    // finish must be called once for each child: it closes both read ends and collects the
    // process.
    pid_t pid = -1;
    int outFd = -1;
    int errFd = -1;
};

// Both pipes are made before the fork so that parent and child share them. The parent then closes
// its write ends; if it kept them, finish would never see the end of the output.
Child start(const std::vector<std::string>& args)
{
    int out[2], err[2];
    EXPECT_EQ(::pipe(out), 0);
    EXPECT_EQ(::pipe(err), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::close(out[0]);
        ::close(err[0]);
        ::close(out[1]);
        ::close(err[1]);
        // The pointers lead into program and copy, so both must stay alive and unchanged until
        // execv; the list ends with a null pointer, as execv requires.
        std::vector<char*> argv;
        std::string program = UPDATER_BINARY;
        argv.push_back(program.data());
        std::vector<std::string> copy = args;
        for (auto& a : copy) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    return Child{pid, out[0], err[0]};
}

// Reads both pipes together until each has ended, and only then waits for the process. Reading one
// to its end first could lock up, with the child blocked on the other, full pipe.
RunResult finish(Child c)
{
    RunResult r;
    pollfd fds[2] = {{c.outFd, POLLIN, 0}, {c.errFd, POLLIN, 0}};
    int open = 2;
    char buf[4096];
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // POLLHUP counts as well, because a pipe whose writer is gone and which holds no more
            // data may report only that; the read then returns 0 and closes it.
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP)) != 0) {
                const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
                if (n <= 0) {
                    ::close(fds[i].fd);
                    // poll skips negative descriptors, so the ended pipe stays in its slot and the
                    // index still tells output from errors.
                    fds[i].fd = -1;
                    --open;
                } else {
                    (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
                }
            }
        }
    }
    int status = 0;
    ::waitpid(c.pid, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

RunResult runUpdater(const std::vector<std::string>& args)
{
    return finish(start(args));
}

// A process that just stays alive for up to 60 seconds, to stand in for an application or a lock
// holder. The test must pass it to reap.
pid_t sleeper()
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// The wait matters as much as the kill: until its parent collects it, a killed child keeps its
// process id and still looks present to a check by id.
void reap(pid_t pid)
{
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

TEST(UpdaterRun, DispatchesExactSubcommands)
{
    std::ostringstream out, err;
    EXPECT_EQ(run({}, out, err).text(), "用法: updater <check|apply|init|status|rollback|sign|version>");
    for (const char* bad : {"help", "-h", "Check"}) {
        EXPECT_EQ(run({bad}, out, err).text(), std::string("未知命令: ") + bad);
    }
    // An Error that converts to false means success, so EXPECT_FALSE is the check that the call
    // worked.
    EXPECT_FALSE(run({"version", "--whatever"}, out, err));
    // The whole output is this one line, which also shows that the failed calls above wrote
    // nothing to it.
    EXPECT_EQ(out.str(), "Vantrel Updater v1.0.0\n");
}

TEST(UpdaterRun, StatusOfAFreshRootAndRootCaFileRules)
{
    TempDir tmp;
    std::ostringstream out, err;
    ASSERT_FALSE(run({"status", "--install-root", tmp / "root"}, out, err));
    // With no state stored yet, status succeeds and prints the default state, its time being the
    // zero time.
    EXPECT_EQ(out.str(), "{\n  \"schema_version\": 1,\n  \"updated_at\": \"0001-01-01T00:00:00Z\"\n}\n");
    writeText(tmp / "empty.pem", "nothing");
    const std::vector<std::string> base = {"--base-url", "file://" + tmp.path(), "--component", "deskui",
                                           "--current-version", "1.0.0", "--install-root", tmp / "root"};
    // The shared arguments are complete, so the root file given as extra is what makes each
    // outcome differ.
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = {"check"};
        args.insert(args.end(), base.begin(), base.end());
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    EXPECT_EQ(run(with({"--root-ca-file", tmp / "empty.pem"}), out, err).text(), "System Root CA 文件无效");
    // Only the start is compared, because the rest of the message comes from the failed read.
    EXPECT_TRUE(run(with({"--root-ca-file", tmp / "none.pem"}), out, err).text().starts_with("读取 System Root CA: "));
    // A blank value keeps the built-in root, which then reads the (missing) pointer.
    EXPECT_TRUE(run(with({"--root-ca-file", "  "}), out, err).text().starts_with("打开本地元数据: "));
    // A component after a stray word is never read.
    EXPECT_EQ(run({"check", "--base-url", "file:///x", "stray", "--component", "deskui"}, out, err).text(),
              "更新组件格式无效");
}

class UpdaterEndToEnd : public ::testing::Test {
protected:
    // Shared through a static pointer so that the keys and certificates are not made again for
    // each test.
    static void SetUpTestSuite() { pki_ = new TestPki(); }
    static void TearDownTestSuite()
    {
        delete pki_;
        pki_ = nullptr;
    }

    void SetUp() override
    {
        // The installed version before any update; the marker's text tells later which release is
        // in place.
        target_ = tmp_ / "opt/node_agent";
        writeText(target_ + "/marker.txt", "r1");
        writeText(tmp_ / "ca.pem", pki_->root.certPem());
    }

    // Publishes r2 through the program's own sign subcommand.
    void publish(const std::string& checkScript = {}, const std::vector<std::string>& checkArgs = {})
    {
        auto entries = standardPayload("r2", checkScript);
        // Replaces the third payload entry, so it depends on the order in standardPayload. The
        // script leaves a file named after itself with .ran added, which is how a test sees that
        // the relaunch took place.
        entries[2] = file("app/run.sh", "#!/bin/sh\necho relaunched > \"$0.ran\"\n", 0755);
        writeTarGz(tmp_ / "r2.tar.gz", entries);
        auto m = baseManifest("r2", "testing", "node_agent", "1.2.0");
        ReleaseTree tree(tmp_ / "www", *pki_);
        // Runs before the manifest is written, because it is handed the manifest's own artifact
        // entry.
        tree.publishArtifact(m["artifacts"][0], tmp_ / "r2.tar.gz", "file://" + tmp_ / "www", "files/r2.tar.gz");
        if (!checkArgs.empty()) {
            m["artifacts"][0]["health_check"]["args"] = checkArgs;
            // Longer than the 60-second sleep in the blocking health check, so the timeout does
            // not end that check before the test does.
            m["artifacts"][0]["health_check"]["timeout_seconds"] = 120;
        }
        const std::string manifest = tree.manifestPath("testing", "r2", "linux-amd64");
        // The file must be final before sign reads it, since a later change would no longer match
        // the signature.
        writeText(manifest, m.dump(2) + "\n");
        writeText(manifest + ".chain.pem", pki_->chainPem(pki_->leaf));
        writeText(tmp_ / "leaf.pem", pki_->leaf.keyPemSec1(), 0600);
        auto signed_ = runUpdater({"sign", "--private-key", tmp_ / "leaf.pem", "--certificate-chain",
                                   manifest + ".chain.pem", "--manifest", manifest, "--signature", manifest + ".sig"});
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(signed_.code, 0) << signed_.err;
        // Written last, so the channel names r2 only once its files and signature are there.
        writeText(tmp_ / "www/testing/version", "r2\n");
    }

    std::vector<std::string> online(const std::string& command, const std::vector<std::string>& extra = {}) const
    {
        std::vector<std::string> args = {command,         "--base-url",        "file://" + tmp_ / "www/",
                                         "--channel",     "testing",           "--component",
                                         "node_agent",    "--current-version", "1.0.0",
                                         "--install-root", tmp_ / "root",      "--target-path",
                                         target_,         "--root-ca-file",    tmp_ / "ca.pem",
                                         "--target-os",   "linux",             "--target-arch",
                                         "amd64"};
        // Extra flags go at the end, where a repeated flag overrides the earlier one; tests use
        // this to change the channel or the current version.
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    void init()
    {
        auto r = runUpdater({"init", "--install-root", tmp_ / "root", "--target-path", target_, "--release-id",
                             "installed-1.0.0", "--product-version", "1.0.0", "--activation-mode", "replace_target",
                             "--rollback-policy", "allowed"});
        // init prints nothing on success, so any output is a failure too.
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, "");
    }

    static TestPki* pki_;
    TempDir tmp_;
    std::string target_;
};

TestPki* UpdaterEndToEnd::pki_ = nullptr;

TEST_F(UpdaterEndToEnd, CheckPrintsTheResultAppReads)
{
    publish();
    auto r = runUpdater(online("check"));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Compared as text because the order of keys and the indentation count here, and parsing would
    // hide both.
    EXPECT_TRUE(r.out.starts_with("{\n  \"available\": true,\n  \"manifest\": {\n    \"schema_version\": 1,\n"
                                  "    \"release_id\": \"r2\",\n"))
        << r.out;
    EXPECT_TRUE(r.out.ends_with("}\n"));
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["manifest"]["components"][0]["name"], "node_agent");
    EXPECT_EQ(j["manifest"]["components"][0]["version"], "1.2.0");
    EXPECT_EQ(j["artifact"]["package_type"], "tar.gz");

    // The second --channel wins over the one online already gave; the error goes to the error
    // output alone, as one line.
    auto failing = runUpdater(online("check", {"--channel", "../x"}));
    EXPECT_EQ(failing.code, 1);
    EXPECT_EQ(failing.out, "");
    EXPECT_EQ(failing.err, "发布通道格式无效\n");
}

TEST_F(UpdaterEndToEnd, ApplyInstallsRelaunchesAndRollsBack)
{
    publish();
    init();
    auto r = runUpdater(online("apply", {"--relaunch"}));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(readText(target_ + "/marker.txt"), "r2");
    auto status = runUpdater({"status", "--install-root", tmp_ / "root"});
    EXPECT_EQ(nlohmann::json::parse(status.out)["product_version"], "1.2.0");
    // The relaunched program runs on its own after the updater has exited, so its file may appear
    // late: 500 turns of 10 ms allow about 5 seconds.
    for (int i = 0; i < 500 && !exists(target_ + "/run.sh.ran"); ++i) {
        usleep(10000);
    }
    EXPECT_TRUE(exists(target_ + "/run.sh.ran"));

    // Nothing newer now: exit 0, "available" false, nothing installed.
    auto again = runUpdater(online("apply", {"--current-version", "1.2.0", "--relaunch"}));
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_FALSE(nlohmann::json::parse(again.out)["available"].get<bool>());

    auto back = runUpdater({"rollback", "--install-root", tmp_ / "root", "--target-path", target_});
    ASSERT_EQ(back.code, 0) << back.err;
    // The old marker shows that rollback put the replaced files back, not just the recorded state.
    EXPECT_EQ(readText(target_ + "/marker.txt"), "r1");
}

TEST_F(UpdaterEndToEnd, ApplyWaitsForEveryNamedProcess)
{
    publish();
    init();
    const pid_t first = sleeper();
    const pid_t second = sleeper();
    // The first process is already gone when apply starts, so the timeout below can come only from
    // the second one, still asleep.
    reap(first);
    auto waited = runUpdater(online("apply", {"--wait-pid", std::to_string(first), "--wait-pid",
                                              std::to_string(second), "--wait-timeout", "300ms"}));
    EXPECT_EQ(waited.code, 1);
    EXPECT_EQ(waited.err, "等待应用进程退出超时\n");
    // The wait comes before the install, so a timeout leaves the old release in place.
    EXPECT_EQ(readText(target_ + "/marker.txt"), "r1");
    reap(second);
    // The same ids again, now both ended: apply no longer waits and goes through with the default
    // timeout.
    auto done = runUpdater(online("apply", {"--wait-pid", std::to_string(first), "--wait-pid",
                                            std::to_string(second)}));
    ASSERT_EQ(done.code, 0) << done.err;
    EXPECT_EQ(readText(target_ + "/marker.txt"), "r2");
}

TEST_F(UpdaterEndToEnd, TwoUpdatersNeverChangeOneRoot)
{
    publish();
    init();
    const pid_t holder = sleeper();
    // A lock as another updater would leave it, naming a process that is alive. Its old timestamp
    // does not free it; what counts is whether the holder still runs.
    writeText(tmp_ / "root/update.lock", "pid=" + std::to_string(holder) + "\ncreated_at=2024-01-01T00:00:00Z\n");
    auto r = runUpdater(online("apply"));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "已有更新事务正在运行或需要人工恢复\n");
    auto back = runUpdater({"rollback", "--install-root", tmp_ / "root", "--target-path", target_});
    // rollback honours the same lock as apply and gives the same message.
    EXPECT_EQ(back.err, "已有更新事务正在运行或需要人工恢复\n");
    EXPECT_EQ(readText(target_ + "/marker.txt"), "r1");
    // The holder must be collected too, or its id would still seem to be in use.
    reap(holder);
    // Its holder has ended: the next run takes the lock over.
    auto after = runUpdater(online("apply"));
    ASSERT_EQ(after.code, 0) << after.err;
    // The run that took the lock over also removes it when done.
    EXPECT_FALSE(exists(tmp_ / "root/update.lock"));
}

TEST_F(UpdaterEndToEnd, AKilledApplyIsRecoveredByTheNextRun)
{
    // The health check reports its pid and blocks until the flag file exists.
    const std::string pidFile = tmp_ / "check.pid";
    const std::string releaseFlag = tmp_ / "release";
    // Writing a temporary file and renaming it means the test never reads a half-written id. exec
    // keeps the shell's process id for sleep, so killing the id in the file ends the sleep itself.
    // On a later run the flag file makes the script succeed at once.
    publish("#!/bin/sh\n[ -e \"$2\" ] && exit 0\necho $$ > \"$1.tmp\" && mv \"$1.tmp\" \"$1\"\nexec sleep 60\n",
            {pidFile, releaseFlag});
    init();
    // Started without waiting, since the test has to kill it halfway.
    Child apply = start(online("apply"));
    // Allows about 30 seconds (3000 turns of 10 ms) for apply to reach the health check, which
    // marks the moment to kill it.
    for (int i = 0; i < 3000 && !exists(pidFile); ++i) {
        usleep(10000);
    }
    ASSERT_TRUE(exists(pidFile)) << "the health check never started";
    ::kill(apply.pid, SIGKILL);
    ::kill(std::stoi(readText(pidFile)), SIGKILL);
    (void)finish(apply);

    // A killed updater cannot clean up: its lock and an unfinished journal stay behind, while the
    // target still holds r1 because the health check comes before the switch.
    EXPECT_TRUE(exists(tmp_ / "root/update.lock"));
    EXPECT_EQ(nlohmann::json::parse(readText(tmp_ / "root/journal.json"))["stage"], "extracting");
    EXPECT_EQ(readText(target_ + "/marker.txt"), "r1");

    // Lets the health check pass this time, so the next run can go through to the end.
    writeText(releaseFlag, "");
    auto next = runUpdater(online("apply"));
    ASSERT_EQ(next.code, 0) << next.err;
    EXPECT_EQ(readText(target_ + "/marker.txt"), "r2");
    // The next run has dealt with the dead holder's lock and the unfinished journal by itself,
    // with no manual step in between.
    EXPECT_EQ(nlohmann::json::parse(readText(tmp_ / "root/journal.json"))["stage"], "committed");
    EXPECT_FALSE(exists(tmp_ / "root/update.lock"));
}

}  // namespace
}  // namespace cli
