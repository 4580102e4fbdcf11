#include "features/account/identity/domain/profile_identity_gateway.h"

#include "core/async/event_loop.h"
#include "features/account/identity/domain/identity_failure.h"

namespace features::identity {

namespace {

IdentityFailure unavailable() { return IdentityFailure(IdentityFailureReason::profileUnavailable, QString()); }

class UnavailableIdentityGateway final : public ProfileIdentityGateway {
 public:
  QCoro::Task<ActiveSpaceSnapshot> loadSnapshot(core::services::ProfileIdentityScope) override {
    throw unavailable();
    co_return ActiveSpaceSnapshot{};
  }
  QCoro::Task<ActiveSpaceSnapshot> setActiveSpace(QString, qint64, QString, core::services::ProfileIdentityScope) override {
    throw unavailable();
    co_return ActiveSpaceSnapshot{};
  }
  QCoro::Task<PersonaSnapshot> getPersona(core::services::ProfileIdentityScope) override {
    throw unavailable();
    co_return PersonaSnapshot{};
  }
  QCoro::Task<PersonaSnapshot> updatePersona(core::services::ProfileIdentityScope, PersonaDraft, qint64, QString) override {
    throw unavailable();
    co_return PersonaSnapshot{};
  }
  core::async::Stream<PersonaSnapshot> watchPersona(const core::connection::StreamKey&,
                                                    core::services::ProfileIdentityScope, qint64) override {
    return core::async::Stream<PersonaSnapshot>([](core::async::StreamHandlers<PersonaSnapshot> handlers) {
      auto live = std::make_shared<bool>(true);
      core::async::post([live, onError = handlers.onError] {
        if (*live && onError) {
          onError(std::make_exception_ptr(unavailable()));
        }
      });
      return core::async::Subscription([live] { *live = false; });
    });
  }
};

}  // namespace

std::shared_ptr<ProfileIdentityGateway> unavailableProfileIdentityGateway() {
  static const auto gateway = std::make_shared<UnavailableIdentityGateway>();
  return gateway;
}

}  // namespace features::identity

namespace features::identity {

const core::state::Provider<std::shared_ptr<ProfileIdentityGateway>> profileIdentityGatewayProvider(
    [](core::state::Ref&) { return unavailableProfileIdentityGateway(); }, {.name = "profileIdentityGatewayProvider"});

}  // namespace features::identity
