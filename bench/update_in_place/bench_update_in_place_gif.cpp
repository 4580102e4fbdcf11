// The GIF page with 50, 500 or 2,000 frames of small pictures on disk, shown at 1280 × 820; per
// event one change followed by the loop turns that update, lay out and paint the page:
// - a frame added at the end;
// - the loop switch turned over;
// - a frame moved to another place through the frame list's model (as a drag ends);
// - nothing: the loop turns alone, the page's own floor (what its widgets do unasked).
// Reports the cost per event like the other lists, and vs_50: the mean cost per event of this
// many frames over 50 (flat: ~1). The plain label of the main file is the floor of a window.

#include "update_in_place_measure.h"

#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/state/container.h"
#include "features/tools/image/presentation/pages/image_gif/image_gif_page.h"

#include <QAbstractItemView>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

namespace gif = features::image_tools;
using update_in_place::Measure;
using update_in_place::meanUs;
using update_in_place::pump;
using update_in_place::report;

constexpr int kGifEvents = 60;
constexpr int kGifMaxFrames = 2000;

// The pictures every run draws its frames from, written once.
const QStringList& gifFramePaths() {
  static QTemporaryDir dir;
  static const QStringList paths = [] {
    QStringList out;
    for (int i = 0; i < kGifMaxFrames + kGifEvents; ++i) {
      QImage image(32, 24, QImage::Format_RGB32);
      image.fill(QColor::fromHsv((i * 37) % 360, 160, 220));
      const QString path = dir.filePath(QStringLiteral("frame-%1.png").arg(i, 4, 10, QLatin1Char('0')));
      image.save(path, "PNG");
      out.append(path);
    }
    return out;
  }();
  return paths;
}

gif::GifFrame gifFrameAt(int i) {
  const QString& path = gifFramePaths().at(i);
  return {.path = path, .name = path.section(QLatin1Char('/'), -1), .width = 32, .height = 24, .delay = 100};
}

// Until the page's thumbnails and preview are decoded and shown.
void settleGifPage() {
  for (int i = 0; i < 3; ++i) {
    pump();
    QThreadPool::globalInstance()->waitForDone();
  }
  pump();
}

enum class GifEvent { addFrame, toggleLoop, reorder, nothing };

void streamIntoGifPage(benchmark::State& state, GifEvent kind, const std::string& list) {
  const int frames = static_cast<int>(state.range(0));
  Measure m;
  corvane_bench::LoopLagProbe lag;
  for (auto _ : state) {
    core::state::ProviderContainer container({core::i18n::effectiveI18nProvider.overrideWithValue(std::nullopt)});
    QWidget window;
    core::state::attachScope(window, container);
    auto* page = new gif::ImageGifPage;
    (new QVBoxLayout(&window))->addWidget(page);
    window.resize(1280, 820);
    window.show();
    pump();
    for (int i = 0; i < frames; ++i) page->sequence().append(gifFrameAt(i));
    settleGifPage();
    auto* view = page->findChild<QAbstractItemView*>(QStringLiteral("image_gif_frames"));
    if (view == nullptr) {
      state.SkipWithError("no frame list");
      return;
    }
    bool loop = true;
    lag.start();
    for (int e = 0; e < kGifEvents; ++e) {
      const int count = static_cast<int>(page->sequence().frames().size());
      m.start();
      switch (kind) {
        case GifEvent::addFrame:
          page->sequence().append(gifFrameAt(frames + e));
          break;
        case GifEvent::toggleLoop:
          loop = !loop;
          page->setLoop(loop);
          break;
        case GifEvent::reorder: {
          // The view asks for the place before the removal; one past the source is no move.
          const int from = (e * 7919) % count;
          int to = (e * 104729 + 13) % (count + 1);
          if (to == from || to == from + 1) to = from == 0 ? count : 0;
          view = page->findChild<QAbstractItemView*>(QStringLiteral("image_gif_frames"));
          view->model()->moveRow(QModelIndex(), from, QModelIndex(), to);
          break;
        }
        case GifEvent::nothing:
          break;
      }
      pump();
      m.stop();
    }
    lag.stop();
    if (static_cast<int>(page->sequence().frames().size()) < frames) state.SkipWithError("the page lost frames");
  }
  report(state, m, lag, list);
  const auto& means = meanUs();
  if (const auto small = means.find(list + "/50"); small != means.end() && small->second > 0) {
    state.counters["vs_50"] = means.at(list + "/" + std::to_string(frames)) / small->second;
  }
}

void BM_GifFramesAddOne(benchmark::State& state) { streamIntoGifPage(state, GifEvent::addFrame, "gif_add"); }
void BM_GifFramesToggleLoop(benchmark::State& state) { streamIntoGifPage(state, GifEvent::toggleLoop, "gif_toggle"); }
void BM_GifFramesReorder(benchmark::State& state) { streamIntoGifPage(state, GifEvent::reorder, "gif_reorder"); }
void BM_GifFramesIdle(benchmark::State& state) { streamIntoGifPage(state, GifEvent::nothing, "gif_idle"); }

}  // namespace

BENCHMARK(BM_GifFramesAddOne)->Arg(50)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_GifFramesToggleLoop)->Arg(50)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_GifFramesReorder)->Arg(50)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_GifFramesIdle)->Arg(50)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
