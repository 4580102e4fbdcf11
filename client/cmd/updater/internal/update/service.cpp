/*
 * Checks a release server for a newer signed version of one component and installs it. Check
 * validates the settings, follows the channel's version pointer to a manifest, verifies the
 * manifest's signature before parsing it and compares versions. Apply runs Check first, then
 * downloads, waits for the named processes, installs and, if asked, relaunches, with a rollback
 * when the relaunch fails. The Service methods are const and keep no result between calls, so a
 * new Apply repeats the whole check.
 */
#include "update/service.h"

#include <thread>
#include <unistd.h>

#include "update/paths.h"
#include "update/process.h"
#include "update/url.h"
#include "update/version.h"

namespace update {

// The artifact key is present even when available is false; it then holds a default Artifact with
// empty fields.
json::Ordered CheckResult::toJson() const
{
    json::Ordered j;
    j["available"] = Available;
    j["manifest"] = manifest.toJson();
    j["artifact"] = artifact.toJson();
    return j;
}

std::string Service::os() const
{
    return TargetOS.empty() ? runningOS() : TargetOS;
}

std::string Service::arch() const
{
    return TargetArch.empty() ? runningArch() : TargetArch;
}

Downloader Service::downloader() const
{
    return downloaderOverride ? *downloaderOverride : Downloader::NewDownloader();
}

namespace {

// Drops outer white space first and trailing slashes second, so " x// " becomes "x".
std::string trimmedBase(const std::string& base)
{
    std::string b = trimSpace(base);
    while (!b.empty() && b.back() == '/') {
        b.pop_back();
    }
    return b;
}

}  // namespace

// Runs before any network access, and the first bad setting decides the message. Both versions
// must parse here because Check later compares them with values from the manifest.
Error Service::validate() const
{
    std::string parseError;
    const auto u = parseUrl(trimmedBase(BaseURL), parseError);
    if (!u || (u->scheme != "https" && u->scheme != "file")) {
        return Error("发布地址只允许 HTTPS 或 file");
    }
    if (!isIdentifier(Channel)) {
        return Error("发布通道格式无效");
    }
    if (!isIdentifier(ComponentName)) {
        return Error("更新组件格式无效");
    }
    if (auto v = parseVersion(CurrentVersion); !v.ok()) {
        return wrap("当前产品版本无效", v.error());
    }
    if (auto v = parseVersion(UpdaterVersion); !v.ok()) {
        return wrap("当前 updater 版本无效", v.error());
    }
    if (!Roots) {
        return Error("发布信任根无效");
    }
    if (InstallRoot.empty() || !InstallRoot.starts_with("/")) {
        return Error("安装根目录必须是绝对路径");
    }
    return {};
}

// Each segment is escaped on its own, so a slash inside one cannot add a path level: "a b" and
// "x/y" give /a%20b/x%2Fy after the base.
std::string Service::metadataURL(const std::vector<std::string>& segments) const
{
    std::string url = BaseURL;
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    for (const auto& s : segments) {
        url += "/" + escapePathSegment(s);
    }
    return url;
}

Result<CheckResult> Service::Check(const Deadline& deadline) const
{
    if (auto err = validate()) {
        return err;
    }
    const Downloader dl = downloader();
    // The pointer is a short text that holds just a release id, hence the limit of 1024 bytes. It
    // carries no signature, so it is checked as an identifier before it goes into a URL and
    // compared with the signed manifest further down.
    auto pointer = dl.ReadSmall(deadline, metadataURL({Channel, "version"}), 1024);
    if (!pointer.ok()) {
        return pointer.error();
    }
    const std::string releaseID = trimSpace(pointer.value());
    if (!isIdentifier(releaseID)) {
        return Error("远端 version 指针无效");
    }
    // For channel testing, release r2 and linux/amd64 the path is
    // testing/r2/linux-amd64/release-manifest.json. Signature and chain sit beside it under added
    // suffixes.
    const std::string manifestURL =
        metadataURL({Channel, releaseID, os() + "-" + arch(), "release-manifest.json"});
    auto manifestBytes = dl.ReadSmall(deadline, manifestURL, kMaxMetadataBytes);
    if (!manifestBytes.ok()) {
        return manifestBytes.error();
    }
    auto signature = dl.ReadSmall(deadline, manifestURL + ".sig", 4096);
    if (!signature.ok()) {
        return signature.error();
    }
    auto chain = dl.ReadSmall(deadline, manifestURL + ".chain.pem", kMaxMetadataBytes);
    if (!chain.ok()) {
        return chain.error();
    }
    // Must come before ParseManifest, so that the parser sees only bytes whose signature was
    // verified. The zero Timestamp checks the certificates against the current time.
    if (auto err = VerifyManifestSignature(Roots.get(), os(), manifestBytes.value(), signature.value(), chain.value(),
                                           Timestamp{})) {
        return err;
    }
    auto parsed = ParseManifest(manifestBytes.value());
    if (!parsed.ok()) {
        return parsed.error();
    }
    CheckResult result;
    result.manifest = std::move(parsed.value());
    const Manifest& m = result.manifest;
    // A correctly signed manifest can still belong to another release or channel, so its signed
    // ids must match what was asked for.
    if (m.ReleaseID != releaseID || m.Channel != Channel) {
        return Error("发布清单与 version 指针或通道不一致");
    }
    auto minUpdater = CompareVersions(UpdaterVersion, m.MinUpdaterVersion);
    if (!minUpdater.ok()) {
        return wrap("比较 updater 版本", minUpdater.error());
    }
    // With updater 1.0.0 and a minimum of 1.0.1 the comparison is below zero and the check stops,
    // whether or not the product has an update.
    if (minUpdater.value() < 0) {
        return Error(format("需要 updater %s 或更高版本", m.MinUpdaterVersion.c_str()));
    }
    auto componentVersion = m.ComponentVersion(ComponentName);
    if (!componentVersion.ok()) {
        return componentVersion.error();
    }
    auto order = CompareVersions(CurrentVersion, componentVersion.value());
    if (!order.ok()) {
        return wrap("比较产品版本", order.error());
    }
    // Only a strictly newer version counts. With 1.2.0 published, a current 1.1.0 gives true,
    // while 1.2.0 and 1.3.0 give false. The artifact is looked up only when this is true, so a
    // manifest without one for this platform is an error only then.
    result.Available = order.value() < 0;
    if (result.Available) {
        auto artifact = m.ArtifactFor(ComponentName, os(), arch());
        if (!artifact.ok()) {
            return artifact.error();
        }
        result.artifact = artifact.value();
    }
    return result;
}

// Returns the Check result as it is both when the check failed and when nothing newer exists, so a
// caller must read Available to learn whether an installation took place.
Result<CheckResult> Service::Apply(const Deadline& deadline) const
{
    auto checked = Check(deadline);
    if (!checked.ok() || !checked.value().Available) {
        return checked;
    }
    const CheckResult& result = checked.value();
    const std::string dir = joinPath(joinPath(InstallRoot, "downloads"), result.manifest.ReleaseID);
    if (auto err = makeDirs(dir, 0700)) {
        return wrap("创建制品下载目录", err);
    }
    // Dots become dashes, so a tar.gz package is saved as product.tar-gz.
    std::string type = result.artifact.PackageType;
    for (char& c : type) {
        c = c == '.' ? '-' : c;
    }
    const std::string archive = joinPath(dir, "product." + type);
    // The download comes before the wait, so the application can keep running during the transfer.
    // The installation must come after it, when the named processes have gone.
    if (auto err = downloader().DownloadArtifact(deadline, archive, result.artifact)) {
        return err;
    }
    if (auto err = waitForProcesses(deadline, WaitPIDs, WaitTimeout)) {
        return err;
    }
    const Installer installer{InstallRoot, TargetPath};
    if (auto err = installer.Install(deadline, result.manifest, archive, result.artifact)) {
        return err;
    }
    if (Relaunch) {
        // A failed start undoes the installation and then tries to start what the rollback
        // restored. That second start is best effort and its result is dropped; the caller still
        // gets the first launch error.
        if (auto launch = launchInstalledTarget(TargetPath, result.artifact.LaunchPath)) {
            if (auto rollback = installer.Rollback()) {
                return Error("重启新版本失败且自动回滚失败: launch=" + launch.text() + " rollback=" + rollback.text());
            }
            (void)launchInstalledTarget(TargetPath, result.artifact.LaunchPath);
            return wrap("重启新版本失败，已自动回滚", launch);
        }
    }
    return checked;
}

// Polls until none of the pids is alive. The wait ends at the limit or the caller's deadline,
// whichever is earlier; a limit of zero or less means two minutes.
Error waitForProcesses(const Deadline& deadline, const std::vector<int64_t>& pids, std::chrono::nanoseconds limit)
{
    if (pids.empty()) {
        return {};
    }
    if (limit <= std::chrono::nanoseconds(0)) {
        limit = std::chrono::minutes(2);
    }
    Deadline end = Deadline::after(limit);
    if (deadline.at < end.at) {
        end = deadline;
    }
    const int64_t self = ::getpid();
    auto next = Clock::now();
    for (;;) {
        bool anyAlive = false;
        for (const int64_t pid : pids) {
            // Waiting for this process itself could not succeed, and zero or a negative number
            // does not name a single process.
            if (pid <= 0 || pid == self) {
                continue;
            }
            auto alive = processAlive(pid);
            if (!alive.ok()) {
                return Error(format("检查进程 %lld: ", static_cast<long long>(pid)) + alive.error().text());
            }
            if (alive.value()) {
                anyAlive = true;
                break;
            }
        }
        if (!anyAlive) {
            return {};
        }
        // Counts from the previous tick, not from now, so time spent on probing does not stretch
        // the interval. When the next tick would reach the end, the rest is slept out and the wait
        // fails: a limit of 300 ms gives probes at about 0 and 250 ms.
        next += std::chrono::milliseconds(250);
        if (next >= end.at) {
            std::this_thread::sleep_until(end.at);
            return Error("等待应用进程退出超时");
        }
        std::this_thread::sleep_until(next);
    }
}

// Joins the launch path to the target and refuses one that leaves it. Cleaning comes first so that
// hidden climbs show: a/../../x becomes ../x and is refused, while bin//run becomes bin/run. An
// empty path or "." gives the target itself.
Result<std::string> launchTargetPath(const std::string& targetPath, const std::string& launchPath)
{
    const std::string target = cleanPath(targetPath);
    const std::string launch = cleanPath(launchPath);
    if (launch == ".") {
        return target;
    }
    if (launch.starts_with("/") || launch == ".." || launch.starts_with("../")) {
        return Error("重启程序路径越出安装目标");
    }
    const std::string joined = joinPath(target, launch);
    if (!filepathHasPrefix(joined, target)) {
        return Error("重启程序路径越出安装目标");
    }
    return joined;
}

Error launchInstalledTarget(const std::string& targetPath, const std::string& launchPath)
{
    auto program = launchTargetPath(targetPath, launchPath);
    if (!program.ok()) {
        return program.error();
    }
    // With "." the target is something to open, not to execute, so the system opener receives it
    // as its argument. A path to a program inside the target is started directly, without
    // arguments.
    Error started = launchPath == "." ? startDetached(systemOpener(), {program.value()})
                                      : startDetached(program.value(), {});
    if (started) {
        return wrap("重启应用", started);
    }
    return {};
}

}  // namespace update
