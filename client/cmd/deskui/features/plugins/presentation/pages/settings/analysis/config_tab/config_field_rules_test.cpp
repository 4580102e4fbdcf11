// The value rules of the configuration fields as tables.

#include <gtest/gtest.h>

#include "features/plugins/presentation/pages/settings/analysis/config_tab/config_field_rules.h"

namespace features::plugin_manager::analysis {
namespace {

// The rows sit on both sides of each limit: 2147483647 is kept and 2147483648 gives none. The row
// of nines exceeds 64 bits as well, so it covers the failed conversion and not the range
// comparison.
TEST(AnalysisConfigFieldRules, IntegerTextWritesTheNumberZeroOrNothingOutsideInt32) {
  const std::vector<std::pair<QString, std::optional<qint32>>> cases{
      {"", 0},
      {"-", 0},
      {"abc", 0},
      {"12a", 0},
      {" 42 ", 42},
      {"+7", 7},
      {"-15", -15},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<qint32>::min()},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999999", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(configIntFromText(text), expected) << text.toStdString();
  }
}

// "nan" covers text that converts to a number that is not finite. 0.8 has no exact binary form, so
// its row would fail if the text were printed with a fixed 17 digits.
TEST(AnalysisConfigFieldRules, RealTextHasNoRangeAndShowsItsShortestForm) {
  EXPECT_DOUBLE_EQ(configDoubleFromText(QStringLiteral("abc")), 0.0);
  EXPECT_DOUBLE_EQ(configDoubleFromText(QStringLiteral("1.5")), 1.5);
  EXPECT_DOUBLE_EQ(configDoubleFromText(QStringLiteral("-0.25")), -0.25);
  EXPECT_DOUBLE_EQ(configDoubleFromText(QStringLiteral("nan")), 0.0);
  EXPECT_EQ(configDoubleText(0.5), QStringLiteral("0.5"));
  EXPECT_EQ(configDoubleText(1.0), QStringLiteral("1.0"));
  EXPECT_EQ(configDoubleText(0.8), QStringLiteral("0.8"));
}

// The empty string stands for a value never set and takes the same fallback as an unknown id.
TEST(AnalysisConfigFieldRules, AnUnknownMirrorShowsTheOfficialSource) {
  EXPECT_EQ(configShownMirror(QStringLiteral("tsinghua")), QStringLiteral("tsinghua"));
  EXPECT_EQ(configShownMirror(QStringLiteral("mirror.example")), QStringLiteral("official"));
  EXPECT_EQ(configShownMirror(QString()), QStringLiteral("official"));
}

TEST(AnalysisConfigFieldRules, TheLanguagePickerShowsTheFirstRuleThatApplies) {
  const QList<SupportedLanguage> languages{{"en", "英文", "en_core_web_sm", true}, {"zh", "中文", "zh_core_web_sm", false}};
  struct Case {
    const char* stored;
    QList<SupportedLanguage> list;
    bool autoOffered;
    const char* shown;
  };
  // The three "pt" rows walk down the fallbacks: auto, the first language, then "zh" for an empty
  // list. "auto" without the offer gives "en", because no listed language has that code.
  const std::vector<Case> cases{
      {"auto", languages, true, "auto"}, {"zh", languages, true, "zh"},   {"pt", languages, true, "auto"},
      {"pt", languages, false, "en"},    {"auto", languages, false, "en"}, {"pt", {}, false, "zh"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(configShownLanguage(QString::fromLatin1(c.stored), c.list, c.autoOffered), QString::fromLatin1(c.shown))
        << c.stored << " auto=" << c.autoOffered;
  }
}

TEST(AnalysisConfigFieldRules, TheModelPickerCountsOnlyInstalledModels) {
  // The objects small and other differ in the second flag, and the filter keeps only other of the
  // two.
  FastTextModel big{"lid.176", "LID 176", {}, 131266198, 176, true, true, true};
  FastTextModel small{"lid.176.ftz", {}, {}, 938013, 176, false, false, false};
  FastTextModel other{"lid.mini", "Mini", {}, 512, 20, false, true, false};
  const auto installed = configInstalledModels({small, big, other});
  // Stops the test on a wrong size, since the next line indexes the list. Because small comes
  // first in the input, entry 0 being lid.176 also shows that the rest keep their order.
  ASSERT_EQ(installed.size(), 2);
  EXPECT_EQ(installed[0].modelId, QStringLiteral("lid.176"));
  EXPECT_EQ(configShownModel(QStringLiteral("lid.mini"), installed), QStringLiteral("lid.mini"));
  // A stored model that is not installed shows the first installed one.
  EXPECT_EQ(configShownModel(QStringLiteral("lid.176.ftz"), installed), QStringLiteral("lid.176"));
  // Without installed models there is no fallback id, so the result is none and not an empty
  // string.
  EXPECT_FALSE(configShownModel(QStringLiteral("x"), {}).has_value());
}

}  // namespace
}  // namespace features::plugin_manager::analysis
