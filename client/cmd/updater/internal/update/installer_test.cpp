#include "update/installer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "testing/release_fixture.h"

namespace update {
namespace {

using namespace updater_testing;

class UpdaterInstallerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        target_ = tmp_ / "opt/Corvane";
        writeText(target_ + "/marker.txt", "r1");
        installer_ = Installer{tmp_ / "root", target_};
    }

    Manifest manifest(const std::string& releaseID, const std::string& mode = kModeReplaceTarget,
                      const std::string& policy = kPolicyAllowed)
    {
        auto m = baseManifest(releaseID, "stable", "deskui", "1.1.0", mode);
        m["rollback_policy"] = policy;
        m["artifacts"][0]["sha256"] = std::string(64, 'a');
        m["components"][0]["version"] = "1.1." + releaseID.substr(1);
        return ParseManifest(m.dump()).value();
    }

    std::string archive(const std::string& marker, const std::string& check = {})
    {
        const std::string path = tmp_ / ("a-" + marker + ".tar.gz");
        writeTarGz(path, standardPayload(marker, check));
        return path;
    }

    Error install(const Manifest& m, const std::string& archivePath)
    {
        return installer_.Install(deadline_, m, archivePath, m.Artifacts[0]);
    }

    State state() { return installer_.Status().value(); }
    std::string journalStage() { return nlohmann::json::parse(readText(tmp_ / "root/journal.json"))["stage"]; }

    TempDir tmp_;
    std::string target_;
    Installer installer_;
    Deadline deadline_ = Deadline::after(std::chrono::seconds(60));
};

TEST_F(UpdaterInstallerTest, ReplaceTargetInstallKeepsTheOldInstallationForRollback)
{
    ASSERT_FALSE(installer_.InitializeExisting("r1", "1.0.0", kPolicyAllowed, kModeReplaceTarget));
    const Manifest m2 = manifest("r2");
    ASSERT_FALSE(install(m2, archive("r2")));
    EXPECT_EQ(readText(target_ + "/marker.txt"), "r2");
    EXPECT_EQ(readText(tmp_ / "root/rollback/r1/payload/marker.txt"), "r1");
    const State s = state();
    EXPECT_EQ(s.ActiveReleaseID, "r2");
    EXPECT_EQ(s.PreviousReleaseID, "r1");
    EXPECT_EQ(s.ProductVersion, "1.1.2");
    EXPECT_EQ(s.PreviousProductVersion, "1.0.0");
    EXPECT_EQ(s.ActivationMode, kModeReplaceTarget);
    EXPECT_EQ(journalStage(), "committed");
    EXPECT_FALSE(exists(tmp_ / "root/staging/r2"));
    EXPECT_FALSE(exists(tmp_ / "root/update.lock"));

    // Two rollbacks in a row return to the release installed last.
    ASSERT_FALSE(installer_.Rollback());
    EXPECT_EQ(readText(target_ + "/marker.txt"), "r1");
    EXPECT_EQ(state().ActiveReleaseID, "r1");
    EXPECT_EQ(state().ProductVersion, "1.0.0");
    EXPECT_EQ(journalStage(), "rolled_back");
    ASSERT_FALSE(installer_.Rollback());
    EXPECT_EQ(readText(target_ + "/marker.txt"), "r2");
    EXPECT_EQ(state().ActiveReleaseID, "r2");
}

TEST_F(UpdaterInstallerTest, RefusalsBeforeAnythingMoves)
{
    Manifest m = manifest("r2");
    Artifact installerArtifact = m.Artifacts[0];
    installerArtifact.Purpose = kPurposeInstaller;
    EXPECT_EQ(installer_.Install(deadline_, m, archive("r2"), installerArtifact).text(), "只允许安装自动更新制品");
    EXPECT_FALSE(exists(tmp_ / "root"));
    EXPECT_EQ(install(m, archive("r2")).text(), "系统安装目标尚未初始化，拒绝覆盖");

    Installer relative{"root", target_};
    EXPECT_EQ(relative.Install(deadline_, m, archive("r2"), m.Artifacts[0]).text(), "安装根目录必须是绝对路径");

    ASSERT_FALSE(writeState(tmp_ / "root", State{1, "r1", "", "1.0.0", "", "allowed", "", kModeVersioned, {}}));
    EXPECT_EQ(install(m, archive("r2")).text(), "现有安装不是 replace_target 模式");
    EXPECT_EQ(readText(target_ + "/marker.txt"), "r1");
}

TEST_F(UpdaterInstallerTest, MissingPayloadAndFailingHealthCheckLeaveTheTargetAlone)
{
    ASSERT_FALSE(installer_.InitializeExisting("r1", "1.0.0", kPolicyAllowed, kModeReplaceTarget));
    Manifest m = manifest("r2");
    m.Artifacts[0].PayloadPath = "nothing";
    EXPECT_TRUE(install(m, archive("r2")).text().starts_with("更新制品缺少 payload: "));
    EXPECT_EQ(journalStage(), "extracting");

    const Manifest ok = manifest("r2");
    const Error err = install(ok, archive("r2", "#!/bin/sh\necho sick\nexit 3\n"));
    EXPECT_EQ(err.text(), "新版本健康检查失败: exit status 3 (sick)");
    auto journal = nlohmann::json::parse(readText(tmp_ / "root/journal.json"));
    EXPECT_EQ(journal["stage"], "failed");
    EXPECT_EQ(journal["error_code"], "health_check_failed");
    EXPECT_EQ(readText(target_ + "/marker.txt"), "r1");
    EXPECT_EQ(state().ActiveReleaseID, "r1");
    EXPECT_FALSE(exists(tmp_ / "root/staging/r2"));

    writeText(tmp_ / "bad.tar.gz", "not an archive");
    EXPECT_TRUE(install(ok, tmp_ / "bad.tar.gz").text().starts_with("打开 gzip: "));
    EXPECT_EQ(nlohmann::json::parse(readText(tmp_ / "root/journal.json"))["error_code"], "extract_failed");
}

TEST_F(UpdaterInstallerTest, VersionedInstallSwitchesByStateAlone)
{
    ASSERT_FALSE(install(manifest("r1", kModeVersioned), archive("r1")));
    ASSERT_FALSE(install(manifest("r2", kModeVersioned), archive("r2")));
    EXPECT_EQ(readText(tmp_ / "root/versions/r2/app/marker.txt"), "r2");
    EXPECT_EQ(state().ActiveReleaseID, "r2");
    EXPECT_EQ(state().PreviousReleaseID, "r1");
    EXPECT_EQ(readText(target_ + "/marker.txt"), "r1") << "the target is not touched";
    EXPECT_EQ(install(manifest("r2", kModeVersioned), archive("r2")).text(), "目标 release 已经安装");
    ASSERT_FALSE(installer_.Rollback());
    EXPECT_EQ(state().ActiveReleaseID, "r1");
    (void)removeAll(tmp_ / "root/versions/r2");
    EXPECT_EQ(installer_.Rollback().text(), "previous 版本目录不存在");
}

TEST_F(UpdaterInstallerTest, RollbackPolicies)
{
    EXPECT_EQ(installer_.Rollback().text(), "没有可回滚的 previous 版本");
    ASSERT_FALSE(installer_.InitializeExisting("r1", "1.0.0", kPolicyAllowed, kModeReplaceTarget));
    EXPECT_EQ(installer_.Rollback().text(), "没有可回滚的 previous 版本");
    ASSERT_FALSE(install(manifest("r2", kModeReplaceTarget, kPolicyForbidden), archive("r2")));
    EXPECT_EQ(installer_.Rollback().text(), "当前版本声明为不可回滚");
    ASSERT_FALSE(install(manifest("r3", kModeReplaceTarget, kPolicyRequiresBackup), archive("r3")));
    ASSERT_FALSE(installer_.Rollback());
    EXPECT_EQ(readText(target_ + "/marker.txt"), "r2");
    // Back on the forbidding release, it refuses to go on.
    EXPECT_EQ(installer_.Rollback().text(), "当前版本声明为不可回滚");
    (void)removeAll(tmp_ / "root/rollback/r3");
    State s = state();
    s.RollbackPolicy = kPolicyAllowed;
    ASSERT_FALSE(writeState(tmp_ / "root", s));
    EXPECT_EQ(installer_.Rollback().text(), "previous 版本备份不存在");
}

TEST_F(UpdaterInstallerTest, InitRules)
{
    EXPECT_EQ(installer_.InitializeExisting("../x", "1.0.0", "allowed", kModeReplaceTarget).text(), "初始 release_id 无效");
    EXPECT_EQ(installer_.InitializeExisting("r1", "1.0", "allowed", kModeReplaceTarget).text(), "版本不是 SemVer: 1.0");
    EXPECT_EQ(installer_.InitializeExisting("r1", "1.0.0", "allowed", "Versioned").text(), "初始激活模式无效");
    EXPECT_TRUE(installer_.InitializeExisting("r1", "1.0.0", "allowed", kModeVersioned)
                    .text()
                    .starts_with("初始版本目录不存在: "));
    Installer relativeTarget{tmp_ / "root", "opt/x"};
    EXPECT_EQ(relativeTarget.InitializeExisting("r1", "1.0.0", "allowed", kModeReplaceTarget).text(),
              "系统安装目标必须是绝对路径");
    Installer missingTarget{tmp_ / "root", tmp_ / "none"};
    EXPECT_TRUE(missingTarget.InitializeExisting("r1", "1.0.0", "allowed", kModeReplaceTarget)
                    .text()
                    .starts_with("系统安装目标不存在: "));
    ASSERT_FALSE(installer_.InitializeExisting("installed-1.0.0", "1.0.0", "whatever", kModeReplaceTarget));
    EXPECT_EQ(state().RollbackPolicy, "whatever");
    EXPECT_EQ(installer_.InitializeExisting("r1", "1.0.0", "allowed", kModeReplaceTarget).text(), "更新状态已经初始化");
    EXPECT_FALSE(exists(tmp_ / "root/journal.json"));
}

TEST_F(UpdaterInstallerTest, HeldLockRefusesEveryChange)
{
    ASSERT_FALSE(installer_.InitializeExisting("r1", "1.0.0", kPolicyAllowed, kModeReplaceTarget));
    writeText(tmp_ / "root/update.lock", "pid=1\ncreated_at=2024-01-01T00:00:00Z\n");
    const std::string busy = "已有更新事务正在运行或需要人工恢复";
    EXPECT_EQ(install(manifest("r2"), archive("r2")).text(), busy);
    EXPECT_EQ(installer_.Rollback().text(), busy);
    EXPECT_EQ(readText(target_ + "/marker.txt"), "r1");
    EXPECT_TRUE(installer_.Status().ok()) << "status reads without the lock";
}

TEST(UpdaterReplaceManagedDir, StaysStrictlyInsideItsParent)
{
    TempDir tmp;
    writeText(tmp / "staging/r1/old", "x");
    ASSERT_FALSE(replaceManagedDir(tmp / "staging/r1", tmp / "staging"));
    EXPECT_FALSE(exists(tmp / "staging/r1/old"));
    for (const std::string bad : {tmp / "staging", tmp / "other", tmp.path(), tmp / "staging/../x"}) {
        EXPECT_EQ(replaceManagedDir(bad, tmp / "staging").text(), "拒绝清理非 staging 目录") << bad;
    }
}

// What a run killed at each point of a replace_target change leaves behind, and how the
// next run under the lock puts the installation back.
TEST_F(UpdaterInstallerTest, RecoversFromAKilledActivation)
{
    ASSERT_FALSE(installer_.InitializeExisting("r1", "1.0.0", kPolicyAllowed, kModeReplaceTarget));
    // Killed between moving the target away and moving the payload in.
    ASSERT_FALSE(makeDirs(tmp_ / "root/rollback/r1", 0700));
    ASSERT_EQ(::rename(target_.c_str(), (tmp_ / "root/rollback/r1/payload").c_str()), 0);
    Journal j;
    j.ReleaseID = "r2";
    j.Stage = kStageDeactivating;
    ASSERT_FALSE(writeJournal(tmp_ / "root", j));
    writeText(tmp_ / "root/update.lock", "pid=999999999\n");  // its holder is gone
    EXPECT_EQ(installer_.Rollback().text(), "没有可回滚的 previous 版本");
    EXPECT_EQ(readText(target_ + "/marker.txt"), "r1");
    EXPECT_FALSE(exists(tmp_ / "root/rollback/r1/payload"));
    auto journal = nlohmann::json::parse(readText(tmp_ / "root/journal.json"));
    EXPECT_EQ(journal["stage"], "failed");
    EXPECT_EQ(journal["error_code"], "interrupted");

    // Killed after the payload was in place but before the state was written.
    ASSERT_EQ(::rename(target_.c_str(), (tmp_ / "root/rollback/r1/payload").c_str()), 0);
    writeText(target_ + "/marker.txt", "half-installed r2");
    j.Stage = kStageActivated;
    ASSERT_FALSE(writeJournal(tmp_ / "root", j));
    ASSERT_FALSE(install(manifest("r2"), archive("r2")));
    EXPECT_EQ(readText(target_ + "/marker.txt"), "r2");
    EXPECT_EQ(readText(tmp_ / "root/rollback/r1/payload/marker.txt"), "r1");
    EXPECT_EQ(state().PreviousReleaseID, "r1");
}

TEST_F(UpdaterInstallerTest, RecoversFromAKilledRollback)
{
    ASSERT_FALSE(installer_.InitializeExisting("r1", "1.0.0", kPolicyAllowed, kModeReplaceTarget));
    ASSERT_FALSE(install(manifest("r2"), archive("r2")));
    // Killed between saving r2 and moving r1 back: the target is empty.
    Journal j;
    j.ReleaseID = "r1";
    j.Stage = kStageRollingBack;
    ASSERT_FALSE(writeJournal(tmp_ / "root", j));
    ASSERT_FALSE(makeDirs(tmp_ / "root/rollback/r2", 0700));
    ASSERT_EQ(::rename(target_.c_str(), (tmp_ / "root/rollback/r2/payload").c_str()), 0);
    ASSERT_FALSE(installer_.Rollback());
    EXPECT_EQ(readText(target_ + "/marker.txt"), "r1");
    EXPECT_EQ(state().ActiveReleaseID, "r1");
    EXPECT_EQ(readText(tmp_ / "root/rollback/r2/payload/marker.txt"), "r2");
}

TEST_F(UpdaterInstallerTest, VersionedRetryAfterAKilledCommitSucceeds)
{
    ASSERT_FALSE(install(manifest("r1", kModeVersioned), archive("r1")));
    // A run that moved r2 into versions and died before writing the state.
    writeText(tmp_ / "root/versions/r2/app/marker.txt", "partial");
    Journal j;
    j.ReleaseID = "r2";
    j.Stage = kStageExtracting;
    ASSERT_FALSE(writeJournal(tmp_ / "root", j));
    ASSERT_FALSE(install(manifest("r2", kModeVersioned), archive("r2")));
    EXPECT_EQ(readText(tmp_ / "root/versions/r2/app/marker.txt"), "r2");
}

}  // namespace
}  // namespace update
