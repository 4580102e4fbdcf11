#pragma once

// Text lookups of the translation pages: a key with its fallback in the table the view watches
// (called as translation::ttr so that it never meets QObject::tr inside a widget).

#include "core/i18n/i18n_providers.h"

#include <QString>

#include <exception>

namespace features::translation {

using TranslationTable = std::optional<core::i18n::I18nService>;

[[nodiscard]] inline QString ttr(const TranslationTable& table, const char* key, const char* fallback,
                                 const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(table, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}
[[nodiscard]] inline QString ttr(const QWidget* context, const char* key, const char* fallback,
                                 const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// The supported file extensions of the file tab, in their order.
[[nodiscard]] const QStringList& translationFileExtensions();
// A proposed name for a saved translation: "notes.md" gives "notes_translated.md".
[[nodiscard]] QString translatedFileName(const QString& fileName);
// Writes text to exactly path as UTF-8, creating or replacing it (the user chose it in a save dialog);
// a failure raises core::file::LocalFileError with its cause.
void writeTranslationText(const QString& path, const QString& text);
// A caught failure in the words of the widget's table: a local cause plainly, else its public message.
[[nodiscard]] QString translationCaughtText(const QWidget* context, const std::exception_ptr& error);

}  // namespace features::translation
