#pragma once

// The native pickers and the file write of the translation tabs, behind a provider so that tests
// and renders can answer for the user.

#include "core/state/state.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace features::translation {

struct TranslationPickers final {
  // Files with one of the extensions (without dots); empty when cancelled.
  std::function<QStringList(QWidget* parent, const QStringList& extensions, bool many)> pickFiles;
  std::function<std::optional<QString>(QWidget* parent, const QString& title)> pickFolder;
  std::function<std::optional<QString>(QWidget* parent, const QString& title, const QString& suggested)> pickSaveFile;
};

[[nodiscard]] TranslationPickers nativeTranslationPickers();

extern const core::state::Provider<TranslationPickers> translationPickersProvider;

}  // namespace features::translation
