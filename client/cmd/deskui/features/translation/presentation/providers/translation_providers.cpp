/*
 * Holds the state and runs the work behind text translation, language detection, file translation
 * and subtitle translation. An action copies the current state, changes the copy and publishes it
 * with setState; longer work then awaits the gateway service and publishes again. Because the
 * state can be rebuilt during an await, a coroutine takes a token first and gives up without
 * writing once that token is no longer current. Subtitle work adds a run number, so that a newer
 * load or run supersedes an older one. File and subtitle runs cut short by the loss of the node
 * agent can be offered again when it returns.
 */
#include "features/translation/presentation/providers/translation_providers.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/worker.h"
#include "core/connection/connection_providers.h"
#include "core/feedback/app_feedback.h"
#include "core/feedback/local_failure_text.h"
#include "core/file/local_failure.h"
#include "core/file/outside_file.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/node_agent_return.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "core/utils/text_rules.h"
#include "features/translation/data/services/translation_facade_gateway_factory.h"
#include "features/translation/domain/subtitle_srt.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QUuid>

#include <algorithm>
#include <functional>
#include <utility>

namespace features::translation {

namespace {

// Gives the plain 36-character form without braces. It serves both as the request id sent to the
// service and as the id of a file row.
QString translationUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The state holders' own texts: the loaded table when there is one, else the fallback.
QString translationText(core::state::Ref ref, const QString& key, const QString& fallback,
                        const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(ref.read(core::i18n::effectiveI18nProvider), key, fallback, args);
}

// Between the numbers of a list in a message.
QString listSeparator(core::state::Ref ref) {
  return translationText(ref, QStringLiteral("translation.list_separator"), QStringLiteral("、"));
}

// A caught failure as the user reads it: a local cause in plain words, else its public message.
QString translationCaughtText(core::state::Ref ref, const std::exception_ptr& error) {
  // The local text is tried first because it names a cause on this machine; the public message is
  // used when the failure has no local explanation.
  if (auto local = core::feedback::localFailureText(ref.read(core::i18n::effectiveI18nProvider), error)) {
    return *std::move(local);
  }
  return core::services::publicErrorMessage(error);
}

// A run the node agent's loss cut short says so, and that it can run again once the service is back.
QString translationInterruptedText(core::state::Ref ref) {
  return translationText(ref, QStringLiteral("translation.error_interrupted"),
                         QStringLiteral("翻译被中断：本地处理服务曾断开，结果未知。服务恢复后可重新翻译。"));
}

// The loss of the node agent is tested first, since the outcome of such a run is unknown and the
// text must not claim a plain failure. Otherwise the cause fills the {error} placeholder. The key
// is plain ASCII, while the fallback holds Chinese text and so has to be decoded as UTF-8.
QString translationFailureText(core::state::Ref ref, const char* key, const char* fallback, std::exception_ptr error) {
  if (core::services::lostNodeAgent(error)) return translationInterruptedText(ref);
  return translationText(ref, QString::fromLatin1(key), QString::fromUtf8(fallback),
                         {{QStringLiteral("error"), translationCaughtText(ref, error)}});
}

// Once the node agent is back, a cut-short run is said as such, with a way to run it again.
void offerTranslationAgain(core::state::Ref ref, const QString& key, const QString& fallback,
                           std::function<void()> again) {
  auto& feedback = ref.read(core::feedback::appFeedbackProvider.notifier());
  feedback.warning(translationText(ref, key, fallback),
                   core::feedback::FeedbackAction{
                       translationText(ref, QStringLiteral("translation.retranslate"), QStringLiteral("重新翻译")),
                       std::move(again)});
}

// The watch on the node agent's return, when there is a connector to watch.
std::unique_ptr<core::services::NodeAgentReturnWatch> translationReturnWatch(core::state::Ref ref,
                                                                             std::function<void()> back) {
  auto* connector = ref.read(core::connection::nodeAgentConnectorProvider);
  // Without a connector the caller gets a null watch, so no offer will follow, and a later
  // interruption may try again to set one up.
  if (connector == nullptr) return nullptr;
  return std::make_unique<core::services::NodeAgentReturnWatch>(*connector, std::move(back));
}

// The largest subtitle file read: far more cues than any film has.
constexpr qint64 kSubtitleFileBytes = qint64(32) << 20;

// Strict UTF-8: a file that is not valid UTF-8 is no subtitle file, not a text with holes.
QString readSubtitleText(const QString& path) {
  using core::file::LocalFailureCause;
  using core::file::LocalFileError;
  // Through the one opener: a pipe or a device, a file past the limit or one that changed while
  // it was read is refused with its cause.
  const QByteArray bytes = core::file::readOutsideFile(path, kSubtitleFileBytes);
  // Stateless makes a multi-byte character cut off at the end of the file count as an error, where
  // a stateful decoder would wait for more bytes.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // Decoding happens in this conversion to QString, so hasError means something only after it.
  QString text = decoder(bytes);
  if (decoder.hasError()) throw LocalFileError(LocalFailureCause::notAnExpectedFile, path, QStringLiteral("not UTF-8: ") + path);
  return text;
}

}  // namespace

TextTranslationState TextTranslationNotifier::build() { return {}; }

LanguageDetectState LanguageDetectNotifier::build() { return {}; }

SubtitleTranslationState SubtitleTranslationNotifier::build() {
  // Raises the run number and drops the return watch, so a load or run begun before the rebuild
  // finds itself superseded.
  nextRun();
  return {};
}

const core::state::FutureProvider<QList<LanguageInfo>> supportedLanguagesProvider(
    [](core::state::Ref& ref) -> QCoro::Task<QList<LanguageInfo>> {
      // The ref is used only before the first suspension, and the local service pointer keeps the
      // gateway alive until the answer is in.
      auto service = ref.read(translationFacadeServiceProvider);
      co_return co_await service->getSupportedLanguages();
    },
    {.name = "supportedLanguagesProvider", .sessionScoped = true});

// ---- text ----

void TextTranslationNotifier::failTranslation(QString message) {
  // Ends a run with a message and leaves the earlier results and history as they were.
  auto s = state();
  s.isTranslating = false;
  s.errorMessage = std::move(message);
  setState(std::move(s));
}

// Translates the texts that are not blank, either one by one through the LLM route or in a single
// batch request. Answers are gathered in local lists and reach the state only at the end, so a
// failure or refusal midway publishes none of them.
QCoro::Task<void> TextTranslationNotifier::translate() {
  QStringList batch;
  for (const auto& text : state().texts) {
    if (!core::utils::isBlank(text)) batch.append(text);
  }
  // With nothing to translate or nobody signed in, the state stays untouched, including a message
  // from an earlier run.
  if (batch.isEmpty() || !signedIn()) co_return;
  {
    auto s = state();
    s.isTranslating = true;
    s.errorMessage.reset();
    setState(std::move(s));
  }
  // Taken before the first await, so that it stands for the state this run began with.
  const auto alive = token();
  const auto mode = ref().read(translationModeProvider);
  const auto config = ref().read(llmTranslationConfigProvider);
  auto service = ref().read(translationFacadeServiceProvider);
  QStringList results;
  QStringList detected;
  QList<qint64> durations;
  // Two kinds of bad outcome are kept apart: failure is an exception that still has to be put into
  // words, while refused is a message the service sent in its answer and is shown as it came.
  std::exception_ptr failure;
  std::optional<QString> refused;
  try {
    // The config is dereferenced inside this branch without a further check, so usesLlmRoute may
    // return true only when a config is present.
    if (usesLlmRoute(mode, config)) {
      for (const auto& text : batch) {
        const QString source = state().sourceLanguage;
        auto answer =
            co_await service->translateWithLLM(config->providerId, translationUuid(), source, state().targetLanguage, text);
        if (!alive.isCurrent()) co_return;
        if (answer.errorMessage) {
          refused = answer.errorMessage;
          break;
        }
        results.append(answer.translatedText);
        // This route takes no detected language from the answer, so the language that was asked
        // for is recorded, and that can be "auto".
        detected.append(source);
        durations.append(answer.processingTimeMs);
      }
    } else {
      // One request carries the whole batch, and the results are read back in the order of the
      // texts sent.
      auto answer = co_await service->translateBatch(state().sourceLanguage, state().targetLanguage, batch,
                                                     translationUuid());
      if (!alive.isCurrent()) co_return;
      if (answer.errorMessage) {
        refused = answer.errorMessage;
      } else {
        for (const auto& r : answer.results) {
          results.append(r.translatedText);
          detected.append(r.detectedSourceLanguage);
          // The service reports one time for the whole batch, so each record gets that total: two
          // texts answered in 800 ms are both recorded with 800.
          durations.append(answer.processingTimeMs);
        }
      }
    }
  } catch (...) {
    // Kept until after the try block, so the token is checked before a message is built or the
    // state is touched.
    failure = std::current_exception();
  }
  if (!alive.isCurrent()) co_return;
  if (failure) {
    failTranslation(translationFailureText(ref(), "translation.error_translate_failed", "翻译失败: {error}", failure));
    co_return;
  }
  if (refused) {
    failTranslation(*refused);
    co_return;
  }
  // Read again after the awaits, so edits made to the texts during the run are not overwritten by
  // an old copy.
  auto s = state();
  QList<TranslationRecord> records;
  // Bounded by the shorter list: with 3 texts and 2 results, two records are made, and surplus
  // results would get no record.
  const qsizetype n = std::min(batch.size(), results.size());
  records.reserve(n + s.history.size());
  for (qsizetype i = 0; i < n; ++i) {
    // value() returns a temporary whose life this const reference extends to the end of the loop
    // pass. When the service names no language, the chosen source language is recorded instead.
    const QString& language = detected.value(i);
    records.append({batch.at(i), results.at(i), language.isEmpty() ? s.sourceLanguage : language, s.targetLanguage,
                    durations.value(i)});
  }
  records.append(s.history);
  // New records stand in front of the old ones, so cutting at the end drops the oldest.
  if (records.size() > kTranslationHistoryLimit) records.resize(kTranslationHistoryLimit);
  s.history = std::move(records);
  // An answer that left texts out holds what came, and names the texts it left without a translation.
  if (results.size() < batch.size()) {
    QStringList missing;
    for (qsizetype i = results.size(); i < batch.size(); ++i) missing.append(QString::number(i + 1));
    s.errorMessage = translationText(ref(), QStringLiteral("translation.text_results_missing"),
                                     QStringLiteral("本地服务只送来 {got}/{count} 条译文，第 {list} 条原文没有译文，可以再翻译一次"),
                                     {{QStringLiteral("got"), QString::number(results.size())},
                                      {QStringLiteral("count"), QString::number(batch.size())},
                                      {QStringLiteral("list"), missing.join(listSeparator(ref()))}});
  }
  s.results = std::move(results);
  s.detectedLanguages = std::move(detected);
  s.isTranslating = false;
  setState(std::move(s));
}

void TextTranslationNotifier::addText() {
  auto s = state();
  s.texts.append(QString());
  setState(std::move(s));
}

void TextTranslationNotifier::removeText(int index) {
  auto s = state();
  // The last remaining text cannot be removed, so the list does not become empty here; an index
  // out of range is ignored.
  if (s.texts.size() <= 1 || index < 0 || index >= s.texts.size()) return;
  s.texts.removeAt(index);
  setState(std::move(s));
}

void TextTranslationNotifier::updateText(int index, QString text) {
  auto s = state();
  if (index < 0 || index >= s.texts.size()) return;
  s.texts[index] = std::move(text);
  // An edit makes the old message obsolete, while the results of the last run stay visible.
  s.errorMessage.reset();
  setState(std::move(s));
}

// Turns the last translation into the new input, so it can be translated back.
void TextTranslationNotifier::swapLanguages() {
  auto s = state();
  const QString oldSource = s.sourceLanguage;
  const QStringList oldTexts = s.texts;
  s.sourceLanguage = s.targetLanguage;
  // "auto" cannot serve as a target, so English takes its place: auto to zh becomes zh to en,
  // while ja to zh becomes zh to ja.
  s.targetLanguage = oldSource == QLatin1String("auto") ? QStringLiteral("en") : oldSource;
  // Without results there is nothing to feed back, and the texts stay as typed.
  s.texts = s.results.isEmpty() ? oldTexts : s.results;
  s.results = oldTexts;
  setState(std::move(s));
}

void TextTranslationNotifier::setSourceLanguage(QString code) {
  auto s = state();
  s.sourceLanguage = std::move(code);
  setState(std::move(s));
}

void TextTranslationNotifier::setTargetLanguage(QString code) {
  auto s = state();
  s.targetLanguage = std::move(code);
  setState(std::move(s));
}

void TextTranslationNotifier::clearHistory() {
  auto s = state();
  s.history.clear();
  setState(std::move(s));
}

// ---- language detection ----

void LanguageDetectNotifier::setInputText(QString text) {
  auto s = state();
  s.inputText = std::move(text);
  s.errorMessage.reset();
  // The results belong to the previous text and would mislead beside the new one.
  s.results.clear();
  setState(std::move(s));
}

// Sends the text as it stood when the call began. Old results are cleared before the request, so a
// failed detection does not leave them on show.
QCoro::Task<void> LanguageDetectNotifier::detect() {
  const QString text = state().inputText;
  if (core::utils::isBlank(text) || !signedIn()) co_return;
  {
    auto s = state();
    s.isDetecting = true;
    s.errorMessage.reset();
    s.results.clear();
    setState(std::move(s));
  }
  const auto alive = token();
  auto service = ref().read(translationFacadeServiceProvider);
  std::exception_ptr failure;
  LanguageDetection answer;
  try {
    answer = co_await service->detectLanguage(text);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive.isCurrent()) co_return;
  // Starts from the current state, then settles exactly one outcome: an exception, a message in
  // the answer, or the list of languages.
  auto s = state();
  s.isDetecting = false;
  if (failure) {
    s.errorMessage = translationFailureText(ref(), "translation.error_detect_failed", "检测失败: {error}", failure);
  } else if (answer.errorMessage) {
    s.errorMessage = answer.errorMessage;
  } else {
    s.results = std::move(answer.languages);
  }
  setState(std::move(s));
}

// ---- files ----

FileTranslationNotifier::FileTranslationNotifier() = default;
FileTranslationNotifier::~FileTranslationNotifier() = default;

// Each addition gets a fresh id, so the same path added twice makes two independent rows, and
// later changes address a row by id instead of by its position.
void FileTranslationNotifier::addFiles(const QList<FileToTranslate>& files) {
  auto s = state();
  for (const auto& f : files) {
    FileTranslateItem item;
    item.id = translationUuid();
    item.name = f.name;
    item.path = f.path;
    item.mimeType = translationMimeType(f.ext);
    s.files.append(std::move(item));
  }
  setState(std::move(s));
}

void FileTranslationNotifier::removeFile(const QString& id) {
  auto s = state();
  s.files.removeIf([&id](const FileTranslateItem& item) { return item.id == id; });
  setState(std::move(s));
}

void FileTranslationNotifier::clearAll() {
  auto s = state();
  s.files.clear();
  setState(std::move(s));
}

void FileTranslationNotifier::setOutputConfig(FileTranslationOutputConfig config) {
  auto s = state();
  s.outputConfig = std::move(config);
  setState(std::move(s));
}

void FileTranslationNotifier::setSourceLanguage(QString code) {
  auto s = state();
  s.sourceLanguage = std::move(code);
  setState(std::move(s));
}

void FileTranslationNotifier::setTargetLanguage(QString code) {
  auto s = state();
  s.targetLanguage = std::move(code);
  setState(std::move(s));
}

// Applies a change to the row with this id and publishes it. If the row has been removed
// meanwhile, nothing is changed or published, so results that arrive late are dropped quietly. The
// callback runs before this method returns, which is why callers may capture locals by reference.
void FileTranslationNotifier::updateFile(const QString& id, const std::function<void(FileTranslateItem&)>& change) {
  auto s = state();
  for (auto& item : s.files) {
    if (item.id == id) {
      change(item);
      setState(std::move(s));
      return;
    }
  }
}

// Works through the files that were idle at the start, one at a time. The waiting list is a copy,
// so rows added during the run wait for another call.
QCoro::Task<void> FileTranslationNotifier::translateAll() {
  QList<FileTranslateItem> waiting;
  for (const auto& item : state().files) {
    if (item.status == FileTranslateStatus::idle) waiting.append(item);
  }
  if (waiting.isEmpty() || !signedIn()) co_return;
  const auto alive = token();
  {
    auto s = state();
    s.isTranslatingAll = true;
    setState(std::move(s));
  }
  for (const auto& item : waiting) {
    co_await translateSingleFile(item);
    // After a rebuild the busy flag belongs to a new state, so the loop leaves without clearing
    // it.
    if (!alive.isCurrent()) co_return;
  }
  auto s = state();
  s.isTranslatingAll = false;
  setState(std::move(s));
}

// The id is taken by value because a coroutine can outlive the caller's string once it suspends.
QCoro::Task<void> FileTranslationNotifier::retranslateFile(QString id) {
  if (!signedIn()) co_return;
  std::optional<FileTranslateItem> fresh;
  updateFile(id, [&fresh](FileTranslateItem& item) {
    // Only the identity of the file is carried over. Status, translated text, output path and
    // message fall back to their defaults, so nothing of the earlier attempt shows during the new
    // one.
    FileTranslateItem again;
    again.id = item.id;
    again.name = item.name;
    again.path = item.path;
    again.mimeType = item.mimeType;
    item = again;
    fresh = again;
  });
  // Still empty when no row had this id, in which case there is nothing to run.
  if (!fresh) co_return;
  co_await translateSingleFile(*fresh);
}

// Collects interrupted files under a single watch, so several files lost together lead to one
// offer instead of one each.
void FileTranslationNotifier::offerAgainWhenBack(const QString& id) {
  if (!interrupted_.contains(id)) interrupted_.append(id);
  if (returnWatch_) return;
  returnWatch_ = translationReturnWatch(ref(), [this, alive = token()] {
    if (!alive.isCurrent()) return;
    returnWatch_.reset();
    // Takes the ids out and leaves the member empty: this offer keeps its own list, and a later
    // loss starts a new one.
    const QStringList ids = std::exchange(interrupted_, {});
    offerTranslationAgain(ref(), QStringLiteral("translation.file_run_interrupted"),
                          QStringLiteral("文件翻译已中断：本地处理服务曾断开，结果未知。服务已恢复，可以重新翻译。"),
                          [this, alive, ids] {
                            // The task is started without being awaited; the token check keeps an
                            // offer clicked after a rebuild from acting on the new state.
                            if (alive.isCurrent()) (void)translateAgain(ids);
                          });
  });
}

// Goes through the ids in turn and looks at each row's status just before its retry, because the
// user may have acted on it while an earlier file was running.
QCoro::Task<void> FileTranslationNotifier::translateAgain(QStringList ids) {
  const auto alive = token();
  for (const auto& id : ids) {
    // A file removed, retried or running since is the user's own choice: left as it is.
    const auto& files = state().files;
    const bool failed = std::any_of(files.begin(), files.end(), [&id](const FileTranslateItem& f) {
      return f.id == id && f.status == FileTranslateStatus::error;
    });
    if (!failed) continue;
    co_await retranslateFile(id);
    if (!alive.isCurrent()) co_return;
  }
}

// What one file's answer stream has brought. Paragraphs are collected and joined once at the end.
struct FileTranslationFold final {
  // The stream callbacks fill this object and the waiting coroutine reads it, both through a
  // shared_ptr, so an event that arrives late still finds valid memory.
  QStringList paragraphs;
  std::optional<QString> outputPath;
  // A message carried by an event, as opposed to failure, which holds an exception from the stream
  // or from starting it.
  std::optional<QString> refused;
  std::exception_ptr failure;
  bool finished = false;
  // The final message came: an end without it is a cut, not a translation.
  bool lastMessage = false;
  // Completed once per file; finished is set beforehand and bars a second completion.
  core::async::Completer<void> ended;
};

namespace {

// Marks the end at once, so further events are ignored, but wakes the waiter later. Repeated calls
// do nothing, which lets the final message and the closing of the stream both call it.
void finishFileTranslationFold(const std::shared_ptr<FileTranslationFold>& fold) {
  if (fold->finished) return;
  fold->finished = true;
  // Resumed from the event loop, not from inside the stream's own callback, so the waiter may
  // cancel the stream.
  core::async::post([fold] { fold->ended.complete(); });
}

}  // namespace

// Besides starting with an empty state, this wakes coroutines still waiting on a stream. They
// would otherwise hang until the stream ended by itself; once awake, they cancel their
// subscription and stop at the token check.
FileTranslationState FileTranslationNotifier::build() {
  interrupted_.clear();
  returnWatch_.reset();
  for (const auto& stream : std::exchange(streams_, {})) {
    if (const auto fold = stream.lock()) finishFileTranslationFold(fold);
  }
  return {};
}

// Runs one file from request to final status. Stream events are folded into a shared object, the
// coroutine waits for its end, cancels the subscription and turns the outcome into a single update
// of the row.
QCoro::Task<void> FileTranslationNotifier::translateSingleFile(FileTranslateItem item) {
  const auto alive = token();
  const QString id = item.id;
  updateFile(id, [](FileTranslateItem& f) { f.status = FileTranslateStatus::translating; });
  const auto mode = ref().read(translationModeProvider);
  const auto config = ref().read(llmTranslationConfigProvider);
  // Output settings and languages are read per file, so a change made during a longer run applies
  // from the next file on.
  const auto s = state();
  // A chosen folder this machine will not let be written: said plainly, nothing sent.
  if (!s.outputConfig.outputDir.isEmpty()) {
    if (const auto problem = core::file::localFolderProblem(s.outputConfig.outputDir)) {
      const QString message = core::feedback::localFailureText(ref().read(core::i18n::effectiveI18nProvider), *problem);
      updateFile(id, [&message](FileTranslateItem& f) {
        f.status = FileTranslateStatus::error;
        f.errorMessage = message;
      });
      co_return;
    }
  }
  FileTranslationRequest request;
  request.fileName = item.name;
  request.filePath = item.path;
  if (!s.outputConfig.outputDir.isEmpty()) request.outputDir = s.outputConfig.outputDir;
  request.format = s.outputConfig.format;
  request.preserveLayout = s.outputConfig.preserveLayout;
  request.translateCodeBlocks = s.outputConfig.translateCodeBlocks;
  request.requestId = translationUuid();
  request.sourceLanguage = s.sourceLanguage;
  request.targetLanguage = s.targetLanguage;
  auto service = ref().read(translationFacadeServiceProvider);

  auto fold = std::make_shared<FileTranslationFold>();
  core::async::Subscription subscription;
  try {
    auto stream = usesLlmRoute(mode, config) ? service->translateFileWithLLM(request, config->providerId)
                                             : service->translateFileStream(request);
    core::async::StreamHandlers<FileTranslationEvent> handlers;
    // The callbacks capture the fold and not the notifier, so they touch no state of their own
    // accord.
    handlers.onData = [fold](const FileTranslationEvent& event) {
      if (fold->finished) return;
      if (event.errorMessage) {
        fold->refused = event.errorMessage;
        finishFileTranslationFold(fold);
        return;
      }
      // Text is taken before the end is tested, because the final message may carry a last
      // paragraph itself.
      if (!event.paragraphText.isEmpty()) fold->paragraphs.append(event.paragraphText);
      if (event.isDone) {
        if (!event.outputPath.isEmpty()) fold->outputPath = event.outputPath;
        fold->lastMessage = true;
        finishFileTranslationFold(fold);
      }
    };
    handlers.onError = [fold](std::exception_ptr error) {
      if (fold->finished) return;
      fold->failure = error;
      finishFileTranslationFold(fold);
    };
    // Also reached when the stream closes without a final message; lastMessage is then still false
    // and the file is reported as cut off.
    handlers.onDone = [fold] { finishFileTranslationFold(fold); };
    subscription = stream.listen(std::move(handlers));
    // The list holds weak references, so folds of finished files expire and are swept out here
    // before the new one is added.
    std::erase_if(streams_, [](const auto& stream) { return stream.expired(); });
    streams_.push_back(fold);
  } catch (...) {
    fold->failure = std::current_exception();
    // Nothing is waiting yet at this point, so the fold is completed directly and the wait below
    // returns at once.
    fold->finished = true;
    fold->ended.complete();
  }
  co_await fold->ended.wait();
  // Needed when the fold ended before the stream did, for instance after a message with an error.
  subscription.cancel();
  if (!alive.isCurrent()) co_return;
  if (fold->failure) {
    const bool lost = core::services::lostNodeAgent(fold->failure);
    const QString message = lost ? translationInterruptedText(ref()) : translationCaughtText(ref(), fold->failure);
    updateFile(id, [&message](FileTranslateItem& f) {
      f.status = FileTranslateStatus::error;
      f.errorMessage = message;
    });
    if (lost) offerAgainWhenBack(id);
  } else if (fold->refused || !fold->lastMessage) {
    const QString message =
        fold->refused ? *fold->refused
                      : translationText(ref(), QStringLiteral("translation.file_stream_cut"),
                                        QStringLiteral("文件翻译未完成：本地服务在送来最终结果之前结束了，请重新翻译"));
    updateFile(id, [&message](FileTranslateItem& f) {
      f.status = FileTranslateStatus::error;
      f.errorMessage = message;
    });
  } else {
    // Paragraphs are separated by one empty line.
    const QString content = fold->paragraphs.join(QStringLiteral("\n\n"));
    auto outputPath = fold->outputPath;
    std::optional<QString> note;
    if (outputPath) {
      // A file said written is shown only once this machine sees it; the text can still be saved.
      const bool there = co_await core::async::runOnWorker([path = *outputPath] { return QFileInfo(path).isFile(); });
      if (!alive.isCurrent()) co_return;
      if (!there) {
        note = translationText(ref(), QStringLiteral("translation.output_file_missing"),
                               QStringLiteral("翻译完成，但本地服务报告的输出文件不存在：{path}。可以用“保存译文”另存"),
                               {{QStringLiteral("path"), *outputPath}});
        outputPath.reset();
      }
    }
    updateFile(id, [&content, &outputPath, &note](FileTranslateItem& f) {
      f.status = FileTranslateStatus::done;
      f.translatedContent = content;
      if (outputPath) f.outputPath = outputPath;
      // On a finished row this field carries a note, not a failure. Without a note the assignment
      // clears an older message.
      f.errorMessage = note;
    });
  }
}

// ---- subtitles ----

SubtitleTranslationNotifier::SubtitleTranslationNotifier() = default;
SubtitleTranslationNotifier::~SubtitleTranslationNotifier() = default;

// Starts a new generation of work and returns its number. Work that holds an older number stops at
// its next check, and a pending offer to rerun the older run goes away with the watch.
quint64 SubtitleTranslationNotifier::nextRun() {
  returnWatch_.reset();
  return ++run_;
}

void SubtitleTranslationNotifier::offerAgainWhenBack(quint64 run) {
  returnWatch_ = translationReturnWatch(ref(), [this, alive = token(), run] {
    if (!alive.isCurrent()) return;
    returnWatch_.reset();
    offerTranslationAgain(ref(), QStringLiteral("translation.subtitle_run_interrupted"),
                          QStringLiteral("字幕翻译已中断：本地处理服务曾断开，结果未知。服务已恢复，可以重新翻译。"),
                          [this, alive, run] {
                            // Only the same cues, and not over a run of the user's own.
                            if (alive.isCurrent() && run == run_ && !state().isTranslating) (void)translateAll();
                          });
  });
}

// Reads and parses a subtitle file, then replaces the cues only if something could be parsed;
// otherwise the earlier cues stay and a message explains why.
QCoro::Task<void> SubtitleTranslationNotifier::loadSrtFile(QString path, QString fileName) {
  const auto alive = token();
  const quint64 load = nextRun();
  {
    auto s = state();
    s.errorMessage.reset();
    s.messageIsWarning = false;
    setState(std::move(s));
  }
  std::exception_ptr failure;
  QList<SubtitleEntry> entries;
  try {
    // Reading and parsing happen on a worker thread. An exception thrown there, such as the one
    // for invalid UTF-8, surfaces at this await and is caught below.
    entries = co_await core::async::runOnWorker([path] { return parseSrt(readSubtitleText(path)); });
  } catch (...) {
    failure = std::current_exception();
  }
  // A second file chosen while the first is still being read raises run_, so the slower, older
  // load cannot replace the newer one.
  if (!alive.isCurrent() || load != run_) co_return;
  auto s = state();
  if (failure) {
    s.errorMessage = translationFailureText(ref(), "translation.error_file_read_failed", "读取文件失败: {error}", failure);
  } else if (entries.isEmpty()) {
    s.errorMessage = translationText(ref(), QStringLiteral("translation.error_srt_parse_failed"),
                                     QStringLiteral("未能解析到字幕条目，请确认文件格式为 SRT"));
  } else {
    s.loadedFileName = fileName;
    s.loadedFilePath = path;
    s.translatedCount = 0;
    // A run on the previous cues was superseded by this load and writes nothing more.
    s.isTranslating = false;
    s.errorMessage.reset();
    // Translation never reads a cue's times and export writes them back as read, so an unreadable
    // one is named and kept as written rather than refusing the whole file.
    const auto unreadable = std::count_if(entries.cbegin(), entries.cend(),
                                          [](const SubtitleEntry& e) { return !subtitleTimingReadable(e.timing); });
    if (unreadable > 0) {
      // The search is sure to find a cue because the count is above zero. The iterator points into
      // entries, so the message is built before the list is moved into the state.
      const auto bad = std::find_if(entries.cbegin(), entries.cend(),
                                    [](const SubtitleEntry& e) { return !subtitleTimingReadable(e.timing); });
      // The load succeeded, so the flag marks the text in errorMessage as a warning.
      s.messageIsWarning = true;
      s.errorMessage = unreadable == 1
                           ? translationText(ref(), QStringLiteral("translation.warning_srt_bad_timing"),
                                             QStringLiteral("字幕 {index} 的时间轴无法识别或结束早于开始，已按原样保留：{timing}"),
                                             {{QStringLiteral("index"), QString::number(bad->index)},
                                              {QStringLiteral("timing"), bad->timing}})
                           : translationText(ref(), QStringLiteral("translation.warning_srt_bad_timings"),
                                             QStringLiteral("{count} 条字幕的时间轴无法识别或结束早于开始，已按原样保留，第一条是字幕 {index}：{timing}"),
                                             {{QStringLiteral("count"), QString::number(unreadable)},
                                              {QStringLiteral("index"), QString::number(bad->index)},
                                              {QStringLiteral("timing"), bad->timing}});
    }
    s.entries = std::move(entries);
  }
  setState(std::move(s));
}

// Sends every cue again, including those already translated, and counts progress from zero.
QCoro::Task<void> SubtitleTranslationNotifier::translateAll() {
  QList<qsizetype> positions;
  for (qsizetype i = 0; i < state().entries.size(); ++i) positions.append(i);
  co_await translateCues(std::move(positions), 0);
}

QCoro::Task<void> SubtitleTranslationNotifier::translateRest() {
  QList<qsizetype> positions;
  const auto entries = state().entries;
  for (qsizetype i = 0; i < entries.size(); ++i) {
    if (!entries.at(i).isTranslated) positions.append(i);
  }
  if (positions.isEmpty()) co_return;
  // Progress begins with what is already done: of 120 cues with 7 untranslated, counting starts at
  // 113.
  const auto translated = static_cast<int>(entries.size() - positions.size());
  co_await translateCues(std::move(positions), translated);
}

// Translates the cues at the given positions in batches and publishes after each one, so progress
// is visible and finished batches survive a later failure. The positions index the list of entries
// and must fit the cues now loaded.
QCoro::Task<void> SubtitleTranslationNotifier::translateCues(QList<qsizetype> positions, int alreadyTranslated) {
  if (positions.isEmpty() || !signedIn()) co_return;
  const auto alive = token();
  const quint64 run = nextRun();
  {
    auto s = state();
    s.isTranslating = true;
    s.translatedCount = alreadyTranslated;
    s.errorMessage.reset();
    s.messageIsWarning = false;
    setState(std::move(s));
  }
  auto service = ref().read(translationFacadeServiceProvider);
  // A working copy gathers the translations. Writing it back whole is possible because a load or
  // clear raises run_, and this run then stops before it can overwrite newer cues.
  QList<SubtitleEntry> working = state().entries;
  int count = alreadyTranslated;
  std::exception_ptr failure;
  try {
    // With 45 positions, a batch size of 20 would give passes of 20, 20 and 5.
    for (qsizetype from = 0; from < positions.size(); from += kSubtitleBatchSize) {
      // cancelTranslation only clears the flag, so a stop takes effect here, between two batches;
      // a request already under way is still awaited and its answer kept.
      if (!state().isTranslating) break;
      const qsizetype length = std::min<qsizetype>(kSubtitleBatchSize, positions.size() - from);
      QStringList texts;
      texts.reserve(length);
      // Goes through positions to reach the cue: with positions 2, 5 and 9, the second text of the
      // first batch comes from cue position 5.
      for (qsizetype j = 0; j < length; ++j) texts.append(working.at(positions.at(from + j)).originalText);
      auto answer = co_await service->translateBatch(state().sourceLanguage, state().targetLanguage, texts,
                                                     translationUuid());
      if (!alive.isCurrent() || run != run_) co_return;
      if (answer.errorMessage) {
        auto s = state();
        s.isTranslating = false;
        s.errorMessage = answer.errorMessage;
        setState(std::move(s));
        co_return;
      }
      // Only what came back counts: a cue the answer left out stays untranslated and is named.
      const qsizetype got = std::min<qsizetype>(length, answer.results.size());
      for (qsizetype j = 0; j < got; ++j) {
        auto& entry = working[positions.at(from + j)];
        entry.translatedText = answer.results.at(j).translatedText;
        entry.isTranslated = true;
      }
      count += static_cast<int>(got);
      // Built from the current state, so a stop requested during the await is not undone by this
      // update.
      auto s = state();
      s.entries = working;
      s.translatedCount = count;
      setState(std::move(s));
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive.isCurrent() || run != run_) co_return;
  auto s = state();
  // A run the user stopped is not offered again.
  const bool stopped = !s.isTranslating;
  s.isTranslating = false;
  if (failure) {
    s.errorMessage = translationFailureText(ref(), "translation.error_translate_failed", "翻译失败: {error}", failure);
  } else if (!stopped) {
    s.errorMessage = untranslatedCuesText(s);
  }
  setState(std::move(s));
  // Comes after the failure has been published. The run number lets the later offer tell whether
  // these cues are still the ones loaded.
  if (failure && !stopped && core::services::lostNodeAgent(failure)) offerAgainWhenBack(run);
}

// Returns nothing when no cue is missing, which clears the message. At most ten cue numbers are
// written out: with 13 missing, the text gives the count 13, the first ten numbers and an
// ellipsis.
std::optional<QString> SubtitleTranslationNotifier::untranslatedCuesText(const SubtitleTranslationState& s) {
  const auto missing = s.untranslatedIndexes();
  if (missing.isEmpty()) return std::nullopt;
  constexpr qsizetype kNamed = 10;
  QStringList named;
  for (qsizetype i = 0; i < std::min(kNamed, missing.size()); ++i) named.append(QString::number(missing.at(i)));
  QString list = named.join(listSeparator(ref()));
  if (missing.size() > kNamed) list += QStringLiteral("…");
  return translationText(ref(), QStringLiteral("translation.subtitle_results_missing"),
                         QStringLiteral("{count} 条字幕没有收到译文（字幕 {list}），可以只翻译这些字幕"),
                         {{QStringLiteral("count"), QString::number(missing.size())}, {QStringLiteral("list"), list}});
}

// Asks the running loop to stop and leaves run_ alone, so that the batch under way can still
// deliver its cues.
void SubtitleTranslationNotifier::cancelTranslation() {
  auto s = state();
  s.isTranslating = false;
  setState(std::move(s));
}

void SubtitleTranslationNotifier::clear() {
  // Raised first, so a load or run still awaiting an answer cannot bring the cues back. The fresh
  // state also returns the languages to their defaults.
  nextRun();
  setState(SubtitleTranslationState{});
}

void SubtitleTranslationNotifier::setSourceLanguage(QString code) {
  auto s = state();
  s.sourceLanguage = std::move(code);
  setState(std::move(s));
}

void SubtitleTranslationNotifier::setTargetLanguage(QString code) {
  auto s = state();
  s.targetLanguage = std::move(code);
  setState(std::move(s));
}

}  // namespace features::translation

namespace features::translation {

// Hands out one shared gateway for the notifiers here. It carries no session mark, unlike the
// state holders below.
const core::state::Provider<std::shared_ptr<TranslationFacadeGateway>> translationFacadeServiceProvider(
    [](core::state::Ref&) { return makeTranslationFacadeGateway(); }, {.name = "translationFacadeServiceProvider"});

// Starts with the plugin route. The choice is not bound to the session, while the LLM config next
// to it is.
const core::state::StateProvider<TranslationMode> translationModeProvider(
    [](core::state::Ref&) { return TranslationMode::plugin; }, {.name = "translationModeProvider"});

// The provider picked names one of the session's providers: it leaves with the sign-out.
const core::state::StateProvider<std::optional<LLMTranslationConfig>> llmTranslationConfigProvider(
    [](core::state::Ref&) { return std::optional<LLMTranslationConfig>(); },
    {.name = "llmTranslationConfigProvider", .sessionScoped = true});

// This holder and the three after it are session-scoped, so texts, files, cues and history do not
// pass from one signed-in user to the next.
const core::state::NotifierProvider<TextTranslationNotifier> textTranslationProvider(
    {.name = "textTranslationProvider", .sessionScoped = true});

const core::state::NotifierProvider<LanguageDetectNotifier> languageDetectProvider(
    {.name = "languageDetectProvider", .sessionScoped = true});

const core::state::NotifierProvider<FileTranslationNotifier> fileTranslationProvider(
    {.name = "fileTranslationProvider", .sessionScoped = true});

const core::state::NotifierProvider<SubtitleTranslationNotifier> subtitleTranslationProvider(
    {.name = "subtitleTranslationProvider", .sessionScoped = true});

}  // namespace features::translation
