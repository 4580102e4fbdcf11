/*
 * Checks that a notifier destroyed while one of its own coroutine methods is suspended stays in
 * memory until that method ends, but no longer counts as alive. A held completer keeps the save
 * suspended while the test closes the notifier's scope or its last watcher, then answers it. A
 * global count of live instances shows when the notifier is really freed, and the save's bool
 * result shows whether its tokens still reported it alive. The last test covers the two opposite
 * cases: a stored token that keeps nothing, and a save that ends in time.
 */
#include "core/state/state.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/wait.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace core::state {
namespace {

using core::async::drainEvents;
using HeldAnswer = std::shared_ptr<core::async::Completer<int>>;

int heldNotifiersAlive = 0;

// A save that reads and writes its notifier after the await, as a form's submit does.
template <class Base>
class HeldSaving : public Base {
 public:
  HeldSaving() { ++heldNotifiersAlive; }
  ~HeldSaving() override { --heldNotifiersAlive; }
  HeldSaving(const HeldSaving&) = delete;
  HeldSaving& operator=(const HeldSaving&) = delete;

  QCoro::Task<bool> save(HeldAnswer answer) {
    // Lives in the coroutine frame across the await, so the member writes after resuming still
    // reach valid memory.
    auto alive = this->token();
    // A copy the notifier keeps for itself: it tells, and never keeps the notifier.
    told_ = alive;
    const int value = co_await answer->wait();
    saved_ = value;
    publish(value);
    // Evaluated before the local token is released, so a false result means the notifier was let
    // go, not that its memory is freed.
    co_return alive.isAlive() && told_.isAlive();
  }
  void keepCopy() { told_ = this->token(); }
  [[nodiscard]] int saved() const { return saved_; }

 private:
  void publish(int value) {
    // A Notifier<int> holds the bare int as its state, while the asynchronous one needs it wrapped
    // as data.
    if constexpr (std::is_same_v<Base, Notifier<int>>) {
      this->setState(value);
    } else {
      this->setState(AsyncValue<int>::data(value));
    }
  }
  BuildToken told_;
  int saved_ = 0;
};

class HeldFormNotifier final : public HeldSaving<Notifier<int>> {
 public:
  int build() override { return 0; }
};
class HeldListNotifier final : public HeldSaving<AsyncNotifier<int>> {
 public:
  QCoro::Task<int> build() override { co_return 0; }
};

inline const NotifierProvider<HeldFormNotifier> heldFormProvider({.name = "form"});
inline const NotifierProvider<HeldFormNotifier> heldPageFormProvider({.name = "pageForm", .autoDispose = true});
inline const AsyncNotifierProvider<HeldListNotifier> heldListProvider({.name = "list"});

struct NotifierGoneCase {
  const char* name;
  // Starts the held save and then lets the notifier go (its scope, or its last watcher).
  std::function<QCoro::Task<bool>(ProviderContainer& root, const HeldAnswer& answer)> startAndLeave;
};

TEST(NotifierLifetime, ANotifierThatGoesDuringItsOwnAwaitStaysUntilThatMethodEndsAndChangesNothing) {
  const std::vector<NotifierGoneCase> cases{
      {"a dialog's scope closed",
       [](ProviderContainer& root, const HeldAnswer& answer) {
         auto scope = std::make_unique<ProviderContainer>(
             root, std::vector<Override>{heldFormProvider.overrideWith([] { return std::make_unique<HeldFormNotifier>(); })});
         auto task = scope->read(heldFormProvider.notifier()).save(answer);
         // The save has already run up to its await, so the scope closes with the answer still
         // pending.
         scope.reset();
         return task;
       }},
      {"an auto-dispose notifier no page watches any more",
       [](ProviderContainer& root, const HeldAnswer& answer) {
         // This subscription keeps the auto-dispose notifier in place until the save has started;
         // closing it removes the last watcher.
         auto watching = root.listen(heldPageFormProvider, [](const int&) {});
         auto task = root.read(heldPageFormProvider.notifier()).save(answer);
         watching.close();
         drainEvents();
         EXPECT_FALSE(root.exists(heldPageFormProvider));
         return task;
       }},
      {"an asynchronous notifier's scope closed",
       [](ProviderContainer& root, const HeldAnswer& answer) {
         auto scope = std::make_unique<ProviderContainer>(
             root, std::vector<Override>{heldListProvider.overrideWith([] { return std::make_unique<HeldListNotifier>(); })});
         (void)core::async::blockingWait(scope->read(heldListProvider.future()));
         auto task = scope->read(heldListProvider.notifier()).save(answer);
         scope.reset();
         return task;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    heldNotifiersAlive = 0;
    ProviderContainer root;
    auto answer = std::make_shared<core::async::Completer<int>>();
    auto task = c.startAndLeave(root, answer);
    EXPECT_EQ(heldNotifiersAlive, 1) << "kept while its save waits";
    answer->complete(5);
    EXPECT_FALSE(core::async::blockingWait(task)) << "the save resumed into a notifier that is gone";
    // The task object is still in scope here, so the count falls from 1 to 0 because the
    // coroutine's locals ended, not because the task was destroyed.
    EXPECT_EQ(heldNotifiersAlive, 0) << "freed once its save ended";
    drainEvents();
  }
}

TEST(NotifierLifetime, OnlyATokenAMethodTookKeepsItsNotifier) {
  heldNotifiersAlive = 0;
  ProviderContainer root;
  {
    // A copy of its own token that the notifier keeps does not keep it: it goes with its scope.
    ProviderContainer scope(root, {heldFormProvider.overrideWith([] { return std::make_unique<HeldFormNotifier>(); })});
    // The temporary token ends inside keepCopy(), leaving only the member copy. If that copy owned
    // the notifier, the two would hold each other and the count would stay 1 after the scope
    // closes.
    scope.read(heldFormProvider.notifier()).keepCopy();
    EXPECT_EQ(heldNotifiersAlive, 1);
  }
  EXPECT_EQ(heldNotifiersAlive, 0);

  // A save that ends while its notifier is there publishes as usual.
  ProviderContainer scope(root, {heldFormProvider.overrideWith([] { return std::make_unique<HeldFormNotifier>(); })});
  auto answer = std::make_shared<core::async::Completer<int>>();
  auto task = scope.read(heldFormProvider.notifier()).save(answer);
  answer->complete(7);
  EXPECT_TRUE(core::async::blockingWait(task));
  // The 7 arrives by two routes: the published state here, and the plain member below.
  EXPECT_EQ(scope.read(heldFormProvider), 7);
  EXPECT_EQ(scope.read(heldFormProvider.notifier()).saved(), 7);
}

}  // namespace
}  // namespace core::state
