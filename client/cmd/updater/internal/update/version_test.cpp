#include "update/version.h"

#include <gtest/gtest.h>

#include "update/paths.h"

namespace update {
namespace {

TEST(UpdaterCompareVersions, FollowsSemanticVersionPrecedence)
{
    const std::vector<std::string> ordered = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                                              "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0", "1.0.1",
                                              "1.2.0", "10.0.0"};
    for (size_t i = 0; i + 1 < ordered.size(); ++i) {
        auto r = CompareVersions(ordered[i], ordered[i + 1]);
        ASSERT_TRUE(r.ok()) << ordered[i];
        EXPECT_EQ(r.value(), -1) << ordered[i] << " < " << ordered[i + 1];
        EXPECT_EQ(CompareVersions(ordered[i + 1], ordered[i]).value(), 1);
    }
    EXPECT_EQ(CompareVersions("v1.2.3", "1.2.3").value(), 0);
    EXPECT_EQ(CompareVersions(" v 1.2.3 ", "1.2.3").value(), 0);
    EXPECT_EQ(CompareVersions("1.2.3+build.5", "1.2.3").value(), 0);
}

TEST(UpdaterCompareVersions, RefusesMalformedVersionsWithTheirMessage)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1.2", "版本不是 SemVer: 1.2"},
        {"1.2.3.4", "版本不是 SemVer: 1.2.3.4"},
        {"01.2.3", "版本号无效: 01.2.3"},
        {"V1.2.3", "版本号无效: V1.2.3"},
        {"1.2.99999999999999999999", "版本号无效: 1.2.99999999999999999999"},
        {"1.2.3-", "预发布版本无效: 1.2.3-"},
        {"1.2.3-a..b", "预发布版本无效: 1.2.3-a..b"},
        {"1.2+x", "版本不是 SemVer: 1.2"},
    };
    for (const auto& [text, message] : cases) {
        auto r = CompareVersions(text, "1.0.0");
        ASSERT_FALSE(r.ok()) << text;
        EXPECT_EQ(r.error().text(), message);
    }
}

TEST(UpdaterIdentifier, AcceptsOnlyThePattern)
{
    EXPECT_TRUE(isIdentifier(std::string(128, 'a')));
    EXPECT_FALSE(isIdentifier(std::string(129, 'a')));
    EXPECT_TRUE(isIdentifier("r1.2_rc-3"));
    for (const char* bad : {"", ".r", "-r", "_r", "a/b", "../x", "a b", "é"}) {
        EXPECT_FALSE(isIdentifier(bad)) << bad;
    }
}

TEST(UpdaterPaths, CleanAndRelativeMatchTheLexicalRules)
{
    EXPECT_EQ(cleanPath(""), ".");
    EXPECT_EQ(cleanPath("a//b/./c/.."), "a/b");
    EXPECT_EQ(cleanPath("a/../../x"), "../x");
    EXPECT_EQ(cleanPath("/../x"), "/x");
    EXPECT_EQ(*relativePath("/r", "/r/a/b"), "a/b");
    EXPECT_EQ(*relativePath("/r/a", "/r/b"), "../b");
    EXPECT_EQ(*relativePath("/r", "/r"), ".");
    EXPECT_FALSE(relativePath("/r", "x").has_value());
    EXPECT_TRUE(filepathHasPrefix("/t/bin/x", "/t"));
    EXPECT_FALSE(filepathHasPrefix("/tx", "/t"));
    EXPECT_EQ(trimSpace("\xC2\xA0 x \xE3\x80\x80\n"), "x");
}

}  // namespace
}  // namespace update
