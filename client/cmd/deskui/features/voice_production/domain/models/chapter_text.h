#pragma once

// Reading a chapter's text from a file: UTF-8 (with or without its byte order mark) or UTF-16
// with one, else GB18030, which Chinese novels are often saved in. A text larger than the node
// agent takes in one request is refused instead of failing on the wire.

#include <QByteArray>
#include <QString>

#include <optional>

namespace features::voice_production {

// gRPC's default limit of what a server accepts in one message, with room for the other fields.
inline constexpr qsizetype kMaxChapterTextBytes = 4 * 1024 * 1024 - 64 * 1024;

enum class ChapterTextProblem { unreadable, notText, tooLarge };

struct ChapterTextRead final {
  QString text;
  std::optional<ChapterTextProblem> problem;
};

// The text of bytes, or why there is none.
[[nodiscard]] ChapterTextRead decodeChapterText(const QByteArray& bytes);
// Reads and decodes a file; for a worker thread (it touches nothing shared).
[[nodiscard]] ChapterTextRead readChapterTextFile(const QString& path);
// The text as it would be sent is too large.
[[nodiscard]] bool chapterTextTooLarge(const QString& text);
// Whether the text has anything but blanks, without copying it.
[[nodiscard]] bool hasVisibleText(const QString& text);

}  // namespace features::voice_production
