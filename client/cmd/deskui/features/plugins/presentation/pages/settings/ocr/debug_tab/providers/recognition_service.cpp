/*
 * Turns picked, dropped or scanned image paths into items and sends those items for recognition,
 * one alone or many in size-limited batches. Collecting stores no image bytes: a run reads each
 * file just before its request and refuses one whose size has changed by then. A batch run plans
 * its batches from the sizes, then takes them in turn: read, submit, follow the progress stream,
 * fetch the results. Items are shared pointers, so an outcome written here is seen by the caller,
 * and the state callback tells it to look again. File work goes to a worker thread, and the
 * provider container is read only while the lifetime token holds.
 */
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/providers/recognition_service.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSet>
#include <memory>

#include "core/async/clock.h"
#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/worker.h"
#include "core/feedback/local_failure_text.h"
#include "core/file/local_failure.h"
#include "core/file/outside_file.h"
#include "core/file/picture_data.h"
#include "core/file/picture_reader.h"
#include "core/file/picture_source.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/widgets/file_pick.h"
#include "features/plugins/data/image_ocr/image_ocr_clients.h"
#include "features/plugins/presentation/pages/settings/ocr/providers/image_providers.h"
#include "features/plugins/presentation/pages/settings/ocr/utils/image_utils.h"

namespace features::plugin_manager {

namespace {

// The client's own words: the notice carries the id and the guidance.
core::feedback::CaughtFailure ownWords(QString text) {
  return {std::move(text), core::feedback::AppFeedbackFailureOrigin::service, core::feedback::AppFeedbackMessageForm::bare};
}

std::int64_t ocrNowMs() { return core::async::now().toMSecsSinceEpoch(); }

// What one image adds to a batch submission, from its file's size.
std::int64_t ocrBatchImageContribution(const ImageItem& item) {
  // The image's bytes are left empty and the file's size is passed beside them, so a run can be
  // planned before a file is read.
  return ocrBatchImageBytes(OcrBatchImage{item.id, {}, item.name}, item.size);
}

// The run was cancelled by the user: no further batch is sent.
class OcrRunCancelled final : public std::exception {};

using core::file::LocalFailureCause;
using core::file::LocalFileError;

// The file at path through the one opener, judged (a regular file within the tab's limit) and its
// picture checked whole in the reader process, without its bytes in App: its size, none when it is
// empty, false in whole when its bytes end before their picture. Raises LocalFileError with the
// cause (a reader that ended or gave no answer is a read that did not finish).
struct OcrJudged final {
  std::int64_t size = 0;
  bool whole = true;
};
std::optional<OcrJudged> judgeOcrFile(const QString& path) {
  const auto file = core::file::OutsideFile::open(path, kOcrFileLimitBytes);
  // Empty is not an error here: none lets the caller pass the file over, while an exception would
  // name it or fail the pick.
  if (file->size() == 0) {
    return std::nullopt;
  }
  const core::file::PictureSource source(file);
  bool whole = false;
  try {
    // The order of the handlers matters. A LocalFileError already has its cause and goes on
    // unchanged; an interrupted reader gets its own cause; whatever else derives from
    // std::exception becomes a plain read failure. With the broad handler first, the finer causes
    // would be lost.
    whole = core::file::pictureDataIsWhole(source);
  } catch (const LocalFileError&) {
    throw;
  } catch (const core::file::PictureReadInterrupted&) {
    throw LocalFileError(LocalFailureCause::readInterrupted, path, QStringLiteral("the reader ended before it checked ") + path);
  } catch (const std::exception& other) {
    throw LocalFileError(LocalFailureCause::readFailed, path, QStringLiteral("no check of ") + path + QStringLiteral(": ") +
                                                                  QString::fromUtf8(other.what()));
  }
  return OcrJudged{file->size(), whole};
}

ImageItemPtr makeOcrItem(const QString& path, std::int64_t size, int position) {
  auto item = std::make_shared<ImageItem>();
  // The position keeps ids apart when several items are made in the same millisecond, for example
  // 1700000000000_0 and 1700000000000_1. It is the number of items taken so far, so files passed
  // over use up no number.
  item->id = FileHelper::generateId(position);
  item->name = QFileInfo(path).fileName();
  item->path = path;
  item->size = size;
  return item;
}

// The judged file as an item, or its path among those cut short; an empty one is passed over.
void collectOcrFile(const QString& path, const std::optional<OcrJudged>& judged, OcrCollectedImages& out) {
  if (!judged) {
    return;
  }
  if (!judged->whole) {
    out.cutShort.append(path);
    return;
  }
  out.items.push_back(makeOcrItem(path, judged->size, static_cast<int>(out.items.size())));
}

// A supported file of a drop or a folder: taken, or named with its cause.
void collectOcrEntry(const QString& path, OcrCollectedImages& out) {
  // Only a LocalFileError is turned into a skipped entry. Another exception leaves the walk and
  // fails the whole collection.
  try {
    collectOcrFile(path, judgeOcrFile(path), out);
  } catch (const LocalFileError& error) {
    out.skipped.push_back(error);
  }
}

// Walks folder (following links, each real folder once, so a link loop ends) in listing order and
// takes every supported name that is not a folder; one that cannot be taken is named. Throws when
// a folder cannot be listed.
void walkOcrFolder(const QString& folder, OcrCollectedImages& out, QSet<QString>& seen) {
  // The canonical path has its links resolved, so two routes to one folder compare equal. It is
  // empty when the path does not exist, which counts as a folder that cannot be listed.
  const QString real = QFileInfo(folder).canonicalFilePath();
  if (real.isEmpty() || seen.contains(real)) {
    if (real.isEmpty()) {
      throw std::runtime_error("folder cannot be listed");
    }
    return;
  }
  // Entered before the entries are visited, so that a link back to this folder from somewhere
  // below is already known and the recursion stops there.
  seen.insert(real);
  QDir dir(folder);
  if (!dir.isReadable()) {
    throw std::runtime_error("folder cannot be listed");
  }
  // Hidden and System bring in names that a plain listing leaves out, such as pipes, sockets and
  // broken links, which are then reported. NoDotAndDotDot keeps the folder itself and its parent
  // out of the walk.
  const auto entries =
      dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
  for (const auto& entry : entries) {
    // isDir follows links, so a link to a folder is walked like a folder. Its files are added at
    // this point in the order, before the entries that come after it.
    if (entry.isDir()) {
      walkOcrFolder(entry.filePath(), out, seen);
    } else if (FileHelper::isSupportedImage(entry.filePath())) {
      // A pipe, a socket, a device or a broken link under a picture's name is named, not passed over.
      collectOcrEntry(entry.filePath(), out);
    }
  }
}

// The bytes a run sends for an item: its file read now through the opener, the size it had when it
// was added (one that changed since is refused as changed, since the run was planned by its size).
QByteArray readOcrImage(const ImageItem& item) {
  const auto file = core::file::OutsideFile::open(item.path, kOcrFileLimitBytes);
  if (file->size() != item.size) {
    throw LocalFileError(LocalFailureCause::changedDuringRead, item.path, QStringLiteral("changed since it was added: ") + item.path);
  }
  core::file::OutsideFileReader reader(file);
  QByteArray bytes;
  // The size was just compared with the opened file's, and open was given the tab's limit, so the
  // reservation stays small enough for the cast.
  bytes.reserve(static_cast<qsizetype>(item.size));
  // Reads in pieces of at most 1 MiB (1 << 20 bytes); an empty piece marks the end of the file.
  for (QByteArray piece = reader.next(1 << 20); !piece.isEmpty(); piece = reader.next(1 << 20)) {
    bytes += piece;
  }
  return bytes;
}

// Each item's bytes, or why its file could not be read now, read off the Qt thread one file at a
// time: what a run holds at once is one request's images.
struct OcrImageRead final {
  QByteArray bytes;
  // Null when the read succeeded; otherwise bytes is empty and this holds the reason.
  std::exception_ptr failure;
};
// The list is taken by value because the coroutine outlives the call that starts it. Each failure
// is caught beside its own item, so one unreadable file does not lose the others, and the entry at
// index i belongs to the item at index i.
QCoro::Task<std::vector<OcrImageRead>> readOcrImages(std::vector<ImageItemPtr> items) {
  auto read = [items] {
    std::vector<OcrImageRead> out;
    for (const auto& item : items) {
      try {
        out.push_back({readOcrImage(*item), nullptr});
      } catch (...) {
        out.push_back({{}, std::current_exception()});
      }
    }
    return out;
  };
  co_return co_await core::async::runOnWorker(read);
}

// The item told why its file could not be read now; false then.
bool tookRead(const ImageItemPtr& item, const OcrImageRead& read, const std::function<QString(const std::exception_ptr&)>& why) {
  if (!read.failure) {
    return true;
  }
  item->status = ImageItemStatus::error;
  item->errorMessage = why(read.failure);
  return false;
}

}  // namespace

// Fills batches greedily in list order and never reorders to pack better. With a base of 10, a
// limit of 100 and images adding 50, 30, 20 and 95, the first two reach 90; the third would make
// 110, so it opens a second batch at 30; the fourth needs 105 even alone and is refused.
OcrBatchPlan planOcrBatches(const std::vector<ImageItemPtr>& items, const OcrBatchSubmission& base,
                            std::int64_t limitBytes) {
  OcrBatchPlan plan;
  const std::int64_t baseSize = ocrBatchSubmissionBytes(base);
  std::int64_t current = baseSize;
  std::vector<ImageItemPtr> batch;
  for (const auto& item : items) {
    const std::int64_t size = ocrBatchImageContribution(*item);
    // Compared against an otherwise empty request, so the answer does not depend on what the
    // current batch holds. A request of exactly the limit still fits, and a refused image does not
    // close the open batch.
    if (baseSize + size > limitBytes) {
      plan.refused.push_back(item);
      continue;
    }
    if (!batch.empty() && current + size > limitBytes) {
      plan.batches.push_back(std::move(batch));
      batch = {};
      // Back to the base size and not to zero, because each request carries the shared fields
      // again.
      current = baseSize;
    }
    batch.push_back(item);
    current += size;
  }
  if (!batch.empty()) {
    plan.batches.push_back(std::move(batch));
  }
  return plan;
}

OcrRecognitionService::OcrRecognitionService(core::state::ProviderContainer* container,
                                             core::async::LifetimeToken alive, ocr_debug::OcrOptions options,
                                             bool continueOnError, bool preserveOrder, ErrorCallback onError,
                                             StateCallback onStateChanged, std::shared_ptr<OcrRunControl> control)
    : container_(container),
      alive_(std::move(alive)),
      options_(options),
      continueOnError_(continueOnError),
      preserveOrder_(preserveOrder),
      onError_(std::move(onError)),
      onStateChanged_(std::move(onStateChanged)),
      control_(std::move(control)) {}

core::async::Duration OcrRecognitionService::stallLimit(const ocr_debug::OcrOptions& options) {
  // A negative timeout counts as zero. A timeout of 60 seconds gives 90 and the two-minute floor
  // wins; 300 seconds gives 330, which is used.
  const auto perImage = std::chrono::seconds(std::max(0, options.timeoutSeconds)) + std::chrono::seconds(30);
  return std::max<core::async::Duration>(std::chrono::minutes(2), perImage);
}

void OcrRecognitionService::markCancelled(const std::vector<ImageItemPtr>& items) const {
  const QString cancelled = text(QStringLiteral("plugin_manager.image.recognition_cancelled"), QStringLiteral("已取消识别"));
  for (const auto& item : items) {
    // Items that already completed or failed keep their outcome, so calling this twice, for one
    // batch and then for the whole run, changes nothing more.
    if (item->status == ImageItemStatus::pending || item->status == ImageItemStatus::processing) {
      item->status = ImageItemStatus::error;
      item->errorMessage = cancelled;
    }
  }
}

QString OcrRecognitionService::text(const QString& key, const QString& fallback,
                                    const core::i18n::I18nArgs& args) const {
  // Once the token has expired the container must not be touched, so the text is then built from
  // the fallback alone.
  return alive_ ? core::i18n::tr(container_, key, fallback, args) : core::i18n::trWithoutTable(key, fallback, args);
}

void OcrRecognitionService::changed() const {
  if (alive_ && onStateChanged_) {
    onStateChanged_();
  }
}

QString OcrRecognitionService::tooLargeText(const ImageItem& item, std::int64_t requestBytes) const {
  return text(QStringLiteral("plugin_manager.image.image_too_large"),
              QStringLiteral("“{name}”有 {size}，超过单次请求 {limit} 的上限，未发送"),
              {{QStringLiteral("name"), item.name},
               {QStringLiteral("size"), ImageUtils::formatFileSize(requestBytes)},
               {QStringLiteral("limit"), ImageUtils::formatFileSize(kOcrRequestLimitBytes)}});
}

ImageItemPtr OcrRecognitionService::findItem(const std::vector<ImageItemPtr>& items, const QString& id) {
  for (const auto& item : items) {
    if (item->id == id) {
      return item;
    }
  }
  // An unknown id falls back to the first item, so null comes back only for an empty list.
  return items.empty() ? nullptr : items.front();
}

void OcrRecognitionService::applyImageResult(const std::vector<ImageItemPtr>& items,
                                             const OcrImageOutcome& result) {
  const auto item = findItem(items, result.imageId);
  if (!item) {
    return;
  }
  // A failure wins when both are set. With neither set the item keeps its status, and the end of
  // runBatch settles those still open.
  if (result.failure) {
    item->status = ImageItemStatus::error;
    item->errorMessage = *result.failure;
  } else if (result.result) {
    item->status = ImageItemStatus::completed;
    item->processingTimeMs = result.processingTimeMs;
    item->result = *result.result;
  }
}

QString OcrRecognitionService::unreadableText(const std::exception_ptr& failure) const {
  const auto table = alive_ ? container_->read(core::i18n::effectiveI18nProvider) : std::nullopt;
  // Local file failures get a text that names their cause; whatever localFailureText does not
  // recognise falls through to the general public message.
  if (auto local = core::feedback::localFailureText(table, failure)) {
    return *std::move(local);
  }
  return core::services::publicErrorMessage(failure);
}

QCoro::Task<> OcrRecognitionService::recognizeSingle(ImageItemPtr item) {
  item->status = ImageItemStatus::processing;
  changed();
  std::exception_ptr failure;
  try {
    const auto client = alive_ ? container_->read(imageOcrClientProvider) : nullptr;
    if (!client) {
      throw std::runtime_error("Image service disconnected");
    }
    OcrRecognizeRequest request{QString::number(ocrNowMs()), {}, item->name, options_};
    // Sized from the stored file size while imageData is still empty, so an image too large to
    // send is refused without being read.
    const auto size = ocrRecognizeRequestBytes(request, item->size);
    if (size > kOcrRequestLimitBytes) {
      item->status = ImageItemStatus::error;
      item->errorMessage = tooLargeText(*item, size);
      changed();
      co_return;
    }
    // Copied into the coroutine's own frame, so the check after the wait does not have to go
    // through this object, which may be gone by then.
    const auto alive = alive_;
    auto read = co_await readOcrImages({item});
    if (!alive) {
      co_return;
    }
    // A file that cannot be read ends the run here with its local cause, apart from the service
    // failures handled at the bottom.
    if (!tookRead(item, read.front(), [this](const std::exception_ptr& e) { return unreadableText(e); })) {
      changed();
      co_return;
    }
    request.imageData = std::move(read.front().bytes);
    auto recognition = co_await client->recognizeImage(std::move(request));
    item->status = ImageItemStatus::completed;
    item->processingTimeMs = recognition.processingTimeMs;
    item->result = std::move(recognition.result);
    changed();
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  // Reached only from the catch above, since each path through the try block that does not throw
  // returns by itself.
  item->status = ImageItemStatus::error;
  item->errorMessage = core::services::publicErrorMessage(failure);
  changed();
}

QCoro::Task<> OcrRecognitionService::recognizeBatch(std::vector<ImageItemPtr> items, ProgressCallback onProgress) {
  const auto client = alive_ ? container_->read(imageBatchClientProvider) : nullptr;
  // Without a client the run ends before planning, and the items keep the status they had.
  if (!client) {
    if (onError_) {
      onError_(ownWords(text(QStringLiteral("plugin_manager.service_disconnected"), QStringLiteral("服务未连接"))));
    }
    co_return;
  }
  OcrBatchSubmission base;
  // Sized with the longest id a batch of this run can get.
  base.batchId = QStringLiteral("batch_%1_%2").arg(ocrNowMs()).arg(items.size());
  base.batchName = text(QStringLiteral("plugin_manager.image.debug_batch_task"), QStringLiteral("OCR 调试批量任务"));
  base.defaultOptions = options_;
  base.continueOnError = continueOnError_;
  base.preserveOrder = preserveOrder_;
  const auto plan = planOcrBatches(items, base);

  // Refused images do not stop the run, even when continueOnError_ is false: that setting is
  // tested only against images of a batch that was run.
  if (!plan.refused.empty()) {
    QStringList names;
    for (const auto& item : plan.refused) {
      item->status = ImageItemStatus::error;
      item->errorMessage = tooLargeText(*item, ocrBatchImageContribution(*item));
      names << item->name;
    }
    changed();
    if (onError_) {
      // Refused here before anything is sent: a local failure.
      onError_(core::feedback::CaughtFailure{text(QStringLiteral("plugin_manager.image.images_too_large"),
                                                  QStringLiteral("{count} 张图片超过单次请求的上限，未发送：{names}"),
                                                  {{QStringLiteral("count"), static_cast<int>(names.size())},
                                                   {QStringLiteral("names"), names.join(QStringLiteral(", "))}}),
                                             core::feedback::AppFeedbackFailureOrigin::local});
    }
  }

  const int total = static_cast<int>(items.size());
  // Refused images count as already dealt with, so progress can still reach the full total. With
  // 10 images, 2 refused and batches of 5 and 3, the batches start at 2 and 7 and the last one
  // ends at 10.
  int before = static_cast<int>(plan.refused.size());
  for (std::size_t index = 0; index < plan.batches.size(); ++index) {
    const auto& batch = plan.batches[index];
    std::exception_ptr failure;
    // Checked before each batch, so a cancel that arrives between two batches is noticed before
    // the next one is read or submitted.
    bool cancelled = control_ && control_->cancelled();
    if (!cancelled) {
      try {
        co_await runBatch(batch, before, total, onProgress);
      } catch (const OcrRunCancelled&) {
        cancelled = true;
      } catch (...) {
        failure = std::current_exception();
      }
    }
    if (cancelled) {
      // Covers the whole run: runBatch marked only its own batch, and the later batches are still
      // pending.
      markCancelled(items);
      changed();
      co_return;
    }
    // A batch that throws ends the run whatever continueOnError_ says. The remaining images get
    // the same message, and those with an outcome keep it.
    if (failure) {
      const QString message = core::services::publicErrorMessage(failure);
      if (alive_ && onError_) {
        onError_(core::feedback::publicFailureTold(failure, text(QStringLiteral("plugin_manager.image.batch_recognition_failed"),
                                                                 QStringLiteral("批量识别失败：{error}"),
                                                                 {{QStringLiteral("error"), message}})));
      }
      for (const auto& item : items) {
        if (item->status == ImageItemStatus::pending || item->status == ImageItemStatus::processing) {
          item->status = ImageItemStatus::error;
          item->errorMessage = message;
        }
      }
      changed();
      co_return;
    }
    before += static_cast<int>(batch.size());
    // Looks at the items themselves, so a file that could not be read or an image left without a
    // result counts as a failure too.
    const bool anyFailed = std::any_of(batch.begin(), batch.end(),
                                       [](const ImageItemPtr& item) { return item->status == ImageItemStatus::error; });
    if (anyFailed && !continueOnError_ && index + 1 < plan.batches.size()) {
      // Stop at the first failure, as the worker does inside one batch.
      const QString stopped = text(QStringLiteral("plugin_manager.image.batch_stopped"),
                                   QStringLiteral("前面的图片识别失败，已按设置停止，这张图片未识别"));
      // These batches were never sent, so their items are overwritten without looking at their
      // status.
      for (std::size_t rest = index + 1; rest < plan.batches.size(); ++rest) {
        for (const auto& item : plan.batches[rest]) {
          item->status = ImageItemStatus::error;
          item->errorMessage = stopped;
        }
      }
      changed();
      co_return;
    }
  }
}

// items and onProgress are references into the caller's frame, so this must be awaited by the
// caller, as recognizeBatch does, and not started and left to run on its own.
QCoro::Task<> OcrRecognitionService::runBatch(const std::vector<ImageItemPtr>& items, int before, int total,
                                              const ProgressCallback& onProgress) {
  const auto client = alive_ ? container_->read(imageBatchClientProvider) : nullptr;
  if (!client) {
    throw std::runtime_error("Image service disconnected");
  }
  OcrBatchSubmission request;
  // The suffix keeps batches apart when they are made in the same millisecond. Each batch holds at
  // least one image, so before grows from one to the next, for example batch_1700000000000 and
  // then batch_1700000000000_5.
  request.batchId = QStringLiteral("batch_%1").arg(ocrNowMs()) +
                    (before > 0 ? QStringLiteral("_%1").arg(before) : QString());
  request.batchName = text(QStringLiteral("plugin_manager.image.debug_batch_task"), QStringLiteral("OCR 调试批量任务"));
  // This batch's files alone, read now: an image whose file cannot be read is told so and left out.
  const auto alive = alive_;
  auto read = co_await readOcrImages(items);
  if (!alive) {
    co_return;
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (tookRead(items[i], read[i], [this](const std::exception_ptr& e) { return unreadableText(e); })) {
      request.images << OcrBatchImage{items[i]->id, std::move(read[i].bytes), items[i]->name};
    }
  }
  read.clear();
  changed();
  // If no file could be read there is nothing to submit. The items already carry their errors,
  // which the caller sees when it decides whether to go on.
  if (request.images.isEmpty()) {
    co_return;
  }
  request.defaultOptions = options_;
  request.continueOnError = continueOnError_;
  request.preserveOrder = preserveOrder_;
  // From here on the batch is the worker's: its id, not the one sent.
  const QString batchId = co_await client->submitBatchTask(std::move(request));

  enum class Ending { stream, stalled, cancelled };
  // The one meeting point for the ways a wait can end: the stream, the stall timer and the user's
  // cancel. The first to call finish sets the reason and later calls are ignored, so done is
  // completed once.
  struct StreamEnd final : std::enable_shared_from_this<StreamEnd> {
    core::async::Completer<core::connection::RpcStatus> done;
    bool ended = false;
    Ending why = Ending::stream;
    core::async::Timer stall;
    // Ends the wait in a later turn, outside whatever handler calls it.
    void finish(Ending reason, core::connection::RpcStatus status = {}) {
      if (ended) {
        return;
      }
      ended = true;
      why = reason;
      // The posted task holds a strong reference, so the state lives until the waiting coroutine
      // has been told.
      core::async::post([self = shared_from_this(), status] { self->done.complete(status); });
    }
  };
  auto end = std::make_shared<StreamEnd>();
  const auto limit = stallLimit(options_);
  // Every event starts the silence over.
  const auto armStall = [weak = std::weak_ptr<StreamEnd>(end), limit] {
    if (const auto held = weak.lock()) {
      held->stall = core::async::singleShot(limit, [weak] {
        if (const auto silent = weak.lock()) {
          silent->finish(Ending::stalled);
        }
      });
    }
  };
  if (control_) {
    control_->onCancel([weak = std::weak_ptr<StreamEnd>(end)] {
      if (const auto held = weak.lock()) {
        held->finish(Ending::cancelled);
      }
    });
    // Cancelled while the batch was being submitted.
    if (control_->cancelled()) {
      end->finish(Ending::cancelled);
    }
  }
  // Maps the batch's own progress onto the whole run. With 10 images, 5 before and 3 here, share
  // is 0.3 and offset 0.5, so a batch half done shows as 0.65. The checks on total avoid a
  // division by zero.
  const double share = total > 0 ? static_cast<double>(items.size()) / total : 1.0;
  const double offset = total > 0 ? static_cast<double>(before) / total : 0.0;
  // A progress or a count told lower than before does not move the display back.
  auto shown = std::make_shared<std::pair<double, int>>(0.0, 0);
  core::connection::StreamHandlers<OcrBatchProgress> handlers;
  // items and onProgress are captured by reference, which holds because this coroutine stays
  // suspended while events arrive. The ended check comes first so that a late event touches
  // neither.
  handlers.onMessage = [this, end, &items, before, share, offset, &onProgress, armStall, shown](OcrBatchProgress event) {
    if (end->ended) {
      return;
    }
    armStall();
    if (event.overallProgress > shown->first || event.completedCount > shown->second) {
      // The two values rise separately: after 0.6 and 3, an event with 0.5 and 4 shows 0.6 and 4.
      shown->first = std::max(shown->first, event.overallProgress);
      shown->second = std::max(shown->second, event.completedCount);
      if (alive_ && onProgress) {
        onProgress(offset + shown->first * share, before + shown->second);
      }
    }
    if (!event.currentImageId.isEmpty()) {
      const auto item = findItem(items, event.currentImageId);
      // An event naming a finished image does not put it back to processing.
      if (item && item->status != ImageItemStatus::completed && item->status != ImageItemStatus::error) {
        item->status = ImageItemStatus::processing;
      }
    }
    // An image's first outcome stands while the stream runs; the results read at the end decide.
    if (event.completedResult) {
      const auto item = findItem(items, event.completedResult->imageId);
      if (item && item->status != ImageItemStatus::completed && item->status != ImageItemStatus::error) {
        applyImageResult(items, *event.completedResult);
      }
    }
    changed();
    if (event.terminal()) {
      end->finish(Ending::stream);
    }
  };
  // If a terminal event or a stall has already ended the wait, this status is dropped, since
  // finish keeps the first ending.
  handlers.onFinished = [end](const core::connection::RpcStatus& status) { end->finish(Ending::stream, status); };
  core::connection::StreamHandlers<OcrBatchProgress> owned = std::move(handlers);
  auto stream = client->subscribeBatchTaskProgress(batchId, std::move(owned));
  // Started once here as well as on each event, so a stream that never sends anything also runs
  // into the limit.
  armStall();
  const auto status = co_await end->done.wait();
  // Cancels the subscription if it is still open.
  stream.reset();
  if (control_) {
    // The handler belongs to this batch alone; the next batch sets its own.
    control_->onCancel(nullptr);
  }
  // Tested before the status, so a cancel is not reported as a transport failure, and no results
  // are fetched for it.
  if (end->why == Ending::cancelled) {
    markCancelled(items);
    changed();
    throw OcrRunCancelled();
  }
  if (!status.ok()) {
    throw core::services::GrpcStatusError(status.status);
  }

  const auto results = co_await client->getBatchTaskResult(batchId);
  // Applied without the check used during the stream, so a result fetched here replaces an outcome
  // the stream gave earlier.
  for (const auto& result : results) {
    applyImageResult(items, result);
  }
  // An image the worker gave no outcome for does not stay pending after the run.
  const QString noResult =
      end->why == Ending::stalled
          ? text(QStringLiteral("plugin_manager.image.batch_stalled"), QStringLiteral("识别服务长时间没有进度，已停止等待"))
          : text(QStringLiteral("plugin_manager.image.no_result"), QStringLiteral("识别服务没有返回这张图片的结果"));
  // Told once for the batch, even if the fetched results covered all its images. Nothing is
  // thrown, so the next batch may still run, subject to continueOnError_.
  if (end->why == Ending::stalled && alive_ && onError_) {
    onError_(ownWords(noResult));
  }
  for (const auto& item : items) {
    if (item->status == ImageItemStatus::pending || item->status == ImageItemStatus::processing) {
      item->status = ImageItemStatus::error;
      item->errorMessage = noResult;
    }
  }
  changed();
}

bool FileHelper::isSupportedImage(const QString& path) {
  static const QSet<QString> kSupported{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                        QStringLiteral("bmp"),  QStringLiteral("tiff"), QStringLiteral("tif"),
                                        QStringLiteral("webp"), QStringLiteral("gif")};
  // suffix gives what follows the last dot, so scan.old.PNG is accepted as png and a file named
  // just png is not.
  return kSupported.contains(QFileInfo(path).suffix().toLower());
}

QString FileHelper::generateId(int position) {
  return QString::number(ocrNowMs()) + QStringLiteral("_") + QString::number(position);
}

QCoro::Task<OcrCollectedImages> FileHelper::itemsOfPicked(QStringList paths) {
  // An exception leaves the worker's function and reaches whoever awaits the pick; the items
  // gathered before it are dropped with it.
  auto read = [paths]() {
    OcrCollectedImages out;
    for (const auto& path : paths) {
      // A chosen file that cannot be taken fails the pick, naming it with its cause.
      collectOcrFile(path, judgeOcrFile(path), out);
    }
    return out;
  };
  co_return co_await core::async::runOnWorker(read);
}

QCoro::Task<OcrCollectedImages> FileHelper::handleDroppedFiles(QStringList paths) {
  auto collect = [paths]() {
    OcrCollectedImages out;
    for (const auto& path : paths) {
      const QFileInfo info(path);
      if (info.isDir()) {
        // A new set for each dropped folder: it stops loops within one walk but does not compare
        // drops, so a folder dropped together with its own subfolder lists the shared files twice.
        QSet<QString> seen;
        // A folder that cannot be listed throws past this loop and fails the whole drop, unlike a
        // single file, which is only named as skipped.
        walkOcrFolder(path, out, seen);
      } else if (isSupportedImage(path)) {
        collectOcrEntry(path, out);
      }
    }
    return out;
  };
  co_return co_await core::async::runOnWorker(collect);
}

QCoro::Task<OcrCollectedImages> FileHelper::scanDirectory(QString folder) {
  auto walk = [folder]() {
    OcrCollectedImages out;
    QSet<QString> seen;
    walkOcrFolder(folder, out, seen);
    return out;
  };
  co_return co_await core::async::runOnWorker(walk);
}

const core::state::Provider<OcrFilePickers> ocrFilePickersProvider(
    [](core::state::Ref&) {
      OcrFilePickers pickers;
      // The filter in the dialog repeats the extensions of isSupportedImage, so a format added
      // there has to be added here too. itemsOfPicked does not check extensions itself.
      pickers.pickFiles = [](QWidget* parent) {
        return core::widgets::pickExistingFiles(
            parent,
            core::i18n::tr(parent, QStringLiteral("plugin_manager.image.pick_images"), QStringLiteral("选择图片")),
            QString(),
            core::i18n::tr(parent, QStringLiteral("plugin_manager.image.image_files"), QStringLiteral("图片")) +
                QStringLiteral(" (*.jpg *.jpeg *.png *.bmp *.tiff *.tif *.webp *.gif)"));
      };
      pickers.pickFolder = [](QWidget* parent) -> std::optional<QString> {
        const QString folder = core::widgets::pickExistingFolder(
            parent,
            core::i18n::tr(parent, QStringLiteral("plugin_manager.image.pick_folder"), QStringLiteral("选择文件夹")));
        // An empty path from the dialog means that no folder was chosen, and it becomes none so
        // that callers cannot take it for a path.
        if (folder.isEmpty()) {
          return std::nullopt;
        }
        return folder;
      };
      return pickers;
    },
    {.name = "ocrFilePickersProvider"});

}  // namespace features::plugin_manager
