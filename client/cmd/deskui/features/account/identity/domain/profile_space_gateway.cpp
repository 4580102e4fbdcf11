/*
 * Supplies the default gateway for a profile's spaces: one shared, stateless object whose two
 * calls both fail with spaceUnavailable. The provider hands out that object unless it is
 * overridden.
 */
#include "features/account/identity/domain/profile_space_gateway.h"

#include "features/account/identity/domain/identity_failure.h"

namespace features::identity {

namespace {

class UnavailableGateway final : public ProfileSpaceGateway {
 public:
  QCoro::Task<ActiveSpaceSnapshot> loadSnapshot(core::services::ProfileIdentityScope) override {
    throw IdentityFailure(IdentityFailureReason::spaceUnavailable, QStringLiteral("Spaces are not available."));
    // Never reached, but the co_return makes this function a coroutine, so the exception is stored
    // in the task and appears when it is awaited. Without it the plain call itself would throw.
    co_return ActiveSpaceSnapshot{};
  }
  QCoro::Task<ActiveSpaceSnapshot> setActiveSpace(QString, qint64, QString, core::services::ProfileIdentityScope) override {
    throw IdentityFailure(IdentityFailureReason::spaceUnavailable, QStringLiteral("Spaces are not available."));
    co_return ActiveSpaceSnapshot{};
  }
};

}  // namespace

std::shared_ptr<ProfileSpaceGateway> unavailableProfileSpaceGateway() {
  static const auto gateway = std::make_shared<UnavailableGateway>();
  return gateway;
}

}  // namespace features::identity

namespace features::identity {

const core::state::Provider<std::shared_ptr<ProfileSpaceGateway>> profileSpaceGatewayProvider(
    [](core::state::Ref&) { return unavailableProfileSpaceGateway(); }, {.name = "profileSpaceGatewayProvider"});

}  // namespace features::identity
