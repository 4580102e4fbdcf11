#include "features/voice_production/presentation/providers/role_list_store.h"

#include "features/voice_production/domain/voice_production_gateway.h"

namespace features::voice_production {

namespace {

const RoleInfo* roleNamed(const QList<RoleInfo>& roles, const QString& name) {
  for (const auto& role : roles) {
    if (role.role == name) return &role;
  }
  return nullptr;
}

QCoro::Task<QList<RoleInfo>> readRoles(VoiceProductionGateway* gateway, QString projectId) {
  co_return co_await gateway->listRoles(std::move(projectId));
}

QCoro::Task<QList<RoleInfo>> writeRoleVoices(VoiceProductionGateway* gateway, QString projectId,
                                             QList<RoleInfo> stored, QList<RoleInfo> asked) {
  QList<RoleInfo> taken = stored;
  bool any = false;
  for (const auto& role : asked) {
    const RoleInfo* before = roleNamed(stored, role.role);
    if (before == nullptr || before->voiceId == role.voiceId) continue;
    RoleInfo saved;
    try {
      saved = co_await gateway->upsertRole(projectId, role.role, {.voiceId = role.voiceId});
    } catch (...) {
      if (!any) throw;
      co_return taken;
    }
    any = true;
    for (auto& held : taken) {
      if (held.role == role.role) held = saved;
    }
  }
  co_return taken;
}

}  // namespace

std::optional<QString> RoleListStore::recordScope() {
  (void)ref().watch(voiceProductionGatewayProvider);
  return QString();
}

QCoro::Task<QList<RoleInfo>> RoleListStore::readRecord() {
  return readRoles(ref().read(voiceProductionGatewayProvider), projectId_);
}

QCoro::Task<QList<RoleInfo>> RoleListStore::writeRecord(QList<RoleInfo> roles) {
  return writeRoleVoices(ref().read(voiceProductionGatewayProvider), projectId_,
                         record().stored.value_or(QList<RoleInfo>{}), std::move(roles));
}

bool RoleListStore::holds(const QList<RoleInfo>& asked, const QList<RoleInfo>& answer) const {
  for (const auto& role : asked) {
    const RoleInfo* now = roleNamed(answer, role.role);
    if (now != nullptr && now->voiceId != role.voiceId) return false;
  }
  return true;
}

QCoro::Task<core::state::RecordChange<QList<RoleInfo>>> bindRoleVoice(core::state::ProviderContainer& container,
                                                                       QString projectId, QString roleName,
                                                                       QString voiceId) {
  return container.read(roleListStoreProvider(projectId).notifier()).change([roleName, voiceId](QList<RoleInfo>& roles) {
    for (auto& role : roles) {
      if (role.role == roleName) role.voiceId = voiceId;
    }
  });
}

QList<RoleInfo> shownRoles(const core::state::RecordState<QList<RoleInfo>>& store, const QList<RoleInfo>& listed) {
  return store.shown().value_or(listed);
}

}  // namespace features::voice_production

namespace features::voice_production {

const core::state::Family<core::state::NotifierProvider<RoleListStore>, QString> roleListStoreProvider(
    {.name = "roleListStoreProvider"});

}  // namespace features::voice_production
