#pragma once

// Qt's own texts (file dialogs, message box buttons, text field context menus) in the interface's
// language, from the Qt translations installed with the system.

#include <QLocale>
#include <QString>

namespace core::i18n {

// "qtbase_zh_CN" for Simplified Chinese, "qtbase_zh_TW" for Traditional, empty for English.
[[nodiscard]] QString qtTranslationName(const QLocale& locale);

// Replaces the Qt translation the application uses by the one for `locale` (none for English).
// False when the locale has one and it could not be loaded (logged). Qt thread.
bool useQtTranslations(const QLocale& locale);

}  // namespace core::i18n
