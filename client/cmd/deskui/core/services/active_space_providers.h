#pragma once

// Shared answers about the node agent's live system figures and the spaces it reports, plus
// the folder chosen for saving synthesised speech.

#include "core/services/profile_identity_scope.h"
#include "core/services/system_info_models.h"
#include "core/state/state.h"

#include <QList>
#include <QString>

#include <optional>

namespace core::services {

// The live system figures, opened on first read and kept for the whole process; after the
// stream ends its last value stays.
extern const core::state::StreamProvider<SystemInfo> systemInfoStreamProvider;

// The spaces of the figures when they belong to the profile and its runtime is "ready"; empty
// without a profile, without figures yet, or for another profile's figures.
[[nodiscard]] QList<WorkspaceItem> workspacesForProfile(const std::optional<QString>& profileId,
                                                        const core::state::AsyncValue<SystemInfo>& info);

// The spaces the node agent reports for the current profile scope.
extern const core::state::Provider<QList<WorkspaceItem>> workspaceListProvider;

// Chosen from a folder picker by the speech synthesis page; none at start and never persisted.
extern const core::state::StateProvider<std::optional<QString>> ttsSaveDirectoryProvider;

// Where synthesised speech is written: the chosen folder, or the system's temporary folder when
// none or an empty one was chosen.
[[nodiscard]] QString ttsOutputDirectory(const std::optional<QString>& chosen);

}  // namespace core::services
