/*
 * Reads and writes settings with one unary call per method, each under its own full path constant.
 */
#include "features/notes/data/settings_grpc_service.h"

namespace features::notes {

namespace {
constexpr auto kGetSettings = "/acme.notes.SettingsService/GetSettings";
constexpr auto kSetSettings = "/acme.notes.SettingsService/SetSettings";
constexpr auto kSetPinned = "/acme.notes.SettingsService/SetPinned";
}  // namespace

QCoro::Task<Settings> SettingsGrpcService::readSettings() {
  co_return settingsOf(co_await unary(kGetSettings, GetSettingsRequest{}));
}

// The result is decoded from the service's answer, not copied from the argument, so callers should
// go on with the returned settings.
QCoro::Task<Settings> SettingsGrpcService::storeSettings(Settings settings) {
  co_return settingsOf(co_await unary(kSetSettings, requestOf(settings)));
}

QCoro::Task<void> SettingsGrpcService::setPinned(QString noteId, bool pinned) {
  co_await unary(kSetPinned, pinnedRequest(noteId, pinned));
}

}  // namespace features::notes
