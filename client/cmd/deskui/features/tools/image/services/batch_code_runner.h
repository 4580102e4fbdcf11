#pragma once

// The generation loop of the batch barcode and batch QR code pages: one file per content line,
// named by BatchCodeOutputNaming, rendered by the page's callback and written through
// SafeOutputFile off the Qt thread, one line after the other.
//
// Each run has a number. Cancelling, or starting a new run, makes the older loop stop before its
// next line; its line in progress still completes and is counted, but no later line of it starts
// and it no longer touches the state shown (the newer run owns it). When the runner is destroyed
// (the page closed) the loop works through its remaining lines and only stops reporting.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace features::image_tools {

struct BatchCodeRunState final {
  int runNumber = 0;
  bool generating = false;
  bool cancelRequested = false;
  int currentIndex = 0;  // lines finished
  int totalCount = 0;
  int successCount = 0;
  int failedCount = 0;
  QStringList failedItems;  // shortened by batchFailedItemLabel
  QStringList generatedFiles;
};

enum class BatchCodeRunEnd {
  completed,     // every line tried
  cancelled,     // the user stopped it (or a newer run replaced it)
  folderFailed,  // the output folder could not be made; nothing was written
};

struct BatchCodeRunOutcome final {
  BatchCodeRunEnd end = BatchCodeRunEnd::completed;
  int written = 0;
  int failed = 0;
  QString error;  // for folderFailed
  // Still the run the page shows (no newer run started meanwhile).
  bool current = true;

  // A completed run in which every line failed: the page warns instead of reporting success.
  [[nodiscard]] bool allFailed() const { return end == BatchCodeRunEnd::completed && written == 0 && failed > 0; }
};

class BatchCodeRunner final {
 public:
  // The bytes of one line, rendered with the page's settings as they are when its turn comes,
  // in the run's format (the extension its files are named with, fixed when the run starts).
  using RenderLine = std::function<QCoro::Task<QByteArray>(QString line, QString format)>;
  using Changed = std::function<void(const BatchCodeRunState&)>;

  explicit BatchCodeRunner(Changed onChange = {});
  ~BatchCodeRunner();
  BatchCodeRunner(const BatchCodeRunner&) = delete;
  BatchCodeRunner& operator=(const BatchCodeRunner&) = delete;

  // Lines as the page took them (content lines); extension without or with its dot.
  [[nodiscard]] QCoro::Task<BatchCodeRunOutcome> run(QStringList lines, QString outputDir, QString extension,
                                                     QString fallbackStem, RenderLine render);
  // Only while generating: the loop stops before its next line; the state shows the finished view at once.
  void cancel();
  [[nodiscard]] const BatchCodeRunState& state() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace features::image_tools
