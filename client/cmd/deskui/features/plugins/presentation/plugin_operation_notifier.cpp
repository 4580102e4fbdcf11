/*
 * Runs the plugin operations against the gateway and publishes their progress and outcome as one
 * state that the pages watch. Install, run control, rollback, device choice and uninstall follow
 * one path: check the connection, publish loading, take a liveness token, await the answer, and
 * test the token before touching state or providers again. Success invalidates the providers whose
 * data has changed, so the lists load anew. Install and uninstall also leave a closure in
 * lastOperation_, which retryLastOperation runs. The install plan and the list of GPU acceptances
 * publish nothing and let their errors reach the awaiter.
 */
#include "features/plugins/presentation/plugin_operation_notifier.h"

#include "core/async/clock.h"
#include "core/async/completer.h"
#include "core/connection/connection_providers.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/plugins/data/grpc_plugin_manager_gateway.h"
#include "features/plugins/presentation/plugin_manager_providers.h"
#include "features/plugins/presentation/plugin_runtime_store.h"

#include <memory>

namespace features::plugin_manager {

namespace {

// Microseconds with millisecond resolution: 1700000000123 ms becomes 1700000000123000, so the last
// three digits are zero and two calls within one millisecond give the same number.
std::int64_t nowMicros() { return core::async::now().toMSecsSinceEpoch() * 1000; }

// Turns an empty text into no value, so that value_or can put a fallback in its place.
std::optional<QString> nonEmpty(const QString& text) {
  if (text.isEmpty()) {
    return std::nullopt;
  }
  return text;
}

// One install run: the stream's subscription and how it ended.
struct InstallRun final {
  // Only the ends without an exception are listed; a stream error or a message after the terminal
  // one completes done with an error, which the wait rethrows.
  enum class End { failedMessage, streamEnded };
  PluginInstallTerminalTracker tracker;
  core::async::Subscription subscription;
  core::async::Completer<End> done;
};

core::feedback::AppFeedbackMessageForm publicTextForm(bool publicText) {
  return publicText ? core::feedback::AppFeedbackMessageForm::explainsItself : core::feedback::AppFeedbackMessageForm::bare;
}

}  // namespace

// Fields fall into two groups. isLoading, pluginId and canRetry keep their old value when the
// change leaves them out; error, errorForm, message, progress and stageMessage do not. A state
// with progress 0.4 and a stage text, changed only by isLoading = false, therefore keeps its
// pluginId but loses both the progress and the stage text, and no old error can linger beside a
// new outcome.
PluginOperationState PluginOperationState::copyWith(const Change& change) const {
  PluginOperationState next;
  next.isLoading = change.isLoading.value_or(isLoading);
  next.error = change.error;
  next.errorForm = change.errorForm.value_or(core::feedback::AppFeedbackMessageForm::bare);
  next.message = change.message;
  next.pluginId = change.pluginId ? change.pluginId : pluginId;
  next.progress = change.progress;
  next.stageMessage = change.stageMessage;
  next.canRetry = change.canRetry.value_or(canRetry);
  return next;
}

PluginOperationState PluginOperationNotifier::build() { return {}; }

// Callers run this ahead of their try block, so the error goes to whoever awaits the task and is
// not published as a failed operation.
void PluginOperationNotifier::requireConnected() {
  if (!ref().read(core::connection::isConnectedProvider)) {
    throw core::services::StateError(pmProviderText(ref(), kPluginServiceNotConnectedKey, kPluginServiceNotConnected));
  }
}

// The type comes from the cache of the last installed list, so an id that is not in it throws even
// when the connection is up.
WorkerType PluginOperationNotifier::requireWorkerType(const QString& pluginId) {
  const auto type = resolveWorkerType(ref(), pluginId);
  if (!type) {
    throw core::services::StateError(pmProviderText(ref(), kUnknownPluginTypeKey, kUnknownPluginType));
  }
  return *type;
}

// The market has two providers to invalidate: marketPluginsProvider may hold a search result,
// which invalidating the catalogue alone need not renew.
void PluginOperationNotifier::invalidateLists(bool market) {
  ref().invalidate(installedPluginsProvider);
  if (market) {
    ref().invalidate(marketPluginCatalogProvider);
    ref().invalidate(marketPluginsProvider);
  }
}

// The callbacks of the stream publish progress and settle run->done, while the coroutine waits on
// it and decides the outcome. A failure message settles it at once; a completed message does not,
// and the run then waits for the stream to end. Only a stream that ends after a completed message
// counts as an installation; everything else returns false. Apart from a missing connection,
// errors are published and not thrown.
QCoro::Task<bool> PluginOperationNotifier::installMarketPluginWithConfirmation(
    MarketPlugin plugin, PluginDevicePreference preference, std::optional<PluginGPUInstallConfirmation> confirmation) {
  requireConnected();
  // Plugin, preference and confirmation are captured by value, so a retry repeats exactly this
  // request after the caller's objects are gone. Being set after the connection check, a refused
  // call leaves the previous retry untouched.
  lastOperation_ = [this, plugin, preference, confirmation] {
    return installMarketPluginWithConfirmation(plugin, preference, confirmation);
  };
  // Progress has to restart at 0.0 here, because the data callback never lets it fall below the
  // published value; a leftover 1.0 would hold the bar full.
  publish({.isLoading = true,
           .pluginId = plugin.info.pluginId,
           .progress = 0.0,
           .stageMessage =
               pmProviderText(ref(), QStringLiteral("plugin_manager.install.preparing"), QStringLiteral("准备安装...")),
           .canRetry = false});
  // Taken before the first suspension: the notifier may be disposed while the stream runs, and the
  // token is how the callbacks and the code after the wait find out.
  const auto alive = token();
  auto run = std::make_shared<InstallRun>();
  try {
    auto stream = ref().read(pluginManagerGatewayProvider)->installPlugin(plugin, preference, confirmation);
    // The run owns the subscription, and the callbacks hold the run only weakly. A strong capture
    // could make the two keep each other alive.
    std::weak_ptr<InstallRun> weak = run;
    const QString pluginId = plugin.info.pluginId;
    auto onData = [this, weak, alive, pluginId](const PluginInstallProgress& m) {
      auto r = weak.lock();
      // Once the run is settled, for example by a failure message, late messages are dropped.
      if (!r || r->done.isCompleted()) {
        return;
      }
      // Reached when a completed message is followed by another one. The order is then broken, and
      // the run ends as an error instead of a success.
      if (r->tracker.terminalReceived) {
        r->done.completeError(
            std::make_exception_ptr(PluginInstallTerminalException(QString::fromUtf8(kInstallProgressAfterTerminal))));
        return;
      }
      // A failure wins over the completed flag if a message carries both. The tracker is updated
      // ahead of the liveness test, so it stays correct even when nothing may be published any
      // more.
      if (m.failureMessage) {
        r->tracker.terminalReceived = true;
      } else if (m.completed) {
        r->tracker.terminalReceived = true;
        r->tracker.completed = true;
      }
      if (!alive.isAlive()) {
        return;
      }
      // The outcome is published here with the gateway's own text, and a percentage of 45 becomes
      // 0.45. The coroutine then sees failedMessage and returns without publishing a second error.
      if (m.failureMessage) {
        publish({.isLoading = false,
                 .error = *m.failureMessage,
                 .errorForm = core::feedback::AppFeedbackMessageForm::explainsItself,
                 .progress = m.progress / 100.0,
                 .stageMessage = m.message,
                 .canRetry = true});
        r->done.complete(InstallRun::End::failedMessage);
        return;
      }
      // Starting from a fresh state drops any earlier error or message. With 0.60 on the bar, a
      // message of 45 percent gives max(0.60, 0.45) = 0.60, and one of 72 moves it to 0.72.
      PluginOperationState next;
      next.isLoading = !m.completed;
      next.pluginId = pluginId;
      // A progress told lower than before does not move the bar back.
      next.progress = std::max(state().progress.value_or(0.0), m.progress / 100.0);
      next.stageMessage = m.message;
      next.canRetry = state().canRetry;
      setState(next);
    };
    // The error is not published here: completing with it makes the wait below throw, so the catch
    // block handles it like any other failure.
    auto onError = [weak](std::exception_ptr error) {
      if (auto r = weak.lock()) {
        r->done.completeError(error);
      }
    };
    auto onDone = [weak] {
      if (auto r = weak.lock()) {
        r->done.complete(InstallRun::End::streamEnded);
      }
    };
    run->subscription = stream.listen(onData, onError, onDone);
    const auto end = co_await run->done.wait();
    run->subscription.cancel();
    // With the notifier gone nobody can be told, and the answer is false even if the installation
    // itself went through.
    if (!alive.isAlive()) {
      co_return false;
    }
    if (end == InstallRun::End::failedMessage) {
      co_return false;
    }
    // The stream closed without a completed message, for instance after stopping at 80 percent.
    // The exception is caught just below and published with a retry.
    if (!run->tracker.completed) {
      throw PluginInstallTerminalException(QString::fromUtf8(kInstallEndedEarly));
    }
    publish({.isLoading = false,
             .message = pmProviderText(ref(), QStringLiteral("plugin_manager.install.completed_named"),
                                       QStringLiteral("{name} 安装完成"), {{QStringLiteral("name"), plugin.info.name}}),
             .progress = 1.0,
             .stageMessage =
                 pmProviderText(ref(), QStringLiteral("plugin_manager.install.completed"), QStringLiteral("安装完成")),
             .canRetry = false});
    // Dropped only after success. On the failure paths the closure stays, which is what makes
    // canRetry = true good for anything.
    lastOperation_ = nullptr;
    invalidateLists(true);
    co_return true;
  } catch (...) {
    // Cancelling stops further callbacks when the wait ended by an exception and the line after it
    // was skipped.
    run->subscription.cancel();
    if (alive.isAlive()) {
      publish({.isLoading = false, .error = core::services::publicErrorMessage(std::current_exception()),
               .errorForm = core::feedback::AppFeedbackMessageForm::explainsItself,
               .canRetry = true});
    }
    co_return false;
  }
}

// Lets the gateway side choose the device and sends no GPU confirmation.
QCoro::Task<bool> PluginOperationNotifier::installMarketPluginWithPreference(MarketPlugin plugin) {
  return installMarketPluginWithConfirmation(std::move(plugin), PluginDevicePreference::automatic, std::nullopt);
}

QCoro::Task<bool> PluginOperationNotifier::installMarketPlugin(MarketPlugin plugin) {
  return installMarketPluginWithPreference(std::move(plugin));
}

// The id may be empty. Callers decide what that means: the plan passes it on, while the GPU
// acceptance calls refuse it.
QCoro::Task<QString> PluginOperationNotifier::signedInUserId() {
  const auto status = co_await ref().read(features::auth::authStatusProvider.future());
  co_return status.userId;
}

QCoro::Task<PluginInstallPlan> PluginOperationNotifier::getInstallPlan(MarketPlugin plugin,
                                                                        PluginDevicePreference preference) {
  requireConnected();
  // Read before the await, so that ref() is not needed once the notifier may have been disposed.
  auto gateway = ref().read(pluginManagerGatewayProvider);
  const QString userId = co_await signedInUserId();
  co_return co_await gateway->getInstallPlan(plugin, preference, userId);
}

// One body for start, stop and restart. Both checks come before any change of state, so a missing
// connection or an unknown type throws with the published state and lastOperation_ as they were.
QCoro::Task<bool> PluginOperationNotifier::control(Control which, QString pluginId) {
  requireConnected();
  const WorkerType workerType = requireWorkerType(pluginId);
  // Run control offers no retry, and a closure left from an earlier install must not be run as if
  // it belonged to this operation.
  lastOperation_ = nullptr;
  publish({.isLoading = true, .canRetry = false});
  const auto alive = token();
  auto gateway = ref().read(pluginManagerGatewayProvider);
  // The texts are looked up before the await and serve only when the answer brings no message of
  // its own.
  QString successText;
  QString failureText;
  switch (which) {
    case Control::start:
      successText =
          pmProviderText(ref(), QStringLiteral("plugin_manager.start_succeeded"), QStringLiteral("插件启动成功"));
      failureText =
          pmProviderText(ref(), QStringLiteral("plugin_manager.start_failed"), QStringLiteral("插件启动失败"));
      break;
    case Control::stop:
      successText =
          pmProviderText(ref(), QStringLiteral("plugin_manager.stop_succeeded"), QStringLiteral("插件已停止"));
      failureText = pmProviderText(ref(), QStringLiteral("plugin_manager.stop_failed"), QStringLiteral("停止插件失败"));
      break;
    case Control::restart:
      successText =
          pmProviderText(ref(), QStringLiteral("plugin_manager.restart_succeeded"), QStringLiteral("插件重启成功"));
      failureText =
          pmProviderText(ref(), QStringLiteral("plugin_manager.restart_failed"), QStringLiteral("重启插件失败"));
      break;
  }
  try {
    PluginOperationAnswer answer;
    if (which == Control::start) {
      answer = co_await gateway->startPlugin(workerType, pluginId);
    } else if (which == Control::stop) {
      answer = co_await gateway->stopPlugin(workerType, pluginId);
    } else {
      answer = co_await gateway->restartPlugin(workerType, pluginId);
    }
    // The caller still learns the real result, but state and providers are left alone.
    if (!alive.isAlive()) {
      co_return answer.success;
    }
    if (answer.success) {
      publish({.isLoading = false, .message = answer.message.isEmpty() ? successText : answer.message});
      // Starting or stopping changes nothing in the market, so only the installed list is loaded
      // again.
      ref().invalidate(installedPluginsProvider);
      co_return true;
    }
    publish({.isLoading = false, .error = answer.message.isEmpty() ? failureText : answer.message});
    co_return false;
  } catch (...) {
    if (alive.isAlive()) {
      publish({.isLoading = false, .error = core::services::publicErrorMessage(std::current_exception()),
               .errorForm = core::feedback::AppFeedbackMessageForm::explainsItself});
    }
    co_return false;
  }
}

QCoro::Task<bool> PluginOperationNotifier::startPlugin(QString pluginId) { return control(Control::start, pluginId); }
QCoro::Task<bool> PluginOperationNotifier::stopPlugin(QString pluginId) { return control(Control::stop, pluginId); }
QCoro::Task<bool> PluginOperationNotifier::restartPlugin(QString pluginId) {
  return control(Control::restart, pluginId);
}

// The caller supplies the worker type, so unlike control this needs no entry in the installed-list
// cache. A failure text is chosen in order: the reported failure, then the answer's message, then
// a fixed text.
QCoro::Task<bool> PluginOperationNotifier::rollbackPlugin(QString pluginId, bool restartIfRunning,
                                                          WorkerType workerType) {
  requireConnected();
  lastOperation_ = nullptr;
  publish({.isLoading = true,
           .pluginId = pluginId,
           .stageMessage = pmProviderText(ref(), QStringLiteral("plugin_manager.rollback_in_progress"),
                                          QStringLiteral("正在回滚...")),
           .canRetry = false});
  const auto alive = token();
  auto gateway = ref().read(pluginManagerGatewayProvider);
  try {
    const auto answer = co_await gateway->rollbackPlugin(pluginId, restartIfRunning, workerType);
    if (!alive.isAlive()) {
      co_return answer.success;
    }
    if (answer.success) {
      QString text =
          answer.activeVersion.isEmpty()
              ? pmProviderText(ref(), QStringLiteral("plugin_manager.rollback_completed"), QStringLiteral("回滚完成"))
              : pmProviderText(ref(), QStringLiteral("plugin_manager.rollback_active_version"),
                               QStringLiteral("当前版本 {version}"),
                               {{QStringLiteral("version"), answer.activeVersion}});
      // Both parts are kept when present: a message "已完成" and active version 1.4.0 read "已完成，当前版本
      // 1.4.0". Without a message only the version part remains.
      if (!answer.message.isEmpty()) {
        text = answer.message + QStringLiteral("，") + text;
      }
      publish({.isLoading = false, .message = text});
      // The active version has changed, which concerns the market entries as well as the installed
      // list.
      invalidateLists(true);
      co_return true;
    }
    const QString error =
        answer.reportedFailure ? *answer.reportedFailure
        : !answer.message.isEmpty()
            ? answer.message
            : pmProviderText(ref(), QStringLiteral("plugin_manager.rollback_failed"), QStringLiteral("插件回滚失败"));
    // A reported failure is its public text, which names its id and guidance.
    publish({.isLoading = false, .error = error, .errorForm = publicTextForm(answer.reportedFailure.has_value())});
    co_return false;
  } catch (...) {
    if (alive.isAlive()) {
      publish({.isLoading = false, .error = core::services::publicErrorMessage(std::current_exception()),
               .errorForm = core::feedback::AppFeedbackMessageForm::explainsItself});
    }
    co_return false;
  }
}

// Changes the preference through the runtime store of the worker type and translates the store's
// answer into a message. Overlapping choices are expected: only the newest one publishes an
// outcome, while an older one just returns whether it was saved.
QCoro::Task<bool> PluginOperationNotifier::chooseDevicePreference(QString pluginId, PluginDevicePreference preference,
                                                                  PluginRunStatus shown) {
  requireConnected();
  const WorkerType workerType = requireWorkerType(pluginId);
  lastOperation_ = nullptr;
  publish({.isLoading = true, .pluginId = pluginId, .canRetry = false});
  const auto alive = token();
  // The function only edits the status record that the store passes in; saving and the handling of
  // competing changes lie with the store.
  auto task = ref().read(pluginRuntimeStoreProvider(workerType).notifier()).change(
      [preference, shown](PluginRuntimeStatus& status) {
        status.devicePreference = preference;
        // Whether it runs now is what the status watch last said, which the page shows.
        status.status = shown;
      });
  const auto change = co_await std::move(task);
  if (!alive.isAlive()) {
    co_return false;
  }
  if (change.saved() && change.newest) {
    const QString said = ref().read(pluginRuntimeStoreProvider(workerType).notifier()).answerText();
    publish({.isLoading = false,
             .message = said.isEmpty() ? pmProviderText(ref(), QStringLiteral("plugin_manager.runtime.preference_saved"),
                                                        QStringLiteral("设备策略已保存"))
                                       : said});
    // The same status is cached under the plugin id and under the worker type, so both entries are
    // invalidated along with the installed list; otherwise pages reading different keys could
    // disagree.
    ref().invalidate(pluginRuntimeStatusProvider(pluginId));
    ref().invalidate(pluginRuntimeStatusByWorkerTypeProvider(workerType));
    ref().invalidate(installedPluginsProvider);
    co_return true;
  }
  // A later choice speaks for this one, loading until its answer.
  if (!change.newest) {
    co_return change.saved();
  }
  // A store gone with its session says nothing.
  if (change.refusal == core::state::RecordRefusal::gone) {
    // Only the loading state is ended, so the overlay does not stay up.
    publish({.isLoading = false});
    co_return false;
  }
  if (change.refusal == core::state::RecordRefusal::keptOther) {
    publish({.isLoading = false,
             .error = pmProviderText(ref(), QStringLiteral("plugin_manager.runtime.preference_kept_other"),
                                     QStringLiteral("本地服务保留了另一种设备策略，页面显示它当前的策略"))});
    co_return false;
  }
  // The cause: the node agent's own words for a refusal, the status that could not be read, or the
  // public message of the failure.
  QString cause = core::services::publicErrorMessage(change.error);
  auto form = core::feedback::AppFeedbackMessageForm::explainsItself;
  try {
    // Rethrown so that the type of the stored exception selects the wording; without an exception
    // the general text below is used.
    if (change.error) std::rethrow_exception(change.error);
  } catch (const DevicePreferenceRefused& refused) {
    // A refusal with its own words is shown alone, without the "保存失败" prefix that the other causes
    // get.
    publish({.isLoading = false,
             .error = refused.message().isEmpty()
                          ? pmProviderText(ref(), QStringLiteral("plugin_manager.runtime.preference_save_failed"),
                                           QStringLiteral("设备策略保存失败"))
                          : refused.message()});
    co_return false;
  } catch (const core::services::StateError& unread) {
    // This text is a plain reason and not a full public message, so the form is switched to bare
    // along with it.
    cause = unread.message();
    form = core::feedback::AppFeedbackMessageForm::bare;
  } catch (...) {
    // Its public message, taken above.
  }
  publish({.isLoading = false,
           .error = pmProviderText(ref(), QStringLiteral("plugin_manager.runtime.preference_save_failed_cause"),
                                   QStringLiteral("设备策略保存失败：{error}"), {{QStringLiteral("error"), cause}}),
           .errorForm = form});
  co_return false;
}

// Can be retried: the closure keeps its own copy of the entry, and a failed answer or an exception
// leaves it in place with canRetry set.
QCoro::Task<bool> PluginOperationNotifier::uninstallMarketPlugin(MarketPlugin plugin) {
  requireConnected();
  lastOperation_ = [this, plugin] { return uninstallMarketPlugin(plugin); };
  publish({.isLoading = true,
           .pluginId = plugin.info.pluginId,
           .stageMessage = pmProviderText(ref(), QStringLiteral("plugin_manager.uninstall_in_progress"),
                                          QStringLiteral("正在卸载...")),
           .canRetry = false});
  const auto alive = token();
  auto gateway = ref().read(pluginManagerGatewayProvider);
  try {
    const auto answer = co_await gateway->uninstallPlugin(plugin.info.pluginId, plugin.info.workerType);
    if (!alive.isAlive()) {
      co_return false;
    }
    // A reported failure outweighs the success flag, so an answer carrying both is treated as
    // failed.
    if (answer.success && !answer.reportedFailure) {
      publish({.isLoading = false,
               .message =
                   answer.message.isEmpty()
                       ? pmProviderText(ref(), QStringLiteral("plugin_manager.uninstall_completed_named"),
                                        QStringLiteral("{name} 已卸载"), {{QStringLiteral("name"), plugin.info.name}})
                       : answer.message,
               .canRetry = false});
      // Nothing is left to repeat once the plugin is gone.
      lastOperation_ = nullptr;
      invalidateLists(true);
      co_return true;
    }
    // A failure without any text still says that the uninstall failed.
    const QString error =
        answer.reportedFailure
            ? *answer.reportedFailure
            : nonEmpty(answer.message).value_or(pmProviderText(ref(), kUninstallFailedKey, kUninstallFailed));
    publish({.isLoading = false, .error = error, .errorForm = publicTextForm(answer.reportedFailure.has_value()),
             .canRetry = true});
    co_return false;
  } catch (...) {
    if (alive.isAlive()) {
      publish({.isLoading = false, .error = core::services::publicErrorMessage(std::current_exception()),
               .errorForm = core::feedback::AppFeedbackMessageForm::explainsItself,
               .canRetry = true});
    }
    co_return false;
  }
}

// The records belong to a signed-in user, so an empty id is refused here before the gateway is
// asked.
QCoro::Task<QList<PluginGPUAcceptanceAuditRecord>> PluginOperationNotifier::listGPUAcceptances(QString pluginId) {
  requireConnected();
  auto gateway = ref().read(pluginManagerGatewayProvider);
  const QString userId = co_await signedInUserId();
  if (userId.isEmpty()) {
    throw core::services::StateError(pmProviderText(ref(), kUserIdentityUnavailableKey, kUserIdentityUnavailable));
  }
  co_return co_await gateway->listGPUAcceptances(pluginId, userId);
}

// No loading state is published and nothing is caught: a missing connection, an empty user id or a
// gateway error all reach the awaiter.
QCoro::Task<bool> PluginOperationNotifier::revokeGPUAcceptance(PluginGPUAcceptanceAuditRecord record) {
  requireConnected();
  auto gateway = ref().read(pluginManagerGatewayProvider);
  const auto alive = token();
  const QString userId = co_await signedInUserId();
  if (userId.isEmpty()) {
    throw core::services::StateError(pmProviderText(ref(), kUserIdentityUnavailableKey, kUserIdentityUnavailable));
  }
  const QString requestId = gpuRevokeRequestId(nowMicros(), record.acceptanceId);
  const bool revoked = co_await gateway->revokeGPUAcceptance(record.acceptanceId, requestId, userId);
  if (alive.isAlive()) {
    lastOperation_ = nullptr;
    publish({.message = pmProviderText(ref(), QStringLiteral("plugin_manager.gpu_audit.revoked"),
                                       QStringLiteral("GPU Runtime 接受已撤回")),
             .canRetry = false});
  }
  co_return revoked;
}

// Returns false without doing anything when no closure is kept or an operation is still loading,
// so a second click does not start a second run.
QCoro::Task<bool> PluginOperationNotifier::retryLastOperation() {
  if (!lastOperation_ || state().isLoading) {
    co_return false;
  }
  // Copied because the operation assigns lastOperation_ again while it runs and clears it on
  // success; calling the member directly would destroy the closure during its own call.
  auto operation = lastOperation_;
  co_return co_await operation();
}

// Clears the message alone; an error and the kept retry closure survive.
void PluginOperationNotifier::clearMessage() {
  auto next = state();
  next.message.reset();
  setState(next);
}

// The error, the retry flag and the closure go together, so no retry can be started for an error
// that is no longer shown.
void PluginOperationNotifier::clearError() {
  auto next = state();
  next.error.reset();
  next.canRetry = false;
  setState(next);
  lastOperation_ = nullptr;
}

}  // namespace features::plugin_manager

namespace features::plugin_manager {

const core::state::NotifierProvider<PluginOperationNotifier> pluginOperationProvider(
    {.name = "pluginOperationProvider"});

}  // namespace features::plugin_manager
