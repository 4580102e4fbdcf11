#pragma once

// The native pickers of the network settings, behind a provider so that tests and renders can
// answer for the user.

#include "core/state/state.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace features::settings {

struct NetworkSettingsPickers final {
  // One folder, or none when cancelled.
  std::function<std::optional<QString>(QWidget* parent, const QString& title)> pickFolder;
  // A path to save to, or none when cancelled; suggested is the proposed file name.
  std::function<std::optional<QString>(QWidget* parent, const QString& title, const QString& suggested,
                                       const QString& extension)>
      pickSaveFile;
};

[[nodiscard]] NetworkSettingsPickers nativeNetworkSettingsPickers();

extern const core::state::Provider<NetworkSettingsPickers> networkSettingsPickersProvider;

}  // namespace features::settings
