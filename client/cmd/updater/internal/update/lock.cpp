#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "update/paths.h"
#include "update/state.h"

namespace update {

Result<bool> processAlive(int64_t pid)
{
    // An id outside the kernel's range names no process; passing it on would truncate it
    // into another process, a process group, or every process (-1).
    if (pid <= 0 || pid > INT_MAX) {
        return false;
    }
    if (::kill(static_cast<pid_t>(pid), 0) == 0) {
        return true;
    }
    if (errno == EPERM) {
        return true;
    }
    if (errno == ESRCH) {
        return false;
    }
    return Error("os: process probe: " + errnoText(errno));
}

updateLock& updateLock::operator=(updateLock&& other) noexcept
{
    if (this != &other) {
        Release();
        path_ = std::move(other.path_);
        other.path_.clear();
    }
    return *this;
}

void updateLock::Release()
{
    if (!path_.empty()) {
        ::unlink(path_.c_str());
        path_.clear();
    }
}

Result<bool> isStaleUpdateLock(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return sysError("open", path, errno);
    }
    std::string data;
    char buf[512];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            return sysError("read", path, e);
        }
        if (n == 0 || data.size() > 4096) {
            break;
        }
        data.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    const std::string first = data.substr(0, data.find('\n'));
    if (!first.starts_with("pid=")) {
        return Error("更新锁格式无效");
    }
    const std::string digits = trimSpace(std::string_view(first).substr(4));
    if (digits.empty() || digits.size() > 19) {
        return Error("更新锁格式无效");
    }
    int64_t pid = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return Error("更新锁格式无效");
        }
        pid = pid * 10 + (c - '0');
    }
    if (pid <= 0) {
        return Error("更新锁格式无效");
    }
    auto alive = processAlive(pid);
    if (!alive.ok()) {
        return alive.error();
    }
    return !alive.value();
}

Error acquireUpdateLock(const std::string& root, updateLock& out)
{
    if (!isAbsoluteRoot(root)) {
        return Error("更新根目录必须是绝对路径");
    }
    if (auto err = makeDirs(root, 0700)) {
        return wrap("创建更新根目录", err);
    }
    const std::string path = joinPath(root, kLockFile);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
        auto stale = isStaleUpdateLock(path);
        if (stale.ok() && stale.value() && ::unlink(path.c_str()) == 0) {
            fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        }
    }
    if (fd < 0) {
        return Error("已有更新事务正在运行或需要人工恢复");
    }
    const std::string text =
        "pid=" + std::to_string(::getpid()) + "\ncreated_at=" + Timestamp::nowUtc().rfc3339() + "\n";
    size_t done = 0;
    bool failed = false;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            failed = true;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0) {
        failed = true;
    }
    if (failed) {
        ::unlink(path.c_str());
        return Error("写入更新锁失败");
    }
    out = updateLock(path);
    return {};
}

}  // namespace update
