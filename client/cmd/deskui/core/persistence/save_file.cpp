#include "core/persistence/save_file.h"

#include "core/persistence/unreadable_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <vector>

namespace core::persistence {
namespace {

struct SaveFailureState {
  SaveFailureReporter reporter;
  std::vector<SaveFailure> waiting;
  bool reported = false;
};

SaveFailureState& saveFailureState() {
  static SaveFailureState s;
  return s;
}

bool failed(const QString& path, const QString& reason) {
  auto& s = saveFailureState();
  SaveFailure failure{path, reason, !s.reported};
  s.reported = true;
  if (s.reporter) {
    s.reporter(failure);
  } else {
    s.waiting.push_back(std::move(failure));
  }
  return false;
}

}  // namespace

std::optional<QString> replaceFileWhole(const QString& path, const QByteArray& content) {
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
    return QStringLiteral("cannot create its folder");
  }
  QSaveFile file(path);
  // Unbuffered: a buffered write that fails only in commit()'s flush would still be renamed over
  // the target, leaving it empty or cut.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    return file.errorString();
  }
  if (file.write(content) != content.size() || !file.flush() || file.error() != QFileDevice::NoError) {
    const QString reason = file.errorString();
    file.cancelWriting();
    return reason;
  }
  if (!file.commit()) {
    return file.errorString();
  }
  return std::nullopt;
}

bool saveFileAtomically(const QString& path, const QByteArray& content) {
  if (!mayReplaceFile(path)) {
    return false;
  }
  if (const auto reason = replaceFileWhole(path, content)) {
    return failed(path, *reason);
  }
  return true;
}

void setSaveFailureReporter(SaveFailureReporter reporter) {
  auto& s = saveFailureState();
  s.reporter = std::move(reporter);
  if (!s.reporter) {
    return;
  }
  auto waiting = std::exchange(s.waiting, {});
  for (const auto& failure : waiting) {
    s.reporter(failure);
  }
}

void resetSaveFailureState() { saveFailureState() = SaveFailureState{}; }

}  // namespace core::persistence
