#include "update/state.h"

#include <cerrno>
#include <ctime>
#include <iostream>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "update/paths.h"
#include "update/version.h"

namespace update {

json::Ordered State::toJson() const
{
    json::Ordered j;
    j["schema_version"] = SchemaVersion;
    auto opt = [&j](const char* key, const std::string& v) {
        if (!v.empty()) {
            j[key] = v;
        }
    };
    opt("active_release_id", ActiveReleaseID);
    opt("previous_release_id", PreviousReleaseID);
    opt("product_version", ProductVersion);
    opt("previous_product_version", PreviousProductVersion);
    opt("rollback_policy", RollbackPolicy);
    opt("previous_rollback_policy", PreviousRollbackPolicy);
    opt("activation_mode", ActivationMode);
    j["updated_at"] = UpdatedAt.rfc3339();
    return j;
}

json::Ordered Journal::toJson() const
{
    json::Ordered j;
    j["schema_version"] = SchemaVersion;
    j["release_id"] = ReleaseID;
    j["stage"] = Stage;
    if (!ErrorCode.empty()) {
        j["error_code"] = ErrorCode;
    }
    j["updated_at"] = UpdatedAt.rfc3339();
    return j;
}

namespace {

bool decodeText(const nlohmann::json& j, const char* key, std::string& out)
{
    return json::readString(j, key, out).empty();
}

bool decodeTime(const nlohmann::json& j, const char* key, Timestamp& out)
{
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) {
        return true;
    }
    if (!it->is_string()) {
        return false;
    }
    const auto t = Timestamp::parse(it->get<std::string>());
    if (!t) {
        return false;
    }
    out = *t;
    return true;
}

}  // namespace

namespace {

// A state file that is no state at all (not JSON, wrong members, broken pointers) is renamed
// beside itself as "state.corrupt-<yyyyMMdd-HHmmss>.json" (with "-2", "-3" ... when taken) and
// reported, and the root reads as fresh: App then has it initialised again. A state of another
// schema version is not garbage and stays where it is.
Result<State> setAsideCorruptState(const std::string& root, const std::string& reason)
{
    const std::string path = joinPath(root, kStateFile);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string kept;
    for (int n = 1; n < 1000; ++n) {
        const std::string name = std::string("state.corrupt-") + stamp + (n > 1 ? "-" + std::to_string(n) : "") + ".json";
        struct stat st {};
        if (::lstat(joinPath(root, name).c_str(), &st) != 0 && errno == ENOENT) {
            kept = joinPath(root, name);
            break;
        }
    }
    if (kept.empty() || ::rename(path.c_str(), kept.c_str()) != 0) {
        return Error("更新状态文件无效");
    }
    std::cerr << "更新状态文件无效（" << reason << "），已另存为 " << kept << "\n";
    return State{};
}

}  // namespace

Result<State> readState(const std::string& root)
{
    auto data = readFile(joinPath(root, kStateFile));
    if (!data.ok()) {
        if (data.error().isNotExist()) {
            return State{};
        }
        return wrap("读取更新状态", data.error());
    }
    State s;
    s.SchemaVersion = 0;
    try {
        const auto j = nlohmann::json::parse(data.value());
        if (!j.is_object() || !json::readInt(j, "schema_version", s.SchemaVersion).empty() ||
            !decodeText(j, "active_release_id", s.ActiveReleaseID) ||
            !decodeText(j, "previous_release_id", s.PreviousReleaseID) ||
            !decodeText(j, "product_version", s.ProductVersion) ||
            !decodeText(j, "previous_product_version", s.PreviousProductVersion) ||
            !decodeText(j, "rollback_policy", s.RollbackPolicy) ||
            !decodeText(j, "previous_rollback_policy", s.PreviousRollbackPolicy) ||
            !decodeText(j, "activation_mode", s.ActivationMode) || !decodeTime(j, "updated_at", s.UpdatedAt)) {
            return setAsideCorruptState(root, "成员无效");
        }
    } catch (const nlohmann::json::exception&) {
        return setAsideCorruptState(root, "不是 JSON");
    }
    if (s.SchemaVersion != 1) {
        return Error("更新状态文件无效");
    }
    if (!s.ActiveReleaseID.empty() && !isIdentifier(s.ActiveReleaseID)) {
        return setAsideCorruptState(root, "active release 指针无效");
    }
    if (!s.PreviousReleaseID.empty() && !isIdentifier(s.PreviousReleaseID)) {
        return setAsideCorruptState(root, "previous release 指针无效");
    }
    if (!s.ActivationMode.empty() && s.ActivationMode != "versioned" && s.ActivationMode != "replace_target") {
        return setAsideCorruptState(root, "更新激活模式无效");
    }
    return s;
}

Error writeState(const std::string& root, State state)
{
    state.SchemaVersion = 1;
    return writeFileAtomic(joinPath(root, kStateFile), json::dumpIndented(state.toJson()) + "\n", 0600);
}

Error writeJournal(const std::string& root, Journal record)
{
    record.SchemaVersion = 1;
    return writeFileAtomic(joinPath(root, kJournalFile), json::dumpIndented(record.toJson()) + "\n", 0600);
}

Result<Journal> readJournal(const std::string& root)
{
    auto data = readFile(joinPath(root, kJournalFile));
    if (!data.ok()) {
        if (data.error().isNotExist()) {
            return Journal{};
        }
        return data.error();
    }
    Journal j;
    try {
        const auto doc = nlohmann::json::parse(data.value());
        if (!doc.is_object() || !decodeText(doc, "release_id", j.ReleaseID) || !decodeText(doc, "stage", j.Stage) ||
            !decodeText(doc, "error_code", j.ErrorCode)) {
            return Error("更新日志无效");
        }
    } catch (const nlohmann::json::exception&) {
        return Error("更新日志无效");
    }
    return j;
}

Result<std::string> readFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return sysError("open", path, errno);
    }
    std::string data;
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int e = errno;
            ::close(fd);
            return sysError("read", path, e);
        }
        if (n == 0) {
            break;
        }
        data.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return data;
}

Error makeDirs(const std::string& path, mode_t mode)
{
    const std::string clean = cleanPath(path);
    struct stat st {};
    if (::stat(clean.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            return {};
        }
        return sysError("mkdir", clean, ENOTDIR);
    }
    if (clean != "/" && clean != ".") {
        if (auto err = makeDirs(parentDir(clean), mode)) {
            return err;
        }
    }
    if (::mkdir(clean.c_str(), mode) != 0 && errno != EEXIST) {
        return sysError("mkdir", clean, errno);
    }
    return {};
}

Error writeFileAtomic(const std::string& path, std::string_view bytes, mode_t perm)
{
    const std::string dir = parentDir(path);
    if (auto err = makeDirs(dir, 0700)) {
        return wrap("创建文件目录", err);
    }
    const std::string tmp = path + ".tmp";
    // A leftover temporary file (or a planted link) is replaced, never written through.
    ::unlink(tmp.c_str());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, perm);
    if (fd < 0) {
        return sysError("open", tmp, errno);
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int e = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            return sysError("write", tmp, e);
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        const int e = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        return sysError("sync", tmp, e);
    }
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(tmp.c_str());
        return sysError("close", tmp, e);
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const int e = errno;
        ::unlink(tmp.c_str());
        return Error("rename " + tmp + " " + path + ": " + errnoText(e));
    }
    // Make the rename itself durable; the data is already on disk.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

}  // namespace update
