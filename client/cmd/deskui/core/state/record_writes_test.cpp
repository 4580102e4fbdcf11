/*
 * Checks how changes to one record merge into writes, and what an answer or a failure leaves
 * behind. HeldWrites plays the node agent: a write notes the set it was asked for and then waits,
 * so a test can make further changes while it is in flight and choose when and how it is answered.
 * The tests then look at the queue through shown(), busy() and the tasks that the calls returned.
 */
#include "core/state/record_writes.h"

#include "core/async/completer.h"
#include "core/async/frame.h"
#include "core/async/wait.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace core::state {
namespace {

struct Switches {
  bool a = false;
  bool b = false;
  bool c = false;
  bool operator==(const Switches&) const = default;
};

// Every write waits until the test answers it.
struct HeldWrites {
  // asked[i] and answers[i] belong to the same write, in the order the writes began.
  std::vector<Switches> asked;
  std::vector<std::shared_ptr<async::Completer<Switches>>> answers;
  RecordWrites<Switches>::Write write() {
    return core::async::bindFrame(
        [](auto* self, Switches s) -> QCoro::Task<Switches> {
          self->asked.push_back(s);
          self->answers.push_back(std::make_shared<async::Completer<Switches>>());
          // The coroutine holds its own pointer, since a later write may grow answers and move its
          // elements while this one waits.
          auto answer = self->answers.back();
          co_return co_await answer->wait();
        },
        this);
  }
  void answer(std::size_t i) { answers.at(i)->complete(asked.at(i)); }
};

TEST(RecordWrites, ChangesMadeWhileAWriteRunsGoTogetherInTheNextWrite) {
  RecordWrites<Switches> writes;
  HeldWrites node;
  const Switches read{true, true, true};
  auto first = writes.change("s1", read, [](Switches& s) { s.a = false; }, node.write());
  // Two more quick changes while the first is unanswered: each builds on the one before.
  auto second = writes.change("s1", read, [](Switches& s) { s.b = false; }, node.write());
  auto third = writes.change("s1", read, [](Switches& s) { s.a = true; }, node.write());
  ASSERT_EQ(node.asked.size(), 1U);
  EXPECT_EQ(node.asked[0], (Switches{false, true, true}));
  // From {true, true, true} the edits give {false, true, true}, then {false, false, true}, then
  // {true, false, true}; only the first set has been sent so far.
  EXPECT_EQ(writes.shown("s1"), (Switches{true, false, true}));
  EXPECT_TRUE(writes.busy("s1"));
  EXPECT_FALSE(writes.shown("s2"));  // another record has its own queue

  node.answer(0);
  ASSERT_EQ(node.asked.size(), 2U);
  EXPECT_EQ(node.asked[1], (Switches{true, false, true}));
  EXPECT_FALSE(first.isReady());
  node.answers[1]->complete(Switches{true, false, false});  // the node agent keeps c off
  ASSERT_TRUE(first.isReady() && second.isReady() && third.isReady());
  const auto outcome = async::blockingWait(first);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->asked, (Switches{true, false, true}));
  EXPECT_EQ(outcome->answer, (Switches{true, false, false}));
  EXPECT_FALSE(async::blockingWait(second));
  EXPECT_FALSE(async::blockingWait(third));
  // The answer is shown and the next change builds on it, not on the copy read before.
  EXPECT_FALSE(writes.busy("s1"));
  EXPECT_EQ(writes.shown("s1"), (Switches{true, false, false}));
  // Built on the answer {true, false, false} this gives {true, true, false}; built on read, c
  // would be true again.
  auto fourth = writes.change("s1", read, [](Switches& s) { s.b = true; }, node.write());
  ASSERT_EQ(node.asked.size(), 3U);
  EXPECT_EQ(node.asked[2], (Switches{true, true, false}));
  node.answer(2);
  writes.forget("s1");
  EXPECT_FALSE(writes.shown("s1"));
}

TEST(RecordWrites, AFailedWriteDropsTheChangesWaitingAndThrowsToTheFirstCall) {
  RecordWrites<Switches> writes;
  HeldWrites node;
  auto first = writes.change("s1", {}, [](Switches& s) { s.a = true; }, node.write());
  auto second = writes.change("s1", {}, [](Switches& s) { s.b = true; }, node.write());
  writes.forget("s1");  // a running queue is not forgotten
  EXPECT_TRUE(writes.busy("s1"));
  node.answers[0]->completeError(std::make_exception_ptr(std::runtime_error("refused")));
  ASSERT_TRUE(first.isReady());
  EXPECT_THROW((void)async::blockingWait(first), std::runtime_error);
  // The change to b was waiting when the write failed, so it is never sent.
  EXPECT_EQ(node.asked.size(), 1U);
  EXPECT_FALSE(writes.shown("s1"));
  EXPECT_FALSE(async::blockingWait(second));
}

}  // namespace
}  // namespace core::state
