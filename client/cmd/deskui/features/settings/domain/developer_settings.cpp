#include "features/settings/domain/developer_settings.h"

namespace features::settings {

namespace {

QCoro::Task<bool> readSwitch(core::state::Ref& ref, const char* key) {
  const auto store = ref.watch(userPreferenceStoreProvider);
  co_return switchValueOn(co_await store->getSetting(QString::fromLatin1(key)));
}

}  // namespace

bool switchValueOn(const std::optional<QString>& stored) { return stored && *stored == QLatin1String("true"); }

bool switchOn(const core::state::AsyncValue<bool>& value) {
  return !value.hasError() && value.hasValue() && value.valueOrNone().value_or(false);
}

SwitchReading switchReading(const core::state::AsyncValue<bool>& value) {
  if (value.isLoading() && (!value.hasValue() || value.hasError())) return SwitchReading::loading;
  if (value.hasError()) return SwitchReading::unreadable;
  if (!value.hasValue()) return SwitchReading::loading;
  return value.valueOrNone().value_or(false) ? SwitchReading::on : SwitchReading::off;
}

const core::state::FutureProvider<bool> experimentalFeaturesProvider(
    [](core::state::Ref& ref) { return readSwitch(ref, kExperimentalFeaturesKey); },
    {.name = "experimentalFeaturesProvider"});

const core::state::FutureProvider<bool> developerModeProvider(
    [](core::state::Ref& ref) { return readSwitch(ref, kDeveloperModeKey); }, {.name = "developerModeProvider"});

QCoro::Task<bool> DeveloperSettingsActions::write(const char* key, bool enabled,
                                                  const core::state::FutureProvider<bool>& reader) {
  auto ref = ref_;
  const auto store = ref.read(userPreferenceStoreProvider);
  const bool stored = co_await store->setSetting(QString::fromLatin1(key),
                                                 enabled ? QStringLiteral("true") : QStringLiteral("false"));
  ref.invalidate(reader);
  co_return stored;
}

QCoro::Task<bool> DeveloperSettingsActions::setExperimentalFeatures(bool enabled) {
  return write(kExperimentalFeaturesKey, enabled, experimentalFeaturesProvider);
}

QCoro::Task<bool> DeveloperSettingsActions::setDeveloperMode(bool enabled) {
  return write(kDeveloperModeKey, enabled, developerModeProvider);
}

}  // namespace features::settings

namespace features::settings {

const core::state::Provider<std::shared_ptr<UserPreferenceStore>> userPreferenceStoreProvider(
    [](core::state::Ref&) {
      // The wrapper lives for the whole run; the pointer does not own it.
      return std::shared_ptr<UserPreferenceStore>(std::shared_ptr<void>(),
                                                  &core::services::SettingsGrpcService::instance());
    },
    {.name = "userPreferenceStoreProvider"});

const core::state::Provider<std::shared_ptr<DeveloperSettingsActions>> developerSettingsActionsProvider(
    [](core::state::Ref& ref) { return std::make_shared<DeveloperSettingsActions>(ref); },
    {.name = "developerSettingsActionsProvider"});

}  // namespace features::settings
