#pragma once

// Splits Markdown at blank lines that end a block (outside fenced code, not before an indented
// continuation), so that a streamed answer re-reads only its last, growing segments: the earlier
// ones compare equal and keep their laid-out documents.

#include <QList>
#include <QString>
#include <QStringView>

namespace features::llm::conversation {

[[nodiscard]] QList<QStringView> splitMarkdownSegments(QStringView text);

}  // namespace features::llm::conversation
