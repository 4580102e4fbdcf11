/*
 * Fetches small metadata into memory and artifacts onto disk, over HTTPS through libcurl or from
 * file URLs. An artifact is collected in a ".part" file beside its destination, has its size and
 * SHA-256 checked there, and is renamed into place only after both match. HTTP transfers go
 * through perform(), which drives an Exchange whose callbacks first accept or refuse the status
 * and then consume the body; the caller afterwards picks the error from the status, its own flags
 * and the curl code. A partial file left by a broken transfer carries over, and its length becomes
 * the next request's offset.
 */
#include "update/download.h"

#include <curl/curl.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "update/paths.h"
#include "update/state.h"
#include "update/url.h"
#include "update/version.h"

namespace update {

namespace {

// call_once makes concurrent first requests wait until the single curl_global_init has finished;
// later calls pass straight through.
void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One GET exchange. The sink sees the body once the final status is known; it returns
// false to stop the transfer.
struct Exchange {
    CURL* curl = nullptr;
    char errbuf[CURL_ERROR_SIZE] = {};
    long status = 0;
    bool bodyStarted = false;
    std::function<bool(long status)> onStart;
    std::function<bool(const char*, size_t)> onData;
    bool stoppedBySink = false;

    static size_t write(char* data, size_t size, size_t n, void* self)
    {
        auto* ex = static_cast<Exchange*>(self);
        const size_t len = size * n;
        // libcurl delivers the body in pieces, so the status is read and onStart asked on the
        // first piece only; that decision holds for the rest.
        if (!ex->bodyStarted) {
            ex->bodyStarted = true;
            curl_easy_getinfo(ex->curl, CURLINFO_RESPONSE_CODE, &ex->status);
            if (!ex->onStart(ex->status)) {
                ex->stoppedBySink = true;
                // Returning a count other than the one offered makes libcurl abort with
                // CURLE_WRITE_ERROR, so 0 ends the transfer.
                return 0;
            }
        }
        if (!ex->onData(data, len)) {
            ex->stoppedBySink = true;
            return 0;
        }
        return len;
    }
};

// Runs the exchange; on return status holds the final HTTP status (0 when no answer came).
CURLcode perform(const HttpClient& client, const Deadline& deadline, const std::string& url, int64_t offset,
                 Exchange& ex)
{
    globalInit();
    ex.curl = curl_easy_init();
    if (ex.curl == nullptr) {
        std::snprintf(ex.errbuf, sizeof ex.errbuf, "curl: init failed");
        return CURLE_FAILED_INIT;
    }
    // The tighter limit wins: with 30 minutes allowed per exchange and 20 seconds left in the run,
    // the request gets 20 seconds.
    auto limit = client.exchangeLimit;
    const auto left = deadline.remaining();
    if (left < limit) {
        limit = left;
    }
    // libcurl reads a timeout of 0 as no timeout at all, so a spent deadline has to end here and
    // not reach CURLOPT_TIMEOUT_MS.
    if (limit <= std::chrono::milliseconds(0)) {
        curl_easy_cleanup(ex.curl);
        ex.curl = nullptr;
        std::snprintf(ex.errbuf, sizeof ex.errbuf, "context deadline exceeded");
        return CURLE_OPERATION_TIMEDOUT;
    }
    curl_easy_setopt(ex.curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(ex.curl, CURLOPT_ERRORBUFFER, ex.errbuf);
    // Keeps libcurl from using signals for its timeouts, which does not mix with several threads.
    curl_easy_setopt(ex.curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(ex.curl, CURLOPT_PROTOCOLS_STR, "https");
    // A redirect never leaves TLS.
    curl_easy_setopt(ex.curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(ex.curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(ex.curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(ex.curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limit.count()));
    curl_easy_setopt(ex.curl, CURLOPT_USERAGENT, "vantrel-updater/1.0.0");
    if (!client.caFile.empty()) {
        curl_easy_setopt(ex.curl, CURLOPT_CAINFO, client.caFile.c_str());
    }
    if (!client.caPath.empty()) {
        curl_easy_setopt(ex.curl, CURLOPT_CAPATH, client.caPath.c_str());
    }
    std::string range;
    // Offset 1000 gives "1000-", sent as "bytes=1000-": everything from byte 1000 on. At offset 0
    // no range is set and the whole body is requested.
    if (offset > 0) {
        range = std::to_string(offset) + "-";
        curl_easy_setopt(ex.curl, CURLOPT_RANGE, range.c_str());
    }
    curl_easy_setopt(ex.curl, CURLOPT_WRITEFUNCTION, &Exchange::write);
    curl_easy_setopt(ex.curl, CURLOPT_WRITEDATA, &ex);
    const CURLcode rc = curl_easy_perform(ex.curl);
    // An answer without a body never reaches write(), so its status, a 304 for example, is fetched
    // here, while the handle still exists.
    if (!ex.bodyStarted) {
        curl_easy_getinfo(ex.curl, CURLINFO_RESPONSE_CODE, &ex.status);
    }
    curl_easy_cleanup(ex.curl);
    ex.curl = nullptr;
    return rc;
}

// The buffer holds libcurl's detailed message when there is one, and also the texts perform()
// writes for its own early failures; the generic text of the code is the fallback.
std::string curlText(CURLcode rc, const Exchange& ex)
{
    if (ex.errbuf[0] != '\0') {
        return ex.errbuf;
    }
    return curl_easy_strerror(rc);
}

// Reads at most one byte past the limit, which is enough to tell an exact fit from an excess. With
// limit 9 and a 10-byte file, the tenth byte is read and the result is an error; with limit 10,
// the extra read returns 0 and the data is accepted. The descriptor stays open for the caller to
// close.
Result<std::string> readLimitedFd(int fd, int64_t limit, const std::string& path)
{
    std::string data;
    char buf[65536];
    while (static_cast<int64_t>(data.size()) <= limit) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(sizeof buf, limit + 1 - static_cast<int64_t>(data.size())));
        const ssize_t n = ::read(fd, buf, want);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return sysError("read", path, errno);
        }
        if (n == 0) {
            break;
        }
        data.append(buf, static_cast<size_t>(n));
    }
    if (static_cast<int64_t>(data.size()) > limit) {
        return Error("远端元数据超过大小限制");
    }
    return data;
}

// write() may take only part of the buffer, so the loop moves on by what was accepted until
// nothing is left. A call interrupted by a signal is repeated; err is set only when false is
// returned.
bool writeAll(int fd, const char* data, size_t len, int& err)
{
    while (len > 0) {
        const ssize_t n = ::write(fd, data, len);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            err = errno;
            return false;
        }
        data += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

// The value comes back unchanged. An unset variable gives an empty string, for which perform()
// leaves libcurl's own default in place.
std::string httpsOrEnv(const char* name)
{
    const char* v = std::getenv(name);
    return v == nullptr ? std::string() : std::string(v);
}

}  // namespace

// The environment is read here only; a Downloader constructed directly has empty CA paths until
// its owner sets them.
Downloader Downloader::NewDownloader()
{
    Downloader d;
    d.Client.exchangeLimit = std::chrono::minutes(30);
    d.Client.caFile = httpsOrEnv("SSL_CERT_FILE");
    d.Client.caPath = httpsOrEnv("SSL_CERT_DIR");
    return d;
}

Result<std::string> Downloader::ReadSmall(const Deadline& deadline, const std::string& url, int64_t limit) const
{
    // Caps what one call can hold in memory, and keeps the limit + 1 used further down from
    // overflowing.
    if (limit < 1 || limit > kMaxMetadataBytes) {
        return Error("元数据大小限制无效");
    }
    std::string parseError;
    const auto u = parseUrl(url, parseError);
    if (!u) {
        return Error("解析元数据 URL: parse " + url + ": " + parseError);
    }
    if (u->scheme == "file") {
        const int fd = ::open(u->path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return wrap("打开本地元数据", sysError("open", u->path, errno));
        }
        auto data = readLimitedFd(fd, limit, u->path);
        ::close(fd);
        return data;
    }
    if (u->scheme != "https") {
        return Error("元数据 URL 只允许 HTTPS 或 file");
    }
    std::string body;
    bool over = false;
    Exchange ex;
    ex.onStart = [](long status) { return status == 200; };
    ex.onData = [&](const char* data, size_t len) {
        // The body never grows past limit + 1 bytes. Room is at least 1 here, because going over
        // the limit returns false and ends the transfer.
        const size_t room = static_cast<size_t>(limit + 1) - body.size();
        body.append(data, std::min(room, len));
        if (static_cast<int64_t>(body.size()) > limit) {
            over = true;
            return false;
        }
        return true;
    };
    const CURLcode rc = perform(Client, deadline, url, 0, ex);
    // The status is judged before rc because a refused body also ends in CURLE_WRITE_ERROR, which
    // would hide the HTTP answer. Exceeding the limit gives that same code, so it too is tested
    // before rc.
    if (ex.status != 0 && ex.status != 200) {
        return Error(format("元数据服务返回 HTTP %ld", ex.status));
    }
    if (over) {
        return Error("远端元数据超过大小限制");
    }
    if (rc != CURLE_OK) {
        if (ex.status == 200) {
            return Error(curlText(rc, ex));  // a broken body: the read failure itself
        }
        return Error("下载元数据: Get \"" + url + "\": " + curlText(rc, ex),
                     rc == CURLE_OPERATION_TIMEDOUT ? Error::Kind::deadline : Error::Kind::generic);
    }
    return body;
}

Error Downloader::DownloadArtifact(const Deadline& deadline, const std::string& destination,
                                   const Artifact& artifact) const
{
    if (auto err = artifact.Validate()) {
        return err;
    }
    if (auto err = makeDirs(parentDir(destination), 0700)) {
        return wrap("创建下载目录", err);
    }
    std::string parseError;
    const auto u = parseUrl(artifact.URL, parseError);
    if (!u) {
        return Error("解析制品 URL: parse " + artifact.URL + ": " + parseError);
    }
    const std::string part = destination + ".part";
    if (u->scheme == "file") {
        // One byte more than declared is let through: an oversized source leaves Size + 1 bytes,
        // which the size check refuses without the whole file having been copied.
        if (auto err = copyLocalArtifact(u->path, part, artifact.Size + 1)) {
            return err;
        }
    } else if (auto err = downloadHTTP(deadline, part, artifact)) {
        return err;
    }
    // A part that fails the check must be deleted. If it had the full size, downloadHTTP would
    // take it as finished next time and the same mismatch would return on each call.
    if (auto err = verifyArtifactFile(part, artifact)) {
        ::unlink(part.c_str());
        return err;
    }
    // Both names are in the same folder, so the rename replaces the destination in one step and a
    // reader sees either the old file or the complete new one.
    if (::rename(part.c_str(), destination.c_str()) != 0) {
        return Error("提交下载制品: rename " + part + " " + destination + ": " + errnoText(errno));
    }
    return {};
}

// Fills the part file from the server, appending or rewriting as the status demands. Success does
// not mean complete: a body that ends early but cleanly passes here and is caught by
// verifyArtifactFile. Errors leave the part for a later resume, except when the body was too long.
Error Downloader::downloadHTTP(const Deadline& deadline, const std::string& partPath, const Artifact& artifact) const
{
    int64_t offset = 0;
    struct stat st {};
    // The length on disk is the resume point: with Size 5000 and 1000 bytes present, offset is
    // 1000 and 4000 bytes remain. If stat fails, the download starts from nothing.
    if (::stat(partPath.c_str(), &st) == 0) {
        offset = st.st_size;
    }
    // Nothing is left to request; the caller still hashes the content.
    if (offset == artifact.Size) {
        return {};
    }
    // Appending can never repair a part that is already too long, so it is dropped and the
    // transfer starts over.
    if (offset > artifact.Size) {
        ::unlink(partPath.c_str());
        offset = 0;
    }
    int fd = -1;
    int openErrno = 0;
    int writeErrno = 0;
    int64_t remaining = artifact.Size - offset;
    int64_t received = 0;
    // A 200 carries the whole artifact even when a range was asked for, so the counters go back to
    // the start and the file is truncated. A 206 continues the existing bytes by appending.
    // O_NOFOLLOW makes the open fail when the part path is itself a symbolic link.
    auto openPart = [&](long status) {
        if (status == 200) {
            offset = 0;
            remaining = artifact.Size;
            fd = ::open(partPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        } else {
            fd = ::open(partPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
        }
        openErrno = fd < 0 ? errno : 0;
        return fd >= 0;
    };
    Exchange ex;
    // The status is tested first so that an error page, such as the body of a 416, neither opens
    // nor truncates the part.
    ex.onStart = [&](long status) { return (status == 200 || status == 206) && openPart(status); };
    ex.onData = [&](const char* data, size_t len) {
        // Take at most one byte past the declared size: enough to know it is too long.
        const int64_t room = remaining + 1 - received;
        const size_t take = static_cast<size_t>(std::min<int64_t>(room, static_cast<int64_t>(len)));
        if (!writeAll(fd, data, take, writeErrno)) {
            return false;
        }
        received += static_cast<int64_t>(take);
        // Once the extra byte is written, received equals remaining + 1; that stops the transfer
        // and is how the excess is recognised below.
        return received <= remaining;
    };
    const CURLcode rc = perform(Client, deadline, artifact.URL, offset, ex);
    if (ex.status != 0 && ex.status != 200 && ex.status != 206) {
        if (fd >= 0) {
            ::close(fd);
        }
        return Error(format("制品服务返回 HTTP %ld", ex.status));
    }
    if (ex.status == 0) {
        return Error("下载制品: Get \"" + artifact.URL + "\": " + curlText(rc, ex),
                     rc == CURLE_OPERATION_TIMEDOUT ? Error::Kind::deadline : Error::Kind::generic);
    }
    // A nonzero openErrno means the open was already tried and failed, so it is not repeated.
    if (fd < 0 && openErrno == 0) {
        openPart(ex.status);  // an answer without body still creates or truncates the file
    }
    if (fd < 0) {
        return wrap("打开暂存制品", sysError("open", partPath, openErrno));
    }
    // The local causes come before rc, since a sink that stops the transfer leaves only
    // CURLE_WRITE_ERROR there. An overlong part is removed because it cannot be resumed.
    if (received > remaining) {
        ::close(fd);
        ::unlink(partPath.c_str());
        return Error("制品响应超过清单声明大小");
    }
    if (writeErrno != 0) {
        ::close(fd);
        return wrap("写入暂存制品", sysError("write", partPath, writeErrno));
    }
    // The connection broke or timed out; the bytes received so far stay on disk as the next call's
    // offset.
    if (rc != CURLE_OK) {
        ::close(fd);
        return Error("写入暂存制品: " + curlText(rc, ex),
                     rc == CURLE_OPERATION_TIMEDOUT ? Error::Kind::deadline : Error::Kind::generic);
    }
    // Some file systems report a failed write only at close, so its result counts as part of the
    // download.
    if (::close(fd) != 0) {
        return wrap("关闭暂存制品", sysError("close", partPath, errno));
    }
    return {};
}

// Truncates the part first, so a local copy always starts from the beginning and never resumes.
Error copyLocalArtifact(const std::string& source, const std::string& partPath, int64_t maxBytes)
{
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return wrap("打开本地制品", sysError("open", source, errno));
    }
    const int out = ::open(partPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) {
        const int e = errno;
        ::close(in);
        return wrap("创建暂存制品", sysError("open", partPath, e));
    }
    char buf[1 << 16];
    int64_t copied = 0;
    while (copied < maxBytes) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(sizeof buf, maxBytes - copied));
        const ssize_t n = ::read(in, buf, want);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Only a fully written piece reaches the continue. A failed read or write falls through to
        // the shared cleanup, where the sign of n tells which of the two it was and so which path
        // to name.
        int err = 0;
        if (n < 0) {
            err = errno;
        } else if (n == 0) {
            break;
        } else if (!writeAll(out, buf, static_cast<size_t>(n), err)) {
            // err set
        } else {
            copied += n;
            continue;
        }
        ::close(in);
        ::close(out);
        return wrap("复制本地制品", sysError(n < 0 ? "read" : "write", n < 0 ? source : partPath, err));
    }
    ::close(in);
    if (::close(out) != 0) {
        return sysError("close", partPath, errno);
    }
    return {};
}

// Hashes in pieces of 1 MiB, so memory use does not depend on the file size, and returns 64
// lower-case hex digits.
Result<std::string> sha256File(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return sysError("open", path, errno);
    }
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    EVP_DigestInit_ex(md, EVP_sha256(), nullptr);
    std::string buf(1 << 20, '\0');
    for (;;) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int e = errno;
            EVP_MD_CTX_free(md);
            ::close(fd);
            return sysError("read", path, e);
        }
        if (n == 0) {
            break;
        }
        EVP_DigestUpdate(md, buf.data(), static_cast<size_t>(n));
    }
    ::close(fd);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(md, digest, &len);
    EVP_MD_CTX_free(md);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < len; ++i) {
        // The high half comes first: 0xa5 becomes "a5".
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

Error verifyArtifactFile(const std::string& path, const Artifact& artifact)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return wrap("打开制品校验", sysError("open", path, errno));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        return wrap("读取制品大小", sysError("stat", path, e));
    }
    ::close(fd);
    // Size is compared before hashing, so a file of the wrong length is refused without reading
    // its content.
    if (st.st_size != artifact.Size) {
        return Error(format("制品大小不匹配: want=%lld got=%lld", static_cast<long long>(artifact.Size),
                            static_cast<long long>(st.st_size)));
    }
    auto digest = sha256File(path);
    if (!digest.ok()) {
        return wrap("计算制品摘要", digest.error());
    }
    // sha256File returns lower case, so the declared digest is lowered to match and may be written
    // in either case.
    if (digest.value() != toLower(artifact.SHA256)) {
        return Error("制品 SHA-256 不匹配");
    }
    return {};
}

}  // namespace update
