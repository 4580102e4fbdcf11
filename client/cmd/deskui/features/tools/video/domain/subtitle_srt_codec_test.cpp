/*
 * Checks the subtitle readers against literal VTT, ASS and SRT texts, then checks the ASS reader
 * against a real ffmpeg conversion of the same text. The literal cases compare whole entries where
 * number, timing and text all matter, while the ffmpeg case goes through two helpers that pull out
 * only the timings and the texts. That last case also reads ffmpeg's output with the SRT reader,
 * so a change in that reader can make it fail too. It needs an ffmpeg executable on the search
 * path and works in a temporary directory.
 */
#include "features/tools/video/domain/subtitle_srt_codec.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace features::video_tools {
namespace {

QStringList timingsOf(const QList<SubtitleSrtEntry>& cues) {
  QStringList out;
  for (const auto& c : cues) out.append(c.timing);
  return out;
}
QStringList textsOf(const QList<SubtitleSrtEntry>& cues) {
  QStringList out;
  for (const auto& c : cues) out.append(c.text);
  return out;
}

// Five blocks hold an arrow and three become cues: the one at 00:05 has no text and the one at
// 00:09 has no end time. The NOTE and STYLE blocks give nothing, and the "intro" identifier stays
// out of the first cue's text.
TEST(SubtitleSrtCodec, VttKeepsOnlyCuesAndShortensNothing) {
  const QString vtt = QStringLiteral(
      "WEBVTT\n\nNOTE a comment\nmore\n\nSTYLE\n::cue {}\n\n"
      "intro\n00:00:01.000 --> 00:00:04.000 align:start position:10%\nFirst <b>cue</b>\n\n"
      "00:01.000 --> 00:04.000\nShort times\nsecond line\n\n"
      "00:05.000 --> 00:06.000\n\n"
      "a cue's words 00:07.000 --> 00:08.000 line:0\nthe timing is the words beside the arrow\n\n"
      "00:09.000 --> \nno end\n");
  const auto cues = parseSubtitleVtt(vtt);
  ASSERT_EQ(cues.size(), 3);
  // The timing is the word on each side of the arrow, so "a cue's words" before it and "line:0"
  // after it both fall away. The missing hour is not filled in, only the point becomes a comma.
  EXPECT_EQ(cues[2].timing, QStringLiteral("00:07,000 --> 00:08,000"));
  EXPECT_EQ(cues[0], (SubtitleSrtEntry{1, "00:00:01,000 --> 00:00:04,000", "First <b>cue</b>"}));
  EXPECT_EQ(cues[1], (SubtitleSrtEntry{2, "00:01,000 --> 00:04,000", "Short times\nsecond line"}));
}

// Section and line names match in any case, and fields are found through the Format line of the
// events section, not the one of the styles.
TEST(SubtitleSrtCodec, AssReadsEventsByTheirFormat) {
  const QString ass = QStringLiteral(
      "[Script Info]\r\nTitle: x\r\n\r\n[V4+ Styles]\r\nFormat: Name, Fontname\r\nStyle: Default,Arial\r\n\r\n"
      "[EVENTS]\r\n"
      "Dialogue: 0,0:00:00.00,0:00:01.00,Default,,0,0,0,,before the format\r\n"
      "format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\r\n"
      "Dialogue: 0,0:00:01.5,0:00:03.50,Default,,0,0,0,,{\\an8}Hello, world\\Nsecond line\r\n"
      "Comment: 0,0:00:04.00,0:00:05.00,Default,,0,0,0,,a comment\r\n"
      "Dialogue: 0,0:00:06.00\r\n"
      "DIALOGUE: 0,12:34:56.789,1:2:3.4,Default,,0,0,0,,soft\\nbreak {unclosed\r\n"
      "Dialogue: 0,0:00:07.00,0:00:08.00,Default,,0,0,0,,{\\i1}{\\b1}\r\n"
      "Dialogue: 0,0:00:09.00, ,Default,,0,0,0,,no end time\r\n");
  const auto cues = parseSubtitleAss(ass);
  // Of six Dialogue lines two survive. The others come before the format, stop after the start
  // time, hold nothing but style blocks, or have a blank end time.
  ASSERT_EQ(cues.size(), 2);
  // Text is the last field and takes the rest of the line, so the comma in "Hello, world" does not
  // cut it.
  EXPECT_EQ(cues[0], (SubtitleSrtEntry{1, "00:00:01,500 --> 00:00:03,500", "Hello, world\nsecond line"}));
  // "1:2:3.4" lacks two-digit minutes and seconds, so only its point changes. A lower case \n
  // stays as two characters, and a brace that never closes is kept as text.
  EXPECT_EQ(cues[1], (SubtitleSrtEntry{2, "12:34:56,789 --> 1:2:3,4", "soft\\nbreak {unclosed"}));
}

TEST(SubtitleSrtCodec, ExtensionPicksTheReader) {
  const QString srt = QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nsrt\n");
  const QString ass = QStringLiteral("[Events]\nFormat: Start, End, Text\nDialogue: 0:00:01.00,0:00:02.00,ass\n");
  EXPECT_EQ(parseSubtitleDocument(srt, QStringLiteral(".SRT")).size(), 1);
  EXPECT_EQ(parseSubtitleDocument(srt, QStringLiteral("Srt")).size(), 1);
  EXPECT_EQ(parseSubtitleDocument(srt, QString()).size(), 1);
  EXPECT_EQ(parseSubtitleDocument(ass, QStringLiteral(".ASS")).size(), 1);
  EXPECT_EQ(parseSubtitleDocument(ass, QStringLiteral("ass")).size(), 1);
  // The SRT reader gets this text and finds no arrow line in it, hence the empty list.
  EXPECT_TRUE(parseSubtitleDocument(ass, QStringLiteral(".ssa")).isEmpty());
}

TEST(SubtitleSrtCodec, AssTimes) {
  EXPECT_EQ(assTimestampToSrt(QStringLiteral(" 0:00:01.5 ")), QStringLiteral("00:00:01,500"));
  EXPECT_EQ(assTimestampToSrt(QStringLiteral("0:00:01.50")), QStringLiteral("00:00:01,500"));
  EXPECT_EQ(assTimestampToSrt(QStringLiteral("123:04:05.006")), QStringLiteral("123:04:05,006"));
  // Four fraction digits do not fit the expected shape, so the hour is not padded and the digits
  // are not cut.
  EXPECT_EQ(assTimestampToSrt(QStringLiteral("0:00:01.5000")), QStringLiteral("0:00:01,5000"));
}

// Overlapping cues stay as written: no sorting or merging, timings and texts as ffmpeg reads them.
TEST(SubtitleSrtCodec, AssAgreesWithFfmpeg) {
  const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
  // A machine without ffmpeg fails here instead of skipping the comparison.
  ASSERT_FALSE(ffmpeg.isEmpty()) << "ffmpeg is missing: scripts/install-deps.sh installs it";
  QTemporaryDir dir;
  const QString ass = QStringLiteral(
      "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\nFormat: Name, Fontname, Fontsize\nStyle: Default,Arial,20\n\n"
      "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
      "Dialogue: 0,0:00:01.00,0:00:04.00,Default,,0,0,0,,First, with a comma\n"
      "Dialogue: 0,0:00:02.50,0:00:03.20,Default,,0,0,0,,Overlapping {\\i1}line\n"
      "Dialogue: 0,0:01:05.12,0:01:07.00,Default,,0,0,0,,Two\\Nlines\n");
  QFile in(dir.filePath(QStringLiteral("in.ass")));
  ASSERT_TRUE(in.open(QIODevice::WriteOnly));
  in.write(ass.toUtf8());
  // Closing flushes the text to disk before ffmpeg opens the file by name.
  in.close();
  QProcess run;
  run.start(ffmpeg, {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-i"), in.fileName(),
                     dir.filePath(QStringLiteral("out.srt"))});
  ASSERT_TRUE(run.waitForFinished(30000));
  QFile out(dir.filePath(QStringLiteral("out.srt")));
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  auto theirs = parseSubtitleSrt(QString::fromUtf8(out.readAll()));
  ASSERT_EQ(theirs.size(), 3);
  // ffmpeg keeps the style as markup (<font>, <i>, an {\an0} block) and breaks lines with CRLF;
  // we drop the styling. The words and the timings must agree.
  static const QRegularExpression markup(QStringLiteral("<[^>]*>|\\{[^}]*\\}"));
  // The entries are edited in place, so the comparison below sees plain words with LF breaks.
  for (auto& cue : theirs) cue.text = cue.text.remove(markup).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  const auto ours = parseSubtitleDocument(ass, QStringLiteral("ass"));
  EXPECT_EQ(timingsOf(ours), timingsOf(theirs));
  EXPECT_EQ(textsOf(ours), textsOf(theirs));
}

}  // namespace
}  // namespace features::video_tools
