#pragma once

// The roles of a project as the node agent holds them, one store per project id
// (core/state/record_store.h), shared by every page that binds a role's voice. What the role list
// reads is offered to it, so that a voice is picked on the roles as read and a read that started
// before the pick's answer never lands over it.

#include "core/state/record_store.h"
#include "core/state/state.h"
#include "features/voice_production/domain/models/voice_production_models.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace features::voice_production {

// A change sends the voice id of each role whose voice the user set, on the roles as last
// answered, and no other field and no other role. A pick that fails (after others were taken, or
// with its answer lost past its deadline) reads the roles back: the store shows what the node
// agent holds, and a pick it holds is saved.
class RoleListStore final : public core::state::RecordStore<QList<RoleInfo>> {
 public:
  explicit RoleListStore(QString projectId) : projectId_(std::move(projectId)) {}

 protected:
  QCoro::Task<QList<RoleInfo>> readRecord() override;
  QCoro::Task<QList<RoleInfo>> writeRecord(QList<RoleInfo> roles) override;
  // Each voice the user set is what the answer holds; the other roles and fields are the node agent's.
  [[nodiscard]] bool holdsChanges(const QList<RoleInfo>& basis, const QList<RoleInfo>& asked,
                                  const QList<RoleInfo>& answer) const override;
  [[nodiscard]] bool readsAfterFailedWrite() const override { return true; }
  // Watches its gateway, so that the store lives where a scope gives its own.
  [[nodiscard]] std::optional<QString> recordScope() override;

 private:
  QString projectId_;
};

extern const core::state::Family<core::state::NotifierProvider<RoleListStore>, QString> roleListStoreProvider;

// The voice chosen for the role of that name, on the roles as the store holds them.
[[nodiscard]] QCoro::Task<core::state::RecordChange<QList<RoleInfo>>> bindRoleVoice(
    core::state::ProviderContainer& container, QString projectId, QString roleName, QString voiceId);

// The roles whose voice a change set that the node agent does not hold (read back after a failure).
[[nodiscard]] QList<RoleInfo> refusedRoleVoices(const core::state::RecordChange<QList<RoleInfo>>& change);

// The roles a page shows: the store's (the picks on their way included) once it holds them, else
// those listed.
[[nodiscard]] QList<RoleInfo> shownRoles(const core::state::RecordState<QList<RoleInfo>>& store,
                                         const QList<RoleInfo>& listed);

}  // namespace features::voice_production
