#pragma once

// Turns what the user chose in the import dialog into one streamed submission: a list of files
// already listed, or folders scanned while their paths are being sent. Both retry once under the
// same operation id (the node agent answers a repeat as replayed) and fold every outcome into an
// UploadResult instead of throwing. Of the listed files only pictures are read, on a worker, to
// leave out one cut short (the node agent would take in what it holds); the rest go by path, name
// and type.

#include "features/knowledge/bases/domain/kb_gateways.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace features::knowledge_base {

struct PendingFile final {
  QString path;
  QString name;
  qint64 size = 0;
  // Lower case, without the dot.
  QString extension;
  bool selected = true;

  bool operator==(const PendingFile&) const = default;
};

struct UploadResult final {
  int successCount = 0;
  int failCount = 0;
  // None when no attempt got an answer.
  std::optional<QString> batchTaskId;
  BatchSubmitOutcome outcome = BatchSubmitOutcome::unspecified;
  // Paths that went out in the answered attempt.
  int sentCount = 0;
  // The folder listing failed part-way: only what was found before was sent (and counted above).
  bool listingIncomplete = false;
  // Listed pictures cut short, in list order: left out, neither sent nor counted above.
  QStringList cutPictures;

  bool operator==(const UploadResult&) const = default;
};

// The importable extensions, in the order the file picker lists them.
[[nodiscard]] const QStringList& importAllowedExtensions();
// From the last dot of the last path component, lower case; empty when there is none (".pdf").
[[nodiscard]] QString importExtensionOf(const QString& path);
[[nodiscard]] bool isImportable(const QString& path);
[[nodiscard]] QString getMimeType(const QString& extension);
// The paths among files whose picture is cut short (core/file/picture_data), in their order.
// Reads each picture whole: for a worker.
[[nodiscard]] QStringList cutPicturesAmong(const QList<PendingFile>& files);

// The regular files with importable extensions under the given paths: a given path is followed
// when it is a link, links inside folders are not. Runs off the Qt thread; entries reach the queue
// in listing order, in chunks. The queue is closed normally at the end; the returned task fails
// when a listing failed part-way (after what was found before has been queued).
QCoro::Task<void> scanImportPaths(QStringList paths, std::shared_ptr<LocalPathQueue> queue);

// Fills the queue from the paths and closes it; fails when a listing failed part-way.
using ImportPathScanner = std::function<QCoro::Task<void>(QStringList, std::shared_ptr<LocalPathQueue>)>;

class ImportUploadService final {
 public:
  explicit ImportUploadService(std::shared_ptr<KBIngestGateway> gateway, ImportPathScanner scanner = scanImportPaths)
      : gateway_(std::move(gateway)), scanner_(std::move(scanner)) {}

  QCoro::Task<UploadResult> submitFiles(QList<PendingFile> files, QString knowledgeBaseId, QString operationId);
  // onSent gets the running number of paths sent in the current attempt.
  QCoro::Task<UploadResult> streamSubmitDirectory(QStringList directoryPaths, QString knowledgeBaseId,
                                                  QString operationId, std::function<void(int)> onSent = {});

 private:
  std::shared_ptr<KBIngestGateway> gateway_;
  ImportPathScanner scanner_;
};

}  // namespace features::knowledge_base
