#include "update/manifest.h"

#include <gtest/gtest.h>

#include "testing/release_fixture.h"

namespace update {
namespace {

using nlohmann::ordered_json;
using updater_testing::baseManifest;

ordered_json validManifest()
{
    auto m = baseManifest("r2", "stable", "deskui", "1.2.0");
    m["artifacts"][0]["sha256"] = std::string(64, 'a');
    return m;
}

std::string parseError(const ordered_json& m)
{
    auto r = ParseManifest(m.dump());
    return r.ok() ? std::string("ok") : r.error().text();
}

TEST(UpdaterParseManifest, ReadsAndWritesBackInTableOrder)
{
    auto m = validManifest();
    m["published_at"] = "2024-05-01T10:00:00.120+08:00";
    m["release_notes"] = "fixes <b> & more";
    auto r = ParseManifest(m.dump() + " \n\t\n");
    ASSERT_TRUE(r.ok()) << r.error().text();
    const std::string out = json::dumpIndented(r.value().toJson());
    EXPECT_NE(out.find("\"published_at\": \"2024-05-01T10:00:00.12+08:00\""), std::string::npos) << out;
    EXPECT_NE(out.find("fixes \\u003cb\\u003e \\u0026 more"), std::string::npos) << out;
    EXPECT_LT(out.find("\"schema_version\""), out.find("\"release_id\""));
    EXPECT_LT(out.find("\"components\""), out.find("\"artifacts\""));
    EXPECT_LT(out.find("\"size\""), out.find("\"unpacked_size\""));
    EXPECT_EQ(out.find("\"args\""), std::string::npos);
}

TEST(UpdaterParseManifest, IsStrictAboutKeysTypesAndTrailingContent)
{
    auto top = validManifest();
    top["extra"] = 1;
    EXPECT_TRUE(parseError(top).starts_with("解析发布清单: "));
    auto inArtifact = validManifest();
    inArtifact["artifacts"][0]["mode"] = "x";
    EXPECT_TRUE(parseError(inArtifact).starts_with("解析发布清单: "));
    auto inCheck = validManifest();
    inCheck["artifacts"][0]["health_check"]["env"] = "x";
    EXPECT_TRUE(parseError(inCheck).starts_with("解析发布清单: "));
    auto wrongType = validManifest();
    wrongType["artifacts"][0]["size"] = "12";
    EXPECT_TRUE(parseError(wrongType).starts_with("解析发布清单: "));
    auto fractional = validManifest();
    fractional["schema_version"] = 1.0;
    EXPECT_TRUE(parseError(fractional).starts_with("解析发布清单: "));

    const std::string bytes = validManifest().dump();
    EXPECT_EQ(ParseManifest(bytes + "{}").error().text(), "发布清单包含多余内容");
    EXPECT_EQ(ParseManifest(bytes + " x").error().text(), "发布清单包含多余内容");
    EXPECT_TRUE(ParseManifest("{\"schema_version\":").error().text().starts_with("解析发布清单: "));
}

TEST(UpdaterManifestValidate, FirstBrokenRuleDecides)
{
    struct Case {
        std::function<void(ordered_json&)> change;
        std::string message;
    };
    const std::vector<Case> cases = {
        {[](auto& m) { m["schema_version"] = 2; }, "不支持的发布清单版本"},
        {[](auto& m) { m["release_id"] = std::string(129, 'r'); }, "release_id 格式无效"},
        {[](auto& m) { m["release_id"] = "-r"; }, "release_id 格式无效"},
        {[](auto& m) { m["channel"] = "  "; }, "产品版本或发布通道为空"},
        {[](auto& m) { m["published_at"] = "0001-01-01T00:00:00Z"; }, "发布时间或最低 updater 版本为空"},
        {[](auto& m) { m["rollback_policy"] = "Allowed"; }, "回滚策略无效"},
        {[](auto& m) { m["activation_mode"] = "copy"; }, "激活模式无效"},
        {[](auto& m) { m["artifacts"] = ordered_json::array(); }, "组件或制品列表为空"},
        {[](auto& m) { m["components"].push_back({{"name", " deskui "}, {"version", "1"}}); }, "组件重复: deskui"},
        {[](auto& m) { m["components"][0]["version"] = " "; }, "组件名称或版本为空"},
        {[](auto& m) { m["artifacts"][0]["component"] = "other"; }, "制品引用未知组件: other"},
        {[](auto& m) { m["artifacts"].push_back(m["artifacts"][0]); }, "组件平台制品重复: deskui/linux/amd64/update"},
        {[](auto& m) { m["artifacts"][0]["purpose"] = "full"; }, "制品用途必须是 update 或 installer"},
        {[](auto& m) { m["artifacts"][0]["arch"] = ""; }, "制品平台为空"},
        {[](auto& m) { m["artifacts"][0]["package_type"] = "rar"; }, "不支持的制品类型: rar"},
        {[](auto& m) { m["artifacts"][0]["url"] = "HTTPS://x"; }, "制品 URL 只允许 HTTPS 或 file"},
        {[](auto& m) { m["artifacts"][0]["url"] = "http://x"; }, "制品 URL 只允许 HTTPS 或 file"},
        {[](auto& m) { m["artifacts"][0]["size"] = 0; }, "制品 SHA-256 或大小无效"},
        {[](auto& m) { m["artifacts"][0]["sha256"] = "abc"; }, "制品 SHA-256 或大小无效"},
        {[](auto& m) { m["artifacts"][0]["package_type"] = "dmg"; }, "自动更新制品必须是 zip 或 tar.gz"},
        {[](auto& m) { m["artifacts"][0].erase("unpacked_size"); }, "自动更新制品缺少解包大小"},
        {[](auto& m) { m["artifacts"][0].erase("health_check"); }, "自动更新制品缺少健康检查"},
        {[](auto& m) { m["artifacts"][0]["health_check"]["timeout_seconds"] = 0; },
         "健康检查超时必须在 1 到 300 秒之间"},
        {[](auto& m) { m["artifacts"][0]["health_check"]["timeout_seconds"] = 301; },
         "健康检查超时必须在 1 到 300 秒之间"},
        {[](auto& m) { m["artifacts"][0]["health_check"]["executable"] = "../x"; },
         "健康检查程序必须是版本目录内的相对路径"},
        {[](auto& m) { m["artifacts"][0]["launch_path"] = "/bin/x"; }, "自动更新制品的 launch_path 无效"},
        {[](auto& m) { m["artifacts"][0]["launch_path"] = "a/../../x"; }, "自动更新制品的 launch_path 无效"},
    };
    for (const auto& c : cases) {
        auto m = validManifest();
        c.change(m);
        EXPECT_EQ(parseError(m), c.message) << m.dump();
    }
    for (const char* bad : {".", "", "/opt/x", "..", "../x", "a/../.."}) {
        auto m = validManifest();
        m["artifacts"][0]["payload_path"] = bad;
        EXPECT_EQ(parseError(m), "自动更新制品的 payload_path 无效") << bad;
    }
}

TEST(UpdaterManifestValidate, AcceptsTheBoundaryValues)
{
    std::vector<std::function<void(ordered_json&)>> accepted = {
        [](auto& m) { m["release_id"] = std::string(128, 'r'); },
        [](auto& m) { m["rollback_policy"] = "requires_backup"; },
        [](auto& m) { m["artifacts"][0]["sha256"] = std::string(64, 'A'); },
        [](auto& m) { m["artifacts"][0]["payload_path"] = "app/../payload"; },
        [](auto& m) { m["artifacts"][0]["launch_path"] = "."; },
        [](auto& m) { m["artifacts"][0].erase("launch_path"); },
        [](auto& m) { m["artifacts"][0]["health_check"]["timeout_seconds"] = 1; },
        [](auto& m) { m["artifacts"][0]["health_check"]["timeout_seconds"] = 300; },
        [](auto& m) {
            auto installer = m["artifacts"][0];
            installer["purpose"] = "installer";
            installer["package_type"] = "dmg";
            for (const char* k : {"unpacked_size", "payload_path", "launch_path", "health_check"}) {
                installer.erase(k);
            }
            m["artifacts"].push_back(installer);
        },
    };
    for (const auto& change : accepted) {
        auto m = validManifest();
        change(m);
        EXPECT_EQ(parseError(m), "ok") << m.dump();
    }
    auto installer = validManifest();
    installer["artifacts"][0]["purpose"] = "installer";
    EXPECT_EQ(parseError(installer), "安装器制品不能声明自动更新解包字段");
}

TEST(UpdaterManifest, SelectsOneArtifactAndComponentVersion)
{
    auto m = validManifest();
    auto other = m["artifacts"][0];
    other["arch"] = "arm64";
    m["artifacts"].push_back(other);
    auto parsed = ParseManifest(m.dump());
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed.value().ArtifactFor("deskui", "linux", "arm64").value().Arch, "arm64");
    EXPECT_EQ(parsed.value().ArtifactFor("deskui", "", "").value().Arch, runningArch());
    EXPECT_EQ(parsed.value().ArtifactFor("deskui", "darwin", "arm64").error().text(),
              "没有适用于 deskui 的 darwin/arm64 update 制品");
    EXPECT_EQ(parsed.value().ArtifactForPurpose("deskui", "linux", "amd64", "installer").error().text(),
              "没有适用于 deskui 的 linux/amd64 installer 制品");
    EXPECT_EQ(parsed.value().ComponentVersion("deskui").value(), "1.2.0");
    EXPECT_EQ(parsed.value().ComponentVersion("node_agent").error().text(), "清单不包含组件: node_agent");
}

}  // namespace
}  // namespace update
