/*
 * Checks the two ways a SearchRpcScope ends: its watchdog firing and an explicit cancel. Fake
 * calls built on a Completer let the test decide when an answer arrives, and blockingWait collects
 * what run() returned. A fake clock stands in for the 15 s wait.
 */
#include "features/knowledge/search/data/search_rpc_scope.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/async/frame.h"
#include "core/async/wait.h"

#include <gtest/gtest.h>

namespace features::search {
namespace {

struct Answer {
  grpc::Status status;
  [[nodiscard]] bool ok() const { return status.ok(); }
};

// A call that ends when the test answers it, or with CANCELLED when its context goes away.
struct PendingCall {
  std::shared_ptr<core::async::Completer<Answer>> answer = std::make_shared<core::async::Completer<Answer>>();
  int started = 0;
  std::function<QCoro::Task<Answer>(QObject*)> start() {
    return core::async::bindFrame(
        [](auto* self, QObject* context) -> QCoro::Task<Answer> {
          ++self->started;
          auto done = self->answer;
          QObject::connect(context, &QObject::destroyed, [done] {
            // run() deletes the context after a normal answer too, so this handler also fires on a
            // finished call; the check keeps the completer from being completed twice.
            if (!done->isCompleted()) done->complete(Answer{grpc::Status(grpc::StatusCode::CANCELLED, "cancelled")});
          });
          co_return co_await done->future();
        },
        this);
  }
};

TEST(SearchRpcScopeTest, TheWatchdogCancelsTheWholeScope) {
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  auto scope = SearchRpcScope::create();
  PendingCall slow;
  auto running = scope->run<Answer>(slow.start());
  // At 14 s the call is still running; one more second reaches the deadline, and the cancelled
  // scope deletes the context, which ends the call.
  clock.advance(std::chrono::seconds(14));
  EXPECT_FALSE(scope->isCancelled());
  clock.advance(std::chrono::seconds(1));
  EXPECT_TRUE(scope->isCancelled());
  EXPECT_EQ(core::async::blockingWait(running).status.error_code(), grpc::StatusCode::CANCELLED);

  // Every later call fails at once without being started.
  PendingCall later;
  const auto refused = core::async::blockingWait(scope->run<Answer>(later.start()));
  EXPECT_EQ(refused.status.error_code(), grpc::StatusCode::CANCELLED);
  EXPECT_EQ(refused.status.error_message(), kSearchCancelled);
  EXPECT_EQ(later.started, 0);
}

TEST(SearchRpcScopeTest, ASuccessThatArrivesAfterCancelIsDropped) {
  auto scope = SearchRpcScope::create();
  auto answer = std::make_shared<core::async::Completer<Answer>>();
  std::function<QCoro::Task<Answer>(QObject*)> start = core::async::bindFrame(
      [](auto answer, QObject*) -> QCoro::Task<Answer> {
        co_return co_await answer->future();  // ignores its context: answers late
      },
      answer);
  auto running = scope->run<Answer>(start);
  // Deletes the context, but this call does not listen to it and stays pending. Its later OK
  // reaches run(), which sees the cancelled scope and returns kSearchCancelled instead; the
  // message shows that the status came from the scope.
  scope->cancel();
  answer->complete(Answer{grpc::Status::OK});
  const auto result = core::async::blockingWait(running);
  EXPECT_EQ(result.status.error_code(), grpc::StatusCode::CANCELLED);
  EXPECT_EQ(result.status.error_message(), kSearchCancelled);
}

}  // namespace
}  // namespace features::search
