#pragma once

#include <QString>

namespace features::identity {

// A text over maxBytes in UTF-8, or with a control character (below 32, or 127); a multi-line
// text may hold tabs and line feeds. The empty text passes.
[[nodiscard]] bool invalidIdentityText(const QString& text, qsizetype maxBytes, bool multiLine);

// Every line break as a line feed, then trimmed: how free-form text is stored.
[[nodiscard]] QString normalizedMultiLine(const QString& text);

}  // namespace features::identity
