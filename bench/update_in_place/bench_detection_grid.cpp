// The format detection grid with 50, 500 and 2,000 files, driven as its page drives it; each event
// is followed by the turns of the event loop that update, lay out and paint the shown window:
// - file: one file's update (processing, then completed with its result: two events a file);
// - select: another file chosen;
// (both on files in the first screenful, so that every event changes a tile in sight)
// - drag: a drag entering the area, then leaving it (two events).
// Each kind stops after 400 events or 15 s, whichever comes first (a grid built again on every
// event takes seconds an event at 2,000 files). Reports the cost per event (mean and worst), the
// worst gap between two 1 ms ticks of the loop (lag_ms) and, per kind, the mean cost per event of
// 500 and of 2,000 files over 50 (flat: ~1). BM_PlainLabel is the floor beside them.

#include "update_in_place_measure.h"
#include "features/tools/convert/presentation/widgets/detection_parts.h"

#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

namespace cv = features::convert_tools;

constexpr int kMaxEvents = 400;
constexpr qint64 kBudgetMs = 15000;
constexpr int kOnScreen = 20;

// Deferred deletes are delivered too, as the running loop does between events.
void settleLoop() {
  for (int i = 0; i < 3; ++i) {
    core::async::drainEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }
}

void printGridRatios() {
  for (const char* kind : {"file", "select", "drag"}) {
    const auto& m = update_in_place::meanUs();
    const auto small = m.find(std::string(kind) + "/50");
    if (small == m.end() || small->second <= 0) continue;
    for (const char* rows : {"500", "2000"}) {
      const auto large = m.find(std::string(kind) + "/" + rows);
      if (large == m.end()) continue;
      std::printf("detection_grid %s: cost per event with %s files / with 50 files = %.2f\n", kind, rows,
                  large->second / small->second);
    }
  }
}

QList<cv::DetectionFileRef> detectionFiles(int count) {
  static const char* const kExtensions[] = {"pdf", "mp4", "zip", "docx", "mp3"};
  QList<cv::DetectionFileRef> files;
  files.reserve(count);
  for (int i = 0; i < count; ++i) {
    const QString name = QStringLiteral("report-%1.%2").arg(i).arg(QLatin1String(kExtensions[i % 5]));
    files.append(std::make_shared<cv::DetectionFile>(
        cv::DetectionFile{.name = name, .path = QStringLiteral("/tmp/detect/") + name, .size = 1024 * (i + 1)}));
  }
  return files;
}

cv::DetectionResult pdfResult(bool mismatch) {
  return {.mimeType = QStringLiteral("application/pdf"), .formatName = QStringLiteral("PDF 文档"),
          .headerHex = QStringLiteral("25 50 44 46"), .headerAscii = QStringLiteral("%PDF"),
          .suggestedExtension = QStringLiteral(".pdf"), .category = QStringLiteral("document"), .confidence = 0.95,
          .isMismatch = mismatch};
}

enum class GridEvent { file, select, drag };

void streamIntoDetectionGrid(benchmark::State& state, GridEvent kind, const std::string& name) {
  const int rows = static_cast<int>(state.range(0));
  // The figures outlive the benchmarks: made before the printer is registered.
  static const bool printAtExit = (update_in_place::meanUs(), std::atexit(printGridRatios), true);
  (void)printAtExit;
  update_in_place::Measure measure;
  corvane_bench::LoopLagProbe lag;
  for (auto _ : state) {
    const QList<cv::DetectionFileRef> files = detectionFiles(rows);
    cv::DetectionFileRef selected;
    bool dragging = false;
    QWidget window;
    auto* area = new cv::DetectionFileListArea({.onDraggingChanged = [&dragging](bool on) { dragging = on; },
                                          .onSelect = [&selected](const cv::DetectionFileRef& f) { selected = f; }});
    (new QVBoxLayout(&window))->addWidget(area);
    window.resize(1000, 660);
    const auto render = [&] { area->setState(files, files, cv::DetectionFilterType::all, selected, dragging, true); };
    render();
    window.show();
    settleLoop();
    QElapsedTimer budget;
    budget.start();
    const auto timed = [&](const auto& step) {
      measure.start();
      step();
      render();
      settleLoop();
      measure.stop();
    };
    lag.start();
    for (int e = 0; measure.events < kMaxEvents && budget.elapsed() < kBudgetMs; ++e) {
      // A file on screen: the change is one a user sees, whatever the number of files.
      const cv::DetectionFileRef& file = files[(e * 7919) % std::min(rows, kOnScreen)];
      switch (kind) {
        case GridEvent::file:
          timed([&file] { file->status = cv::DetectionFileStatus::processing; });
          timed([&file, e] {
            file->status = cv::DetectionFileStatus::completed;
            file->result = pdfResult(e % 3 == 0);
          });
          break;
        case GridEvent::select:
          timed([&selected, &file] { selected = file; });
          break;
        case GridEvent::drag:
          timed([&dragging] { dragging = true; });
          timed([&dragging] { dragging = false; });
          break;
      }
    }
    lag.stop();
  }
  update_in_place::report(state, measure, lag, name);
}

void BM_DetectionGridFileUpdate(benchmark::State& state) { streamIntoDetectionGrid(state, GridEvent::file, "file"); }
void BM_DetectionGridSelection(benchmark::State& state) { streamIntoDetectionGrid(state, GridEvent::select, "select"); }
void BM_DetectionGridDrag(benchmark::State& state) { streamIntoDetectionGrid(state, GridEvent::drag, "drag"); }

}  // namespace

BENCHMARK(BM_DetectionGridFileUpdate)->Arg(50)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_DetectionGridSelection)->Arg(50)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_DetectionGridDrag)->Arg(50)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
