// The chapter editor with the most lines one page brings (500): the time to show them in select
// mode and in edit mode, a selection (which rebuilds nothing), a step of chapter playback (which
// only restyles two tiles), and beside them a plain column of 500 labels with the same texts.

#include "core/async/event_loop.h"
#include "core/connection/connection_providers.h"
#include "core/state/consumer.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/voice_production/presentation/pages/chapter_editor_page.h"
#include "features/voice_production/presentation/providers/chapter_audio_player_provider.h"
#include "features/voice_production/presentation/providers/voice_production_providers.h"
#include "features/voice_production/presentation/widgets/editor/line_editor_tile.h"
#include "features/voice_production/presentation/widgets/editor/selectable_line_tile.h"
#include "features/voice_production/testing/fake_voice_production_gateway.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

namespace {

using namespace features::voice_production;

// benchUntilAllTiles waits for exactly this many lines, so benchLines() must supply them all.
constexpr int kLines = 500;

// Plays nothing, so no audio device or file is needed and the playback benchmark times the work
// around the player.
class BenchPlayer final : public ChapterAudioPlayer {
 public:
  void play(const QString&) override {}
  void stop() override {}
};

// Ids run from l0 to l499 and sequences from 1 to 500. Every third line, 167 in all, is completed
// and has audio. Index 3 gives id l3, sequence 4, the fourth role and /audio/3.wav.
QList<DialogueLine> benchLines() {
  static const char* const roles[] = {"Narration", "林黛玉", "贾宝玉", "王熙凤", "贾母"};
  QList<DialogueLine> lines;
  for (int i = 0; i < kLines; ++i) {
    DialogueLine l;
    l.id = QStringLiteral("l%1").arg(i);
    l.sequence = i + 1;
    l.role = QString::fromUtf8(roles[i % 5]);
    l.text = QStringLiteral("第 %1 句：黛玉自那日弃舟登岸时，便有荣国府打发了轿子并拉行李的车辆久候了。").arg(i + 1);
    l.status = i % 3 == 0 ? LineStatus::completed : LineStatus::pending;
    if (l.status == LineStatus::completed) {
      l.audioFilePath = QStringLiteral("/audio/%1.wav").arg(i);
      l.audioDurationMs = 2500;
    }
    lines.append(l);
  }
  return lines;
}

// Three rounds, because work delivered in one round can post more for the next.
void benchSpin() {
  for (int i = 0; i < 3; ++i) {
    core::async::drainEvents();
    QApplication::processEvents();
  }
}

// The member order is needed: the container is built with the gateway's address, and the host with
// its pages is destroyed first, then the container, then the gateway.
struct BenchEditor {
  BenchEditor()
      : container({voiceProductionGatewayProvider.overrideWithValue(static_cast<VoiceProductionGateway*>(&gateway)),
                   ttsWorkerRunningProvider.overrideWithValue(false),
                   core::connection::isConnectedProvider.overrideWithValue(true),
                   features::identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("s")),
                   chapterAudioPlayerFactoryProvider.overrideWithValue(
                       std::function<std::unique_ptr<ChapterAudioPlayer>()>([] { return std::make_unique<BenchPlayer>(); })),
                   audioFileAccessProvider.overrideWithValue(
                       AudioFileAccess([](QString) -> QCoro::Task<bool> { co_return true; }))}) {
    // Stored before a page exists, under the chapter id "c" that open() asks for.
    gateway.lines[QStringLiteral("c")] = benchLines();
    host.resize(1100, 800);
    new QVBoxLayout(&host);
    // Done before open() builds a page under this host.
    core::state::attachScope(host, container);
    host.show();
  }
  // The page is a child of host, which deletes it unless the caller does so earlier.
  ChapterEditorPage* open() {
    auto* page = new ChapterEditorPage(QStringLiteral("p"), QStringLiteral("c"), QStringLiteral("第一回"), &host);
    host.layout()->addWidget(page);
    return page;
  }
  testing::FakeVoiceProductionGateway gateway;
  core::state::ProviderContainer container;
  QWidget host;
};

// Single passes of the event loop until every tile of the list exists and nothing is left to
// deliver; the longest pass is what the window stalls for (a pass delivers only what was posted
// before it began, as the app's own loop does).
void benchUntilAllTiles(BenchEditor& bench, ChapterEditorPage* page, double& longestMs) {
  // Both halves are needed: the lines can be loaded while their tiles are still being built.
  const auto done = [&] { return bench.container.read(lineListProvider).lines.size() == kLines && page->listComplete(); };
  QElapsedTimer turn;
  // Counts passes in a row that found everything done. Three are needed, and a pass that finds the
  // list incomplete again sets it back to 0.
  int quiet = 0;
  while (!done() || quiet < 3) {
    turn.start();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // The caller's variable is only ever raised, so it holds the longest pass over all iterations
    // that share it.
    longestMs = std::max(longestMs, static_cast<double>(turn.nsecsElapsed()) / 1e6);
    quiet = done() ? quiet + 1 : 0;
  }
  benchSpin();
}

// The longest pass of this first opening is thrown away, so it does not enter the benchmarks that
// start from a finished page.
ChapterEditorPage* benchOpenComplete(BenchEditor& bench) {
  auto* page = bench.open();
  double longest = 0;
  benchUntilAllTiles(bench, page, longest);
  return page;
}

void BM_ChapterEditorShowSelectMode(benchmark::State& state) {
  BenchEditor bench;
  double longest = 0;
  for (auto _ : state) {
    auto* page = bench.open();
    benchUntilAllTiles(bench, page, longest);
    state.PauseTiming();
    // Deleted with the clock stopped, so each iteration opens its page in an empty host.
    delete page;
    benchSpin();
    state.ResumeTiming();
  }
  state.counters["lines"] = kLines;
  state.counters["longest_turn_ms"] = longest;
}
BENCHMARK(BM_ChapterEditorShowSelectMode)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ChapterEditorEditMode(benchmark::State& state) {
  BenchEditor bench;
  auto* page = benchOpenComplete(bench);
  double longest = 0;
  bool edit = false;
  for (auto _ : state) {
    // The first iteration enters edit mode and the next leaves it. Six iterations make three
    // changes each way, and the reported time is their mean.
    edit = !edit;
    page->setEditMode(edit);
    benchUntilAllTiles(bench, page, longest);
  }
  state.counters["longest_turn_ms"] = longest;
}
BENCHMARK(BM_ChapterEditorEditMode)->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_ChapterEditorSelection(benchmark::State& state) {
  BenchEditor bench;
  auto* page = benchOpenComplete(bench);
  int i = 0;
  for (auto _ : state) {
    // Fifty iterations select l0 to l49. Nothing is deselected, so the selection grows by one line
    // each time.
    page->setSelected(QStringLiteral("l%1").arg(i++ % kLines), true);
    benchSpin();
  }
}
BENCHMARK(BM_ChapterEditorSelection)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_ChapterPlaybackStep(benchmark::State& state) {
  BenchEditor bench;
  auto* page = benchOpenComplete(bench);
  // Chapter playback is switched on before the clock starts, so the loop times the steps alone.
  page->toggleChapterPlay();
  benchSpin();
  auto& audio = bench.container.read(chapterAudioProvider.notifier());
  for (auto _ : state) {
    (void)audio.playLine(QStringLiteral("l%1").arg((state.iterations() * 3) % kLines), QStringLiteral("/audio/x.wav"));
    benchSpin();
  }
}
BENCHMARK(BM_ChapterPlaybackStep)->Unit(benchmark::kMillisecond)->Iterations(50);

// The baseline: the same texts as one plain label each in a scrolled column.
void BM_PlainLabelColumn(benchmark::State& state) {
  const auto lines = benchLines();
  QWidget host;
  host.resize(1100, 800);
  auto* column = new QVBoxLayout(&host);
  host.show();
  for (auto _ : state) {
    // Built like a page: shown in a host of the same size, with the same 500 texts, and spun until
    // the layout has settled.
    auto* scroll = new QScrollArea(&host);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* list = new QVBoxLayout(content);
    for (const auto& l : lines) list->addWidget(new QLabel(l.role + QStringLiteral("：") + l.text));  // visible-text-ok: bench
    // The scroll area takes ownership of content, so deleting it below also deletes the labels.
    scroll->setWidget(content);
    column->addWidget(scroll);
    benchSpin();
    state.PauseTiming();
    delete scroll;
    benchSpin();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PlainLabelColumn)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

// The platform must be chosen before QApplication is constructed. Offscreen lets the widgets be
// laid out and painted without a display.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
