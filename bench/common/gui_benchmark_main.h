#pragma once

// The main of a benchmark whose fixtures draw with the toolkit's painter: headless, no display.

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace corvane_bench {

inline int runGuiBenchmarks(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace corvane_bench
