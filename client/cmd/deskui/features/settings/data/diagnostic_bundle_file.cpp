#include "core/file/file_error.h"
#include "core/file/safe_output_file.h"
#include "features/settings/domain/node_agent_diagnostics.h"

#include <QCryptographicHash>
#include <QFile>

#include <cstdio>

namespace features::settings {

namespace {

QByteArray digestOf(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

}  // namespace

void writeDiagnosticBundle(const DiagnosticBundle& bundle, const QString& path) {
  using core::file::FileError;
  if (path.trimmed().isEmpty()) {
    throw FileError(QStringLiteral("no path"));
  }
  const QString staged = core::file::SafeOutputFile::writeBytes(path + QStringLiteral(".part"), bundle.bytes);
  try {
    QFile written(staged);
    if (!written.open(QIODevice::ReadOnly)) {
      throw FileError(QStringLiteral("cannot read back ") + staged);
    }
    const QByteArray back = written.readAll();
    written.close();
    if (back.size() != bundle.bytes.size() || digestOf(back) != digestOf(bundle.bytes)) {
      throw FileError(QStringLiteral("written bundle differs from the one received"));
    }
    // rename(2) replaces the chosen file in one step: it is the old file or the whole new one.
    if (std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(path).constData()) != 0) {
      throw FileError(QStringLiteral("cannot move the bundle to ") + path);
    }
  } catch (...) {
    QFile::remove(staged);
    throw;
  }
}

}  // namespace features::settings
