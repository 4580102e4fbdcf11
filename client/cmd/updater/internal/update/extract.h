#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

#include "update/deadline.h"
#include "update/error.h"
#include "update/manifest.h"

struct archive;

namespace update {

// Unpacks a verified update archive into the extraction root, treating it as hostile:
// nothing lands outside the root, directly or through a link, and at most the artifact's
// unpacked size is written.
[[nodiscard]] Error extractPackage(const std::string& archivePath, const std::string& root, const Artifact& artifact);
[[nodiscard]] Error extractZip(const std::string& archivePath, const std::string& root, int64_t budget);
[[nodiscard]] Error extractTarGzip(const std::string& archivePath, const std::string& root, int64_t budget);

[[nodiscard]] Result<std::string> secureArchivePath(const std::string& root, const std::string& name);
[[nodiscard]] Error ensureNoSymlinkParents(const std::string& root, const std::string& path);
[[nodiscard]] Error createArchiveDir(const std::string& root, const std::string& path);
[[nodiscard]] Error createSafeSymlink(const std::string& root, const std::string& linkPath, const std::string& target);
// Follows every link below the root physically and refuses one that leaves it, also
// through another link on its way.
[[nodiscard]] Error checkLinksStayInside(const std::string& root);

// Runs the release's health check with only PATH in its environment, killed at its limit.
[[nodiscard]] Error runHealthCheck(const Deadline& deadline, const std::string& releaseRoot,
                                   const std::optional<HealthCheck>& check);

}  // namespace update
