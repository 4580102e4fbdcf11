// Import and export of the dictionary operations. A custom dictionary file is streamed to the
// node agent as it is (it may be any bytes): read a block at a time while the call takes them, so
// a large file is never held whole. Stopword and synonym files are text the client parses; a file
// that is not UTF-8 is refused. An export is written through a temporary file that replaces the
// chosen path only once the node agent sent the whole dictionary.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "core/async/completer.h"
#include "core/async/worker.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "features/plugin_manager/presentation/pages/settings/analysis/dictionary_management_tab/operations/dictionary_text_parsing.h"
#include "features/plugin_manager/presentation/pages/settings/analysis/dictionary_management_tab/providers/client_helpers.h"
#include "features/plugin_manager/presentation/pages/settings/analysis/dictionary_management_tab/providers/dictionary_operation_notifier.h"

namespace features::plugin_manager::analysis {

namespace {

namespace iopb = ::vantrel::facade::analysis;

// Each deadline covers one call, not a whole import. A synonym file with 30 groups makes 30 calls
// with 20 seconds each, while the 300 seconds of the upload span its whole stream.
constexpr std::chrono::seconds kImportVocabularyDeadline{20};
constexpr std::chrono::seconds kCreateForImportDeadline{10};
constexpr std::chrono::seconds kImportStreamDeadline{300};
constexpr std::chrono::seconds kExportStreamDeadline{120};

core::connection::CallOptions ioDeadline(std::chrono::seconds limit) {
  return analysisDeadline(std::chrono::milliseconds(limit));
}

// A local failure whose text the user reads as it is (it names no node-agent detail).
class DictionaryFileError final : public std::runtime_error {
 public:
  explicit DictionaryFileError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
  [[nodiscard]] const QString& text() const { return text_; }

 private:
  QString text_;
};

// Rethrows the stored exception to learn its type. Only a DictionaryFileError shows its own text;
// the empty catch lets everything else fall through to the public message, so raw error details do
// not reach the user from here.
QString dictionaryIoFailureText(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const DictionaryFileError& e) {
    return e.text();
  } catch (...) {
  }
  return core::services::publicErrorMessage(failure);
}

// The streamed upload of one custom dictionary file: the meta, then one block per drain of the
// call, so at most one block is read ahead of what the call has taken.
class DictionaryImportUpload final : public std::enable_shared_from_this<DictionaryImportUpload> {
 public:
  DictionaryImportUpload(std::unique_ptr<QFile> file, iopb::ImportDictionaryMeta meta)
      : file_(std::move(file)), meta_(std::move(meta)) {}

  // The object must already be held by a shared_ptr, or the weak pointer is empty and the handlers
  // do nothing. They hold it weakly because the object owns the stream; a strong pointer in the
  // handlers could keep both alive in a cycle.
  void start(const AnalysisDictionaryFacadeServiceClient& client, core::connection::CallOptions options) {
    std::weak_ptr<DictionaryImportUpload> weak = weak_from_this();
    core::connection::ClientStreamHandlers<iopb::ImportDictionaryResponse> handlers;
    handlers.onFinished = [weak](core::connection::RpcResult<iopb::ImportDictionaryResponse> result) {
      const auto self = weak.lock();
      // A finish that arrives after fail() has completed the task is ignored, so the caller sees
      // the read error and not the cancelled call.
      if (!self || self->done_.isCompleted()) {
        return;
      }
      self->file_.reset();
      if (!result.ok()) {
        self->done_.completeError(std::make_exception_ptr(core::services::GrpcStatusError(result.status)));
        return;
      }
      self->done_.complete(std::move(result.response));
    };
    handlers.onDrained = [weak] {
      if (const auto self = weak.lock()) {
        self->pump();
      }
    };
    stream_ = client.importDictionary(std::move(handlers), std::move(options));
    iopb::ImportDictionaryRequest opening;
    *opening.mutable_meta() = meta_;
    // Only the meta is written here. The drain that follows it calls pump() for the first time, so
    // file content comes after the meta.
    stream_->write(std::move(opening));
  }

  [[nodiscard]] QCoro::Task<iopb::ImportDictionaryResponse> result() const { return done_.future(); }

 private:
  // Sends one batch per drain. It reads until chunks_ hands back at least one full chunk, sends
  // what it got and returns; the next drain continues from the same file position. Looping on
  // would queue the whole file in memory.
  void pump() {
    if (closed_ || done_.isCompleted()) {
      return;
    }
    while (file_ && file_->isOpen()) {
      const QByteArray block = file_->read(kDictionaryImportChunkSize);
      if (block.isEmpty()) {
        // read() gives an empty block both at the end of the file and on an error. Without this
        // check a failed read would pass for the end, and a cut-off file would be imported as
        // complete.
        if (file_->error() != QFileDevice::NoError) {
          fail(QStringLiteral("read"));
          return;
        }
        break;
      }
      const auto full = chunks_.push(block);
      if (!full.isEmpty()) {
        for (const auto& chunk : full) {
          send(chunk);
        }
        return;
      }
    }
    // The remainder goes out as its own message and waits for one more drain. That call reads
    // nothing new, and this step relies on finish() then having nothing left, so that control
    // reaches writesDone().
    if (auto rest = chunks_.finish()) {
      send(*rest);
      return;
    }
    // Set before the write side is ended, so a later drain can't write to it again.
    closed_ = true;
    file_.reset();
    stream_->writesDone();
  }

  void send(const QByteArray& chunk) {
    iopb::ImportDictionaryRequest message;
    message.set_content_chunk(chunk.constData(), static_cast<std::size_t>(chunk.size()));
    // Chunks are numbered from 0 in sending order; the meta message carries no index.
    message.set_chunk_index(nextIndex_++);
    stream_->write(std::move(message));
  }

  void fail(const QString&) {
    closed_ = true;
    file_.reset();
    stream_->cancel();
    done_.completeError(std::make_exception_ptr(DictionaryFileError(QStringLiteral("read"))));
  }

  std::unique_ptr<QFile> file_;
  iopb::ImportDictionaryMeta meta_;
  ChunkTransformer chunks_;
  std::unique_ptr<core::connection::ClientStream<iopb::ImportDictionaryRequest>> stream_;
  core::async::Completer<iopb::ImportDictionaryResponse> done_;
  qint64 nextIndex_ = 0;
  bool closed_ = false;
};

// The export of one dictionary into a temporary file beside the target; committed on the last
// message, discarded on any failure.
class DictionaryExportDownload final : public std::enable_shared_from_this<DictionaryExportDownload> {
 public:
  explicit DictionaryExportDownload(std::unique_ptr<QSaveFile> file) : file_(std::move(file)) {}

  // Like the upload, this needs an existing shared_ptr and gives its callbacks only weak ones. The
  // caller has to keep its pointer until result() is done, or the messages are dropped.
  void start(const AnalysisDictionaryFacadeServiceClient& client, iopb::ExportDictionaryRequest request,
             core::connection::CallOptions options) {
    std::weak_ptr<DictionaryExportDownload> weak = weak_from_this();
    subscription_ = client.exportDictionary(std::move(request), std::move(options))
                        .listen(
                            [weak](const iopb::ExportDictionaryResponse& message) {
                              if (const auto self = weak.lock()) {
                                self->take(message);
                              }
                            },
                            [weak](std::exception_ptr error) {
                              if (const auto self = weak.lock()) {
                                self->abort(error);
                              }
                            },
                            [weak] {
                              if (const auto self = weak.lock()) {
                                self->finish();
                              }
                            });
  }

  [[nodiscard]] QCoro::Task<int> result() const { return done_.future(); }

 private:
  // Handles one message in a fixed order: an error in the body first, then the content, then the
  // done flag. A last message may thus carry both bytes and the flag, and its bytes are written
  // before the commit.
  void take(const iopb::ExportDictionaryResponse& message) {
    if (done_.isCompleted()) {
      return;
    }
    if (core::services::hasFailure(message)) {
      abort(std::make_exception_ptr(core::services::commonPublicFailureFromError(message.error())));
      return;
    }
    const auto& chunk = message.content_chunk();
    // A short write counts as a failure too, for example 4096 bytes given and 1000 taken on a full
    // disk.
    if (!chunk.empty() && file_->write(chunk.data(), static_cast<qint64>(chunk.size())) != static_cast<qint64>(chunk.size())) {
      abort(std::make_exception_ptr(DictionaryFileError(QStringLiteral("write"))));
      return;
    }
    if (message.done()) {
      exported_ = message.exported_count();
      finish();
    }
  }

  // Can be reached from the done message and again from the end of the stream; the completed check
  // lets only the first one commit.
  void finish() {
    if (done_.isCompleted()) {
      return;
    }
    if (!file_->commit()) {
      done_.completeError(std::make_exception_ptr(DictionaryFileError(QStringLiteral("write"))));
      return;
    }
    done_.complete(exported_);
    cancelLater();
  }

  // cancelWriting() drops the temporary file, so a file already at the chosen path keeps its old
  // content. Only the first outcome counts, as later calls return at once.
  void abort(std::exception_ptr error) {
    if (done_.isCompleted()) {
      return;
    }
    file_->cancelWriting();
    done_.completeError(error);
    cancelLater();
  }

  // The stream's own delivery may be running: end the call in a later turn.
  void cancelLater() {
    // The subscription moves out of the object into a shared pointer, which the posted task holds.
    // It therefore lives until that turn even if the download is destroyed first, and the task
    // stays copyable.
    auto subscription = std::make_shared<core::async::Subscription>(std::move(subscription_));
    core::async::post([subscription] { subscription->cancel(); });
  }

  std::unique_ptr<QSaveFile> file_;
  core::async::Subscription subscription_;
  core::async::Completer<int> done_;
  int exported_ = 0;
};

}  // namespace

// Reads the translator through ref(), so it works only inside members that have it. The helper
// classes above can't use it and throw short words, which the notifier can replace by translated
// text. The braced pairs are split at their commas by the preprocessor and joined again by
// __VA_ARGS__.
#define CORVANE_DICTIONARY_IO_TEXT(key, fallback, ...)                                                        \
  core::i18n::tr(ref().read(core::i18n::effectiveI18nProvider), QStringLiteral(key), QStringLiteral(fallback), \
                 core::i18n::I18nArgs{__VA_ARGS__})

// Stopword and synonym files are read whole, parsed and sent as vocabulary calls; a user
// dictionary is streamed. Both ways end in the same place, which reports one success or one
// failure. The parameters are taken by value because the coroutine uses them after it has
// suspended, when a caller's references could be gone.
QCoro::Task<> DictionaryOperationNotifier::importDictionary(QString filePath, QString language, DictionaryType dictType,
                                                            std::optional<QString> name) {
  // The notifier can be destroyed during any co_await. The token lives in the coroutine itself, so
  // it can be asked before members are used again.
  auto alive = token();
  std::exception_ptr failure;
  QString success;
  try {
    if (dictType != DictionaryType::user) {
      // The whole text is read off the UI thread and must be UTF-8.
      const auto read = [filePath]() -> QByteArray {
        // An empty path counts as an empty file, not as a failure to open.
        if (filePath.isEmpty()) {
          return {};
        }
        QFile file(filePath);
        if (!file.open(QIODevice::ReadOnly)) {
          throw DictionaryFileError(QStringLiteral("open"));
        }
        return file.readAll();
      };
      QByteArray bytes;
      // The worker throws only a bare marker, because the translated message needs ref(), which is
      // used here and not on the worker thread.
      try {
        bytes = co_await core::async::runOnWorker(read);
      } catch (const DictionaryFileError&) {
        throw DictionaryFileError(CORVANE_DICTIONARY_IO_TEXT("plugin_manager.dictionary.import_unreadable",
                                                             "无法读取文件：{path}", {"path", filePath}));
      }
      if (!alive.isAlive()) {
        co_return;
      }
      const auto text = strictUtf8(bytes);
      if (!text) {
        throw DictionaryFileError(CORVANE_DICTIONARY_IO_TEXT(
            "plugin_manager.dictionary.import_not_utf8", "导入失败：文件不是 UTF-8 编码的纯文本"));
      }
      const auto client = requireDictionaryClient(ref());
      if (dictType == DictionaryType::stopword) {
        iopb::AddStopwordsRequest request;
        request.set_space_id(spaceId().toStdString());
        request.set_language(language.toStdString());
        for (const auto& word : parseStopwordLines(*text)) {
          request.add_words(word.toStdString());
        }
        const auto response = co_await client->addStopwords(std::move(request), ioDeadline(kImportVocabularyDeadline));
        analysisResponseChecked(response);
        if (!alive.isAlive()) {
          co_return;
        }
        invalidateStopwords(language);
        success = CORVANE_DICTIONARY_IO_TEXT("plugin_manager.dictionary.import_stopwords_done",
                                             "导入成功：已导入 {count} 个停用词", {"count", response.added_count()});
      } else {
        const auto lines = parseSynonymLines(*text);
        // One call per parsed line, each awaited before the next, so groups are stored in file
        // order. The count reported below is the number of parsed lines, while the stopword count
        // comes from the response.
        for (const auto& line : lines) {
          iopb::UpsertSynonymGroupRequest request;
          request.set_space_id(spaceId().toStdString());
          request.set_language(language.toStdString());
          request.set_main_word(line.mainWord.toStdString());
          for (const auto& synonym : line.synonyms) {
            request.add_synonyms(synonym.toStdString());
          }
          analysisResponseChecked(
              co_await client->upsertSynonymGroup(std::move(request), ioDeadline(kImportVocabularyDeadline)));
          if (!alive.isAlive()) {
            co_return;
          }
        }
        invalidateSynonymGroups(language);
        success = CORVANE_DICTIONARY_IO_TEXT("plugin_manager.dictionary.import_synonyms_done",
                                             "导入成功：已导入 {count} 个同义词组", {"count", lines.size()});
      }
    } else {
      // Stays empty when no name was given. With a name, the dictionary is created first and the
      // id from that response becomes the target of the upload.
      QString targetId;
      if (name && !name->isEmpty()) {
        const auto client = requireDictionaryClient(ref());
        iopb::UpsertDictionaryRequest create;
        create.set_space_id(spaceId().toStdString());
        create.set_name(name->toStdString());
        create.set_language(language.toStdString());
        create.set_description(
            CORVANE_DICTIONARY_IO_TEXT("plugin_manager.dictionary.imported_description", "导入的词典").toStdString());
        const auto created = co_await client->upsertDictionary(std::move(create), ioDeadline(kCreateForImportDeadline));
        analysisResponseChecked(created);
        if (!alive.isAlive()) {
          co_return;
        }
        targetId = QString::fromStdString(created.dictionary().id());
      }
      auto file = std::make_unique<QFile>(filePath);
      qint64 totalBytes = 0;
      if (!filePath.isEmpty()) {
        if (!file->open(QIODevice::ReadOnly)) {
          throw DictionaryFileError(CORVANE_DICTIONARY_IO_TEXT("plugin_manager.dictionary.import_unreadable",
                                                               "无法读取文件：{path}", {"path", filePath}));
        }
        totalBytes = file->size();
      }
      iopb::ImportDictionaryMeta meta;
      meta.set_space_id(spaceId().toStdString());
      meta.set_dictionary_id(targetId.toStdString());
      meta.set_name(name.value_or(QString()).toStdString());
      meta.set_language(language.toStdString());
      meta.set_merge(true);
      // Sends the last path segment only: "/home/u/words.txt" becomes "words.txt".
      meta.set_file_name(filePath.isEmpty() ? std::string() : filePath.section(QLatin1Char('/'), -1).toStdString());
      meta.set_total_bytes(totalBytes);
      const auto client = requireDictionaryClient(ref());
      // A null file makes pump() skip its read loop, so an empty path uploads no file content. The
      // local pointer keeps the upload alive while its result is awaited.
      auto upload = std::make_shared<DictionaryImportUpload>(filePath.isEmpty() ? nullptr : std::move(file), meta);
      upload->start(*client, ioDeadline(kImportStreamDeadline));
      const auto response = co_await upload->result();
      analysisResponseChecked(response);
      if (!alive.isAlive()) {
        co_return;
      }
      success = CORVANE_DICTIONARY_IO_TEXT("plugin_manager.dictionary.import_entries_done",
                                           "导入成功：已导入 {count} 条词条", {"count", response.imported_count()});
      invalidateDictionaries(language);
      invalidateDictionaryEntries();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // Failures land here too, and fail() and succeed() both use the notifier, so it must still
  // exist.
  if (!alive.isAlive()) {
    co_return;
  }
  if (failure) {
    fail(dictionaryIoFailureText(failure));
    co_return;
  }
  succeed(success);
}

QCoro::Task<> DictionaryOperationNotifier::exportDictionary(QString dictionaryId, QString language, QString outputPath) {
  auto alive = token();
  std::exception_ptr failure;
  int exported = 0;
  try {
    const auto client = requireDictionaryClient(ref());
    const QFileInfo target(outputPath);
    // Creates the parent directories as needed: for "/tmp/a/b/words.txt" that is "/tmp/a/b".
    if (!QDir().mkpath(target.absolutePath())) {
      throw DictionaryFileError(CORVANE_DICTIONARY_IO_TEXT("plugin_manager.dictionary.export_unwritable",
                                                           "无法写入文件：{path}", {"path", outputPath}));
    }
    // Opening a QSaveFile does not touch an existing target; its content is replaced by the commit
    // alone.
    auto file = std::make_unique<QSaveFile>(outputPath);
    if (!file->open(QIODevice::WriteOnly)) {
      throw DictionaryFileError(CORVANE_DICTIONARY_IO_TEXT("plugin_manager.dictionary.export_unwritable",
                                                           "无法写入文件：{path}", {"path", outputPath}));
    }
    iopb::ExportDictionaryRequest request;
    request.set_space_id(spaceId().toStdString());
    request.set_dictionary_id(dictionaryId.toStdString());
    request.set_language(language.toStdString());
    auto download = std::make_shared<DictionaryExportDownload>(std::move(file));
    download->start(*client, std::move(request), ioDeadline(kExportStreamDeadline));
    // The inner catch turns the bare write marker into a message with the path. Other errors pass
    // on to the outer catch unchanged.
    try {
      exported = co_await download->result();
    } catch (const DictionaryFileError&) {
      throw DictionaryFileError(CORVANE_DICTIONARY_IO_TEXT("plugin_manager.dictionary.export_unwritable",
                                                           "无法写入文件：{path}", {"path", outputPath}));
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive.isAlive()) {
    co_return;
  }
  if (failure) {
    fail(dictionaryIoFailureText(failure));
    co_return;
  }
  succeed(CORVANE_DICTIONARY_IO_TEXT("plugin_manager.dictionary.export_done", "已导出 {count} 条词条到 {path}",
                                     {"count", exported}, {"path", outputPath}));
}

#undef CORVANE_DICTIONARY_IO_TEXT

}  // namespace features::plugin_manager::analysis
