#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "update/deadline.h"
#include "update/download.h"
#include "update/error.h"
#include "update/installer.h"
#include "update/manifest.h"
#include "update/signature.h"

namespace update {

struct CheckResult final {
    bool Available = false;
    Manifest manifest;
    Artifact artifact;

    [[nodiscard]] json::Ordered toJson() const;
};

// The two online operations for one component of one installation.
class Service final {
public:
    std::string BaseURL;
    std::string Channel;
    std::string ComponentName;
    std::string CurrentVersion;
    std::string UpdaterVersion;
    std::string InstallRoot;
    std::string TargetPath;
    TrustPoolPtr Roots;
    std::string TargetOS;
    std::string TargetArch;
    std::vector<int64_t> WaitPIDs;
    std::chrono::nanoseconds WaitTimeout{0};
    bool Relaunch = false;
    // Tests hand in a client that trusts their server; empty means NewDownloader.
    std::optional<Downloader> downloaderOverride;

    [[nodiscard]] Result<CheckResult> Check(const Deadline& deadline) const;
    [[nodiscard]] Result<CheckResult> Apply(const Deadline& deadline) const;
    [[nodiscard]] Error validate() const;
    [[nodiscard]] std::string metadataURL(const std::vector<std::string>& segments) const;

private:
    [[nodiscard]] Downloader downloader() const;
    [[nodiscard]] std::string os() const;
    [[nodiscard]] std::string arch() const;
};

[[nodiscard]] Error waitForProcesses(const Deadline& deadline, const std::vector<int64_t>& pids,
                                     std::chrono::nanoseconds limit);
[[nodiscard]] Result<std::string> launchTargetPath(const std::string& targetPath, const std::string& launchPath);
[[nodiscard]] Error launchInstalledTarget(const std::string& targetPath, const std::string& launchPath);
// The program that opens a target whose launch path is "." (an application bundle).
[[nodiscard]] std::string systemOpener();

}  // namespace update
