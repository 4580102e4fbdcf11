#pragma once

// SubRip (SRT) text as cues and cues as SRT text, for the translation tab and the video subtitle
// pages alike. Pure functions over text: malformed input is never an error (a block that does not
// qualify is skipped, so a file without a readable cue gives an empty list).
//
// The two pages read and write SRT by different rules and keep doing so; the rules below name each
// difference, and their defaults are the tolerant reader and the renumbering writer.

#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>

namespace features::translation {

struct SubtitleSrtEntry final {
  std::int64_t index = 0;  // the number above the cue as read (the other readers: its position, from 1)
  QString timing;          // "<start> --> <end>" as written
  QString text;            // lines joined with a line feed; never empty in a parsed list
  bool operator==(const SubtitleSrtEntry&) const = default;
};

struct SrtReadRules final {
  // A lone CR ends a line; otherwise it stays in the line (CR LF always ends one).
  bool loneCrEndsLine = true;
  // A line of nothing but white space parts two cues as an empty line does; otherwise it is text.
  bool blankLinesSeparate = true;
  // The timing line must hold " --> " with its blanks; otherwise "-->" alone will do.
  bool arrowNeedsBlanks = true;
  // Every text line loses its own outer white space, not only the text as a whole.
  bool trimTextLines = true;
  // White space around a block goes before its lines are counted, so blank lines in front of a
  // cue's number do not hide it.
  bool trimBlocks = false;
};

struct SrtWriteRules final {
  // Numbered 1, 2, 3 in list order; otherwise each cue under its own index.
  bool renumber = true;
  // A cue whose text trims to nothing is left out (using no number); otherwise written with its text.
  bool skipEmptyTexts = true;
  // Timing and text lines trimmed and a lone CR taken as a line end; otherwise both are written as
  // they are and only a multi-line text's blank lines go.
  bool trimLines = true;
  // A blank line after the last cue too, not only between cues.
  bool blankLineAfterLast = true;
};

[[nodiscard]] QList<SubtitleSrtEntry> parseSubtitleSrt(const QString& content, const SrtReadRules& rules = {});
// LF line ends; "" for no cue written. A blank line inside a text or a line break inside a timing
// would end the cue early for every reader of the file, so neither is written.
[[nodiscard]] QString buildSubtitleSrt(const QList<SubtitleSrtEntry>& entries, const SrtWriteRules& rules = {});

// Whether a timing line holds two times, "H:MM:SS,mmm --> H:MM:SS,mmm" (a full stop for the comma, one
// to three digits of milliseconds, anything after the end time), the end not before the start.
[[nodiscard]] bool subtitleTimingReadable(QStringView timing);

// How the SRT reader cuts a file, for the other subtitle readers to cut theirs the same way.
inline constexpr QLatin1String kSubtitleTimingArrow{" --> "};
// Trimmed as the client trims (Unicode white space and the byte-order mark), without a copy.
[[nodiscard]] QStringView subtitleTrimmed(QStringView text);
// CR LF as LF; a lone CR as LF too when it ends a line.
[[nodiscard]] QString subtitleLineFeeds(const QString& content, bool loneCrEndsLine = true);
// The blocks between empty lines (LF ends only), or between lines that are white space only;
// blank lines at the start, behind a BOM too, begin no block.
[[nodiscard]] QList<QStringView> subtitleBlocks(QStringView text, bool blankLinesSeparate = true);

}  // namespace features::translation
