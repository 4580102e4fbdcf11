#include "update/state.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testing/release_fixture.h"

namespace update {
namespace {

using updater_testing::TempDir;
using updater_testing::exists;
using updater_testing::readText;
using updater_testing::writeText;

TEST(UpdaterState, MissingFileIsAFreshStateAndNothingIsCreated)
{
    TempDir tmp;
    const std::string root = tmp / "root";
    auto s = readState(root);
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s.value().SchemaVersion, 1);
    EXPECT_TRUE(s.value().UpdatedAt.isZero());
    EXPECT_EQ(json::dumpIndented(s.value().toJson()),
              "{\n  \"schema_version\": 1,\n  \"updated_at\": \"0001-01-01T00:00:00Z\"\n}");
    EXPECT_FALSE(exists(root));
}

TEST(UpdaterState, WritesAtomicallyInKeyOrderAndDropsUnknownKeys)
{
    TempDir tmp;
    writeText(tmp / "state.json",
              R"({"schema_version":1,"activation_mode":"","extra":true,"active_release_id":"r1",)"
              R"("updated_at":"2024-01-02T03:04:05Z"})");
    auto s = readState(tmp.path());
    ASSERT_TRUE(s.ok()) << s.error().text();
    EXPECT_EQ(s.value().ActiveReleaseID, "r1");
    State next = s.value();
    next.PreviousReleaseID = "r0";
    next.UpdatedAt.nanos = 500000000;
    ASSERT_FALSE(writeState(tmp.path(), next));
    ASSERT_FALSE(writeState(tmp.path(), next));
    const std::string text = readText(tmp / "state.json");
    EXPECT_EQ(text,
              "{\n  \"schema_version\": 1,\n  \"active_release_id\": \"r1\",\n  \"previous_release_id\": \"r0\",\n"
              "  \"updated_at\": \"2024-01-02T03:04:05.5Z\"\n}\n");
    EXPECT_FALSE(exists(tmp / "state.json.tmp"));
    struct stat st {};
    ASSERT_EQ(::stat((tmp / "state.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A file that holds no state is kept aside and the root reads as fresh; a state of another schema
// version is refused and left alone.
TEST(UpdaterState, KeepsGarbageAsideAndRefusesOtherSchemas)
{
    {
        TempDir tmp;
        writeText(tmp / "state.json", R"({"schema_version":2})");
        auto s = readState(tmp.path());
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.error().text(), "更新状态文件无效");
        EXPECT_EQ(readText(tmp / "state.json"), R"({"schema_version":2})");
    }
    const std::vector<std::string> garbage = {
        "",
        "\x01\x02 not json",
        R"({"schema_version":"1"})",
        R"({"schema_version":1} {})",
        R"({"schema_version":1,"active_release_id":"../x"})",
        R"({"schema_version":1,"previous_release_id":"a b"})",
        R"({"schema_version":1,"activation_mode":"Versioned"})",
    };
    for (const auto& text : garbage) {
        TempDir tmp;
        writeText(tmp / "state.json", text);
        auto s = readState(tmp.path());
        ASSERT_TRUE(s.ok()) << text;
        EXPECT_TRUE(s.value().ActiveReleaseID.empty());
        EXPECT_FALSE(exists(tmp / "state.json")) << text;
        std::vector<std::string> kept;
        for (const auto& entry : std::filesystem::directory_iterator(tmp.path())) {
            kept.push_back(entry.path().filename().string());
        }
        ASSERT_EQ(kept.size(), 1u) << text;
        EXPECT_TRUE(kept[0].starts_with("state.corrupt-") && kept[0].ends_with(".json")) << kept[0];
        EXPECT_EQ(readText(tmp / kept[0]), text);
        // A second garbage file in the same second takes the next name.
        writeText(tmp / "state.json", text);
        ASSERT_TRUE(readState(tmp.path()).ok());
        EXPECT_FALSE(exists(tmp / "state.json"));
    }
}

TEST(UpdaterState, JournalHoldsOnlyTheLatestRecord)
{
    TempDir tmp;
    Journal j;
    j.ReleaseID = "r2";
    j.Stage = "extracting";
    j.UpdatedAt = Timestamp::parse("2024-01-02T03:04:05+02:00").value();
    ASSERT_FALSE(writeJournal(tmp.path(), j));
    j.Stage = "failed";
    j.ErrorCode = "extract_failed";
    ASSERT_FALSE(writeJournal(tmp.path(), j));
    EXPECT_EQ(readText(tmp / "journal.json"),
              "{\n  \"schema_version\": 1,\n  \"release_id\": \"r2\",\n  \"stage\": \"failed\",\n"
              "  \"error_code\": \"extract_failed\",\n  \"updated_at\": \"2024-01-02T03:04:05+02:00\"\n}\n");
}

// A process id that certainly names no process: a child that has been reaped.
pid_t endedPid()
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

TEST(UpdaterUpdateLock, ExcludesASecondTakerAndReleasesTheFile)
{
    TempDir tmp;
    updateLock lock;
    ASSERT_FALSE(acquireUpdateLock(tmp.path(), lock));
    const std::string text = readText(tmp / "update.lock");
    EXPECT_TRUE(text.starts_with("pid=" + std::to_string(::getpid()) + "\ncreated_at="));
    EXPECT_TRUE(text.ends_with("Z\n"));
    updateLock second;
    EXPECT_EQ(acquireUpdateLock(tmp.path(), second).text(), "已有更新事务正在运行或需要人工恢复");
    lock.Release();
    EXPECT_FALSE(exists(tmp / "update.lock"));
    lock.Release();  // harmless twice
    EXPECT_FALSE(acquireUpdateLock(tmp.path(), second));
}

TEST(UpdaterUpdateLock, ReplacesOnlyALockWhoseHolderHasEnded)
{
    TempDir tmp;
    const std::string path = tmp / "update.lock";
    writeText(path, "pid=" + std::to_string(endedPid()) + "\ncreated_at=2020-01-01T00:00:00Z\n");
    {
        updateLock lock;
        ASSERT_FALSE(acquireUpdateLock(tmp.path(), lock));
        EXPECT_TRUE(readText(path).starts_with("pid=" + std::to_string(::getpid()) + "\n"));
    }
    // pid 1 exists (and, for a non-root user, answers "operation not permitted").
    for (const std::string held : {"pid=1\n", "pid=0\n", "garbage\n", "pid=abc\n", "pid=4294967297\n", ""}) {
        writeText(path, held);
        updateLock lock;
        const bool staleHuge = held == "pid=4294967297\n";
        const Error err = acquireUpdateLock(tmp.path(), lock);
        if (staleHuge) {
            // An id beyond the kernel's range names no process, so the lock is stale.
            EXPECT_FALSE(err) << held;
        } else {
            EXPECT_EQ(err.text(), "已有更新事务正在运行或需要人工恢复") << held;
        }
    }
}

TEST(UpdaterUpdateLock, RefusesARelativeRootBeforeCreatingAnything)
{
    updateLock lock;
    EXPECT_EQ(acquireUpdateLock("relative/root", lock).text(), "更新根目录必须是绝对路径");
    EXPECT_EQ(acquireUpdateLock("  ", lock).text(), "更新根目录必须是绝对路径");
    EXPECT_FALSE(exists("relative"));
}

TEST(UpdaterProcessAlive, TellsRunningFromEnded)
{
    EXPECT_TRUE(processAlive(::getpid()).value());
    EXPECT_TRUE(processAlive(1).value());
    EXPECT_FALSE(processAlive(endedPid()).value());
    EXPECT_FALSE(processAlive(int64_t{1} << 32 | 1).value());
}

}  // namespace
}  // namespace update
