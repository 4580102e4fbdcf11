/*
 * Maps each language number to its resource tag, locale and fallback chain, reads stored numbers
 * back, and picks one text out of a multi-language list. The lookups by tag, locale and chain
 * first pass the number through one normalising step, so a bad value ends as Simplified Chinese
 * instead of failing. Storage goes the other way: a value that does not name an application
 * language comes back as none, which lets the caller try its next source. The text lookup builds
 * on the fallback chain and adds a last resort of its own.
 */
#include "core/i18n/language.h"

#include "core/utils/number_text.h"
#include "core/utils/text_rules.h"

namespace core::i18n {
namespace {

// The range check also catches numbers cast from outside the enumeration: 42 and 0 both give
// ZH_CN. The default branches of resourceTag and locale therefore stand for ZH_CN alone; a
// language added to the enumeration without a case there would silently read as Chinese.
Language effective(Language language) {
  return isKnownLanguage(language) && language != LANGUAGE_UNSPECIFIED ? language : LANGUAGE_ZH_CN;
}

}  // namespace

QString AppLanguageX::resourceTag(Language language) {
  switch (effective(language)) {
    case LANGUAGE_ZH_TW:
      return QStringLiteral("zh_TW");
    case LANGUAGE_EN_US:
      return QStringLiteral("en_US");
    case LANGUAGE_EN_GB:
      return QStringLiteral("en_GB");
    case LANGUAGE_JA_JP:
      return QStringLiteral("ja_JP");
    case LANGUAGE_KO_KR:
      return QStringLiteral("ko_KR");
    case LANGUAGE_FR_FR:
      return QStringLiteral("fr_FR");
    case LANGUAGE_DE_DE:
      return QStringLiteral("de_DE");
    case LANGUAGE_ES_ES:
      return QStringLiteral("es_ES");
    default:
      return QStringLiteral("zh_CN");
  }
}

QLocale AppLanguageX::locale(Language language) {
  switch (effective(language)) {
    case LANGUAGE_ZH_TW:
      return QLocale(QLocale::Chinese, QLocale::Taiwan);
    case LANGUAGE_EN_US:
      return QLocale(QLocale::English, QLocale::UnitedStates);
    case LANGUAGE_EN_GB:
      return QLocale(QLocale::English, QLocale::UnitedKingdom);
    case LANGUAGE_JA_JP:
      return QLocale(QLocale::Japanese, QLocale::Japan);
    case LANGUAGE_KO_KR:
      return QLocale(QLocale::Korean, QLocale::SouthKorea);
    case LANGUAGE_FR_FR:
      return QLocale(QLocale::French, QLocale::France);
    case LANGUAGE_DE_DE:
      return QLocale(QLocale::German, QLocale::Germany);
    case LANGUAGE_ES_ES:
      return QLocale(QLocale::Spanish, QLocale::Spain);
    default:
      return QLocale(QLocale::Chinese, QLocale::China);
  }
}

std::vector<Language> AppLanguageX::fallbackChain(Language language) {
  // Normalised first because the default branch puts the language itself at the head: JA_JP gives
  // JA_JP, EN_US, ZH_CN, while 42 has already become ZH_CN and takes the first case.
  const Language l = effective(language);
  switch (l) {
    case LANGUAGE_ZH_CN:
      return {LANGUAGE_ZH_CN, LANGUAGE_EN_US};
    case LANGUAGE_ZH_TW:
      return {LANGUAGE_ZH_TW, LANGUAGE_ZH_CN, LANGUAGE_EN_US};
    case LANGUAGE_EN_US:
      return {LANGUAGE_EN_US, LANGUAGE_ZH_CN};
    case LANGUAGE_EN_GB:
      return {LANGUAGE_EN_GB, LANGUAGE_EN_US, LANGUAGE_ZH_CN};
    default:
      return {l, LANGUAGE_EN_US, LANGUAGE_ZH_CN};
  }
}

// The number is written as given, without normalising: UNSPECIFIED gives "0", which
// fromStorageValue reads back as none.
QString AppLanguageX::storageValue(Language language) { return QString::number(int(language)); }

QString AppLanguageX::settingsKey(Language language) {
  return QStringLiteral("settings.language.") + resourceTag(language);
}

const std::vector<Language>& AppLanguage::applicationLanguages() {
  static const std::vector<Language> languages = {LANGUAGE_ZH_CN, LANGUAGE_ZH_TW, LANGUAGE_EN_US};
  return languages;
}

std::vector<QLocale> AppLanguage::supportedLocales() {
  std::vector<QLocale> locales;
  for (const Language l : applicationLanguages()) {
    locales.push_back(AppLanguageX::locale(l));
  }
  return locales;
}

std::optional<Language> AppLanguage::valueOf(qint64 number) {
  // These bounds repeat the enumeration's first and last numbers and must move with them. 0 passes
  // and gives UNSPECIFIED, not none.
  if (number < 0 || number > 9) {
    return std::nullopt;
  }
  return static_cast<Language>(number);
}

Language AppLanguage::fromLocale(const QLocale& locale) {
  // QLocale already maps obsolete codes to their current ones.
  const QString code = QLocale::languageToCode(locale.language());
  const QString country = QLocale::territoryToCode(locale.territory()).toUpper();
  if (code == QLatin1String("zh")) {
    const bool traditional = country == QLatin1String("TW") || country == QLatin1String("HK") ||
                             country == QLatin1String("MO");
    return traditional ? LANGUAGE_ZH_TW : LANGUAGE_ZH_CN;
  }
  if (code == QLatin1String("en")) {
    return LANGUAGE_EN_US;
  }
  return LANGUAGE_ZH_CN;
}

Language AppLanguage::forApplication(Language language) {
  switch (language) {
    case LANGUAGE_ZH_CN:
    case LANGUAGE_ZH_TW:
    case LANGUAGE_EN_US:
      return language;
    case LANGUAGE_EN_GB:
      return LANGUAGE_EN_US;
    default:
      return LANGUAGE_ZH_CN;
  }
}

std::optional<Language> AppLanguage::fromStorageNumber(std::optional<qint64> value) {
  if (!value) {
    return std::nullopt;
  }
  const auto language = valueOf(*value);
  // A number can be a known language and still be refused: 4 is EN_GB, which the application does
  // not offer, so it counts as nothing stored. It is not turned into EN_US as forApplication would
  // do.
  if (!language || (*language != LANGUAGE_ZH_CN && *language != LANGUAGE_ZH_TW && *language != LANGUAGE_EN_US)) {
    return std::nullopt;
  }
  return language;
}

std::optional<Language> AppLanguage::fromStorageValue(const std::optional<QString>& value) {
  if (!value) {
    return std::nullopt;
  }
  return fromStorageNumber(utils::parseInt(*value));
}

QString resolveLocalizedText(const std::vector<std::pair<Language, QString>>& entries, Language wanted,
                             const QString& fallback) {
  // Insertion order matters: with no match the first stored language answers.
  std::vector<std::pair<Language, QString>> stored;
  for (const auto& [language, text] : entries) {
    // A blank text is skipped before the search for duplicates, so it cannot wipe out an earlier
    // usable text of the same language.
    if (language == LANGUAGE_UNSPECIFIED || utils::isBlank(text)) {
      continue;
    }
    auto it = std::find_if(stored.begin(), stored.end(), [&](const auto& s) { return s.first == language; });
    if (it != stored.end()) {
      // A repeated language takes the later text but keeps its first position. With JA "a", KO
      // "b", JA "c" and FR wanted, nothing in the chain FR, EN_US, ZH_CN matches, and the front
      // entry answers "c".
      it->second = text;
    } else {
      stored.emplace_back(language, text);
    }
  }
  for (const Language l : AppLanguageX::fallbackChain(wanted)) {
    auto it = std::find_if(stored.begin(), stored.end(), [&](const auto& s) { return s.first == l; });
    if (it != stored.end()) {
      return it->second;
    }
  }
  return stored.empty() ? fallback : stored.front().second;
}

}  // namespace core::i18n
