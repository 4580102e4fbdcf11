/*
 * Gives the translation tabs their native dialogs, the naming and writing of output files, and a
 * readable text for a caught error. The dialogs are function objects in a struct that a provider
 * hands out, so an override can replace them without a change to the callers. The other functions
 * stand alone.
 */
#include "features/translation/presentation/translation_pickers.h"

#include "core/feedback/local_failure_text.h"
#include "core/file/replace_file.h"
#include "core/services/public_failure.h"
#include "core/state/consumer.h"
#include "core/widgets/file_pick.h"
#include "features/translation/presentation/translation_text.h"

#include <QFileDialog>

namespace features::translation {

TranslationPickers nativeTranslationPickers() {
  TranslationPickers pickers;
  pickers.pickFiles = [](QWidget* parent, const QStringList& extensions, bool many) {
    QStringList patterns;
    // The extensions txt and md become the filter "*.txt *.md".
    for (const auto& e : extensions) patterns.append(QStringLiteral("*.") + e);
    const QString filter = patterns.join(u' ');
    if (many) return core::widgets::pickExistingFiles(parent, QString(), QString(), filter);
    const QString one = core::widgets::pickExistingFile(parent, QString(), QString(), filter);
    // A cancelled pick gives an empty list, not a list holding one empty path.
    return one.isEmpty() ? QStringList() : QStringList{one};
  };
  pickers.pickFolder = [](QWidget* parent, const QString& title) -> std::optional<QString> {
    const QString path = core::widgets::pickExistingFolder(parent, title);
    // The dialog reports a cancel as an empty path; callers get nullopt instead.
    if (path.isEmpty()) return std::nullopt;
    return path;
  };
  pickers.pickSaveFile = [](QWidget* parent, const QString& title, const QString& suggested) -> std::optional<QString> {
    const QString path = core::widgets::pickSaveFile(parent, title, suggested);
    if (path.isEmpty()) return std::nullopt;
    return path;
  };
  return pickers;
}

const QStringList& translationFileExtensions() {
  // Built once, so the reference stays valid. The entries carry no dot because pickFiles adds it.
  static const QStringList extensions{QStringLiteral("txt"),  QStringLiteral("md"),   QStringLiteral("markdown"),
                                      QStringLiteral("srt"),  QStringLiteral("vtt"),  QStringLiteral("csv"),
                                      QStringLiteral("json"), QStringLiteral("html"), QStringLiteral("xml")};
  return extensions;
}

QString translatedFileName(const QString& fileName) {
  // The last dot counts: "a.b.srt" becomes "a.b_translated.srt". With no dot (-1) or a leading one
  // (0), as in ".env", the suffix goes at the end.
  const int dot = fileName.lastIndexOf(u'.');
  if (dot <= 0) return fileName + QStringLiteral("_translated");
  return fileName.left(dot) + QStringLiteral("_translated") + fileName.mid(dot);
}

void writeTranslationText(const QString& path, const QString& text) {
  // Replacing is what the user chose in the save dialog; a failure never leaves half a file where
  // the old one was.
  core::file::replaceUserFile(path, text.toUtf8());
}

QString translationCaughtText(const QWidget* context, const std::exception_ptr& error) {
  std::optional<core::i18n::I18nService> table;
  // Looking up the table must not replace the error being reported, so a failure here leaves the
  // table empty.
  try {
    if (auto* scope = context != nullptr ? core::state::findScope(context) : nullptr) {
      table = scope->read(core::i18n::effectiveI18nProvider);
    }
  } catch (...) {
  }
  // A local failure has its own text; anything else falls back to the public message.
  if (auto local = core::feedback::localFailureText(table, error)) return *std::move(local);
  return core::services::publicErrorMessage(error);
}

}  // namespace features::translation

namespace features::translation {

const core::state::Provider<TranslationPickers> translationPickersProvider(
    [](core::state::Ref&) { return nativeTranslationPickers(); }, {.name = "translationPickersProvider"});

}  // namespace features::translation
