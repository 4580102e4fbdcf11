// Unary round trip to the fake node agent against a minimal gRPC server of the same library,
// both over loopback TCP in one run; prints the ratio of their mean times.
#include "corvane/testing/probe.grpc.pb.h"

#include <benchmark/benchmark.h>
#include <grpcpp/grpcpp.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using corvane::testing::ProbeReply;
using corvane::testing::ProbeRequest;
using corvane::testing::ProbeService;

// The yardstick: it hands the text back and does nothing else, so its time is that of gRPC and
// loopback alone.
class MinimalProbe final : public ProbeService::CallbackService {
  grpc::ServerUnaryReactor* Unary(grpc::CallbackServerContext* context, const ProbeRequest* request,
                                  ProbeReply* reply) override {
    reply->set_text(request->text());
    // The context owns this reactor, so nothing here frees it. Finish sends the reply with the
    // status, so the text has to be set before.
    auto* reactor = context->DefaultReactor();
    reactor->Finish(grpc::Status::OK);
    return reactor;
  }
};

struct Targets {
  std::unique_ptr<ProbeService::Stub> fake;
  std::unique_ptr<ProbeService::Stub> minimal;
};
// Benchmark functions get only their state, so the stubs reach them through this pointer. It
// points at a local of main and has to be set before the benchmarks run.
Targets* targets = nullptr;

void roundTrip(benchmark::State& state, ProbeService::Stub& stub) {
  ProbeRequest request;
  request.set_text("ping");
  ProbeReply reply;
  for (auto _ : state) {
    // A ClientContext serves one call only, hence a new one each round; both benchmarks pay for it
    // alike.
    grpc::ClientContext context;
    const auto status = stub.Unary(&context, request, &reply);
    if (!status.ok()) {
      state.SkipWithError(status.error_message().c_str());
      break;
    }
  }
}

void BM_FakeNodeAgentUnary(benchmark::State& state) { roundTrip(state, *targets->fake); }
void BM_MinimalServerUnary(benchmark::State& state) { roundTrip(state, *targets->minimal); }
// The calling thread mostly waits for the other side, so its CPU time would miss most of a round
// trip.
BENCHMARK(BM_FakeNodeAgentUnary)->UseRealTime();
BENCHMARK(BM_MinimalServerUnary)->UseRealTime();

class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      // The key is the bare function name, without the suffix UseRealTime adds to the printed one;
      // Finalize looks up the same strings.
      times_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    // A benchmark left out by a filter reads as 0 here, and then no ratio is printed.
    const double fake = times_["BM_FakeNodeAgentUnary"];
    const double minimal = times_["BM_MinimalServerUnary"];
    if (fake > 0 && minimal > 0) {
      std::cout << "ratio fake node agent / minimal server (unary round trip): " << fake / minimal << std::endl;
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  const fs::path root = fs::temp_directory_path() / ("bench_fake_node_agent_" + std::to_string(::getpid()));
  fs::create_directories(root);
  const fs::path scenario = root / "scenario.json";
  std::ofstream(scenario) << R"({"methods": {"/corvane.testing.ProbeService/Unary": {"response": {"text": "ping"}}}})";
  // Forked before any gRPC object exists: a fork copies only the calling thread, not the library's
  // own.
  const pid_t agent = ::fork();
  if (agent == 0) {
    const std::string data = (root / "data").string();
    ::execl(FAKE_NODE_AGENT_BINARY, FAKE_NODE_AGENT_BINARY, "serve", "--data-dir", data.c_str(), "--scenario",
            scenario.c_str(), nullptr);
    ::_exit(127);
  }
  const fs::path portFile = root / "data" / "node_agent" / "port";
  // At most 500 waits of 10 ms, so about 5 s for the agent to write its port.
  for (int i = 0; i < 500 && !fs::exists(portFile); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Stays 0 if there is no port to read, which makes main return 1 at the end.
  int fakePort = 0;
  std::ifstream(portFile) >> fakePort;

  MinimalProbe service;
  int minimalPort = 0;
  grpc::ServerBuilder builder;
  // Port 0 lets the system choose; BuildAndStart fills in minimalPort, so the channel to it is
  // made after that.
  builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &minimalPort);
  builder.RegisterService(&service);
  auto server = builder.BuildAndStart();

  Targets t;
  t.fake = ProbeService::NewStub(
      grpc::CreateChannel("127.0.0.1:" + std::to_string(fakePort), grpc::InsecureChannelCredentials()));
  t.minimal = ProbeService::NewStub(
      grpc::CreateChannel("127.0.0.1:" + std::to_string(minimalPort), grpc::InsecureChannelCredentials()));
  targets = &t;

  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  server->Shutdown();
  ::kill(agent, SIGTERM);
  ::waitpid(agent, nullptr, 0);
  fs::remove_all(root);
  return fakePort > 0 ? 0 : 1;
}
