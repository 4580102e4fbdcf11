/*
 * Pins how the app's language tables behave: which language a locale or a stored value selects,
 * and in what order other languages stand in for a missing one. The enumeration is checked number
 * by number against the protocol's, because toWire and fromWire convert by a plain cast. The last
 * test builds protocol texts through toWire and resolves them, so it depends on both the fallback
 * chains and the shared numbers.
 */
#include "core/i18n/language.h"
#include "core/i18n/language_wire.h"

#include <gtest/gtest.h>

namespace core::i18n {
namespace {

TEST(AppLanguage, TableMembers) {
  EXPECT_EQ(AppLanguageX::resourceTag(LANGUAGE_UNSPECIFIED), "zh_CN");
  EXPECT_EQ(AppLanguageX::resourceTag(LANGUAGE_ZH_TW), "zh_TW");
  // A chain starts with the language itself and names each language once. Traditional Chinese
  // tries Simplified before English, while Korean goes to English first.
  EXPECT_EQ(AppLanguageX::fallbackChain(LANGUAGE_ZH_TW),
            (std::vector<Language>{LANGUAGE_ZH_TW, LANGUAGE_ZH_CN, LANGUAGE_EN_US}));
  EXPECT_EQ(AppLanguageX::fallbackChain(LANGUAGE_KO_KR),
            (std::vector<Language>{LANGUAGE_KO_KR, LANGUAGE_EN_US, LANGUAGE_ZH_CN}));
  // Unspecified does not appear in its own chain, which starts at the default, Simplified Chinese.
  EXPECT_EQ(AppLanguageX::fallbackChain(LANGUAGE_UNSPECIFIED),
            (std::vector<Language>{LANGUAGE_ZH_CN, LANGUAGE_EN_US}));
  EXPECT_EQ(AppLanguageX::storageValue(LANGUAGE_ZH_TW), "2");
  EXPECT_EQ(AppLanguageX::settingsKey(LANGUAGE_EN_US), "settings.language.en_US");
  EXPECT_EQ(AppLanguageX::locale(LANGUAGE_ZH_TW), QLocale(QLocale::Chinese, QLocale::Taiwan));
  EXPECT_EQ(AppLanguage::supportedLocales().size(), 3u);
  // 9 is the highest number with a language, so 10 is the first one past the end and gives no
  // value rather than a default.
  EXPECT_EQ(AppLanguage::valueOf(10), std::nullopt);
  EXPECT_EQ(AppLanguage::valueOf(9), LANGUAGE_ES_ES);
}

TEST(AppLanguage, FromLocale) {
  const struct {
    const char* locale;
    Language expected;
  } cases[] = {{"zh_HK", LANGUAGE_ZH_TW}, {"zh_TW", LANGUAGE_ZH_TW}, {"zh_MO", LANGUAGE_ZH_TW},
               {"zh_CN", LANGUAGE_ZH_CN}, {"zh_SG", LANGUAGE_ZH_CN}, {"en_GB", LANGUAGE_EN_US},
               {"en_US", LANGUAGE_EN_US}, {"ja_JP", LANGUAGE_ZH_CN}, {"de_DE", LANGUAGE_ZH_CN}};
  // Hong Kong and Macao count as Traditional and Singapore as Simplified. Any English becomes
  // en_US, and a language without an interface, such as ja_JP, becomes Simplified Chinese.
  for (const auto& c : cases) {
    EXPECT_EQ(AppLanguage::fromLocale(QLocale(c.locale)), c.expected) << c.locale;
  }
}

TEST(AppLanguage, NormalisationAndStoredValues) {
  EXPECT_EQ(AppLanguage::forApplication(LANGUAGE_EN_GB), LANGUAGE_EN_US);
  EXPECT_EQ(AppLanguage::forApplication(LANGUAGE_JA_JP), LANGUAGE_ZH_CN);
  EXPECT_EQ(AppLanguage::forApplication(LANGUAGE_UNSPECIFIED), LANGUAGE_ZH_CN);
  EXPECT_EQ(AppLanguage::forApplication(LANGUAGE_ZH_TW), LANGUAGE_ZH_TW);

  EXPECT_EQ(AppLanguage::fromStorageValue(QString("2")), LANGUAGE_ZH_TW);
  EXPECT_EQ(AppLanguage::fromStorageValue(QString(" 3 ")), LANGUAGE_EN_US);
  // Unlike forApplication, reading a stored value never substitutes a language: blanks around the
  // number are ignored, but an unsupported number or text that is not a whole number gives none.
  for (const char* bad : {"4", "0", "5", "12", "-1", "two", "", "2.0"}) {
    EXPECT_EQ(AppLanguage::fromStorageValue(QString(bad)), std::nullopt) << bad;
  }
  EXPECT_EQ(AppLanguage::fromStorageValue(std::nullopt), std::nullopt);
}

using vantrel::common::LocalizedText;

LocalizedText text(Language language, const char* value) {
  LocalizedText t;
  t.set_language(toWire(language));
  t.set_text(value);
  return t;
}

// The client's numbers are the wire's: a stored language or a text's language keeps its meaning.
TEST(AppLanguage, SameNumbersAsTheWire) {
  namespace wire = vantrel::common;
  const std::pair<Language, wire::Language> pairs[] = {
      {LANGUAGE_UNSPECIFIED, wire::LANGUAGE_UNSPECIFIED}, {LANGUAGE_ZH_CN, wire::LANGUAGE_ZH_CN},
      {LANGUAGE_ZH_TW, wire::LANGUAGE_ZH_TW}, {LANGUAGE_EN_US, wire::LANGUAGE_EN_US},
      {LANGUAGE_EN_GB, wire::LANGUAGE_EN_GB}, {LANGUAGE_JA_JP, wire::LANGUAGE_JA_JP},
      {LANGUAGE_KO_KR, wire::LANGUAGE_KO_KR}, {LANGUAGE_FR_FR, wire::LANGUAGE_FR_FR},
      {LANGUAGE_DE_DE, wire::LANGUAGE_DE_DE}, {LANGUAGE_ES_ES, wire::LANGUAGE_ES_ES}};
  // Fails the build when the protocol gains a language that has no pair here.
  static_assert(std::size(pairs) == wire::Language_ARRAYSIZE);
  for (const auto& [ours, theirs] : pairs) {
    EXPECT_EQ(toWire(ours), theirs);
    EXPECT_EQ(fromWire(theirs), ours);
  }
  // With ten protocol values from 0 to 9 this passes 10, the first unknown number. It must become
  // unspecified and not be cast to an enumerator that does not exist.
  EXPECT_EQ(fromWire(wire::Language_MAX + 1), LANGUAGE_UNSPECIFIED);
  EXPECT_EQ(fromWire(-1), LANGUAGE_UNSPECIFIED);
}

TEST(LocalizedTextListX, ResolvesByChainThenFirstStored) {
  google::protobuf::RepeatedPtrField<LocalizedText> list;
  *list.Add() = text(LANGUAGE_EN_US, "Hello");
  *list.Add() = text(LANGUAGE_ZH_CN, "你好");
  // No zh_TW text is stored, so the chain moves on to zh_CN, although the English entry comes
  // first in the list.
  EXPECT_EQ(LocalizedTextListX::resolve(list, LANGUAGE_ZH_TW), "你好");
  EXPECT_EQ(LocalizedTextListX::resolve(list, LANGUAGE_KO_KR), "Hello");

  // Neither entry is in a supported language, so the first stored one is used. The unspecified
  // entry is passed over even though it stands earlier.
  std::vector<LocalizedText> japanese = {text(LANGUAGE_UNSPECIFIED, "x"), text(LANGUAGE_JA_JP, "こんにちは")};
  EXPECT_EQ(LocalizedTextListX::resolve(japanese, LANGUAGE_EN_US), "こんにちは");

  // A later entry replaces the text but keeps the place of its language.
  std::vector<LocalizedText> repeated = {text(LANGUAGE_FR_FR, "a"), text(LANGUAGE_DE_DE, "b"),
                                         text(LANGUAGE_FR_FR, "c")};
  EXPECT_EQ(LocalizedTextListX::resolve(repeated, LANGUAGE_EN_US), "c");

  // A text of blanks counts as missing, just like an empty one, so the caller's fallback is
  // returned.
  std::vector<LocalizedText> blank = {text(LANGUAGE_EN_US, "  "), text(LANGUAGE_ZH_CN, "")};
  EXPECT_EQ(LocalizedTextListX::resolve(blank, LANGUAGE_EN_US, "fb"), "fb");
  EXPECT_EQ(LocalizedTextListX::resolve(std::vector<LocalizedText>{}, LANGUAGE_EN_US), "");
}

}  // namespace
}  // namespace core::i18n
