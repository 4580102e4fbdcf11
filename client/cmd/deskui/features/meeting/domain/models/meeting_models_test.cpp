#include "features/meeting/domain/models/meeting_models.h"
#include "features/meeting/domain/models/utterance_rows.h"

#include "vantrel/facade/meeting/meeting_common.pb.h"

#include <gtest/gtest.h>

namespace features::meeting {
namespace {

TEST(MeetingModels, SpeakerColoursReadOneRuleAndNeverTurnTransparent) {
  struct Case {
    const char* text;
    quint32 colour;
  };
  for (const Case& c : {Case{"#1E88E5", 0xFF1E88E5}, Case{"1e88e5", 0xFF1E88E5}, Case{"#801E88E5", 0x801E88E5},
                        Case{"", kNeutralSpeakerColor}, Case{"#", kNeutralSpeakerColor},
                        Case{"#zz0000", kNeutralSpeakerColor}, Case{"#1E88E51E88E51E88E5", kNeutralSpeakerColor}}) {
    EXPECT_EQ(speakerColorValue(QString::fromLatin1(c.text)), c.colour) << c.text;
  }
  // The merge dialog's fallback is the theme's own.
  EXPECT_EQ(speakerColorValue(QStringLiteral("blue"), 0xFF123456), 0xFF123456U);
}

TEST(MeetingModels, ClockTextsAndDurations) {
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

TEST(MeetingModels, RecordsFromTheProtocol) {
  vantrel::facade::meeting::Utterance u;
  u.set_utterance_id("u1");
  u.set_sequence(7);
  u.set_speaker_processing_status(static_cast<vantrel::facade::meeting::SpeakerProcessingStatus>(42));
  u.set_translation_status(vantrel::facade::meeting::TRANSLATION_STATUS_COMPLETED);
  u.set_source_revision(3);
  const auto item = utteranceFromProto(u);
  EXPECT_EQ(item.sequence, 7);
  EXPECT_FALSE(item.isPartial);
  EXPECT_EQ(item.speakerProcessingStatus, SpeakerProcessingStatus::unspecified);
  EXPECT_EQ(item.translationStatus, TranslationStatus::completed);
  EXPECT_EQ(meetingEnumText(item.translationStatus), QStringLiteral("TranslationStatus.completed"));
  EXPECT_EQ(item.color(), kNeutralSpeakerColor);  // no colour at all

  vantrel::facade::meeting::Meeting m;
  m.set_meeting_id("m1");
  m.set_status(static_cast<vantrel::facade::meeting::MeetingStatus>(9));
  m.mutable_created_at()->set_seconds(1'700'000'000);
  const auto info = meetingFromProto(m);
  EXPECT_EQ(info.status, MeetingStatus::unspecified);
  EXPECT_EQ(info.createdAt.toSecsSinceEpoch(), 1'700'000'000);
  m.clear_created_at();
  EXPECT_TRUE(meetingFromProto(m).createdAt.isValid());
}

UtteranceItem row(qint32 sequence, const char* id) {
  UtteranceItem item;
  item.sequence = sequence;
  item.utteranceId = QString::fromLatin1(id);
  return item;
}

TEST(UtteranceRows, InsertsAndReplacesAcrossChunksAndSharesWhatDidNotChange) {
  std::vector<UtteranceItem> items;
  for (int i = 0; i < 300; ++i) {
    items.push_back(row(i * 2, "x"));
  }
  const UtteranceRows rows(items);
  ASSERT_EQ(rows.size(), 300);
  EXPECT_EQ(rows.lowerBound(201), 101);
  EXPECT_EQ(rows.upperBound(200), 101);
  auto grown = rows;
  for (int i = 0; i < 200; ++i) {  // enough to split a chunk more than once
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
  EXPECT_EQ(edited.chunks().back(), grown.chunks().back());
  EXPECT_FALSE(edited == grown);
  EXPECT_EQ(UtteranceRows().inserted(0, row(1, "a")).size(), 1);
}

}  // namespace
}  // namespace features::meeting
