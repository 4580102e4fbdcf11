/*
 * Defines the sign-in and active-space providers with their starting values, which
 * NotificationScope replaces through their notifiers.
 */
#include "features/notification/testing/notification_test_support.h"

namespace features::notification::testing {

const core::state::StateProvider<bool> testSignedIn([](core::state::Ref&) { return false; });

const core::state::StateProvider<QString> testActiveSpace([](core::state::Ref&) { return QString(); });

}  // namespace features::notification::testing
