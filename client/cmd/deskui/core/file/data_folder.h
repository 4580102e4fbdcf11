#pragma once

// Where App keeps its files. Plain Qt Core, so that the program can find its data folder before
// the rest of App is loaded.

#include <QString>

#include <optional>

namespace core::file {

inline constexpr auto kBundleIdentifier = "com.vantrel.corvane";

// HOME, else USERPROFILE, else UserProfile (an empty variable counts as missing).
[[nodiscard]] std::optional<QString> homeFolder();
// The container data folder under the home folder (HOME/Library/Containers/<bundle id>/Data), or
// the home folder itself when it already is that folder (inside the application sandbox).
[[nodiscard]] std::optional<QString> dataFolder();
// Where a person's own files are: the documents folder when there is one, else the home folder
// (none without either). File pickers without a start folder open here.
[[nodiscard]] std::optional<QString> userFilesFolder();

}  // namespace core::file
