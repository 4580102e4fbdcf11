/*
 * Turns the gateway's answers into a signed-in flag that outlasts reloads and failed reads.
 * AuthStatusMemory, shared by both providers of a container, supplies the status when storage is
 * not ready or when a read fails after a confirmed sign-out. The flag consults that memory before
 * the status value.
 */
#include "features/account/auth/domain/auth_status_provider.h"

#include "core/log/log.h"

namespace features::auth {

using core::state::Ref;

void AuthStatusMemory::answered(const AuthStatus& status) {
  lastAnswer_ = status;
  signOutConfirmed_ = false;
}

// A confirmed sign-in only lifts the hold; the last answer stays, since no account data comes with
// the confirmation.
void AuthStatusMemory::actionConfirmed(bool signedOut) {
  signOutConfirmed_ = signedOut;
  if (signedOut) {
    lastAnswer_ = AuthStatus::signedOut();
  }
}

const core::state::Provider<std::shared_ptr<AuthStatusMemory>> authStatusMemoryProvider(
    [](Ref&) { return std::make_shared<AuthStatusMemory>(); }, {.name = "authStatusMemoryProvider"});

const core::state::FutureProvider<AuthStatus> authStatusProvider(
    [](Ref& ref) -> QCoro::Task<AuthStatus> {
      auto gateway = ref.watch(authGatewayProvider);
      const auto memory = ref.watch(authStatusMemoryProvider);
      const bool ready = co_await ref.watch(authStorageReadyProvider.future());
      if (!ready) {
        co_return memory->lastAnswer().value_or(AuthStatus::signedOut());
      }
      std::exception_ptr failure;
      try {
        auto status = co_await gateway->getAuthStatus();
        // A run replaced while it waited must not write its older answer over newer memory.
        if (ref.isCurrent()) {
          memory->answered(status);
        }
        co_return status;
      } catch (...) {
        failure = std::current_exception();
      }
      if (!memory->signOutConfirmed()) {
        std::rethrow_exception(failure);
      }
      core::log::Log::w(QString::fromUtf8("读取登录状态失败，沿用本地服务已确认的退出登录"),
                        core::log::LogError::of(failure));
      co_return AuthStatus::signedOut();
    },
    {.name = "authStatusProvider"});

bool lastKnownSignedIn(const core::state::AsyncValue<AuthStatus>& status) {
  // An error or a reload keeps the previous value beside it, which is the last known flag.
  const auto& value = status.valueOrNone();
  return value.has_value() && value->loggedIn;
}

const core::state::Provider<bool> isLoggedInProvider(
    [](Ref& ref) {
      // Watched before the early return on purpose: the memory changes in place without notifying,
      // so a run that returned first would not depend on the status and would miss the next
      // answer.
      const auto status = ref.watch(authStatusProvider);
      // A sign-out the node agent confirmed is newer than the status still shown while it is read again.
      if (ref.watch(authStatusMemoryProvider)->signOutConfirmed()) return false;
      return lastKnownSignedIn(status);
    },
    {.name = "isLoggedInProvider"});

}  // namespace features::auth

namespace features::auth {

const core::state::FutureProvider<bool> authStorageReadyProvider(
    [](core::state::Ref&) -> QCoro::Task<bool> { co_return true; }, {.name = "authStorageReadyProvider"});

}  // namespace features::auth
