/*
 * Runs the same archive scenarios against the zip and the tar.gz unpacker, then covers rules that
 * belong to one format, and finally the health check. A scenario lists its entries, the fixture
 * packs them in the current format, and extractPackage unpacks them into a new folder under a
 * temporary directory. The tests compare the exact error text, so rewording a message in the
 * unpackers or the health check breaks them.
 */
#include "update/extract.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "testing/release_fixture.h"

namespace update {
namespace {

using namespace updater_testing;

struct Format {
    const char* name;
    void (*write)(const std::string&, const std::vector<Entry>&);
    // The two unpackers word the overrun differently, so the shared budget test takes the expected
    // text from here.
    const char* budgetMessage;
};

const Format kFormats[] = {
    {"zip", &writeZip, "zip 解包大小超过清单限制"},
    {"tar.gz", &writeTarGz, "tar 解包大小超过清单限制"},
};

class UpdaterExtractTest : public ::testing::TestWithParam<Format> {
protected:
    // Raising run_ before root() is read gives this call its own folder, and root() keeps naming
    // that folder until the next call. A test can therefore inspect the result afterwards, and
    // leftovers of an earlier call cannot collide with a later one.
    Error extract(const std::vector<Entry>& entries, int64_t budget = 1 << 20)
    {
        const std::string archive = tmp_ / (std::string("a.") + GetParam().name);
        GetParam().write(archive, entries);
        Artifact a;
        a.PackageType = GetParam().name;
        a.UnpackedSize = budget;
        ++run_;
        return extractPackage(archive, root(), a);
    }
    std::string root() const { return tmp_ / ("staging/r" + std::to_string(run_)); }

    TempDir tmp_;
    int run_ = 0;
};

TEST_P(UpdaterExtractTest, WritesFilesFoldersAndInsideLinks)
{
    // The repeated "a/" must be accepted, and the link "a/b/up" comes before its target: "../c"
    // seen from a/b is a/c, which is written later.
    const Error err = extract({dir("a/"), dir("a/"), file("a/b/f.txt", "hello", 0600), file("zero", "z", 0),
                               slink("a/b/up", "../c"), file("a/c", "c"), file("exe", "#!/bin/sh\n", 04755)});
    ASSERT_FALSE(err) << err.text();
    EXPECT_EQ(readText(root() + "/a/b/f.txt"), "hello");
    EXPECT_EQ(readText(root() + "/a/b/up"), "c");
    struct stat st {};
    ASSERT_EQ(::stat((root() + "/zero").c_str(), &st), 0);
    // A zero mode gets 0644, which the process's umask narrows as for any file it creates.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 07777, 0644u & ~mask);
    ASSERT_EQ(::stat((root() + "/exe").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07000, 0u) << "set-id bits are never carried over";
}

TEST_P(UpdaterExtractTest, RefusesEscapingNames)
{
    // "." and "./" name the root itself, which cannot be a file entry, so they are refused like
    // the names that climb out.
    for (const std::string name : {"../evil", "a/../../evil", "/etc/x", ".", "./"}) {
        EXPECT_EQ(extract({file(name, "x")}).text(), format("压缩包路径越界: %s", name.c_str())) << name;
        EXPECT_FALSE(exists(tmp_ / "evil"));
    }
}

TEST_P(UpdaterExtractTest, RefusesEscapingLinks)
{
    EXPECT_EQ(extract({slink("l", "/usr/lib")}).text(), "压缩包符号链接目标无效");
    // From a/b two steps up reach the root, and the third leaves it.
    EXPECT_EQ(extract({slink("a/b/l", "../../../x")}).text(), "压缩包符号链接越出安装目录");
    // The link itself stays inside; what is refused is writing "d/f" through it.
    EXPECT_EQ(extract({slink("d", "sub"), dir("sub/"), file("d/f", "x")}).text(),
              "压缩包文件父目录不能是符号链接");
    // Lexically inside, physically outside: "s" leads upwards, so "../s/../.." climbs past the root.
    const Error err = extract({dir("a/b/c/"), slink("a/b/s", "../../t"), slink("a/b/c/l", "../s/../../..")});
    // Read as text, the path goes a/b, a/b/s, a/b, a, root. Followed through "s" it goes t, root
    // and then two levels above it.
    EXPECT_EQ(err.text(), "压缩包符号链接越出安装目录");
}

TEST_P(UpdaterExtractTest, RefusesCollisions)
{
    EXPECT_FALSE(extract({file("f", "1"), file("f", "2")}).text().empty());
    EXPECT_EQ(extract({file("f", "1"), dir("f/")}).text(), "压缩包目录与已有非目录项冲突");
}

TEST_P(UpdaterExtractTest, BudgetBoundsWhatIsWritten)
{
    // 5 + 5 bytes meet the budget of 10 exactly and pass, while 5 + 6 = 11 do not.
    EXPECT_FALSE(extract({file("a", "12345"), file("b", "67890")}, 10));
    EXPECT_EQ(extract({file("a", "12345"), file("b", "678901")}, 10).text(), GetParam().budgetMessage);
    // A link's target counts as well: "abcd" uses up all 4 bytes, leaving none for the file.
    EXPECT_EQ(extract({slink("l", "abcd"), file("a", "x")}, 4).text(), GetParam().budgetMessage);
}

// GoogleTest allows no dot in a test name, hence "targz".
INSTANTIATE_TEST_SUITE_P(UpdaterFormats, UpdaterExtractTest, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name) == "zip" ? "zip" : "targz"; });

TEST(UpdaterExtractZip, LinkContentIsBoundedTo4096Bytes)
{
    TempDir tmp;
    // Linux itself caps link contents at 4095 bytes, one below the archive rule.
    std::string longTarget;
    // 2047 times "a/" plus the final "a" makes 4095 bytes, and the "/a" added for the second
    // archive makes 4097.
    for (int i = 0; i < 2047; ++i) {
        longTarget += "a/";
    }
    longTarget += "a";
    writeZip(tmp / "a.zip", {slink("l", longTarget)});
    EXPECT_EQ(extractZip(tmp / "a.zip", tmp / "r1", 1 << 20).text(), "");
    writeZip(tmp / "b.zip", {slink("l", longTarget + "/a")});
    EXPECT_EQ(extractZip(tmp / "b.zip", tmp / "r2", 1 << 20).text(), "zip 符号链接内容无效");
    writeText(tmp / "c.zip", "not a zip");
    EXPECT_TRUE(extractZip(tmp / "c.zip", tmp / "r3", 1 << 20).text().starts_with("打开 zip: "));
}

TEST(UpdaterExtractTar, RefusesSpecialEntriesAndPlainTar)
{
    TempDir tmp;
    // The hard link is refused although its target is an ordinary entry of the same archive.
    writeTarGz(tmp / "h.tgz", {file("a", "x"), Entry{"h", Entry::Kind::hardlink, "a", 0644}});
    EXPECT_EQ(extractTarGzip(tmp / "h.tgz", tmp / "r1", 1 << 20).text(), "tar 包含不支持的文件类型: h");
    writeTarGz(tmp / "p.tgz", {Entry{"pipe", Entry::Kind::fifo, "", 0644}});
    EXPECT_EQ(extractTarGzip(tmp / "p.tgz", tmp / "r2", 1 << 20).text(), "tar 包含不支持的文件类型: pipe");
    // 1024 zero bytes are the two empty blocks that end an uncompressed tar, so the refusal has to
    // come from the missing gzip header.
    writeText(tmp / "plain.tgz", std::string(1024, '\0'));
    EXPECT_EQ(extractTarGzip(tmp / "plain.tgz", tmp / "r3", 1 << 20).text(), "打开 gzip: gzip: invalid header");
    Artifact a;
    a.PackageType = "rar";
    EXPECT_EQ(extractPackage(tmp / "h.tgz", tmp / "r4", a).text(), "自动更新不支持制品类型: rar");
}

TEST(UpdaterHealthCheck, RunsInTheReleaseWithOnlyPath)
{
    TempDir tmp;
    const Deadline deadline = Deadline::after(std::chrono::seconds(30));
    writeText(tmp / "ok.sh", "#!/bin/sh\n[ -z \"$HOME\" ] && [ -n \"$PATH\" ] && [ -f ./ok.sh ] && echo \"$1\"\n", 0755);
    HealthCheck check{"ok.sh", {"arg"}, 5};
    EXPECT_FALSE(runHealthCheck(deadline, tmp.path(), check));

    writeText(tmp / "fail.sh", "#!/bin/sh\necho broken >&2\nexit 1\n", 0755);
    EXPECT_EQ(runHealthCheck(deadline, tmp.path(), HealthCheck{"fail.sh", {}, 5}).text(),
              "新版本健康检查失败: exit status 1 (broken)");
    // With exec the sleep replaces the shell, so the process killed at the limit is the sleeping
    // one and no child outlives it.
    writeText(tmp / "slow.sh", "#!/bin/sh\necho started\nexec sleep 30\n", 0755);
    const auto before = Clock::now();
    EXPECT_EQ(runHealthCheck(deadline, tmp.path(), HealthCheck{"slow.sh", {}, 1}).text(),
              "新版本健康检查失败: signal: killed (started)");
    // The bound lies well above the 1 second limit and well below the 30 seconds of sleep.
    EXPECT_LT(Clock::now() - before, std::chrono::seconds(10));
    EXPECT_EQ(runHealthCheck(deadline, tmp.path(), std::nullopt).text(), "自动更新清单缺少健康检查");
    EXPECT_EQ(runHealthCheck(deadline, tmp.path(), HealthCheck{"../x", {}, 5}).text(), "健康检查程序路径越界");
    EXPECT_TRUE(runHealthCheck(deadline, tmp.path(), HealthCheck{"none", {}, 5}).text().starts_with(
        "新版本健康检查失败: "));
}

}  // namespace
}  // namespace update
