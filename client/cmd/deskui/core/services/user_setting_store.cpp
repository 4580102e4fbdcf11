/*
 * Ties one settings key to the record store and to the providers of the pages that show it. Reads
 * and writes from either side go through the UserSettingsAccess that userSettingsAccessProvider
 * gives. A page's read also offers its result to the key's store, under a ticket drawn before the
 * call goes out, and shownUserSetting then prefers what the store shows over what the page read.
 */
#include "core/services/user_setting_store.h"

#include <stdexcept>

namespace core::services {

namespace {

// Takes access and key by value, so the coroutine frame holds its own copies and does not touch
// the store after a suspension.
QCoro::Task<std::optional<QString>> readSetting(std::shared_ptr<UserSettingsAccess> access, QString key) {
  co_return co_await access->getSetting(std::move(key));
}

QCoro::Task<std::optional<QString>> writeSetting(std::shared_ptr<UserSettingsAccess> access, QString key,
                                                 std::optional<QString> value) {
  // The node agent removes no setting: a change always sets one.
  if (!value) throw std::logic_error("a user setting is written with a value");
  co_await access->storeSetting(std::move(key), *value);
  // The answer is the value as sent; nothing is read back here.
  co_return value;
}

}  // namespace

QCoro::Task<std::optional<QString>> UserSettingStore::readRecord() {
  return readSetting(ref().read(userSettingsAccessProvider), key_);
}

QCoro::Task<std::optional<QString>> UserSettingStore::writeRecord(std::optional<QString> value) {
  return writeSetting(ref().read(userSettingsAccessProvider), key_, std::move(value));
}

std::optional<QString> UserSettingStore::recordScope() {
  (void)ref().watch(userSettingsAccessProvider);
  return QString();
}

QCoro::Task<std::optional<QString>> readUserSetting(state::Ref& ref, QString key) {
  const auto access = ref.watch(userSettingsAccessProvider);
  // Drawn before the co_await, so the ticket ranks the read by its start. Drawn afterwards, a read
  // overtaken by a write would pass for the newer one.
  const state::RecordTicket ticket = state::nextRecordTicket();
  auto value = co_await access->getSetting(key);
  ref.read(userSettingStoreProvider(key).notifier()).offer(ticket, value);
  co_return value;
}

std::optional<QString> shownUserSetting(const state::RecordState<std::optional<QString>>& store,
                                        const std::optional<QString>& read) {
  // The outer optional says whether the store shows anything. When it shows "no value kept", that
  // empty inner optional is returned and read is not consulted.
  if (const auto& shown = store.shown()) return *shown;
  return read;
}

}  // namespace core::services

namespace core::services {

const state::Provider<std::shared_ptr<UserSettingsAccess>> userSettingsAccessProvider(
    [](state::Ref&) {
      // The wrapper lives for the whole run; the pointer does not own it.
      return std::shared_ptr<UserSettingsAccess>(std::shared_ptr<void>(), &SettingsGrpcService::instance());
    },
    {.name = "userSettingsAccessProvider"});

const state::Family<state::NotifierProvider<UserSettingStore>, QString> userSettingStoreProvider(
    {.name = "userSettingStoreProvider"});

}  // namespace core::services
