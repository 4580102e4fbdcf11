/*
 * Reads the analysis and FastText model lists through one gateway client and runs the operations
 * that change them. Downloads go through download(), which turns a stream of events into the
 * model's progress entry and sleeps on a completer until the stream is settled. The other
 * operations go through change(), which raises the loading flag, makes one call and stores its
 * outcome. Both turn failures into text in the notifier's state, and both check a liveness token
 * after waiting, because the notifier may have been disposed meanwhile. After a success the
 * affected list providers are invalidated, so the lists are read again from the node agent.
 */
#include "features/plugins/presentation/analysis_model_providers.h"

#include "core/async/completer.h"
#include "core/async/frame.h"
#include "core/log/log.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "core/utils/text_rules.h"
#include "features/plugins/data/analysis_model_service_client.h"
#include "features/plugins/presentation/plugin_manager_providers.h"

#include <QUrl>

#include <memory>
#include <stdexcept>

namespace features::plugin_manager {

using core::state::Ref;

namespace {

const core::log::TaggedLogger& analysisModelProvidersLogger() {
  static const core::log::TaggedLogger instance(QStringLiteral("Analysis"));
  return instance;
}

// A progress event that reported a failure; its text is already the error's public message.
class FailedDownloadEvent final : public std::runtime_error {
 public:
  // what() stays a fixed English text; the words meant for the user travel in text(), which the
  // catch in download() prefers over the general error message.
  explicit FailedDownloadEvent(QString text) : std::runtime_error("download event failed"), text_(std::move(text)) {}
  [[nodiscard]] const QString& text() const { return text_; }

 private:
  QString text_;
};

// Never returns null: a channel that is not there becomes a StateError. In the list providers that
// is the list's failure, and in download() and change() it lands in their catch.
std::shared_ptr<AnalysisModelGateway> requireAnalysisClient(Ref& ref) {
  auto client = ref.read(analysisModelClientProvider);
  if (!client) {
    throw core::services::StateError(QString::fromLatin1(kAnalysisChannelUnavailable));
  }
  return client;
}

}  // namespace

const core::state::Family<core::state::FutureProvider<QList<AnalysisModel>>, std::optional<AnalysisModelType>>
    analysisModelsProvider(
        [](Ref& ref, const std::optional<AnalysisModelType>& type) -> QCoro::Task<QList<AnalysisModel>> {
          // The shared pointer lives in the coroutine's frame, so the client outlasts the wait
          // even if the provider replaces it.
          auto client = requireAnalysisClient(ref);
          co_return co_await client->listModels(type);
        },
        {.name = "analysisModelsProvider"});

const core::state::FutureProvider<QList<FastTextModel>> fastTextModelsProvider(
    [](Ref& ref) -> QCoro::Task<QList<FastTextModel>> {
      auto client = requireAnalysisClient(ref);
      auto models = co_await client->listFastTextModels();
      if (models.isEmpty()) {
        throw std::runtime_error("No FastText models found");
      }
      co_return models;
    },
    {.name = "fastTextModelsProvider"});

// Three answers per model id: none means the list decides, true is set when a download completes,
// false when the model is deleted. It lets the page show the change before the list has been read
// again.
const core::state::Family<core::state::StateProvider<std::optional<bool>>, QString>
    analysisModelInstalledOverrideProvider([](Ref&, const QString&) { return std::optional<bool>(); },
                                           {.name = "analysisModelInstalledOverrideProvider"});
const core::state::Family<core::state::StateProvider<std::optional<bool>>, QString>
    fastTextModelInstalledOverrideProvider([](Ref&, const QString&) { return std::optional<bool>(); },
                                           {.name = "fastTextModelInstalledOverrideProvider"});
// Empty until a download of that model starts, then the latest progress, or the error text if it
// failed. Deleting the model empties it.
const core::state::Family<core::state::StateProvider<std::optional<ModelDownloadProgress>>, QString>
    analysisModelDownloadProgressProvider([](Ref&, const QString&) { return std::optional<ModelDownloadProgress>(); },
                                          {.name = "analysisModelDownloadProgressProvider"});
const core::state::Family<core::state::StateProvider<std::optional<ModelDownloadProgress>>, QString>
    fastTextModelDownloadProgressProvider([](Ref&, const QString&) { return std::optional<ModelDownloadProgress>(); },
                                          {.name = "fastTextModelDownloadProgressProvider"});

// Blank text, an http address, an address without a host and one with a user name or password all
// give none. QUrl lowercases the scheme, so HTTPS in capitals is accepted.
std::optional<QString> acceptedCustomPackageUrl(const QString& text) {
  const QString trimmed = core::utils::trimmed(text);
  if (trimmed.isEmpty()) {
    return std::nullopt;
  }
  const QUrl url(trimmed, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() || !url.userInfo().isEmpty()) {
    return std::nullopt;
  }
  // The trimmed input goes back, not QUrl's own rendering of it, so a signed query reaches the
  // node agent exactly as typed.
  return trimmed;
}

// Which providers and texts a download uses.
struct AnalysisModelOperationNotifier::Family {
  // References to the namespace-scope providers above, which live as long as the program.
  const core::state::Family<core::state::StateProvider<std::optional<ModelDownloadProgress>>, QString>& progress;
  const core::state::Family<core::state::StateProvider<std::optional<bool>>, QString>& override_;
  bool fastText;
};

AnalysisModelOperationState AnalysisModelOperationNotifier::build() {
  // The timer's callback writes to a progress entry, so a pending one is cancelled when the
  // notifier goes.
  ref().onDispose([this] { clearTimer_.cancel(); });
  return {};
}

std::shared_ptr<AnalysisModelGateway> AnalysisModelOperationNotifier::requireClient() {
  return requireAnalysisClient(ref());
}

QCoro::Task<> AnalysisModelOperationNotifier::downloadModel(QString modelId, std::optional<QString> customUrl) {
  // A signed address carries its credential in the query (and may in the user part): never logged.
  const QString loggedUrl =
      customUrl ? QUrl(*customUrl).adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString()
                : QStringLiteral("null");
  analysisModelProvidersLogger().t(QStringLiteral("downloadModel: ") + modelId + QStringLiteral(", customUrl: ") + loggedUrl);
  // Static because download() is a coroutine that takes the family by reference and still uses it
  // after its first wait, when this function has long returned.
  static const Family family{analysisModelDownloadProgressProvider, analysisModelInstalledOverrideProvider, false};
  return download(family, std::move(modelId), std::move(customUrl));
}

QCoro::Task<> AnalysisModelOperationNotifier::downloadFastTextModel(QString modelId) {
  static const Family family{fastTextModelDownloadProgressProvider, fastTextModelInstalledOverrideProvider, true};
  return download(family, std::move(modelId), std::nullopt);
}

// The stream's callbacks do the work on each event and settle the completer; this coroutine waits
// for it and handles the ways a download can end: a completed event, a failure, or a stream that
// closes without either.
QCoro::Task<> AnalysisModelOperationNotifier::download(const Family& family, QString modelId,
                                                       std::optional<QString> customUrl) {
  // Taken before the first wait. After a wait the notifier may be disposed, so its state and ref()
  // are used only once the token says it is alive.
  const auto alive = token();
  auto& progress = ref().read(family.progress(modelId).notifier());
  // Shows the download at once, before the node agent answers, and replaces what an earlier run
  // left, so the comparison with the previous progress below starts afresh.
  progress.setState(ModelDownloadProgress::starting(modelId));
  enum class End { completed, ended };
  // Shared with the callbacks, which may hold it longer than this frame exists.
  auto done = std::make_shared<core::async::Completer<End>>();
  core::async::Subscription subscription;
  try {
    // Only an https address is sent; anything else starts nothing.
    if (customUrl && !customUrl->isEmpty()) {
      // A refusal is thrown before the client is even fetched and ends in the catch below like
      // other failures. An empty address skips the check and is passed on as it is.
      const auto accepted = acceptedCustomPackageUrl(*customUrl);
      if (!accepted) {
        throw core::services::StateError(QStringLiteral("custom model address refused"));
      }
      customUrl = accepted;
    }
    auto client = requireClient();
    auto stream = family.fastText ? client->downloadFastTextModel(modelId) : client->downloadModel(modelId, customUrl);
    // A pointer, because capturing the notifier itself by value would make the callback work on a
    // copy.
    auto* progressPtr = &progress;
    auto onData = [this, alive, done, progressPtr, modelId, &family](const AnalysisDownloadEvent& event) {
      if (done->isCompleted() || !alive.isAlive()) {
        return;
      }
      ModelDownloadProgress next;
      next.modelId = modelId;
      // A progress told lower than before does not move the bar back.
      const auto& before = progressPtr->state();
      // With 0.6 shown, an event saying 0.4 leaves 0.6 and one saying 0.7 moves it on. The byte
      // count follows the same rule, while total and speed are taken as told.
      next.progress = before ? std::max(before->progress, static_cast<double>(event.progress)) : event.progress;
      next.downloadedBytes = before ? std::max(before->downloadedBytes, event.downloadedBytes) : event.downloadedBytes;
      next.totalBytes = event.totalBytes;
      next.speed = event.speed;
      next.streamId = event.streamId;
      // The entry is marked failed before the completer is settled, so the catch finds hasError
      // set and leaves this message in place.
      if (event.failureMessage) {
        next.hasError = true;
        next.message = *event.failureMessage;
        next.errorMessage = *event.failureMessage;
        progressPtr->setState(next);
        done->completeError(std::make_exception_ptr(FailedDownloadEvent(*event.failureMessage)));
        return;
      }
      next.message = event.message;
      next.completed = event.completed;
      progressPtr->setState(next);
      if (!event.completed) {
        return;
      }
      // Marks the model installed right away, since reading the list again takes a while.
      ref().read(family.override_(modelId).notifier()).setState(true);
      clearTimer_.cancel();
      auto& entry = ref().read(family.progress(modelId).notifier());
      // The finished entry stays in view for kClearDelay before it is emptied.
      clearTimer_ = core::async::singleShot(kClearDelay, [&entry, alive] {
        if (alive.isAlive()) {
          entry.setState(std::nullopt);
        }
      });
      // FastText has one fixed text. For an analysis model the event's own message comes first,
      // and the translated text stands in when it is empty.
      const QString message =
          family.fastText ? pmProviderText(ref(), QStringLiteral("plugin_manager.analysis.fasttext_download_completed"),
                                           QStringLiteral("FastText 模型下载完成"))
          : event.message.isEmpty()
              ? pmProviderText(ref(), QStringLiteral("plugin_manager.analysis.download_completed"),
                               QStringLiteral("模型下载完成"))
              : event.message;
      // isLoading is carried over, not cleared, because it belongs to change(), which may be
      // running at the same time.
      setState({state().isLoading, message, std::nullopt});
      // FastText has a single list. The analysis lists are a family with one entry per type
      // filter, so the whole family is dropped: the new model may appear in several of them.
      if (family.fastText) {
        ref().invalidate(fastTextModelsProvider);
      } else {
        ref().container().invalidateFamily(analysisModelsProvider.id());
      }
      // Settled last, so the state and the lists are up to date when the waiting coroutine
      // resumes.
      done->complete(End::completed);
    };
    // An error of the stream goes into the completer, so the wait below rethrows it into the
    // catch.
    subscription = stream.listen(
        onData, [done](std::exception_ptr error) { done->completeError(error); },
        [done] { done->complete(End::ended); });
    const auto end = co_await done->wait();
    subscription.cancel();
    // After a completed event there is nothing left to do, as onData has already updated
    // everything.
    if (!alive.isAlive() || end == End::completed) {
      co_return;
    }
    // The stream closed before any event said completed: nothing says the model is there. The
    // list is read again for what the node agent has, and the download shows as failed.
    if (family.fastText) {
      ref().invalidate(fastTextModelsProvider);
    } else {
      ref().container().invalidateFamily(analysisModelsProvider.id());
    }
    // Thrown to share the failure path below. No event has set hasError in this case, so the catch
    // marks the entry as failed with this text.
    throw FailedDownloadEvent(pmProviderText(ref(), QStringLiteral("plugin_manager.analysis.download_incomplete"),
                                             QStringLiteral("模型下载未完成，连接已中断")));
  } catch (...) {
    // Stops the stream before the entry is marked, so a late event cannot overwrite the failure.
    subscription.cancel();
    const auto error = std::current_exception();
    analysisModelProvidersLogger().e(family.fastText ? QStringLiteral("downloadFastTextModel failed") : QStringLiteral("downloadModel failed"),
               core::log::LogError::of(error), true);
    if (!alive.isAlive()) {
      co_return;
    }
    QString text = core::services::publicErrorMessage(error);
    // Rethrowing is how the type behind an exception_ptr is asked for. Only a FailedDownloadEvent
    // brings its own text; for other types the general message stays.
    try {
      std::rethrow_exception(error);
    } catch (const FailedDownloadEvent& e) {
      text = e.text();
    } catch (...) {
    }
    const auto current = ref().read(family.progress(modelId));
    // Skips an entry that an event has already marked, and one that was emptied in the meantime.
    if (current && !current->hasError) {
      progress.setState(current->copyWith(std::nullopt, text, true, text));
    }
    setState({state().isLoading, std::nullopt, text});
  }
}

// Runs one call with the loading flag raised. An empty answer is replaced by fallbackMessage, and
// fixedError, when given, hides the cause of a failure behind one text. onSuccess runs before the
// success is stored, so whoever reacts to the message finds the lists already invalidated. If the
// notifier is disposed during the call, nothing is touched.
QCoro::Task<> AnalysisModelOperationNotifier::change(std::function<QCoro::Task<QString>(AnalysisModelGateway&)> call,
                                                     QString fallbackMessage, std::function<void()> onSuccess,
                                                     std::optional<QString> fixedError) {
  const auto alive = token();
  setState({true, std::nullopt, std::nullopt});
  try {
    auto client = requireClient();
    // call is a by-value parameter and so part of this frame, which keeps its captured values
    // alive until the answer comes.
    const QString message = co_await call(*client);
    if (!alive.isAlive()) {
      co_return;
    }
    if (onSuccess) {
      onSuccess();
    }
    setState({false, message.isEmpty() ? fallbackMessage : message, std::nullopt});
  } catch (...) {
    if (alive.isAlive()) {
      setState({false, std::nullopt, fixedError ? *fixedError : core::services::publicErrorMessage(std::current_exception())});
    }
  }
}

QString AnalysisModelOperationNotifier::deleteFailedText() {
  return pmProviderText(ref(), QStringLiteral("plugin_manager.analysis.delete_failed"),
                        QStringLiteral("Delete failed"));
}

QCoro::Task<> AnalysisModelOperationNotifier::importModel(QString filePath, QString language, QString modelId,
                                                          AnalysisModelType type, bool setActive) {
  auto call = [=](AnalysisModelGateway& client) { return client.importModel(filePath, language, modelId, type, setActive); };
  auto onSuccess = [this] { ref().container().invalidateFamily(analysisModelsProvider.id()); };
  return change(
      call,
      pmProviderText(ref(), QStringLiteral("plugin_manager.analysis.import_succeeded"), QStringLiteral("模型导入成功")),
      onSuccess, std::nullopt);
}

QCoro::Task<> AnalysisModelOperationNotifier::deleteModel(QString modelId) {
  auto call = [modelId](AnalysisModelGateway& client) { return client.deleteModel(modelId); };
  // Setting the override to false also undoes the true left by an earlier download, which would
  // otherwise keep the model shown as installed. Both kinds of list are read again.
  auto onSuccess = [this, modelId] {
    ref().read(analysisModelDownloadProgressProvider(modelId).notifier()).setState(std::nullopt);
    ref().read(analysisModelInstalledOverrideProvider(modelId).notifier()).setState(false);
    ref().container().invalidateFamily(analysisModelsProvider.id());
    ref().invalidate(fastTextModelsProvider);
  };
  return change(call,
                pmProviderText(ref(), QStringLiteral("plugin_manager.analysis.deleted"), QStringLiteral("模型已删除")),
                onSuccess, deleteFailedText());
}

QCoro::Task<> AnalysisModelOperationNotifier::deleteFastTextModel(QString modelId) {
  // bindFrame hands modelId over as a parameter, so it lives in the inner coroutine's own frame
  // and not in a lambda that may be gone by then. The empty result makes change() show its
  // fallback text.
  auto call = core::async::bindFrame(
      [](auto modelId, AnalysisModelGateway& client) -> QCoro::Task<QString> {
        co_await client.deleteFastTextModel(modelId);
        co_return QString();
      },
      modelId);
  auto onSuccess = [this, modelId] {
    ref().read(fastTextModelDownloadProgressProvider(modelId).notifier()).setState(std::nullopt);
    ref().read(fastTextModelInstalledOverrideProvider(modelId).notifier()).setState(false);
    ref().invalidate(fastTextModelsProvider);
  };
  return change(call,
                pmProviderText(ref(), QStringLiteral("plugin_manager.analysis.fasttext_deleted"),
                               QStringLiteral("FastText 模型已删除")),
                onSuccess, deleteFailedText());
}

QCoro::Task<> AnalysisModelOperationNotifier::setActiveModel(QString modelId, QString language) {
  auto call = [modelId, language](AnalysisModelGateway& client) { return client.setActiveModel(modelId, language); };
  // Capturing this is sound because change() calls onSuccess only after checking that the notifier
  // is alive.
  auto onSuccess = [this] { ref().container().invalidateFamily(analysisModelsProvider.id()); };
  return change(
      call,
      pmProviderText(ref(), QStringLiteral("plugin_manager.analysis.activated"), QStringLiteral("已设置为当前模型")),
      onSuccess, std::nullopt);
}

QCoro::Task<> AnalysisModelOperationNotifier::setActiveFastTextModel(QString modelId) {
  auto call = [modelId](AnalysisModelGateway& client) { return client.setActiveFastTextModel(modelId); };
  // Nothing is marked active locally; the choice shows once the list has been read again.
  auto onSuccess = [this] { ref().invalidate(fastTextModelsProvider); };
  return change(call,
                pmProviderText(ref(), QStringLiteral("plugin_manager.analysis.fasttext_activated"),
                               QStringLiteral("FastText 模型已设置")),
                onSuccess, std::nullopt);
}

}  // namespace features::plugin_manager

namespace features::plugin_manager {

const core::state::NotifierProvider<AnalysisModelOperationNotifier> analysisModelOperationProvider(
    {.name = "analysisModelOperationProvider"});

}  // namespace features::plugin_manager
