// Recognising a folder of 200 photos on the OCR debug tab: the folder is collected as the tab does
// (each file judged through the opener off the Qt thread and checked whole in the reader process),
// then the recognition service reads each batch's files and sends them to the fake node agent's OCR
// worker in batches that fit gRPC's message limit, follows each batch's progress stream and fetches
// its results. Beside it, collecting the same folder alone. Reported: photos per second, the
// requests sent per run (submissions, progress streams, result fetches), the worst event-loop lag
// over the runs and the peak resident memory of the process. Then 选择文件夹 of 150 PNGs of about
// 15.6 MB (one file under 150 names): the growth of App's peak memory and the readers' largest peak
// while the folder is collected (the tab once held every file whole: 2.3 GB).
#include "common/gui_benchmark_main.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "common/family_usage.h"
#include "core/async/lifetime.h"
#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/providers/recognition_service.h"
#include "features/plugins/testing/plugin_settings_test_scope.h"

namespace {

namespace pm = features::plugin_manager;
constexpr int kPhotos = 200;
constexpr char kOcrService[] = "/vantrel.client.plugins.image_ocr.";

// 200 camera-like JPEGs (1024 x 768, a gradient, shapes, a caption and sensor noise), about
// 250 KB each.
QTemporaryDir& photoFolder() {
  static QTemporaryDir dir;
  static const bool filled = [] {
    auto* random = QRandomGenerator::global();
    for (int i = 0; i < kPhotos; ++i) {
      QImage image(1024, 768, QImage::Format_RGB32);
      QPainter p(&image);
      QLinearGradient sky(0, 0, 0, 768);
      sky.setColorAt(0, QColor::fromHsv((i * 37) % 360, 90, 230));
      sky.setColorAt(1, QColor::fromHsv((i * 37 + 120) % 360, 140, 90));
      p.fillRect(image.rect(), sky);
      p.setBrush(QColor(250, 248, 240));
      p.drawRoundedRect(QRectF(200 + i % 50, 120, 600, 520), 8, 8);
      QFont font = p.font();
      font.setPixelSize(36);
      p.setFont(font);
      p.setPen(Qt::black);
      p.drawText(QPointF(240, 200), QStringLiteral("Receipt %1").arg(i));
      p.drawText(QPointF(240, 260), QStringLiteral("Total %1.00").arg(i * 7));
      p.end();
      for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
          const int n = static_cast<int>(random->bounded(24)) - 12;
          const QRgb c = line[x];
          line[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255), qBound(0, qBlue(c) + n, 255));
        }
      }
      image.save(dir.filePath(QStringLiteral("photo-%1.jpg").arg(i, 3, 10, QLatin1Char('0'))), "JPEG", 85);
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

std::vector<pm::ImageItemPtr> collectPhotos() {
  return core::async::blockingWait(pm::FileHelper::scanDirectory(photoFolder().path()), std::chrono::seconds(120)).items;
}

void BM_ReadPhotosFromDisk(benchmark::State& state) {
  qint64 bytes = 0;
  for (auto _ : state) {
    const auto items = collectPhotos();
    if (static_cast<int>(items.size()) != kPhotos) state.SkipWithError("the folder gave a different number of photos");
    for (const auto& item : items) bytes += item->size;
  }
  state.counters["photos/s"] =
      benchmark::Counter(static_cast<double>(kPhotos) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["MiB_per_run"] =
      static_cast<double>(bytes) / static_cast<double>(state.iterations()) / (1024.0 * 1024.0);
}

// 150 names of one PNG of noise of about 15.6 MB.
constexpr int kLargePictures = 150;
QTemporaryDir& largePictureFolder() {
  static QTemporaryDir dir;
  static const bool filled = [] {
    QImage image(2280, 2280, QImage::Format_RGB32);
    auto* random = QRandomGenerator::global();
    for (int y = 0; y < image.height(); ++y) {
      auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) line[x] = 0xff000000u | (random->generate() & 0xffffffu);
    }
    const QString first = dir.filePath(QStringLiteral("large-000.png"));
    image.save(first, "PNG");
    for (int i = 1; i < kLargePictures; ++i) {
      (void)::link(QFile::encodeName(first).constData(),
                   QFile::encodeName(dir.filePath(QStringLiteral("large-%1.png").arg(i, 3, 10, QLatin1Char('0')))).constData());
    }
    return true;
  }();
  (void)filled;
  return dir;
}

void BM_CollectAFolderOfLargePictures(benchmark::State& state) {
  const QString folder = largePictureFolder().path();
  const qint64 fileBytes = QFileInfo(QDir(folder).filePath(QStringLiteral("large-000.png"))).size();
  double appGrowth = 0;
  double readerPeak = 0;
  for (auto _ : state) {
    corvane_bench::PeakMemory memory;
    const auto collected = core::async::blockingWait(pm::FileHelper::scanDirectory(folder), std::chrono::seconds(600));
    memory.stop();
    if (static_cast<int>(collected.items.size()) != kLargePictures) state.SkipWithError("the folder gave a different number of pictures");
    appGrowth = std::max(appGrowth, memory.ownGrowthMb());
    readerPeak = std::max(readerPeak, memory.childPeakMb());
  }
  state.counters["file_MiB"] = static_cast<double>(fileBytes) / (1024.0 * 1024.0);
  state.counters["folder_MiB"] = static_cast<double>(fileBytes) * kLargePictures / (1024.0 * 1024.0);
  state.counters["app_growth_MiB"] = appGrowth;
  state.counters["reader_peak_MiB"] = readerPeak;
}

QString ocrScenario() {
  QJsonObject methods;
  for (const char* m : {"ImageBatchService/SubmitBatchTask", "ImageBatchService/SubscribeBatchTaskProgress",
                        "ImageBatchService/GetBatchTaskResult", "ImageOcrService/RecognizeImage"}) {
    methods.insert(QString::fromLatin1(kOcrService) + QLatin1String(m),
                   QJsonArray{QJsonObject{{"live", "imageOcr"}, {"options", QJsonObject{{"imageDelayMs", 0}}}}});
  }
  return QString::fromUtf8(QJsonDocument(QJsonObject{{"machineId", "bench"},
                                                     {"health", QJsonObject{{"status", "SERVICE_STATUS_SERVING"}}},
                                                     {"methods", methods}})
                               .toJson());
}

void BM_BatchRecognitionAgainstTheFake(benchmark::State& state) {
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  core::connection::testing::FakeNodeAgentProcess agent;
  if (!agent.start(ocrScenario())) {
    state.SkipWithError("fake node agent did not start");
    return;
  }
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn(agent.dataDir()));
  core::async::blockingWait(connector.initialize());
  pm::testing::PluginSettingsTestScope scope(
      {core::connection::nodeAgentConnectorProvider.overrideWithValue(&connector)});
  scope.setRunning(vantrel::client::common::WORKER_TYPE_IMAGE_OCR, true);

  qint64 worstLagMs = 0;
  QElapsedTimer sinceTick;
  QTimer ticker;
  ticker.setInterval(1);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    worstLagMs = std::max(worstLagMs, sinceTick.elapsed() - 1);
    sinceTick.restart();
  });

  int completed = 0;
  int runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto items = collectPhotos();
    state.ResumeTiming();
    core::async::Lifetime alive;
    int errors = 0;
    pm::OcrRecognitionService service(
        &scope.container, alive.token(), pm::ocr_debug::OcrOptions{}, true, false, [&](const core::feedback::CaughtFailure&) { ++errors; },
        [] {});
    sinceTick.start();
    ticker.start();
    core::async::blockingWait(service.recognizeBatch(items, {}), std::chrono::seconds(300));
    ticker.stop();
    ++runs;
    for (const auto& item : items) completed += item->status == pm::ImageItemStatus::completed ? 1 : 0;
    if (errors > 0) state.SkipWithError("a photo failed to recognise");
  }
  // Before the journal is read: its copies of the requests are the bench's, not the client's.
  state.counters["peak_rss_MiB"] = static_cast<double>(peakResidentKiB()) / 1024.0;
  const auto count = [&](const char* method) {
    return static_cast<double>(agent.requests(QString::fromLatin1(kOcrService) + QLatin1String(method)).size()) /
           std::max(runs, 1);
  };
  state.counters["photos/s"] = benchmark::Counter(static_cast<double>(completed), benchmark::Counter::kIsRate);
  state.counters["submits_per_run"] = count("ImageBatchService/SubmitBatchTask");
  state.counters["streams_per_run"] = count("ImageBatchService/SubscribeBatchTaskProgress");
  state.counters["fetches_per_run"] = count("ImageBatchService/GetBatchTaskResult");
  state.counters["lag_ms"] = static_cast<double>(worstLagMs);
}

}  // namespace

BENCHMARK(BM_ReadPhotosFromDisk)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BatchRecognitionAgainstTheFake)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CollectAFolderOfLargePictures)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv) { return corvane_bench::runGuiBenchmarks(argc, argv); }
