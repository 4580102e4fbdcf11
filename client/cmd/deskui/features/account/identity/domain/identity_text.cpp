/*
 * Checks and normalises the free text of the identity features.
 */
#include "features/account/identity/domain/identity_text.h"

#include "core/utils/text_rules.h"

namespace features::identity {

bool invalidIdentityText(const QString& text, qsizetype maxBytes, bool multiLine) {
  // Bytes count, not characters: 50 characters of three bytes make 150 and exceed a limit of 128.
  if (text.toUtf8().size() > maxBytes) {
    return true;
  }
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == 127 || (u < 32 && !(multiLine && (u == 9 || u == 10)))) {
      return true;
    }
  }
  return false;
}

QString normalizedMultiLine(const QString& text) {
  QString lines = text;
  // Pairs go first; otherwise one "\r\n" would become two line feeds.
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return core::utils::trimmed(lines);
}

}  // namespace features::identity
