#pragma once

// The node agent's user settings as App writes them: one store per key (core/state/record_store.h),
// shared by every page that shows the setting, so that a write goes after the ones before it and a
// read that started before a write's answer never lands over it.

#include "core/services/settings_grpc_service.h"
#include "core/state/record_store.h"
#include "core/state/state.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace core::services {

// The process-wide settings wrapper unless a scope or a test gives its own.
extern const state::Provider<std::shared_ptr<UserSettingsAccess>> userSettingsAccessProvider;

// The text the node agent keeps under one key; none while it keeps none. A write sends the value
// the user set; one that failed may still have been stored past its deadline, so the setting is
// read again after it.
class UserSettingStore final : public state::RecordStore<std::optional<QString>> {
 public:
  explicit UserSettingStore(QString key) : key_(std::move(key)) {}

 protected:
  QCoro::Task<std::optional<QString>> readRecord() override;
  QCoro::Task<std::optional<QString>> writeRecord(std::optional<QString> value) override;
  [[nodiscard]] bool readsAfterFailedWrite() const override { return true; }
  // Watches the settings wrapper, so that the store lives where a scope gives its own.
  [[nodiscard]] std::optional<QString> recordScope() override;

 private:
  QString key_;
};

extern const state::Family<state::NotifierProvider<UserSettingStore>, QString> userSettingStoreProvider;

// The setting read for a provider that shows it: what the read brings is offered to the key's
// store too, which builds its next write on it. Raises the failure of the read.
QCoro::Task<std::optional<QString>> readUserSetting(state::Ref& ref, QString key);

// The value a page shows: what the store shows (the user's while it is written), else what the
// page's provider read, else none.
[[nodiscard]] std::optional<QString> shownUserSetting(const state::RecordState<std::optional<QString>>& store,
                                                      const std::optional<QString>& read);

}  // namespace core::services
