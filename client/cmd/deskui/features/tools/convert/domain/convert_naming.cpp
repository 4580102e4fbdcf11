/*
 * Builds output names for conversions by plain text operations on "/" separated paths, and looks
 * at the disk where a name has to be free. The stem, segment and extension helpers feed the two
 * functions that name a single output, while BatchOutputNames keeps the inputs and the names
 * already proposed during a run, so its answers depend on the calls before. The free-name
 * functions create no file.
 */
#include "features/tools/convert/domain/convert_naming.h"

#include <QDir>
#include <QFileInfo>

namespace features::convert_tools {

namespace {

// The extension of the last segment with its dot (".mp4"), empty when none.
QString dottedExtension(const QString& path) {
  const QString name = lastSegment(path);
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  // A dot at position 0 does not count, so ".profile" has no extension.
  return dot > 0 ? name.mid(dot) : QString();
}

// Normalised for comparison: absolute, cleaned; case kept (Linux file names differ by case).
QString comparablePath(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

}  // namespace

QString lowerExtension(const QString& name) {
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  return (dot < 0 ? name : name.mid(dot + 1)).toLower();
}

QString lastSegment(const QString& path) {
  const int slash = path.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? path : path.mid(slash + 1);
}

QString stemOf(const QString& path) {
  const QString name = lastSegment(path);
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  return dot > 0 ? name.left(dot) : name;
}

QString folderOf(const QString& path) {
  const int slash = path.lastIndexOf(QLatin1Char('/'));
  if (slash < 0) return QString();
  // The root keeps its slash; cutting it off would leave an empty text, which joinFolder takes for
  // no folder.
  return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString joinFolder(const QString& folder, const QString& name) {
  if (folder.isEmpty()) return name;
  return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString convertedFileName(const QString& inputPath, const std::optional<QString>& format) {
  return stemOf(inputPath) + QStringLiteral("_converted.") + (format ? format->toLower() : QStringLiteral("mp4"));
}

QString normalizedConvertFileName(const std::optional<QString>& inputPath, const std::optional<QString>& format,
                                  const QString& fieldText) {
  const QString wanted = QLatin1Char('.') + (format ? format->toLower() : QStringLiteral("mp4"));
  if (!inputPath) return QStringLiteral("converted") + wanted;
  const QString typed = fieldText.trimmed();
  // Folders typed into the field are dropped, so the field can change the name but not the place.
  const QString name = typed.isEmpty() ? convertedFileName(*inputPath, format) : lastSegment(typed);
  const QString extension = dottedExtension(name);
  if (extension.toLower() == wanted) return name;
  // Any other extension is replaced, not kept: "final.docx" for PDF becomes "final.pdf", while
  // ".hidden" has none and becomes ".hidden.pdf".
  return (extension.isEmpty() ? name : name.left(name.size() - extension.size())) + wanted;
}

BatchOutputNames::BatchOutputNames(QString folder, QString format, const QSet<QString>& inputPaths)
    : folder_(std::move(folder)), format_(std::move(format)) {
  for (const QString& input : inputPaths) inputs_.insert(comparablePath(input));
}

bool BatchOutputNames::taken(const QString& path) const {
  const QString key = comparablePath(path);
  // The disk alone is not enough: an output proposed earlier may not be written yet, and two
  // inputs with the same stem would then get one name.
  return inputs_.contains(key) || proposed_.contains(key) || QFileInfo::exists(path);
}

// Affects later calls of next; names already handed out are not checked again.
void BatchOutputNames::addInput(const QString& inputPath) { inputs_.insert(comparablePath(inputPath)); }

QString BatchOutputNames::next(const QString& inputPath) {
  const QString stem = stemOf(inputPath);
  const QString extension = QLatin1Char('.') + format_;
  QString candidate = joinFolder(folder_, stem + extension);
  // No upper bound: every candidate is a new name, and a run is finite.
  for (int n = 1; taken(candidate); ++n) {
    candidate = joinFolder(folder_, stem + QLatin1Char('_') + QString::number(n) + extension);
  }
  // Recorded before it is returned, so the next call sees the name as taken even while no file
  // exists.
  proposed_.insert(comparablePath(candidate));
  return candidate;
}

bool isInsideFolder(const QString& path, const QString& folder) {
  if (path.isEmpty() || folder.isEmpty()) return false;
  const QString cleanPath = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  QString cleanFolder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  // The closing slash makes the comparison end at a whole segment, so "/outside" is not inside
  // "/out". The root already ends with one. The folder itself does not count as inside.
  if (!cleanFolder.endsWith(QLatin1Char('/'))) cleanFolder += QLatin1Char('/');
  return cleanPath.startsWith(cleanFolder);
}

std::optional<QString> freeNumberedPath(const QString& path) {
  if (!QFileInfo::exists(path)) return path;
  const QString extension = dottedExtension(path);
  // Cut from the end of the full path, so the folder stays in the base: "/a/x.tar.gz" continues as
  // "/a/x.tar_1.gz".
  const QString base = path.left(path.size() - extension.size());
  for (int n = 1; n <= 9999; ++n) {
    const QString candidate = base + QLatin1Char('_') + QString::number(n) + extension;
    // Nothing is reserved: a second call before the file is created returns the same path.
    if (!QFileInfo::exists(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace features::convert_tools
