/*
 * Pins the number fallbacks, text formats, progress figures and list orders of the voice
 * production models. Each test builds plain records in memory and compares exact results, so no
 * gateway, event loop or fixture is involved. The expected numbers sit on the edges where a branch
 * changes, such as 1023 and 1024 bytes or a text exactly as long as its limit.
 */
#include "features/voice_production/domain/models/voice_production_models.h"

#include <gtest/gtest.h>

namespace features::voice_production {
namespace {

TEST(VoiceProductionModels, UnknownNumbersFallBackToTheFirstMember) {
  EXPECT_EQ(projectStatusFromValue(0), ProjectStatus::created);
  EXPECT_EQ(projectStatusFromValue(42), ProjectStatus::created);
  // The last valid number, 9 for nine members, guards the upper end of the range and the shift by
  // one.
  EXPECT_EQ(projectStatusFromValue(9), ProjectStatus::failed);
  EXPECT_EQ(chapterStatusFromValue(0), ChapterStatus::pending);
  EXPECT_EQ(chapterStatusFromValue(4), ChapterStatus::llmProcessing);
  EXPECT_EQ(lineStatusFromValue(0), LineStatus::pending);
  EXPECT_EQ(lineStatusFromValue(3), LineStatus::completed);
  // For emotions 0 is valid and must not fall back; the numbers just outside the range, -1 and 13,
  // give neutral, which is the second member.
  EXPECT_EQ(speechEmotionFromValue(0), SpeechEmotion::unspecified);
  EXPECT_EQ(speechEmotionFromValue(-1), SpeechEmotion::neutral);
  EXPECT_EQ(speechEmotionFromValue(13), SpeechEmotion::neutral);
  EXPECT_EQ(ttsModelTypeFromValue(7), TTSModelType::unspecified);
  EXPECT_EQ(speechEmotionName(SpeechEmotion::humorous), QStringLiteral("humorous"));
  EXPECT_EQ(projectStatusName(ProjectStatus::splitDone), QStringLiteral("splitDone"));
}

TEST(VoiceProductionModels, FormattedSizesAndDurations) {
  const struct {
    qint64 bytes;
    const char* text;
  } sizes[] = {{0, ""},
               {500, "500 B"},
               {1023, "1023 B"},
               {1024, "1.0 KB"},
               {1536, "1.5 KB"},
               {1048576, "1.0 MB"},
               {5LL * 1024 * 1024 * 1024 * 1024, "5120.0 GB"}};
  for (const auto& c : sizes) {
    VoiceProductionProject p;
    p.sourceFileSize = c.bytes;
    EXPECT_EQ(p.fileSizeFormatted(), QString::fromLatin1(c.text)) << c.bytes;
  }
  const struct {
    qint64 ms;
    const char* text;
  } durations[] = {{0, ""}, {999, "0s"}, {45300, "45s"}, {65000, "1m 5s"}, {125000, "2m 5s"}};
  // The streamed value names the failing row, as all rows share one expectation.
  for (const auto& c : durations) {
    DialogueLine line;
    line.audioDurationMs = c.ms;
    EXPECT_EQ(line.durationFormatted(), QString::fromLatin1(c.text)) << c.ms;
  }
}

TEST(VoiceProductionModels, OverridesAndProfilesCountOnlyWhatTheyShould) {
  DialogueLine line;
  EXPECT_FALSE(line.hasTtsOverride());
  // Volume and pitch are set first and must leave the answer false, so that the speed set
  // afterwards is what turns it true.
  line.ttsVolume = 0.5;
  line.ttsPitch = 0.3;
  EXPECT_FALSE(line.hasTtsOverride());
  line.ttsSpeed = 1.0;
  EXPECT_TRUE(line.hasTtsOverride());
  RoleInfo role;
  // A voice and a speed are settings, not a profile; the accent alone is enough to make one.
  role.voiceId = QStringLiteral("v");
  role.ttsSpeed = 1.2;
  EXPECT_FALSE(role.hasProfile());
  role.accent = QStringLiteral("东北口音");
  EXPECT_TRUE(role.hasProfile());
}

TEST(VoiceProductionModels, ProgressOfTheCardAndOfThePanel) {
  // The arguments after the status are the total, processed and synthesized chapters, in that
  // order.
  const auto project = [](ProjectStatus s, int total, int processed, int synthesized) {
    VoiceProductionProject p;
    p.status = s;
    p.totalChapters = total;
    p.processedChapters = processed;
    p.synthesizedChapters = synthesized;
    return p;
  };
  EXPECT_FALSE(projectCardProgress(project(ProjectStatus::created, 3, 0, 0)));
  EXPECT_FALSE(projectCardProgress(project(ProjectStatus::completed, 3, 3, 3)));
  // A failed project has a value of 0.0, unlike created and completed, which have no value at all.
  // The dereference needs that value to be present.
  EXPECT_DOUBLE_EQ(*projectCardProgress(project(ProjectStatus::failed, 3, 0, 0)), 0.0);
  EXPECT_DOUBLE_EQ(*projectCardProgress(project(ProjectStatus::processing, 10, 5, 0)), 0.30);
  // With no chapters the ratio is 0, so the result is the start of the synthesis band rather than
  // a division by zero.
  EXPECT_DOUBLE_EQ(*projectCardProgress(project(ProjectStatus::synthesizing, 0, 0, 0)), 0.50);
  EXPECT_DOUBLE_EQ(synthesisProgress(project(ProjectStatus::processing, 0, 0, 0)), 0.10);
  EXPECT_DOUBLE_EQ(synthesisProgress(project(ProjectStatus::synthesizing, 8, 8, 8)), 1.0);
  EXPECT_DOUBLE_EQ(synthesisProgress(project(ProjectStatus::completed, 0, 0, 0)), 1.0);
  // The counters of a failed project are ignored, even with chapters already done.
  EXPECT_DOUBLE_EQ(synthesisProgress(project(ProjectStatus::failed, 4, 2, 1)), 0.0);
}

TEST(VoiceProductionModels, RoleSuggestionsMatchCaseBlindButAddUnlessExact) {
  const QStringList known{QStringLiteral("Lin"), QStringLiteral("Linda")};
  const QString add = QStringLiteral("新增角色: ");
  // "LIN" matches both names without regard to case, yet is not exactly one of them, so the add
  // entry follows last.
  EXPECT_EQ(roleSuggestions(known, QStringLiteral("LIN"), add), (QStringList{"Lin", "Linda", add + "LIN"}));
  EXPECT_EQ(roleSuggestions(known, QStringLiteral("Lin"), add), (QStringList{"Lin", "Linda"}));
  // The typed text is not trimmed: the trailing space prevents every match and is kept in the add
  // entry.
  EXPECT_EQ(roleSuggestions(known, QStringLiteral("Lin "), add), (QStringList{add + "Lin "}));
  EXPECT_EQ(roleSuggestions(known, QString(), add), known);
}

TEST(VoiceProductionModels, RolesOfLinesAndCutTexts) {
  QList<DialogueLine> lines(4);
  lines[0].role = QStringLiteral("旁白");
  lines[1].role = QStringLiteral("Zed");
  lines[2].role = QStringLiteral("Amy");
  lines[3].role = QStringLiteral("Zed");
  EXPECT_EQ(distinctRoles(lines), (QStringList{"旁白", "Zed", "Amy"}));
  // Sorting compares code units, so the Chinese name comes after the Latin ones, though it appears
  // first in the lines.
  EXPECT_EQ(sortedDistinctRoles(lines), (QStringList{"Amy", "Zed", "旁白"}));
  EXPECT_EQ(cutText(QString(31, u'a'), 30), QString(30, u'a') + QChar(0x2026));
  // A text exactly as long as the limit stays whole, without an ellipsis.
  EXPECT_EQ(cutText(QString(20, u'b'), 20), QString(20, u'b'));
}

TEST(VoiceProductionModels, LanguagesOfVoicesAreDistinctSortedAndNamed) {
  // Both voices offer zh-CN, so five entries give four languages; th-TH is not in the name table
  // and shows its own code.
  const QList<TTSVoiceInfo> voices{{"a", "A", {}, {"zh-CN", "th-TH"}, "female"},
                                   {"b", "B", {}, {"zh-CN", "de-DE", "en-US"}, "male"}};
  const auto languages = languagesOfVoices(voices);
  ASSERT_EQ(languages.size(), 4);
  EXPECT_EQ(languages[0], (TTSLanguageInfo{"de-DE", "Deutsch"}));
  EXPECT_EQ(languages[1].languageCode, QStringLiteral("en-US"));
  EXPECT_EQ(languages[2], (TTSLanguageInfo{"th-TH", "th-TH"}));
  EXPECT_EQ(languages[3], (TTSLanguageInfo{"zh-CN", QStringLiteral("中文")}));
  EXPECT_EQ((TTSModelInfo{"m", "Cosy", {}, TTSModelType::customVoice, "0.5B"}).shortLabel(), QStringLiteral("Cosy (0.5B)"));
}

}  // namespace
}  // namespace features::voice_production
