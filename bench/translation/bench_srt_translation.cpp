// A 5,000-cue SRT file through the subtitle tab against the fake node agent: loaded, translated in
// batches of twenty (250 TranslateBatch calls, each answered at once by the fake) and its SRT text
// built for the export, beside reading, parsing and writing the same file alone. Reported: the
// time of each, the worst event-loop lag while the file loads and while its cues are translated,
// and the peak resident memory of the process (the client's: the fake is another process).

#include "common/loop_lag_probe.h"
#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/state/consumer.h"
#include "features/translation/data/services/translation_facade_grpc_service.h"
#include "features/translation/domain/models/translation_models.h"
#include "features/translation/presentation/pages/tabs/file_translation_tabs.h"
#include "features/translation/presentation/providers/translation_providers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

namespace tr = features::translation;
constexpr int kCues = 5000;

// Holds the source file and the written copy for both benchmarks. Being static, the folder lasts
// until the process exits and is then removed.
QTemporaryDir& srtBenchFolder() {
  static QTemporaryDir dir;
  return dir;
}

// Two-line cues with CRLF endings, as subtitle tools write them.
QString srtBenchFile() {
  // The file is written on the first call; later calls return the same path. Both benchmarks call
  // this before their timed loops.
  static const QString path = [] {
    const QString file = srtBenchFolder().filePath(QStringLiteral("film.srt"));
    QByteArray text;
    for (int i = 1; i <= kCues; ++i) {
      // Cue 1 runs from 00:00:02,000 to 00:00:03,500, and cue 5,000 starts at 02:46:40,000. The
      // start is even, so its seconds are at most 58 and the end never passes into the next
      // minute; that is why the end can reuse the start's hours and minutes.
      const int start = i * 2;
      text += QStringLiteral("%1\r\n%2:%3:%4,000 --> %2:%3:%5,500\r\nThis is line %1 of the film,\r\nand its second line.\r\n\r\n")
                  .arg(i)
                  .arg(start / 3600, 2, 10, QLatin1Char('0'))
                  .arg(start / 60 % 60, 2, 10, QLatin1Char('0'))
                  .arg(start % 60, 2, 10, QLatin1Char('0'))
                  .arg((start + 1) % 60, 2, 10, QLatin1Char('0'))
                  .toUtf8();
    }
    QFile out(file);
    if (out.open(QIODevice::WriteOnly)) out.write(text);
    return file;
  }();
  return path;
}

// Returns once ready() holds, or after ten minutes without telling which, so a caller has to look
// at the state itself. Each turn handles events for about 5 ms at most, so the condition is
// checked often.
void waitUntil(const std::function<bool()>& ready) {
  QElapsedTimer limit;
  limit.start();
  while (!ready() && limit.elapsed() < 600000) {
    core::async::drainEvents();
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
}

// Read, parse, write: what the file costs without the node agent and the tab.
void BM_ParseAndWriteSrtAlone(benchmark::State& state) {
  const QString source = srtBenchFile();
  const QString target = srtBenchFolder().filePath(QStringLiteral("alone.srt"));
  for (auto _ : state) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
      state.SkipWithError("no file");
      break;
    }
    tr::SubtitleTranslationState s;
    s.entries = tr::parseSrt(QString::fromUtf8(in.readAll()));
    for (auto& e : s.entries) {
      // The original stands in for the translation, so the writer has text for each cue without
      // calling the agent.
      e.translatedText = e.originalText;
      e.isTranslated = true;
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) break;
    out.write(s.toSrtContent().toUtf8());
    // QSaveFile writes to a temporary file; the target is replaced only on commit, which is
    // therefore part of the measured cost.
    out.commit();
    benchmark::DoNotOptimize(s.entries.size());
  }
  state.counters["cues"] = kCues;
}

void BM_TranslateSrtThroughTheTab(benchmark::State& state) {
  const QString source = srtBenchFile();
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  core::connection::testing::FakeNodeAgentProcess agent;
  // The method path here must match the one counted for the batches figure below.
  const QJsonObject scenario{
      {"machineId", "bench"},
      {"health", QJsonObject{{"status", "SERVICE_STATUS_SERVING"}}},
      {"methods", QJsonObject{{"/vantrel.facade.translation.TranslationFacadeService/TranslateBatch",
                               QJsonArray{QJsonObject{{"live", "translation"}}}}}}};
  if (!agent.start(QString::fromUtf8(QJsonDocument(scenario).toJson()))) {
    state.SkipWithError("fake node agent did not start");
    return;
  }
  // The connector is pointed at files in the agent's data folder, so the agent has to be started
  // first. This set-up stays outside the timed loop, and its service is shared by all iterations.
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn(agent.dataDir()));
  core::async::blockingWait(connector.initialize());
  auto service = std::make_shared<tr::TranslationFacadeGrpcService>(connector);
  corvane_bench::LoopLagProbe loadLag;
  corvane_bench::LoopLagProbe lag;
  qint64 exportedBytes = 0;
  for (auto _ : state) {
    // A new container per iteration starts without cues. With the previous state kept, the wait
    // for 5,000 entries would pass at once.
    core::state::ProviderContainer container(
        {tr::translationFacadeServiceProvider.overrideWithValue(std::shared_ptr<tr::TranslationFacadeGateway>(service))});
    // Declared after the container, the window and its child tab are destroyed first, while the
    // state they use still exists.
    QWidget host;
    core::state::attachScope(host, container);
    auto* tab = new tr::SubtitleTranslationTab(&host);
    host.resize(1100, 760);
    // The host has no layout, so the tab does not follow its size and is resized itself.
    tab->resize(1100, 760);
    host.show();
    loadLag.start();
    tab->loadFile(source);
    waitUntil([&] { return container.read(tr::subtitleTranslationProvider).entries.size() == kCues; });
    loadLag.stop();
    lag.start();
    // The button is looked up by object name, so renaming it in the tab breaks this line.
    tab->findChild<QPushButton*>(QStringLiteral("translation_subtitle_run"))->click();
    waitUntil([&] {
      const auto& s = container.read(tr::subtitleTranslationProvider);
      // Not translating is also true before a run begins, so the wait needs a result as well. An
      // error counts as one, which ends the wait early instead of at the ten-minute limit.
      return !s.isTranslating && (s.isAllTranslated() || s.errorMessage.has_value());
    });
    lag.stop();
    const auto done = container.read(tr::subtitleTranslationProvider);
    // Building the export comes after the lag probe stops: it adds to the iteration's time but not
    // to lag_ms.
    exportedBytes = done.toSrtContent().toUtf8().size();
    if (!done.isAllTranslated()) {
      state.SkipWithError("the translation did not finish");
      break;
    }
  }
  state.counters["cues"] = kCues;
  // The agent counts requests over the whole run: 750 after three iterations give 250.
  state.counters["batches"] = static_cast<double>(agent.requests(QStringLiteral(
                                                      "/vantrel.facade.translation.TranslationFacadeService/TranslateBatch"))
                                                      .size()) /
                              static_cast<double>(state.iterations());
  state.counters["export_KiB"] = static_cast<double>(exportedBytes) / 1024.0;
  state.counters["load_lag_ms"] = static_cast<double>(loadLag.worstMs());
  state.counters["lag_ms"] = static_cast<double>(lag.worstMs());
  // This is the peak of the whole process, so memory used by the benchmark that ran before counts
  // too.
  state.counters["peak_rss_MiB"] = static_cast<double>(corvane_bench::peakResidentKiB()) / 1024.0;
}

}  // namespace

BENCHMARK(BM_ParseAndWriteSrtAlone)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
// Wall time is reported because much of the work happens in the agent's process, which this
// process's CPU time would miss.
BENCHMARK(BM_TranslateSrtThroughTheTab)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv) {
  // Set before QApplication is constructed, since that is when Qt picks its platform plugin; the
  // windows then need no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
