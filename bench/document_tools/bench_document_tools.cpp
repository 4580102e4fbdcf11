// The local document tools on large inputs, each beside the command-line tool that does the same
// work, one run each: merging 50 PDFs, merging 20 PDFs of scanned pages (70 MB or so in all, where
// memory shows how many copies of its inputs a merge holds) and splitting a 500-page PDF (beside
// qpdf --empty --pages and qpdf --split-pages), 32 photos and scans to one PDF (beside img2pdf),
// rendering 500 pages 150 px wide (beside pdftoppm -scale-to-x 150), hashing a 2 GB file (beside
// sha256sum and rhash with the same five digests), the line diff of two 20,000-line files (beside
// diff --minimal), the line diff at 50,000, 250,000 and 1,000,000 lines of texts whose lines repeat
// (beside diff, whose --minimal takes minutes on some of them): code with one line changed near
// the end, short Markdown lines with one changed, with a tenth edited and with a tenth replaced by
// other lines of the text, the diff page taking in a result of 1,000, 250,000 and 1,000,000 lines
// of code (how long the UI thread stalls), the diff page opening two log files of 1,000 and
// 1,000,000 lines (59 MB each) and comparing them (the longest stall of the UI thread in each
// step), and statistics and transforms of a 5 MB paste with the typing latency of the statistics
// and transform pages.
// Reported per run: the wall time and the peak resident memory (ours: the process's peak, reset
// before the run, and how far it grew above what the process held then; a tool's: its own peak).
// At the end each of ours is printed as a ratio to its tool: time, and our growth to its peak.
// Targets of the large line diffs: within 3x diff's time where few lines differ, and a refusal of
// texts beyond the comparison's bound within 0.5 s; the diff page takes in a result, opens a file
// and compares without a stall that grows with its lines.
//
// The 2 GB file is sparse, so the hash runs measure hashing and reading through the page cache,
// not the disk, and take no disk space.
#include "core/async/wait.h"
#include "core/state/consumer.h"
#include "features/tools/document/presentation/pages/document_stats/document_stats_page.h"
#include "features/tools/document/presentation/pages/text_diff_page.h"
#include "features/tools/document/presentation/pages/text_transform_page.h"
#include "features/tools/document/services/document_stats_service.h"
#include "features/tools/document/services/file_hash_service.h"
#include "features/tools/document/services/pdf_service.h"
#include "features/tools/document/services/text_diff_service.h"
#include "features/tools/document/services/text_transform_service.h"
#include "features/tools/document/testing/document_page_fixtures.h"
#include "features/tools/document/testing/pdf_test_fixtures.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace dt = features::document_tools;

constexpr int kMergeFiles = 50;
constexpr int kMergePagesEach = 10;
constexpr int kLargeMergeFiles = 20;
constexpr int kLargeMergePagesEach = 3;
constexpr int kLongPdfPages = 500;
constexpr qint64 kHashBytes = 2LL * 1024 * 1024 * 1024;
constexpr int kDiffLines = 20000;
constexpr int kPasteBytes = 5 * 1024 * 1024;
constexpr int kPhotos = 24;
constexpr int kScans = 8;

QTemporaryDir& work() {
  static QTemporaryDir dir;
  return dir;
}
QString workPath(const QString& name) { return QDir(work().path()).filePath(name); }

// A fresh, empty folder for one run's outputs.
QString freshFolder(const QString& name) {
  QDir folder(workPath(name));
  folder.removeRecursively();
  QDir().mkpath(folder.path());
  return folder.path();
}

const QStringList& mergeInputs() {
  static const QStringList files = [] {
    QStringList list;
    for (int i = 0; i < kMergeFiles; ++i) {
      list << workPath(QStringLiteral("merge-%1.pdf").arg(i));
      dt::testing::writeNumberedPdf(list.back(), kMergePagesEach);
    }
    return list;
  }();
  return files;
}

// PDFs whose pages are noisy scans, so that each file is a few megabytes.
const QStringList& largeMergeInputs() {
  static const QStringList files = [] {
    QStringList list;
    QRandomGenerator random(11);
    QImage scan(1200, 900, QImage::Format_RGB32);
    for (int i = 0; i < kLargeMergeFiles; ++i) {
      list << workPath(QStringLiteral("large-merge-%1.pdf").arg(i));
      QPdfWriter writer(list.back());
      writer.setPageSize(QPageSize(QPageSize::A4));
      writer.setResolution(72);
      QPainter painter(&writer);
      for (int page = 0; page < kLargeMergePagesEach; ++page) {
        if (page > 0) writer.newPage();
        for (int y = 0; y < scan.height(); ++y) {
          auto* row = reinterpret_cast<QRgb*>(scan.scanLine(y));
          for (int x = 0; x < scan.width(); ++x) row[x] = random.generate() | 0xFF000000u;
        }
        painter.drawImage(QRectF(0, 0, 595, 446), scan);
      }
    }
    return list;
  }();
  return files;
}

const QString& longPdf() {
  static const QString path = [] {
    const QString p = workPath(QStringLiteral("long.pdf"));
    dt::testing::writeNumberedPdf(p, kLongPdfPages);
    return p;
  }();
  return path;
}

const QString& bigFile() {
  static const QString path = [] {
    const QString p = workPath(QStringLiteral("big.bin"));
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly) || !f.resize(kHashBytes)) {
      return QString();
    }
    return p;
  }();
  return path;
}

// Photos (JPEG, embedded as they are) and scans (PNG, embedded as pixels), with enough detail
// that they compress like real ones.
const QStringList& imageInputs() {
  static const QStringList files = [] {
    QStringList list;
    QRandomGenerator random(7);
    auto picture = [&random](int width, int height) {
      QImage image(width, height, QImage::Format_RGB32);
      for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
          const int noise = int(random.bounded(24));
          row[x] = qRgb((x * 255 / width + noise) & 255, (y * 255 / height + noise) & 255, (x + y + noise) & 255);
        }
      }
      return image;
    };
    for (int i = 0; i < kPhotos + kScans; ++i) {
      const bool photo = i < kPhotos;
      list << workPath(QStringLiteral("image-%1.%2").arg(i).arg(photo ? "jpg" : "png"));
      const QImage image = photo ? picture(2400, 1600) : picture(1600, 1200);
      image.save(list.back(), photo ? "JPEG" : "PNG", photo ? 90 : -1);
    }
    return list;
  }();
  return files;
}

// Lines of words; the right side has about one line in twelve changed, added or removed.
const std::pair<QString, QString>& diffTexts() {
  static const std::pair<QString, QString> texts = [] {
    QRandomGenerator random(42);
    QStringList left;
    QStringList right;
    for (int i = 0; i < kDiffLines; ++i) {
      const QString line = QStringLiteral("line %1 of the report, value %2").arg(i).arg(random.bounded(1000));
      left << line;
      switch (random.bounded(36)) {
        case 0: right << line + QStringLiteral(" (edited)"); break;
        case 1: right << line << QStringLiteral("an inserted line %1").arg(i); break;
        case 2: break;
        default: right << line;
      }
    }
    return std::pair{left.join(QLatin1Char('\n')) + QLatin1Char('\n'), right.join(QLatin1Char('\n')) + QLatin1Char('\n')};
  }();
  return texts;
}

// Code: functions of nine lines, some of them alike in every function ("}", blank lines).
QStringList codeLines(int count) {
  QStringList lines;
  lines.reserve(count);
  for (int f = 0; lines.size() < count; ++f) {
    lines << QStringLiteral("// compute the value of step %1").arg(f) << QStringLiteral("int step%1(int value) {").arg(f)
          << QStringLiteral("  int result = value * %1 + %2;").arg(f % 97).arg(f) << QStringLiteral("  if (result > kLimit) {")
          << QStringLiteral("    return result - %1;").arg(f) << QStringLiteral("  }") << QStringLiteral("  return result;")
          << QStringLiteral("}") << QString();
  }
  return lines.mid(0, count);
}

const QStringList& markdownVocabulary() {
  static const QStringList lines{QString(), "- [ ] todo", "- [x] done", "## Notes", "---", "| a | b |", "> quote", "* item",
                                 "1. step", "```"};
  return lines;
}

// Another line of the vocabulary than `line`.
QString otherMarkdownLine(const QString& line, QRandomGenerator& random) {
  const QStringList& vocabulary = markdownVocabulary();
  QString other = line;
  while (other == line) other = vocabulary.at(random.bounded(int(vocabulary.size())));
  return other;
}

enum class LargeDiff { changeNearEnd, repeatedLines, tenthEdited, tenthReplaced };

// The two texts of a case, made once per case and size.
const std::pair<QString, QString>& largeDiffTexts(LargeDiff kind, int count) {
  static std::map<std::pair<int, int>, std::pair<QString, QString>> made;
  const auto key = std::pair{int(kind), count};
  if (const auto it = made.find(key); it != made.end()) return it->second;
  QRandomGenerator random(7);
  QStringList left;
  if (kind == LargeDiff::changeNearEnd) {
    left = codeLines(count);
  } else {
    left.reserve(count);
    for (int i = 0; i < count; ++i) left << markdownVocabulary().at(random.bounded(int(markdownVocabulary().size())));
  }
  QStringList right = left;
  switch (kind) {
    case LargeDiff::changeNearEnd: right[count - 100] += QStringLiteral(" // edited"); break;
    case LargeDiff::repeatedLines: right[count - 100] = otherMarkdownLine(left[count - 100], random); break;
    case LargeDiff::tenthEdited:
    case LargeDiff::tenthReplaced:
      for (int changed = 0; changed < count / 10;) {
        const int i = random.bounded(count);
        if (right[i] != left[i]) continue;
        right[i] = kind == LargeDiff::tenthEdited ? left[i] + QStringLiteral(" (edited)") : otherMarkdownLine(left[i], random);
        ++changed;
      }
      break;
  }
  return made[key] = {left.join(u'\n') + u'\n', right.join(u'\n') + u'\n'};
}

// A paste of mixed Chinese and English prose, paragraphs of a few sentences.
const QString& paste() {
  static const QString text = [] {
    const QString paragraph = QStringLiteral(
        "The desktop client keeps working when the network is gone. 你打开的文档始终留在本机，"
        "每个工具都把结果写在原文件旁边。Each tool does one job, shows what it did, and never "
        "overwrites a file you already have. 本地工具、本地文件、本地速度！\n\n");
    QString t;
    t.reserve(kPasteBytes);
    while (t.toUtf8().size() < kPasteBytes) {
      t += paragraph.repeated(256);
    }
    return t;
  }();
  return text;
}

void writeFile(const QString& path, const QString& text) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(text.toUtf8());
}

// Heap freed by earlier work (the inputs' making) handed back, so that what a run takes shows as growth.
void releaseFreedMemory() { malloc_trim(0); }

// Peak resident memory of this process since the last reset.
void resetPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}
double statusMiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return static_cast<double>(std::stol(line.substr(std::strlen(field)))) / 1024.0;
  }
  return 0;
}
double peakResidentMiB() { return statusMiB("VmHWM:"); }
double residentMiB() { return statusMiB("VmRSS:"); }

std::string s(const QString& text) { return text.toStdString(); }

struct ToolRun {
  double seconds = 0;
  double peakMiB = 0;
  int exitCode = -1;
};

// Runs a tool with its output discarded and measures its wall time and its own peak memory. GNU time
// reports the peak: a child spawned straight from this process would start its count from ours.
ToolRun runTool(const std::vector<std::string>& args) {
  const std::string peakFile = s(workPath(QStringLiteral("tool-peak.txt")));
  std::vector<std::string> full{"/usr/bin/time", "-f", "%M", "-o", peakFile};
  full.insert(full.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (const auto& a : full) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  ToolRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // GNU time writes "Command exited with non-zero status N" before the figure when the tool fails.
    QFile peak(QString::fromStdString(peakFile));
    if (peak.open(QIODevice::ReadOnly)) {
      const QList<QByteArray> lines = peak.readAll().trimmed().split('\n');
      run.peakMiB = lines.isEmpty() ? 0 : lines.last().trimmed().toDouble() / 1024.0;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

// One tool run as the benchmark's only iteration; exit codes other than `okCodes` fail it.
void measureTool(benchmark::State& state, const std::vector<std::string>& args, std::initializer_list<int> okCodes = {0}) {
  for (auto _ : state) {
    const ToolRun run = runTool(args);
    state.SetIterationTime(run.seconds);
    state.counters["peak_MiB"] = run.peakMiB;
    if (std::find(okCodes.begin(), okCodes.end(), run.exitCode) == okCodes.end()) {
      state.SkipWithError(("tool exited with " + std::to_string(run.exitCode)).c_str());
    }
  }
}

// One run of ours as the benchmark's only iteration.
template <class Work>
void measureOurs(benchmark::State& state, Work work) {
  for (auto _ : state) {
    releaseFreedMemory();
    resetPeakResident();
    const double before = residentMiB();
    const auto start = std::chrono::steady_clock::now();
    const bool ok = work();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    state.counters["peak_MiB"] = peakResidentMiB();
    state.counters["grew_MiB"] = peakResidentMiB() - before;
    if (!ok) state.SkipWithError("the operation failed");
  }
}

void BM_MergeFiftyPdfs(benchmark::State& state) {
  QList<dt::PdfMergeInput> inputs;
  for (const QString& f : mergeInputs()) inputs.append({f, {}});
  measureOurs(state, [&] {
    const QString out = QDir(freshFolder(QStringLiteral("merge-ours"))).filePath(QStringLiteral("merged.pdf"));
    const auto result = core::async::blockingWait(dt::PdfService::instance().mergeInputs(inputs, {}, out), std::chrono::minutes(10));
    return result.success && result.pageCount == kMergeFiles * kMergePagesEach;
  });
}
void BM_MergeFiftyPdfs_qpdf(benchmark::State& state) {
  std::vector<std::string> args{"qpdf", "--empty", "--pages"};
  for (const QString& f : mergeInputs()) args.push_back(s(f));
  args.push_back("--");
  args.push_back(s(QDir(freshFolder(QStringLiteral("merge-qpdf"))).filePath(QStringLiteral("merged.pdf"))));
  measureTool(state, args);
}

void BM_MergeTwentyLargePdfs(benchmark::State& state) {
  QList<dt::PdfMergeInput> inputs;
  for (const QString& f : largeMergeInputs()) inputs.append({f, {}});
  measureOurs(state, [&] {
    const QString out = QDir(freshFolder(QStringLiteral("large-merge-ours"))).filePath(QStringLiteral("merged.pdf"));
    const auto result = core::async::blockingWait(dt::PdfService::instance().mergeInputs(inputs, {}, out), std::chrono::minutes(10));
    return result.success && result.pageCount == kLargeMergeFiles * kLargeMergePagesEach;
  });
}
void BM_MergeTwentyLargePdfs_qpdf(benchmark::State& state) {
  std::vector<std::string> args{"qpdf", "--empty", "--pages"};
  for (const QString& f : largeMergeInputs()) args.push_back(s(f));
  args.push_back("--");
  args.push_back(s(QDir(freshFolder(QStringLiteral("large-merge-qpdf"))).filePath(QStringLiteral("merged.pdf"))));
  measureTool(state, args);
}

void BM_SplitFiveHundredPages(benchmark::State& state) {
  // The input and the empty folder are made before the clock starts, as they are for qpdf.
  const QString input = longPdf();
  const QString out = freshFolder(QStringLiteral("split-ours"));
  measureOurs(state, [&] {
    const auto result = core::async::blockingWait(
        dt::PdfService::instance().split(input, dt::PdfSplitMode::everyPage, {}, out, 1, std::nullopt), std::chrono::minutes(10));
    return result.success && result.outputFiles->size() == kLongPdfPages && !result.hasWarnings();
  });
}
void BM_SplitFiveHundredPages_qpdf(benchmark::State& state) {
  const QString out = freshFolder(QStringLiteral("split-qpdf"));
  measureTool(state, {"qpdf", "--split-pages", s(longPdf()), s(QDir(out).filePath(QStringLiteral("page-%d.pdf")))});
}

void BM_ImagesToPdf(benchmark::State& state) {
  const QStringList images = imageInputs();
  measureOurs(state, [&] {
    const QString out = QDir(freshFolder(QStringLiteral("images-ours"))).filePath(QStringLiteral("images.pdf"));
    const auto result = core::async::blockingWait(
        dt::PdfService::instance().imagesToPdf(true, images, out, dt::PdfImagePageSize::a4), std::chrono::minutes(10));
    return result.success && result.pageCount == images.size();
  });
}
void BM_ImagesToPdf_img2pdf(benchmark::State& state) {
  std::vector<std::string> args{"img2pdf", "--pagesize", "A4", "--border", "20pt:20pt", "-o",
                                s(QDir(freshFolder(QStringLiteral("images-img2pdf"))).filePath(QStringLiteral("images.pdf")))};
  for (const QString& f : imageInputs()) args.push_back(s(f));
  measureTool(state, args);
}

void BM_RenderFiveHundredPagesAt150(benchmark::State& state) {
  measureOurs(state, [&] {
    const auto pages = core::async::blockingWait(dt::PdfService::instance().renderAllPages(longPdf(), {}, 150), std::chrono::minutes(10));
    return pages.size() == kLongPdfPages && !pages.first().isEmpty();
  });
}
void BM_RenderFiveHundredPagesAt150_pdftoppm(benchmark::State& state) {
  const QString out = freshFolder(QStringLiteral("render-pdftoppm"));
  measureTool(state, {"pdftoppm", "-png", "-scale-to-x", "150", "-scale-to-y", "-1", s(longPdf()),
                      s(QDir(out).filePath(QStringLiteral("page")))});
}

void BM_HashTwoGigabytes(benchmark::State& state) {
  if (bigFile().isEmpty()) {
    state.SkipWithError("no room for the sparse file");
    return;
  }
  measureOurs(state, [&] {
    const auto result = dt::FileHashService::calculateHashesNow(bigFile());
    return !result.sha256.isEmpty();
  });
}
void BM_HashTwoGigabytes_sha256sum(benchmark::State& state) { measureTool(state, {"sha256sum", s(bigFile())}); }
void BM_HashTwoGigabytes_rhash(benchmark::State& state) {
  measureTool(state, {"rhash", "--md5", "--sha1", "--sha256", "--sha512", "--crc32", s(bigFile())});
}

void BM_DiffTwentyThousandLines(benchmark::State& state) {
  const auto& [left, right] = diffTexts();
  measureOurs(state, [&] {
    const auto result = dt::TextDiffService::instance().compareTexts(left, right);
    return result.unchangedLines > 0;
  });
}
void BM_DiffTwentyThousandLines_diff(benchmark::State& state) {
  const QString a = workPath(QStringLiteral("left.txt"));
  const QString b = workPath(QStringLiteral("right.txt"));
  writeFile(a, diffTexts().first);
  writeFile(b, diffTexts().second);
  measureTool(state, {"diff", "--minimal", s(a), s(b)}, {1});
}

// Ours on a large case; a refusal is a result of its own (counter "refused"), not a failure.
void BM_DiffLarge(benchmark::State& state, LargeDiff kind) {
  const auto& [left, right] = largeDiffTexts(kind, int(state.range(0)));
  bool refused = false;
  measureOurs(state, [&] {
    try {
      const auto result = dt::TextDiffService::instance().compareTexts(left, right);
      return result.unchangedLines > 0;
    } catch (const dt::DiffTooLargeError&) {
      refused = true;
      return true;
    }
  });
  state.counters["refused"] = refused ? 1 : 0;
}
void BM_DiffLarge_diff(benchmark::State& state, LargeDiff kind) {
  const QString a = workPath(QStringLiteral("large-left.txt"));
  const QString b = workPath(QStringLiteral("large-right.txt"));
  writeFile(a, largeDiffTexts(kind, int(state.range(0))).first);
  writeFile(b, largeDiffTexts(kind, int(state.range(0))).second);
  measureTool(state, {"diff", s(a), s(b)}, {1});
}

void BM_StatisticsOfFiveMegabytes(benchmark::State& state) {
  measureOurs(state, [&] {
    const auto& service = dt::DocumentStatsService::instance();
    const auto stats = service.analyzeText(paste());
    const auto words = service.wordFrequency(paste());
    return stats.totalCharacters == paste().size() && !words.isEmpty();
  });
}

void BM_TransformsOfFiveMegabytes(benchmark::State& state) {
  measureOurs(state, [&] {
    const auto& service = dt::TextTransformService::instance();
    qint64 total = 0;
    total += service.toUpperCase(paste()).size();
    total += service.toSnakeCase(paste()).size();
    total += service.toTraditional(paste()).size();
    total += service.toPinyin(paste()).size();
    total += service.toFullWidth(paste()).size();
    total += service.collapseWhitespace(paste()).size();
    return total > 0;
  });
}

// A page holding the paste, one character typed at its end: the time the keystroke blocks the UI
// thread, and the worst stall of the event loop until the page has answered it.
template <class Page>
void measureTyping(benchmark::State& state, Page* page, QPlainTextEdit* input, const std::function<bool()>& answered) {
  qint64 worstStallMs = 0;
  QElapsedTimer sinceTick;
  QTimer ticker;
  ticker.setInterval(1);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    worstStallMs = std::max(worstStallMs, sinceTick.elapsed() - 1);
    sinceTick.restart();
  });
  for (auto _ : state) {
    resetPeakResident();
    worstStallMs = 0;
    sinceTick.start();
    ticker.start();
    const auto start = std::chrono::steady_clock::now();
    input->moveCursor(QTextCursor::End);
    input->insertPlainText(QStringLiteral("x"));
    const double keystroke = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    QElapsedTimer waited;
    waited.start();
    while (!answered() && waited.elapsed() < 120000) {
      core::async::drainEvents();
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    ticker.stop();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    state.counters["keystroke_ms"] = keystroke * 1000;
    state.counters["worst_stall_ms"] = static_cast<double>(worstStallMs);
    state.counters["peak_MiB"] = peakResidentMiB();
    if (!answered()) state.SkipWithError("the page did not answer");
  }
  (void)page;
}

void settleFor(const std::function<bool()>& ready, qint64 atMostMs = 120000) {
  QElapsedTimer waited;
  waited.start();
  while (!ready() && waited.elapsed() < atMostMs) {
    core::async::drainEvents();
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
}

// A window of its own under a provider scope, shown with one page filling it; its file dialogs
// answer from a script.
class PageWindow final {
 public:
  PageWindow() { core::state::attachScope(window_, root_); }
  std::shared_ptr<dt::testing::ScriptedFileDialogs> dialogs = std::make_shared<dt::testing::ScriptedFileDialogs>();
  template <class Page, class... Args>
  Page* show(QSize size, Args&&... args) {
    auto* page = new Page(std::forward<Args>(args)..., &window_);
    window_.resize(size);
    page->resize(size);
    window_.show();
    return page;
  }

 private:
  core::state::ProviderContainer root_{
      {dt::documentFileDialogsProvider.overrideWithValue(std::shared_ptr<dt::DocumentFileDialogs>(dialogs))}};
  QWidget window_;
};

void BM_TypingInStatisticsOfFiveMegabytes(benchmark::State& state) {
  PageWindow window;
  auto* page = window.show<dt::DocumentStatsPage>(QSize(1180, 780));
  page->input()->setPlainText(paste());
  settleFor([page] { return !page->isAnalyzing() && page->stats() && page->stats()->totalCharacters == paste().size(); });
  const qint64 expected = paste().size() + 1;
  measureTyping(state, page, page->input(),
                [page, expected] { return !page->isAnalyzing() && page->stats() && page->stats()->totalCharacters == expected; });
}

void BM_TypingInTextTransformOfFiveMegabytes(benchmark::State& state) {
  PageWindow window;
  auto* page = window.show<dt::TextTransformPage>(QSize(1180, 780), dt::TextTransformTab::caseConvert);
  page->input()->setPlainText(paste());
  settleFor([page] { return page->output()->document()->characterCount() > paste().size(); });
  const qint64 expected = paste().size() + 1;
  measureTyping(state, page, page->input(), [page, expected] { return page->output()->document()->characterCount() == expected + 1; });
}

// The diff page comparing code with one line changed near the end: how long compare() blocks the
// UI thread before its worker starts (reading both editors), then the worst stall of the event loop
// and all its stalls together until both panels have shown the result.
void BM_DiffPageResultArrival(benchmark::State& state) {
  PageWindow window;
  auto* page = window.show<dt::TextDiffPage>(QSize(1280, 850));
  const auto& [left, right] = largeDiffTexts(LargeDiff::changeNearEnd, int(state.range(0)));
  page->editor(0)->setPlainText(left);
  page->editor(1)->setPlainText(right);
  settleFor([] { return false; }, 200);
  for (auto _ : state) {
    qint64 worstStallMs = 0;
    qint64 stalledMs = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      const qint64 stall = sinceTick.elapsed() - 1;
      worstStallMs = std::max(worstStallMs, stall);
      if (stall > 2) stalledMs += stall;
      sinceTick.restart();
    });
    releaseFreedMemory();
    resetPeakResident();
    const double before = residentMiB();
    const auto start = std::chrono::steady_clock::now();
    page->compare();
    const double startMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    sinceTick.start();
    ticker.start();
    settleFor([page] { return page->result().has_value() || !page->isComparing(); });
    // The views lay out and paint on the turns after the result is stored.
    settleFor([] { return false; }, 300);
    ticker.stop();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    state.counters["compare_call_ms"] = startMs;
    state.counters["worst_stall_ms"] = double(worstStallMs);
    state.counters["stalled_ms"] = double(stalledMs);
    state.counters["peak_MiB"] = peakResidentMiB();
    state.counters["grew_MiB"] = peakResidentMiB() - before;
    if (!page->result()) state.SkipWithError("no result");
  }
}

// Log lines of 59 bytes: a million of them come close to the most a text file may have.
QString logLines(int count, int changedAt = -1) {
  QString text;
  text.reserve(qsizetype(count) * 59);
  for (int i = 0; i < count; ++i) {
    text += QStringLiteral("2024-05-01 12:34:56.789 INFO worker-7 request %1 %2ms\n")
                .arg(1000000 + i)
                .arg(i == changedAt ? 99 : i % 97, 2, 10, QLatin1Char('0'));
  }
  return text;
}

// The diff page with two log files of as many lines, one line apart near the end: each opened
// through the panel's button until its text is all in the editor, then compared until the result
// is shown, then the left file opened again, one word typed at its end and compared again. For
// each step, the longest stall of the Qt thread (a 1 ms timer that does not come, or compare()
// itself) and how long the step took.
void BM_DiffPageOpensAndComparesFiles(benchmark::State& state) {
  const int lines = int(state.range(0));
  const QString left = workPath(QStringLiteral("left_%1.log").arg(lines));
  const QString right = workPath(QStringLiteral("right_%1.log").arg(lines));
  writeFile(left, logLines(lines));
  writeFile(right, logLines(lines, lines - 100));
  for (auto _ : state) {
    PageWindow window;
    auto* page = window.show<dt::TextDiffPage>(QSize(1280, 850));
    settleFor([] { return false; }, 200);
    qint64 worstStallMs = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      worstStallMs = std::max(worstStallMs, sinceTick.elapsed() - 1);
      sinceTick.restart();
    });
    const auto loaded = [page, lines](int side) {
      return !page->editor(side)->isReadOnly() && page->editor(side)->document()->blockCount() >= lines;
    };
    qint64 loadStallMs = 0;
    QElapsedTimer took;
    took.start();
    for (int side = 0; side < 2; ++side) {
      window.dialogs->openAnswers = {{side == 0 ? left : right}};
      sinceTick.start();
      ticker.start();
      page->loadFile(side);
      settleFor([&] { return loaded(side); });
      ticker.stop();
      loadStallMs = std::max(loadStallMs, worstStallMs);
      worstStallMs = 0;
    }
    const double loadMs = double(took.elapsed()) / 2;
    if (!loaded(0) || !loaded(1)) state.SkipWithError("a file did not load");
    settleFor([] { return false; }, 200);
    const auto start = std::chrono::steady_clock::now();
    page->compare();
    const double callMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    sinceTick.start();
    ticker.start();
    settleFor([page] { return page->result().has_value() || !page->isComparing(); });
    ticker.stop();
    const double compareMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const qint64 compareStallMs = std::max<qint64>(worstStallMs, qint64(callMs));
    // The left file opened again (the way back to editing) and one word typed at its end: the
    // comparison reads it back from the editor.
    window.dialogs->openAnswers = {{left}};
    page->loadFile(0);
    settleFor([&] { return loaded(0) && !page->result(); });
    worstStallMs = 0;
    page->editor(0)->moveCursor(QTextCursor::End);
    page->editor(0)->insertPlainText(QStringLiteral("typed"));
    settleFor([] { return false; }, 100);
    const auto again = std::chrono::steady_clock::now();
    page->compare();
    const double editedCallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - again).count();
    sinceTick.start();
    ticker.start();
    settleFor([page] { return page->result().has_value() || !page->isComparing(); });
    ticker.stop();
    const double editedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - again).count();
    state.SetIterationTime(double(took.elapsed()) / 1000);
    state.counters["edited_compare_ms"] = editedMs;
    state.counters["edited_compare_worst_stall_ms"] = double(std::max<qint64>(worstStallMs, qint64(editedCallMs)));
    state.counters["load_ms"] = loadMs;
    state.counters["load_worst_stall_ms"] = double(loadStallMs);
    state.counters["compare_call_ms"] = callMs;
    state.counters["compare_ms"] = compareMs;
    state.counters["compare_worst_stall_ms"] = double(compareStallMs);
    if (!page->result()) state.SkipWithError("no result");
  }
}

}  // namespace

#define DOCUMENT_BENCH(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime()
DOCUMENT_BENCH(BM_MergeFiftyPdfs);
DOCUMENT_BENCH(BM_MergeFiftyPdfs_qpdf);
DOCUMENT_BENCH(BM_MergeTwentyLargePdfs);
DOCUMENT_BENCH(BM_MergeTwentyLargePdfs_qpdf);
DOCUMENT_BENCH(BM_SplitFiveHundredPages);
DOCUMENT_BENCH(BM_SplitFiveHundredPages_qpdf);
DOCUMENT_BENCH(BM_ImagesToPdf);
DOCUMENT_BENCH(BM_ImagesToPdf_img2pdf);
DOCUMENT_BENCH(BM_RenderFiveHundredPagesAt150);
DOCUMENT_BENCH(BM_RenderFiveHundredPagesAt150_pdftoppm);
DOCUMENT_BENCH(BM_HashTwoGigabytes);
DOCUMENT_BENCH(BM_HashTwoGigabytes_sha256sum);
DOCUMENT_BENCH(BM_HashTwoGigabytes_rhash);
DOCUMENT_BENCH(BM_DiffTwentyThousandLines);
DOCUMENT_BENCH(BM_DiffTwentyThousandLines_diff);
#define LARGE_DIFF_SIZES \
  ->Arg(50000)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime()
#define LARGE_DIFF_BENCH(name, kind)                                           \
  BENCHMARK_CAPTURE(BM_DiffLarge, name, LargeDiff::kind) LARGE_DIFF_SIZES; \
  BENCHMARK_CAPTURE(BM_DiffLarge_diff, name, LargeDiff::kind) LARGE_DIFF_SIZES
LARGE_DIFF_BENCH(ChangeNearEnd, changeNearEnd);
LARGE_DIFF_BENCH(RepeatedLines, repeatedLines);
LARGE_DIFF_BENCH(TenthEdited, tenthEdited);
LARGE_DIFF_BENCH(TenthReplaced, tenthReplaced);
BENCHMARK(BM_DiffPageResultArrival)->Arg(1000)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_DiffPageOpensAndComparesFiles)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
DOCUMENT_BENCH(BM_StatisticsOfFiveMegabytes);
DOCUMENT_BENCH(BM_TransformsOfFiveMegabytes);
DOCUMENT_BENCH(BM_TypingInStatisticsOfFiveMegabytes);
DOCUMENT_BENCH(BM_TypingInTextTransformOfFiveMegabytes);

namespace {

// Keeps the console output and each run's time and memory, for the ratios printed at the end.
class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  struct Figures {
    double ms = 0;
    double peakMiB = 0;
    double grewMiB = 0;
    bool refused = false;
    double compareCallMs = 0;
    double worstStallMs = 0;
    double stalledMs = 0;
    double loadMs = 0;
    double loadStallMs = 0;
    double compareMs = 0;
    double compareStallMs = 0;
    double editedCompareMs = 0;
    double editedCompareStallMs = 0;
  };
  RatioReporter() : ConsoleReporter(OO_None) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      Figures f{run.GetAdjustedRealTime(), 0, 0};
      if (const auto it = run.counters.find("peak_MiB"); it != run.counters.end()) f.peakMiB = it->second;
      if (const auto it = run.counters.find("grew_MiB"); it != run.counters.end()) f.grewMiB = it->second;
      if (const auto it = run.counters.find("refused"); it != run.counters.end()) f.refused = it->second > 0;
      if (const auto it = run.counters.find("compare_call_ms"); it != run.counters.end()) f.compareCallMs = it->second;
      if (const auto it = run.counters.find("worst_stall_ms"); it != run.counters.end()) f.worstStallMs = it->second;
      if (const auto it = run.counters.find("stalled_ms"); it != run.counters.end()) f.stalledMs = it->second;
      if (const auto it = run.counters.find("load_ms"); it != run.counters.end()) f.loadMs = it->second;
      if (const auto it = run.counters.find("load_worst_stall_ms"); it != run.counters.end()) f.loadStallMs = it->second;
      if (const auto it = run.counters.find("compare_ms"); it != run.counters.end()) f.compareMs = it->second;
      if (const auto it = run.counters.find("compare_worst_stall_ms"); it != run.counters.end()) f.compareStallMs = it->second;
      if (const auto it = run.counters.find("edited_compare_ms"); it != run.counters.end()) f.editedCompareMs = it->second;
      if (const auto it = run.counters.find("edited_compare_worst_stall_ms"); it != run.counters.end()) {
        f.editedCompareStallMs = it->second;
      }
      const std::string& args = run.run_name.args;
      figures[run.run_name.function_name + (args.empty() ? "" : "/" + args)] = f;
    }
  }
  void printRatios() const {
    const std::pair<const char*, const char*> pairs[] = {
        {"BM_MergeFiftyPdfs", "BM_MergeFiftyPdfs_qpdf"},
        {"BM_MergeTwentyLargePdfs", "BM_MergeTwentyLargePdfs_qpdf"},
        {"BM_SplitFiveHundredPages", "BM_SplitFiveHundredPages_qpdf"},
        {"BM_ImagesToPdf", "BM_ImagesToPdf_img2pdf"},
        {"BM_RenderFiveHundredPagesAt150", "BM_RenderFiveHundredPagesAt150_pdftoppm"},
        {"BM_HashTwoGigabytes", "BM_HashTwoGigabytes_sha256sum"},
        {"BM_HashTwoGigabytes", "BM_HashTwoGigabytes_rhash"},
        {"BM_DiffTwentyThousandLines", "BM_DiffTwentyThousandLines_diff"},
    };
    for (const char* lines : {"1000", "250000", "1000000"}) {
      const auto page = figures.find(std::string("BM_DiffPageResultArrival/") + lines);
      if (page == figures.end()) continue;
      std::printf("line diff page %s lines: compare() %.1f ms, then worst stall %.0f ms, stalls %.0f ms in all\n", lines,
                  page->second.compareCallMs, page->second.worstStallMs, page->second.stalledMs);
    }
    for (const char* lines : {"1000", "1000000"}) {
      const auto page = figures.find(std::string("BM_DiffPageOpensAndComparesFiles/") + lines);
      if (page == figures.end()) continue;
      const auto& f = page->second;
      std::printf("diff page, %s-line files: opened in %.0f ms each, longest stall %.0f ms; compared in %.0f ms "
                  "(compare() %.1f ms), longest stall %.0f ms; edited and compared again in %.0f ms, longest stall "
                  "%.0f ms\n",
                  lines, f.loadMs, f.loadStallMs, f.compareMs, f.compareCallMs, f.compareStallMs, f.editedCompareMs,
                  f.editedCompareStallMs);
    }
    for (const auto& [ours, theirs] : pairs) {
      const auto a = figures.find(ours);
      const auto b = figures.find(theirs);
      if (a == figures.end() || b == figures.end() || b->second.ms <= 0 || b->second.peakMiB <= 0) continue;
      std::printf("%s / %s: time %.2f (%.1f ms vs %.1f ms), memory %.2f (grew %.1f MiB vs peak %.1f MiB)\n", ours,
                  theirs, a->second.ms / b->second.ms, a->second.ms, b->second.ms, a->second.grewMiB / b->second.peakMiB,
                  a->second.grewMiB, b->second.peakMiB);
    }
    for (const char* kind : {"ChangeNearEnd", "RepeatedLines", "TenthEdited", "TenthReplaced"}) {
      for (const char* lines : {"50000", "250000", "1000000"}) {
        const auto a = figures.find(std::string("BM_DiffLarge/") + kind + "/" + lines);
        const auto b = figures.find(std::string("BM_DiffLarge_diff/") + kind + "/" + lines);
        if (a == figures.end() || b == figures.end() || b->second.ms <= 0) continue;
        const bool few = std::string(kind) == "ChangeNearEnd" || std::string(kind) == "RepeatedLines";
        std::printf("line diff %s %s lines: %s in %.1f ms (grew %.1f MiB), diff %.1f ms (peak %.1f MiB), time %.2f%s\n",
                    kind, lines, a->second.refused ? "refused" : "compared", a->second.ms, a->second.grewMiB, b->second.ms,
                    b->second.peakMiB, a->second.ms / b->second.ms,
                    a->second.refused ? " (target: refused within 500 ms)" : few ? " (target: within 3x)" : "");
      }
    }
  }
  std::map<std::string, Figures> figures;
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
