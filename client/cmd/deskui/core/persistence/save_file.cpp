/*
 * Writes a file whole through QSaveFile and turns failures into values or reports.
 * saveFileAtomically() checks that the path may be replaced, runs replaceFileWhole(), and hands a
 * failure to failed(), which reports or queues it. replaceFileWhole() is one open, append and
 * commit of WholeFileReplacement, whose file_ is what marks a replacement as under way. The
 * reporting state is shared by the process and has no lock, so it belongs to one thread.
 */
#include "core/persistence/save_file.h"

#include "core/persistence/unreadable_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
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

// firstOfRun is taken before the mark is set: the first failure gets true, later ones false, also
// while they wait for a reporter. The result is false so that a caller can return it directly.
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

WholeFileReplacement::WholeFileReplacement(QString path) : path_(std::move(path)) {}

WholeFileReplacement::~WholeFileReplacement() { cancel(); }

// Dropping file_ is what makes the failure last for append() and commit(): both then answer "not
// open".
std::optional<ReplaceFailure> WholeFileReplacement::fail(ReplaceFailure failure) {
  cancel();
  return failure;
}

std::optional<ReplaceFailure> WholeFileReplacement::open() {
  errno = 0;
  if (!QDir().mkpath(QFileInfo(path_).absolutePath())) {
    return fail({QStringLiteral("cannot create its folder"), errno, true});
  }
  file_ = std::make_unique<QSaveFile>(path_);
  errno = 0;
  // Unbuffered: a buffered write that fails only in commit()'s flush would still be renamed over
  // the target, leaving it empty or cut.
  if (!file_->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    return fail({file_->errorString(), errno, true});
  }
  return std::nullopt;
}

std::optional<ReplaceFailure> WholeFileReplacement::append(const QByteArray& block) {
  if (!file_) {
    return ReplaceFailure{QStringLiteral("not open")};
  }
  errno = 0;
  if (file_->write(block) != block.size() || file_->error() != QFileDevice::NoError) {
    // errno is copied before errorString() and the cleanup in fail() can change it.
    const int systemError = errno;
    return fail({file_->errorString(), systemError});
  }
  return std::nullopt;
}

std::optional<ReplaceFailure> WholeFileReplacement::commit() {
  if (!file_) {
    return ReplaceFailure{QStringLiteral("not open")};
  }
  errno = 0;
  // The order matters: QSaveFile::commit() does the rename, so it is reached only after the flush
  // and the error check have passed.
  if (!file_->flush() || file_->error() != QFileDevice::NoError || !file_->commit()) {
    const int systemError = errno;
    return fail({file_->errorString(), systemError});
  }
  file_.reset();
  return std::nullopt;
}

void WholeFileReplacement::cancel() {
  if (file_) {
    file_->cancelWriting();
    file_.reset();
  }
}

std::optional<ReplaceFailure> replaceFileWhole(const QString& path, const QByteArray& content) {
  WholeFileReplacement replacement(path);
  if (auto failure = replacement.open()) {
    return failure;
  }
  if (auto failure = replacement.append(content)) {
    return failure;
  }
  return replacement.commit();
}

bool saveFileAtomically(const QString& path, const QByteArray& content) {
  if (!mayReplaceFile(path)) {
    return false;
  }
  if (const auto failure = replaceFileWhole(path, content)) {
    return failed(path, failure->reason);
  }
  return true;
}

void setSaveFailureReporter(SaveFailureReporter reporter) {
  auto& s = saveFailureState();
  s.reporter = std::move(reporter);
  if (!s.reporter) {
    return;
  }
  // The queue is emptied as it is taken, so a reporter set later does not receive the same
  // failures again.
  auto waiting = std::exchange(s.waiting, {});
  for (const auto& failure : waiting) {
    s.reporter(failure);
  }
}

void resetSaveFailureState() { saveFailureState() = SaveFailureState{}; }

}  // namespace core::persistence
