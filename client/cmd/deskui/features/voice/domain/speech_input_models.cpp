// The speech input operations that change settings and models: the wake phrase, the streaming
// recognition model, and the downloads of recognition and wake-word models.

#include "core/async/completer.h"
#include "core/services/state_error.h"
#include "core/utils/text_rules.h"
#include "features/voice/domain/speech_input_controller.h"
#include "features/voice/domain/speech_support.h"

namespace features::voice {

using core::services::StateError;

namespace {

// Only these three stages count as under way. Completed, cancelled, failed and unspecified do not,
// so a download in one of them neither blocks a new one nor can be cancelled.
bool kwsStageRunning(KWSModelDownloadStage stage) {
  return stage == KWSModelDownloadStage::downloading || stage == KWSModelDownloadStage::verifying ||
         stage == KWSModelDownloadStage::installing;
}

// A progress message of the official source with a stated stage and possible byte counts, whose
// error is there exactly when it failed.
void validateKwsProgress(const KWSModelDownloadProgress& p) {
  // A total of 0 switches off the upper bound: 500 bytes of 0 passes, while 500 of 400 is refused.
  if (p.source != KWSModelDownloadSource::officialGithubRelease || p.stage == KWSModelDownloadStage::unspecified ||
      p.downloadedBytes < 0 || p.totalBytes < 0 || (p.totalBytes > 0 && p.downloadedBytes > p.totalBytes)) {
    throw StateError(QStringLiteral("Node returned an invalid KWS download progress"));
  }
  // Comparing the two conditions refuses both a failed stage without an error and an error on
  // another stage. downloadKWSModel relies on this when it dereferences the error of a failed
  // message.
  if ((p.stage == KWSModelDownloadStage::failed) != p.error.has_value()) {
    throw StateError(QStringLiteral("Node returned an invalid KWS download terminal"));
  }
}

}  // namespace

// False before the first progress message arrives and again once downloadASRModel has reset the
// progress.
bool SpeechInputController::modelDownloading() const {
  return asrProgress_ && asrProgress_->stage == SpeechModelDownloadStage::downloading;
}

bool SpeechInputController::kwsModelDownloading() const { return kwsProgress_ && kwsStageRunning(kwsProgress_->stage); }

// Has the node check the phrase against the selected wake-word model, and stores it only when the
// answer is supported and free of error. Any other answer is returned with the settings left as
// they were, so the caller must look at both error and status.
QCoro::Task<ValidateWakeWordResponse> SpeechInputController::saveWakeWord(QString phrase) {
  std::weak_ptr<bool> alive = alive_;
  auto init = initialize();
  co_await init;
  const auto model = selectedKWSModel();
  if (!model || !model->installed) {
    throw StateError(QStringLiteral("KWS model is not installed"));
  }
  auto* service = c_.service;
  auto validating = service->validateWakeWord(keyword(phrase), model->modelId);
  auto answer = co_await validating;
  if (!alive.expired() && !answer.error && answer.status == WakeWordValidationStatus::supported) {
    // The node's normalized phrase is stored rather than the typed one, together with the model it
    // was checked against. The omitted third argument keeps the recognition model.
    settings_ = settings_.copyWith(answer.normalizedPhrase, model->modelId);
    // The local shared pointer keeps the store in existence while the save is suspended, even if
    // the controller goes away meanwhile.
    auto store = c_.settingsStore;
    auto saving = store->save(settings_);
    co_await saving;
    if (!alive.expired()) {
      notify();
    }
  }
  co_return answer;
}

// Switches to a recognition model that is known, installed and able to stream, and throws for any
// other id. The check comes after initialize() because it reads the loaded model list.
QCoro::Task<void> SpeechInputController::selectASRModel(QString modelId) {
  std::weak_ptr<bool> alive = alive_;
  auto init = initialize();
  co_await init;
  if (alive.expired()) {
    co_return;
  }
  const bool usable = std::any_of(asrModels_.begin(), asrModels_.end(), [&](const auto& m) {
    return m.modelId == modelId && m.installed && m.supportsStreaming;
  });
  if (!usable) {
    throw StateError(QStringLiteral("Streaming ASR model is not installed"));
  }
  // The two empty optionals keep the wake phrase and the wake-word model.
  settings_ = settings_.copyWith(std::nullopt, std::nullopt, modelId);
  auto store = c_.settingsStore;
  auto saving = store->save(settings_);
  co_await saving;
  if (!alive.expired()) {
    notify();
  }
}

// Follows the download to its completion, reloads the model lists and then selects the new model.
// A failure at any of these steps is held back until the progress has been cleared, and then
// rethrown.
QCoro::Task<void> SpeechInputController::downloadASRModel(QString modelId) {
  if (modelDownloading()) {
    throw StateError(QStringLiteral("ASR model download is active"));
  }
  std::weak_ptr<bool> alive = alive_;
  std::exception_ptr failure;
  try {
    auto stream = c_.service->downloadASRModel(modelId);
    // The first completion is the outcome: what follows it is not read.
    auto completed = std::make_shared<bool>(false);
    // drainStream also returns normally when the stream merely ends, so this shared flag is what
    // tells a completed download from one that stopped early.
    auto draining = drainStream<ASRModelDownloadProgress>(stream, [this, alive, completed](const ASRModelDownloadProgress& p) {
      if (alive.expired() || *completed) {
        return;
      }
      asrProgress_ = p;
      notify();
      // Throwing here makes drainStream cancel the subscription and pass the error on to the
      // co_await below. An error counts as failure whatever the stage says.
      if (p.error || p.stage == SpeechModelDownloadStage::failed) {
        throw StateError(QStringLiteral("ASR model download failed"));
      }
      *completed = p.stage == SpeechModelDownloadStage::completed;
    });
    co_await draining;
    // An end before the completion leaves the model where it was: nothing is selected.
    if (!*completed) {
      throw StateError(QStringLiteral("ASR model download ended before completion"));
    }
    if (!alive.expired()) {
      // selectASRModel accepts only a model listed as installed, and the list in memory dates from
      // before the download, so initialize() has to run afresh first.
      initialized_ = false;
      auto init = initialize();
      co_await init;
      auto selecting = selectASRModel(modelId);
      co_await selecting;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // Runs after success and failure alike, so listeners see the download gone before the caller
  // sees the error.
  if (!alive.expired()) {
    asrProgress_.reset();
    notify();
  }
  if (failure) {
    std::rethrow_exception(failure);
  }
}

// Stricter than the recognition download: the model must be listed and not yet installed, and each
// message up to the completion must belong to the same operation and model. The last progress
// stays in kwsProgress_ afterwards.
QCoro::Task<void> SpeechInputController::downloadKWSModel(QString modelId) {
  if (kwsModelDownloading()) {
    throw StateError(QStringLiteral("KWS model download is active"));
  }
  const bool downloadable = std::any_of(kwsModels_.begin(), kwsModels_.end(),
                                        [&](const auto& m) { return m.modelId == modelId && !m.installed; });
  if (!downloadable) {
    throw StateError(QStringLiteral("KWS model is not downloadable"));
  }
  std::weak_ptr<bool> alive = alive_;
  auto stream = c_.service->downloadKWSModel(modelId);
  auto progress = std::make_shared<std::pair<bool, QString>>(false, QString());  // completed, operation seen
  std::exception_ptr failure;
  try {
    auto draining =
        drainStream<KWSModelDownloadProgress>(stream, [this, alive, progress, modelId](const KWSModelDownloadProgress& p) {
          // The first completion is the outcome: what follows it is not read.
          if (progress->first) {
            return;
          }
          const QString operation = core::utils::trimmed(p.operationId);
          // The first accepted message fixes the operation. After "op-1", a message with " op-1 "
          // still passes because ids are trimmed, while "op-2" or a blank id ends the download
          // with an error.
          if (operation.isEmpty() || p.modelId != modelId ||
              (!progress->second.isEmpty() && operation != progress->second)) {
            throw StateError(QStringLiteral("Node returned an invalid KWS download identity"));
          }
          // Checked before it is published, so a malformed message never reaches kwsProgress_.
          validateKwsProgress(p);
          if (!alive.expired()) {
            kwsProgress_ = p;
            notify();
          }
          if (p.stage == KWSModelDownloadStage::completed) {
            progress->first = true;
          } else if (p.stage == KWSModelDownloadStage::cancelled) {
            // Cancellation leaves as an exception too, so the steps after the drain run only for a
            // completed download.
            throw StateError(QStringLiteral("KWS model download was cancelled"));
          } else if (p.stage == KWSModelDownloadStage::failed) {
            throw p.error->publicFailure();
          }
          progress->second = operation;
        });
    co_await draining;
    if (!progress->first) {
      throw StateError(QStringLiteral("KWS model download ended before completion"));
    }
    if (alive.expired()) {
      co_return;
    }
    initialized_ = false;
    auto init = initialize();
    co_await init;
    // The completion message alone is not enough: the reloaded list must show the model as
    // installed before its id goes into the settings.
    const bool installed = std::any_of(kwsModels_.begin(), kwsModels_.end(),
                                       [&](const auto& m) { return m.modelId == modelId && m.installed; });
    if (!installed) {
      throw StateError(QStringLiteral("KWS model is not installed after download"));
    }
    settings_ = settings_.copyWith(std::nullopt, modelId);
    auto store = c_.settingsStore;
    auto saving = store->save(settings_);
    co_await saving;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (!alive.expired()) {
      notify();
    }
    std::rethrow_exception(failure);
  }
}

// Does nothing when no download is under way. The reply must name the same operation and model and
// pass the same checks as a progress message; a well-formed failed reply is stored, not thrown.
QCoro::Task<void> SpeechInputController::cancelKWSModelDownload() {
  if (!kwsProgress_ || !kwsModelDownloading()) {
    co_return;
  }
  std::weak_ptr<bool> alive = alive_;
  // A copy, because progress messages can replace kwsProgress_ while the call is awaited, and the
  // reply has to be matched with the operation that was asked to stop.
  const auto current = *kwsProgress_;
  auto* service = c_.service;
  auto cancelling = service->cancelKWSModelDownload(current.operationId);
  const auto reply = co_await cancelling;
  if (reply.operationId != current.operationId || reply.modelId != current.modelId) {
    throw StateError(QStringLiteral("Node returned an invalid KWS cancellation identity"));
  }
  validateKwsProgress(reply);
  if (!alive.expired()) {
    kwsProgress_ = reply;
    notify();
  }
}

}  // namespace features::voice
