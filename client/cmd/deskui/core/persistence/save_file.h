#pragma once

// Settings and state files of the client (preferences, appearance choices, bookmarks, the log
// settings copy) are written whole into a temporary file beside the target and renamed over it:
// a full disk or a crash leaves the previous content, never an empty or half file. A write that
// fails is reported: each one for the log, the first of the run also for the user (App shows it),
// and the change holds in memory for the run.
//
// Qt thread only.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QSaveFile;

namespace core::persistence {

struct SaveFailure final {
  QString path;
  QString reason;   // for the log: what failed
  bool firstOfRun;  // the first failed save of this run: the one the user is told about
};

// Creates the folder, writes and renames; false (reported) on any failure. A path closed by
// unreadable_file.h (its damaged file could not be moved aside) is not written and not reported
// again.
bool saveFileAtomically(const QString& path, const QByteArray& content);

// What failed in a whole-file replacement.
struct ReplaceFailure final {
  QString reason;       // for the log
  int systemError = 0;  // errno of the failed step, for its plain cause; 0 when none was set
  bool atOpen = false;  // the temporary file (or its folder) could not be made
};

// The write under saveFileAtomically, unreported, for files that are not settings: the content
// goes unbuffered into a temporary file beside `path`, and only when every byte reached it is it
// renamed over `path`. Answers what failed, none on success; a failure leaves `path` as it was.
[[nodiscard]] std::optional<ReplaceFailure> replaceFileWhole(const QString& path, const QByteArray& content);

// replaceFileWhole fed block by block, for content that arrives in parts (a download). Nothing
// touches `path` before commit(); a failed step, cancel() or destruction without commit() removes
// the temporary file and leaves `path` as it was. After a failure every later step fails.
class WholeFileReplacement final {
 public:
  explicit WholeFileReplacement(QString path);
  ~WholeFileReplacement();
  WholeFileReplacement(const WholeFileReplacement&) = delete;
  WholeFileReplacement& operator=(const WholeFileReplacement&) = delete;

  // Makes the folder and the temporary file.
  [[nodiscard]] std::optional<ReplaceFailure> open();
  [[nodiscard]] std::optional<ReplaceFailure> append(const QByteArray& block);
  // Renames the complete temporary file over `path`.
  [[nodiscard]] std::optional<ReplaceFailure> commit();
  void cancel();

 private:
  std::optional<ReplaceFailure> fail(ReplaceFailure failure);

  QString path_;
  std::unique_ptr<QSaveFile> file_;
};

// Where the reports go. Reports made before a reporter is set wait for it.
using SaveFailureReporter = std::function<void(const SaveFailure&)>;
void setSaveFailureReporter(SaveFailureReporter reporter);

// For tests: forgets the waiting reports, the first-of-run mark and the reporter.
void resetSaveFailureState();

}  // namespace core::persistence
