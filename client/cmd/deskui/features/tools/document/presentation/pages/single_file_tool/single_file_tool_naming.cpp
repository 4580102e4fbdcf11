/*
 * Works out names, paths and display values from plain input, without widgets or stored state. An
 * output path grows in steps: a folder is picked, the stem and the resolved extension are joined
 * to it, and proposedOutputPath then moves on to a free name. That last step and isInsideFolder
 * consult the disk, so their answers can change between calls; the rest depend on their arguments
 * alone.
 */
#include "features/tools/document/presentation/pages/single_file_tool/single_file_tool_naming.h"

#include "core/file/safe_output_file.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace features::document_tools::single_file_tool {

QString resolveOutputExtension(const std::optional<QString>& outputExtension, const QString& inputPath) {
  const QString given = outputExtension.value_or(QString()).trimmed();
  // Only the file name is examined, so a dot in a folder name is never taken for an extension.
  if (given.isEmpty()) return core::file::fileNameExtension(QFileInfo(inputPath).fileName());
  return given.startsWith(QLatin1Char('.')) ? given : QLatin1Char('.') + given;
}

QString outputPathFor(const QString& inputPath, const std::optional<QString>& outputDir,
                      const std::optional<QString>& outputExtension) {
  const QFileInfo input(inputPath);
  const QString name = input.fileName();
  const QString inputExtension = core::file::fileNameExtension(name);
  // The extension includes its dot: "report.final.pdf" has 16 characters, less 4 for ".pdf", which
  // leaves "report.final".
  const QString stem = name.left(name.size() - inputExtension.size());
  const QString folder = outputFolderFor(inputPath, outputDir);
  return QDir(folder).filePath(stem + QStringLiteral("_output") + resolveOutputExtension(outputExtension, inputPath));
}

QString proposedOutputPath(const QString& inputPath, const std::optional<QString>& outputDir,
                           const std::optional<QString>& outputExtension) {
  return core::file::SafeOutputFile::resolve(outputPathFor(inputPath, outputDir, outputExtension));
}

QString outputFolderFor(const QString& inputPath, const std::optional<QString>& outputDir) {
  // A folder that is present but empty counts as not chosen.
  return outputDir && !outputDir->isEmpty() ? *outputDir : QFileInfo(inputPath).absolutePath();
}

namespace {
QString resolvedToolPath(const QString& path) {
  const QFileInfo info(path);
  const QString canonical = info.canonicalFilePath();
  // canonicalFilePath is empty for a path that does not exist. Such a path is made absolute and
  // cleaned as text instead.
  return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}
}  // namespace

bool isInsideFolder(const QString& path, const QString& folder) {
  if (path.isEmpty() || folder.isEmpty()) return false;
  const QString p = resolvedToolPath(path);
  const QString f = resolvedToolPath(folder);
  // The slash makes the match end at a folder boundary: "/data/out2/a" is not inside "/data/out".
  // The root already ends in one and gets no second.
  return p == f || p.startsWith(f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/'));
}

QString formatToolFileSize(std::optional<qint64> bytes) {
  const qint64 size = bytes.value_or(0);
  if (size < 1024) return QString::number(size) + QStringLiteral(" B");
  // The unit is chosen from the byte count before rounding, so 1048575 stays in KB although it
  // rounds to 1024.0.
  if (size >= 1048576) return QString::number(double(size) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
  return QString::number(double(size) / 1024.0, 'f', 1) + QStringLiteral(" KB");
}

QString fileIconNameFor(const QStringList& acceptedExtensions) {
  // The match is exact, so neither "PDF" nor ".pdf" would count as "pdf".
  const auto has = [&](const char* ext) { return acceptedExtensions.contains(QLatin1String(ext)); };
  if (has("pdf")) return QStringLiteral("picture_as_pdf");
  if (has("doc") || has("docx")) return QStringLiteral("description");
  if (has("xls") || has("xlsx")) return QStringLiteral("table_chart");
  if (has("ppt") || has("pptx")) return QStringLiteral("slideshow");
  if (has("md")) return QStringLiteral("code");
  return QStringLiteral("insert_drive_file");
}

double clampToolProgress(double value) {
  // Comparisons with NaN are false, so clamp would pass it through unchanged.
  if (std::isnan(value)) return 0;
  return std::clamp(value, 0.0, 1.0);
}

}  // namespace features::document_tools::single_file_tool
