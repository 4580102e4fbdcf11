#include "core/update/client_data_directory.h"

#include <QDir>

namespace core::update::detail {

// Stand-in for the shared data-directory helper: the same rule (home, "Library", "Containers",
// the bundle identifier, "Data"; the home itself when it already is that container).
std::optional<QString> clientDataDirectory() {
  const QString home = qEnvironmentVariable("HOME");
  if (home.isEmpty()) {
    return std::nullopt;
  }
  const QString base = QDir::cleanPath(home);
  const QString suffix = QStringLiteral("Library/Containers/com.vantrel.corvane/Data");
  if (base.endsWith(QLatin1Char('/') + suffix) || base == suffix) {
    return base;
  }
  return base + QLatin1Char('/') + suffix;
}

}  // namespace core::update::detail
