#pragma once

// Subtitle files as cues: SRT, WebVTT and ASS read into an ordered list, cues written back as SRT.
// Pure functions over text: no files, no state, and malformed input is never an error (what does
// not qualify is skipped, so a file without a readable cue gives an empty list). SRT itself is the
// translation feature's codec, read and written here by its default rules.

#include "features/translation/domain/subtitle_srt.h"

#include <QList>
#include <QString>

namespace features::video_tools {

using translation::SubtitleSrtEntry;
using translation::parseSubtitleSrt;
// Numbered 1, 2, 3 in list order (the cues' own numbers are not written), cues with an empty text
// left out, LF line ends, a blank line after each cue; "" for no cue.
using translation::buildSubtitleSrt;

// The reader by extension (with or without its point, any case): "ass" and "vtt" pick theirs,
// everything else (srt, ssa, none) the SRT reader.
[[nodiscard]] QList<SubtitleSrtEntry> parseSubtitleDocument(const QString& content, const QString& extension);
[[nodiscard]] QList<SubtitleSrtEntry> parseSubtitleVtt(const QString& content);
[[nodiscard]] QList<SubtitleSrtEntry> parseSubtitleAss(const QString& content);
// "0:00:01.5" → "00:00:01,500"; a value of another shape comes back trimmed with "." as ",".
[[nodiscard]] QString assTimestampToSrt(const QString& value);

}  // namespace features::video_tools
