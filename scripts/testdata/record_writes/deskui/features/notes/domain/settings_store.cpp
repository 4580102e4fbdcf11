#include "features/notes/domain/settings_store.h"

namespace features::notes {

namespace {

QCoro::Task<Settings> writeSettings(SettingsGateway* gateway, Settings settings) {
  co_return co_await gateway->storeSettings(std::move(settings));
}

}  // namespace

QCoro::Task<Settings> SettingsStore::readRecord() { return ref().read(settingsGatewayProvider)->readSettings(); }

QCoro::Task<Settings> SettingsStore::writeRecord(Settings settings) {
  return writeSettings(ref().read(settingsGatewayProvider), std::move(settings));
}

}  // namespace features::notes
