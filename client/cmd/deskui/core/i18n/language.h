#pragma once

// The client's languages: the numbers of the common protocol's enumeration, their resource tags,
// locales and fallback chains, and the resolution of multi-language texts. Kept free of the
// generated protocol headers so pages and models do not compile them; the data layer converts
// with core/i18n/language_wire.h.

#include <QLocale>
#include <QString>

#include <optional>
#include <unordered_map>
#include <vector>

namespace core::i18n {

// The same numbers as the wire enumeration (a test holds them equal).
enum Language : int {
  LANGUAGE_UNSPECIFIED = 0,
  LANGUAGE_ZH_CN = 1,
  LANGUAGE_ZH_TW = 2,
  LANGUAGE_EN_US = 3,
  LANGUAGE_EN_GB = 4,
  LANGUAGE_JA_JP = 5,
  LANGUAGE_KO_KR = 6,
  LANGUAGE_FR_FR = 7,
  LANGUAGE_DE_DE = 8,
  LANGUAGE_ES_ES = 9,
};

[[nodiscard]] constexpr bool isKnownLanguage(int number) { return number >= LANGUAGE_UNSPECIFIED && number <= LANGUAGE_ES_ES; }

inline constexpr auto kBootstrapLanguagePreferenceKey = "bootstrap.language.value.v1";
inline constexpr auto kLanguageSettingKey = "language";

// Members of the language table (UNSPECIFIED reads as ZH_CN throughout).
struct AppLanguageX final {
  AppLanguageX() = delete;
  [[nodiscard]] static QString resourceTag(Language language);
  [[nodiscard]] static QLocale locale(Language language);
  [[nodiscard]] static std::vector<Language> fallbackChain(Language language);
  // The number in decimal ("2" for ZH_TW).
  [[nodiscard]] static QString storageValue(Language language);
  // "settings.language." + resource tag: the key of the language's display name.
  [[nodiscard]] static QString settingsKey(Language language);
};

struct AppLanguage final {
  AppLanguage() = delete;
  // ZH_CN, ZH_TW and EN_US, in this order.
  [[nodiscard]] static const std::vector<Language>& applicationLanguages();
  [[nodiscard]] static std::vector<QLocale> supportedLocales();
  [[nodiscard]] static std::optional<Language> valueOf(qint64 number);
  // zh with TW, HK or MO: ZH_TW; other zh: ZH_CN; en: EN_US; anything else: ZH_CN.
  [[nodiscard]] static Language fromLocale(const QLocale& locale);
  // ZH_CN, ZH_TW, EN_US stay; EN_GB becomes EN_US; everything else ZH_CN.
  [[nodiscard]] static Language forApplication(Language language);
  // A stored decimal number naming one of the three application languages; else none.
  [[nodiscard]] static std::optional<Language> fromStorageValue(const std::optional<QString>& value);
  [[nodiscard]] static std::optional<Language> fromStorageNumber(std::optional<qint64> value);
};

// The text for `wanted` by its fallback chain; else the first stored language's text;
// `fallback` when no entry has a language and a non-blank text.
[[nodiscard]] QString resolveLocalizedText(const std::vector<std::pair<Language, QString>>& entries, Language wanted,
                                           const QString& fallback = {});

struct LocalizedTextListX final {
  LocalizedTextListX() = delete;
  // Any list of the wire's localized texts (items with language() and text()).
  template <class Range>
  [[nodiscard]] static QString resolve(const Range& list, Language wanted, const QString& fallback = {}) {
    std::vector<std::pair<Language, QString>> entries;
    for (const auto& item : list) {
      entries.emplace_back(static_cast<Language>(item.language()), QString::fromStdString(item.text()));
    }
    return resolveLocalizedText(entries, wanted, fallback);
  }
};

}  // namespace core::i18n
