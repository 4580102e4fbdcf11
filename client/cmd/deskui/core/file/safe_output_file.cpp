/*
 * Finds output names that collide with nothing and fills the files made there. A requested path is
 * split into folder, stem and extension, and numbered candidates are tried in order; reserving
 * creates the file exclusively, while resolving only looks. The write functions funnel into
 * writeWith, which keeps the reserving handle open and removes the file on failure.
 * ReservedOutputFile instead holds a reserved file until it is renamed to its final name. The
 * naming helpers at the end only build strings and leave collisions to the reserving step.
 */
#include "core/file/safe_output_file.h"

#include "core/file/file_error.h"
#include "core/file/local_failure.h"
#include "core/file/rename_file.h"
#include "core/utils/text_rules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace core::file {
namespace {

constexpr int kMaxSuffix = 9999;

struct Requested {
  QString folder;
  QString stem;
  QString extension;

  // For out.txt, n = 0 gives out.txt itself and n = 2 gives out_2.txt; the number goes before the
  // extension so the file type is kept.
  [[nodiscard]] QString candidate(int n) const {
    const QString name = n == 0 ? stem + extension : stem + QLatin1Char('_') + QString::number(n) + extension;
    return QDir(folder).filePath(name);
  }
};

Requested prepare(const QString& requestedPath) {
  const QString path = utils::trimmed(requestedPath);
  if (path.isEmpty()) {
    throw OutputPathArgumentError();
  }
  const QFileInfo info(path);
  Requested r;
  r.folder = info.path();
  const QString name = info.fileName();
  r.extension = fileNameExtension(name);
  r.stem = name.left(name.size() - r.extension.size());
  // A path ending in a slash has no file name, so "docs/" becomes docs/output. A name such as .txt
  // is not affected: its leading dot begins no extension, so the whole name is the stem.
  if (r.stem.isEmpty()) {
    r.stem = QStringLiteral("output");
  }
  // Checked before mkpath, so a refused name leaves no new folder behind.
  if (fileNameTooLong(path)) {
    throw LocalFileError(LocalFailureCause::nameTooLong, path, QStringLiteral("name too long: ") + path);
  }
  // Cleared so that an error left by some earlier call is not taken for the cause of this one.
  errno = 0;
  if (!QDir().mkpath(r.folder)) {
    throw LocalFileError(localFailureCause(errno, FileAccess::write), r.folder, QStringLiteral("cannot create ") + r.folder);
  }
  return r;
}

// exists() follows symbolic links and answers false for a dangling one, yet the link still
// occupies the name; the second test catches it.
bool taken(const QString& path) { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); }

// Both separators count, so C:\in\a.png yields a.png on a platform where a backslash is an
// ordinary character.
QString lastComponent(const QString& path) {
  const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  return cut < 0 ? path : path.mid(cut + 1);
}

}  // namespace

OutputPathArgumentError::OutputPathArgumentError() : std::invalid_argument("输出文件不能为空") {}
OutputPathExhaustedError::OutputPathExhaustedError() : std::logic_error("无法生成不覆盖已有文件的输出路径") {}

// archive.tar.gz gives .gz, while .profile and a name without a dot give an empty string.
QString fileNameExtension(const QString& fileName) {
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  return dot <= 0 ? QString() : fileName.mid(dot);
}

namespace {

// The first free candidate, created and left open in `file`.
QString reserveOpen(const QString& requestedPath, QFile& file) {
  const Requested r = prepare(requestedPath);
  for (int n = 0; n <= kMaxSuffix; ++n) {
    const QString candidate = r.candidate(n);
    file.setFileName(candidate);
    errno = 0;
    // NewOnly makes the existence check and the creation one step, so two writers cannot both
    // obtain the candidate.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      return candidate;
    }
    // Saved at once, because the file checks in taken() may change errno.
    const int systemError = errno;
    // An occupied name just moves the search on. If nothing stands there, the failure has another
    // cause, such as an unwritable folder, and is raised instead of trying further numbers.
    if (!taken(candidate)) {
      throw fileWriteError(writeFailureCause(candidate, systemError), candidate,
                           QStringLiteral("cannot create ") + candidate + QStringLiteral(": ") + file.errorString());
    }
  }
  throw OutputPathExhaustedError();
}

}  // namespace

QString SafeOutputFile::reserve(const QString& requestedPath) {
  QFile file;
  const QString path = reserveOpen(requestedPath, file);
  file.close();
  return path;
}

QString SafeOutputFile::writeWith(const QString& requestedPath, const std::function<void(QIODevice&)>& write) {
  // Written through the handle that reserved the name: opening it again with truncation would make
  // the file system write it out at close, for every file.
  QFile file;
  // Reserved outside the try block: if this throws, no file was obtained and the removal below
  // must not run.
  const QString path = reserveOpen(requestedPath, file);
  try {
    write(file);
    errno = 0;
    if (!file.flush()) {
      throw fileWriteError(writeFailureCause(path, errno), path, QStringLiteral("cannot write ") + path);
    }
    file.close();
    // close() returns nothing, so a failure while closing can only be learned from the file's
    // error state.
    if (file.error() != QFileDevice::NoError) {
      throw fileWriteError(writeFailureCause(path, errno), path, QStringLiteral("cannot write ") + path);
    }
  } catch (...) {
    QFile::remove(path);
    throw;
  }
  return path;
}

ReservedOutputFile::ReservedOutputFile(const QString& requestedPath) { path_ = reserveOpen(requestedPath, file_); }

ReservedOutputFile::~ReservedOutputFile() {
  file_.close();
  // path_ still holds the reserved name after placing, so placed_ is what keeps the destructor
  // from removing whatever may stand there by then.
  if (!placed_) QFile::remove(path_);
}

QString ReservedOutputFile::place(const QString& targetPath) {
  file_.close();
  for (int attempt = 0; attempt <= kMaxSuffix; ++attempt) {
    // Resolved afresh on each attempt, since a name found free can be taken before the rename. If
    // the rename throws, placed_ stays false and the destructor removes the reserved file.
    const QString target = SafeOutputFile::resolve(targetPath);
    // A file made at the free name meanwhile is never replaced: the next free name is tried.
    if (renameWithoutReplacing(path_, target) == RenameOutcome::renamed) {
      placed_ = true;
      return target;
    }
  }
  throw OutputPathExhaustedError();
}

QString SafeOutputFile::writeBytes(const QString& requestedPath, const QByteArray& bytes) {
  return writeWith(requestedPath, [&bytes](QIODevice& device) {
    errno = 0;
    // Thrown inside the callback, so writeWith removes the partly written file before the error
    // reaches the caller.
    if (device.write(bytes) != bytes.size()) {
      const auto* file = qobject_cast<QFile*>(&device);
      const QString path = file ? file->fileName() : QString();
      throw fileWriteError(writeFailureCause(path, errno), path, QStringLiteral("short write ") + path);
    }
  });
}

QString SafeOutputFile::writeString(const QString& requestedPath, const QString& text) {
  return writeBytes(requestedPath, text.toUtf8());
}

QString SafeOutputFile::resolve(const QString& requestedPath) {
  const Requested r = prepare(requestedPath);
  for (int n = 0; n <= kMaxSuffix; ++n) {
    const QString candidate = r.candidate(n);
    if (!taken(candidate)) {
      return candidate;
    }
  }
  throw OutputPathExhaustedError();
}

QString normalizeOutputExtension(const QString& extension, const QString& fallback) {
  QString value = utils::trimmed(extension);
  if (value.isEmpty()) {
    value = utils::trimmed(fallback);
  }
  if (value.isEmpty()) {
    return QStringLiteral(".dat");
  }
  return value.startsWith(QLatin1Char('.')) ? value : QLatin1Char('.') + value;
}

QString LiteOutputFileTarget::expectedPath() const { return QDir(folder).filePath(fileName); }

QString LiteOutputFileTarget::fileNameFromInput(const QString& inputPath, const QString& suffix,
                                                const std::optional<QString>& extension) {
  const QString name = lastComponent(inputPath);
  const QString inputExtension = fileNameExtension(name);
  // An extension given but blank falls back to the input's, just like one not given. With suffix
  // _ocr, scan.png becomes scan_ocr.txt for "txt" and scan_ocr.png for none.
  const QString ext = normalizeOutputExtension(extension.value_or(inputExtension), inputExtension);
  QString stem = utils::trimmed(name.left(name.size() - inputExtension.size()));
  if (stem.isEmpty()) {
    stem = QStringLiteral("output");
  }
  return stem + suffix + ext;
}

LiteOutputFileTarget LiteOutputFileTarget::fromInput(const QString& inputPath, const QString& outputFolder,
                                                     const QString& suffix, const std::optional<QString>& extension) {
  return {outputFolder, fileNameFromInput(inputPath, suffix, extension)};
}

// With "pdf" required, a typed docs/report.txt becomes report.pdf and Report.PDF stays as typed.
// An empty name with the default base summary.docx becomes summary.pdf, and with a blank base
// output.pdf.
QString LiteOutputFileTarget::normalizeFileName(const QString& requiredExtension, const QString& defaultBaseName,
                                                const QString& requestedName) {
  const QString ext = normalizeOutputExtension(requiredExtension);
  const QString base = utils::trimmed(defaultBaseName);
  QString defaultStem = base.left(base.size() - fileNameExtension(base).size());
  if (base.isEmpty()) {
    defaultStem = QStringLiteral("output");
  }
  const QString name = lastComponent(utils::trimmed(requestedName));
  if (name.isEmpty()) {
    return defaultStem + ext;
  }
  const QString own = fileNameExtension(name);
  if (own.compare(ext, Qt::CaseInsensitive) == 0) {
    return name;
  }
  return name.left(name.size() - own.size()) + ext;
}

LiteOutputFileTarget LiteOutputFileTarget::fromFileName(const QString& requiredExtension,
                                                        const QString& defaultBaseName, const QString& outputFolder,
                                                        const QString& requestedName) {
  return {outputFolder, normalizeFileName(requiredExtension, defaultBaseName, requestedName)};
}

}  // namespace core::file
