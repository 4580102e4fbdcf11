#pragma once

// The configured AI providers and the default provider per capability, as the provider settings
// pages read and change them. Both holders live in the root scope for the whole run and load
// nothing until a page asks. Failures are never shown here: they are logged and handed to the
// caller, who decides what the user sees. After every list load and every applied validation
// report the app-wide provider lists load again, so pickers elsewhere follow without a restart.
// The provider list is a record of the node agent with its store (core/state/record_store.h): a
// provider's switch is written on the list as read, and a read that started before the switch's
// answer never lands over it.

#include "core/state/record_store.h"
#include "core/state/state.h"
#include "features/agent/domain/capabilities/provider_gateway.h"

#include <QList>
#include <QString>

#include <exception>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace features::agent {

enum class ProviderSettingsFailure {
  loadProviders,
  loadDefaults,
  loadPresets,
  createProvider,
  updateProvider,
  removeProvider,
  setDefault,
  validateProvider,
};
[[nodiscard]] QString providerSettingsFailureName(ProviderSettingsFailure failure);
// The text key; the texts live only in the translation files.
[[nodiscard]] QString providerSettingsFailureMessageKey(ProviderSettingsFailure failure);

class ProviderSettingsException final : public std::runtime_error {
 public:
  explicit ProviderSettingsException(ProviderSettingsFailure failure);
  [[nodiscard]] ProviderSettingsFailure failure() const { return failure_; }

 private:
  ProviderSettingsFailure failure_;
};

// The trace as it may be logged: file-URL directories replaced by "file:///<local>/", at most
// 24 lines.
[[nodiscard]] QString shortenProviderSettingsTrace(const QString& trace);
// Logs "AI Provider 操作失败: failure=<name>, errorType=<type>"; never the error's own message.
void reportProviderSettingsFailure(ProviderSettingsFailure failure, const std::exception_ptr& error,
                                   const QString& trace = {});

struct ProviderListState final {
  bool isLoading = false;
  QList<ProviderDetail> providers;
  std::optional<ProviderSettingsFailure> failure;

  bool operator==(const ProviderListState&) const = default;

  struct Changes {
    std::optional<bool> isLoading;
    std::optional<QList<ProviderDetail>> providers;
    std::optional<ProviderSettingsFailure> failure;
    bool clearFailure = false;
  };
  [[nodiscard]] ProviderListState copyWith(Changes changes) const;

  // Capability to providers, each list in the order of `providers`; keys in order of first use.
  [[nodiscard]] std::vector<std::pair<ProviderCapability, QList<ProviderDetail>>> grouped() const;
};

// The arguments pass through to the gateway unchanged. The state is the list as the store shows
// it: the user's switches while they are written, else the list as the node agent last gave it.
class ProviderSettingsNotifier final
    : public core::state::RecordStore<QList<ProviderDetail>, ProviderListState> {
 public:
  // Never throws; the outcome is in the state.
  QCoro::Task<void> refresh();
  // One provider's switch, on the list as read and after the switches before it. None once the
  // node agent holds it (or a later switch speaks for it); else the key of the text that says why
  // it was not kept: a validation it must pass first, or the failure of the write or of the read
  // it needed.
  QCoro::Task<std::optional<QString>> setProviderActive(QString providerId, bool active);
  // Throw ProviderSettingsException; an accepted result returns only after the list reloaded,
  // a refused validation returns at once without a reload.
  QCoro::Task<ProviderMutationResult> addProvider(ProviderAddition addition);
  QCoro::Task<ProviderMutationResult> updateProvider(ProviderUpdate update);
  QCoro::Task<std::optional<ProviderSettingsFailure>> removeProvider(QString providerId);
  // Applies the report in place; the list is not read again.
  QCoro::Task<ProviderValidationReport> testProvider(QString providerId);
  void applyValidationReport(const QString& providerId, const ProviderValidationReport& report);

 protected:
  QCoro::Task<QList<ProviderDetail>> readRecord() override;
  // Sends is_active of each provider switched, then reads the list; a switch the node agent refused
  // for its validation carries the report it answered.
  QCoro::Task<QList<ProviderDetail>> writeRecord(QList<ProviderDetail> providers) override;
  // Every switch the user set is what the answer holds; a provider switched elsewhere is no refusal.
  [[nodiscard]] bool holdsChanges(const QList<ProviderDetail>& basis, const QList<ProviderDetail>& asked,
                                  const QList<ProviderDetail>& answer) const override;
  [[nodiscard]] bool readsAfterFailedWrite() const override { return true; }
  // Watches its gateway, so that the store lives where a scope gives its own.
  [[nodiscard]] std::optional<QString> recordScope() override;
  [[nodiscard]] ProviderListState present(const core::state::RecordState<QList<ProviderDetail>>& record) const override;

 private:
  void invalidateSharedViews();
  [[nodiscard]] ProviderGateway* gateway();
};

using DefaultModels = std::map<ProviderCapability, QString>;

class DefaultModelsNotifier final : public core::state::Notifier<DefaultModels> {
 public:
  DefaultModels build() override;
  // A failed load empties the map, so defaults known before are no longer shown.
  QCoro::Task<void> load();
  QCoro::Task<std::optional<ProviderSettingsFailure>> setDefault(ProviderCapability capability, QString providerId);

 private:
  ProviderGateway* gateway_ = nullptr;
};

extern const core::state::NotifierProvider<ProviderSettingsNotifier> providerSettingsProvider;
extern const core::state::NotifierProvider<DefaultModelsNotifier> defaultModelsProvider;

}  // namespace features::agent
