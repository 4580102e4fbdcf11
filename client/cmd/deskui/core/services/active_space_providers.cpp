#include "core/services/active_space_providers.h"

#include <QDir>

namespace core::services {

namespace {
const QString kProfileReady = QStringLiteral("ready");
}  // namespace

QList<WorkspaceItem> workspacesForProfile(const std::optional<QString>& profileId,
                                          const core::state::AsyncValue<SystemInfo>& info) {
  if (!profileId) {
    return {};
  }
  const auto value = info.valueOrNone();
  if (!value || value->activeProfileId != *profileId || value->profileRuntimeState != kProfileReady) {
    return {};
  }
  return value->workspaces;
}

QString ttsOutputDirectory(const std::optional<QString>& chosen) {
  if (!chosen || chosen->isEmpty()) {
    return QDir::tempPath();
  }
  return *chosen;
}

}  // namespace core::services
