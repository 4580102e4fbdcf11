// The node-agent channel against the fake node agent, pinged the same number of times twice: on a
// single long-lived channel, and with a channel turnover before every ping (the 5 s connection
// lifetime, run on a fake clock, hands each ping a new channel and retires the previous one).
// Prints, for both, the heap left in use and the descriptors (and sockets) left open afterwards,
// each against the figure before the pings, and the time per ping.
#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/health_methods.h"
#include "core/connection/node_agent_channel.h"
#include "core/connection/process_usage.h"
#include "core/connection/rpc_stub.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <qcoro/qcorotask.h>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace std::chrono_literals;
using core::connection::NodeAgentChannel;
using core::connection::testing::heapInUse;
using core::connection::testing::openDescriptors;
using core::connection::testing::openSockets;

constexpr int kTurnovers = 10000;
constexpr int kWarmUp = 100;

struct Usage {
  long heapBytes = 0;
  int descriptors = 0;
  int sockets = 0;
};

Usage usage() { return {static_cast<long>(heapInUse()), openDescriptors(), openSockets()}; }

// Closed connections leave the descriptor table a moment after their channel went.
Usage settledUsage() {
  core::async::drainEvents();
  QElapsedTimer waited;
  waited.start();
  int sockets = openSockets();
  while (waited.elapsed() < 3000) {
    QThread::msleep(100);
    QCoreApplication::processEvents();
    const int now = openSockets();
    if (now == sockets && waited.elapsed() >= 500) {
      break;
    }
    sockets = now;
  }
  return usage();
}

// Pings `count` times; with `turnover` the fake clock passes the connection lifetime first.
QCoro::Task<int> ping(NodeAgentChannel& channel, core::async::FakeClock& clock, int count, bool turnover) {
  const core::connection::RpcStub stub(channel);
  int failures = 0;
  for (int i = 0; i < count; ++i) {
    if (turnover) {
      clock.advance(NodeAgentChannel::kConnectionLifetime + 1ms);
    }
    vantrel::client::health::PingRequest request;
    request.set_sequence(i + 1);
    auto result = co_await stub.unary(core::connection::kHealthPing, std::move(request), {.timeout = 10s});
    failures += result.ok() ? 0 : 1;
  }
  co_return failures;
}

bool run(const char* name, int port, bool turnover) {
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  NodeAgentChannel channel;
  channel.rebuild(QStringLiteral("127.0.0.1"), port);
  int failures = QCoro::waitFor(ping(channel, clock, kWarmUp, turnover));
  const Usage before = settledUsage();
  QElapsedTimer timer;
  timer.start();
  failures += QCoro::waitFor(ping(channel, clock, kTurnovers, turnover));
  const double perPingUs = static_cast<double>(timer.nsecsElapsed()) / 1e3 / kTurnovers;
  const Usage after = settledUsage();
  std::printf("%s: %d pings, %.1f us each; heap %+.1f KiB (%.0f bytes per ping); descriptors %d -> %d, sockets %d -> %d; "
              "retired channels alive %d\n",
              name, kTurnovers, perPingUs, static_cast<double>(after.heapBytes - before.heapBytes) / 1024.0,
              static_cast<double>(after.heapBytes - before.heapBytes) / kTurnovers, before.descriptors,
              after.descriptors, before.sockets, after.sockets, channel.retiredAlive());
  if (failures > 0) {
    std::fprintf(stderr, "bench_channel_turnover: %d pings failed\n", failures);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  core::connection::testing::FakeNodeAgentProcess agent;
  if (!agent.start(QStringLiteral(R"({"machineId": "bench", "health": {"status": "SERVICE_STATUS_SERVING"}})"))) {
    std::fprintf(stderr, "bench_channel_turnover: the fake node agent did not start\n");
    return EXIT_FAILURE;
  }
  const bool ok = run("single long-lived channel", agent.port(), false) &&
                  run("channel turnover per ping", agent.port(), true);
  return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
