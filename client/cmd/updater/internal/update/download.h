#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "update/deadline.h"
#include "update/error.h"
#include "update/manifest.h"

namespace update {

inline constexpr int64_t kMaxMetadataBytes = 4 * 1024 * 1024;

// The HTTPS client of every request: one time limit per whole exchange and otherwise the
// platform's defaults (its trust store, SSL_CERT_FILE and SSL_CERT_DIR included).
struct HttpClient final {
    std::chrono::milliseconds exchangeLimit = std::chrono::minutes(30);
    std::string caFile;
    std::string caPath;
};

class Downloader final {
public:
    HttpClient Client;

    [[nodiscard]] static Downloader NewDownloader();

    [[nodiscard]] Result<std::string> ReadSmall(const Deadline& deadline, const std::string& url, int64_t limit) const;
    // On success the destination holds the verified artifact; a failed transfer keeps
    // "<destination>.part" so that the next call resumes it.
    [[nodiscard]] Error DownloadArtifact(const Deadline& deadline, const std::string& destination,
                                         const Artifact& artifact) const;

private:
    [[nodiscard]] Error downloadHTTP(const Deadline& deadline, const std::string& partPath,
                                     const Artifact& artifact) const;
};

// Copies at most maxBytes; anything longer is left for the size check to refuse.
[[nodiscard]] Error copyLocalArtifact(const std::string& source, const std::string& partPath, int64_t maxBytes);
[[nodiscard]] Error verifyArtifactFile(const std::string& path, const Artifact& artifact);
[[nodiscard]] Result<std::string> sha256File(const std::string& path);

}  // namespace update
