// One in-process ProbeService, called the same way twice: through the raw callback API (the caller
// blocks on a condition variable) and through the adapter (a coroutine on the Qt loop, the answer
// handed over to the Qt thread). The ratio of the two is the adapter's cost per call.
#include "core/connection/rpc_stub.h"

#include "corvane/testing/probe.grpc.pb.h"
#include "common/run_time_reporter.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <grpcpp/grpcpp.h>

#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>

namespace {

using corvane::testing::ProbeReply;
using corvane::testing::ProbeRequest;
using corvane::testing::ProbeService;

constexpr core::connection::UnaryMethod<ProbeRequest, ProbeReply> kUnary{"/corvane.testing.ProbeService/Unary"};

class EchoService final : public ProbeService::CallbackService {
  grpc::ServerUnaryReactor* Unary(grpc::CallbackServerContext* context, const ProbeRequest* request,
                                  ProbeReply* reply) override {
    reply->set_text(request->text());
    reply->set_number(request->number());
    // The reply is filled before Finish, which completes the call. The default reactor belongs to
    // the call's context, so nothing here deletes it.
    auto* reactor = context->DefaultReactor();
    reactor->Finish(grpc::Status::OK);
    return reactor;
  }
};

// Members are destroyed in reverse order: the channel goes first, then the server, and last the
// service the server holds a raw pointer to.
struct Fixture {
  EchoService service;
  std::unique_ptr<grpc::Server> server;
  std::shared_ptr<grpc::Channel> channel;

  Fixture() {
    grpc::ServerBuilder builder;
    builder.RegisterService(&service);
    // No listening port is added, so calls arrive only through the in-process channel and no
    // network socket adds to the measured time.
    server = builder.BuildAndStart();
    channel = server->InProcessChannel(grpc::ChannelArguments());
  }
  ~Fixture() {
    // A deadline of now cancels calls still in flight instead of waiting for them; Wait then
    // returns once the shutdown is complete.
    server->Shutdown(std::chrono::system_clock::now());
    server->Wait();
  }
};

// Set in main before the benchmarks run; it points to a local of main and owns nothing.
Fixture* fixture = nullptr;

ProbeRequest makeRequest() {
  ProbeRequest request;
  request.set_text("bench");
  request.set_number(42);
  return request;
}

void BM_RawCallbackUnary(benchmark::State& state) {
  auto stub = ProbeService::NewStub(fixture->channel);
  const auto request = makeRequest();
  std::mutex mutex;
  std::condition_variable done;
  for (auto _ : state) {
    // A ClientContext serves one call only, so each iteration makes its own, with a fresh
    // deadline.
    grpc::ClientContext context;
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
    ProbeReply reply;
    bool finished = false;
    grpc::Status status;
    // Runs on a gRPC thread and writes to this iteration's locals by reference, so the iteration
    // must not end before it has finished.
    stub->async()->Unary(&context, &request, &reply, [&](grpc::Status s) {
      const std::lock_guard lock(mutex);
      status = std::move(s);
      finished = true;
      done.notify_one();
    });
    std::unique_lock lock(mutex);
    // The predicate covers an answer that came before the wait began, as well as spurious
    // wake-ups.
    done.wait(lock, [&] { return finished; });
    if (!status.ok()) {
      state.SkipWithError("raw call failed");
      break;
    }
    benchmark::DoNotOptimize(reply);
  }
}

QCoro::Task<> adapterLoop(benchmark::State& state) {
  core::connection::FixedChannelProvider channels(fixture->channel);
  const core::connection::RpcStub stub(channels);
  const auto request = makeRequest();
  for (auto _ : state) {
    auto result = co_await stub.unary(kUnary, request, {.timeout = std::chrono::seconds(10)});
    if (!result.ok()) {
      state.SkipWithError("adapter call failed");
      break;
    }
    benchmark::DoNotOptimize(result);
  }
}

// waitFor runs the Qt event loop until the coroutine ends, so the reference to state stays valid
// throughout.
void BM_AdapterUnary(benchmark::State& state) { QCoro::waitFor(adapterLoop(state)); }

// Wall time counts here because the calling thread's CPU time would leave out the time it spends
// blocked.
BENCHMARK(BM_RawCallbackUnary)->UseRealTime();
BENCHMARK(BM_AdapterUnary)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  Fixture shared;
  fixture = &shared;
  corvane_bench::RunTimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto raw = reporter.perRun.find("BM_RawCallbackUnary");
  const auto adapter = reporter.perRun.find("BM_AdapterUnary");
  // A name filter on the command line can leave one result out, and a raw time of zero would break
  // the division.
  if (raw == reporter.perRun.end() || adapter == reporter.perRun.end() || raw->second <= 0) {
    std::fprintf(stderr, "bench_rpc_unary: both benchmarks must run\n");
    return 1;
  }
  // With 45000 ns for the adapter and 30000 ns raw, this prints a ratio of 1.50, 45.0 us and 30.0
  // us.
  std::printf("adapter/raw unary time ratio: %.2f (adapter %.1f us, raw %.1f us per call)\n",
              adapter->second / raw->second, adapter->second / 1000.0, raw->second / 1000.0);
  benchmark::Shutdown();
  return 0;
}
