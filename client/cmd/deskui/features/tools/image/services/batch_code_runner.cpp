/*
 * Turns content lines into files one at a time, in a coroutine whose progress lives in a block
 * that the runner and the loop both hold. A run takes the next run number when it starts, and
 * comparing that number later tells the loop whether the state is still its own to change.
 * Cancelling only sets flags, which the loop reads before its next line. Destroying the runner
 * silences the callback but leaves the number alone, so the loop carries on.
 */
#include "features/tools/image/services/batch_code_runner.h"

#include "core/async/worker.h"
#include "core/file/safe_output_file.h"
#include "features/tools/image/services/batch_code_output_naming.h"

#include <QDir>

namespace features::image_tools {

struct BatchCodeRunner::Shared {
  BatchCodeRunState state;
  Changed onChange;
  bool alive = true;

  void notify() const {
    if (alive && onChange) onChange(state);
  }
};

BatchCodeRunner::BatchCodeRunner(Changed onChange) : shared_(std::make_shared<Shared>()) {
  shared_->onChange = std::move(onChange);
}

BatchCodeRunner::~BatchCodeRunner() {
  shared_->alive = false;
  shared_->onChange = nullptr;
}

const BatchCodeRunState& BatchCodeRunner::state() const { return shared_->state; }

void BatchCodeRunner::cancel() {
  if (!shared_->state.generating) return;
  shared_->state.cancelRequested = true;
  // The run number stays as it is, so the line in progress still counts into this state although
  // generating is already false.
  shared_->state.generating = false;
  shared_->notify();
}

QCoro::Task<BatchCodeRunOutcome> BatchCodeRunner::run(QStringList lines, QString outputDir, QString extension,
                                                      QString fallbackStem, RenderLine render) {
  // The coroutine keeps the shared state: it may outlive the runner.
  const std::shared_ptr<Shared> shared = shared_;
  BatchCodeRunState& s = shared->state;
  const int runNumber = s.runNumber + 1;
  // Replacing the whole state also clears a cancel request left by the previous run. The raised
  // number is what makes an older loop see itself as replaced.
  s = BatchCodeRunState{.runNumber = runNumber, .generating = true, .totalCount = static_cast<int>(lines.size())};
  shared->notify();
  const auto isCurrent = [&shared, runNumber] { return shared->state.runNumber == runNumber; };

  BatchCodeRunOutcome outcome;
  const bool folderReady = co_await core::async::runOnWorker([outputDir] { return QDir().mkpath(outputDir); });
  if (!folderReady) {
    outcome.end = BatchCodeRunEnd::folderFailed;
    outcome.error = QStringLiteral("无法创建输出目录: ") + outputDir;
    if (isCurrent()) {
      s.generating = false;
      shared->notify();
    } else {
      outcome.current = false;
    }
    co_return outcome;
  }

  const QString ext = extension.startsWith('.') ? extension.mid(1) : extension;
  const QStringList names = BatchCodeOutputNaming::uniqueFileNames(lines, ext, fallbackStem);
  const QDir dir(outputDir);
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (!isCurrent() || s.cancelRequested) {
      outcome.end = BatchCodeRunEnd::cancelled;
      break;
    }
    const QString& line = lines.at(i);
    QString written;
    try {
      const QString name = core::file::LiteOutputFileTarget::normalizeFileName(ext, fallbackStem, names.at(i));
      const QByteArray bytes = co_await render(line, ext);
      const QString path = dir.filePath(name);
      written = co_await core::async::runOnWorker(
          [path, bytes] { return core::file::SafeOutputFile::writeBytes(path, bytes); });
    } catch (...) {
      // A throw from naming, rendering or writing costs this one line: the empty path marks it as
      // failed and the loop goes on.
      written.clear();
    }
    if (written.isEmpty()) ++outcome.failed;
    else ++outcome.written;
    // A line finished for a replaced run counts for that run's own outcome only.
    if (isCurrent()) {
      if (written.isEmpty()) {
        ++s.failedCount;
        s.failedItems.append(batchFailedItemLabel(line));
      } else {
        ++s.successCount;
        s.generatedFiles.append(written);
      }
      s.currentIndex = static_cast<int>(i + 1);
      shared->notify();
    }
  }
  outcome.current = isCurrent();
  if (outcome.current) {
    if (s.cancelRequested) outcome.end = BatchCodeRunEnd::cancelled;
    s.generating = false;
    shared->notify();
  }
  co_return outcome;
}

}  // namespace features::image_tools
