#pragma once

// Qt's own texts (file dialogs, message box buttons, text field context menus) in the interface's
// language, from the Qt translations installed with the system.

#include <QLocale>
#include <QString>

#include <functional>
#include <optional>

class QModelIndex;

namespace core::i18n {

// "qtbase_zh_CN" for Simplified Chinese, "qtbase_zh_TW" for Traditional, empty for English.
[[nodiscard]] QString qtTranslationName(const QLocale& locale);

// A text of the app's tables by key, with its fallback.
using QtTextLookup = std::function<QString(const QString& key, const QString& fallback)>;

// Replaces the Qt translation the application uses by the one for `locale` (none for English).
// False when the locale has one and it could not be loaded (logged). Qt thread. Texts the
// system's translation lacks (the file dialog's "Folder" type) come from `lookup` meanwhile.
bool useQtTranslations(const QLocale& locale, QtTextLookup lookup = {});

// The text of a file dialog's size or date cell in the interface's language (the default
// locale): Qt's file model words them in the system's language ("74 bytes", "28 Dec 2026" in a
// Chinese window). Null for any other cell, which keeps Qt's text. Every file dialog shown once
// useQtTranslations has run words its cells so.
[[nodiscard]] std::optional<QString> fileDialogCellText(const QModelIndex& index);

}  // namespace core::i18n
