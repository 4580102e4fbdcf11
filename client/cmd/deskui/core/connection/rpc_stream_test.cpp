/*
 * Runs the server-, client- and bidirectional-streaming calls of RpcStub against a ProbeTestServer
 * and checks what reaches the handlers, the observer log and the server. The tests open their
 * calls through WatchReopener::openOnce, which supplies the StreamKey, then turn the Qt event loop
 * with spinUntil, because handlers run only from events posted to that loop. Events turns the
 * deliveries into a list of strings, so that one comparison covers order, count and final status.
 * The log shared with RecordingObserver shows separately which calls were reported to the
 * observer.
 */
#include "core/connection/probe_test_server.h"
#include "core/connection/rpc_stub.h"
#include "core/connection/rpc_test_support.h"

#include <gtest/gtest.h>

namespace core::connection {
namespace {

using corvane::testing::ProbeReply;
using corvane::testing::ProbeRequest;
using namespace std::chrono_literals;
using testing::ProbeTestServer;
using testing::RecordingObserver;
using testing::spinUntil;

using testing::kBidiStream;
using testing::kClientStream;
using testing::kServerStream;

using testing::request;

// What a stream delivered, in order, as text: "0 1 2 finished 0".
struct Events {
  std::vector<std::string> items;
  std::optional<RpcStatus> status;
  int finishedCount = 0;
  // Sticky: a single delivery off the Qt thread leaves it true for the rest of the test.
  bool offThread = false;

  // The handlers capture this, so an Events must stay where it is and outlive the stream that uses
  // it; the tests declare it before the stream. `also` runs after the index has been recorded, so
  // a message whose handler cancels or throws still shows up in items.
  StreamHandlers<ProbeReply> handlers(std::function<void(const ProbeReply&)> also = {}) {
    return {.onMessage =
                [this, also](ProbeReply reply) {
                  offThread |= !testing::onQtThread();
                  items.push_back(std::to_string(reply.index()));
                  if (also) {
                    also(reply);
                  }
                },
            .onFinished =
                [this](const RpcStatus& s) {
                  offThread |= !testing::onQtThread();
                  items.push_back("finished " + std::to_string(s.code()));
                  status = s;
                  ++finishedCount;
                }};
  }
};

// The expected items of a stream with count messages: numbered(2, "finished 0") gives "0", "1",
// "finished 0".
std::vector<std::string> numbered(int count, const std::string& last) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    out.push_back(std::to_string(i));
  }
  out.push_back(last);
  return out;
}

// Member order matters: channels_ is built from server_'s channel and stub_ keeps a pointer to
// channels_, so the stub has to be made last and destroyed first.
class RpcStream : public ::testing::Test {
 protected:
  ProbeTestServer server_;
  FixedChannelProvider channels_{server_.channel()};
  std::shared_ptr<std::vector<std::string>> log_ = std::make_shared<std::vector<std::string>>();
  RpcStub stub_{channels_, std::make_shared<RecordingObserver>(log_)};
};

TEST_F(RpcStream, ServerStreamDeliversInOrderThenFinishesOnce) {
  Events events;
  auto stream = WatchReopener::openOnce(stub_, [&](const StreamKey& key) {
    return stub_.serverStream(key, kServerStream, request("many", 50), events.handlers());
  });
  // isFinished() turns true just before onFinished runs, but both happen within one posted event,
  // so the items are complete by the time spinUntil looks again.
  ASSERT_TRUE(spinUntil([&] { return stream->isFinished(); }));
  EXPECT_EQ(events.items, numbered(50, "finished 0"));
  EXPECT_EQ(events.finishedCount, 1);
  EXPECT_FALSE(events.offThread);
  EXPECT_EQ(events.status->trailingMetadata.find("x-trailer")->second, "done");
  EXPECT_EQ(*log_, (std::vector<std::string>{"observed /corvane.testing.ProbeService/ServerStream 0"}));
}

// The key a watch base mints opens the one call it was minted for: a second is refused before it
// reaches the network.
TEST_F(RpcStream, AKeyOpensOneCall) {
  Events first;
  Events second;
  std::unique_ptr<ServerStream> stream;
  bool refused = false;
  WatchReopener::openOnce(stub_, [&](const StreamKey& key) {
    stream = stub_.serverStream(key, kServerStream, request("many", 1), first.handlers());
    try {
      // The key was spent by serverStream above. bidiStream spends it before it builds a reactor,
      // so the throw leaves no second call behind: no event arrives in second and the log gets one
      // entry.
      auto again = stub_.bidiStream(key, kBidiStream, second.handlers());
    } catch (const std::logic_error&) {
      refused = true;
    }
  });
  EXPECT_TRUE(refused);
  ASSERT_TRUE(spinUntil([&] { return stream->isFinished(); }));
  EXPECT_EQ(first.items, numbered(1, "finished 0"));
  EXPECT_TRUE(second.items.empty());
  EXPECT_EQ(log_->size(), 1u);
}

TEST_F(RpcStream, FailuresAndDeadlinesEndStreamsAfterTheirMessages) {
  struct Case {
    std::string text;
    std::optional<std::chrono::milliseconds> timeout;
    grpc::StatusCode code;
  };
  // Neither ending comes from the client's stop(), so onFinished still runs: both cases expect
  // "0", "1" and then the status, "finished 16" for the first and "finished 4" for the deadline.
  for (const auto& c : {Case{"fail", std::nullopt, grpc::StatusCode::UNAUTHENTICATED},
                        Case{"hold", 200ms, grpc::StatusCode::DEADLINE_EXCEEDED}}) {
    // Both cases share the fixture's log, so it is emptied for the size check to count one call.
    log_->clear();
    Events events;
    auto stream = WatchReopener::openOnce(stub_, [&](const StreamKey& key) {
      return stub_.serverStream(key, kServerStream, request(c.text, 2), events.handlers(), {.timeout = c.timeout});
    });
    ASSERT_TRUE(spinUntil([&] { return stream->isFinished(); })) << c.text;
    EXPECT_EQ(events.items, numbered(2, "finished " + std::to_string(c.code))) << c.text;
    EXPECT_EQ(log_->size(), 1u);
  }
}

TEST_F(RpcStream, NothingArrivesAfterCancelOrTheContextsEnd) {
  {
    // cancel() from inside a handler.
    Events events;
    // Declared apart from its assignment because the handler uses it. Messages are delivered only
    // from the event loop, so the pointer is set before the first one can call cancel().
    std::unique_ptr<ServerStream> stream;
    stream = WatchReopener::openOnce(stub_, [&](const StreamKey& key) {
      return stub_.serverStream(key, kServerStream, request("hold", 3),
                                events.handlers([&](const ProbeReply&) { stream->cancel(); }));
    });
    ASSERT_TRUE(spinUntil([&] { return stream->isFinished(); }));
    // The cancel marks the call as stopped while message 0 is being handled: no further read is
    // started, and finish() returns before it would call onFinished, hence no "finished 1".
    EXPECT_EQ(events.items, (std::vector<std::string>{"0"}));
    // The three blocks share server_, so the expected number of cancellations rises from 1 to 3.
    EXPECT_TRUE(server_.waitForCancellations(1));
  }
  {
    // The context object goes away between two messages.
    Events events;
    auto* owner = new QObject;
    auto stream = WatchReopener::openOnce(stub_, [&](const StreamKey& key) {
      return stub_.serverStream(key, kServerStream, request("hold", 1), events.handlers(), {.context = owner});
    });
    ASSERT_TRUE(spinUntil([&] { return !events.items.empty(); }));
    // The watch on the context object stops the call, with the same result as cancel().
    delete owner;
    ASSERT_TRUE(spinUntil([&] { return stream->isFinished(); }));
    EXPECT_EQ(events.items, (std::vector<std::string>{"0"}));
    EXPECT_TRUE(server_.waitForCancellations(2));
  }
  {
    // The handle is dropped.
    Events events;
    auto stream = WatchReopener::openOnce(stub_, 
        [&](const StreamKey& key) { return stub_.bidiStream(key, kBidiStream, events.handlers()); });
    stream->write(request("open"));
    ASSERT_TRUE(spinUntil([&] { return !events.items.empty(); }));
    stream.reset();
    EXPECT_TRUE(server_.waitForCancellations(3));
    // With the handle gone there is no isFinished() to poll. The reactor lives on until gRPC is
    // done with it, so this turn gives events already posted a chance to run and wrongly reach the
    // handlers.
    QCoreApplication::processEvents();
    EXPECT_EQ(events.items, (std::vector<std::string>{"0"}));
  }
  // finish() leaves before it notifies the observer when a call was stopped, so none of the three
  // is logged.
  EXPECT_TRUE(log_->empty());
}

TEST_F(RpcStream, AThrowingHandlerEndsTheCallInsteadOfTheLoop) {
  Events events;
  auto stream = WatchReopener::openOnce(stub_, [&](const StreamKey& key) {
    return stub_.serverStream(key, kServerStream, request("hold", 3),
                              events.handlers([](const ProbeReply&) { throw std::runtime_error("handler bug"); }));
  });
  ASSERT_TRUE(spinUntil([&] { return stream->isFinished(); }));
  // Unlike cancel(), a throwing handler does not mark the call as stopped. The reactor cancels the
  // context and reads no more, but still reports the end, so the owner sees CANCELLED (1) after
  // message 0.
  EXPECT_EQ(events.items, (std::vector<std::string>{"0", "finished 1"}));
  EXPECT_TRUE(server_.waitForCancellations(1));
}

TEST_F(RpcStream, ClientStreamSendsWritesInOrderAndAnswersOnce) {
  std::optional<RpcResult<ProbeReply>> result;
  auto stream = WatchReopener::openOnce(stub_, [&](const StreamKey& key) {
    return stub_.clientStream(
        key, kClientStream,
        ClientStreamHandlers<ProbeReply>{.onFinished = [&](RpcResult<ProbeReply> r) { result = r; }});
  });
  for (const char* text : {"a", "b", "c"}) {
    EXPECT_TRUE(stream->write(request(text)));
  }
  stream->writesDone();
  // writesDone() closes the writing side at once, even while earlier messages are still queued;
  // those still go out, and only later writes are refused.
  EXPECT_FALSE(stream->write(request("late")));
  ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
  ASSERT_TRUE(result->ok()) << result->status.error_message();
  EXPECT_EQ(result->response.text(), "a,b,c");
  EXPECT_EQ(result->response.number(), 3);
}

TEST_F(RpcStream, ADrainedClientStreamAsksForItsNextMessage) {
  std::optional<RpcResult<ProbeReply>> result;
  std::unique_ptr<ClientStream<ProbeRequest>> stream;
  int next = 0;
  ClientStreamHandlers<ProbeReply> handlers{.onFinished = [&](RpcResult<ProbeReply> r) { result = r; },
                                            .onDrained = [&] {
                                              // Write "0" drains and next becomes 1, which sends
                                              // "1"; that drains and sends "2"; the third drain
                                              // makes next 3 and half-closes. No drain is reported
                                              // once the writing side is closed, so next stays at
                                              // 3.
                                              if (++next < 3) {
                                                stream->write(request(std::to_string(next)));
                                              } else {
                                                stream->writesDone();
                                              }
                                            }};
  stream = WatchReopener::openOnce(stub_, 
      [&](const StreamKey& key) { return stub_.clientStream(key, kClientStream, std::move(handlers)); });
  // onDrained follows a completed write, so the first message has to come from outside it.
  stream->write(request("0"));
  ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
  ASSERT_TRUE(result->ok()) << result->status.error_message();
  EXPECT_EQ(result->response.text(), "0,1,2");
  EXPECT_EQ(next, 3);
}

TEST_F(RpcStream, ServerEndingAClientStreamEarlyIsReportedWithoutWritesDone) {
  std::optional<RpcResult<ProbeReply>> result;
  auto stream = WatchReopener::openOnce(stub_, [&](const StreamKey& key) {
    return stub_.clientStream(
        key, kClientStream,
        ClientStreamHandlers<ProbeReply>{.onFinished = [&](RpcResult<ProbeReply> r) { result = r; }});
  });
  stream->write(request("ok"));
  stream->write(request("fail"));
  ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
  EXPECT_EQ(result->code(), grpc::StatusCode::INVALID_ARGUMENT);
  // The result arrives only after both holds on the call are released, and the writing side is
  // closed by then, so this write is refused though writesDone() was never called.
  EXPECT_FALSE(stream->write(request("after the end")));
  EXPECT_EQ(*log_, (std::vector<std::string>{"observed /corvane.testing.ProbeService/ClientStream 3"}));
}

TEST_F(RpcStream, BidiStreamAnswersEachWriteInTurn) {
  Events events;
  std::unique_ptr<BidiStream<ProbeRequest>> stream;
  stream = WatchReopener::openOnce(stub_, [&](const StreamKey& key) {
    return stub_.bidiStream(key, kBidiStream, events.handlers([&](const ProbeReply& reply) {
      // "first" is answered with index 0, and the replies 0 to 3 each trigger one "next". Reply 4
      // half-closes instead, which makes five messages in all.
      if (reply.index() < 4) {
        stream->write(request("next"));
      } else {
        stream->writesDone();
      }
    }));
  });
  stream->write(request("first"));
  ASSERT_TRUE(spinUntil([&] { return stream->isFinished(); }));
  EXPECT_EQ(events.items, numbered(5, "finished 0"));
  EXPECT_FALSE(events.offThread);

  Events failed;
  auto aborted = WatchReopener::openOnce(stub_, 
      [&](const StreamKey& key) { return stub_.bidiStream(key, kBidiStream, failed.handlers()); });
  aborted->write(request("one"));
  aborted->write(request("fail"));
  ASSERT_TRUE(spinUntil([&] { return aborted->isFinished(); }));
  // "one" gets reply 0, then "fail" ends the call with ABORTED (10).
  EXPECT_EQ(failed.items, numbered(1, "finished 10"));
}

TEST_F(RpcStream, ACallKeepsItsChannelAfterTheProviderLetsGo) {
  Events events;
  auto stream = WatchReopener::openOnce(stub_, 
      [&](const StreamKey& key) { return stub_.bidiStream(key, kBidiStream, events.handlers()); });
  stream->write(request("before"));
  ASSERT_TRUE(spinUntil([&] { return events.items.size() == 1; }));
  // The reactor holds its own reference to the channel, so taking it from the provider affects
  // only calls started afterwards.
  channels_.setChannel(nullptr);
  stream->write(request("after"));
  stream->writesDone();
  ASSERT_TRUE(spinUntil([&] { return stream->isFinished(); }));
  EXPECT_EQ(events.items, numbered(2, "finished 0"));
}

TEST_F(RpcStream, WithoutAChannelFinishesInALaterTurnUnobserved) {
  FixedChannelProvider none;
  RpcStub stub(none, std::make_shared<RecordingObserver>(log_));
  Events events;
  auto stream = WatchReopener::openOnce(stub, 
      [&](const StreamKey& key) { return stub.serverStream(key, kServerStream, request("x", 1), events.handlers()); });
  EXPECT_TRUE(events.items.empty());  // the caller holds the handle before anything happens
  ASSERT_TRUE(spinUntil([&] { return stream->isFinished(); }));
  // Without a channel start() posts the finish instead of calling it, with the local status
  // UNAVAILABLE (14). As nothing was sent, the observer is skipped.
  EXPECT_EQ(events.items, (std::vector<std::string>{"finished 14"}));
  EXPECT_TRUE(events.status->channelMissing);
  EXPECT_TRUE(log_->empty());
}

}  // namespace
}  // namespace core::connection
