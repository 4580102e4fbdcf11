#pragma once

// The two developer switches the node agent keeps in its per-user settings, the store the
// settings screens reach them through, and the actions that write them.

#include "core/services/settings_grpc_service.h"
#include "core/services/user_setting_store.h"
#include "core/state/state.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace features::settings {

inline constexpr auto kExperimentalFeaturesKey = "experimental_features_enabled";
inline constexpr auto kDeveloperModeKey = "developer_mode_enabled";

// The node agent's string settings: a failed read or write raises.
using UserPreferenceStore = core::services::UserSettingsAccess;

// On only for exactly "true": an absent key, "", "True" and "1" are all off.
[[nodiscard]] bool switchValueOn(const std::optional<QString>& stored);
// A reader's view of a switch provider: on only while it holds a value that is true (also while it
// re-reads and keeps the last value); loading without a value or failed is off. For what a switch
// shows only: a control that changes it reads switchReading.
[[nodiscard]] bool switchOn(const core::state::AsyncValue<bool>& value);

// What a switch control shows: the value read, that it is being read, or that it could not be
// read. A failed read is never "off": that is a value the node agent may not hold, and a tap on it
// would write the opposite of a value nobody read.
enum class SwitchReading { loading, off, on, unreadable };
[[nodiscard]] SwitchReading switchReading(const core::state::AsyncValue<bool>& value);
// What the switch control shows: the value of its store while it holds one (the user's while it
// is written, the stored one after), else what its provider read; a read that failed stays
// unreadable, so that a tap reads it again.
[[nodiscard]] SwitchReading switchReading(const core::state::AsyncValue<bool>& value,
                                          const core::state::RecordState<std::optional<QString>>& store);
// The store a switch of that key is written through.
[[nodiscard]] const core::state::NotifierProvider<core::services::UserSettingStore>& switchStoreProvider(const char* key);

// The process-wide settings wrapper unless a scope or a test gives its own.
extern const core::state::Provider<std::shared_ptr<UserPreferenceStore>>& userPreferenceStoreProvider;

extern const core::state::FutureProvider<bool> experimentalFeaturesProvider;
extern const core::state::FutureProvider<bool> developerModeProvider;

class DeveloperSettingsActions final {
 public:
  explicit DeveloperSettingsActions(core::state::Ref ref) : ref_(std::move(ref)) {}

  // Writes "true" or "false" through the switch's store and re-reads the switch whatever the
  // write answered, so that every reader shows what the node agent holds now. Answers whether the
  // node agent holds the value.
  QCoro::Task<bool> setExperimentalFeatures(bool enabled);
  QCoro::Task<bool> setDeveloperMode(bool enabled);

 private:
  QCoro::Task<bool> write(const char* key, bool enabled, const core::state::FutureProvider<bool>& reader);

  core::state::Ref ref_;
};

extern const core::state::Provider<std::shared_ptr<DeveloperSettingsActions>> developerSettingsActionsProvider;

}  // namespace features::settings
