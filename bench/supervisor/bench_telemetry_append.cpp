// Appends 1,000 page views one by one to a reporter backed by a preferences file, each append
// persisting the queue, and prints the total and per-append time until the queue is on disk.
// A second figure spreads appends over loop turns, one each, where no two can share a write.
#include "core/async/event_loop.h"
#include "core/persistence/preferences_store.h"
#include "core/telemetry/telemetry_reporter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

class NoTransport final : public core::telemetry::TelemetryTransport {
 public:
  QCoro::Task<core::telemetry::pb::SubmitTelemetryBatchResponse> submit(
      core::telemetry::pb::SubmitTelemetryBatchRequest) override {
    co_return {};  // never finally handled: the queue only grows
  }
};

// Milliseconds from the first append until every append's write has settled.
double appendAll(core::persistence::PreferencesStore& store, int events, bool turnEach, int* queued) {
  core::telemetry::TelemetryReporter reporter(store, std::make_shared<NoTransport>());
  reporter.initialize();
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < events; ++i) {
    (void)reporter.visitRoute(core::telemetry::pb::TelemetryRouteId(1 + i % 20));
    if (turnEach) {
      core::async::drainEvents();
    }
  }
  core::async::drainEvents();
  *queued = reporter.queuedCount();
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

int persistedIn(const QString& path) {
  return static_cast<int>(core::persistence::PreferencesStore(path)
                              .getStringList(QStringLiteral("telemetry.events.v1"))
                              .value_or(QStringList())
                              .size());
}

}  // namespace

// The file-backed figure includes the store's atomic, synced rewrite of its file; the memory one is
// the reporter's own share (encoding, pruning, building the persisted list).
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  constexpr int kEvents = 1000;
  constexpr int kSpreadEvents = 100;
  QTemporaryDir dir;
  const QString filePath = dir.filePath("preferences.json");
  const QString spreadPath = dir.filePath("spread.json");
  core::persistence::PreferencesStore file(filePath);
  core::persistence::PreferencesStore memory;
  core::persistence::PreferencesStore spread(spreadPath);
  int fileQueued = 0;
  int memoryQueued = 0;
  int spreadQueued = 0;
  const double fileMs = appendAll(file, kEvents, false, &fileQueued);
  const double memoryMs = appendAll(memory, kEvents, false, &memoryQueued);
  const double spreadMs = appendAll(spread, kSpreadEvents, true, &spreadQueued);
  std::printf("telemetry_append_1000_persisted: file store %.1f ms (%.3f ms per append), memory store %.1f ms "
              "(%.3f ms per append)\n",
              fileMs, fileMs / kEvents, memoryMs, memoryMs / kEvents);
  std::printf("telemetry_append_100_one_per_turn: file store %.1f ms (%.3f ms per append)\n", spreadMs,
              spreadMs / kSpreadEvents);
  const bool whole = fileQueued == kEvents && memoryQueued == kEvents && spreadQueued == kSpreadEvents &&
                     persistedIn(filePath) == kEvents && persistedIn(spreadPath) == kSpreadEvents;
  return whole ? 0 : 1;
}
