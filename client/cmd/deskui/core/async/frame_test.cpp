/*
 * Checks what happens to a suspended coroutine or a waiting continuation when something around it
 * goes away first: its task object, the closure that started it, or the owner of its callbacks.
 * Each test parks work on a Completer, completes it later and reads the outcome through shared_ptr
 * cells that the frame or the callbacks co-own. No event loop runs in between, so the tests rely
 * on complete() resuming the waiter before it returns.
 */
#include "core/async/frame.h"

#include "core/async/completer.h"

#include <QObject>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace core::async {
namespace {

// What QCoro 0.8 really does, which the guard is built on: destroying a task does not stop its
// coroutine; it resumes when what it awaits answers.
TEST(TaskLifetime, ADestroyedTaskStillResumesItsCoroutine) {
  Completer<int> answer;
  auto resumed = std::make_shared<std::optional<int>>();
  {
    // Both values come in as parameters, not captures: parameters are copied into the coroutine
    // frame, while captures would die with this temporary lambda at the end of the statement.
    auto task = [](std::shared_ptr<std::optional<int>> out, Completer<int>* from) -> QCoro::Task<void> {
      out->emplace(co_await from->wait());
    }(resumed, &answer);
    EXPECT_FALSE(task.isReady());
  }
  EXPECT_FALSE(resumed->has_value());
  answer.complete(7);
  EXPECT_EQ(resumed->value_or(-1), 7);
}

// The values live in the frame, so a closure gone during the await takes nothing with it.
TEST(BindFrame, ValuesOutliveTheCallableThatStartedTheCoroutine) {
  Completer<void> gate;
  auto seen = std::make_shared<QString>();
  QCoro::Task<void> running;
  {
    std::function<QCoro::Task<void>(int)> held = bindFrame(
        [](QString text, std::shared_ptr<QString> out, Completer<void>* wait, int n) -> QCoro::Task<void> {
          co_await wait->wait();
          *out = text.repeated(n);
        },
        QStringLiteral("ab"), seen, &gate);
    // Only n is given here; the other three arguments were bound above. With n = 2, "ab" becomes
    // "abab".
    running = held(2);
  }
  gate.complete();
  EXPECT_EQ(*seen, QStringLiteral("abab"));
}

TEST(WhenDone, ContinuesOnlyWhileTheOwnerLives) {
  struct Case {
    const char* name;
    bool fails;
    bool ownerGone;
    int thenCalls;
    int failedCalls;
  };
  const Case cases[] = {
      {"answer, owner alive", false, false, 1, 0},
      {"failure, owner alive", true, false, 0, 1},
      {"answer, owner gone", false, true, 0, 0},
      {"failure, owner gone", true, true, 0, 0},
  };
  for (const auto& c : cases) {
    Completer<int> answer;
    auto owner = std::make_unique<QObject>();
    auto thenCalls = std::make_shared<int>(0);
    auto failedCalls = std::make_shared<int>(0);
    auto value = std::make_shared<int>(0);
    (void)whenDone<int>(
        owner.get(), answer.future(),
        [thenCalls, value](int v) {
          ++*thenCalls;
          *value = v;
        },
        [failedCalls](std::exception_ptr) { ++*failedCalls; });
    // The owner goes after the continuation is attached but before the answer, so both callbacks
    // must be dropped at delivery.
    if (c.ownerGone) owner.reset();
    if (c.fails) {
      answer.completeError(std::make_exception_ptr(std::runtime_error("refused")));
    } else {
      answer.complete(3);
    }
    EXPECT_EQ(*thenCalls, c.thenCalls) << c.name;
    EXPECT_EQ(*failedCalls, c.failedCalls) << c.name;
    EXPECT_EQ(*value, c.thenCalls == 1 ? 3 : 0) << c.name;
  }
}

}  // namespace
}  // namespace core::async
