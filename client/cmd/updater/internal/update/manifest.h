#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "update/error.h"
#include "update/json_util.h"
#include "update/timestamp.h"

namespace update {

inline constexpr const char* kPolicyAllowed = "allowed";
inline constexpr const char* kPolicyForbidden = "forbidden";
inline constexpr const char* kPolicyRequiresBackup = "requires_backup";
inline constexpr const char* kModeVersioned = "versioned";
inline constexpr const char* kModeReplaceTarget = "replace_target";
inline constexpr const char* kPurposeUpdate = "update";
inline constexpr const char* kPurposeInstaller = "installer";

struct HealthCheck final {
    std::string Executable;
    std::vector<std::string> Args;
    int64_t TimeoutSeconds = 0;

    [[nodiscard]] Error Validate() const;
};

struct Artifact final {
    std::string Component;
    std::string Purpose;
    std::string OS;
    std::string Arch;
    std::string PackageType;
    std::string URL;
    std::string SHA256;
    int64_t Size = 0;
    int64_t UnpackedSize = 0;
    std::string PayloadPath;
    std::string LaunchPath;
    std::optional<HealthCheck> Health;

    [[nodiscard]] Error Validate() const;
    [[nodiscard]] json::Ordered toJson() const;
};

struct Component final {
    std::string Name;
    std::string Version;
};

struct Manifest final {
    int64_t SchemaVersion = 0;
    std::string ReleaseID;
    std::string ProductVersion;
    std::string Channel;
    Timestamp PublishedAt;
    std::string MinUpdaterVersion;
    std::string RollbackPolicy;
    std::string ActivationMode;
    std::vector<Component> Components;
    std::vector<Artifact> Artifacts;
    std::string ReleaseNotes;

    [[nodiscard]] Error Validate() const;
    [[nodiscard]] Result<Artifact> ArtifactForPurpose(const std::string& component, const std::string& os,
                                                      const std::string& arch, const std::string& purpose) const;
    [[nodiscard]] Result<Artifact> ArtifactFor(const std::string& component, const std::string& os,
                                               const std::string& arch) const
    {
        return ArtifactForPurpose(component, os, arch, kPurposeUpdate);
    }
    [[nodiscard]] Result<std::string> ComponentVersion(const std::string& name) const;
    [[nodiscard]] json::Ordered toJson() const;
};

// Exactly one JSON object, unknown keys refused at every level, then validated.
[[nodiscard]] Result<Manifest> ParseManifest(std::string_view bytes);

// The running build's names in the release layout.
[[nodiscard]] std::string runningOS();
[[nodiscard]] std::string runningArch();

}  // namespace update
