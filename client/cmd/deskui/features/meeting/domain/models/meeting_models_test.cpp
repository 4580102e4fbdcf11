/*
 * Pins down the display rules of the meeting models and the behaviour of the chunked transcript
 * list. The model tests run tables of inputs against expected colours and texts. The list test
 * grows one transcript through several versions and checks order, size and what the versions
 * share.
 */
#include "features/meeting/domain/models/meeting_models.h"
#include "features/meeting/domain/models/utterance_rows.h"

#include <gtest/gtest.h>

namespace features::meeting {
namespace {

TEST(MeetingModels, SpeakerColoursReadOneRuleAndNeverTurnTransparent) {
  struct Case {
    const char* text;
    quint32 colour;
  };
  // Covers six digits with and without '#', eight digits with their own alpha, and then the
  // fallbacks: empty, a lone '#', a non-hex digit, and eighteen digits, which overflow 64 bits
  // once "FF" is put in front.
  for (const Case& c : {Case{"#1E88E5", 0xFF1E88E5}, Case{"1e88e5", 0xFF1E88E5}, Case{"#801E88E5", 0x801E88E5},
                        Case{"", kNeutralSpeakerColor}, Case{"#", kNeutralSpeakerColor},
                        Case{"#zz0000", kNeutralSpeakerColor}, Case{"#1E88E51E88E51E88E5", kNeutralSpeakerColor}}) {
    EXPECT_EQ(speakerColorValue(QString::fromLatin1(c.text)), c.colour) << c.text;
  }
  // The merge dialog's fallback is the theme's own.
  EXPECT_EQ(speakerColorValue(QStringLiteral("blue"), 0xFF123456), 0xFF123456U);
}

TEST(MeetingModels, ClockTextsAndDurations) {
  // 3'599'999 shows that a partial second is cut rather than rounded up to an hour, and
  // 360'000'000 that hours may take three digits.
  for (const auto& [ms, text] : std::vector<std::pair<qint64, const char*>>{
           {0, "00:00"}, {83'500, "01:23"}, {3'599'999, "59:59"}, {3'600'000, "01:00:00"},
           {3'723'000, "01:02:03"}, {360'000'000, "100:00:00"}}) {
    EXPECT_EQ(meetingClockText(ms), QString::fromLatin1(text)) << ms;
  }
  for (const auto& [ms, text] : std::vector<std::pair<qint64, const char*>>{
           {0, "0s"}, {9'000, "9s"}, {59'999, "59s"}, {60'000, "1m0s"}, {125'000, "2m5s"}, {3'600'000, "1h0m"},
           {3'723'000, "1h2m"}}) {
    MeetingInfo info;
    info.durationMs = ms;
    EXPECT_EQ(info.formattedDuration(), QString::fromLatin1(text)) << ms;
  }
}

UtteranceItem row(qint32 sequence, const char* id) {
  UtteranceItem item;
  item.sequence = sequence;
  item.utteranceId = QString::fromLatin1(id);
  return item;
}

TEST(UtteranceRows, InsertsAndReplacesAcrossChunksAndSharesWhatDidNotChange) {
  std::vector<UtteranceItem> items;
  // Even sequences 0 to 598 leave gaps for odd ones, and 300 rows fill four chunks of 64 and one
  // of 44.
  for (int i = 0; i < 300; ++i) {
    items.push_back(row(i * 2, "x"));
  }
  const UtteranceRows rows(items);
  ASSERT_EQ(rows.size(), 300);
  // Sequence 202 stands at position 101, so the first row not below 201 and the first row above
  // 200 are the same one.
  EXPECT_EQ(rows.lowerBound(201), 101);
  EXPECT_EQ(rows.upperBound(200), 101);
  auto grown = rows;
  for (int i = 0; i < 200; ++i) {  // enough to split a chunk more than once
    // Equal sequences go in after one another at 51, 52 and so on. The chunk that receives them
    // reaches 129 rows and splits at the 65th, 129th and 193rd insert.
    grown = grown.inserted(grown.upperBound(101), row(101, "new"));
  }
  ASSERT_EQ(grown.size(), 500);
  for (int i = 1; i < grown.size(); ++i) {
    ASSERT_LE(grown.at(i - 1).sequence, grown.at(i).sequence);
  }
  EXPECT_EQ(rows.size(), 300);  // the old publication is untouched
  const auto edited = grown.replaced(0, row(0, "edited"));
  EXPECT_EQ(edited.at(0).utteranceId, QStringLiteral("edited"));
  EXPECT_EQ(grown.at(0).utteranceId, QStringLiteral("x"));
  // Compares chunk pointers, not contents: replacing row 0 must leave the last chunk shared.
  EXPECT_EQ(edited.chunks().back(), grown.chunks().back());
  EXPECT_FALSE(edited == grown);
  EXPECT_EQ(UtteranceRows().inserted(0, row(1, "a")).size(), 1);
}

}  // namespace
}  // namespace features::meeting
