/*
 * Reads and writes two on/off switches that are stored as strings in the node agent's user
 * settings. A provider reads each switch, and a write goes through the store of the same key and
 * then invalidates that provider. Controls combine both sources, the store's value first and the
 * provider's reading otherwise.
 */
#include "features/settings/domain/developer_settings.h"

namespace features::settings {

namespace {

QCoro::Task<bool> readSwitch(core::state::Ref& ref, const char* key) {
  co_return switchValueOn(co_await core::services::readUserSetting(ref, QString::fromLatin1(key)));
}

}  // namespace

bool switchValueOn(const std::optional<QString>& stored) { return stored && *stored == QLatin1String("true"); }

// An error wins over a kept value: a switch last read as true whose re-read failed counts as off
// here, while switchReading calls it unreadable once loading has ended.
bool switchOn(const core::state::AsyncValue<bool>& value) {
  return !value.hasError() && value.hasValue() && value.valueOrNone().value_or(false);
}

SwitchReading switchReading(const core::state::AsyncValue<bool>& value) {
  // A retry after a failure shows as loading, not as unreadable, even if an older value is kept. A
  // plain re-read with a kept value falls through and goes on showing on or off.
  if (value.isLoading() && (!value.hasValue() || value.hasError())) return SwitchReading::loading;
  if (value.hasError()) return SwitchReading::unreadable;
  if (!value.hasValue()) return SwitchReading::loading;
  return value.valueOrNone().value_or(false) ? SwitchReading::on : SwitchReading::off;
}

SwitchReading switchReading(const core::state::AsyncValue<bool>& value,
                            const core::state::RecordState<std::optional<QString>>& store) {
  const SwitchReading read = switchReading(value);
  // The failed read is tested before the store, so a value the store still shows cannot hide it.
  if (read == SwitchReading::unreadable || !store.shown()) return read;
  return switchValueOn(*store.shown()) ? SwitchReading::on : SwitchReading::off;
}

const core::state::NotifierProvider<core::services::UserSettingStore>& switchStoreProvider(const char* key) {
  return core::services::userSettingStoreProvider(QString::fromLatin1(key));
}

const core::state::FutureProvider<bool> experimentalFeaturesProvider(
    [](core::state::Ref& ref) { return readSwitch(ref, kExperimentalFeaturesKey); },
    {.name = "experimentalFeaturesProvider"});

const core::state::FutureProvider<bool> developerModeProvider(
    [](core::state::Ref& ref) { return readSwitch(ref, kDeveloperModeKey); }, {.name = "developerModeProvider"});

QCoro::Task<bool> DeveloperSettingsActions::write(const char* key, bool enabled,
                                                  const core::state::FutureProvider<bool>& reader) {
  // The copy lives in the coroutine's frame, so nothing after the co_await touches this object,
  // which may be gone by then.
  auto ref = ref_;
  const QString value = enabled ? QStringLiteral("true") : QStringLiteral("false");
  auto task = ref.read(switchStoreProvider(key).notifier()).change([value](std::optional<QString>& held) { held = value; });
  const auto outcome = co_await std::move(task);
  ref.invalidate(reader);
  co_return outcome.saved();
}

QCoro::Task<bool> DeveloperSettingsActions::setExperimentalFeatures(bool enabled) {
  return write(kExperimentalFeaturesKey, enabled, experimentalFeaturesProvider);
}

QCoro::Task<bool> DeveloperSettingsActions::setDeveloperMode(bool enabled) {
  return write(kDeveloperModeKey, enabled, developerModeProvider);
}

}  // namespace features::settings

namespace features::settings {

// Bound as a reference, this is the same provider object under a second name, so an override of
// one holds for both.
const core::state::Provider<std::shared_ptr<UserPreferenceStore>>& userPreferenceStoreProvider =
    core::services::userSettingsAccessProvider;

const core::state::Provider<std::shared_ptr<DeveloperSettingsActions>> developerSettingsActionsProvider(
    [](core::state::Ref& ref) { return std::make_shared<DeveloperSettingsActions>(ref); },
    {.name = "developerSettingsActionsProvider"});

}  // namespace features::settings
