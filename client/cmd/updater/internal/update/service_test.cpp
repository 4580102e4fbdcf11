/*
 * Runs Service against a local HTTPS server that serves a signed release tree from a temporary
 * folder. The fixture sets up release r1 at 1.0.0 as installed; publish then offers r2 at 1.2.0,
 * which a callback can alter before signing. The tests call Check or Apply and compare results,
 * exact error texts and files on disk. Certificates are shared by the suite, while server, folders
 * and settings are new for each test. The launch path test at the end needs none of this.
 */
#include "update/service.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "testing/https_server.h"
#include "testing/release_fixture.h"

namespace update {
namespace {

using namespace updater_testing;
using nlohmann::ordered_json;

class UpdaterServiceTest : public ::testing::Test {
protected:
    // Built once and shared by the suite, so a test must not change it: later tests would see the
    // change.
    static void SetUpTestSuite() { pki_ = new TestPki(); }
    static void TearDownTestSuite()
    {
        delete pki_;
        pki_ = nullptr;
    }

    void SetUp() override
    {
        tree_ = std::make_unique<ReleaseTree>(tmp_ / "www", *pki_);
        server_ = std::make_unique<HttpsServer>(tmp_ / "www", makeServer(pki_->root), tmp_.path());
        target_ = tmp_ / "opt/Corvane";
        writeText(target_ + "/marker.txt", "r1");
        // The script writes its release name to its own path ($0) with .ran added, so a test can
        // see which release was started.
        writeText(target_ + "/run.sh", "#!/bin/sh\necho r1 > \"$0.ran\"\n", 0755);
        writeText(tmp_ / "ca.pem", pki_->root.certPem());
        Downloader dl;
        // The test root serves two separate checks: caFile is for the TLS connection, Roots below
        // for the manifest signature.
        dl.Client.caFile = tmp_ / "ca.pem";
        service_.downloaderOverride = dl;
        // The extra slashes exercise the trimming in metadataURL; without it the request paths
        // would start with several slashes.
        service_.BaseURL = server_->baseUrl() + "//";
        service_.Channel = "testing";
        service_.ComponentName = "deskui";
        service_.CurrentVersion = "1.0.0";
        service_.UpdaterVersion = "1.0.0";
        service_.InstallRoot = tmp_ / "root";
        service_.TargetPath = target_;
        service_.Roots = poolFromPem(pki_->root.certPem());
        service_.TargetOS = "linux";
        service_.TargetArch = "amd64";
        // Records r1 as the active release, so that Apply has something to replace and Rollback
        // something to return to. An Error is true on failure, hence ASSERT_FALSE.
        ASSERT_FALSE((Installer{service_.InstallRoot, target_}.InitializeExisting("r1", "1.0.0", "allowed",
                                                                                   kModeReplaceTarget)));
    }

    // Publishes release r2 with version 1.2.0 whose payload writes a marker when launched.
    ordered_json publish(const std::function<void(ordered_json&)>& change = {}, const Identity* leaf = nullptr,
                         const std::string& platform = "linux-amd64")
    {
        auto entries = standardPayload("r2");
        // Swaps the launch script in by position, so the index relies on the order of entries in
        // standardPayload.
        entries[2] = file("app/run.sh", "#!/bin/sh\necho r2 > \"$0.ran\"\n", 0755);
        writeTarGz(tmp_ / "r2.tar.gz", entries);
        auto m = baseManifest("r2", "testing", "deskui", "1.2.0");
        tree_->publishArtifact(m["artifacts"][0], tmp_ / "r2.tar.gz", server_->baseUrl(), "files/r2.tar.gz");
        // The callback runs after the artifact entry is set up and before the manifest is
        // published, so its changes have the last word and the signature covers them.
        if (change) {
            change(m);
        }
        tree_->publish("testing", "r2", platform, m.dump(2), leaf);
        return m;
    }

    // Each call starts a fresh 60 seconds, so a slow step does not eat into the time of the next.
    Deadline deadline() const { return Deadline::after(std::chrono::seconds(60)); }

    static TestPki* pki_;
    TempDir tmp_;
    std::unique_ptr<ReleaseTree> tree_;
    std::unique_ptr<HttpsServer> server_;
    std::string target_;
    Service service_;
};

TestPki* UpdaterServiceTest::pki_ = nullptr;

// The request counts show that pointer and signature are each fetched once, and the absent
// downloads folder shows that Check stops short of what Apply does.
TEST_F(UpdaterServiceTest, CheckFindsANewerSignedRelease)
{
    publish();
    auto r = service_.Check(deadline());
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_TRUE(r.value().Available);
    EXPECT_EQ(r.value().manifest.ReleaseID, "r2");
    EXPECT_EQ(r.value().artifact.PackageType, "tar.gz");
    EXPECT_EQ(server_->requestCount("/testing/version"), 1);
    EXPECT_EQ(server_->requestCount("/testing/r2/linux-amd64/release-manifest.json.sig"), 1);
    EXPECT_FALSE(exists(tmp_ / "root/downloads")) << "check writes nothing";
}

// The artifact is marked darwin, so linux has none. For 1.2.0 and 1.3.0 this goes unnoticed,
// because without an update no artifact is looked up. The pre-release 1.2.0-rc.1 sorts before
// 1.2.0, so an update exists and the missing artifact becomes an error.
TEST_F(UpdaterServiceTest, NothingNewerGivesTheEmptyArtifact)
{
    publish([](ordered_json& m) { m["artifacts"][0]["os"] = "darwin"; });
    for (const char* current : {"1.2.0", "1.3.0"}) {
        service_.CurrentVersion = current;
        auto r = service_.Check(deadline());
        ASSERT_TRUE(r.ok()) << r.error().text();
        EXPECT_FALSE(r.value().Available);
        EXPECT_EQ(json::dumpIndented(r.value().artifact.toJson()),
                  "{\n  \"component\": \"\",\n  \"purpose\": \"\",\n  \"os\": \"\",\n  \"arch\": \"\",\n"
                  "  \"package_type\": \"\",\n  \"url\": \"\",\n  \"sha256\": \"\",\n  \"size\": 0\n}");
    }
    service_.CurrentVersion = "1.2.0-rc.1";
    EXPECT_EQ(service_.Check(deadline()).error().text(), "没有适用于 deskui 的 linux/amd64 update 制品");
}

// Each publish replaces r2, so the altered fields do not pile up from one step to the next.
TEST_F(UpdaterServiceTest, CheckRefusesInconsistentOrForeignReleases)
{
    publish([](ordered_json& m) { m["channel"] = "stable"; });
    EXPECT_EQ(service_.Check(deadline()).error().text(), "发布清单与 version 指针或通道不一致");
    publish([](ordered_json& m) { m["min_updater_version"] = "1.0.1"; });
    EXPECT_EQ(service_.Check(deadline()).error().text(), "需要 updater 1.0.1 或更高版本");
    publish([](ordered_json& m) { m["components"][0]["name"] = "node_agent"; m["artifacts"][0]["component"] = "node_agent"; });
    EXPECT_EQ(service_.Check(deadline()).error().text(), "清单不包含组件: deskui");

    LeafOptions darwin;
    darwin.platform = "darwin";
    // This leaf comes from the same platform CA as an accepted one, so only the platform name
    // stands in the way.
    const Identity darwinLeaf = makeLeaf(pki_->platformCA, darwin);
    publish({}, &darwinLeaf);
    EXPECT_EQ(service_.Check(deadline()).error().text(), "发布签名 Leaf 平台不匹配: got=darwin want=linux");

    // The signed bytes are the parsed bytes: a change after signing fails.
    publish();
    const std::string path = tree_->manifestPath("testing", "r2", "linux-amd64");
    // One added space leaves the JSON valid, so only the signature check can notice it.
    writeText(path, readText(path) + " ");
    EXPECT_EQ(service_.Check(deadline()).error().text(), "发布清单签名验证失败");

    // Trimming leaves ../x, which is not an identifier. The second pointer is 1025 bytes long, one
    // over the limit.
    writeText(tmp_ / "www/testing/version", " \n../x\n");
    EXPECT_EQ(service_.Check(deadline()).error().text(), "远端 version 指针无效");
    writeText(tmp_ / "www/testing/version", std::string(1025, 'r'));
    EXPECT_EQ(service_.Check(deadline()).error().text(), "远端元数据超过大小限制");
}

// No release is published, so the expected messages can only come from validate, before any
// download. Each case breaks one setting in a copy and leaves service_ intact for the next.
TEST_F(UpdaterServiceTest, ValidationComesFirst)
{
    const std::vector<std::pair<std::function<void(Service&)>, std::string>> cases = {
        {[](Service& s) { s.BaseURL = "http://x"; }, "发布地址只允许 HTTPS 或 file"},
        {[](Service& s) { s.Channel = "../x"; }, "发布通道格式无效"},
        {[](Service& s) { s.ComponentName = ""; }, "更新组件格式无效"},
        {[](Service& s) { s.CurrentVersion = "1"; }, "当前产品版本无效: 版本不是 SemVer: 1"},
        {[](Service& s) { s.Roots.reset(); }, "发布信任根无效"},
        {[](Service& s) { s.InstallRoot = "rel"; }, "安装根目录必须是绝对路径"},
    };
    for (const auto& [change, message] : cases) {
        Service s = service_;
        change(s);
        EXPECT_EQ(s.Check(deadline()).error().text(), message);
    }
    EXPECT_EQ(service_.metadataURL({"a b", "x/y"}), server_->baseUrl() + "/a%20b/x%2Fy");
}

// The override decides the folder, the platform demanded of the leaf and the artifact that is
// picked, so all three are published as darwin here, whatever system runs the test.
TEST_F(UpdaterServiceTest, TargetOsOverrideReadsItsOwnLayout)
{
    service_.TargetOS = "darwin";
    LeafOptions darwin;
    darwin.platform = "darwin";
    const Identity darwinLeaf = makeLeaf(pki_->platformCA, darwin);
    publish([](ordered_json& m) { m["artifacts"][0]["os"] = "darwin"; }, &darwinLeaf, "darwin-amd64");
    auto r = service_.Check(deadline());
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r.value().artifact.OS, "darwin");
}

// Looks for four traces of a full run: the replaced marker, the kept archive, the recorded active
// release and the file written by the started program.
TEST_F(UpdaterServiceTest, ApplyDownloadsInstallsAndRelaunches)
{
    publish();
    service_.Relaunch = true;
    auto r = service_.Apply(deadline());
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(readText(target_ + "/marker.txt"), "r2");
    EXPECT_TRUE(exists(tmp_ / "root/downloads/r2/product.tar-gz"));
    EXPECT_EQ((Installer{service_.InstallRoot, target_}.Status().value().ActiveReleaseID), "r2");
    // The relaunched program runs detached; wait for its whole mark (the shell makes the file
    // before it writes the line).
    for (int i = 0; i < 500 && readText(target_ + "/run.sh.ran") != "r2\n"; ++i) {
        // 500 rounds of 10 ms bound the wait at about five seconds; if the program never starts,
        // the expectation below fails.
        usleep(10000);
    }
    EXPECT_EQ(readText(target_ + "/run.sh.ran"), "r2\n");
}

TEST_F(UpdaterServiceTest, AFailedRelaunchRollsBackAndStartsThePreviousRelease)
{
    // The payload has no such file, so the installation succeeds and only the start fails.
    // Afterwards r1 must be back both on disk and in the recorded state.
    publish([](ordered_json& m) { m["artifacts"][0]["launch_path"] = "missing"; });
    service_.Relaunch = true;
    auto r = service_.Apply(deadline());
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().text().starts_with("重启新版本失败，已自动回滚: 重启应用: ")) << r.error().text();
    EXPECT_EQ(readText(target_ + "/marker.txt"), "r1");
    EXPECT_EQ((Installer{service_.InstallRoot, target_}.Status().value().ActiveReleaseID), "r1");
}

TEST_F(UpdaterServiceTest, ApplyWaitsForNamedProcesses)
{
    publish();
    const pid_t child = ::fork();
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    // Zero and the test's own pid must be skipped. The list is used again for the second Apply,
    // which would time out as well if the running test counted.
    service_.WaitPIDs = {0, ::getpid(), child};
    service_.WaitTimeout = std::chrono::milliseconds(300);
    EXPECT_EQ(service_.Apply(deadline()).error().text(), "等待应用进程退出超时");
    EXPECT_TRUE(exists(tmp_ / "root/downloads/r2/product.tar-gz")) << "downloaded while waiting";
    EXPECT_EQ(readText(target_ + "/marker.txt"), "r1");
    ::kill(child, SIGKILL);
    // The killed child must be reaped before the next Apply, since a zombie keeps its pid and
    // could still count as alive.
    int status = 0;
    ::waitpid(child, &status, 0);
    service_.WaitTimeout = std::chrono::seconds(30);
    auto r = service_.Apply(deadline());
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(readText(target_ + "/marker.txt"), "r2");
}

TEST(UpdaterLaunchTargetPath, StaysInsideTheTarget)
{
    EXPECT_EQ(launchTargetPath("/opt/App", ".").value(), "/opt/App");
    EXPECT_EQ(launchTargetPath("/opt/App/", "bin//run").value(), "/opt/App/bin/run");
    EXPECT_EQ(launchTargetPath("/opt/App", "").value(), "/opt/App");
    // The last path climbs out only once a/.. is resolved, so it depends on the cleaning step.
    for (const char* bad : {"../x", "/bin/x", "a/../../x"}) {
        EXPECT_EQ(launchTargetPath("/opt/App", bad).error().text(), "重启程序路径越出安装目标") << bad;
    }
}

}  // namespace
}  // namespace update
