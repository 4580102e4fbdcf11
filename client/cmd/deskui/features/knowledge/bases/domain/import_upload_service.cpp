#include "features/knowledge/bases/domain/import_upload_service.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/worker.h"
#include "core/file/picture_data.h"

#include <QHash>
#include <QThreadPool>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace features::knowledge_base {

namespace {

namespace fs = std::filesystem;

// Entries cross to the Qt thread in chunks: one posted event per chunk, not per file.
constexpr int kScanChunk = 256;

class ImportListingError final : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The importable extensions with their types, for one lookup per file on the scan worker.
const QHash<QString, QString>& importTypesByExtension() {
  static const QHash<QString, QString> types = [] {
    QHash<QString, QString> out;
    for (const auto& extension : importAllowedExtensions()) out.insert(extension, getMimeType(extension));
    return out;
  }();
  return types;
}

// The entry of an importable path, or none: the same answer as isImportable, getMimeType and the
// last path component, from one pass over the name.
std::optional<LocalPathEntry> importEntryFor(const QString& path) {
  const QStringView name = QStringView(path).sliced(path.lastIndexOf(QLatin1Char('/')) + 1);
  const auto dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot <= 0 || dot + 1 == name.size()) return std::nullopt;
  const auto& types = importTypesByExtension();
  const auto type = types.constFind(name.sliced(dot + 1).toString().toLower());
  if (type == types.constEnd()) return std::nullopt;
  return LocalPathEntry{path, name.toString(), type.value()};
}

// Worker side of one scan. Returns an error text when a listing failed part-way.
std::string scanOnWorker(const QStringList& paths, const std::weak_ptr<LocalPathQueue>& target) {
  QList<LocalPathEntry> chunk;
  chunk.reserve(kScanChunk);
  const auto flush = [&] {
    if (chunk.isEmpty()) return;
    core::async::post([target, entries = std::move(chunk)]() mutable {
      if (const auto queue = target.lock()) queue->pushAll(std::move(entries));
    });
    chunk = {};
    chunk.reserve(kScanChunk);
  };
  const auto offer = [&](const QString& path) {
    auto entry = importEntryFor(path);
    if (!entry) return;
    chunk.append(std::move(*entry));
    if (chunk.size() >= kScanChunk) flush();
  };
  for (const auto& given : paths) {
    // Nobody reads the queue any more: stop walking the disk.
    if (target.expired()) return {};
    std::error_code ec;
    const fs::path root(given.toStdString());
    const auto status = fs::status(root, ec);  // follows a link given directly
    if (ec) continue;
    if (fs::is_regular_file(status)) {
      offer(given);
      continue;
    }
    if (!fs::is_directory(status)) continue;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
    if (ec) {
      flush();
      return ec.message();
    }
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
      if (ec) break;
      if (target.expired()) return {};
      std::error_code entryError;
      // Links inside a folder are not followed, to files or to folders.
      if (it->is_symlink(entryError) || !it->is_regular_file(entryError)) continue;
      offer(QString::fromStdString(it->path().string()));
    }
    if (ec) {
      flush();
      return ec.message();
    }
  }
  flush();
  return {};
}

UploadResult answered(const BatchSubmitResult& answer, int fileCount, int sentCount, bool listingIncomplete) {
  UploadResult out;
  out.batchTaskId = answer.batchTaskId;
  out.outcome = answer.outcome;
  out.sentCount = sentCount;
  out.listingIncomplete = listingIncomplete;
  if (answer.outcome == BatchSubmitOutcome::conflict) {
    // The id was already used for other files: nothing of this submission was imported.
    out.failCount = std::max(fileCount, 1);
  } else {
    out.successCount = answer.acceptedCount;
    out.failCount = answer.rejectedCount;
  }
  return out;
}

UploadResult unanswered(int fileCount, bool listingIncomplete) {
  UploadResult out;
  out.failCount = fileCount;
  out.listingIncomplete = listingIncomplete;
  return out;
}

}  // namespace

const QStringList& importAllowedExtensions() {
  static const QStringList extensions{"pdf",  "doc", "docx", "xls", "xlsx", "xlsm", "txt",  "md",  "markdown", "csv", "html",
                                      "htm",  "png", "jpg",  "jpeg", "webp", "bmp",  "gif",  "tiff", "tif",     "epub"};
  return extensions;
}

QString importExtensionOf(const QString& path) {
  const QString name = path.section(QLatin1Char('/'), -1);
  const auto dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot <= 0) return {};
  return name.mid(dot + 1).toLower();
}

bool isImportable(const QString& path) {
  const QString extension = importExtensionOf(path);
  return !extension.isEmpty() && importAllowedExtensions().contains(extension);
}

QString getMimeType(const QString& extension) {
  static const QHash<QString, QString> types{
      {"pdf", "application/pdf"},
      {"doc", "application/msword"},
      {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"xls", "application/vnd.ms-excel"},
      {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"xlsm", "application/vnd.ms-excel.sheet.macroEnabled.12"},
      {"txt", "text/plain"},
      {"md", "text/markdown"},
      {"markdown", "text/markdown"},
      {"csv", "text/csv"},
      {"html", "text/html"},
      {"htm", "text/html"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"webp", "image/webp"},
      {"gif", "image/gif"},
      {"bmp", "image/bmp"},
      {"tiff", "image/tiff"},
      {"tif", "image/tiff"},
      {"epub", "application/epub+zip"},
  };
  return types.value(extension.toLower(), QStringLiteral("application/octet-stream"));
}

QStringList cutPicturesAmong(const QList<PendingFile>& files) {
  static const QStringList pictures{"png", "jpg", "jpeg", "webp", "bmp", "gif", "tiff", "tif"};
  QStringList out;
  for (const auto& f : files) {
    if (pictures.contains(f.extension.toLower()) && core::file::cutPictureFile(f.path)) out.append(f.path);
  }
  return out;
}

QCoro::Task<void> scanImportPaths(QStringList paths, std::shared_ptr<LocalPathQueue> queue) {
  auto done = std::make_shared<core::async::Completer<void>>();
  std::weak_ptr<LocalPathQueue> target = queue;
  QThreadPool::globalInstance()->start([paths, target, done] {
    const std::string error = scanOnWorker(paths, target);
    // Posted after the last chunk, so the queue closes behind every entry.
    core::async::post([target, done, error] {
      if (const auto q = target.lock()) q->close();
      if (error.empty()) {
        done->complete();
      } else {
        done->completeError(std::make_exception_ptr(ImportListingError(error)));
      }
    });
  });
  co_await done->wait();
}

QCoro::Task<UploadResult> ImportUploadService::submitFiles(QList<PendingFile> files, QString knowledgeBaseId,
                                                           QString operationId) {
  // A picture cut short is named and left out; the others go on.
  const QStringList cut = co_await core::async::runOnWorker([files] { return cutPicturesAmong(files); });
  files.removeIf([&cut](const PendingFile& f) { return cut.contains(f.path); });
  auto withCut = [&cut](UploadResult result) {
    result.cutPictures = cut;
    return result;
  };
  if (files.isEmpty() && !cut.isEmpty()) co_return withCut(UploadResult{});
  const int count = static_cast<int>(files.size());
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto queue = std::make_shared<LocalPathQueue>();
    QList<LocalPathEntry> entries;
    entries.reserve(count);
    for (const auto& f : files) entries.append(LocalPathEntry{f.path, f.name, getMimeType(f.extension)});
    queue->pushAll(std::move(entries));
    queue->close();
    try {
      const auto answer = co_await gateway_->importLocalPaths(knowledgeBaseId, operationId, queue, kImportBatchSize, {});
      co_return withCut(answered(answer, count, count, false));
    } catch (...) {
      // The second attempt repeats the operation id: a node agent that took the first answers replayed.
    }
  }
  co_return withCut(unanswered(count, false));
}

QCoro::Task<UploadResult> ImportUploadService::streamSubmitDirectory(QStringList directoryPaths, QString knowledgeBaseId,
                                                                     QString operationId,
                                                                     std::function<void(int)> onSent) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto queue = std::make_shared<LocalPathQueue>();
    auto sent = std::make_shared<int>(0);
    auto scan = scanner_(directoryPaths, queue);
    auto countingSent = [sent, onSent](int total) {
      *sent = total;
      if (onSent) onSent(total);
    };
    std::optional<BatchSubmitResult> answer;
    try {
      answer = co_await gateway_->importLocalPaths(knowledgeBaseId, operationId, queue, kImportBatchSize, countingSent);
    } catch (...) {
      // No answer: the attempt is repeated, or told as unanswered below.
    }
    bool listingFailed = false;
    try {
      co_await std::move(scan);
    } catch (...) {
      listingFailed = true;
    }
    // Found = taken by the call + left in the queue (the scan has ended).
    const int found = *sent + static_cast<int>(queue->available());
    if (answer) {
      // A listing that failed part-way still leaves the submitted batch: keep it, and say what was left out.
      co_return answered(*answer, found, *sent, listingFailed);
    }
    if (listingFailed || attempt == 1) co_return unanswered(found, listingFailed);
  }
  co_return UploadResult{};
}

}  // namespace features::knowledge_base
