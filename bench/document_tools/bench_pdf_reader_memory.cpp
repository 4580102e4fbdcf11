// What a PDF costs App and what it costs App with its PDF reader, per tool (page count, split,
// merge, extract, rotate) and per shape: a 200-page PDF made here, a PDF whose page tree lies in an
// object stream padded with 1 GiB of compressed spaces (about 1 MB on disk), the same padded to
// 2 GiB, a PDF padded to 3 GB with zeros by truncation (a few kB on disk) and a PDF whose page 3 is
// a missing object. Each run is a process of its own, so that its peaks are its own: App's is its
// peak resident memory (VmHWM), its readers' the largest peak of the readers it started and ended
// (the children's ru_maxrss), and together their sum. Reported per run with its wall time and the
// tool's answer: success, or the cause it named.

#include "common/gui_benchmark_main.h"
#include "core/async/wait.h"
#include "core/reader/outside_reader.h"
#include "features/tools/document/services/pdf_service.h"
#include "features/tools/document/testing/pdf_test_fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>

namespace {

namespace dt = features::document_tools;

QTemporaryDir& work() {
  static QTemporaryDir dir;
  return dir;
}
QString workPath(const QString& name) { return work().filePath(name); }

enum class Shape { pages200, treeBomb1g, treeBomb2g, sparse3g, missingKid };

QString input(Shape shape) {
  static std::map<Shape, QString> made;
  if (auto it = made.find(shape); it != made.end()) return it->second;
  QString path;
  switch (shape) {
    case Shape::pages200:
      path = workPath(QStringLiteral("pages200.pdf"));
      dt::testing::writeNumberedPdf(path, 200);
      break;
    case Shape::treeBomb1g:
      path = workPath(QStringLiteral("tree-bomb-1g.pdf"));
      (void)dt::testing::writeObjectStreamBombPdf(path, 1024, 2);
      break;
    case Shape::treeBomb2g:
      path = workPath(QStringLiteral("tree-bomb-2g.pdf"));
      (void)dt::testing::writeObjectStreamBombPdf(path, 2048, 2);
      break;
    case Shape::sparse3g:
      path = workPath(QStringLiteral("sparse-3g.pdf"));
      (void)dt::testing::writeSparsePdf(path, 2, qint64(3) << 30);
      break;
    case Shape::missingKid:
      path = workPath(QStringLiteral("missing-kid.pdf"));
      dt::testing::writeDamagedPdf(path, 5, 3, dt::testing::PdfDamage::missingKid);
      break;
  }
  made[shape] = path;
  return path;
}

enum class Tool { count, split, merge, extract, rotate };

dt::PdfResult run(Tool tool, const QString& in, const QString& out) {
  dt::PdfService& engine = dt::PdfService::instance();
  const auto wait = [](QCoro::Task<dt::PdfResult> task) { return core::async::blockingWait(task, std::chrono::minutes(10)); };
  switch (tool) {
    case Tool::count:
      return wait(engine.getInfo(in));
    case Tool::split:
      return wait(engine.split(in, dt::PdfSplitMode::everyPage, {}, out, 1, std::nullopt));
    case Tool::merge:
      return wait(engine.mergeInputs({{input(Shape::pages200), {}}, {in, {}}}, {}, out + QStringLiteral(".pdf")));
    case Tool::extract:
      return wait(engine.extractPages(in, out + QStringLiteral(".pdf"), {1, 2}));
    case Tool::rotate:
      return wait(engine.rotatePages(90, in, out + QStringLiteral(".pdf")));
  }
  return dt::PdfResult::fail({});
}

qint64 ownPeakKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
  }
  return -1;
}

struct Measured {
  double millis = 0;
  long long appKiB = 0;
  long long readersKiB = 0;
  char outcome[256] = {};
};

// One run in a process of its own; its readers end with it, so their peaks are counted.
Measured measuredRun(Tool tool, Shape shape) {
  const QString in = input(shape);
  static int runs = 0;
  const QString out = workPath(QStringLiteral("out-%1").arg(++runs));
  int pipe[2];
  if (::pipe(pipe) != 0) return {};
  std::fflush(nullptr);
  core::reader::ReaderPool::shared().setSettings(core::reader::ReaderPool::shared().settings());
  const pid_t child = fork();
  if (child == 0) {
    ::close(pipe[0]);
    Measured m;
    QElapsedTimer timer;
    timer.start();
    const dt::PdfResult r = run(tool, in, out);
    m.millis = double(timer.nsecsElapsed()) / 1e6;
    m.appKiB = ownPeakKiB();
    // The readers idle now end, so that each is counted among the children.
    core::reader::ReaderPool::shared().setSettings(core::reader::ReaderPool::shared().settings());
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    m.readersKiB = children.ru_maxrss;
    const QByteArray said = r.success ? QByteArrayLiteral("success") : r.error.value_or(QString()).toUtf8();
    std::snprintf(m.outcome, sizeof m.outcome, "%s", said.constData());
    (void)::write(pipe[1], &m, sizeof m);
    _exit(0);
  }
  ::close(pipe[1]);
  Measured m;
  if (::read(pipe[0], &m, sizeof m) != ssize_t(sizeof m)) std::snprintf(m.outcome, sizeof m.outcome, "the run died");
  ::close(pipe[0]);
  waitpid(child, nullptr, 0);
  return m;
}

void BM_PdfTool(benchmark::State& state, Tool tool, Shape shape) {
  for (auto _ : state) {
    const Measured m = measuredRun(tool, shape);
    state.SetIterationTime(m.millis / 1000.0);
    state.counters["app_MiB"] = double(m.appKiB) / 1024.0;
    state.counters["readers_MiB"] = double(m.readersKiB) / 1024.0;
    state.counters["together_MiB"] = double(m.appKiB + m.readersKiB) / 1024.0;
    state.SetLabel(m.outcome);
  }
}

#define PDF_ROW(tool, shape)                                                                                          \
  BENCHMARK_CAPTURE(BM_PdfTool, tool##_##shape, Tool::tool, Shape::shape)                                            \
      ->Unit(benchmark::kMillisecond)                                                                                 \
      ->Iterations(1)                                                                                                 \
      ->UseManualTime()
#define PDF_ROWS(shape) PDF_ROW(count, shape); PDF_ROW(split, shape); PDF_ROW(merge, shape); PDF_ROW(extract, shape); PDF_ROW(rotate, shape)

PDF_ROWS(pages200);
PDF_ROWS(treeBomb1g);
PDF_ROWS(treeBomb2g);
PDF_ROWS(sparse3g);
PDF_ROWS(missingKid);

}  // namespace

int main(int argc, char** argv) { return corvane_bench::runGuiBenchmarks(argc, argv); }
