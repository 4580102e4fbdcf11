// Import and export of the dictionary operations. Every import file is checked before anything of it
// is sent (DictionaryTextCheck: its size, UTF-8 text without control characters, lines of a sane
// length, at least one entry), and each refusal says which. A custom dictionary file is then
// streamed to the node agent as it is, a block at a time while the call takes them, so a large file
// is never held whole. Stopword and synonym files are text the client parses, off the Qt thread. An
// import that brought nothing is no success. An export is written through a temporary file that replaces the chosen path
// only once the node agent sent the whole dictionary. A local file failure names its plain cause.

#include <QFileInfo>

#include "core/async/completer.h"
#include "core/async/worker.h"
#include "core/feedback/caught_failure.h"
#include "core/feedback/local_failure_text.h"
#include "core/file/format_utils.h"
#include "core/file/local_failure.h"
#include "core/file/outside_file.h"
#include "core/file/replace_file.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "features/plugins/data/analysis/analysis_clients.h"
#include "features/plugins/data/analysis/analysis_plugin_stub.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/operations/dictionary_text_parsing.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/client_helpers.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/dictionary_operation_notifier.h"

namespace features::plugin_manager::analysis {

namespace {

constexpr std::chrono::seconds kImportVocabularyDeadline{20};
constexpr std::chrono::seconds kCreateForImportDeadline{10};
constexpr std::chrono::seconds kImportStreamDeadline{300};
constexpr std::chrono::seconds kExportStreamDeadline{120};

core::connection::CallOptions ioDeadline(std::chrono::seconds limit) {
  return analysisDeadline(std::chrono::milliseconds(limit));
}

// A file the client refuses for what it holds; the text is the user's to read as it is.
class DictionaryFileError final : public std::runtime_error {
 public:
  explicit DictionaryFileError(const QString& text,
                               core::feedback::LocalNextStep nextStep = core::feedback::LocalNextStep::chooseAnotherFile)
      : std::runtime_error(text.toStdString()), text_(text), nextStep_(nextStep) {}
  [[nodiscard]] const QString& text() const { return text_; }
  [[nodiscard]] core::feedback::LocalNextStep nextStep() const { return nextStep_; }

 private:
  QString text_;
  core::feedback::LocalNextStep nextStep_;
};

// A file refused or a local cause in plain words (`exportFailed` put around a local cause of an
// export) with the cause's own next step, else the public message.
core::feedback::CaughtFailure dictionaryIoFailure(const std::exception_ptr& failure,
                                                  const std::optional<core::i18n::I18nService>& table, bool exporting) {
  try {
    std::rethrow_exception(failure);
  } catch (const DictionaryFileError& e) {
    return core::feedback::localRefusal(e.text(), e.nextStep());
  } catch (...) {
  }
  if (const auto local = core::file::localFailureOf(failure)) {
    const core::feedback::CaughtFailure shown = core::feedback::localFailure(table, *local);
    if (!exporting) return shown;
    return shown.told(core::i18n::tr(table, QStringLiteral("plugin_manager.dictionary.export_failed"),
                                     QString::fromUtf8("导出失败：{error}"), {{QStringLiteral("error"), shown.text}}));
  }
  return {core::services::publicErrorMessage(failure)};
}

// Opens an import file for reading through the one opener (a pipe or a device is refused before
// any read); a failure names its cause, and a file that changes while it is read is refused at its end.
std::unique_ptr<core::file::OutsideFileReader> openDictionaryFile(const QString& path) {
  return core::file::OutsideFileReader::open(path, core::file::kAnyFileSize);
}

// What the check of an import file found (for the worker pool): a local cause is raised; a pipe
// or a device is never opened.
struct DictionaryFileVerdict final {
  DictionaryTextVerdict text;
  qint64 size = 0;
  bool tooLarge = false;
};

DictionaryFileVerdict checkDictionaryFileNow(const QString& path) {
  if (auto problem = core::file::localInputProblem(path)) {
    throw *problem;
  }
  const qint64 size = QFileInfo(path).size();
  if (size > kMaxDictionaryFileBytes) {
    return {.size = size, .tooLarge = true};
  }
  const auto file = openDictionaryFile(path);
  DictionaryTextCheck check;
  qint64 read = 0;
  while (true) {
    const QByteArray block = file->next(kDictionaryImportChunkSize);
    if (block.isEmpty()) {
      break;
    }
    // A file that grows while it is read is held to the same limit.
    read += block.size();
    if (read > kMaxDictionaryFileBytes) {
      return {.size = read, .tooLarge = true};
    }
    check.feed(block);
  }
  return {.text = check.finish(), .size = read};
}

QString noEntriesText(const std::optional<core::i18n::I18nService>& table) {
  return core::i18n::tr(table, QStringLiteral("plugin_manager.dictionary.import_no_entries"),
                        QStringLiteral("导入失败：文件中没有词条，只有空行或以 # 开头的注释"));
}

// The words for a file the check refused; none for one it took.
std::optional<QString> dictionaryFileRefusal(const std::optional<core::i18n::I18nService>& table,
                                             const DictionaryFileVerdict& verdict) {
  if (verdict.tooLarge) {
    const auto [size, limit] = core::file::formatFileSizesApart(verdict.size, kMaxDictionaryFileBytes);
    return core::i18n::tr(table, QStringLiteral("plugin_manager.dictionary.import_too_large"),
                          QStringLiteral("导入失败：文件有 {size}，超过了导入上限 {limit}"),
                          {{QStringLiteral("size"), size}, {QStringLiteral("limit"), limit}});
  }
  const core::i18n::I18nArgs line{{QStringLiteral("line"), verdict.text.line},
                                  {QStringLiteral("limit"), static_cast<qlonglong>(kMaxDictionaryLineBytes)}};
  switch (verdict.text.problem) {
    case DictionaryTextProblem::none:
      return std::nullopt;
    case DictionaryTextProblem::notUtf8:
      return core::i18n::tr(table, QStringLiteral("plugin_manager.dictionary.import_not_utf8"),
                            QStringLiteral("导入失败：文件不是 UTF-8 编码的纯文本"));
    case DictionaryTextProblem::controlCharacter:
      return core::i18n::tr(table, QStringLiteral("plugin_manager.dictionary.import_control_character"),
                            QStringLiteral("导入失败：第 {line} 行含有控制字符（如 NUL），文件不是纯文本"), line);
    case DictionaryTextProblem::lineTooLong:
      return core::i18n::tr(table, QStringLiteral("plugin_manager.dictionary.import_line_too_long"),
                            QStringLiteral("导入失败：第 {line} 行超过 {limit} 字节，每行只能有一个词条"), line);
    case DictionaryTextProblem::noWords:
      return noEntriesText(table);
  }
  return std::nullopt;
}

// The streamed upload of one custom dictionary file: the meta, then one block per drain of the
// call, so at most one block is read ahead of what the call has taken.
class DictionaryImportUpload final : public std::enable_shared_from_this<DictionaryImportUpload> {
 public:
  DictionaryImportUpload(std::unique_ptr<core::file::OutsideFileReader> file, QString path, DictionaryImportMeta meta)
      : file_(std::move(file)), path_(std::move(path)), meta_(std::move(meta)) {}

  void start(const AnalysisDictionaryFacadeServiceClient& client, core::connection::CallOptions options) {
    std::weak_ptr<DictionaryImportUpload> weak = weak_from_this();
    DictionaryImportHandlers handlers;
    handlers.onImported = [weak](DictionaryImportResult result) {
      const auto self = weak.lock();
      if (!self || self->done_.isCompleted()) {
        return;
      }
      self->file_.reset();
      self->done_.complete(result);
    };
    handlers.onFailed = [weak](std::exception_ptr failure) {
      const auto self = weak.lock();
      if (!self || self->done_.isCompleted()) {
        return;
      }
      self->file_.reset();
      self->done_.completeError(failure);
    };
    handlers.onDrained = [weak] {
      if (const auto self = weak.lock()) {
        self->pump();
      }
    };
    stream_ = client.importDictionary(std::move(handlers), std::move(options));
    stream_->writeMeta(meta_);
  }

  [[nodiscard]] QCoro::Task<DictionaryImportResult> result() const { return done_.future(); }

 private:
  void pump() {
    if (closed_ || done_.isCompleted()) {
      return;
    }
    while (file_) {
      QByteArray block;
      try {
        block = file_->next(kDictionaryImportChunkSize);
      } catch (const core::file::LocalFileError& e) {
        fail(e);
        return;
      }
      if (block.isEmpty()) {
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
    if (auto rest = chunks_.finish()) {
      send(*rest);
      return;
    }
    closed_ = true;
    file_.reset();
    stream_->writesDone();
  }

  void send(const QByteArray& chunk) {
    stream_->writeChunk(chunk, nextIndex_++);
  }

  void fail(const core::file::LocalFileError& error) {
    closed_ = true;
    file_.reset();
    stream_->cancel();
    done_.completeError(std::make_exception_ptr(error));
  }

  std::unique_ptr<core::file::OutsideFileReader> file_;
  QString path_;
  DictionaryImportMeta meta_;
  ChunkTransformer chunks_;
  std::unique_ptr<DictionaryImportStream> stream_;
  core::async::Completer<DictionaryImportResult> done_;
  qint64 nextIndex_ = 0;
  bool closed_ = false;
};

// The export of one dictionary into a temporary file beside the target; committed on the last
// message, discarded on any failure and on an end before the last message (`cutText` says so).
class DictionaryExportDownload final : public std::enable_shared_from_this<DictionaryExportDownload> {
 public:
  DictionaryExportDownload(std::unique_ptr<core::file::UserFileReplacement> file, QString cutText)
      : file_(std::move(file)), cutText_(std::move(cutText)) {}

  void start(const AnalysisDictionaryFacadeServiceClient& client, DictionaryExportRequest request,
             core::connection::CallOptions options) {
    std::weak_ptr<DictionaryExportDownload> weak = weak_from_this();
    subscription_ = client.exportDictionary(std::move(request), std::move(options))
                        .listen(
                            [weak](const DictionaryExportChunk& message) {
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
                                // An answer cut short: the file was fine, so the step is another try.
                                self->abort(std::make_exception_ptr(
                                    DictionaryFileError(self->cutText_, core::feedback::LocalNextStep::retry)));
                              }
                            });
  }

  [[nodiscard]] QCoro::Task<int> result() const { return done_.future(); }

 private:
  void take(const DictionaryExportChunk& message) {
    if (done_.isCompleted()) {
      return;
    }
    if (!message.content.isEmpty()) {
      try {
        file_->append(message.content);
      } catch (...) {
        abort(std::current_exception());
        return;
      }
    }
    if (message.done) {
      exported_ = message.exportedCount;
      finish();
    }
  }

  void finish() {
    if (done_.isCompleted()) {
      return;
    }
    try {
      file_->commit();
    } catch (...) {
      file_.reset();
      done_.completeError(std::current_exception());
      cancelLater();
      return;
    }
    done_.complete(exported_);
    cancelLater();
  }

  void abort(std::exception_ptr error) {
    if (done_.isCompleted()) {
      return;
    }
    file_.reset();
    done_.completeError(error);
    cancelLater();
  }

  // The stream's own delivery may be running: end the call in a later turn.
  void cancelLater() {
    auto subscription = std::make_shared<core::async::Subscription>(std::move(subscription_));
    core::async::post([subscription] { subscription->cancel(); });
  }

  std::unique_ptr<core::file::UserFileReplacement> file_;
  QString cutText_;
  core::async::Subscription subscription_;
  core::async::Completer<int> done_;
  int exported_ = 0;
};

}  // namespace

#define CORVANE_DICTIONARY_IO_TEXT(key, fallback, ...)                                                        \
  core::i18n::tr(ref().read(core::i18n::effectiveI18nProvider), QStringLiteral(key), QStringLiteral(fallback), \
                 core::i18n::I18nArgs{__VA_ARGS__})

QCoro::Task<> DictionaryOperationNotifier::importDictionary(QString filePath, QString language, DictionaryType dictType,
                                                            std::optional<QString> name) {
  const auto held = holdWhileRunning();
  auto alive = token();
  std::exception_ptr failure;
  QString success;
  try {
    if (!filePath.isEmpty()) {
      const DictionaryFileVerdict verdict =
          co_await core::async::runOnWorker([filePath] { return checkDictionaryFileNow(filePath); });
      if (!alive.isAlive()) {
        co_return;
      }
      if (const auto refusal = dictionaryFileRefusal(ref().read(core::i18n::effectiveI18nProvider), verdict)) {
        throw DictionaryFileError(*refusal);
      }
    }
    if (dictType != DictionaryType::user) {
      // The checked text is read whole and parsed off the UI thread.
      const auto read = [filePath]() -> QString {
        if (filePath.isEmpty()) {
          return {};
        }
        const auto file = openDictionaryFile(filePath);
        const QByteArray bytes = file->next(kMaxDictionaryFileBytes + 1);
        return strictUtf8(bytes).value_or(QString());
      };
      const auto client = requireDictionaryClient(ref());
      if (dictType == DictionaryType::stopword) {
        const QStringList words =
            co_await core::async::runOnWorker([read] { return parseStopwordLines(read()); });
        if (!alive.isAlive()) {
          co_return;
        }
        if (words.isEmpty()) {
          throw DictionaryFileError(noEntriesText(ref().read(core::i18n::effectiveI18nProvider)));
        }
        const int added = co_await client->addStopwords(spaceId(), language, words, ioDeadline(kImportVocabularyDeadline));
        if (!alive.isAlive()) {
          co_return;
        }
        invalidateStopwords(language);
        // The node agent took the file: none new is its answer, not a refusal.
        success = added > 0 ? CORVANE_DICTIONARY_IO_TEXT("plugin_manager.dictionary.import_stopwords_done",
                                                         "导入成功：已导入 {count} 个停用词", {"count", added})
                            : CORVANE_DICTIONARY_IO_TEXT("plugin_manager.dictionary.import_no_new_stopwords",
                                                         "导入完成：文件中的停用词都已存在，没有新增停用词");
      } else {
        const QList<SynonymLine> lines =
            co_await core::async::runOnWorker([read] { return parseSynonymLines(read()); });
        if (!alive.isAlive()) {
          co_return;
        }
        if (lines.isEmpty()) {
          throw DictionaryFileError(CORVANE_DICTIONARY_IO_TEXT("plugin_manager.dictionary.import_no_synonym_groups",
                                                               "导入失败：文件中没有同义词组，每行需要至少两个词"));
        }
        std::exception_ptr stopped;
        try {
          for (const auto& line : lines) {
            co_await client->upsertSynonymGroup({spaceId(), QString(), language, line.mainWord, line.synonyms},
                                                ioDeadline(kImportVocabularyDeadline));
            if (!alive.isAlive()) {
              co_return;
            }
          }
        } catch (...) {
          stopped = std::current_exception();
        }
        if (!alive.isAlive()) {
          co_return;
        }
        // The groups stored before a failure stay, so the list is read again whatever the outcome.
        invalidateSynonymGroups(language);
        if (stopped) {
          std::rethrow_exception(stopped);
        }
        success = CORVANE_DICTIONARY_IO_TEXT("plugin_manager.dictionary.import_synonyms_done",
                                             "导入成功：已导入 {count} 个同义词组", {"count", lines.size()});
      }
    } else {
      QString targetId;
      if (name && !name->isEmpty()) {
        const auto client = requireDictionaryClient(ref());
        DictionaryUpsert create{spaceId(), *name, language,
                                CORVANE_DICTIONARY_IO_TEXT("plugin_manager.dictionary.imported_description", "导入的词典")};
        const auto created = co_await client->upsertDictionary(std::move(create), ioDeadline(kCreateForImportDeadline));
        if (!alive.isAlive()) {
          co_return;
        }
        targetId = created.id;
      }
      std::unique_ptr<core::file::OutsideFileReader> file;
      qint64 totalBytes = 0;
      if (!filePath.isEmpty()) {
        file = openDictionaryFile(filePath);
        totalBytes = file->file().size();
      }
      const DictionaryImportMeta meta{spaceId(),
                                      targetId,
                                      name.value_or(QString()),
                                      language,
                                      true,
                                      filePath.isEmpty() ? QString() : filePath.section(QLatin1Char('/'), -1),
                                      totalBytes};
      const auto client = requireDictionaryClient(ref());
      auto upload = std::make_shared<DictionaryImportUpload>(std::move(file), filePath, meta);
      upload->start(*client, ioDeadline(kImportStreamDeadline));
      const auto imported = co_await upload->result();
      if (!alive.isAlive()) {
        co_return;
      }
      invalidateDictionaries(language);
      invalidateDictionaryEntries();
      success = imported.importedCount > 0
                    ? CORVANE_DICTIONARY_IO_TEXT("plugin_manager.dictionary.import_entries_done",
                                                 "导入成功：已导入 {count} 条词条", {"count", imported.importedCount})
                    : CORVANE_DICTIONARY_IO_TEXT("plugin_manager.dictionary.import_nothing_imported",
                                                 "导入完成：文件中没有新的词条，词典保持原样");
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive.isAlive()) {
    co_return;
  }
  if (failure) {
    // A service's failure reads as its public text, which names its id and guidance.
    fail(dictionaryIoFailure(failure, ref().read(core::i18n::effectiveI18nProvider), false));
    co_return;
  }
  succeed(success);
}

QCoro::Task<> DictionaryOperationNotifier::exportDictionary(QString dictionaryId, QString language, QString outputPath) {
  const auto held = holdWhileRunning();
  auto alive = token();
  std::exception_ptr failure;
  int exported = 0;
  try {
    const auto client = requireDictionaryClient(ref());
    auto file = std::make_unique<core::file::UserFileReplacement>(outputPath);
    DictionaryExportRequest request{spaceId(), dictionaryId, language};
    auto download = std::make_shared<DictionaryExportDownload>(
        std::move(file), CORVANE_DICTIONARY_IO_TEXT("plugin_manager.dictionary.export_cut",
                                                    "导出未完成：本地服务在词典全部送达之前结束了，所选文件保持原样"));
    download->start(*client, std::move(request), ioDeadline(kExportStreamDeadline));
    exported = co_await download->result();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive.isAlive()) {
    co_return;
  }
  if (failure) {
    // A service's failure reads as its public text, which names its id and guidance.
    fail(dictionaryIoFailure(failure, ref().read(core::i18n::effectiveI18nProvider), true));
    co_return;
  }
  succeed(CORVANE_DICTIONARY_IO_TEXT("plugin_manager.dictionary.export_done", "已导出 {count} 条词条到 {path}",
                                     {"count", exported}, {"path", outputPath}));
}

#undef CORVANE_DICTIONARY_IO_TEXT

}  // namespace features::plugin_manager::analysis
