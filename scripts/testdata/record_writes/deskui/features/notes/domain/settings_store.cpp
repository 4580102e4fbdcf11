/*
 * Two stores share one settings gateway: one handles the whole Settings record, the other a single
 * note's pin. Each writeRecord looks up the gateway first and passes it to a free coroutine, which
 * needs nothing from the store after suspending.
 */
#include "features/notes/domain/settings_store.h"

namespace features::notes {

namespace {

QCoro::Task<Settings> writeSettings(SettingsGateway* gateway, Settings settings) {
  co_return co_await gateway->storeSettings(std::move(settings));
}

QCoro::Task<bool> writePin(SettingsGateway* gateway, QString noteId, bool pinned) {
  // setPinned returns no value, so the requested pin becomes the record once the call succeeds.
  co_await gateway->setPinned(noteId, pinned);
  co_return pinned;
}

}  // namespace

QCoro::Task<Settings> SettingsStore::readRecord() { return ref().read(settingsGatewayProvider)->readSettings(); }

QCoro::Task<Settings> SettingsStore::writeRecord(Settings settings) {
  return writeSettings(ref().read(settingsGatewayProvider), std::move(settings));
}

QCoro::Task<bool> PinStore::readRecord() { return ref().read(settingsGatewayProvider)->readPinned(noteId_); }

QCoro::Task<bool> PinStore::writeRecord(bool pinned) { return writePin(ref().read(settingsGatewayProvider), noteId_, pinned); }

}  // namespace features::notes
