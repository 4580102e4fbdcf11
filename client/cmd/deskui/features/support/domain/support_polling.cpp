/*
 * Keeps the time before which a timer must not ask for the support lists again. Failures push that
 * time back or stop the asks; an answer or a returning node agent clears both.
 */
#include "features/support/domain/support_polling.h"

#include "core/async/clock.h"
#include "core/connection/connection_providers.h"
#include "core/services/public_failure.h"

#include <algorithm>

namespace features::support {

bool SupportPolling::due() const { return !stopped_ && core::async::elapsed() >= dueAt_; }

void SupportPolling::answered() {
  policy_.reset();
  dueAt_ = std::chrono::milliseconds{0};
  stopped_ = false;
}

void SupportPolling::failed(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const core::services::GrpcPublicFailure& failure) {
    if (failure.kind() == core::services::GrpcPublicFailureKind::unsupported) {
      // Asking again would get the same answer from this node agent.
      stopped_ = true;
      // Returns before the policy is asked, so no wait is scheduled.
      return;
    }
  } catch (...) {
  }
  std::chrono::milliseconds wait{0};
  // A true result means that the schedule has ended; otherwise wait holds the next delay.
  if (policy_.tryNext(core::paging::ReopenCause::failed, wait)) {
    stopped_ = true;
    return;
  }
  // With a 30 s wait, a failure at 100 s makes the next ask due at 130 s. The maximum keeps a
  // later time already set.
  dueAt_ = std::max(dueAt_, core::async::elapsed() + wait);
}

void SupportPolling::nodeAgentReturned() {
  policy_.reset();
  dueAt_ = std::chrono::milliseconds{0};
  stopped_ = false;
}

const core::state::Provider<std::shared_ptr<SupportPolling>> supportPollingProvider(
    [](core::state::Ref& ref) {
      auto polling = std::make_shared<SupportPolling>();
      // The callback holds a weak pointer, so it does not keep the polling state alive.
      core::connection::followNodeAgentReturns(ref, [weak = std::weak_ptr<SupportPolling>(polling)] {
        if (const auto p = weak.lock()) p->nodeAgentReturned();
      });
      return polling;
    },
    {.name = "supportPollingProvider", .sessionScoped = true});

}  // namespace features::support
