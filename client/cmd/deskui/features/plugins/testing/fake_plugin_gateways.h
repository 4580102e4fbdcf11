/*
 * Lets a test script what the plugin screens' two gateways answer and inspect what was asked of
 * them. A test fills the public fields, runs the code under test, then reads the recorded calls or
 * pushes events through the sources that stream calls leave behind. Most answers are copied out of
 * the fields, so one setting serves repeated calls until the test changes it. Some calls can also
 * be kept pending through a completer, which lets a test change state while a request is in
 * flight.
 */
#pragma once

// Test doubles of the plugin manager's gateways: answers set by the test, every call recorded,
// streams as broadcast sources the test feeds (delivered synchronously).

#include "core/async/completer.h"
#include "core/async/stream.h"
#include "features/plugins/domain/plugin_manager_gateway.h"
#include "features/plugins/domain/plugin_model_client.h"

#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

namespace features::plugin_manager::testing {

// Shared ownership lets a test keep feeding a source it has copied out, even after the vector
// holding it grows.
template <class T>
using Source = std::shared_ptr<core::async::BroadcastStream<T>>;
template <class T>
Source<T> source() {
  return std::make_shared<core::async::BroadcastStream<T>>(core::async::Delivery::Sync);
}

class FakePluginManagerGateway final : public PluginManagerGateway {
 public:
  QList<ListedInstalledPlugin> installed;
  // A worker type without an entry reads as nullopt, and a preference write adds none.
  std::map<WorkerType, PluginRuntimeStatus> statuses;
  QList<MarketPlugin> catalogue;
  // Has to be set before an install plan is requested; while empty, getInstallPlan throws.
  std::function<PluginInstallPlan(const MarketPlugin&, PluginDevicePreference)> plan;
  // Shared by uninstall, start, stop, restart, rollback and preference writes, so changing it
  // affects all of them.
  PluginOperationAnswer answer{true};
  QList<PluginGPUAcceptanceAuditRecord> records;
  bool revokeReturnsRecord = true;
  // Each open of the watch or an install takes a new source.
  std::vector<Source<PluginStatusChange>> watches;
  // In order of opening: after two installs, installs[0] feeds the first and installs[1] the
  // second.
  std::vector<Source<PluginInstallProgress>> installs;
  // Overwritten by each install, so an install without a confirmation resets it to nullopt.
  std::optional<PluginGPUInstallConfirmation> lastConfirmation;
  QStringList calls;
  // Status reads are counted here and leave no entry in calls, so expected call lists need not
  // allow for them.
  int statusReads = 0;
  // "status" or "preference": the next such call waits until the test completes it.
  std::map<QString, std::shared_ptr<core::async::Completer<void>>> held;
  // Set: the next device preference write fails with it.
  std::exception_ptr preferenceFailure;

  QCoro::Task<QList<ListedInstalledPlugin>> listInstalledPlugins() override {
    calls << QStringLiteral("list");
    co_return std::as_const(installed);
  }
  QCoro::Task<std::optional<PluginRuntimeStatus>> getPluginStatus(WorkerType workerType) override {
    // Counted before any wait, so a test can see that a held read has arrived.
    ++statusReads;
    // What the node agent held when the read arrived, also when its answer is held.
    const auto found = statuses.find(workerType);
    // Copied before the wait on purpose: if the test changes the entry from A to B while the read
    // is held, this read still answers A and the next one B. Looking it up after the wait would
    // lose that stale answer.
    const auto status = found == statuses.end() ? std::nullopt : std::optional<PluginRuntimeStatus>(found->second);
    if (auto gate = take(QStringLiteral("status"))) co_await gate->future();
    co_return status;
  }
  core::async::Stream<PluginStatusChange> watchPluginStatus(const core::connection::StreamKey&) override {
    watches.push_back(source<PluginStatusChange>());
    return watches.back()->stream();
  }
  QCoro::Task<QList<MarketPlugin>> listMarketPlugins(std::optional<QString> keyword) override {
    // An absent keyword and an empty one both record as "market:".
    calls << QStringLiteral("market:") + keyword.value_or(QString());
    auto copy = catalogue;
    co_return copy;
  }
  QCoro::Task<MarketPluginDetails> getMarketPluginDetails(QString pluginId) override {
    calls << QStringLiteral("details:") + pluginId;
    for (const auto& p : catalogue) {
      if (p.info.pluginId == pluginId) {
        co_return MarketPluginDetails{p, QStringLiteral("readme"), {}};
      }
    }
    // Reached when no catalogue entry has the id; the exception surfaces where the task is
    // awaited.
    throw std::runtime_error("no details");
  }
  QCoro::Task<PluginInstallPlan> getInstallPlan(MarketPlugin plugin, PluginDevicePreference preference,
                                                QString userId) override {
    // The preference is recorded as its enum number: plugin "p", preference value 1 and user "u"
    // give "plan:p:1:u". The entry is made even if the call then throws.
    calls << QStringLiteral("plan:") + plugin.info.pluginId + QLatin1Char(':') + QString::number(int(preference)) +
                 QLatin1Char(':') + userId;
    if (!plan) {
      throw std::runtime_error("no plan");
    }
    co_return plan(plugin, preference);
  }
  core::async::Stream<PluginInstallProgress> installPlugin(
      const MarketPlugin& plugin, PluginDevicePreference, const std::optional<PluginGPUInstallConfirmation>& c) override {
    calls << QStringLiteral("install:") + plugin.info.pluginId;
    lastConfirmation = c;
    installs.push_back(source<PluginInstallProgress>());
    return installs.back()->stream();
  }
  QCoro::Task<PluginOperationAnswer> uninstallPlugin(QString pluginId, WorkerType) override {
    calls << QStringLiteral("uninstall:") + pluginId;
    auto copy = answer;
    co_return copy;
  }
  QCoro::Task<PluginOperationAnswer> startPlugin(WorkerType, QString pluginId) override {
    calls << QStringLiteral("start:") + pluginId;
    auto copy = answer;
    co_return copy;
  }
  QCoro::Task<PluginOperationAnswer> stopPlugin(WorkerType, QString pluginId) override {
    calls << QStringLiteral("stop:") + pluginId;
    auto copy = answer;
    co_return copy;
  }
  QCoro::Task<PluginOperationAnswer> restartPlugin(WorkerType, QString pluginId) override {
    calls << QStringLiteral("restart:") + pluginId;
    auto copy = answer;
    co_return copy;
  }
  QCoro::Task<PluginOperationAnswer> rollbackPlugin(QString pluginId, bool restart, WorkerType) override {
    // The suffix shows the restart flag: "rollback:p:running" with it, "rollback:p" without.
    calls << QStringLiteral("rollback:") + pluginId + (restart ? QStringLiteral(":running") : QString());
    auto copy = answer;
    co_return copy;
  }
  QCoro::Task<PluginOperationAnswer> setDevicePreference(WorkerType workerType, PluginDevicePreference preference,
                                                         bool restart) override {
    calls << QStringLiteral("preference:") + QString::number(int(preference)) + (restart ? QStringLiteral(":running") : QString());
    // The call is already recorded here, so a test can see the write pending before completing the
    // gate.
    if (auto gate = take(QStringLiteral("preference"))) co_await gate->future();
    // Read after the wait, so a failure can still be set while the write is held. The exchange
    // clears it, so a retry goes through; a failing write leaves statuses untouched.
    if (auto failure = std::exchange(preferenceFailure, nullptr)) std::rethrow_exception(failure);
    auto copy = answer;
    // A node agent that takes the preference holds it (or the one its answer names).
    if (copy.success && !copy.reportedFailure) {
      if (auto found = statuses.find(workerType); found != statuses.end()) {
        // The answer's preference wins over the requested one: if A is requested and the answer
        // names B, later status reads report B.
        found->second.devicePreference = copy.preference.value_or(preference);
      }
    }
    co_return copy;
  }
  QCoro::Task<QList<PluginGPUAcceptanceAuditRecord>> listGPUAcceptances(QString, QString userId) override {
    calls << QStringLiteral("acceptances:") + userId;
    auto copy = records;
    co_return copy;
  }
  QCoro::Task<bool> revokeGPUAcceptance(QString acceptanceId, QString requestId, QString) override {
    calls << QStringLiteral("revoke:") + acceptanceId + QLatin1Char(':') + requestId;
    // Only the result is scripted; records keeps its entries, so a later listing still shows the
    // revoked one unless the test removes it.
    const bool copy = revokeReturnsRecord;
    co_return copy;
  }

 private:
  // Hands out a gate once: it is erased before the caller waits, so a second call of the same name
  // runs straight through. The test must keep its own pointer to complete it, since the map no
  // longer has one.
  std::shared_ptr<core::async::Completer<void>> take(const QString& call) {
    const auto found = held.find(call);
    if (found == held.end()) return nullptr;
    auto gate = found->second;
    held.erase(found);
    return gate;
  }
};

class FakePluginModelClient final : public PluginModelClient {
 public:
  QList<ModelSnapshot> models;
  std::optional<CommonErrorReport> listError;
  QList<QuarantinedModelSnapshot> quarantines;
  // Answers operate, cancel and quarantine deletion alike.
  ModelServiceAnswer<bool> operationAnswer{std::nullopt, true, true};
  std::vector<Source<ModelStatusEvent>> subscriptions;
  // Runs parallel to subscriptions: subscribedAfter[i] is the sequence that subscriptions[i] was
  // opened with.
  std::vector<std::int64_t> subscribedAfter;
  std::vector<Source<ModelStatusEvent>> installs;
  // Filled only by calls that carry a request id, so its indexes do not match those of calls: a
  // list followed by an install gives two calls but one id.
  QStringList requestIds;
  QStringList calls;
  // Set: a list waits for it and fails with its failure.
  std::shared_ptr<core::async::Completer<void>> holdList;

  core::async::Stream<ModelStatusEvent> subscribePluginModelStatus(const core::connection::StreamKey&, WorkerType,
                                                                   std::int64_t afterSequence) override {
    subscribedAfter.push_back(afterSequence);
    subscriptions.push_back(source<ModelStatusEvent>());
    return subscriptions.back()->stream();
  }
  core::async::Stream<ModelStatusEvent> installPluginModel(WorkerType, const QString& modelId,
                                                           const QString& requestId) override {
    calls << QStringLiteral("install:") + modelId;
    requestIds << requestId;
    installs.push_back(source<ModelStatusEvent>());
    return installs.back()->stream();
  }
  QCoro::Task<ModelServiceAnswer<QList<ModelSnapshot>>> listPluginModels(WorkerType) override {
    calls << QStringLiteral("list");
    // Unlike the gateway's gates, this one stays set and holds every list until the test resets
    // it. The local copy keeps the completer alive if that happens during the wait.
    if (const auto hold = holdList) {
      co_await hold->wait();
    }
    // Error and models are read after the wait, so changes made while the list is held do show in
    // its answer.
    co_return ModelServiceAnswer<QList<ModelSnapshot>>{listError, true, models};
  }
  QCoro::Task<ModelServiceAnswer<bool>> operate(const QString& action, WorkerType, const QString& modelId,
                                                const QString& requestId, bool force) override {
    // The reference arguments are read before anything suspends; a wait placed ahead of this could
    // outlive the caller's strings.
    calls << action + QLatin1Char(':') + modelId + (force ? QStringLiteral(":force") : QString());
    requestIds << requestId;
    auto copy = operationAnswer;
    co_return copy;
  }
  QCoro::Task<ModelServiceAnswer<bool>> cancelPluginModelOperation(WorkerType, const QString& operationId,
                                                                   const QString& requestId) override {
    calls << QStringLiteral("cancel:") + operationId;
    requestIds << requestId;
    auto copy = operationAnswer;
    co_return copy;
  }
  QCoro::Task<ModelServiceAnswer<QList<QuarantinedModelSnapshot>>> listQuarantinedModelSnapshots(
      const QString& pluginId) override {
    calls << QStringLiteral("quarantines:") + pluginId;
    co_return ModelServiceAnswer<QList<QuarantinedModelSnapshot>>{std::nullopt, true, quarantines};
  }
  QCoro::Task<ModelServiceAnswer<bool>> deleteQuarantinedModelSnapshot(const QString& quarantineId) override {
    calls << QStringLiteral("delete:") + quarantineId;
    // Removal does not depend on operationAnswer, so the entry goes even when the scripted answer
    // reports an error. An unknown id removes nothing.
    quarantines.removeIf([&](const auto& q) { return q.quarantineId == quarantineId; });
    auto copy = operationAnswer;
    co_return copy;
  }
};

}  // namespace features::plugin_manager::testing
