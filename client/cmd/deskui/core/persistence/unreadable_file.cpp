/*
 * Renames a damaged file to a free name beside it and reports it. A failed rename puts the path
 * into a process-wide set that mayReplaceFile() consults, which is how saveFileAtomically() comes
 * to refuse it. Reports go to the reporter, or wait in the same state until one is set.
 */
#include "core/persistence/unreadable_file.h"

#include "core/async/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <set>
#include <vector>

namespace core::persistence {
namespace {

struct State {
  SetAsideReporter reporter;
  std::vector<SetAsideFile> waiting;
  std::set<QString> closed;
};

State& state() {
  static State s;
  return s;
}

QString normalised(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

// "preferences.json" -> "preferences.corrupt-20240305-070809.json", with "-2", "-3" ... when
// that name is taken already (two in the same second).
QString asideName(const QFileInfo& file) {
  const QString stamp = async::now().toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  const QString suffix = file.suffix();
  // Just the last suffix is split off: "a.b.json" gives the stem "a.b" and the suffix "json"; a
  // name without a suffix is used whole.
  const QString stem = suffix.isEmpty() ? file.fileName() : file.completeBaseName();
  const QDir dir = file.absoluteDir();
  for (int n = 1;; ++n) {
    QString name = stem + QStringLiteral(".corrupt-") + stamp;
    if (n > 1) {
      name += QLatin1Char('-') + QString::number(n);
    }
    if (!suffix.isEmpty()) {
      name += QLatin1Char('.') + suffix;
    }
    if (!QFileInfo::exists(dir.filePath(name))) {
      return dir.filePath(name);
    }
  }
}

void report(SetAsideFile file) {
  auto& s = state();
  if (s.reporter) {
    s.reporter(file);
  } else {
    s.waiting.push_back(std::move(file));
  }
}

}  // namespace

std::optional<QString> setAsideUnreadableFile(const QString& path, const QString& reason) {
  const QFileInfo info(path);
  std::optional<QString> keptAs;
  // exists() follows links and is false for a dangling one; isSymLink() lets such a link be moved
  // as well.
  if (info.exists() || info.isSymLink()) {
    const QString target = asideName(info);
    if (QFile::rename(info.absoluteFilePath(), target)) {
      keptAs = target;
    } else {
      state().closed.insert(normalised(path));
    }
  }
  // Reached in each case: a path where nothing was found has no keptAs either, but it is not
  // closed to writes.
  report(SetAsideFile{path, keptAs, reason});
  return keptAs;
}

bool mayReplaceFile(const QString& path) { return state().closed.count(normalised(path)) == 0; }

void setSetAsideReporter(SetAsideReporter reporter) {
  auto& s = state();
  s.reporter = std::move(reporter);
  if (!s.reporter) {
    return;
  }
  auto waiting = std::exchange(s.waiting, {});
  for (const auto& file : waiting) {
    s.reporter(file);
  }
}

void resetSetAsideState() { state() = State{}; }

}  // namespace core::persistence
