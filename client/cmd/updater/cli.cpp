/*
 * Runs one updater subcommand: the first argument picks it, a FlagSet of its own parses the rest,
 * and the update library does the work. check and apply share one path, which picks the root
 * certificates, fills a Service and prints its result as JSON. Errors are returned rather than
 * printed, and an empty Error means success, which is why each parse result is tested and passed
 * straight on. init, sign and rollback write nothing to the output stream here.
 */
#include "cli.h"

#include <cctype>
#include <limits>

#include "update/installer.h"
#include "update/json_util.h"
#include "update/paths.h"
#include "update/service.h"
#include "update/signature.h"
#include "update/state.h"

namespace cli {

// Takes the value of one wait-pid flag and adds it to the list, so repeated flags add up and
// duplicates stay. Returns an empty string when the value is accepted, otherwise the message to
// show, with the list unchanged.
std::string pidList::set(const std::string& text)
{
    size_t i = 0;
    // The cast matters because isspace is undefined for a negative char, which a byte of UTF-8
    // text can be.
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        // A minus sign is read and remembered, not refused here, so that the one check at the end
        // gives the same message for every bad value.
        negative = text[i] == '-';
        ++i;
    }
    const size_t digitsStart = i;
    uint64_t value = 0;
    bool overflow = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        const auto d = static_cast<uint64_t>(text[i] - '0');
        // Tests before multiplying whether value * 10 + d would pass the int64 maximum,
        // 9223372036854775807. With value 922337203685477580, a digit 7 just fits, while a digit 8
        // lowers the bound to 922337203685477579 and sets the flag.
        if (value > (static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) - d) / 10) {
            overflow = true;
        }
        // After an overflow the unsigned value may wrap, which is well defined; the flag stays set
        // and the number is refused below.
        value = value * 10 + d;
        ++i;
    }
    // Refuses text without digits, such as an empty string or a lone sign, as well as 0 and
    // negative numbers. Reading stopped at the first character that is not a digit, and what
    // follows it is not looked at.
    if (i == digitsStart || overflow || negative || value == 0) {
        return "无效进程 ID: " + text;
    }
    // The cast is exact, since larger values were refused above.
    pids_.push_back(static_cast<int64_t>(value));
    return {};
}

// Two ids come out as "[12 34]", an empty list as "[]".
std::string pidList::string() const
{
    std::string s = "[";
    for (size_t i = 0; i < pids_.size(); ++i) {
        if (i > 0) {
            s += " ";
        }
        s += std::to_string(pids_[i]);
    }
    return s + "]";
}

namespace {

void printJson(std::ostream& out, const update::json::Ordered& value)
{
    out << update::json::dumpIndented(value) << "\n";
}

}  // namespace

update::Error runOnline(bool apply, const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    FlagSet fs(apply ? "apply" : "check");
    // These stay in scope past Parse, which fills them through the pointers registered below.
    std::string baseURL, channel, component, currentVersion, installRoot, targetPath, targetOS, targetArch, rootCA;
    Duration timeout{}, waitTimeout{};
    bool relaunch = false;
    pidList waitPIDs;
    fs.String("base-url", &baseURL, "", "发布静态文件根 URL");
    fs.String("channel", &channel, "stable", "发布通道");
    fs.String("component", &component, "", "独立更新组件名称");
    fs.String("current-version", &currentVersion, "", "当前产品版本");
    fs.String("install-root", &installRoot, "", "绝对安装状态目录");
    fs.String("target-path", &targetPath, "", "replace_target 模式的系统安装目标");
    fs.String("target-os", &targetOS, "", "覆盖运行平台（仅测试/诊断）");
    fs.String("target-arch", &targetArch, "", "覆盖运行架构（仅测试/诊断）");
    fs.String("root-ca-file", &rootCA, "", "覆盖内置 System Root CA（仅测试/受控迁移）");
    fs.DurationFlag("timeout", &timeout, std::chrono::minutes(30), "更新总超时");
    fs.Var("wait-pid", &waitPIDs, "安装前等待退出的进程 ID，可重复");
    fs.DurationFlag("wait-timeout", &waitTimeout, std::chrono::minutes(2), "等待应用退出超时");
    fs.Bool("relaunch", &relaunch, false, "安装成功后重启应用");
    if (auto e = fs.Parse(args, err)) {
        return e;
    }
    // Loaded even when a root file is given, so a failure here ends the command in either case.
    auto builtIn = update::SystemRootPool();
    if (!builtIn.ok()) {
        return builtIn.error();
    }
    update::TrustPoolPtr roots = builtIn.value();
    // A root file replaces the built-in pool and does not add to it; a value that is empty or only
    // spaces keeps the built-in one.
    if (!update::isBlank(rootCA)) {
        auto pem = update::readFile(rootCA);
        if (!pem.ok()) {
            return update::wrap("读取 System Root CA", pem.error());
        }
        roots = update::poolFromPem(pem.value());
        // Text without a usable certificate gives an empty pool. Stopping here names the file as
        // the cause, instead of letting a later check fail against no roots.
        if (roots->roots.empty()) {
            return update::Error("System Root CA 文件无效");
        }
    }
    update::Service service;
    service.BaseURL = baseURL;
    service.Channel = channel;
    service.ComponentName = component;
    service.CurrentVersion = currentVersion;
    service.UpdaterVersion = updaterVersion;
    service.InstallRoot = installRoot;
    service.TargetPath = targetPath;
    service.Roots = roots;
    service.TargetOS = targetOS;
    service.TargetArch = targetArch;
    service.WaitPIDs = waitPIDs.values();
    service.WaitTimeout = waitTimeout;
    service.Relaunch = relaunch;
    // The clock starts after the flags and certificates are read, and one deadline covers the
    // whole check or apply; the wait for processes has its own timeout.
    const auto deadline = update::Deadline::after(timeout);
    auto result = apply ? service.Apply(deadline) : service.Check(deadline);
    if (!result.ok()) {
        return result.error();
    }
    // A run that finds nothing newer is a success as well, so its result is printed too.
    printJson(out, result.value().toJson());
    return {};
}

update::Error run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.empty()) {
        return update::Error("用法: updater <check|apply|init|status|rollback|sign|version>");
    }
    const std::string& command = args[0];
    // Stepping past the first argument is valid only because the empty case has returned above.
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "check" || command == "apply") {
        return runOnline(command == "apply", rest, out, err);
    }
    if (command == "init") {
        FlagSet fs("init");
        std::string installRoot, targetPath, releaseID, productVersion, rollbackPolicy, activationMode;
        fs.String("install-root", &installRoot, "", "绝对安装状态目录");
        fs.String("target-path", &targetPath, "", "replace_target 模式的系统安装目标");
        fs.String("release-id", &releaseID, "", "初始 release ID");
        fs.String("product-version", &productVersion, "", "初始产品版本");
        fs.String("rollback-policy", &rollbackPolicy, "allowed", "回滚策略");
        fs.String("activation-mode", &activationMode, "replace_target", "激活模式");
        if (auto e = fs.Parse(rest, err)) {
            return e;
        }
        const update::Installer installer{installRoot, targetPath};
        // Whatever Installer reports becomes the command's own result, without added text.
        return installer.InitializeExisting(releaseID, productVersion, rollbackPolicy, activationMode);
    }
    if (command == "sign") {
        FlagSet fs("sign");
        std::string key, chain, manifest, signature;
        fs.String("private-key", &key, "", "P-256 Release Leaf 私钥 PEM");
        fs.String("certificate-chain", &chain, "", "Release Leaf 到 Platform CA 的 PEM 证书链");
        fs.String("manifest", &manifest, "", "发布清单");
        fs.String("signature", &signature, "", "输出 detached 签名");
        if (auto e = fs.Parse(rest, err)) {
            return e;
        }
        return update::SignManifestFile(key, chain, manifest, signature);
    }
    if (command == "status") {
        FlagSet fs("status");
        std::string installRoot;
        fs.String("install-root", &installRoot, "", "绝对安装状态目录");
        if (auto e = fs.Parse(rest, err)) {
            return e;
        }
        // status registers no target-path flag, so the installer gets an empty target.
        const update::Installer installer{installRoot, ""};
        auto state = installer.Status();
        if (!state.ok()) {
            return state.error();
        }
        printJson(out, state.value().toJson());
        return {};
    }
    if (command == "rollback") {
        FlagSet fs("rollback");
        std::string installRoot, targetPath;
        fs.String("install-root", &installRoot, "", "绝对安装状态目录");
        fs.String("target-path", &targetPath, "", "replace_target 模式的系统安装目标");
        if (auto e = fs.Parse(rest, err)) {
            return e;
        }
        const update::Installer installer{installRoot, targetPath};
        return installer.Rollback();
    }
    if (command == "version") {
        // Arguments after version are ignored, since no FlagSet parses them.
        out << "Vantrel Updater v" << updaterVersion << "\n";
        return {};
    }
    // Names are compared exactly, so "Check" or "-h" ends here.
    return update::Error("未知命令: " + command);
}

}  // namespace cli
