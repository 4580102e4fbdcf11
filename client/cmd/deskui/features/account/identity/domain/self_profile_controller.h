#pragma once

#include "core/services/profile_identity_scope.h"
#include "core/state/state.h"
#include "features/account/identity/domain/self_profile.h"

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>

namespace features::identity {

// The node agent's self profile of a profile scope; answers are checked against the scope.
class UserSelfProfileGateway {
 public:
  virtual ~UserSelfProfileGateway() = default;
  virtual QCoro::Task<UserSelfProfileSnapshot> get(core::services::ProfileIdentityScope scope) = 0;
  // Normalises and checks the draft first: an invalid one fails with invalidArgument unsent.
  virtual QCoro::Task<UserSelfProfileSnapshot> update(UserSelfProfileDraft draft, qint64 expectedRevision,
                                                      QString requestId, core::services::ProfileIdentityScope scope) = 0;
};

// Fails every call with profileUnavailable until App wires in the agent's service.
[[nodiscard]] std::shared_ptr<UserSelfProfileGateway> unavailableUserSelfProfileGateway();

extern const core::state::Provider<std::shared_ptr<UserSelfProfileGateway>> userSelfProfileGatewayProvider;

enum class SelfProfilePhase { loading, ready, saving, failed, conflict };

struct SelfProfileState {
  SelfProfilePhase phase = SelfProfilePhase::loading;
  std::optional<UserSelfProfileSnapshot> snapshot;
  std::exception_ptr error;

  friend bool operator==(const SelfProfileState&, const SelfProfileState&) = default;
};

// The self profile of one scope: loaded once per reload and saved against its revision.
class UserSelfProfileController final : public core::state::Notifier<SelfProfileState> {
 public:
  explicit UserSelfProfileController(core::services::ProfileIdentityScope scope) : scope_(std::move(scope)) {}

  SelfProfileState build() override;
  QCoro::Task<void> reload();
  // True when stored; never throws, failures go into the state.
  QCoro::Task<bool> save(UserSelfProfileDraft draft);

 private:
  [[nodiscard]] bool isCurrent();

  core::services::ProfileIdentityScope scope_;
  quint64 requestGeneration_ = 0;
};

extern const core::state::Family<core::state::NotifierProvider<UserSelfProfileController>,
                                 core::services::ProfileIdentityScope>
    userSelfProfileProvider;

}  // namespace features::identity
