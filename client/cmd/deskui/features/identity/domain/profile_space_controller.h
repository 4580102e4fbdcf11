#pragma once

#include "features/identity/domain/identity_failure.h"
#include "core/services/profile_identity_scope.h"
#include "features/identity/domain/profile_space_gateway.h"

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

inline const core::state::Family<core::state::NotifierProvider<ProfileSpaceController>, core::services::ProfileIdentityScope>
    profileSpaceProvider({.name = "profileSpaceProvider"});

// The active space of the current scope's controller; the snapshot's own scope is not compared,
// so a space read under an older generation still names the space.
inline const core::state::Provider<QString> activeSpaceIdProvider(
    [](core::state::Ref& ref) {
      const auto scope = ref.watch(core::services::profileIdentityScopeProvider);
      if (!scope) {
        return QString();
      }
      const auto state = ref.watch(profileSpaceProvider(*scope));
      return state.snapshot ? state.snapshot->activeSpaceId : QString();
    },
    {.name = "activeSpaceIdProvider"});

// The revision to expect when changing the space: only a snapshot read under the current scope
// counts, since an older generation's revision would be refused by the agent.
inline const core::state::Provider<qint64> activeSpaceRevisionProvider(
    [](core::state::Ref& ref) -> qint64 {
      const auto scope = ref.watch(core::services::profileIdentityScopeProvider);
      if (!scope) {
        return 0;
      }
      const auto state = ref.watch(profileSpaceProvider(*scope));
      return state.snapshot && state.snapshot->scope == *scope ? state.snapshot->revision : 0;
    },
    {.name = "activeSpaceRevisionProvider"});

}  // namespace features::identity
