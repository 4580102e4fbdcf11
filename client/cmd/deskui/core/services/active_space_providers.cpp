#include "core/services/active_space_providers.h"

#include "core/services/system_info_grpc_service.h"
#include "core/state/session.h"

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

namespace core::services {

const core::state::StreamProvider<SystemInfo> systemInfoStreamProvider(
    [](core::state::Ref&) {
      return SystemInfoGrpcService::instance().watchSystemInfo();
    },
    // Signed out it follows nothing; a sign-in (a new session) opens a new watch, which also
    // brings back one the node agent held on a refusal of the last session.
    {.name = "systemInfoStreamProvider", .sessionScoped = true});

const core::state::Provider<QList<WorkspaceItem>> workspaceListProvider(
    [](core::state::Ref& ref) {
      const auto scope = ref.watch(profileIdentityScopeProvider);
      if (!scope) {
        return QList<WorkspaceItem>();
      }
      return workspacesForProfile(scope->profileId, ref.watch(systemInfoStreamProvider));
    },
    {.name = "workspaceListProvider"});

const core::state::StateProvider<std::optional<QString>> ttsSaveDirectoryProvider(
    [](core::state::Ref&) { return std::optional<QString>(); }, {.name = "ttsSaveDirectoryProvider"});

}  // namespace core::services
