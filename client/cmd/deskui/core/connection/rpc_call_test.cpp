/*
 * Runs unary calls through RpcStub against the fixture's ProbeTestServer and checks what a caller,
 * an observer and the wipe step each get to see. Calls that should simply finish go through
 * awaitTask. Those that a test must disturb midway are started with awaitInto, then the test waits
 * for the server to report the call before it acts. RecordingObserver and some tests write to the
 * one shared log_, so its contents show both whether the observer ran and in which order.
 */
#include "core/connection/probe_test_server.h"
#include "core/connection/proto_helpers.h"
#include "core/connection/rpc_stub.h"
#include "core/connection/rpc_test_support.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace core::connection {
namespace {

using corvane::testing::ProbeReply;
using corvane::testing::ProbeRequest;
using namespace std::chrono_literals;
using testing::awaitTask;
using testing::ProbeTestServer;
using testing::RecordingObserver;

using testing::kUnary;

using testing::request;

class RpcUnary : public ::testing::Test {
 protected:
  ProbeTestServer server_{"first"};
  // Built from server_.channel(), so server_ has to stay declared above it.
  FixedChannelProvider channels_{server_.channel()};
  std::shared_ptr<std::vector<std::string>> log_ = std::make_shared<std::vector<std::string>>();
};

TEST_F(RpcUnary, AnswersOnTheQtThreadWithDeadlineAndMetadataBothWays) {
  RpcStub stub(channels_);
  const auto awaited =
      awaitTask(stub.unary(kUnary, request("hello", 41), {.timeout = 5s, .metadata = {{"x-probe", "from header"}}}));
  ASSERT_TRUE(awaited->value);
  const auto& result = *awaited->value;
  // gRPC completes the call on its own thread; this holds because LoopRelay posts the resumption
  // to the Qt thread.
  EXPECT_TRUE(awaited->resumedOnQtThread);
  ASSERT_TRUE(result.ok()) << result.status.error_message();
  EXPECT_EQ(result.response.text(), "from header");
  EXPECT_EQ(result.response.number(), 41);
  EXPECT_EQ(result.initialMetadata.find("x-server")->second, "first");
  EXPECT_EQ(result.trailingMetadata.find("x-trailer")->second, "done");
  const auto timeLeft = server_.lastTimeLeft();
  ASSERT_TRUE(timeLeft);
  EXPECT_GT(*timeLeft, 0ms);
  // The server sees what is left of the 5 s, so the value can reach 5000 ms but not pass it.
  EXPECT_LE(*timeLeft, 5000ms);

  // Without a timeout the call has no deadline.
  ASSERT_TRUE(awaitTask(stub.unary(kUnary, request("again")))->value->ok());
  EXPECT_FALSE(server_.lastTimeLeft());
}

TEST_F(RpcUnary, TheWipeStepSeesTheCallsCopyOnceTheCallIsOver) {
  RpcStub stub(channels_);
  std::vector<std::string> wiped;
  const auto wipe = [&wiped](ProbeRequest& sent) {
    wiped.push_back(sent.text());
    sent.clear_text();
  };
  const auto answered = awaitTask(stub.unaryWiping(kUnary, request("secret"), {.timeout = 5s}, wipe));
  ASSERT_TRUE(answered->value->ok());
  // Exactly one entry: unaryCallErased empties state->wipe before running it, so the destructor of
  // the call state finds nothing left to run.
  EXPECT_EQ(wiped, std::vector<std::string>{"secret"});

  // Also when there is no channel to send it on.
  FixedChannelProvider none;
  RpcStub unconnected(none);
  EXPECT_TRUE(awaitTask(unconnected.unaryWiping(kUnary, request("other"), {}, wipe))->value->channelMissing);
  EXPECT_EQ(wiped.back(), "other");
}

TEST_F(RpcUnary, DeadlineExpiresWhileTheLoopKeepsTurning) {
  RpcStub stub(channels_);
  int ticks = 0;
  QTimer ticker;
  // A tick every millisecond gives the 200 ms wait many chances to show that awaiting does not
  // block the event loop.
  ticker.setInterval(1);
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start();
  const auto awaited = awaitTask(stub.unary(kUnary, request("hold"), {.timeout = 200ms}));
  ASSERT_TRUE(awaited->value);
  EXPECT_EQ(awaited->value->code(), grpc::StatusCode::DEADLINE_EXCEEDED);
  EXPECT_GT(ticks, 0);
  EXPECT_TRUE(server_.waitForCancellations(1));
}

TEST_F(RpcUnary, DestroyingTheContextCancelsTheCall) {
  RpcStub stub(channels_, std::make_shared<RecordingObserver>(log_));
  // A raw pointer, because the test itself destroys the context object in the middle of the call.
  auto* owner = new QObject;
  auto into = std::make_shared<testing::Awaited<RpcResult<ProbeReply>>>();
  // No timeout is given, so a deadline cannot be what ends this call.
  testing::awaitInto(stub.unary(kUnary, request("hold"), {.context = owner}), into);
  // The call must have reached the server first; otherwise the deletion could come before there is
  // anything to cancel on that side.
  ASSERT_TRUE(server_.waitForCalls(1));
  // QObject::destroyed fires here and leads to TryCancel(). When the completion arrives, the watch
  // reports the object gone and the status is set to CANCELLED.
  delete owner;
  ASSERT_TRUE(testing::spinUntil([&] { return into->value.has_value(); }));
  EXPECT_EQ(into->value->code(), grpc::StatusCode::CANCELLED);
  EXPECT_TRUE(server_.waitForCancellations(1));
}

// Turns the exception into a value that awaitInto can store: true for CallOwnerGoneError, false
// for an ordinary answer. Other exceptions pass through.
QCoro::Task<bool> raisesOwnerGone(QCoro::Task<RpcResult<ProbeReply>> task) {
  try {
    co_await std::move(task);
  } catch (const CallOwnerGoneError&) {
    co_return true;
  }
  co_return false;
}

// Whether its owner ended before the call started or while it waited, the call raises instead of
// answering, the observer sees nothing, and the secret request is wiped all the same.
TEST_F(RpcUnary, AnOwnedCallWhoseOwnerEndedRaisesAndStillWipes) {
  std::vector<std::string> wiped;
  const auto wipe = [&wiped](ProbeRequest& sent) { wiped.push_back(sent.text()); };
  // The first round ends the owner before the call starts, the second while the server holds the
  // request. They reach the two separate ownerGone() checks in unaryCallErased.
  for (const bool endsBeforeTheStart : {true, false}) {
    SCOPED_TRACE(endsBeforeTheStart);
    auto owner = std::make_unique<async::Lifetime>();
    const auto stub = RpcStub(channels_, std::make_shared<RecordingObserver>(log_)).ownedBy(owner->token());
    if (endsBeforeTheStart) {
      owner.reset();
    }
    auto into = std::make_shared<testing::Awaited<bool>>();
    // The end of an owner does not cancel a call, so in the second round the 300 ms deadline is
    // what completes it and lets the later check raise.
    testing::awaitInto(raisesOwnerGone(stub.unaryWiping(kUnary, request("hold"), {.timeout = 300ms}, wipe)), into);
    if (owner) {
      ASSERT_TRUE(server_.waitForCalls(1));
      owner.reset();
    }
    ASSERT_TRUE(testing::spinUntil([&] { return into->value.has_value(); }));
    EXPECT_TRUE(*into->value);
  }
  // One wipe for each round. This wipe step leaves the text in place and only records it.
  EXPECT_EQ(wiped, (std::vector<std::string>{"hold", "hold"}));
  EXPECT_TRUE(log_->empty());
}

TEST_F(RpcUnary, ObserverSeesTheFailureBeforeTheCallerAndCannotChangeIt) {
  // The second round uses a throwing observer. notifyObserver swallows the exception, so status,
  // detail and log must be the same in both rounds.
  for (const bool throwing : {false, true}) {
    log_->clear();
    RpcStub stub(channels_, std::make_shared<RecordingObserver>(log_, throwing));
    // The lambda captures nothing and takes its inputs as parameters: the closure is a temporary
    // that dies while the coroutine is suspended, whereas parameters live in the coroutine frame.
    // The stub is taken by reference and outlives the await below.
    auto task = [](const RpcStub& stub, std::shared_ptr<std::vector<std::string>> log) -> QCoro::Task<RpcStatus> {
      auto result = co_await stub.unary(kUnary, request("fail"));
      log->push_back("caller " + std::to_string(result.code()));
      co_return result;
    }(stub, log_);
    const auto awaited = awaitTask(std::move(task));
    ASSERT_TRUE(awaited->value);
    const auto& status = *awaited->value;
    EXPECT_EQ(status.code(), grpc::StatusCode::PERMISSION_DENIED);
    EXPECT_EQ(status.status.error_message(), "denied");
    const auto detail = statusDetail<ProbeReply>(status.status);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->text(), "detail");
    // PERMISSION_DENIED is code 7. The observer's entry comes first because notifyObserver runs
    // before the coroutine returns its result.
    EXPECT_EQ(*log_, (std::vector<std::string>{"observed /corvane.testing.ProbeService/Unary 7", "caller 7"}));
  }

  // A stub without the switch is not observed, and neither is a successful answer left out.
  log_->clear();
  ASSERT_TRUE(awaitTask(RpcStub(channels_).unary(kUnary, request("fail")))->value);
  EXPECT_TRUE(log_->empty());
  RpcStub intercepted(channels_, std::make_shared<RecordingObserver>(log_));
  ASSERT_TRUE(awaitTask(intercepted.unary(kUnary, request("fine")))->value->ok());
  EXPECT_EQ(*log_, (std::vector<std::string>{"observed /corvane.testing.ProbeService/Unary 0"}));
}

TEST_F(RpcUnary, WithoutAChannelFailsAtOnceUnobserved) {
  FixedChannelProvider none;
  RpcStub stub(none, std::make_shared<RecordingObserver>(log_));
  const auto awaited = awaitTask(stub.unary(kUnary, request("x")));
  ASSERT_TRUE(awaited->value);
  EXPECT_EQ(awaited->value->code(), grpc::StatusCode::UNAVAILABLE);
  // The flag tells this local failure apart from an UNAVAILABLE that came out of a real call.
  EXPECT_TRUE(awaited->value->channelMissing);
  EXPECT_TRUE(log_->empty());
}

TEST_F(RpcUnary, EachCallTakesTheCurrentChannel) {
  RpcStub stub(channels_);
  ProbeTestServer second("second");
  const auto serverOf = [&] {
    const auto awaited = awaitTask(stub.unary(kUnary, request("who")));
    return awaited->value->initialMetadata.find("x-server")->second;
  };
  EXPECT_EQ(serverOf(), "first");
  // The stub was built before this change and is not rebuilt, so the next answer shows that it
  // asks the provider again for each call.
  channels_.setChannel(second.channel());
  EXPECT_EQ(serverOf(), "second");
}

}  // namespace
}  // namespace core::connection
