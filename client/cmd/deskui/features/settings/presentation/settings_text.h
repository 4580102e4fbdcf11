#pragma once

// Text lookups of the settings pages: a key with the Chinese fallback, in the table the view
// watches (called as settings::tr, so that it never meets QObject::tr inside a widget).

#include "core/i18n/i18n_providers.h"

#include <QString>

#include <optional>

namespace features::settings {

using TextTable = std::optional<core::i18n::I18nService>;

[[nodiscard]] inline QString tr(const TextTable& table, const char* key, const char* fallback,
                                const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(table, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}
// The same from any widget (reads the nearest scope's table once).
[[nodiscard]] inline QString tr(const QWidget* context, const char* key, const char* fallback,
                                const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// The position of value in a list of choices; -1 when it is none of them (nothing shown chosen).
[[nodiscard]] int choiceIndex(const auto& choices, const auto& value) {
  int i = 0;
  for (const auto& choice : choices) {
    if (choice == value) {
      return i;
    }
    ++i;
  }
  return -1;
}

}  // namespace features::settings
