#pragma once

// Every printed message passes through sanitizeLogText, which removes secrets,
// personal paths and control characters before anything reaches the console or a file.

#include <QString>

#include <exception>
#include <optional>

namespace core::log {

// Longest message kept whole, in UTF-16 code units.
inline constexpr qsizetype kLogTextLimit = 2048;

// Redacts private keys, authorization values, named secrets, vendor credentials,
// JSON Web Tokens and Unix and Windows paths, drops control characters other than tab,
// line feed and carriage return, and caps the result at kLogTextLimit code units.
[[nodiscard]] QString sanitizeLogText(const std::optional<QString>& text);

// The same redaction without the length cap, for whole files shown to the user.
[[nodiscard]] QString redactLogText(const QString& text);

namespace detail {
// Every pattern in order on the whole text, without the pre-check that skips patterns which
// cannot match: the reference the pre-check is tested against.
[[nodiscard]] QString redactWithEveryPattern(const QString& text);
}  // namespace detail

// The name when it is 1 to 160 characters of letters, digits, "_<>., " and space;
// otherwise "UnknownError".
[[nodiscard]] QString safeLogErrorType(const QString& typeName);

// The dynamic type name of an exception, with "::" written as "." (std.runtime_error).
[[nodiscard]] QString errorTypeName(const std::exception& error);
// The same for whatever the pointer holds; "UnknownError" for a null pointer.
[[nodiscard]] QString errorTypeName(const std::exception_ptr& error);

}  // namespace core::log
