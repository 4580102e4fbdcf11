// 1,000 progress events streamed into a list of 50 or 500 rows, each followed by the turns of the
// event loop that update, lay out and paint the shown window:
// - a plain label whose text changes (the floor);
// - keyed rows: made once, one row's texts and progress set in place per event;
// - the same list as a keyed model in a list view (only the rows in sight are painted);
// - the same rows built again on every event (the old way, 200 events);
// - the file translation tab with as many files, one file translated again per two events
//   through a fake translation facade (its status goes to translating, then to done);
// - the task monitor's active tab with as many running tasks, fed through its live task map from
//   a fake task registry (one task's progress per event, flushed as the map does every 100 ms);
// - the OCR debug grid with as many collected images, one image's status moved on per event.
// Reports the cost per event (mean and worst), the worst gap between two 1 ms ticks of the loop
// (lag_ms, target under 16) and, per list, the mean cost per event of 500 rows over 50 (flat: ~1).

#include "update_in_place_measure.h"
#include "common/loop_lag_probe.h"
#include "core/async/fake_clock.h"
#include "core/state/consumer.h"
#include "core/state/state.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/keyed_rows.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/widgets/image_grid_view.h"
#include "features/task_monitor/presentation/task_panels.h"
#include "features/task_monitor/presentation/unified_task_tile.h"
#include "features/task_monitor/testing/fake_unified_task_gateway.h"
#include "features/task_monitor/testing/task_builders.h"
#include "features/translation/domain/translation_facade_gateway.h"
#include "features/translation/presentation/pages/tabs/file_translation_tabs.h"
#include "features/translation/presentation/providers/translation_providers.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace {

// Builds a window, streams a fixed run of changes into it, and times each change together with the
// pump() that settles it. The synthetic row lists share streamInto, where benchItemsProvider
// carries a whole list to whichever view watches it; the label, file tab, task monitor and OCR
// grid run loops of the same shape. Setup and the first pump come before lag.start(), and Measure
// counts only what lies between its start() and stop(). report() stores each mean in meanUs()
// under list name and row count, and main reads the pairs back after the benchmarks have run.
constexpr int kEvents = 1000;
// The smaller count does not skew the comparison, since report() divides by the events measured.
// With 500 rows these 200 events already build 100,000 rows.
constexpr int kRebuildEvents = 200;

using update_in_place::Measure;
using update_in_place::meanUs;
using update_in_place::pump;
using update_in_place::report;

// ---- A list of progress rows ----

struct Item {
  QString key;
  QString name;
  QString status;
  int progress = 0;
  bool operator==(const Item&) const = default;
};

// Keys come from the index, so they are unique within a list and stay the same while status and
// progress change. The keyed views rely on that to match an item to its row.
QList<Item> items(int rows) {
  QList<Item> out;
  out.reserve(rows);
  for (int i = 0; i < rows; ++i) {
    out.append({QStringLiteral("file-%1").arg(i), QStringLiteral("report-%1.pdf").arg(i), QStringLiteral("waiting"), 0});
  }
  return out;
}

const core::state::StateProvider<QList<Item>> benchItemsProvider([](core::state::Ref&) { return QList<Item>(); });

// Remembers the last item it showed and touches only the widgets whose value differs. When an item
// moves from 7% to 14%, the status label and the bar are set and the name label is left alone.
class ProgressRow final : public QFrame {
 public:
  explicit ProgressRow(QWidget* parent = nullptr) : QFrame(parent) {
    auto* row = new QHBoxLayout(this);
    name_ = new QLabel(this);
    status_ = new QLabel(this);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 100);
    row->addWidget(name_, 1);
    row->addWidget(status_);
    row->addWidget(bar_);
  }
  // Hides QWidget::show() for calls made through a ProgressRow, so making the widget itself
  // visible needs the base class named.
  void show(const Item& item) {
    if (item == shown_) return;
    if (item.name != shown_.name) name_->setText(item.name);
    if (item.status != shown_.status) status_->setText(item.status);
    if (item.progress != shown_.progress) bar_->setValue(item.progress);
    shown_ = item;
  }

 private:
  QLabel* name_;
  QLabel* status_;
  QProgressBar* bar_;
  // Progress starts at -1, a value no item carries, so the first show() is never taken for a
  // repeat and a progress of 0 still reaches the bar.
  Item shown_{QString(), QString(), QString(), -1};
};

// The list as a model and a view: only the rows in sight are painted.
class ProgressListView final : public core::state::ConsumerWidget {
 public:
  ProgressListView() {
    auto* column = new QVBoxLayout(this);
    view_ = new QListView(this);
    model_ = new core::widgets::KeyedListModel<Item>(
        [](const Item& i) { return i.key; },
        [](const Item& i, int role) -> QVariant {
          // The model has no bar to draw, so progress appears only through the status text, as in
          // "report-3.pdf  14%". Other roles get an empty QVariant.
          if (role == Qt::DisplayRole) return i.name + QStringLiteral("  ") + i.status;
          return {};
        },
        this);
    view_->setModel(model_);
    // Every row is a single line of text, so the view may take one item's size for all instead of
    // measuring each of them.
    view_->setUniformItemSizes(true);
    column->addWidget(view_);
  }

 protected:
  void updateView() override { model_->setItems(watch(benchItemsProvider)); }

 private:
  QListView* view_;
  core::widgets::KeyedListModel<Item>* model_;
};

// The list in a scroll area, updated in place or built again.
class ProgressList final : public core::state::ConsumerWidget {
 public:
  explicit ProgressList(bool rebuild) : rebuild_(rebuild) {
    auto* column = new QVBoxLayout(this);
    auto* area = new QScrollArea(this);
    area->setWidgetResizable(true);
    // Made without a parent because QScrollArea::setWidget takes ownership. Its layout is set
    // before that call, as QScrollArea requires for the content to be shown properly.
    auto* content = new QWidget;
    rowsLayout_ = new QVBoxLayout(content);
    area->setWidget(content);
    column->addWidget(area);
    rows_ = std::make_unique<core::widgets::KeyedRowList<ProgressRow>>(rowsLayout_);
  }

 protected:
  void updateView() override {
    const auto list = watch(benchItemsProvider);
    // A changed row is not pointed out: sync gets the full list and pairs items with rows by key.
    // The first callback gives the key, the second makes a row, and the third brings a row up to
    // its item.
    if (!rebuild_) {
      rows_->sync(list, [](const Item& i) { return i.key; }, [](const Item&) { return new ProgressRow; },
                  [](ProgressRow& row, const Item& i) { row.show(i); });
      return;
    }
    // takeAt hands over the layout item but leaves its widget alive, so both are deleted here. The
    // widget goes first because it is reached through the item. The loop ends when takeAt(0)
    // returns null on the empty layout.
    while (QLayoutItem* old = rowsLayout_->takeAt(0)) {
      delete old->widget();
      delete old;
    }
    for (const Item& i : list) {
      auto* row = new ProgressRow;
      row->show(i);
      // The row is made without a parent; adding it to the layout installed on the content widget
      // gives it one, and with it an owner.
      rowsLayout_->addWidget(row);
    }
  }

 private:
  bool rebuild_;
  QVBoxLayout* rowsLayout_;
  // Made in both modes, but synced only when rebuild_ is false. As a member it is destroyed before
  // the base class deletes the child widgets, so the layout it was given is still there at that
  // point.
  std::unique_ptr<core::widgets::KeyedRowList<ProgressRow>> rows_;
};

enum class ListKind { keyed, rebuilt, modelView };

// Runs one kind of list for the given number of events. The list argument is the name main later
// looks up in meanUs(), so a name changed here must change there too.
void streamInto(benchmark::State& state, ListKind kind, int events, const std::string& list) {
  const int rows = static_cast<int>(state.range(0));
  Measure m;
  corvane_bench::LoopLagProbe lag;
  for (auto _ : state) {
    // Declared before the window so that it is destroyed after it: the views inside the window are
    // attached to this container and go first.
    core::state::ProviderContainer container;
    QWidget window;
    core::state::attachScope(window, container);
    // The two view classes have no common type the conditional could pick by itself; casting one
    // branch to QWidget* lets the other convert.
    QWidget* view = kind == ListKind::modelView ? static_cast<QWidget*>(new ProgressListView)
                                                : new ProgressList(kind == ListKind::rebuilt);
    (new QVBoxLayout(&window))->addWidget(view);
    window.resize(1000, 660);
    auto& controller = container.read(benchItemsProvider.notifier());
    controller.setState(items(rows));
    window.show();
    pump();
    lag.start();
    for (int e = 0; e < events; ++e) {
      m.start();
      controller.update([e, rows](QList<Item> list) {
        // 7919 shares no factor with 50 or 500, so the events jump about the list yet visit every
        // row once before repeating. With 50 rows the order begins 0, 19, 38, 7; 1,000 events
        // change each row 20 times, or twice with 500 rows.
        Item& item = list[(e * 7919) % rows];
        // Adding 7 modulo 101 keeps progress within 0 to 100 and always changes it: 98 becomes
        // 105, which wraps to 4. No event is therefore a repeat that a view could skip.
        item.progress = (item.progress + 7) % 101;
        item.status = QStringLiteral("%1%").arg(item.progress);
        return list;
      });
      pump();
      m.stop();
    }
    lag.stop();
  }
  report(state, m, lag, list);
}

void BM_PlainLabel(benchmark::State& state) {
  Measure m;
  corvane_bench::LoopLagProbe lag;
  for (auto _ : state) {
    QWidget window;
    auto* label = new QLabel(&window);
    auto* column = new QVBoxLayout(&window);
    column->addWidget(label);
    column->addStretch(1);
    window.resize(1000, 660);
    window.show();
    pump();
    lag.start();
    for (int e = 0; e < kEvents; ++e) {
      m.start();
      // Consecutive texts always differ, running from "0%" to "100%" and round again, so no event
      // sets the text already shown.
      label->setText(QStringLiteral("%1%").arg(e % 101));
      pump();
      m.stop();
    }
    lag.stop();
  }
  report(state, m, lag, "label");
}

void BM_KeyedRows(benchmark::State& state) { streamInto(state, ListKind::keyed, kEvents, "keyed"); }
void BM_KeyedModelAndView(benchmark::State& state) { streamInto(state, ListKind::modelView, kEvents, "model_view"); }
void BM_RowsBuiltAgain(benchmark::State& state) { streamInto(state, ListKind::rebuilt, kRebuildEvents, "rebuilt"); }

// ---- The file translation tab ----

using namespace features::translation;

// Holds each file's answer until the benchmark lets it through.
class HeldFacade final : public TranslationFacadeGateway {
 public:
  QCoro::Task<BatchTranslation> translateBatch(QString, QString, QStringList, std::optional<QString>) override { co_return {}; }
  QCoro::Task<LLMTranslation> translateWithLLM(QString, QString, QString, QString, QString) override { co_return {}; }
  // Each subscription queues one closure in held, and nothing is answered until releaseOne() runs
  // it. The flag shared with the Subscription turns a closure into a no-op once cancelled, though
  // it still takes its place in the queue. The stream keeps a plain this pointer, so the facade
  // must outlive it.
  core::async::Stream<FileTranslationEvent> translateFileStream(FileTranslationRequest request) override {
    return core::async::Stream<FileTranslationEvent>([this, name = request.fileName](core::async::StreamHandlers<FileTranslationEvent> h) {
      auto open = std::make_shared<bool>(true);
      held.push_back([h, open, name] {
        if (*open && h.onData) {
          FileTranslationEvent done;
          done.isDone = true;
          done.outputPath = QStringLiteral("/tmp/translated/") + name;
          h.onData(done);
        }
      });
      return core::async::Subscription([open] { *open = false; });
    });
  }
  core::async::Stream<FileTranslationEvent> translateFileWithLLM(FileTranslationRequest request, QString) override {
    return translateFileStream(std::move(request));
  }
  QCoro::Task<LanguageDetection> detectLanguage(QString) override { co_return {}; }
  QCoro::Task<QList<LanguageInfo>> getSupportedLanguages() override { co_return {}; }
  // Answers in order of subscription. The closure is moved out and popped before it runs, so a
  // callback that queues another one does not disturb the entry in use. With nothing held it
  // returns silently.
  void releaseOne() {
    if (held.empty()) return;
    auto next = std::move(held.front());
    held.pop_front();
    next();
  }
  std::deque<std::function<void()>> held;
};

void BM_FileTranslationTab(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  Measure m;
  corvane_bench::LoopLagProbe lag;
  for (auto _ : state) {
    auto facade = std::make_shared<HeldFacade>();
    core::state::ProviderContainer container(
        {translationFacadeServiceProvider.overrideWithValue(std::shared_ptr<TranslationFacadeGateway>(facade))});
    QWidget window;
    core::state::attachScope(window, container);
    auto* tab = new FileTranslationTab;
    (new QVBoxLayout(&window))->addWidget(tab);
    window.resize(1000, 660);
    window.show();
    auto& files = container.read(fileTranslationProvider.notifier());
    QList<FileToTranslate> picked;
    for (int i = 0; i < rows; ++i) {
      picked.append({QStringLiteral("md"), QStringLiteral("chapter-%1.md").arg(i), QStringLiteral("/tmp/chapter-%1.md").arg(i)});
    }
    files.addFiles(picked);
    pump();
    QStringList ids;
    // The ids are read back from the provider because retranslateFile takes an id and the picked
    // files were added without one being named here.
    for (const auto& f : container.read(fileTranslationProvider).files) ids.append(f.id);
    std::vector<QCoro::Task<void>> running;
    lag.start();
    // Each turn measures two events, the start of a translation and its answer, so 500 turns give
    // 1,000 measured events. With 500 files each is translated once, with 50 ten times.
    for (int e = 0; e < kEvents / 2; ++e) {
      m.start();
      // A QCoro task starts running at the call, so the work begins without an await; the handles
      // are kept until the pass ends.
      running.push_back(files.retranslateFile(ids[(e * 7919) % rows]));  // translating
      pump();
      m.stop();
      m.start();
      facade->releaseOne();  // done, with its output path
      pump();
      m.stop();
    }
    lag.stop();
    // releaseOne() does nothing on an empty queue, so a run in which no request reached the facade
    // would still yield timings. This check turns such a run into an error.
    if (container.read(fileTranslationProvider).doneCount() == 0) state.SkipWithError("no file was translated");
  }
  report(state, m, lag, "file_tab");
}

// ---- The task monitor's active tab ----

namespace tm = features::task_monitor;

const core::state::StateProvider<QString> benchSpaceProvider([](core::state::Ref&) { return QStringLiteral("s1"); });

void BM_TaskMonitorActiveTab(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  Measure m;
  corvane_bench::LoopLagProbe lag;
  for (auto _ : state) {
    core::async::FakeClock clock;
    // Installed before the container and the gateway's listeners, and lifted after they are gone,
    // so the whole pass runs on the fake clock.
    core::async::ScopedClockOverride useClock(clock);
    auto gateway = std::make_shared<tm::testing::FakeUnifiedTaskGateway>();
    core::state::ProviderContainer container(
        {tm::unifiedTaskGatewayProvider.overrideWithValue(std::shared_ptr<tm::UnifiedTaskGateway>(gateway)),
         tm::taskRandomSourceProvider.overrideWithValue(
             std::shared_ptr<tm::TaskRandomSource>(std::make_shared<tm::testing::FixedRandom>(0.0))),
         features::identity::activeSpaceIdProvider.overrideWith(
             [](core::state::Ref& ref) { return ref.watch(benchSpaceProvider); })});
    // Listening comes before the first gateway->latest() call, and the result is held so that the
    // map stays listened to for the whole pass.
    auto mapped = container.listen(tm::unifiedTaskMapProvider, [](const tm::TaskMap&) {});
    core::async::drainEvents();
    QList<tm::TaskSnapshotInfo> tasks;
    for (int i = 0; i < rows; ++i) {
      auto t = tm::testing::task(QStringLiteral("task-%1").arg(i), tm::MonitorTaskStatus::processing,
                                 tm::TaskCategory::other, i);
      t.displayName = QStringLiteral("report-%1.pdf").arg(i);
      tasks.append(t);
      gateway->latest().add(tm::testing::eventOf(t));
    }
    // Moves the fake clock by one flush interval and then settles the loop. The 100 ms cost no
    // real waiting, so the measured time is work alone.
    const auto flush = [&clock] {
      clock.advance(core::async::Duration(100));
      pump();
    };
    QWidget window;
    core::state::attachScope(window, container);
    auto* panel = new tm::ActiveTasksPanel;
    (new QVBoxLayout(&window))->addWidget(panel);
    window.resize(1000, 660);
    window.show();
    flush();
    lag.start();
    for (int e = 0; e < kEvents; ++e) {
      m.start();
      auto& t = tasks[(e * 7919) % rows];
      // The entry in tasks is changed by reference, so progress builds up from one event to the
      // next. std::fmod does the wrap because the % operator does not take floating-point values.
      t.progress = std::fmod(t.progress + 7, 101);
      gateway->latest().add(tm::testing::eventOf(t));
      flush();
      m.stop();
    }
    lag.stop();
    if (panel->findChildren<tm::UnifiedTaskTile*>().size() < rows) state.SkipWithError("not every task has its row");
  }
  report(state, m, lag, "task_monitor");
}

// ---- The OCR debug grid ----

namespace pm = features::plugin_manager;

// Encodes in memory through a QBuffer, which must be open for writing before QImage can save into
// it.
QByteArray smallPng() {
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(QColor(200, 180, 120));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

void BM_OcrBatchGrid(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  Measure m;
  corvane_bench::LoopLagProbe lag;
  // One small picture every tile shows: an item is its file's path and size.
  const QByteArray bytes = smallPng();
  // Lives outside the loop because the directory and its picture are deleted with this object,
  // while every item of every pass points at that file.
  QTemporaryDir photos;
  const QString photo = photos.filePath(QStringLiteral("photo.png"));
  {
    QFile file(photo);
    // An error raised before the loop keeps it from making any pass.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) state.SkipWithError("no picture to show");
  }
  for (auto _ : state) {
    std::vector<pm::ImageItemPtr> images;
    for (int i = 0; i < rows; ++i) {
      auto item = std::make_shared<pm::ImageItem>();
      item->id = QStringLiteral("1700000000000_%1").arg(i);
      item->name = QStringLiteral("photo-%1.jpg").arg(i);
      item->path = photo;
      item->size = bytes.size();
      images.push_back(item);
    }
    QWidget window;
    auto* grid = new pm::ImageGridView([](int) {}, [](int) {}, [] {});
    (new QVBoxLayout(&window))->addWidget(grid);
    window.resize(1000, 660);
    grid->setItems(images, -1, true);
    window.show();
    pump();
    lag.start();
    for (int e = 0; e < kEvents; ++e) {
      m.start();
      // A batch's progress moves one image on: pending, processing, done, and again.
      auto& item = *images[static_cast<size_t>((e * 7919) % rows)];
      // Any status other than pending or processing goes back to pending, which closes the cycle.
      // The item is changed behind its shared pointer, so the next setItems receives the same
      // pointers as before with one status different.
      item.status = item.status == pm::ImageItemStatus::pending      ? pm::ImageItemStatus::processing
                    : item.status == pm::ImageItemStatus::processing ? pm::ImageItemStatus::completed
                                                                     : pm::ImageItemStatus::pending;
      grid->setItems(images, -1, true);
      pump();
      m.stop();
    }
    lag.stop();
    if (grid->tileCount() != rows) state.SkipWithError("the grid lost tiles");
  }
  report(state, m, lag, "ocr_grid");
}

}  // namespace

// The single argument changes nothing in the label's window; it is there because report() reads
// state.range(0).
BENCHMARK(BM_PlainLabel)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_KeyedRows)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_KeyedModelAndView)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RowsBuiltAgain)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_FileTranslationTab)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_TaskMonitorActiveTab)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_OcrBatchGrid)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv) {
  // Must be set before QApplication is constructed, since that is when Qt loads its platform
  // plugin. The benchmarks then need no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const char* list : {"keyed", "model_view", "rebuilt", "file_tab", "task_monitor", "ocr_grid"}) {
    const auto& m = meanUs();
    const auto small = m.find(std::string(list) + "/50");
    const auto large = m.find(std::string(list) + "/500");
    // A filtered run may leave either size out, and a run stopped before its first event stores a
    // mean of 0, so both are checked before dividing. Means of 40 and 44 microseconds would print
    // 1.10.
    if (small != m.end() && large != m.end() && small->second > 0) {
      std::printf("%s: cost per event with 500 rows / with 50 rows = %.2f\n", list, large->second / small->second);
    }
  }
  return 0;
}
