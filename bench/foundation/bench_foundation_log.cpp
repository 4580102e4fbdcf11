// 100,000 log lines through the client's log path (format, sanitise, queue, write, rotate at
// 1 MiB keeping 5 files) and through spdlog's rotating file sink with the same limits,
// printed as a ratio; and the sanitiser on one 1 MiB message.
#include "core/async/wait.h"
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

void BM_ClientLogPath(benchmark::State& state) {
  std::vector<QString> messages;
  for (int i = 0; i < kLines; ++i) {
    messages.push_back(QString::fromStdString(message(i)));
  }
  for (auto _ : state) {
    QTemporaryDir dir;
    core::log::RotatingFileLogOutput output;
    output.setConsoleSink(nullptr);
    core::async::blockingWait(
        output.configure({.maxFileSizeMb = kMaxFileMb, .retainedFiles = kRetainedFiles}, dir.filePath("logs")));
    const QString tag = QStringLiteral("Bench");
    for (const QString& text : messages) {
      // The time as the log facade takes it for every call.
      core::log::LogEvent event{core::log::LogLevel::info, text, std::nullopt, false, core::log::logTimeNow()};
      output.output(core::log::formatLogEvent(event, tag));
    }
    core::async::blockingWait(output.idle());
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_SpdlogRotatingSink(benchmark::State& state) {
  for (auto _ : state) {
    QTemporaryDir dir;
    auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_st>(
        dir.filePath("logs/deskui.log").toStdString(), std::size_t(kMaxFileMb) * 1048576, kRetainedFiles - 1);
    spdlog::logger logger("Bench", sink);
    logger.set_pattern("%Y-%m-%d %H:%M:%S.%e  %-5l  [%n] - %v");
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
