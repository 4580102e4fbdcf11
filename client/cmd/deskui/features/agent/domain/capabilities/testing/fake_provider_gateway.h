/*
 * Serves provider and unified model lists from memory to code that reads them. The two list reads
 * count the call and record its argument before they look at fail, so failed attempts are counted
 * too. The remaining operations give empty results, leave no trace and do not change providers.
 */
#pragma once

// A provider gateway for tests of what reads the provider lists: answers what it was given,
// counts the calls, and fails on request.

#include "features/agent/domain/capabilities/provider_gateway.h"

#include <QList>

#include <optional>
#include <stdexcept>

namespace features::agent::testing {

// The single fail flag governs both list reads at once; the message of the exception tells which
// one threw.
class FakeProviderGateway final : public ProviderGateway {
 public:
  QList<ProviderDetail> providers;
  QList<UnifiedModelEntry> unifiedModels;
  bool fail = false;
  int listCalls = 0;
  int unifiedCalls = 0;
  QList<std::optional<ProviderCapability>> filters;
  QList<WorkerType> workerTypes;

  // Default arguments follow the static type, so this one applies to calls made on the fake
  // itself; calls through ProviderGateway use the default declared there.
  QCoro::Task<QList<ProviderDetail>> listProviders(std::optional<ProviderCapability> capabilityFilter = {}) override {
    ++listCalls;
    filters.append(capabilityFilter);
    if (fail) throw std::runtime_error("listProviders failed");
    QList<ProviderDetail> out;
    for (const auto& p : providers) {
      // Without a filter every provider is kept. With one, those whose capabilities contain it
      // stay, in their original order, and the result may be empty.
      if (!capabilityFilter || p.capabilities.contains(*capabilityFilter)) out.append(p);
    }
    co_return out;
  }
  QCoro::Task<ProviderMutationResult> addProvider(ProviderAddition) override { co_return ProviderMutationResult{}; }
  QCoro::Task<ProviderMutationResult> updateProvider(ProviderUpdate) override { co_return ProviderMutationResult{}; }
  QCoro::Task<void> removeProvider(QString) override { co_return; }
  QCoro::Task<ProviderValidationReport> testProvider(QString) override { co_return ProviderValidationReport{}; }
  QCoro::Task<QList<ProviderPreset>> listPresets() override { co_return QList<ProviderPreset>(); }
  QCoro::Task<QList<ProviderKeyGroup>> listKeyGroups() override { co_return QList<ProviderKeyGroup>(); }
  QCoro::Task<std::map<ProviderCapability, QString>> getAllDefaultModels() override {
    co_return std::map<ProviderCapability, QString>();
  }
  QCoro::Task<void> setDefaultModel(ProviderCapability, QString) override { co_return; }
  // The worker type is recorded but does not filter: the answer is the whole of unifiedModels for
  // any type.
  QCoro::Task<QList<UnifiedModelEntry>> listUnifiedModels(WorkerType workerType = WorkerType::unspecified) override {
    ++unifiedCalls;
    workerTypes.append(workerType);
    if (fail) throw std::runtime_error("listUnifiedModels failed");
    auto copy = unifiedModels;
    co_return copy;
  }
  QCoro::Task<QList<RuntimeModelEntry>> listRuntimeModels(int, QString = {}) override {
    co_return QList<RuntimeModelEntry>();
  }
  ProviderCatalogRequest requestModelCatalog(QString, bool) override {
    // The lambda captures nothing because its closure dies when this method returns, while the
    // task it made lives on in the request. Captures belong to the closure and not to the
    // coroutine frame, so one read after that would dangle.
    auto empty = []() -> QCoro::Task<ProviderModelCatalogSnapshot> { co_return ProviderModelCatalogSnapshot{}; };
    return ProviderCatalogRequest{empty(), [] {}};
  }
};

}  // namespace features::agent::testing
