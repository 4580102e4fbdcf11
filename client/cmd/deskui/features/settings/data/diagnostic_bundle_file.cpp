/*
 * Writes a diagnostic bundle's bytes to a path through replaceUserFile, after refusing a blank
 * path with a FileError.
 */
#include "core/file/file_error.h"
#include "core/file/replace_file.h"
#include "features/settings/domain/node_agent_diagnostics.h"

namespace features::settings {

void writeDiagnosticBundle(const DiagnosticBundle& bundle, const QString& path) {
  if (path.trimmed().isEmpty()) {
    throw core::file::FileError(QStringLiteral("no path"));
  }
  // The path goes on untrimmed; trimming serves the blank test alone.
  core::file::replaceUserFile(path, bundle.bytes);
}

}  // namespace features::settings
