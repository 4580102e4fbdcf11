#pragma once

#include <string>

#include "update/deadline.h"
#include "update/error.h"
#include "update/manifest.h"
#include "update/state.h"

namespace update {

// Journal stages and error codes.
inline constexpr const char* kStageExtracting = "extracting";
inline constexpr const char* kStageFailed = "failed";
inline constexpr const char* kStageDeactivating = "deactivating";
inline constexpr const char* kStageActivated = "activated";
inline constexpr const char* kStageCommitted = "committed";
inline constexpr const char* kStageRollingBack = "rolling_back";
inline constexpr const char* kStageRolledBack = "rolled_back";
inline constexpr const char* kCodeExtractFailed = "extract_failed";
inline constexpr const char* kCodeHealthCheckFailed = "health_check_failed";
inline constexpr const char* kCodeInterrupted = "interrupted";

// Changes what is installed for one component, always under the install root's lock.
class Installer final {
public:
    std::string InstallRoot;
    std::string TargetPath;

    [[nodiscard]] Error Install(const Deadline& deadline, const Manifest& manifest, const std::string& archivePath,
                                const Artifact& artifact) const;
    [[nodiscard]] Error Rollback() const;
    [[nodiscard]] Error InitializeExisting(const std::string& releaseID, const std::string& productVersion,
                                           const std::string& rollbackPolicy,
                                           const std::string& activationMode) const;
    [[nodiscard]] Result<State> Status() const;

    [[nodiscard]] std::string versionsDir() const;
    [[nodiscard]] std::string stagingDir(const std::string& releaseID) const;
    [[nodiscard]] std::string rollbackDir(const std::string& releaseID) const;
    [[nodiscard]] std::string rollbackPayloadPath(const std::string& releaseID) const;

private:
    [[nodiscard]] Error activateReplacement(const Manifest& manifest, const std::string& staging, const State& current,
                                            const Artifact& artifact) const;
    [[nodiscard]] Error rollbackReplacement(const std::string& inPlace, const std::string& restore) const;
    [[nodiscard]] Error recordJournal(const std::string& releaseID, const char* stage,
                                      const std::string& errorCode = {}) const;
    // Puts back what an earlier run left half-done when it was killed; runs under the lock.
    [[nodiscard]] Error recoverInterrupted() const;
};

// Deletes and recreates a folder that must lie strictly inside parent.
[[nodiscard]] Error replaceManagedDir(const std::string& dir, const std::string& parent);
[[nodiscard]] Error removeAll(const std::string& path);
[[nodiscard]] bool pathExists(const std::string& path);  // without following a final link

}  // namespace update
