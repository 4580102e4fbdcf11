/*
 * Carries the voices of a project's roles between the pages and the gateway, as the record store
 * under RoleListStore asks for them. A pick enters at bindRoleVoice, which edits the store's
 * roles; writeRecord reduces the edited list to the roles whose voice differs from the stored one
 * and sends those one by one. holdsChanges and refusedRoleVoices then compare basis, asked and
 * answer by the same two rules, so the verdict on a write and the roles named as refused agree.
 */
#include "features/voice_production/presentation/providers/role_list_store.h"

#include "core/state/record_list.h"
#include "features/voice_production/domain/voice_production_gateway.h"

namespace features::voice_production {

namespace {

// Roles are matched by name and compared by voice alone, so a description changed elsewhere is
// neither sent nor taken for a refusal.
const auto roleName = [](const RoleInfo& role) { return role.role; };
const auto sameVoice = [](const RoleInfo& a, const RoleInfo& b) { return a.voiceId == b.voiceId; };

QCoro::Task<QList<RoleInfo>> readRoles(VoiceProductionGateway* gateway, QString projectId) {
  co_return co_await gateway->listRoles(std::move(projectId));
}

// The voice of each role the user set, one call each; the first failure ends the write (the
// roles are read back: some may have been taken).
QCoro::Task<QList<RoleInfo>> writeRoleVoices(VoiceProductionGateway* gateway, QString projectId, QList<RoleInfo> stored,
                                             QList<RoleInfo> picked) {
  QList<RoleInfo> taken = std::move(stored);
  for (const auto& role : picked) {
    RoleChanges changes{.voiceId = role.voiceId};
    // Awaited in turn: if narrator is taken and hero throws, narrator stays written at the node
    // agent while the list built here is lost with the exception.
    const RoleInfo saved = co_await gateway->upsertRole(projectId, role.role, std::move(changes));
    for (auto& held : taken) {
      if (held.role == role.role) held = saved;
    }
  }
  co_return taken;
}

}  // namespace

QList<RoleInfo> refusedRoleVoices(const core::state::RecordChange<QList<RoleInfo>>& change) {
  // Without all three lists there is nothing to compare, so an empty result does not prove that
  // the pick was kept.
  if (!change.basis || !change.asked || !change.stored) return {};
  return core::state::refusedItems(*change.basis, *change.asked, *change.stored, roleName, sameVoice);
}

std::optional<QString> RoleListStore::recordScope() {
  (void)ref().watch(voiceProductionGatewayProvider);
  return QString();
}

QCoro::Task<QList<RoleInfo>> RoleListStore::readRecord() {
  return readRoles(ref().read(voiceProductionGatewayProvider), projectId_);
}

QCoro::Task<QList<RoleInfo>> RoleListStore::writeRecord(QList<RoleInfo> roles) {
  // Compared with what is stored when this write starts: picks of narrator and hero queued behind
  // one of villain go without villain once that is answered.
  const auto stored = record().stored.value_or(QList<RoleInfo>{});
  auto picked = core::state::changedItems(stored, roles, roleName, sameVoice);
  return writeRoleVoices(ref().read(voiceProductionGatewayProvider), projectId_, stored, std::move(picked));
}

bool RoleListStore::holdsChanges(const QList<RoleInfo>& basis, const QList<RoleInfo>& asked,
                                 const QList<RoleInfo>& answer) const {
  return core::state::refusedItems(basis, asked, answer, roleName, sameVoice).isEmpty();
}

QCoro::Task<core::state::RecordChange<QList<RoleInfo>>> bindRoleVoice(core::state::ProviderContainer& container,
                                                                       QString projectId, QString roleName,
                                                                       QString voiceId) {
  // Here roleName is the parameter, which hides the lambda of that name above. A name no role has
  // leaves the list as it was.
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
