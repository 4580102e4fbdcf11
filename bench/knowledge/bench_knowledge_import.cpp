// Importing a folder of 10,000 files into a knowledge base through the import flow (scan off the
// Qt thread, paths streamed in messages of 500 to the fake node agent, then the batch's progress
// stream), beside a plain recursive walk of the same folder. Reported: files per second submitted,
// the worst event-loop lag while the import and its progress run (target under 16 ms), and the
// peak resident memory of the process. To tell the client's share from the agent's, the CPU time
// of this process and of the agent process during the submissions is reported per import.
#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/connection/stream_key_test_support.h"
#include "core/connection/watch_reopener.h"
#include "features/knowledge/bases/data/kb_ingest_grpc_service.h"
#include "features/knowledge/bases/domain/import_upload_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace kb = features::knowledge_base;
constexpr int kFiles = 10000;

QTemporaryDir& folder() {
  static QTemporaryDir dir;
  static const bool filled = [] {
    const char* extensions[] = {"pdf", "md", "txt", "docx", "png"};
    for (int i = 0; i < kFiles; ++i) {
      const QString sub = dir.filePath(QStringLiteral("d%1/s%2").arg(i % 20).arg(i % 7));
      std::filesystem::create_directories(sub.toStdString());
      QFile f(sub + QStringLiteral("/file-%1.%2").arg(i).arg(QLatin1String(extensions[i % 5])));
      (void)f.open(QIODevice::WriteOnly);
    }
    return true;
  }();
  (void)filled;
  return dir;
}

long peakResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// User and system time of this process, every thread.
qint64 ownCpuUs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL + usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
}

// The direct children of this process (the fake node agent is the only one the bench starts).
std::vector<long> childPids() {
  std::vector<long> out;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream children(task.path() / "children");
    long pid = 0;
    while (children >> pid) out.push_back(pid);
  }
  return out;
}

// CPU time of the given processes, every thread alive now (the scheduler's figures, in ns).
qint64 processesCpuUs(const std::vector<long>& pids) {
  qint64 totalNs = 0;
  for (const long pid : pids) {
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
      std::ifstream schedstat(task.path() / "schedstat");
      long long ns = 0;
      if (schedstat >> ns) totalNs += ns;
    }
  }
  return totalNs / 1000;
}

// User and system time of the calling thread.
qint64 threadCpuUs() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL + usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
}

void BM_PlainDirectoryWalk(benchmark::State& state) {
  const std::string root = folder().path().toStdString();
  for (auto _ : state) {
    int found = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      if (entry.is_regular_file() && kb::isImportable(QString::fromStdString(entry.path().string()))) ++found;
    }
    if (found != kFiles) state.SkipWithError("walk found a different number of files");
  }
  state.counters["files/s"] = benchmark::Counter(static_cast<double>(kFiles) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
}

QString scenario() {
  QJsonArray snapshots;
  for (int i = 1; i <= 40; ++i) {
    const int done = kFiles * i / 40;
    QJsonArray active;
    for (int f = 0; f < 8; ++f) {
      active.append(QJsonObject{{"fileRecordId", QStringLiteral("fr-%1").arg(f)},
                                {"fileName", QStringLiteral("file-%1.pdf").arg(f)},
                                {"status", "INGEST_STATUS_EMBEDDING"},
                                {"progressPercent", 50}});
    }
    snapshots.append(QJsonObject{{"delayMs", 5},
                                 {"message", QJsonObject{{"totalFiles", kFiles},
                                                         {"pendingCount", kFiles - done},
                                                         {"processingCount", i < 40 ? 8 : 0},
                                                         {"completedCount", done},
                                                         {"progressPercent", 100.0 * i / 40},
                                                         {"activeFiles", active}}}});
  }
  const QJsonObject methods{
      {"/vantrel.facade.knowledge.KnowledgeIngestService/ImportLocalPaths",
       QJsonArray{QJsonObject{{"response", QJsonObject{{"acceptedCount", kFiles},
                                                       {"batchTaskId", "batch-bench"},
                                                       {"disposition", "IMPORT_SUBMISSION_DISPOSITION_ACCEPTED"}}}}}},
      {"/vantrel.facade.knowledge.KnowledgeIngestService/WatchIngestProgress",
       QJsonArray{QJsonObject{{"stream", snapshots}}}}};
  return QString::fromUtf8(QJsonDocument(QJsonObject{{"machineId", "bench"},
                                                     {"health", QJsonObject{{"status", "SERVICE_STATUS_SERVING"}}},
                                                     {"methods", methods}})
                               .toJson());
}

void BM_ImportFolderThroughTheFlow(benchmark::State& state) {
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  core::connection::testing::FakeNodeAgentProcess agent;
  if (!agent.start(scenario())) {
    state.SkipWithError("fake node agent did not start");
    return;
  }
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn(agent.dataDir()));
  core::async::blockingWait(connector.initialize());
  auto gateway = std::make_shared<kb::KBIngestGrpcService>(connector);
  kb::ImportUploadService uploads(std::shared_ptr<kb::KBIngestGateway>(gateway, gateway.get()));
  const QString root = folder().path();
  const auto agentPids = childPids();

  // The loop's lag: the longest gap between ticks of a 1 ms timer, minus the interval.
  qint64 worstLagMs = 0;
  QElapsedTimer sinceTick;
  QTimer ticker;
  ticker.setInterval(1);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    worstLagMs = std::max(worstLagMs, sinceTick.elapsed() - 1);
    sinceTick.restart();
  });

  int submitted = 0;
  int operation = 0;
  qint64 submitNs = 0;
  qint64 submitLagMs = 0;
  qint64 progressLagMs = 0;
  qint64 answerWaitNs = 0;
  qint64 clientCpuUs = 0;
  qint64 loopCpuUs = 0;
  qint64 agentCpuUs = 0;
  for (auto _ : state) {
    worstLagMs = 0;
    sinceTick.start();
    ticker.start();
    const qint64 ownBefore = ownCpuUs();
    const qint64 loopBefore = threadCpuUs();
    const qint64 agentBefore = processesCpuUs(agentPids);
    QElapsedTimer submitting;
    submitting.start();
    qint64 lastSentNs = 0;
    const auto result = core::async::blockingWait(uploads.streamSubmitDirectory(
        {root}, "kb-bench", QStringLiteral("op-%1").arg(++operation),
        [&](int) { lastSentNs = submitting.nsecsElapsed(); }));
    submitNs += submitting.nsecsElapsed();
    answerWaitNs += submitting.nsecsElapsed() - lastSentNs;
    clientCpuUs += ownCpuUs() - ownBefore;
    loopCpuUs += threadCpuUs() - loopBefore;
    agentCpuUs += processesCpuUs(agentPids) - agentBefore;
    submitted += result.sentCount;
    submitLagMs = std::max(submitLagMs, worstLagMs);
    worstLagMs = 0;
    bool done = false;
    auto progress = core::connection::testing::openedForATest([&](const core::connection::StreamKey& key) {
                      return gateway->watchIngestProgress(key, "kb-bench", result.batchTaskId);
                    })
                        .listen([](const kb::IngestBatchProgress&) {}, [&](std::exception_ptr) { done = true; },
                                [&] { done = true; });
    core::connection::testing::spinUntil([&] { return done; }, 60000);
    ticker.stop();
    progressLagMs = std::max(progressLagMs, worstLagMs);
    if (result.sentCount != kFiles) state.SkipWithError("not every path was sent");
  }
  // Submitted paths over the wall time of the submissions alone (the progress stream is paced by the agent).
  state.counters["files/s"] = submitNs > 0 ? static_cast<double>(submitted) * 1e9 / static_cast<double>(submitNs) : 0;
  state.counters["lag_submit_ms"] = static_cast<double>(submitLagMs);
  state.counters["lag_progress_ms"] = static_cast<double>(progressLagMs);
  // CPU per import during the submission: this process (every thread), its Qt thread, and the agent.
  const double imports = std::max<double>(1, static_cast<double>(state.iterations()));
  state.counters["submit_ms"] = static_cast<double>(submitNs) / 1e6 / imports;
  // From handing the last batch to the call until the answer: the agent reads it, records, answers.
  state.counters["answer_wait_ms"] = static_cast<double>(answerWaitNs) / 1e6 / imports;
  state.counters["client_cpu_ms"] = static_cast<double>(clientCpuUs) / 1000.0 / imports;
  state.counters["loop_cpu_ms"] = static_cast<double>(loopCpuUs) / 1000.0 / imports;
  state.counters["agent_cpu_ms"] = static_cast<double>(agentCpuUs) / 1000.0 / imports;
  state.counters["peak_rss_MiB"] = static_cast<double>(peakResidentKiB()) / 1024.0;
}

// The same paths already listed (no scan): how fast the call and the agent take them, the floor of
// the flow above whatever the client does.
void BM_SubmitListedPathsToTheAgent(benchmark::State& state) {
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  core::connection::testing::FakeNodeAgentProcess agent;
  if (!agent.start(scenario())) {
    state.SkipWithError("fake node agent did not start");
    return;
  }
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn(agent.dataDir()));
  core::async::blockingWait(connector.initialize());
  auto gateway = std::make_shared<kb::KBIngestGrpcService>(connector);
  kb::ImportUploadService uploads(std::shared_ptr<kb::KBIngestGateway>(gateway, gateway.get()));
  const auto agentPids = childPids();
  QList<kb::PendingFile> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder().path().toStdString())) {
    if (!entry.is_regular_file()) continue;
    const QString path = QString::fromStdString(entry.path().string());
    files.append(kb::PendingFile{path, path.section(QLatin1Char('/'), -1), 0, kb::importExtensionOf(path)});
  }

  int submitted = 0;
  int operation = 0;
  qint64 submitNs = 0;
  qint64 agentCpuUs = 0;
  for (auto _ : state) {
    const qint64 agentBefore = processesCpuUs(agentPids);
    QElapsedTimer submitting;
    submitting.start();
    const auto result = core::async::blockingWait(
        uploads.submitFiles(files, "kb-bench", QStringLiteral("listed-%1").arg(++operation)));
    submitNs += submitting.nsecsElapsed();
    agentCpuUs += processesCpuUs(agentPids) - agentBefore;
    submitted += result.sentCount;
    if (result.sentCount != kFiles) state.SkipWithError("not every path was sent");
  }
  const double imports = std::max<double>(1, static_cast<double>(state.iterations()));
  state.counters["files/s"] = submitNs > 0 ? static_cast<double>(submitted) * 1e9 / static_cast<double>(submitNs) : 0;
  state.counters["submit_ms"] = static_cast<double>(submitNs) / 1e6 / imports;
  state.counters["agent_cpu_ms"] = static_cast<double>(agentCpuUs) / 1000.0 / imports;
}

}  // namespace

BENCHMARK(BM_PlainDirectoryWalk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportFolderThroughTheFlow)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SubmitListedPathsToTheAgent)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
