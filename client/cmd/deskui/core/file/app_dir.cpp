/*
 * Derives the shared paths from the data folder, prepares that folder at start-up and reads the
 * node agent's files in it. The path methods touch no file and pass a missing home folder on as an
 * empty result. Preparing the folder raises a DataDirectoryError that names the folder and reason,
 * whereas the port and machine id readers turn failures into an empty result. The paths are worked
 * out anew on each call, not stored in the class.
 */
#include "core/file/app_dir.h"

#include "core/file/data_folder.h"
#include "core/file/file_error.h"
#include "core/log/log.h"
#include "core/persistence/preferences_store.h"
#include "core/utils/number_text.h"
#include "core/utils/text_rules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core::file {
namespace {

// Appends the parts one at a time and carries a missing base through, so callers need no check of
// their own: "/d" with "node_agent" and "port" gives "/d/node_agent/port".
std::optional<QString> join(const std::optional<QString>& base, std::initializer_list<const char*> parts) {
  if (!base) {
    return std::nullopt;
  }
  QString path = *base;
  for (const char* part : parts) {
    path = QDir(path).filePath(QString::fromUtf8(part));
  }
  return path;
}

// The whole text of a file, or none when it does not exist. Other failures are raised.
std::optional<QString> readText(const QString& path) {
  QFile file(path);
  if (!file.exists()) {
    return std::nullopt;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    throw FileError(QStringLiteral("cannot read ") + path);
  }
  return QString::fromUtf8(file.readAll());
}

// A missing, unreadable or blank file all give none, which is what lets readMachineId go on to its
// second file.
std::optional<QString> readTrimmedId(const std::optional<QString>& path) {
  if (!path) {
    return std::nullopt;
  }
  try {
    const auto text = readText(*path);
    if (!text) {
      return std::nullopt;
    }
    QString id = utils::trimmed(*text);
    if (id.isEmpty()) {
      return std::nullopt;
    }
    return id;
  } catch (...) {
    return std::nullopt;
  }
}

// EEXIST and ENOTDIR share an answer: in both cases something other than a folder occupies the
// path.
DataDirectoryProblem problemOf(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return DataDirectoryProblem::permissionDenied;
    case EROFS:
      return DataDirectoryProblem::readOnly;
    case ENOSPC:
    case EDQUOT:
      return DataDirectoryProblem::noSpace;
    case ENOTDIR:
    case EEXIST:
      return DataDirectoryProblem::notAFolder;
    default:
      return DataDirectoryProblem::other;
  }
}

// Creates the folder and its parents; a failure names the step that failed and why.
void createFolders(const QString& folder) {
  // Made absolute and cleaned first, because the loop below rebuilds the path from the root and
  // must not meet "." or ".." parts.
  const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  QString path;
  for (const QString& part : parts) {
    path += QLatin1Char('/') + part;
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    // stat follows links, so a link to a folder is accepted as a folder. When stat fails for any
    // reason, mkdir is tried and its error is the one reported.
    if (::stat(native.constData(), &info) == 0) {
      if (!S_ISDIR(info.st_mode)) {
        throw DataDirectoryError(path, DataDirectoryProblem::notAFolder, ENOTDIR);
      }
      continue;
    }
    // EEXIST is accepted because another process may have created the folder between the stat and
    // this call.
    if (::mkdir(native.constData(), 0777) != 0 && errno != EEXIST) {
      const int error = errno;
      throw DataDirectoryError(path, problemOf(error), error);
    }
  }
}

// An existing folder may still refuse writes (read-only disk, no space, permissions): one small
// file is written and removed to find out before anything else relies on it.
void probeWritable(const QString& folder) {
  // The process id in the name keeps two running clients from using the same probe file.
  const QByteArray probe =
      QFile::encodeName(QDir(folder).filePath(QStringLiteral(".write-probe-%1").arg(QCoreApplication::applicationPid())));
  const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int error = errno;
    throw DataDirectoryError(folder, problemOf(error), error);
  }
  // Creating an empty file can succeed on a full disk, so one byte is written as well.
  const char byte = 0;
  const bool written = ::write(fd, &byte, 1) == 1;
  // Saved at once, since close and unlink may overwrite errno. The value is used only when the
  // write failed.
  const int error = errno;
  ::close(fd);
  ::unlink(probe.constData());
  if (!written) {
    throw DataDirectoryError(folder, problemOf(error), error);
  }
}

}  // namespace

// The message gives the reason without the folder; a caller that wants to name the folder takes it
// from the exception.
DataDirectoryError::DataDirectoryError(QString folder, DataDirectoryProblem problem, int systemError)
    : FileError(QStringLiteral("data directory unusable: ") + dataDirectoryProblemText(problem, systemError)),
      folder_(std::move(folder)),
      problem_(problem),
      systemError_(systemError) {}

QString dataDirectoryProblemText(DataDirectoryProblem problem, int systemError) {
  switch (problem) {
    case DataDirectoryProblem::noHomeFolder:
      return QStringLiteral("there is no home folder");
    case DataDirectoryProblem::notAFolder:
      return QStringLiteral("a file stands where a folder should be");
    case DataDirectoryProblem::permissionDenied:
      return QStringLiteral("permission denied");
    case DataDirectoryProblem::readOnly:
      return QStringLiteral("the disk is read-only");
    case DataDirectoryProblem::noSpace:
      return QStringLiteral("the disk is full");
    // Leaves the switch for the numbered text below, the one case in which systemError appears in
    // the result.
    case DataDirectoryProblem::other:
      break;
  }
  return QStringLiteral("system error %1").arg(systemError);
}

std::optional<QString> AppDir::homeDir() { return homeFolder(); }

std::optional<QString> AppDir::basePath() { return dataFolder(); }

std::optional<QString> AppDir::tmpDir() { return join(basePath(), {"tmp"}); }
std::optional<QString> AppDir::logsDir() { return join(basePath(), {"logs"}); }
std::optional<QString> AppDir::nodeAgentDir() { return join(basePath(), {"node_agent"}); }
std::optional<QString> AppDir::nodeAgentPortFilePath() { return join(basePath(), {"node_agent", "port"}); }
std::optional<QString> AppDir::machineIdFilePath() { return join(basePath(), {"machine_id"}); }
std::optional<QString> AppDir::legacyMachineIdFilePath() {
  const auto home = homeDir();
  return home ? join(QDir::cleanPath(*home), {"machine_id"}) : std::nullopt;
}

QCoro::Task<std::optional<QString>> AppDir::ensureBasePath() {
  const auto base = basePath();
  if (!base) {
    co_return std::nullopt;
  }
  // The data folder comes first, so a failure there is reported before "tmp" is tried. tmpDir is
  // built on basePath, which was just found to have a value.
  for (const QString& folder : {*base, *tmpDir()}) {
    createFolders(folder);
  }
  // Has to follow the creation of the folder and precede the preferences, so that an unwritable
  // folder is reported before they are opened in it.
  probeWritable(*base);
  auto& preferences = persistence::PreferencesStore::shared();
  // A store that already has a file is left as it is, so a repeated call does not open it again.
  if (preferences.filePath().isEmpty()) {
    persistence::PreferencesStore::openShared(*base);
  }
  co_return base;
}

std::optional<int> parseNodeAgentPort(const QString& text) {
  const auto value = utils::parseInt(utils::trimmed(text));
  // The range is checked on the parsed value before it is narrowed to int. " \n50051\n" gives
  // 50051, while "0", "65536" and "50051x" give none.
  if (!value || *value < 1 || *value > 65535) {
    return std::nullopt;
  }
  return int(*value);
}

QCoro::Task<std::optional<int>> AppDir::readNodeAgentPort(bool logErrors) {
  const auto path = nodeAgentPortFilePath();
  if (!path) {
    co_return std::nullopt;
  }
  try {
    const auto text = readText(*path);
    // A missing file is an ordinary empty result and is not logged; an existing file that cannot
    // be opened raises FileError and reaches the catch.
    co_return text ? parseNodeAgentPort(*text) : std::nullopt;
  } catch (const std::exception& e) {
    if (logErrors) {
      log::Log::w(QStringLiteral("[AppDir] readNodeAgentPort failed"), log::LogError::of(e));
    }
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> AppDir::readMachineId() {
  // A blank id counts as missing, so a file holding just spaces does not hide the legacy id.
  if (auto id = readTrimmedId(machineIdFilePath())) {
    co_return id;
  }
  co_return readTrimmedId(legacyMachineIdFilePath());
}

}  // namespace core::file
