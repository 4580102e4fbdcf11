// 10,000 tasks arriving in bursts, then a stream of progress updates, through the live task map,
// its 100 ms flushes, the display window and the projections the status bar watches; beside the
// same events only counted per task (no map, no window, no projection). Reports events/s, the
// time of each flush (with the projections it triggers) and the resident memory.

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/task_monitor/testing/fake_unified_task_gateway.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

using namespace features::task_monitor;

constexpr int kTasks = 10000;
// Events added before each flush. The 30,000 events make 60 flushes an iteration: 20 bursts of
// snapshots, then 40 of progress updates.
constexpr int kBurst = 500;
constexpr int kUpdates = 20000;

// The second field of statm counts resident pages, taken here as 4,096 bytes each: 25,600 pages
// give 100. Where the file cannot be opened, the result is 0.
double residentMb() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const auto fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

// Knowledge-base trees of one root and four steps, LAN transfers over 40 peers, and plain work.
QList<TaskEventInfo> makeEvents() {
  QList<TaskEventInfo> out;
  out.reserve(kTasks + kUpdates);
  // A fixed seed gives the same statuses and updates in every run, so figures can be compared.
  // Adding or reordering a draw changes everything drawn after it.
  std::mt19937 random(7);
  const auto base = QDateTime(QDate(2026, 12, 1), QTime(0, 0), Qt::UTC);
  const auto taskAt = [&](int i) {
    TaskSnapshotInfo t;
    t.id = QStringLiteral("task-%1").arg(i);
    t.createdAt = base.addSecs(i);
    t.displayName = QStringLiteral("file-%1.pdf").arg(i);
    const int kind = i % 10;
    if (kind < 5) {
      // In this branch i % 5 equals kind, so task 13 gets root 10 and task 10 is its own root.
      // Roots 0 to 40 share the name kb-0, since root / 50 groups five trees under one knowledge
      // base.
      const int root = i - (i % 5);
      t.category = i == root ? TaskCategory::knowledgeBase : TaskCategory::embedding;
      if (i != root) t.parentId = QStringLiteral("task-%1").arg(root);
      t.detail = KnowledgeBaseDetail{.embeddedCount = 1, .totalChunkCount = 10,
                                     .knowledgeBaseName = QStringLiteral("kb-%1").arg(root / 50)};
    } else if (kind < 8) {
      t.category = kind == 5 ? TaskCategory::lanUpload : TaskCategory::lanDownload;
      t.detail = LanTransferDetail{.speedBytesPerSecond = 100000, .peerId = QStringLiteral("peer-%1").arg(i % 40)};
    } else {
      t.category = TaskCategory::fileProcessing;
    }
    // Of the ten values, 0 to 5 mean processing, 6 and 7 queued, 8 and 9 completed: about 60, 20
    // and 20 percent.
    const int s = static_cast<int>(random() % 10);
    t.status = s < 6 ? MonitorTaskStatus::processing : (s < 8 ? MonitorTaskStatus::queued : MonitorTaskStatus::completed);
    return t;
  };
  QList<TaskSnapshotInfo> tasks;
  for (int i = 0; i < kTasks; ++i) {
    tasks.append(taskAt(i));
    // The detail travels beside the snapshot in the event, not inside it. The stored task keeps
    // none, so the progress events copied from it below carry no detail either.
    auto detail = tasks.last().detail;
    tasks.last().detail.reset();
    out.append({TaskEventType::snapshot, tasks.last(), detail});
  }
  for (int u = 0; u < kUpdates; ++u) {
    // This is a copy and is not written back: progress starts again from the stored snapshot, so
    // two updates of one task do not add up.
    auto t = tasks[static_cast<int>(random() % kTasks)];
    t.progress = std::min(100.0, t.progress + 1 + static_cast<double>(random() % 5));
    t.message = QStringLiteral("step %1").arg(u);  // most updates change only texts and progress
    out.append({TaskEventType::progress, t, std::nullopt});
  }
  return out;
}

// Built on the first call and then shared, so both benchmarks replay the identical list.
const QList<TaskEventInfo>& events() {
  static const QList<TaskEventInfo> all = makeEvents();
  return all;
}

inline const core::state::StateProvider<QString> benchSpace([](core::state::Ref&) { return QStringLiteral("s1"); });

void BM_TaskMapAndProjections(benchmark::State& state) {
  double flushMax = 0;
  double flushSum = 0;
  int flushes = 0;
  double rss = 0;
  for (auto _ : state) {
    // Declared before the gateway and the container, the clock and its override outlive both, as
    // locals are destroyed in reverse order.
    core::async::FakeClock clock;
    core::async::ScopedClockOverride use(clock);
    auto gateway = std::make_shared<testing::FakeUnifiedTaskGateway>();
    core::state::ProviderContainer container(
        {unifiedTaskGatewayProvider.overrideWithValue(std::shared_ptr<UnifiedTaskGateway>(gateway)),
         taskRandomSourceProvider.overrideWithValue(
             std::shared_ptr<TaskRandomSource>(std::make_shared<testing::FixedRandom>(0.5))),
         features::identity::activeSpaceIdProvider.overrideWith(
             [](core::state::Ref& ref) { return ref.watch(benchSpace); })});
    // What the screens and the status bar keep listened.
    int heard = 0;
    auto map = container.listen(unifiedTaskMapProvider, [&heard](const TaskMap&) { ++heard; });
    auto kb = container.listen(kbIngestGroupsProvider, [&heard](const QList<KBImportGroup>&) { ++heard; });
    auto lan = container.listen(lanTransferGroupsProvider, [&heard](const QList<LanTransferGroup>&) { ++heard; });
    auto active = container.listen(activeTaskListProvider, [&heard](const QList<TaskListEntry>&) { ++heard; });
    // Work queued by the set-up runs here, before the first burst and outside the flush timer.
    core::async::drainEvents();
    const auto& all = events();
    for (qsizetype i = 0; i < all.size(); i += kBurst) {
      for (qsizetype j = i; j < std::min<qsizetype>(i + kBurst, all.size()); ++j) gateway->latest().add(all[j]);
      // Started after the burst is added, so the flush figures leave out the cost of the adds. The
      // events/s figure includes them, along with building and destroying the container.
      QElapsedTimer timer;
      timer.start();
      // Moving the fake clock by the flush delay makes the flush due without a real wait;
      // container.flush() then brings the listened projections up to date within the same
      // measurement.
      clock.advance(UnifiedTaskMapNotifier::kFlushDelay);
      container.flush();
      const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
      flushMax = std::max(flushMax, ms);
      flushSum += ms;
      ++flushes;
    }
    benchmark::DoNotOptimize(heard);
    // Sampled while the container still holds the full map; after the iteration ends it would be
    // gone.
    rss = std::max(rss, residentMb());
    state.counters["map_size"] = container.read(unifiedTaskMapProvider).size();
  }
  state.SetItemsProcessed(state.iterations() * events().size());
  // The lower bound of 1 keeps the division defined when no flush ran.
  state.counters["flush_ms_mean"] = flushSum / std::max(1, flushes);
  state.counters["flush_ms_max"] = flushMax;
  state.counters["rss_mb"] = rss;
}
BENCHMARK(BM_TaskMapAndProjections)->Unit(benchmark::kMillisecond);

// The same events, only counted per task id.
void BM_EventsCountedOnly(benchmark::State& state) {
  for (auto _ : state) {
    // With synchronous delivery the listener runs inside add(), so perTask is complete when the
    // loop below ends, without draining the event loop.
    core::async::BroadcastStream<TaskEventInfo> stream(core::async::Delivery::Sync);
    QHash<QString, int> perTask;
    auto sub = stream.listen([&perTask](const TaskEventInfo& e) {
      if (e.task) ++perTask[e.task->id];
    });
    for (const auto& e : events()) stream.add(e);
    benchmark::DoNotOptimize(perTask.size());
  }
  state.SetItemsProcessed(state.iterations() * events().size());
  state.counters["rss_mb"] = residentMb();
}
BENCHMARK(BM_EventsCountedOnly)->Unit(benchmark::kMillisecond);

}  // namespace

// The events are built before any benchmark starts; otherwise the first one to ask for them would
// be charged for making them.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  (void)events();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
