#pragma once

// The software environment of the root scope. It follows the sign-in state: signed out it asks
// nothing and says so; without a channel it asks nothing either; otherwise it loads the node
// agent's report. A failure never escapes: it is the failed state with its text.

#include "core/connection/connection_providers.h"
#include "core/state/state.h"
#include "features/environment/domain/environment_gateways.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace features::environment {

// Whether someone is signed in, as the software environment sees it: the account's flag. Tests
// override it.
extern const core::state::Provider<bool> softwareSignedInProvider;

class SoftwareEnvNotifier final : public core::state::AsyncNotifier<SoftwareInfo> {
 public:
  QCoro::Task<SoftwareInfo> build() override;
  // Loading, then the fresh report (or the error, should the fetch itself throw). Overlapping
  // refreshes are not serialised: the one that finishes last decides.
  QCoro::Task<void> refresh();

 private:
  QCoro::Task<SoftwareInfo> fetch(bool signedIn, std::shared_ptr<SoftwareEnvironmentGateway> gateway);
};

extern const core::state::AsyncNotifierProvider<SoftwareEnvNotifier> softwareEnvProvider;

}  // namespace features::environment
