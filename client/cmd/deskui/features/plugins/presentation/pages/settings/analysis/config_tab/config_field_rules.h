#pragma once

// The value rules of the configuration fields: how typed text becomes a field value, which
// option a drop-down shows for a stored value, and the texts of numbers and times.

#include <QList>
#include <QString>
#include <optional>

#include "features/plugins/domain/analysis_models.h"
#include "features/plugins/presentation/pages/settings/analysis/providers/analysis_records.h"

namespace features::plugin_manager::analysis {

// What an integer field writes for typed text: the integer (an optional sign, blanks around it
// ignored), 0 when it does not parse, none when it parses but leaves the signed 32-bit range
// (the working copy then keeps its value).
[[nodiscard]] std::optional<qint32> configIntFromText(const QString& text);
// A real field: the finite number, 0 when the text does not parse.
[[nodiscard]] double configDoubleFromText(const QString& text);
// The shortest decimal text, with ".0" on a whole number (0.5 → "0.5", 1 → "1.0").
[[nodiscard]] QString configDoubleText(double value);

// The mirror ids in offer order, and the one a stored value shows ("official" for any other).
[[nodiscard]] QStringList configMirrorIds();
[[nodiscard]] QString configShownMirror(const QString& stored);

// The code a language picker shows for the stored code: "auto" when stored and offered; the
// stored code when listed; "auto" when offered; the first language; else "zh".
[[nodiscard]] QString configShownLanguage(const QString& stored, const QList<SupportedLanguage>& languages,
                                          bool autoOffered);
// The installed models in list order, and the id the picker shows: the stored id when an
// installed model has it, else the first installed one (none when none is installed).
[[nodiscard]] QList<FastTextModel> configInstalledModels(const QList<FastTextModel>& models);
[[nodiscard]] std::optional<QString> configShownModel(const QString& stored, const QList<FastTextModel>& installed);

// "2024-05-06 07:08:09" in local time.
[[nodiscard]] QString configUpdateTimeText(qint64 unixSeconds);

}  // namespace features::plugin_manager::analysis
