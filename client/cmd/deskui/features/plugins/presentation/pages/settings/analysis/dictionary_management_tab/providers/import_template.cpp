/*
 * Reads the bundled import template from the Qt resources on the first request for a format and
 * answers later ones from a static map, which the provider shares with direct callers.
 */
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/import_template.h"

#include <QFile>
#include <QHash>

#include "core/log/log.h"

namespace features::plugin_manager::analysis {

// The map has no lock, so calls belong on one thread.
QString ImportTemplateLoader::loadTemplate(ImportFormat format) {
  static QHash<int, QString> cache;
  const int key = static_cast<int>(format);
  if (const auto it = cache.constFind(key); it != cache.constEnd()) {
    return *it;
  }
  QString text;
  if (format == ImportFormat::txt) {
    QFile file(QStringLiteral(":/assets/template/import_dictionary_template.txt"));
    if (file.open(QIODevice::ReadOnly)) {
      text = QString::fromUtf8(file.readAll());
    } else {
      core::log::Log::w(QStringLiteral("[ImportTemplateLoader] template load failed"), core::log::LogError::named(QStringLiteral("QFileDevice::FileError")));
    }
  }
  // Stored whatever happened above: a file that did not open leaves an empty text here, which
  // later calls get back.
  cache.insert(key, text);
  return text;
}

const core::state::Family<core::state::FutureProvider<QString>, ImportFormat> importTemplateProvider(
    [](core::state::Ref&, const ImportFormat& format) -> QCoro::Task<QString> {
      co_return ImportTemplateLoader::loadTemplate(format);
    },
    {.name = "importTemplateProvider"});

}  // namespace features::plugin_manager::analysis
