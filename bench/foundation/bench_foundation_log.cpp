// 100,000 log lines through the client's log path (a tagged logger's call: filter, time stamp,
// sanitise, format, queue, write, rotate at 1 MiB keeping 5 files) and through spdlog's rotating
// file sink with the same limits, printed as a ratio; and the sanitiser on one 1 MiB message.
#include "core/async/wait.h"
#include "core/log/app_log_service.h"
#include "core/log/log.h"
#include "core/log/rotating_file_log_output.h"
#include "core/log/sanitizer.h"
#include "common/run_time_reporter.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int kLines = 100000;
constexpr int kMaxFileMb = 1;
constexpr int kRetainedFiles = 5;

std::string message(int i) {
  return "request " + std::to_string(i) + " finished in 12 ms for plugin ocr-worker with status ok";
}

// What a service's log call costs: TaggedLogger::i through the shared output (level filter, time
// stamp, sanitiser, line format, the queue to the writer), until the writer has the lines on disk.
void BM_ClientLogPath(benchmark::State& state) {
  std::vector<QString> messages;
  for (int i = 0; i < kLines; ++i) {
    messages.push_back(QString::fromStdString(message(i)));
  }
  core::log::RotatingFileLogOutput& output = core::log::AppLogService::instance().output();
  output.setConsoleSink(nullptr);
  const core::log::TaggedLogger logger(QStringLiteral("Bench"));
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    core::async::blockingWait(
        output.configure({.maxFileSizeMb = kMaxFileMb, .retainedFiles = kRetainedFiles}, dir.filePath("logs")));
    state.ResumeTiming();
    for (const QString& text : messages) {
      logger.i(text);
    }
    core::async::blockingWait(output.idle());
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_SpdlogRotatingSink(benchmark::State& state) {
  for (auto _ : state) {
    // Set up outside the timing, as the client's output is.
    state.PauseTiming();
    QTemporaryDir dir;
    auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_st>(
        dir.filePath("logs/deskui.log").toStdString(), std::size_t(kMaxFileMb) * 1048576, kRetainedFiles - 1);
    spdlog::logger logger("Bench", sink);
    logger.set_pattern("%Y-%m-%d %H:%M:%S.%e  %-5l  [%n] - %v");
    state.ResumeTiming();
    for (int i = 0; i < kLines; ++i) {
      logger.info(message(i));
    }
    logger.flush();
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

QString largeMessage() {
  QString text;
  int i = 0;
  while (text.size() < 1048576) {
    text += QStringLiteral("step %1 read /Users/someone/Documents/file%1.txt, token=abc%1; Bearer xyz.%1 ok\n").arg(i++);
  }
  text.truncate(1048576);
  return text;
}

void BM_Sanitize1MiB(benchmark::State& state) {
  const QString text = largeMessage();
  for (auto _ : state) {
    benchmark::DoNotOptimize(core::log::sanitizeLogText(text));
  }
  state.SetBytesProcessed(state.iterations() * text.size() * 2);
}

BENCHMARK(BM_ClientLogPath)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SpdlogRotatingSink)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Sanitize1MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  corvane_bench::RunTimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ours = reporter.perRun.find("BM_ClientLogPath");
  const auto spd = reporter.perRun.find("BM_SpdlogRotatingSink");
  if (ours != reporter.perRun.end() && spd != reporter.perRun.end() && spd->second > 0) {
    std::printf("client log path / spdlog rotating sink time ratio for %d lines: %.2f (%.1f ms vs %.1f ms)\n",
                kLines, ours->second / spd->second, ours->second, spd->second);
  }
  benchmark::Shutdown();
  return 0;
}
