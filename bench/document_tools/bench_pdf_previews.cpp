// The page previews of the split page on the PDFs that once held App: a 334-byte file of one page
// that claims 999,999 (before: 999,999 entries rendered one by one, 53.7 s, the chip saying 1
// page), and a 50,000-page PDF scrolled end to end as a scroll bar dragged through it in ten
// stretches (before: 130.8 s rendering every page, then 6.49 GB in App once scrolled). Reported
// per run: the wall time until the pages in view show, App's resident memory growth and peak growth
// over the run, the most pictures held at once, the longest stall of the Qt thread, and the PDF
// reader's own peak. The target: App's growth stays under 1 GB (it exits 1 past it).

#include "core/async/event_loop.h"
#include "core/reader/outside_reader.h"
#include "core/state/consumer.h"
#include "features/tools/document/presentation/pages/pdf_split_page.h"
#include "features/tools/document/presentation/widgets/page_thumbnail_grid.h"
#include "features/tools/document/presentation/widgets/pdf_page_previews.h"
#include "features/tools/document/testing/document_page_fixtures.h"
#include "features/tools/document/testing/pdf_test_fixtures.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace dt = features::document_tools;

double statusMiB(const std::string& file, const char* field) {
  std::ifstream status(file);
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return static_cast<double>(std::stol(line.substr(std::strlen(field)))) / 1024.0;
  }
  return 0;
}
double residentMiB() { return statusMiB("/proc/self/status", "VmRSS:"); }
double peakMiB() { return statusMiB("/proc/self/status", "VmHWM:"); }
void resetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// Turns the loop until done() holds, recording the longest gap between ticks of a 1 ms timer.
struct Turned {
  bool reached = false;
  qint64 longestStallMs = 0;
};
Turned turnUntil(const std::function<bool()>& done, qint64 limitMs, const std::function<void()>& eachTurn = {}) {
  Turned out;
  QElapsedTimer sinceTick;
  QTimer ticker;
  ticker.setInterval(1);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    out.longestStallMs = std::max(out.longestStallMs, sinceTick.elapsed());
    sinceTick.restart();
  });
  sinceTick.start();
  ticker.start();
  QElapsedTimer total;
  total.start();
  while (!done() && total.elapsed() < limitMs) {
    core::async::drainEvents();
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    if (eachTurn) eachTurn();
  }
  out.reached = done();
  return out;
}

struct Row {
  const char* shape;
  double seconds = 0;
  double growthMiB = 0;
  double peakGrowthMiB = 0;
  int mostKept = 0;
  qint64 longestStallMs = 0;
  double readerPeakMiB = 0;
  bool shown = false;
};

double readerPeak() {
  double most = 0;
  for (const qint64 pid : core::reader::ReaderPool::shared().readingPids(core::reader::ReaderKind::pdf)) {
    most = std::max(most, statusMiB("/proc/" + std::to_string(pid) + "/status", "VmHWM:"));
  }
  return most;
}

class Window final {
 public:
  Window() { core::state::attachScope(window_, root_); }
  dt::PDFSplitPage* page() {
    if (page_ == nullptr) {
      page_ = new dt::PDFSplitPage(&window_);
      window_.resize(1180, 780);
      page_->resize(1180, 780);
      window_.show();
    }
    return page_;
  }

 private:
  std::shared_ptr<dt::testing::ScriptedFileDialogs> dialogs_ = std::make_shared<dt::testing::ScriptedFileDialogs>();
  core::state::ProviderContainer root_{
      {dt::documentFileDialogsProvider.overrideWithValue(std::shared_ptr<dt::DocumentFileDialogs>(dialogs_))}};
  QWidget window_;
  dt::PDFSplitPage* page_ = nullptr;
};

// The file loaded into a fresh split page, then, when scroll is set, dragged to the end in ten
// stretches, each left still until its pages show.
Row run(const char* shape, const QString& path, int pages, bool scroll) {
  Row row{.shape = shape};
  Window window;
  auto* page = window.page();
  auto* grid = page->findChild<dt::PageThumbnailGrid*>(QStringLiteral("split_pdf_pages"));
  const dt::PdfPagePreviews* previews = grid->previews();
  const auto settled = [&] {
    const auto inView = grid->pagesInView();
    return inView && !page->isLoadingThumbnails() && previews->waiting() == 0 && !previews->image(inView->second).isNull();
  };
  const auto keep = [&] { row.mostKept = std::max(row.mostKept, previews->kept()); };
  malloc_trim(0);
  const double before = residentMiB();
  resetPeak();
  const double peakBefore = peakMiB();
  QElapsedTimer timer;
  timer.start();
  auto load = page->loadFile(path);
  Turned turned = turnUntil([&] { return page->pageCount() == pages && grid->model()->rowCount() == pages && settled(); }, 600000, keep);
  row.longestStallMs = turned.longestStallMs;
  row.shown = turned.reached;
  if (scroll && row.shown) {
    QScrollBar* bar = grid->verticalScrollBar();
    for (int stop = 1; stop <= 10 && row.shown; ++stop) {
      const int target = bar->maximum() * stop / 10;
      for (int at = bar->value(); at < target; at += (target - bar->value()) / 8 + 1) {
        bar->setValue(at);
        turnUntil([] { return true; }, 0);
        QApplication::processEvents();
        keep();
      }
      bar->setValue(target);
      turned = turnUntil(settled, 600000, keep);
      row.longestStallMs = std::max(row.longestStallMs, turned.longestStallMs);
      row.shown = turned.reached && grid->pagesInView()->second >= (stop == 10 ? pages : 1);
    }
  }
  row.seconds = double(timer.elapsed()) / 1000.0;
  row.growthMiB = residentMiB() - before;
  row.peakGrowthMiB = peakMiB() - peakBefore;
  row.readerPeakMiB = readerPeak();
  return row;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  const QString claimed = QDir(dir.path()).filePath(QStringLiteral("claimed.pdf"));
  {
    QFile file(claimed);
    if (!file.open(QIODevice::WriteOnly)) return 2;
    file.write("%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
               "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 999999 >>\nendobj\n"
               "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>\nendobj\n"
               "trailer\n<< /Root 1 0 R >>\n%%EOF\n");
  }
  const QString many = QDir(dir.path()).filePath(QStringLiteral("many.pdf"));
  dt::testing::writeBinaryMarkedPdf(many, 50000);
  const Row rows[] = {run("one page claiming 999,999, previewed", claimed, 1, false),
                      run("50,000 pages, previewed", many, 50000, false),
                      run("50,000 pages, scrolled end to end", many, 50000, true)};
  constexpr double kBoundMiB = 1024;
  bool within = true;
  std::printf("%-38s %9s %11s %11s %9s %10s %12s\n", "shape", "seconds", "App growth", "App peak+", "pictures", "stall ms",
              "reader peak");
  for (const Row& row : rows) {
    std::printf("%-38s %9.2f %8.0f MB %8.0f MB %9d %10lld %9.0f MB%s\n", row.shape, row.seconds, row.growthMiB, row.peakGrowthMiB,
                row.mostKept, qlonglong(row.longestStallMs), row.readerPeakMiB, row.shown ? "" : "  (pages never shown)");
    within = within && row.shown && row.peakGrowthMiB < kBoundMiB;
  }
  std::printf("App's growth %s the %.0f MB bound\n", within ? "within" : "PAST", kBoundMiB);
  return within ? 0 : 1;
}
