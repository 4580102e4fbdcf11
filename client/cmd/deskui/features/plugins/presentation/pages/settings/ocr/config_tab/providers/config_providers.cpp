/*
 * Loads, updates and resets the engine and queue configurations of the OCR worker and publishes
 * the outcome as notifier state. Both notifiers are thin: their request methods build an
 * ImageConfigOps from their own client provider and log texts and await the matching operation. An
 * operation marks the state as loading, reads the client, awaits its answer and then writes either
 * a configuration or an error text. After each wait for a client it tests a liveness token, so
 * that a notifier that is gone is not touched.
 */
#include "features/plugins/presentation/pages/settings/ocr/config_tab/providers/config_providers.h"

#include "core/async/event_loop.h"
#include "core/log/log.h"
#include "core/services/public_failure.h"
#include "features/plugins/data/image_ocr/ocr_config_clients.h"
#include "features/plugins/presentation/pages/settings/ocr/providers/image_providers.h"
#include "features/plugins/presentation/pages/settings/plugin_refusal.h"

namespace features::plugin_manager {

namespace {

const QString kImageConfigLogName = QStringLiteral("ImageConfigProviders");

void imageConfigLog(const QString& message, const std::exception_ptr& error = nullptr) {
  if (error) {
    core::log::log(message, kImageConfigLogName, core::log::LogError::of(error), true);
  } else {
    core::log::log(message, kImageConfigLogName);
  }
}

// A failure's type for the log line; the user sees only its public text.
QString imageConfigErrorText(const std::exception_ptr& error) { return core::log::LogError::of(error).typeName; }

// The log texts of one configuration, in the order of the operations.
struct ImageConfigTexts final {
  // The fields share one type and the two tables below are filled by position, so a new text must
  // go to the same place in both; a swapped pair would still compile. Texts that end in a colon
  // and a space are prefixes, to which the detail of a failure is appended.
  const char* loading;
  const char* noClient;
  const char* getError;
  const char* loaded;
  const char* getException;
  const char* updating;
  const char* updated;
  const char* updateFailed;
  const char* updateException;
  const char* resetting;
  const char* resetDone;
  const char* resetFailed;
  const char* resetException;
};

constexpr ImageConfigTexts kEngineConfigTexts{
    "Loading engine config...",           "Engine config client is null",     "GetEngineConfig error: ",
    "Engine config loaded successfully",  "GetEngineConfig exception: ",      "Updating engine config...",
    "Engine config updated successfully", "UpdateEngineConfig failed: ",      "UpdateEngineConfig exception: ",
    "Resetting engine config...",         "Engine config reset successfully", "ResetEngineConfig failed: ",
    "ResetEngineConfig exception: "};

constexpr ImageConfigTexts kQueueConfigTexts{
    "Loading queue config...",           "Queue config client is null",     "GetQueueConfig error: ",
    "Queue config loaded successfully",  "GetQueueConfig exception: ",      "Updating queue config...",
    "Queue config updated successfully", "UpdateQueueConfig failed: ",      "UpdateQueueConfig exception: ",
    "Resetting queue config...",         "Queue config reset successfully", "ResetQueueConfig failed: ",
    "ResetQueueConfig exception: "};

QString disconnectedText() { return QString::fromLatin1(kImageServiceDisconnected); }

// The steps that both notifiers share. Requests are not serialised: each one writes the state
// when it ends, and the last to end wins.
template <class Notifier, class Data, class ClientProvider>
struct ImageConfigOps final {
  // These are references, and the coroutines below reach them through this, so the object must
  // live until its coroutine ends. The notifier methods ensure that by holding it as a local while
  // they await the call.
  Notifier& notifier;
  const ClientProvider& clientProvider;
  const ImageConfigTexts& texts;

  QCoro::Task<> load(core::state::Ref& ref) {
    // ref is used only before the first wait; after it, the token alone tells whether the notifier
    // may still be touched.
    auto alive = ref.token();
    imageConfigLog(QString::fromLatin1(texts.loading));
    notifier.setState(notifier.state().copyWith(true));
    // The local shared pointer keeps the client alive through the wait, even if the provider moves
    // to another one meanwhile.
    const auto client = ref.read(clientProvider);
    if (!client) {
      imageConfigLog(QString::fromLatin1(texts.noClient));
      notifier.setState(notifier.state().copyWith(false, std::nullopt, disconnectedText()));
      co_return;
    }
    std::exception_ptr failure;
    try {
      auto answer = co_await client->getConfig();
      if (!alive.isAlive()) {
        co_return;
      }
      // A failure can arrive as a value or as an exception. The value's text is shown as it
      // stands, while an exception is turned into public text first.
      if (answer.failure) {
        imageConfigLog(QString::fromLatin1(texts.getError) + *answer.failure);
        notifier.setState(notifier.state().copyWith(false, std::nullopt, *answer.failure));
        co_return;
      }
      imageConfigLog(QString::fromLatin1(texts.loaded));
      // The state is read again after the wait and not kept from before it, because another
      // request may have changed it in between.
      notifier.setState(notifier.state().copyWith(false, std::move(answer.config)));
      co_return;
    } catch (...) {
      failure = std::current_exception();
    }
    if (!alive.isAlive()) {
      co_return;
    }
    imageConfigLog(QString::fromLatin1(texts.getException) + imageConfigErrorText(failure), failure);
    notifier.setState(notifier.state().copyWith(false, std::nullopt, core::services::publicErrorMessage(failure)));
  }

  QCoro::Task<bool> update(core::state::Ref& ref, Data data) {
    auto alive = ref.token();
    imageConfigLog(QString::fromLatin1(texts.updating));
    notifier.setState(notifier.state().copyWith(true));
    const auto client = ref.read(clientProvider);
    if (!client) {
      imageConfigLog(QString::fromLatin1(texts.noClient));
      notifier.setState(notifier.state().copyWith(false, std::nullopt, disconnectedText()));
      co_return false;
    }
    std::exception_ptr failure;
    try {
      // data is passed without a move because it is needed again: once the worker accepts it, the
      // same values become the new state without a reload.
      const auto response = co_await client->updateConfig(data);
      if (!alive.isAlive()) {
        co_return false;
      }
      if (response.success) {
        imageConfigLog(QString::fromLatin1(texts.updated));
        notifier.setState(notifier.state().copyWith(false, data));
        co_return true;
      }
      co_return refuse(response, texts.updateFailed);
    } catch (...) {
      failure = std::current_exception();
    }
    if (alive.isAlive()) {
      imageConfigLog(QString::fromLatin1(texts.updateException) + imageConfigErrorText(failure), failure);
      notifier.setState(notifier.state().copyWith(false, std::nullopt, core::services::publicErrorMessage(failure)));
    }
    co_return false;
  }

  // Unlike update, which stores what it sent, a reset does not have the resulting values at hand
  // and so loads them from the worker.
  QCoro::Task<bool> reset(core::state::Ref& ref) {
    auto alive = ref.token();
    imageConfigLog(QString::fromLatin1(texts.resetting));
    notifier.setState(notifier.state().copyWith(true));
    const auto client = ref.read(clientProvider);
    if (!client) {
      imageConfigLog(QString::fromLatin1(texts.noClient));
      notifier.setState(notifier.state().copyWith(false, std::nullopt, disconnectedText()));
      co_return false;
    }
    std::exception_ptr failure;
    try {
      const auto response = co_await client->resetConfig();
      if (!alive.isAlive()) {
        co_return false;
      }
      if (response.success) {
        imageConfigLog(QString::fromLatin1(texts.resetDone));
        // True even when the reload fails: its error then stands in the state.
        co_await notifier.loadConfig();
        // Nothing here touches the notifier after the reload, so no further liveness test is
        // needed.
        co_return true;
      }
      co_return refuse(response, texts.resetFailed);
    } catch (...) {
      failure = std::current_exception();
    }
    if (alive.isAlive()) {
      imageConfigLog(QString::fromLatin1(texts.resetException) + imageConfigErrorText(failure), failure);
      notifier.setState(notifier.state().copyWith(false, std::nullopt, core::services::publicErrorMessage(failure)));
    }
    co_return false;
  }

  // A refused update or reset: the error line shows the worker's message (the response's error is
  // not read); a refusal without one reads as the internal failure.
  bool refuse(const OcrConfigChange& response, const char* logText) {
    imageConfigLog(QString::fromLatin1(logText) + response.message);
    notifier.setState(notifier.state().copyWith(
        false, std::nullopt,
        pluginRefusalText(response.message, core::services::publicErrorMessage(std::exception_ptr()))));
    return false;
  }
};

// Loads at creation (after the first state exists) and whenever the worker's client appears.
template <class Notifier, class ClientProvider>
void followImageConfigClient(Notifier& notifier, core::state::Ref& ref, const ClientProvider& clientProvider) {
  ref.listen(clientProvider, [&notifier](const auto* previous, const auto& next) {
    // Loads only on the step from no client to a client. An absent or empty previous value with a
    // client in next starts a load; one client replacing another, or a client going away, does
    // not.
    if (next && (previous == nullptr || !*previous)) {
      auto task = notifier.loadConfig();
      (void)task;
    }
  });
  // A load reads the notifier's state at once, but build has not returned the first one yet, so
  // the load is posted to the event loop. The token guards the captured reference in case the
  // notifier is gone by then. If there is still no client at that point, the state gets the
  // disconnected text, and the listener above loads once a client appears.
  core::async::post([&notifier, alive = ref.token()] {
    if (alive.isAlive()) {
      auto task = notifier.loadConfig();
      (void)task;
    }
  });
}

using EngineOps = ImageConfigOps<EngineConfigNotifier, OcrEngineConfig,
                                 core::state::Provider<std::shared_ptr<const EngineConfigServiceClient>>>;
using QueueOps = ImageConfigOps<QueueConfigNotifier, OcrQueueConfig,
                                core::state::Provider<std::shared_ptr<const QueueConfigServiceClient>>>;

}  // namespace

EngineConfigState EngineConfigNotifier::build() {
  followImageConfigClient(*this, ref(), engineConfigClientProvider);
  return EngineConfigState{};
}

QCoro::Task<> EngineConfigNotifier::loadConfig() {
  EngineOps ops{*this, engineConfigClientProvider, kEngineConfigTexts};
  co_await ops.load(ref());
}

QCoro::Task<bool> EngineConfigNotifier::updateConfig(OcrEngineConfig data) {
  EngineOps ops{*this, engineConfigClientProvider, kEngineConfigTexts};
  co_return co_await ops.update(ref(), std::move(data));
}

// On success the operation calls back into loadConfig, which builds a second ops for the reload;
// the one here lives until that has ended.
QCoro::Task<bool> EngineConfigNotifier::resetConfig() {
  EngineOps ops{*this, engineConfigClientProvider, kEngineConfigTexts};
  co_return co_await ops.reset(ref());
}

QueueConfigState QueueConfigNotifier::build() {
  followImageConfigClient(*this, ref(), queueConfigClientProvider);
  return QueueConfigState{};
}

// Takes the same path as the engine configuration with its own client and texts. The two notifiers
// hold separate states, so their requests do not overwrite each other's results.
QCoro::Task<> QueueConfigNotifier::loadConfig() {
  QueueOps ops{*this, queueConfigClientProvider, kQueueConfigTexts};
  co_await ops.load(ref());
}

QCoro::Task<bool> QueueConfigNotifier::updateConfig(OcrQueueConfig data) {
  QueueOps ops{*this, queueConfigClientProvider, kQueueConfigTexts};
  co_return co_await ops.update(ref(), std::move(data));
}

QCoro::Task<bool> QueueConfigNotifier::resetConfig() {
  QueueOps ops{*this, queueConfigClientProvider, kQueueConfigTexts};
  co_return co_await ops.reset(ref());
}

}  // namespace features::plugin_manager

namespace features::plugin_manager {

// EngineConfigCard watches this provider for the state and sends its save and reset through the
// notifier behind it.
const core::state::NotifierProvider<EngineConfigNotifier> engineConfigProvider({.name = "engineConfigProvider"});

const core::state::NotifierProvider<QueueConfigNotifier> queueConfigProvider({.name = "queueConfigProvider"});

}  // namespace features::plugin_manager
