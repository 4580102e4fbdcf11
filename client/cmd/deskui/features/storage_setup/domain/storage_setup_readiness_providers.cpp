/*
 * Shares one storage status among its readers and keeps it fresh while a configured runtime is
 * still coming up. Each computation watches the connection and the gateway, reads the status and
 * may arm one timer; that timer reconnects and then invalidates the provider, so the next
 * computation decides anew whether to poll. The ready flag is derived from the same status, so
 * both agree and fail together.
 */
#include "features/storage_setup/domain/storage_setup_readiness_providers.h"

#include "core/async/clock.h"
#include "core/async/event_loop.h"
#include "core/connection/connection_providers.h"

namespace features::storage_setup {

namespace {

// One computation's poll; `disposed` is set when that computation is superseded or disposed.
struct StatusPoll final {
  bool disposed = false;
  core::async::Timer timer;
};

// The coroutine owns its copy of the poll, so `disposed` can still be read after the await even if
// the build has let go of it. It is tested again in the frame callback because disposal may fall
// between the two.
QCoro::Task<> runPoll(std::shared_ptr<StatusPoll> poll, core::state::Ref self,
                      std::shared_ptr<StorageSetupGateway> gateway) {
  try {
    co_await gateway->reconnect();
  } catch (...) {
    // Whatever the reconnect answered, the status is read again.
  }
  if (poll->disposed) {
    co_return;
  }
  core::async::afterFrame(nullptr, [poll, self]() mutable {
    if (!poll->disposed) {
      self.invalidateSelf();
    }
  });
}

void armPoll(core::state::Ref& self, const std::shared_ptr<StorageSetupGateway>& gateway) {
  auto poll = std::make_shared<StatusPoll>();
  std::weak_ptr<StatusPoll> weak = poll;
  self.onDispose([weak] {
    if (const auto p = weak.lock()) {
      p->disposed = true;
      p->timer.cancel();
    }
  });
  poll->timer = core::async::singleShot(kStorageStatusPollInterval, [weak, self, gateway] {
    if (const auto p = weak.lock(); p && !p->disposed) {
      runPoll(p, self, gateway);
    }
  });
  // The dispose callback and the timer hold the poll only weakly; the build keeps it.
  self.onDispose([poll] {});
}

}  // namespace

QCoro::Task<StorageSetupStatus> computeStorageSetupStatus(core::state::Ref& ref) {
  // Copied before the await; after it only this copy is used, to tell whether a newer computation
  // has taken over during the read.
  core::state::Ref self = ref;
  const bool connected = ref.watch(core::connection::isConnectedProvider);
  const auto gateway = ref.watch(storageSetupGatewayProvider);
  if (!connected) {
    co_return StorageSetupStatus::empty();
  }
  const StorageSetupStatus status = co_await gateway->getStatus();
  // A phase of error is polled like starting; a required set-up is not. A read that throws never
  // gets here, so it arms nothing.
  if (!status.setupRequired && !status.isReady() && self.isCurrent()) {
    armPoll(self, gateway);
  }
  co_return status;
}

}  // namespace features::storage_setup

namespace features::storage_setup {

const core::state::Provider<std::shared_ptr<StorageSetupGateway>> storageSetupGatewayProvider(
    makeStorageSetupGateway, {.name = "storageSetupGatewayProvider"});

const core::state::FutureProvider<StorageSetupStatus> storageSetupStatusProvider(
    computeStorageSetupStatus, {.name = "storageSetupStatusProvider"});

const core::state::FutureProvider<bool> storageSetupReadyProvider(
    [](core::state::Ref& ref) -> QCoro::Task<bool> {
      const StorageSetupStatus status = co_await ref.watch(storageSetupStatusProvider.future());
      co_return status.isReady();
    },
    {.name = "storageSetupReadyProvider"});

}  // namespace features::storage_setup
