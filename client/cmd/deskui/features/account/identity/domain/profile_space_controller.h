#pragma once

#include "core/services/profile_identity_scope.h"
#include "features/account/identity/domain/identity_failure.h"
#include "features/account/identity/domain/profile_space_gateway.h"

#include <QCoroTask>

#include <exception>
#include <optional>

namespace features::identity {

struct ProfileSpaceState {
  bool loading = false;
  bool switching = false;
  std::optional<ActiveSpaceSnapshot> snapshot;
  // The failure as it was thrown: an IdentityFailure of the agent's answer or of its checks, a
  // GrpcPublicFailure of the transport, or the connector's state error. Only an IdentityFailure
  // says anything about the space itself.
  std::exception_ptr error;

  friend bool operator==(const ProfileSpaceState&, const ProfileSpaceState&) = default;
};

// The active space of one profile scope: loads it from the node agent and switches it.
class ProfileSpaceController final : public core::state::Notifier<ProfileSpaceState> {
 public:
  explicit ProfileSpaceController(core::services::ProfileIdentityScope scope) : scope_(std::move(scope)) {}

  ProfileSpaceState build() override;

  // Switches the active space; raises IdentityFailure (profileUnavailable when this scope is no
  // longer current, nothing is loaded or a switch is running; profileGenerationMismatch when the
  // scope changed during the switch). A failure restores the previous snapshot with the error.
  QCoro::Task<ActiveSpaceSnapshot> setSpace(QString spaceId);

  [[nodiscard]] const core::services::ProfileIdentityScope& scope() const { return scope_; }

 private:
  QCoro::Task<void> load();
  [[nodiscard]] bool scopeIsCurrent();

  core::services::ProfileIdentityScope scope_;
};

extern const core::state::Family<core::state::NotifierProvider<ProfileSpaceController>,
                                 core::services::ProfileIdentityScope>
    profileSpaceProvider;

// The active space of the current scope's controller; the snapshot's own scope is not compared,
// so a space read under an older generation still names the space.
extern const core::state::Provider<QString> activeSpaceIdProvider;

// The revision to expect when changing the space: only a snapshot read under the current scope
// counts, since an older generation's revision would be refused by the agent.
extern const core::state::Provider<qint64> activeSpaceRevisionProvider;

}  // namespace features::identity
