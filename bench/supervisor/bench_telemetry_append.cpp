// Appends 1,000 page views one by one to a reporter backed by a preferences file, each append
// rewriting the persisted queue, and prints the total and per-append time.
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

}  // namespace

namespace {

double appendAll(core::persistence::PreferencesStore& store, int events, int* queued) {
  core::telemetry::TelemetryReporter reporter(store, std::make_shared<NoTransport>());
  reporter.initialize();
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < events; ++i) {
    reporter.visitRoute(core::telemetry::pb::TelemetryRouteId(1 + i % 20));
  }
  *queued = reporter.queuedCount();
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

// The file-backed figure includes the store's atomic, synced rewrite of its file; the memory one is
// the reporter's own share (encoding, pruning, building the persisted list).
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  constexpr int kEvents = 1000;
  QTemporaryDir dir;
  core::persistence::PreferencesStore file(dir.filePath("preferences.json"));
  core::persistence::PreferencesStore memory;
  int fileQueued = 0;
  int memoryQueued = 0;
  const double fileMs = appendAll(file, kEvents, &fileQueued);
  const double memoryMs = appendAll(memory, kEvents, &memoryQueued);
  std::printf("telemetry_append_1000_persisted: file store %.1f ms (%.3f ms per append), memory store %.1f ms "
              "(%.3f ms per append)\n",
              fileMs, fileMs / kEvents, memoryMs, memoryMs / kEvents);
  return fileQueued == kEvents && memoryQueued == kEvents ? 0 : 1;
}
