#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace update {

struct ParsedUrl final {
    std::string scheme;  // lower case
    std::string host;
    std::string path;  // percent-decoded
};

// Reads an absolute or relative URL; fails on control characters and malformed escapes.
[[nodiscard]] std::optional<ParsedUrl> parseUrl(std::string_view text, std::string& error);
// Escapes one path segment so that "/" and other reserved characters stay inside it.
[[nodiscard]] std::string escapePathSegment(std::string_view segment);

}  // namespace update
