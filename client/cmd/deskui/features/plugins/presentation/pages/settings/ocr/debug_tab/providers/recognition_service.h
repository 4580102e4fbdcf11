#pragma once

// One recognition run of the OCR debug tab against the OCR worker, and the collection of images.
// One image is recognised with one RecognizeImage; several are submitted as batches, each followed
// on its progress stream and then fetched. Every request stays within gRPC's message limit: images
// go in as many batches as they need, and an image too large for any request is refused before
// anything is sent, with its name. A batch whose progress stream goes quiet for the stall limit is
// no longer waited for (its results are fetched, what has none is told so); a cancel stops waiting
// at once and sends no further batch. Each image's outcome is written into its item; the run never
// fails outwards.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/feedback/caught_failure.h"
#include "core/file/local_failure.h"
#include "core/async/lifetime.h"
#include "core/i18n/i18n_service.h"
#include "core/state/state.h"
#include "features/plugins/domain/image_ocr/ocr_recognition_models.h"
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/models/image_item.h"
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/providers/debug_providers.h"

class QWidget;

namespace features::plugin_manager {

// The most bytes one request may carry: the receiving side's default gRPC message limit.
inline constexpr std::int64_t kOcrRequestLimitBytes = 4 * 1024 * 1024;
// The largest file the tab takes: one past the request limit is still listed, with its size (a run
// refuses it by name); one past this is left out by its cause.
inline constexpr std::int64_t kOcrFileLimitBytes = 4 * kOcrRequestLimitBytes;

// The batches a list of images is sent in: consecutive runs whose requests stay within the limit
// (with the request's other fields), and the images refused because one alone would not fit.
struct OcrBatchPlan final {
  std::vector<std::vector<ImageItemPtr>> batches;
  std::vector<ImageItemPtr> refused;
};
[[nodiscard]] OcrBatchPlan planOcrBatches(const std::vector<ImageItemPtr>& items, const OcrBatchSubmission& base,
                                          std::int64_t limitBytes = kOcrRequestLimitBytes);

class OcrRecognitionService final {
 public:
  // A failure with what its text names: a refusal before sending is local, a failed batch's text
  // its public failure text.
  using ErrorCallback = std::function<void(const core::feedback::CaughtFailure&)>;
  using StateCallback = std::function<void()>;
  using ProgressCallback = std::function<void(double progress, int completed)>;

  // container: where the OCR clients and the text table are read; alive: expires when the state
  // that the run writes into goes (the run then stops touching anything).
  // control: the run's cancel, none when it cannot be cancelled.
  OcrRecognitionService(core::state::ProviderContainer* container, core::async::LifetimeToken alive,
                        ocr_debug::OcrOptions options, bool continueOnError, bool preserveOrder, ErrorCallback onError,
                        StateCallback onStateChanged, std::shared_ptr<OcrRunControl> control = nullptr);

  QCoro::Task<> recognizeSingle(ImageItemPtr item);
  QCoro::Task<> recognizeBatch(std::vector<ImageItemPtr> items, ProgressCallback onProgress);

  // The item that an id names, else the first of the list.
  [[nodiscard]] static ImageItemPtr findItem(const std::vector<ImageItemPtr>& items, const QString& id);
  // Applies one image's outcome from a batch to its item.
  static void applyImageResult(const std::vector<ImageItemPtr>& items, const OcrImageOutcome& result);

  // The message of an image too large to send.
  [[nodiscard]] QString tooLargeText(const ImageItem& item, std::int64_t requestBytes) const;

  // How long a batch's progress stream may stay silent: two minutes, or the time one image may
  // take and half a minute more when that is longer.
  [[nodiscard]] static core::async::Duration stallLimit(const ocr_debug::OcrOptions& options);

 private:
  // One batch: submission, progress stream, result fetch. Throws on a transport failure or a
  // failed submission; on a cancel, after telling the batch's items.
  QCoro::Task<> runBatch(const std::vector<ImageItemPtr>& items, int before, int total,
                         const ProgressCallback& onProgress);
  // Marks what has no outcome yet as cancelled.
  void markCancelled(const std::vector<ImageItemPtr>& items) const;
  [[nodiscard]] QString text(const QString& key, const QString& fallback, const core::i18n::I18nArgs& args = {}) const;
  // Why an image's file could not be read for the run: the opener's cause naming it.
  [[nodiscard]] QString unreadableText(const std::exception_ptr& failure) const;
  void changed() const;

  core::state::ProviderContainer* container_;
  core::async::LifetimeToken alive_;
  ocr_debug::OcrOptions options_;
  bool continueOnError_;
  bool preserveOrder_;
  ErrorCallback onError_;
  StateCallback onStateChanged_;
  std::shared_ptr<OcrRunControl> control_;
};

// What a pick, drop or folder gave: the items, the pictures left out because their bytes end
// before their picture (the completeness check every picture passes), by path, and the supported
// files of a drop or a folder that could not be taken, each with its cause (a pipe or a device, a
// broken link, one past the tab's limit, one that changed while it was checked).
struct OcrCollectedImages final {
  std::vector<ImageItemPtr> items;
  QStringList cutShort;
  std::vector<core::file::LocalFileError> skipped;
};

// Collects images from the picker, dropped entries and folders. Files are judged off the Qt thread,
// one at a time, through the opener, and checked whole in the reader process: App never holds a
// file's bytes here (a run reads each when it sends it).
struct FileHelper final {
  FileHelper() = delete;

  // ".jpg", ".jpeg", ".png", ".bmp", ".tiff", ".tif", ".webp", ".gif", case-insensitive.
  [[nodiscard]] static bool isSupportedImage(const QString& path);
  // Items of the chosen files in their order (not filtered by extension); a file without bytes is
  // skipped; a file that cannot be read fails the whole operation with a core::file::LocalFileError
  // naming it.
  static QCoro::Task<OcrCollectedImages> itemsOfPicked(QStringList paths);
  // Folders are walked, supported files become items, anything else is ignored; a supported one
  // that cannot be taken is left out and named in skipped.
  static QCoro::Task<OcrCollectedImages> handleDroppedFiles(QStringList paths);
  // Every supported file below folder, at any depth, following links (each folder once), in
  // listing order; a supported name that is no file it can take (a pipe, a device, a broken link)
  // is named in skipped. A folder that cannot be listed fails the operation.
  static QCoro::Task<OcrCollectedImages> scanDirectory(QString folder);
  // "<ms since the epoch>_<position>".
  [[nodiscard]] static QString generateId(int position);
};

// The native pickers, replaceable by tests: files (empty when cancelled) and a folder (none when
// cancelled).
struct OcrFilePickers final {
  std::function<QStringList(QWidget*)> pickFiles;
  std::function<std::optional<QString>(QWidget*)> pickFolder;
};
extern const core::state::Provider<OcrFilePickers> ocrFilePickersProvider;

}  // namespace features::plugin_manager
