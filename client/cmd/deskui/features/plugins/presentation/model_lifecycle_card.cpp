/*
 * Keeps a card of one worker type's models in step with the node agent from two sources: a status
 * stream whose events are merged into the list, and list requests that replace it whole. Both
 * start when a session is present and stop counting when it ends. Installing follows a stream of
 * its own, while the other operations are single requests; a finished install or operation reads
 * the models again. Answers arrive after the card may have moved on, so counters for the session,
 * the stream, the load and the list decide whether they still apply.
 */
#include "features/plugins/presentation/model_lifecycle_card.h"

#include "core/async/completer.h"
#include "core/connection/connection_providers.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/services/public_failure.h"
#include "core/services/session_scope.h"
#include "core/theme/spacing.h"
#include "core/widgets/app_dialog.h"
#include "features/plugins/data/grpc_plugin_model_client.h"
#include "features/plugins/presentation/plugin_style.h"

#include <QBoxLayout>
#include <QPointer>

#include <algorithm>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager {

namespace {
// Built on first use, so it does not depend on the order in which static objects of other sources
// are initialised.
const core::log::TaggedLogger& modelLifecycleCardLogger() {
  static const core::log::TaggedLogger instance(QStringLiteral("ModelLifecycle"));
  return instance;
}
}  // namespace

// Only stores its arguments and sets up the empty column. Whatever needs a provider waits for
// attachedToScope.
ModelLifecycleCard::ModelLifecycleCard(QString pluginId, WorkerType workerType, ModelText pluginLabel, QString icon,
                                       AccentColor accent, QWidget* parent)
    : ConsumerWidget(parent),
      pluginId_(std::move(pluginId)),
      workerType_(workerType),
      pluginLabel_(std::move(pluginLabel)),
      icon_(std::move(icon)),
      accent_(std::move(accent)) {
  setObjectName(QStringLiteral("model_lifecycle_card"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(Insets::all(Spacing::xl));
  column_->setSpacing(Spacing::mdPlus);
}

// The status watch stops first, so neither a reopen nor an event reaches a card that is being torn
// down. The waiting installs are released last, once the lifetime token already reads as ended.
ModelLifecycleCard::~ModelLifecycleCard() {
  reopens_.stop();
  subscription_.cancel();
  // The install flows resume here and must find the card gone (the QPointer clears only later).
  lifetime_.end();
  // Moved to a local list so that these references keep each run alive while it is completed, even
  // if its coroutine finishes at once and drops its own reference.
  const auto installs = std::move(installs_);
  for (const auto& install : installs) {
    install->subscription.cancel();
    install->done.complete(false);
  }
}

// Draws the card once, then wires the hooks before the session listener. That listener fires
// immediately, so it also does the first load and opens the first stream; the hooks must be in
// place by then.
void ModelLifecycleCard::attachedToScope() {
  render();
  QPointer<ModelLifecycleCard> self(this);
  reopens_.setHooks({.open =
                         [self](const core::connection::StreamKey& key) {
                           // A reopen can come due after a sign-out, so the session is checked
                           // again here and not only when the watch was started.
                           if (self && self->inSession()) self->subscribe(key);
                         },
                     .back =
                         [self] {
                           if (self && self->scope() != nullptr) {
                             self->endNotice_.withdraw(self->read(core::feedback::appFeedbackProvider.notifier()));
                           }
                         }});
  // The node agent back (after an outage or a restart): the status stream starts a new row at
  // once when it had ended or waits to reopen, and the models are read again from it. Past its
  // row's end it keeps trying while the card shows; hidden, its end is told nowhere.
  reopens_.followReturns(*scope());
  reopens_.followShown(*this);
  // Only the fact that the value changed matters, so it goes unnamed. Without a session the return
  // is ignored, and the next sign-in does the loading.
  listen(core::connection::nodeAgentReturnsProvider, [this](const std::uint64_t&) {
    if (inSession()) (void)loadModels();
  });
  // The models belong to the session: signed out nothing is read or followed; a sign-out stops the
  // watch and takes the list off the card, a sign-in reads it anew.
  listen(
      core::services::sessionScopeProvider,
      [this](const std::optional<core::services::SessionScope>& session) {
        // The load starts before the watch and notes the list version before it first suspends. An
        // event that changes the list during the load therefore raises the version and wins over
        // the older answer.
        if (session) {
          (void)loadModels();
          restartStatusWatch();
        } else {
          leaveSession();
        }
      },
      {.fireImmediately = true});
}

// A card without a scope counts as signed out, so callers need no null check of their own.
bool ModelLifecycleCard::inSession() {
  auto* container = scope();
  return container != nullptr && container->read(core::services::sessionScopeProvider).has_value();
}

void ModelLifecycleCard::leaveSession() {
  // Answers still on their way belong to the session that ended.
  ++sessionEpoch_;
  // The counters guard different answers: the session epoch stops list and quarantine answers,
  // this one silences callbacks of the old status stream, and the load generation keeps an old
  // load from touching the loading flag.
  ++generation_;
  ++loadGeneration_;
  reopens_.stop();
  subscription_.cancel();
  models_.clear();
  ++modelsVersion_;
  quarantines_.clear();
  // A fresh tracker forgets the operation ids of the ended session, so cancel finds nothing to
  // send for them.
  operations_ = ModelOperationTracker();
  loading_ = false;
  render();
}

// Goes through reopens_ rather than calling subscribe, which needs the stream key that the open
// hook receives.
void ModelLifecycleCard::restartStatusWatch() { reopens_.restart(); }

// Completes after both the models and the quarantined snapshots have been answered. Failed
// requests are shown on the card on the way and do not reach the awaiting caller.
QCoro::Task<> ModelLifecycleCard::refresh() {
  if (!inSession()) co_return;
  restartStatusWatch();
  co_await loadModels();
}

// Throws when there is no scope or the provider cannot give a client. Callers therefore call it
// inside their try block, where the exception turns into a message or a reconnect.
std::shared_ptr<PluginModelClient> ModelLifecycleCard::client() {
  auto* container = scope();
  if (container == nullptr) {
    throw core::state::NoScopeError();
  }
  try {
    return container->read(pluginModelClientProvider);
  } catch (...) {
    // The availability is read anew next time, so a channel that appears later is used.
    container->invalidate(core::connection::isChannelAvailableProvider);
    throw;
  }
}

// The clock has millisecond resolution, scaled to microseconds: 1700000000123 ms becomes
// 1700000000123000. Two requests within the same millisecond share that number, so the counter,
// raised on each call, is passed along to tell them apart.
QString ModelLifecycleCard::requestId(const QString& action, const QString& modelId) {
  ++requestCounter_;
  return modelRequestId(workerType_, action, modelId, core::async::now().toMSecsSinceEpoch() * 1000, requestCounter_);
}

// Without a scope the message is dropped, as there is no feedback provider to take it.
void ModelLifecycleCard::showError(const QString& message, core::feedback::AppFeedbackMessageForm form) {
  if (auto* container = scope()) {
    container->read(core::feedback::appFeedbackProvider.notifier()).error(form, message);
  }
}

// A report's public text names its id and guidance; the card's own fallback names neither.
core::feedback::AppFeedbackMessageForm ModelLifecycleCard::reportForm(const std::optional<CommonErrorReport>& error) {
  // A missing and an empty message both give the bare form. The empty case matches install, which
  // then shows the card's generic text in place of the report's.
  const auto message = ModelLifecycleContract::errorMessage(error);
  return message && !message->isEmpty() ? core::feedback::AppFeedbackMessageForm::explainsItself
                                        : core::feedback::AppFeedbackMessageForm::bare;
}

// Both the translation and the fallback must keep the {error} placeholder; it is filled with the
// public wording of the exception, not its raw text.
void ModelLifecycleCard::showModelError(const QString& key, const QString& fallback, const std::exception_ptr& error) {
  showError(pmText(this, key, fallback, {{QStringLiteral("error"), core::services::publicErrorMessage(error)}}),
            core::feedback::AppFeedbackMessageForm::explainsItself);
}

// Called through the open hook. Replaces the current stream with a new one under the given key; a
// throw while opening takes the same path as an error delivered later by the stream.
void ModelLifecycleCard::subscribe(const core::connection::StreamKey& key) {
  subscription_.cancel();
  // Each callback remembers its own number. If stream 3 still reports its end after stream 4 was
  // opened, 3 no longer equals generation_ and the report is dropped; otherwise it would schedule
  // a reopen of a running stream.
  const int generation = ++generation_;
  try {
    auto stream = client()->subscribePluginModelStatus(key, workerType_, lastSequence_);
    QPointer<ModelLifecycleCard> self(this);
    subscription_ = stream.listen(
        [self, generation](const ModelStatusEvent& event) {
          if (self && generation == self->generation_) {
            self->onStatusEvent(event);
          }
        },
        [self, generation](std::exception_ptr error) {
          if (self && generation == self->generation_) {
            self->onStatusFailure(error);
          }
        },
        [self, generation] {
          if (self && generation == self->generation_) {
            self->scheduleReconnect(core::paging::ReopenCause::ended);
          }
        });
    // Reported only after listen has returned, so an attempt that throws on the way is counted as
    // a failure and not as an opening.
    reopens_.opened();
  } catch (...) {
    onStatusFailure(std::current_exception());
  }
}

void ModelLifecycleCard::onStatusFailure(const std::exception_ptr& error) {
  scheduleReconnect(core::paging::ReopenCause::failed, error);
}

// Asks reopens_ for another attempt. A failure handed back means it has given up, and the user
// gets a notice with a way to restart; otherwise the reopen count decides whether the outage is
// mentioned.
void ModelLifecycleCard::scheduleReconnect(core::paging::ReopenCause cause, const std::exception_ptr& error) {
  // An error and the end of one call are one reopen.
  if (reopens_.waiting()) {
    return;
  }
  if (const auto failure = reopens_.reopen(cause)) {
    modelLifecycleCardLogger().w(QStringLiteral("model status subscription given up"), core::log::LogError::of(failure));
    // The notice can still be on screen when the card is gone, so its action must not hold a bare
    // pointer.
    QPointer<ModelLifecycleCard> self(this);
    endNotice_.tell(read(core::feedback::appFeedbackProvider.notifier()), read(core::i18n::effectiveI18nProvider), failure,
                    [self] {
                      // A later start already followed again.
                      if (self && self->reopens_.ended()) self->restartStatusWatch();
                    });
    return;
  }
  // Once per row, and only for an outage that stands past its first reopen: an unreachable node
  // agent must not raise a message on every attempt, an event between two failures does not
  // start a new row, and a node agent back at once shows nothing.
  // Said on the card's own page only: hidden, the outage is told nowhere.
  const int reopen = reopens_.policy().reopens();
  // Traced: the first reopen stores its error silently, the second shows a message, and later ones
  // are silent again. If the stream failed and then merely ended, the second has no error and the
  // stored one is shown. A first reopen overwrites the stored value even with null, so an earlier
  // row's error is not reported.
  if (reopen == 1) {
    rowFailure_ = error;
  } else if (reopen == 2 && (error || rowFailure_) && reopens_.shown()) {
    const auto standing = error ? error : rowFailure_;
    modelLifecycleCardLogger().w(QStringLiteral("model status subscription failed; re-subscribing"),
                                 core::log::LogError::of(standing));
    showModelError(QStringLiteral("plugin_manager.model.status_failed"), QStringLiteral("模型状态订阅失败: {error}"),
                   standing);
  }
}

void ModelLifecycleCard::onStatusEvent(const ModelStatusEvent& event) {
  // Taken before the failure check below can return, so an event that carries an error is counted
  // too.
  takeSequence(event.sequence);
  // An event without a target belongs to no model's operation, but it still passes through the
  // failure check and the merge below.
  if (!event.targetModelId.isEmpty()) {
    operations_.track(event.targetModelId, event);
    render();
  }
  // A reported failure is shown and the list stays as it was. The stream itself is still open, so
  // no reconnect is scheduled here.
  if (auto failure = ModelLifecycleContract::streamFailure(
          event.error, pmText(this, QStringLiteral("plugin_manager.model.status_failed_generic"),
                              QStringLiteral("模型状态订阅失败")))) {
    showError(*failure, reportForm(event.error));
    return;
  }
  // No value means the event leaves the list unchanged. The version then stays the same too, so a
  // load under way can still deliver its answer.
  if (auto next = modelsAfterStatusEvent(models_, event.targetModelId, event)) {
    models_ = std::move(*next);
    ++modelsVersion_;
    render();
  }
}

// Reads the models, then the quarantined snapshots. The generation tells whether this is still the
// latest load, the version whether the list changed meanwhile, and the epoch whether the session
// is the same.
QCoro::Task<> ModelLifecycleCard::loadModels() {
  QPointer<ModelLifecycleCard> self(this);
  const int generation = ++loadGeneration_;
  // Example: a load starts at version 7 and an event raises it to 8 before the answer arrives. 7
  // no longer matches, so the older list is dropped and the event's change survives.
  const int version = modelsVersion_;
  const int epoch = sessionEpoch_;
  loading_ = true;
  render();
  try {
    // The local shared pointer keeps the client alive across the suspension, even if the card is
    // destroyed meanwhile.
    auto c = client();
    const auto answer = co_await c->listPluginModels(workerType_);
    // Checked before the answer's error is looked at, so a failure from an ended session is not
    // shown to the next one.
    if (self && epoch != self->sessionEpoch_) co_return;
    if (self) {
      if (auto failure = ModelLifecycleContract::streamFailure(
              answer.error, pmText(self, QStringLiteral("plugin_manager.model.load_failed_generic"),
                                   QStringLiteral("加载模型失败")))) {
        self->showError(*failure, reportForm(answer.error));
      } else if (generation == self->loadGeneration_ && version == self->modelsVersion_) {
        self->models_ = answer.value;
        ++self->modelsVersion_;
      }
    }
  } catch (...) {
    if (self && epoch == self->sessionEpoch_) {
      self->showModelError(QStringLiteral("plugin_manager.model.load_failed"), QStringLiteral("加载模型失败: {error}"),
                           std::current_exception());
    }
  }
  if (!self || epoch != self->sessionEpoch_) {
    co_return;
  }
  // Runs even when the model list failed, since the two requests are independent. The loading flag
  // stays set until this one has finished as well.
  co_await self->loadQuarantines();
  // A later load clears its own flag.
  if (self && generation == self->loadGeneration_) {
    self->loading_ = false;
    self->render();
  }
}

// Asks by plugin id, whereas the models are asked for by worker type. A failure leaves the earlier
// entries on the card.
QCoro::Task<> ModelLifecycleCard::loadQuarantines() {
  QPointer<ModelLifecycleCard> self(this);
  const int epoch = sessionEpoch_;
  try {
    auto c = client();
    const auto answer = co_await c->listQuarantinedModelSnapshots(pluginId_);
    if (!self || epoch != self->sessionEpoch_) {
      co_return;
    }
    if (auto failure = ModelLifecycleContract::streamFailure(
            answer.error, pmText(self, QStringLiteral("plugin_manager.model.quarantine_load_failed_generic"),
                                 QStringLiteral("加载隔离模型失败")))) {
      self->showError(*failure, reportForm(answer.error));
      co_return;
    }
    self->quarantines_ = answer.value;
    self->render();
  } catch (...) {
    if (self && epoch == self->sessionEpoch_) {
      self->showModelError(QStringLiteral("plugin_manager.model.quarantine_load_failed"),
                           QStringLiteral("加载隔离模型失败: {error}"), std::current_exception());
    }
  }
}

// Follows the install stream until its run is settled: true when the stream ended by itself, false
// when an event or the destructor stopped it, an exception when the stream failed. The snapshot is
// taken by value because the coroutine outlives the call.
QCoro::Task<> ModelLifecycleCard::install(ModelSnapshot snapshot) {
  QPointer<ModelLifecycleCard> self(this);
  const auto alive = lifetime_.token();
  const QString modelId = snapshot.definition.modelId;
  auto run = std::make_shared<InstallRun>();
  // Takes the card as an argument so that it is used only after the caller has checked that the
  // card still exists.
  const auto forget = [](ModelLifecycleCard* card, const std::shared_ptr<InstallRun>& run) {
    card->installs_.erase(std::remove(card->installs_.begin(), card->installs_.end(), run), card->installs_.end());
  };
  try {
    auto stream = client()->installPluginModel(workerType_, modelId, requestId(QStringLiteral("install"), modelId));
    // The run owns the subscription and the subscription owns these callbacks. A strong reference
    // in them would form a cycle and the run would never be freed.
    std::weak_ptr<InstallRun> weakRun = run;
    auto onData = [self, alive, weakRun, modelId](const ModelStatusEvent& event) {
      const auto run = weakRun.lock();
      if (!run || run->done.isCompleted()) {
        return;
      }
      // The outcome is set to false before the subscription is cancelled, so an end that follows
      // the cancel finds it settled. The locked run keeps both members alive through the two
      // steps.
      const auto stop = [&] {
        run->done.complete(false);
        run->subscription.cancel();
      };
      if (!self || !alive) {
        stop();
        return;
      }
      self->takeSequence(event.sequence);
      // Tracked under the model being installed, which is where cancel later looks up the
      // operation.
      self->operations_.track(modelId, event);
      self->render();
      // Stays empty while the install goes on. A cancelled event gives the cancelled text, an
      // error with an empty message the generic one, and an error with a message that message. An
      // error for which errorMessage returns nothing does not end the install.
      std::optional<QString> end;
      if (event.cancelled) {
        end = pmText(self, QStringLiteral("plugin_manager.model.install_cancelled"), QStringLiteral("安装已取消"));
      } else if (event.error) {
        const auto message = ModelLifecycleContract::errorMessage(event.error);
        if (message) {
          end = message->isEmpty() ? pmText(self, QStringLiteral("plugin_manager.model.install_failed_generic"),
                                            QStringLiteral("安装失败"))
                                   : *message;
        }
      }
      if (end) {
        self->showError(*end, event.cancelled ? core::feedback::AppFeedbackMessageForm::bare : reportForm(event.error));
        stop();
        return;
      }
      // The install stream's events concern the model being installed, whatever they name.
      if (auto next = modelsAfterStatusEvent(self->models_, modelId, event)) {
        self->models_ = std::move(*next);
        ++self->modelsVersion_;
        self->render();
      }
    };
    run->subscription = stream.listen(
        onData,
        [weakRun](std::exception_ptr error) {
          if (const auto run = weakRun.lock()) {
            run->done.completeError(error);
          }
        },
        [weakRun] {
          if (const auto run = weakRun.lock()) {
            run->done.complete(true);
          }
        });
    // Listed before the wait, so a card destroyed during the install can find the run and release
    // this coroutine.
    installs_.push_back(run);
    // False needs no message here: the event that stopped the run has already shown its text, or
    // the card is gone.
    const bool ended = co_await run->done.wait();
    if (!self || !alive) {
      co_return;
    }
    forget(self, run);
    if (ended) {
      co_await self->loadModels();
    }
  } catch (...) {
    // Reached by a stream failure and also when no stream could be opened. In the latter case the
    // run was never listed, and forget simply finds nothing to erase.
    run->subscription.cancel();
    if (self && alive) {
      forget(self, run);
      self->showModelError(QStringLiteral("plugin_manager.model.install_failed"), QStringLiteral("安装失败: {error}"),
                           std::current_exception());
    }
  }
}

// Runs a named action as a single request and reads the models again on success, so the card shows
// the node agent's state rather than an assumed result. The last argument of the request is true
// for uninstall alone.
QCoro::Task<> ModelLifecycleCard::operate(ModelSnapshot snapshot, QString action) {
  QPointer<ModelLifecycleCard> self(this);
  const QString modelId = snapshot.definition.modelId;
  try {
    auto c = client();
    const auto answer = co_await c->operate(action, workerType_, modelId, requestId(action, modelId),
                                            action == QLatin1String("uninstall"));
    if (!self) {
      co_return;
    }
    // The success flag is passed along with the error, so the check sees both parts of the answer.
    if (auto failure = ModelLifecycleContract::unaryFailure(
            answer.error,
            pmText(self, QStringLiteral("plugin_manager.model.action_failed_generic"), QStringLiteral("模型操作失败")),
            answer.success)) {
      self->showError(*failure, reportForm(answer.error));
      co_return;
    }
    co_await self->loadModels();
  } catch (...) {
    if (self) {
      self->showModelError(QStringLiteral("plugin_manager.model.action_failed"), QStringLiteral("模型操作失败: {error}"),
                           std::current_exception());
    }
  }
}

// An accepted request changes nothing here. The install stream reports the cancellation as an
// event, and install ends its run on it.
QCoro::Task<> ModelLifecycleCard::cancel(ModelSnapshot snapshot) {
  QPointer<ModelLifecycleCard> self(this);
  const QString modelId = snapshot.definition.modelId;
  // The id is known only once an event for this model has been tracked. Before that the call
  // returns without a request or a message.
  const auto operation = operations_.operationOf(modelId);
  if (!operation) {
    co_return;
  }
  try {
    auto c = client();
    const auto answer =
        co_await c->cancelPluginModelOperation(workerType_, *operation, requestId(QStringLiteral("cancel"), modelId));
    if (self) {
      if (auto failure = ModelLifecycleContract::unaryFailure(
              answer.error,
              pmText(self, QStringLiteral("plugin_manager.model.cancel_failed_generic"),
                     QStringLiteral("取消安装失败")),
              answer.success)) {
        self->showError(*failure, reportForm(answer.error));
      }
    }
  } catch (...) {
    if (self) {
      self->showModelError(QStringLiteral("plugin_manager.model.cancel_failed"), QStringLiteral("取消安装失败: {error}"),
                           std::current_exception());
    }
  }
}

// Without a value for confirm the user is asked; true deletes without a dialog, and false returns
// without sending anything.
QCoro::Task<> ModelLifecycleCard::deleteQuarantine(QuarantinedModelSnapshot entry, std::optional<bool> confirm) {
  QPointer<ModelLifecycleCard> self(this);
  if (!confirm) {
    auto* dialog = core::widgets::AppDialog::confirmDanger(
        this, pmText(this, QStringLiteral("plugin_manager.model.quarantine_delete_title"), QStringLiteral("删除隔离模型？")),
        pmText(this, QStringLiteral("plugin_manager.model.quarantine_delete_message"),
               QStringLiteral("将永久删除 {name}（{size}）。安全检查拒绝的模型不会自动恢复。"),
               {{QStringLiteral("name"), entry.originalName}, {QStringLiteral("size"), modelBytes(entry.sizeBytes)}}),
        {.cancelLabel = pmText(this, QStringLiteral("common.cancel"), QStringLiteral("取消")),
         .confirmLabel = pmText(this, QStringLiteral("plugin_manager.model.quarantine_delete"), QStringLiteral("永久删除")),
         .confirmKey = QStringLiteral("model_quarantine_delete_confirm")});
    // A dialog closed without an answer counts as a refusal.
    confirm = (co_await core::widgets::AppDialog::result(dialog)).value_or(false);
  }
  // The card may have gone while the dialog was open, so it is checked before the client is
  // fetched. By now confirm holds a value on either path.
  if (!self || !*confirm) {
    co_return;
  }
  try {
    auto c = self->client();
    const auto answer = co_await c->deleteQuarantinedModelSnapshot(entry.quarantineId);
    if (!self) {
      co_return;
    }
    if (auto failure = ModelLifecycleContract::unaryFailure(
            answer.error,
            pmText(self, QStringLiteral("plugin_manager.model.quarantine_delete_failed_generic"),
                   QStringLiteral("删除隔离模型失败")),
            answer.success)) {
      self->showError(*failure, reportForm(answer.error));
      co_return;
    }
    // Only the quarantined snapshots are read again; the model list is left as it is.
    co_await self->loadQuarantines();
  } catch (...) {
    if (self) {
      self->showModelError(QStringLiteral("plugin_manager.model.quarantine_delete_failed"),
                           QStringLiteral("删除隔离模型失败: {error}"), std::current_exception());
    }
  }
}

}  // namespace features::plugin_manager
