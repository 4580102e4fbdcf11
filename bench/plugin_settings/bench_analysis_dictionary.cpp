// Importing and exporting a 200 MB custom dictionary through the dictionary operations against the
// fake node agent, beside copying the same file on disk (what cp costs). The import streams the
// file in 256 KiB blocks as the call takes them; the export writes each received block into a
// temporary file renamed at the end. Reported: MiB per second, the worst event-loop lag of the
// runs and the peak resident memory of the process (the client's: the fake is another process).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/dictionary_operation_notifier.h"
#include "features/plugins/testing/plugin_settings_test_scope.h"

namespace {

namespace an = features::plugin_manager::analysis;
constexpr qint64 kDictionaryBytes = 200LL * 1024 * 1024;
constexpr char kFacadeService[] = "/vantrel.facade.analysis.AnalysisDictionaryFacadeService/";

// Built on first use and kept until the process exits, when QTemporaryDir deletes the folder and
// whatever is still in it. The benchmarks share it, so their file names must differ.
QTemporaryDir& benchFolder() {
  static QTemporaryDir dir;
  return dir;
}

// 200 MB of dictionary lines.
QString dictionaryFile() {
  // The static initialiser writes the file once; later calls return the stored path. The stream is
  // flushed and closed as the lambda returns, before any caller sees the path.
  static const QString path = [] {
    const QString file = benchFolder().filePath(QStringLiteral("big_dictionary.txt"));
    std::ofstream out(file.toStdString(), std::ios::binary);
    const std::string line = "向量数据库 n 1.5\n";
    qint64 written = 0;
    std::string block;
    while (block.size() < 1 << 20) block += line;
    // Writes the block repeatedly and trims the last write so the size is exact. In UTF-8 a line
    // takes 22 bytes, so the block grows to 1,048,586 bytes; 199 full blocks fit and the last
    // write is 1,046,586 bytes.
    while (written < kDictionaryBytes) {
      const auto size = std::min<qint64>(static_cast<qint64>(block.size()), kDictionaryBytes - written);
      out.write(block.data(), size);
      written += size;
    }
    return file;
  }();
  return path;
}

// Reads the kernel's high-water mark, which covers the whole life of the process: a benchmark that
// runs later reports at least the peak of those before it. Gives 0 if the line isn't found.
long analysisPeakResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // rfind with position 0 tests only the start of the line. stol skips the padding after the
    // six-character label and stops at the unit.
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

QString dictionaryScenario() {
  const QJsonObject options{{"importedCount", 13981013}, {"exportBytes", static_cast<double>(kDictionaryBytes)}};
  QJsonObject methods;
  for (const char* m : {"ImportDictionary", "ExportDictionary"}) {
    // Each key is the full call path, service prefix plus method name, and both methods get the
    // same options.
    methods.insert(QString::fromLatin1(kFacadeService) + QLatin1String(m),
                   QJsonArray{QJsonObject{{"live", "analysis"}, {"options", options}}});
  }
  return QString::fromUtf8(QJsonDocument(QJsonObject{{"machineId", "bench"},
                                                     {"health", QJsonObject{{"status", "SERVICE_STATUS_SERVING"}}},
                                                     {"methods", methods}})
                               .toJson());
}

// The worst gap between two 1 ms ticks of the event loop while it runs.
struct LagProbe {
  // Kept across start() calls, so it ends as the maximum over all iterations.
  qint64 worstMs = 0;
  QElapsedTimer sinceTick;
  QTimer ticker;
  LagProbe() {
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [this] {
      // The expected 1 ms is subtracted: a tick arriving 41 ms after the previous one counts as 40
      // ms of lag.
      worstMs = std::max(worstMs, sinceTick.elapsed() - 1);
      sinceTick.restart();
    });
  }
  void start() {
    // Restarting the clock here keeps the pause between two iterations from counting as lag.
    sinceTick.start();
    ticker.start();
  }
  void stop() { ticker.stop(); }
};

void BM_CopyFileOnDisk(benchmark::State& state) {
  const QString source = dictionaryFile();
  const std::string target = benchFolder().filePath(QStringLiteral("copy.txt")).toStdString();
  for (auto _ : state) {
    // The second iteration finds the target of the first, so overwriting must be allowed.
    std::filesystem::copy_file(source.toStdString(), target, std::filesystem::copy_options::overwrite_existing);
  }
  std::filesystem::remove(target);
  // kIsRate divides the total by the measured time: two copies of 200 MiB in 0.5 s give 800 MiB/s.
  state.counters["MiB/s"] = benchmark::Counter(static_cast<double>(kDictionaryBytes) / (1024.0 * 1024.0) *
                                                   static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
}

// Sets up agent, connector and scope outside the timed loop, then times only the run callable and
// its bookkeeping. Declaration order matters: the scope holds a pointer to the connector, so it
// must be destroyed first, and the agent outlives both.
template <class Run>
void againstTheFake(benchmark::State& state, Run run) {
  const QString source = dictionaryFile();
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  core::connection::testing::FakeNodeAgentProcess agent;
  if (!agent.start(dictionaryScenario())) {
    state.SkipWithError("fake node agent did not start");
    return;
  }
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn(agent.dataDir()));
  core::async::blockingWait(connector.initialize());
  features::plugin_manager::testing::PluginSettingsTestScope scope(
      {core::connection::nodeAgentConnectorProvider.overrideWithValue(&connector)});
  auto& operations = scope.container.read(an::dictionaryOperationProvider.notifier());
  LagProbe lag;
  for (auto _ : state) {
    // Clears the previous result, so a message found after the run can only come from this
    // iteration.
    operations.clearMessage();
    lag.start();
    run(operations, source);
    lag.stop();
    // Success is judged by the message alone: a run that leaves none ends the benchmark with an
    // error.
    if (!scope.container.read(an::dictionaryOperationProvider).message) {
      state.SkipWithError("the operation failed");
      break;
    }
  }
  state.counters["MiB/s"] = benchmark::Counter(static_cast<double>(kDictionaryBytes) / (1024.0 * 1024.0) *
                                                   static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
  state.counters["lag_ms"] = static_cast<double>(lag.worstMs);
  state.counters["peak_rss_MiB"] = static_cast<double>(analysisPeakResidentKiB()) / 1024.0;
}

void BM_ImportDictionaryAgainstTheFake(benchmark::State& state) {
  againstTheFake(state, [](an::DictionaryOperationNotifier& operations, const QString& source) {
    core::async::blockingWait(operations.importDictionary(source, QStringLiteral("zh")), std::chrono::seconds(600));
  });
}

void BM_ExportDictionaryAgainstTheFake(benchmark::State& state) {
  const QString target = benchFolder().filePath(QStringLiteral("exported.txt"));
  againstTheFake(state, [target](an::DictionaryOperationNotifier& operations, const QString&) {
    core::async::blockingWait(operations.exportDictionary(QStringLiteral("big"), QStringLiteral("zh"), target),
                              std::chrono::seconds(600));
  });
  // Removed only after the last iteration, outside the timing; both iterations export to this same
  // path.
  QFile::remove(target);
}

}  // namespace

// Wall time is used because the agent's share of the work happens in another process, which this
// process's CPU time would miss. The fixed two iterations bound how much data is moved.
BENCHMARK(BM_CopyFileOnDisk)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_ImportDictionaryAgainstTheFake)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_ExportDictionaryAgainstTheFake)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

int main(int argc, char** argv) {
  // Must exist before the benchmarks run, since the timers and the event loop depend on it.
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
