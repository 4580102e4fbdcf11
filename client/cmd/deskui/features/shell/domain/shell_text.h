#pragma once

#include <QHash>
#include <QString>

namespace features::shell {

// A text table of the text lookup: key to text. Null means no table is loaded.
using TextTable = QHash<QString, QString>;

// The visible text for key: the table's entry when there is one, else the fallback, with
// "{name}" placeholders filled from args. Stands in for the text service until it is
// given to the shell.
[[nodiscard]] QString shellText(const QString& key, const QString& fallback, const QHash<QString, QString>& args = {},
                                const TextTable* table = nullptr);

}  // namespace features::shell
