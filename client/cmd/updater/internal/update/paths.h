#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace update {

// Lexical path rules. None of them touches the file system.

// Collapses repeated "/", drops "." segments, resolves ".." against the segment before it;
// an empty result reads ".".
[[nodiscard]] std::string cleanPath(std::string_view path);
// The lexical relative path from base to target, or nothing when none can be formed
// (one absolute and one relative, or base climbing through "..").
[[nodiscard]] std::optional<std::string> relativePath(std::string_view base, std::string_view target);
[[nodiscard]] std::string joinPath(std::string_view a, std::string_view b);
[[nodiscard]] std::string parentDir(std::string_view path);
// True for "..", anything beginning with "../", and an absolute path.
[[nodiscard]] bool climbsOut(std::string_view relative);
// The path lies at or below the folder, judged lexically.
[[nodiscard]] bool filepathHasPrefix(std::string_view path, std::string_view prefix);

// White space as the Unicode space class (ASCII blanks, NEL, NBSP and the Z category).
[[nodiscard]] std::string trimSpace(std::string_view text);
[[nodiscard]] bool isBlank(std::string_view text);
[[nodiscard]] bool isAbsoluteRoot(std::string_view path);  // not blank and begins with "/"

}  // namespace update
