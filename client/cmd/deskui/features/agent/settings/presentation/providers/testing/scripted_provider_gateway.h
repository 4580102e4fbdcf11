#pragma once

// A provider gateway for the provider settings pages and their state: answers what it was
// given, records each call with its arguments, and fails the operations it is told to.

#include "core/async/completer.h"
#include "features/agent/domain/capabilities/provider_gateway.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <optional>
#include <stdexcept>

namespace features::agent::testing {

class ScriptedProviderGateway final : public ProviderGateway {
 public:
  QList<ProviderDetail> providers;
  QList<ProviderPreset> presets;
  QList<UnifiedModelEntry> unifiedModels;
  std::map<ProviderCapability, QString> defaults;
  ProviderMutationResult mutationResult;
  ProviderValidationReport testReport;
  ProviderModelCatalogSnapshot catalog;
  QSet<QString> failing;
  QStringList calls;
  // When set, the test and catalogue calls wait for it before they answer.
  core::async::Completer<void>* gate = nullptr;
  // When set, an update waits for it before it answers.
  std::shared_ptr<core::async::Completer<void>> saveGate;
  // When set, the next list read waits for it before it answers.
  std::shared_ptr<core::async::Completer<void>> listGate;
  int catalogCancels = 0;
  QList<ProviderAddition> additions;
  QList<ProviderUpdate> updates;

  QCoro::Task<QList<ProviderDetail>> listProviders(std::optional<ProviderCapability> filter = {}) override {
    note(QStringLiteral("listProviders"));
    // What the node agent held when the read arrived, also when its answer is held.
    QList<ProviderDetail> out;
    for (const auto& p : providers) {
      if (!filter || p.capabilities.contains(*filter)) out.append(p);
    }
    if (auto held = std::exchange(listGate, nullptr)) co_await held->wait();
    co_return out;
  }
  QCoro::Task<ProviderMutationResult> addProvider(ProviderAddition addition) override {
    additions.append(addition);
    note(QStringLiteral("addProvider"));
    auto result = mutationResult;
    co_return result;
  }
  QCoro::Task<ProviderMutationResult> updateProvider(ProviderUpdate update) override {
    updates.append(update);
    if (saveGate) co_await saveGate->wait();
    note(QStringLiteral("updateProvider"));
    auto result = mutationResult;
    // A switch the node agent takes is what it holds afterwards.
    if (result.validationPassed && update.isActive) {
      for (auto& p : providers) {
        if (p.providerId == update.providerId) p.isActive = *update.isActive;
      }
    }
    co_return result;
  }
  QCoro::Task<void> removeProvider(QString id) override {
    note(QStringLiteral("removeProvider"));
    providers.removeIf([&](const ProviderDetail& p) { return p.providerId == id; });
    co_return;
  }
  QCoro::Task<ProviderValidationReport> testProvider(QString) override {
    note(QStringLiteral("testProvider"));
    if (gate) co_await gate->wait();
    auto report = testReport;
    co_return report;
  }
  QCoro::Task<QList<ProviderPreset>> listPresets() override {
    note(QStringLiteral("listPresets"));
    auto copy = presets;
    co_return copy;
  }
  QCoro::Task<QList<ProviderKeyGroup>> listKeyGroups() override { co_return QList<ProviderKeyGroup>(); }
  QCoro::Task<std::map<ProviderCapability, QString>> getAllDefaultModels() override {
    note(QStringLiteral("getAllDefaultModels"));
    auto copy = defaults;
    co_return copy;
  }
  QCoro::Task<void> setDefaultModel(ProviderCapability capability, QString id) override {
    note(QStringLiteral("setDefaultModel"));
    defaults[capability] = id;
    co_return;
  }
  QCoro::Task<QList<UnifiedModelEntry>> listUnifiedModels(WorkerType = WorkerType::unspecified) override {
    note(QStringLiteral("listUnifiedModels"));
    auto copy = unifiedModels;
    co_return copy;
  }
  QCoro::Task<QList<RuntimeModelEntry>> listRuntimeModels(int, QString = {}) override {
    co_return QList<RuntimeModelEntry>();
  }
  ProviderCatalogRequest requestModelCatalog(QString, bool refresh) override {
    const QString name = refresh ? QStringLiteral("refreshCatalog") : QStringLiteral("listCatalog");
    calls.append(name);
    const bool fail = failing.contains(name);
    auto snapshot = catalog;
    auto run = [](bool fail, ProviderModelCatalogSnapshot s,
                  core::async::Completer<void>* gate) -> QCoro::Task<ProviderModelCatalogSnapshot> {
      if (gate) co_await gate->wait();
      if (fail) throw std::runtime_error("catalog failed");
      co_return s;
    };
    return ProviderCatalogRequest{run(fail, std::move(snapshot), gate), [this] { ++catalogCancels; }};
  }

 private:
  void note(const QString& name) {
    calls.append(name);
    if (failing.contains(name)) throw std::runtime_error(name.toStdString() + " failed");
  }
};

}  // namespace features::agent::testing
