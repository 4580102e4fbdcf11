#pragma once

#include <QString>
#include <QStringView>

namespace core::utils {

// White space as the client trims it: the Unicode White_Space set plus the
// byte-order mark U+FEFF (so a leading BOM never survives a trim).
[[nodiscard]] bool isTrimSpace(QChar c);

// The same set less U+0085, which is what "\s" of an ECMAScript pattern matches.
[[nodiscard]] bool isPatternSpace(QChar c);

[[nodiscard]] QString trimmed(QStringView text);
[[nodiscard]] QString trimmedLeft(QStringView text);
[[nodiscard]] QString trimmedRight(QStringView text);

// True when the text trims to the empty text.
[[nodiscard]] bool isBlank(QStringView text);

// Lower-cases both sides and looks for the needle; the empty needle is contained everywhere.
[[nodiscard]] bool containsIgnoreCase(QStringView haystack, QStringView needle);

// Length in UTF-16 code units, the unit that text limits and cursor positions count in.
[[nodiscard]] qsizetype utf16Length(QStringView text);

// Number of Unicode scalar values; an unpaired surrogate counts as one.
[[nodiscard]] qsizetype codePointLength(QStringView text);

}  // namespace core::utils
