/*
 * Looks a key up in an optional table and fills the placeholders of whichever text results.
 */
#include "features/shell/domain/shell_text.h"

namespace features::shell {

QString shellText(const QString& key, const QString& fallback, const QHash<QString, QString>& args,
                  const TextTable* table) {
  QString text = fallback;
  if (table != nullptr) {
    const auto it = table->constFind(key);
    if (it != table->constEnd()) {
      text = *it;
    }
  }
  for (auto it = args.constBegin(); it != args.constEnd(); ++it) {
    // Every occurrence is replaced; a placeholder without an argument keeps its braces.
    text.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());
  }
  return text;
}

}  // namespace features::shell
