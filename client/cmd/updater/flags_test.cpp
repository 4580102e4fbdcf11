/*
 * Checks the flag parser and the duration conversion through the text a user would type or see.
 * The parse helper builds a small flag set with one flag of each kind, runs it over the given
 * arguments and returns the values, the leftover arguments, the error and the printed output
 * together. The duration tests call the two conversion functions directly.
 */
#include "flags.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli.h"

namespace cli {
namespace {

// Holds copies of the results, so assertions can run after the flag set and the stream inside
// parse are gone.
struct Parsed {
    std::string text;
    bool flag = false;
    Duration wait{};
    pidList pids;
    std::vector<std::string> rest;
    std::string error;
    std::string stderrText;
};

Parsed parse(const std::vector<std::string>& args)
{
    Parsed p;
    FlagSet fs("check");
    fs.String("base-url", &p.text, "", "发布静态文件根 URL");
    fs.Bool("relaunch", &p.flag, false, "安装成功后重启应用");
    fs.DurationFlag("wait-timeout", &p.wait, std::chrono::minutes(2), "等待应用退出超时");
    fs.Var("wait-pid", &p.pids, "安装前等待退出的进程 ID，可重复");
    std::ostringstream err;
    p.error = fs.Parse(args, err).text();
    p.rest = fs.Args();
    p.stderrText = err.str();
    return p;
}

TEST(UpdaterFlagSet, AcceptsOneOrTwoHyphensAndBothValueForms)
{
    // Mixes both hyphen forms with both ways of giving a value. The repeated wait-pid must add to
    // the list, giving 7 and 9, not replace the first entry.
    auto p = parse({"--base-url", "https://a", "-relaunch", "--wait-timeout=1h30m", "-wait-pid=7", "--wait-pid", "9"});
    EXPECT_EQ(p.error, "");
    EXPECT_EQ(p.text, "https://a");
    EXPECT_TRUE(p.flag);
    EXPECT_EQ(p.wait, std::chrono::minutes(90));
    EXPECT_EQ(p.pids.values(), (std::vector<int64_t>{7, 9}));
    EXPECT_EQ(p.pids.string(), "[7 9]");
    // After "=" a value may begin with a hyphen without being read as a flag.
    EXPECT_EQ(parse({"-base-url=-x"}).text, "-x");
    EXPECT_EQ(parse({"--base-url", "--relaunch"}).text, "--relaunch") << "the next argument is the value";
    EXPECT_FALSE(parse({"--relaunch=false"}).flag);
}

TEST(UpdaterFlagSet, StopsAtTheFirstNonFlagOrDoubleHyphen)
{
    // The first argument is no flag, so base-url after it is not parsed and all three arguments
    // are left over.
    auto stray = parse({"stray", "--base-url", "x"});
    EXPECT_EQ(stray.text, "");
    EXPECT_EQ(stray.rest, (std::vector<std::string>{"stray", "--base-url", "x"}));
    // The double hyphen itself is dropped from the leftovers, unlike a stray argument, which is
    // kept.
    auto dashed = parse({"--relaunch", "--", "--base-url", "x"});
    EXPECT_TRUE(dashed.flag);
    EXPECT_EQ(dashed.text, "");
    EXPECT_EQ(dashed.rest, (std::vector<std::string>{"--base-url", "x"}));
    EXPECT_EQ(parse({"-", "--relaunch"}).rest.size(), 2u);
}

TEST(UpdaterFlagSet, ReportsErrorsWithTheUsageListing)
{
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--nope"}, "flag provided but not defined: -nope"},
        {{"--base-url"}, "flag needs an argument: -base-url"},
        {{"--relaunch=maybe"}, "invalid boolean value \"maybe\" for -relaunch: parse error"},
        {{"--wait-timeout", "soon"}, "invalid value \"soon\" for flag -wait-timeout: parse error"},
        {{"---x"}, "bad flag syntax: ---x"},
        {{"-h"}, "flag: help requested"},
        {{"--help"}, "flag: help requested"},
        {{"--wait-pid", "0"}, "invalid value \"0\" for flag -wait-pid: 无效进程 ID: 0"},
        {{"--wait-pid", "-4"}, "invalid value \"-4\" for flag -wait-pid: 无效进程 ID: -4"},
        {{"--wait-pid", "abc"}, "invalid value \"abc\" for flag -wait-pid: 无效进程 ID: abc"},
    };
    // Help requests go through the same checks as real errors, since both return an error and
    // print the listing. The default of two minutes must appear as 2m0s, the form formatDuration
    // gives it.
    for (const auto& [args, message] : cases) {
        auto p = parse(args);
        // Messages name the flag with a single hyphen even when two were typed.
        EXPECT_EQ(p.error, message);
        EXPECT_NE(p.stderrText.find("Usage of check:\n"), std::string::npos);
        EXPECT_NE(p.stderrText.find("  -wait-timeout duration\n    \t等待应用退出超时 (default 2m0s)\n"),
                  std::string::npos)
            << p.stderrText;
    }
    // A leading space, a plus sign and trailing letters are tolerated and leave 12, whereas "abc"
    // above has no digits and is refused.
    EXPECT_EQ(parse({"--wait-pid", " +12abc"}).pids.values(), (std::vector<int64_t>{12}));
}

TEST(UpdaterDuration, ReadsAndPrintsTheUsualUnits)
{
    const std::vector<std::pair<std::string, Duration>> good = {
        {"0", Duration(0)},
        {"90s", std::chrono::seconds(90)},
        {"1h30m", std::chrono::minutes(90)},
        {"1.5s", std::chrono::milliseconds(1500)},
        {"-2m", -std::chrono::minutes(2)},
        {"300ms", std::chrono::milliseconds(300)},
        {"2us", std::chrono::microseconds(2)},
    };
    for (const auto& [text, want] : good) {
        Duration d{};
        std::string err;
        ASSERT_TRUE(parseDuration(text, d, err)) << text;
        EXPECT_EQ(d, want) << text;
    }
    // These fail for different reasons: "5" has no unit, "1x" an unknown one, "h" and ".s" have no
    // digits, "1h-2m" has a sign inside, and the last exceeds what int64 nanoseconds can hold.
    for (const char* bad : {"", "5", "1x", "h", "1h-2m", ".s", "9999999999h"}) {
        Duration d{};
        std::string err;
        EXPECT_FALSE(parseDuration(bad, d, err)) << bad;
    }
    // Zero seconds stay in the text, while trailing zeros of a fraction are dropped.
    EXPECT_EQ(formatDuration(std::chrono::minutes(30)), "30m0s");
    EXPECT_EQ(formatDuration(std::chrono::minutes(90)), "1h30m0s");
    EXPECT_EQ(formatDuration(std::chrono::milliseconds(1500)), "1.5s");
    EXPECT_EQ(formatDuration(std::chrono::milliseconds(250)), "250ms");
}

}  // namespace
}  // namespace cli
