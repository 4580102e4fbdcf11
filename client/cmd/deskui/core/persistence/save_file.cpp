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

bool saveFileAtomically(const QString& path, const QByteArray& content) {
  if (!mayReplaceFile(path)) {
    return false;
  }
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
    return failed(path, QStringLiteral("cannot create its folder"));
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    return failed(path, file.errorString());
  }
  if (file.write(content) != content.size()) {
    const QString reason = file.errorString();
    file.cancelWriting();
    return failed(path, reason);
  }
  if (!file.commit()) {
    return failed(path, file.errorString());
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
