#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "update/error.h"
#include "update/json_util.h"
#include "update/timestamp.h"

namespace update {

inline constexpr const char* kStateFile = "state.json";
inline constexpr const char* kJournalFile = "journal.json";
inline constexpr const char* kLockFile = "update.lock";

struct State final {
    int64_t SchemaVersion = 1;
    std::string ActiveReleaseID;
    std::string PreviousReleaseID;
    std::string ProductVersion;
    std::string PreviousProductVersion;
    std::string RollbackPolicy;
    std::string PreviousRollbackPolicy;
    std::string ActivationMode;
    Timestamp UpdatedAt;

    [[nodiscard]] json::Ordered toJson() const;
};

struct Journal final {
    int64_t SchemaVersion = 1;
    std::string ReleaseID;
    std::string Stage;
    std::string ErrorCode;
    Timestamp UpdatedAt;

    [[nodiscard]] json::Ordered toJson() const;
};

// A missing file reads as a fresh state; reading never creates anything. A file that holds no
// state (not JSON, wrong members, broken pointers) is moved aside as
// "state.corrupt-<yyyyMMdd-HHmmss>.json", reported on standard error, and reads as fresh.
[[nodiscard]] Result<State> readState(const std::string& root);
[[nodiscard]] Error writeState(const std::string& root, State state);
[[nodiscard]] Error writeJournal(const std::string& root, Journal record);
// The last record, for recovery after an interrupted change; a missing file reads as none.
[[nodiscard]] Result<Journal> readJournal(const std::string& root);

// Writes path.tmp, flushes it to stable storage and renames it over the path, so readers
// see either the old or the new file whole.
[[nodiscard]] Error writeFileAtomic(const std::string& path, std::string_view bytes, mode_t perm);
// Reads a whole file; errors carry the operating system's reason.
[[nodiscard]] Result<std::string> readFile(const std::string& path);
[[nodiscard]] Error makeDirs(const std::string& path, mode_t mode);

// Whether a process with this id exists (one of another user counts as alive).
[[nodiscard]] Result<bool> processAlive(int64_t pid);

// The held update lock of one install root; releasing deletes the lock file.
class updateLock final {
public:
    updateLock() = default;
    explicit updateLock(std::string path) : path_(std::move(path)) {}
    updateLock(const updateLock&) = delete;
    updateLock& operator=(const updateLock&) = delete;
    updateLock(updateLock&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
    updateLock& operator=(updateLock&& other) noexcept;
    ~updateLock() { Release(); }

    void Release();
    [[nodiscard]] const std::string& path() const { return path_; }

private:
    std::string path_;
};

[[nodiscard]] Result<bool> isStaleUpdateLock(const std::string& path);
[[nodiscard]] Error acquireUpdateLock(const std::string& root, updateLock& out);

}  // namespace update
