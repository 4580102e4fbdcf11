#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "update/error.h"

namespace update {

// "^[A-Za-z0-9][A-Za-z0-9._-]{0,127}$": release ids, channels, component names.
[[nodiscard]] bool isIdentifier(std::string_view text);
// "^[a-f0-9]{64}$"
[[nodiscard]] bool isSha256Hex(std::string_view text);
[[nodiscard]] std::string toLower(std::string_view text);

struct Version final {
    int64_t major = 0;
    int64_t minor = 0;
    int64_t patch = 0;
    std::vector<std::string> prerelease;
};

[[nodiscard]] Result<Version> parseVersion(std::string_view text);
// Semantic Versioning precedence; a leading "v" is accepted, build metadata ignored.
[[nodiscard]] Result<int> CompareVersions(std::string_view a, std::string_view b);
[[nodiscard]] int comparePrerelease(const std::vector<std::string>& a, const std::vector<std::string>& b);

}  // namespace update
