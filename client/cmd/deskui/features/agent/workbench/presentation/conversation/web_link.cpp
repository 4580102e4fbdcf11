/*
 * Trims and strictly parses a link text, then lets it through as a QUrl only with a host and an
 * http or https scheme.
 */
#include "features/agent/workbench/presentation/conversation/web_link.h"

namespace features::agent::conversation {

std::optional<QUrl> openableWebUrl(const QString& text) {
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
  return url;
}

}  // namespace features::agent::conversation
