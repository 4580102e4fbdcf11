/*
 * Unpacks a zip or gzip-compressed tar through libarchive below a root folder, refusing entries
 * that would land or point outside it. Each entry's name becomes a path under the root, its parent
 * folders are checked for symbolic links, and file sizes and link texts are charged to a byte
 * budget before anything is written for them. Both extractors finish by walking the whole tree
 * with checkLinksStayInside, because a link can be fully judged only when everything it may pass
 * through exists. A failure leaves the entries already extracted in place.
 */
#include "update/extract.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "update/paths.h"
#include "update/state.h"

namespace update {

namespace {

// Frees the handle on each return path of the extractors; archive_read_free also closes the file
// if it was opened.
struct ArchiveCloser {
    archive* a;
    ~ArchiveCloser() { archive_read_free(a); }
};

std::string archiveText(archive* a)
{
    const char* s = archive_error_string(a);
    return s != nullptr ? s : "archive: unknown failure";
}

// Creates missing folders below the root one at a time with mode 0755.
Error mkdirAll(const std::string& path)
{
    return makeDirs(path, 0755);
}

// Streams the entry's data into a freshly created file; more than declaredLimit bytes fail.
Error writeArchiveFile(archive* a, const std::string& path, mode_t perm, int64_t declaredLimit,
                       const char* overBudget)
{
    // O_EXCL turns an existing target into an error, so a repeated name cannot overwrite an
    // earlier entry or write through a link sitting at that path.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, perm);
    if (fd < 0) {
        return sysError("open", path, errno);
    }
    int64_t written = 0;
    std::vector<char> buf(1 << 16);
    Error copyError;
    for (;;) {
        const la_ssize_t n = archive_read_data(a, buf.data(), buf.size());
        if (n < 0) {
            copyError = Error(archiveText(a));
            break;
        }
        if (n == 0) {
            break;
        }
        written += n;
        if (written > declaredLimit) {
            // The data ran past what the entry declared, and so past what was charged.
            copyError = Error(overBudget);
            break;
        }
        const char* p = buf.data();
        size_t left = static_cast<size_t>(n);
        while (left > 0) {
            const ssize_t w = ::write(fd, p, left);
            if (w < 0 && errno == EINTR) {
                continue;
            }
            if (w < 0) {
                copyError = sysError("write", path, errno);
                // This break leaves only the write loop; the copyError test after it ends the
                // outer one.
                left = 0;
                break;
            }
            p += w;
            left -= static_cast<size_t>(w);
        }
        if (copyError) {
            break;
        }
    }
    // Closing comes before either error is returned so that the descriptor is not leaked; a copy
    // error takes precedence over a close error.
    const int closeRc = ::close(fd);
    if (copyError) {
        return copyError;
    }
    if (closeRc != 0) {
        return sysError("close", path, errno);
    }
    return {};
}

// Keeps only the read, write and execute bits, so setuid, setgid and sticky are dropped: 04755
// becomes 0755. An entry with no permission bits gets 0644.
mode_t entryPerm(archive_entry* e)
{
    const mode_t perm = archive_entry_perm(e) & 0777;
    return perm == 0 ? 0644 : perm;
}

// The budget is a reference shared by all entries and is charged with the declared size before
// writing. With 100 bytes left, an entry of 60 passes and leaves 40, and a following one of 50
// fails. writeArchiveFile then holds the data to the declared size, so an entry cannot use more
// than it was charged.
Error writeRegular(archive* a, archive_entry* e, const std::string& root, const std::string& target,
                   int64_t& budget, int64_t size, const char* overBudget)
{
    if (size < 0 || size > budget) {
        return Error(overBudget);
    }
    budget -= size;
    // The link check must precede mkdirAll, which could otherwise create folders through a link
    // made by an earlier entry.
    if (auto err = ensureNoSymlinkParents(root, target)) {
        return err;
    }
    if (auto err = mkdirAll(parentDir(target))) {
        return err;
    }
    return writeArchiveFile(a, target, entryPerm(e), size, overBudget);
}

}  // namespace

// Refuses names that clean to the root itself, are absolute or climb out of it. "../x" fails on
// its leading "../", while "..x" is an ordinary name and passes. The joined path is then measured
// against the root once more.
Result<std::string> secureArchivePath(const std::string& root, const std::string& name)
{
    const std::string clean = cleanPath(name);
    if (clean == "." || clean.starts_with("/") || clean == ".." || clean.starts_with("../")) {
        return Error(format("压缩包路径越界: %s", name.c_str()));
    }
    const std::string joined = joinPath(root, clean);
    const auto rel = relativePath(root, joined);
    if (!rel || *rel == ".." || rel->starts_with("../")) {
        return Error(format("压缩包路径越界: %s", name.c_str()));
    }
    return joined;
}

// Goes from the root down to the parent of path, using lstat because it reports a link itself and
// does not follow it. Neither the root nor the last component of path is examined, so callers must
// deal with an existing entry there.
Error ensureNoSymlinkParents(const std::string& root, const std::string& path)
{
    const auto rel = relativePath(root, parentDir(path));
    if (!rel) {
        return Error("Rel: can't make " + path + " relative to " + root);
    }
    std::string current = cleanPath(root);
    size_t i = 0;
    const std::string& r = *rel;
    // The bound includes r.size() and the last segment sets i one past it: "a/b" yields "a", then
    // "b", then the loop ends.
    while (i <= r.size()) {
        const size_t slash = r.find('/', i);
        const std::string seg = r.substr(i, slash == std::string::npos ? std::string::npos : slash - i);
        i = slash == std::string::npos ? r.size() + 1 : slash + 1;
        if (seg.empty() || seg == ".") {
            continue;
        }
        current = joinPath(current, seg);
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0) {
            // A missing folder is no danger at this point; mkdirAll creates it later as a real
            // one.
            if (errno == ENOENT) {
                continue;
            }
            return sysError("lstat", current, errno);
        }
        if (S_ISLNK(st.st_mode)) {
            return Error("压缩包文件父目录不能是符号链接");
        }
    }
    return {};
}

Error createArchiveDir(const std::string& root, const std::string& path)
{
    if (auto err = ensureNoSymlinkParents(root, path)) {
        return err;
    }
    struct stat st {};
    // The parent check does not cover path itself, so it is looked at here. With lstat, a link
    // that points to a folder is not taken for a folder and counts as a conflict.
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) {
            return mkdirAll(path);
        }
        return sysError("lstat", path, errno);
    }
    if (S_ISDIR(st.st_mode)) {
        return {};
    }
    return Error("压缩包目录与已有非目录项冲突");
}

// Judges the target by its text, before the link exists. For a link at bin/x, "../lib" leads to
// lib under the root and is accepted, while "../../etc" leaves the root and is refused. Targets
// that pass through other links are not followed here; checkLinksStayInside does that at the end.
Error createSafeSymlink(const std::string& root, const std::string& linkPath, const std::string& target)
{
    if (target.empty() || target.starts_with("/")) {
        return Error("压缩包符号链接目标无效");
    }
    if (auto err = ensureNoSymlinkParents(root, linkPath)) {
        return err;
    }
    if (auto err = mkdirAll(parentDir(linkPath))) {
        return err;
    }
    const std::string resolved = joinPath(parentDir(linkPath), target);
    const auto rel = relativePath(root, resolved);
    if (!rel || *rel == ".." || rel->starts_with("../")) {
        return Error("压缩包符号链接越出安装目录");
    }
    int rc = 0;
    do {
        // symlink() never replaces an existing entry, so a repeated name ends in an error.
        rc = ::symlink(target.c_str(), linkPath.c_str());
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        return wrap("创建压缩包符号链接", Error("symlink " + target + " " + linkPath + ": " + errnoText(errno)));
    }
    return {};
}

namespace {

// Resolves a path below the root the way the kernel would, link by link; false when
// any step leaves the root or the links loop.
bool resolvesInside(const std::string& root, std::vector<std::string> pending, int& hops)
{
    std::vector<std::string> stack;  // segments below root
    while (!pending.empty()) {
        // The next segment is taken from the back, so pending must hold the path in reverse order.
        std::string seg = std::move(pending.back());
        pending.pop_back();
        if (seg.empty() || seg == ".") {
            continue;
        }
        // The stack holds only segments already resolved, so popping one gives the real parent.
        // With nothing to pop, ".." would step above the root.
        if (seg == "..") {
            if (stack.empty()) {
                return false;
            }
            stack.pop_back();
            continue;
        }
        stack.push_back(seg);
        std::string current = root;
        for (const auto& s : stack) {
            current += "/" + s;
        }
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            continue;  // missing parts cannot lead anywhere else
        }
        // Counts the links followed, so a loop such as a -> b -> a ends at the 256th step.
        if (++hops > 255) {
            return false;
        }
        std::string target(4096, '\0');
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n < 0) {
            return false;
        }
        // readlink does not terminate the text, so the string is cut to the length returned.
        target.resize(static_cast<size_t>(n));
        if (target.starts_with("/")) {
            return false;
        }
        // A relative target starts from the folder holding the link, so the link's own name is
        // removed first. For a/l -> "../b" the stack goes from a, l to a; then ".." empties it and
        // b is resolved directly under the root.
        stack.pop_back();
        std::vector<std::string> parts;
        size_t i = 0;
        while (i <= target.size()) {
            const size_t slash = target.find('/', i);
            parts.push_back(target.substr(i, slash == std::string::npos ? std::string::npos : slash - i));
            i = slash == std::string::npos ? target.size() + 1 : slash + 1;
        }
        // Pushed in reverse, so the target's first segment is handled next and whatever followed
        // the link in the path comes after it.
        for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
            pending.push_back(*it);
        }
    }
    return true;
}

// Names are collected and the folder closed before descending, so one folder handle is open at a
// time however deep the tree is. lstat keeps links to folders from being entered; they are
// resolved as links instead.
Error walkLinks(const std::string& root, const std::string& dir, const std::string& relDir)
{
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* ent = ::readdir(d)) {
            const std::string n = ent->d_name;
            if (n != "." && n != "..") {
                names.push_back(n);
            }
        }
        ::closedir(d);
    } else {
        return sysError("open", dir, errno);
    }
    for (const auto& n : names) {
        const std::string path = dir + "/" + n;
        const std::string rel = relDir.empty() ? n : relDir + "/" + n;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            return sysError("lstat", path, errno);
        }
        if (S_ISLNK(st.st_mode)) {
            std::vector<std::string> pending;
            size_t i = 0;
            while (i <= rel.size()) {
                const size_t slash = rel.find('/', i);
                pending.push_back(rel.substr(i, slash == std::string::npos ? std::string::npos : slash - i));
                i = slash == std::string::npos ? rel.size() + 1 : slash + 1;
            }
            // resolvesInside takes segments from the back, so the path is handed over reversed.
            std::vector<std::string> reversed(pending.rbegin(), pending.rend());
            int hops = 0;
            if (!resolvesInside(root, reversed, hops)) {
                return Error("压缩包符号链接越出安装目录");
            }
        } else if (S_ISDIR(st.st_mode)) {
            if (auto err = walkLinks(root, path, rel)) {
                return err;
            }
        }
    }
    return {};
}

}  // namespace

// Catches links that look harmless one by one. If a/b/d points to "../..", which is the root, then
// e -> "a/b/d/../x" reads as a/b/x, yet following it reaches the root at d and the next ".."
// leaves it.
Error checkLinksStayInside(const std::string& root)
{
    return walkLinks(cleanPath(root), cleanPath(root), "");
}

Error extractZip(const std::string& archivePath, const std::string& root, int64_t budget)
{
    archive* a = archive_read_new();
    ArchiveCloser closer{a};
    archive_read_support_format_zip_seekable(a);
    if (archive_read_open_filename(a, archivePath.c_str(), 1 << 16) != ARCHIVE_OK) {
        return Error("打开 zip: " + archiveText(a));
    }
    bool first = true;
    for (;;) {
        archive_entry* e = nullptr;
        const int rc = archive_read_next_header(a, &e);
        if (rc == ARCHIVE_EOF) {
            break;
        }
        // A warning still comes with a usable entry, so only results below ARCHIVE_WARN end the
        // extraction.
        if (rc < ARCHIVE_WARN) {
            // The central directory is read whole with the first header.
            return first ? Error("打开 zip: " + archiveText(a)) : Error(archiveText(a));
        }
        first = false;
        const char* rawName = archive_entry_pathname(e);
        const std::string name = rawName != nullptr ? rawName : "";
        auto target = secureArchivePath(root, name);
        if (!target.ok()) {
            return target.error();
        }
        const mode_t type = archive_entry_filetype(e);
        if (type == AE_IFLNK) {
            const char* link = archive_entry_symlink(e);
            const std::string content = link != nullptr ? link : "";
            // Link texts count against the budget as well, so an archive full of links cannot get
            // by without being charged.
            const auto charge = static_cast<int64_t>(content.size());
            if (charge > budget) {
                return Error("zip 解包大小超过清单限制");
            }
            budget -= charge;
            if (content.size() > 4096) {
                return Error("zip 符号链接内容无效");
            }
            if (auto err = createSafeSymlink(root, target.value(), content)) {
                return err;
            }
            continue;
        }
        if (type != AE_IFREG && type != AE_IFDIR) {
            return Error(format("zip 包含不支持的文件类型: %s", name.c_str()));
        }
        if (type == AE_IFDIR) {
            if (auto err = createArchiveDir(root, target.value())) {
                return err;
            }
            continue;
        }
        // An entry without a declared size is charged 0, and writeArchiveFile then fails on its
        // first byte of data; only an empty one passes.
        const int64_t size = archive_entry_size_is_set(e) ? archive_entry_size(e) : 0;
        if (auto err = writeRegular(a, e, root, target.value(), budget, size, "zip 解包大小超过清单限制")) {
            return err;
        }
    }
    return checkLinksStayInside(root);
}

Error extractTarGzip(const std::string& archivePath, const std::string& root, int64_t budget)
{
    const int fd = ::open(archivePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return wrap("打开 tar.gz", sysError("open", archivePath, errno));
    }
    unsigned char magic[2] = {0, 0};
    const ssize_t got = ::read(fd, magic, 2);
    ::close(fd);
    // Both bytes of the gzip signature must be there, so a file shorter than two bytes is refused
    // as well.
    if (got != 2 || magic[0] != 0x1f || magic[1] != 0x8b) {
        return Error("打开 gzip: gzip: invalid header");
    }
    archive* a = archive_read_new();
    ArchiveCloser closer{a};
    archive_read_support_filter_gzip(a);
    archive_read_support_format_tar(a);
    if (archive_read_open_filename(a, archivePath.c_str(), 1 << 16) != ARCHIVE_OK) {
        return Error("打开 gzip: " + archiveText(a));
    }
    for (;;) {
        archive_entry* e = nullptr;
        const int rc = archive_read_next_header(a, &e);
        if (rc == ARCHIVE_EOF) {
            break;
        }
        if (rc < ARCHIVE_WARN) {
            return Error("读取 tar: " + archiveText(a));
        }
        // Confirms that libarchive really reads through its gzip filter, since the tar reader
        // would also accept an unfiltered stream.
        if (archive_filter_code(a, 0) != ARCHIVE_FILTER_GZIP) {
            return Error("打开 gzip: gzip: invalid header");
        }
        const char* rawName = archive_entry_pathname(e);
        const std::string name = rawName != nullptr ? rawName : "";
        auto target = secureArchivePath(root, name);
        if (!target.ok()) {
            return target.error();
        }
        const mode_t type = archive_entry_filetype(e);
        // A hard link can appear with the regular file type, so it is detected separately; with
        // sparse files and devices it falls to the last branch and is refused.
        const bool hardlink = archive_entry_hardlink(e) != nullptr;
        const bool sparse = archive_entry_sparse_count(e) > 0;
        if (type == AE_IFREG && !hardlink && !sparse) {
            if (auto err = writeRegular(a, e, root, target.value(), budget, archive_entry_size(e),
                                        "tar 解包大小超过清单限制")) {
                return err;
            }
        } else if (type == AE_IFLNK && !hardlink) {
            const char* link = archive_entry_symlink(e);
            const std::string content = link != nullptr ? link : "";
            const auto charge = static_cast<int64_t>(content.size());
            if (charge > budget) {
                return Error("tar 解包大小超过清单限制");
            }
            budget -= charge;
            if (auto err = createSafeSymlink(root, target.value(), content)) {
                return err;
            }
        } else if (type == AE_IFDIR && !hardlink) {
            if (auto err = createArchiveDir(root, target.value())) {
                return err;
            }
        } else {
            return Error(format("tar 包含不支持的文件类型: %s", name.c_str()));
        }
    }
    return checkLinksStayInside(root);
}

// Package types must match exactly; another type, such as "dmg", is refused, though the root
// folder has been created by then. UnpackedSize becomes the budget for the whole archive.
Error extractPackage(const std::string& archivePath, const std::string& root, const Artifact& artifact)
{
    if (auto err = makeDirs(root, 0700)) {
        return wrap("创建解包目录", err);
    }
    if (artifact.PackageType == "zip") {
        return extractZip(archivePath, root, artifact.UnpackedSize);
    }
    if (artifact.PackageType == "tar.gz") {
        return extractTarGzip(archivePath, root, artifact.UnpackedSize);
    }
    return Error(format("自动更新不支持制品类型: %s", artifact.PackageType.c_str()));
}

}  // namespace update
