// The operations of PdfService that write new PDF files.

#include "core/async/worker.h"
#include "core/file/local_failure.h"
#include "core/file/safe_output_file.h"
#include "core/log/log.h"
#include "features/tools/document/services/pdf_edit.h"
#include "features/tools/document/services/pdf_engine.h"
#include "features/tools/document/services/pdf_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace features::document_tools {

namespace {

const core::log::TaggedLogger& pdfOperationsLog() {
  static const core::log::TaggedLogger logger(QStringLiteral("PdfService"));
  return logger;
}

template <class T>
QString bracketedList(const QList<T>& values) {
  QStringList parts;
  parts.reserve(values.size());
  for (const auto v : values) {
    parts.append(QString::number(v));
  }
  return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

template <class T>
QString joinedNumbers(const QList<T>& values) {
  QStringList parts;
  for (const auto v : values) {
    parts.append(QString::number(v));
  }
  return parts.join(QStringLiteral(", "));
}

// The numbers lo..hi of one stretch of skipped pages, written out, or cut short when it is long
// (a range can reach far beyond the document).
void appendSkipped(QStringList& out, qint64 lo, qint64 hi) {
  if (lo > hi) {
    return;
  }
  constexpr qint64 kListedInFull = 10;
  if (hi - lo + 1 <= kListedInFull) {
    for (qint64 p = lo; p <= hi; ++p) {
      out.append(QString::number(p));
    }
    return;
  }
  for (qint64 p = lo; p < lo + 3; ++p) {
    out.append(QString::number(p));
  }
  out.append(QStringLiteral("…"));
  out.append(QString::number(hi));
}

// Built only when kept: a split writes several debug lines per page.
template <class Text>
void debugLine(const Text& text) {
  if (core::log::shouldLog(core::log::LogLevel::debug)) {
    pdfOperationsLog().d(text());
  }
}

QString baseNameOf(const QString& path) { return QFileInfo(path).completeBaseName(); }

// Into the open output file, counting; a short write raises as SafeOutputFile's own writes do.
pdf_engine::ByteSink deviceSink(QIODevice& device, qint64& written) {
  return [&device, &written](const char* data, size_t size) {
    errno = 0;
    if (device.write(data, static_cast<qint64>(size)) != static_cast<qint64>(size)) {
      const auto* file = qobject_cast<QFile*>(&device);
      const QString path = file ? file->fileName() : QString();
      throw core::file::fileWriteError(core::file::writeFailureCause(path, errno), path, QStringLiteral("short write ") + path);
    }
    written += static_cast<qint64>(size);
  };
}

// The problem of a failed write that every later output of the same folder would meet too.
std::optional<PdfProblem> outputFailure(const std::exception_ptr& error) {
  const auto local = core::file::localFailureOf(error);
  if (!local) {
    return std::nullopt;
  }
  using core::file::LocalFailureCause;
  switch (local->cause()) {
    case LocalFailureCause::folderNotWritable:
    case LocalFailureCause::diskFull:
    case LocalFailureCause::nameTooLong:
      return PdfProblem{.kind = PdfProblem::Kind::local, .path = local->path(), .cause = local->cause()};
    default:
      return std::nullopt;
  }
}

using pdf_edit::PdfPages;
using pdf_edit::PdfPageTake;
using pdf_edit::PdfReaderEdit;

// A page or a range written off the Qt thread: the path written, its size, the pages written, the
// asked page numbers (1-based) outside the document, and those the document holds as no page.
struct PartWritten final {
  QString path;
  qint64 bytes = 0;
  qint64 valid = 0;
  QList<qint64> failed;
  QList<qint64> unreadable;
};

PartWritten writePageRange(PdfReaderEdit& edit, const PdfPages& pages, const QList<int>& indices, const QString& outputPath) {
  PartWritten out;
  QList<PdfPageTake> takes;
  for (const int index : indices) {
    const qint64 number = qint64(index) + 1;
    if (number < 1 || number > pages.leaves) {
      out.failed.append(number);
    } else if (!pages.isReadable(number)) {
      out.unreadable.append(number);
    } else {
      takes.append({.pageNumber = number});
    }
  }
  if (takes.isEmpty()) {
    if (!out.unreadable.isEmpty()) throw pdf_engine::PdfUnreadablePagesError(pdf_edit::unreadablePagesText(out.unreadable));
    throw pdf_engine::PdfPlainError(QStringLiteral("没有成功提取任何页面"));
  }
  out.valid = takes.size();
  edit.take(takes);
  const pdf_edit::PdfWritten written = edit.write(outputPath, takes.size());
  out.path = written.path;
  out.bytes = written.bytes;
  return out;
}

PartWritten writeSinglePage(PdfReaderEdit& edit, const PdfPages& pages, int index, const QString& outputPath) {
  if (index < 0 || index >= pages.leaves) {
    throw pdf_engine::PdfArgumentError(QStringLiteral("页面索引 %1 超出范围 (0-%2)").arg(index).arg(pages.leaves - 1));
  }
  if (!pages.isReadable(index + 1)) throw pdf_engine::PdfUnreadablePagesError(pdf_edit::unreadablePagesText({index + 1}));
  edit.take({{.pageNumber = index + 1}});
  const pdf_edit::PdfWritten written = edit.write(outputPath, 1);
  return PartWritten{written.path, written.bytes, 1, {}, {}};
}

// The edit ends on the worker: closing it waits for its reader to let its documents go.
QCoro::Task<> closedOnWorker(std::shared_ptr<PdfReaderEdit> edit) {
  auto close = [edit = std::move(edit)]() mutable { edit.reset(); };
  co_await core::async::runOnWorker(std::move(close));
}

bool unreadablePages(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const pdf_engine::PdfUnreadablePagesError&) {
    return true;
  } catch (...) {
    return false;
  }
}

QString rangeStartLine(const QList<int>& indices, const QString& outputPath) {
  return QStringLiteral("_extractPageRange: 页面索引=") + bracketedList(indices) + QStringLiteral(", 输出=") + outputPath;
}
QString rangeSavedLine(const PartWritten& written, qsizetype asked) {
  return QStringLiteral("范围保存成功: ") + QString::number(written.valid) + QStringLiteral("/") + QString::number(asked) +
         QStringLiteral(" 页, ") + QString::number(written.bytes) + QStringLiteral(" 字节");
}
QString singleStartLine(int index, const QString& outputPath) {
  return QStringLiteral("_extractSinglePage: 页面索引=") + QString::number(index) + QStringLiteral(", 输出=") + outputPath;
}
QString singleSavedLine(int index, const PartWritten& written) {
  return QStringLiteral("页面 ") + QString::number(index) + QStringLiteral(" 保存成功: ") + QString::number(written.bytes) +
         QStringLiteral(" 字节");
}

// One output file of a split, planned before any is written.
struct SplitPart final {
  qint64 number = 0;     // page n, part p or range c, from 1
  QList<int> indices;    // 0-based pages to write; none for a range outside the document
  QString name;          // the path asked for
  QString label;         // a range as given, "5-3"
  QStringList skipped;   // a range's numbers outside the document
  qint64 done = 0;       // the progress reported after it: (done, total)
  qint64 total = 0;
};

struct PartOutcome final {
  PartWritten written;
  std::exception_ptr error;
};

// About this many pages are written per trip to the worker: one trip per page would cost more
// than a small page takes, and the Qt thread still hears of every part soon after it is written.
constexpr qsizetype kSplitPagesPerTrip = 16;

// The parts from `from` on, one after another, up to a trip's pages; it stops after a part that
// failed for a cause of the output (its folder, the disk, the name), as every later one would.
QList<PartOutcome> writeSplitParts(PdfReaderEdit& edit, const PdfPages& pages, PdfSplitMode mode,
                                   const QList<SplitPart>& parts, qsizetype from) {
  QList<PartOutcome> out;
  qsizetype taken = 0;
  for (qsizetype i = from; i < parts.size() && taken < kSplitPagesPerTrip; ++i) {
    const SplitPart& part = parts.at(i);
    PartOutcome outcome;
    if (!part.indices.isEmpty()) {
      try {
        outcome.written = mode == PdfSplitMode::everyPage ? writeSinglePage(edit, pages, part.indices.first(), part.name)
                                                          : writePageRange(edit, pages, part.indices, part.name);
      } catch (...) {
        outcome.error = std::current_exception();
      }
    }
    out.append(outcome);
    taken += std::max<qsizetype>(part.indices.size(), 1);
    if (outcome.error && outputFailure(outcome.error)) {
      break;
    }
  }
  return out;
}

QList<SplitPart> everyPageParts(const QDir& folder, const QString& base, int count) {
  QList<SplitPart> parts;
  parts.reserve(count);
  for (int n = 1; n <= count; ++n) {
    parts.append({.number = n,
                  .indices = {n - 1},
                  .name = folder.filePath(base + QStringLiteral("_page_") + QString::number(n) + QStringLiteral(".pdf")),
                  .done = n,
                  .total = count});
  }
  return parts;
}

QList<SplitPart> pageCountParts(const QDir& folder, const QString& base, int count, qint64 pagesPerFile) {
  QList<SplitPart> parts;
  const qint64 total = count / pagesPerFile + (count % pagesPerFile != 0 ? 1 : 0);
  for (qint64 p = 1; p <= total; ++p) {
    const qint64 first = (p - 1) * pagesPerFile + 1;
    const qint64 last = std::min<qint64>(p * pagesPerFile, count);
    SplitPart part{.number = p,
                   .name = folder.filePath(base + QStringLiteral("_part_") + QString::number(p) + QStringLiteral(".pdf")),
                   .done = last,
                   .total = count};
    for (qint64 i = first; i <= last; ++i) {
      part.indices.append(static_cast<int>(i - 1));
    }
    parts.append(part);
  }
  return parts;
}

QList<SplitPart> rangeParts(const QDir& folder, const QString& base, int count, const QList<PageRange>& ranges) {
  QList<SplitPart> parts;
  for (qsizetype c = 1; c <= ranges.size(); ++c) {
    const qint64 s = ranges.at(c - 1).start;
    const qint64 e = ranges.at(c - 1).end;
    SplitPart part{.number = c, .label = QString::number(s) + QStringLiteral("-") + QString::number(e), .done = c,
                   .total = ranges.size()};
    part.name = folder.filePath(base + QStringLiteral("_") + part.label + QStringLiteral(".pdf"));
    const qint64 lo = std::min(s, e);
    const qint64 hi = std::max(s, e);
    // Only the part inside the document is walked; the numbers outside are two stretches.
    for (qint64 p = std::max<qint64>(lo, 1); p <= std::min<qint64>(hi, count); ++p) {
      part.indices.append(static_cast<int>(p - 1));
    }
    appendSkipped(part.skipped, lo, std::min<qint64>(hi, 0));
    appendSkipped(part.skipped, std::max<qint64>(lo, qint64(count) + 1), hi);
    parts.append(part);
  }
  return parts;
}

// What is logged and warned of before a part is written, per mode.
void startPart(PdfSplitMode mode, int count, const SplitPart& part, QStringList& warnings) {
  switch (mode) {
    case PdfSplitMode::everyPage:
      debugLine([&] {
        return QStringLiteral("处理第 ") + QString::number(part.number) + QStringLiteral("/") + QString::number(count) +
               QStringLiteral(" 页");
      });
      debugLine([&] { return singleStartLine(part.indices.first(), part.name); });
      return;
    case PdfSplitMode::byPageCount:
      debugLine([&] {
        return QStringLiteral("处理页面范围: ") + QString::number(part.indices.first() + 1) + QStringLiteral(" - ") +
               QString::number(part.indices.last() + 1);
      });
      debugLine([&] { return rangeStartLine(part.indices, part.name); });
      return;
    case PdfSplitMode::byRange:
      debugLine([&] { return QStringLiteral("处理范围 ") + QString::number(part.number) + QStringLiteral(": ") + part.label; });
      if (!part.indices.isEmpty()) {
        if (!part.skipped.isEmpty()) {
          warnings.append(QStringLiteral("范围 ") + part.label + QStringLiteral(" 跳过无效页面：") +
                          part.skipped.join(QStringLiteral(", ")));
        }
        debugLine([&] { return rangeStartLine(part.indices, part.name); });
      }
      return;
  }
}

// What is logged and warned of after a part was written; nothing written for a range without pages.
void finishPart(PdfSplitMode mode, const SplitPart& part, const PartWritten& done, QStringList& written,
                QStringList& warnings) {
  if (part.indices.isEmpty()) {
    warnings.append(QStringLiteral("范围 ") + part.label + QStringLiteral(" 没有有效页面"));
    return;
  }
  written.append(done.path);
  if (mode == PdfSplitMode::everyPage) {
    debugLine([&] { return singleSavedLine(part.indices.first(), done); });
    debugLine([&] { return QStringLiteral("页面 ") + QString::number(part.number) + QStringLiteral(" 已保存: ") + done.path; });
    return;
  }
  debugLine([&] { return rangeSavedLine(done, part.indices.size()); });
  const PdfPageRangeResult result{done.path, done.valid, part.indices.size(), done.failed, done.unreadable};
  QString counts = QString::number(result.successCount) + QStringLiteral("/") + QString::number(result.requestedCount);
  const QString lost = done.unreadable.isEmpty() ? QString() : QStringLiteral("：") + pdf_edit::unreadablePagesText(done.unreadable);
  if (mode == PdfSplitMode::byPageCount) {
    if (result.hasWarnings()) {
      warnings.append(QStringLiteral("第 ") + QString::number(part.number) + QStringLiteral(" 份仅成功 ") + counts +
                      QStringLiteral(" 页") + lost);
    }
    debugLine([&] { return QStringLiteral("部分 ") + QString::number(part.number) + QStringLiteral(" 已保存: ") + done.path; });
    return;
  }
  if (result.hasWarnings()) {
    warnings.append(QStringLiteral("范围 ") + part.label + QStringLiteral(" 仅成功 ") + counts + QStringLiteral(" 页") + lost);
  }
  debugLine([&] { return QStringLiteral("范围 ") + part.label + QStringLiteral(" 已保存: ") + done.path; });
}

// A part that failed: its error line and its warning.
void failPart(PdfSplitMode mode, const SplitPart& part, const std::exception_ptr& error, QStringList& warnings) {
  const QString n = QString::number(part.number);
  const QString text = pdf_engine::errorText(error);
  switch (mode) {
    case PdfSplitMode::everyPage:
      pdfOperationsLog().e(QStringLiteral("处理第 ") + n + QStringLiteral(" 页失败"), core::log::LogError::of(error), true);
      // A page that is no page says so itself, with its number.
      warnings.append(unreadablePages(error) ? text : QStringLiteral("第 ") + n + QStringLiteral(" 页失败：") + text);
      return;
    case PdfSplitMode::byPageCount:
      pdfOperationsLog().e(QStringLiteral("处理部分 ") + n + QStringLiteral(" 失败"), core::log::LogError::of(error), true);
      warnings.append(QStringLiteral("第 ") + n + QStringLiteral(" 份失败：") + text);
      return;
    case PdfSplitMode::byRange:
      pdfOperationsLog().e(QStringLiteral("处理范围 ") + part.label + QStringLiteral(" 失败"), core::log::LogError::of(error),
                           true);
      warnings.append(QStringLiteral("范围 ") + part.label + QStringLiteral(" 失败：") + text);
      return;
  }
}

}  // namespace

QCoro::Task<PdfResult> PdfService::mergeInputs(QList<PdfMergeInput> inputs, PdfProgressCallback onProgress,
                                               QString outputPath) {
  pdfOperationsLog().i(QStringLiteral("开始合并 PDF: ") + QString::number(inputs.size()) + QStringLiteral(" 个文件 -> ") +
                       outputPath);
  if (inputs.isEmpty()) {
    pdfOperationsLog().w(QStringLiteral("没有要合并的文件"));
    co_return PdfResult::fail(QStringLiteral("没有要合并的文件"));
  }
  try {
    // One edit in the PDF reader for the whole merge; each step runs on the worker, one at a time.
    // Each input is opened, judged and its pages taken in its own step, so that what fails names it.
    auto edit = std::make_shared<PdfReaderEdit>();
    qint64 total = 0;
    QStringList warnings;
    struct Taken {
      qint64 pages = 0;
      QList<qint64> unreadable;
    };
    for (qsizetype i = 0; i < inputs.size(); ++i) {
      const PdfMergeInput input = inputs.at(i);
      pdfOperationsLog().d(QStringLiteral("处理文件: ") + input.path);
      auto append = [edit, input] {
        const PdfPages pages = edit->open(input.path);
        const QString name = QFileInfo(input.path).fileName();
        const QList<int> indices = PdfService::resolvePageIndices(input.ranges, pages.leaves);
        if (indices.isEmpty()) {
          throw pdf_engine::PdfArgumentError(name + QStringLiteral(" 没有有效的页面范围"));
        }
        Taken taken;
        QList<PdfPageTake> takes;
        for (const int index : indices) {
          if (pages.isReadable(index + 1)) {
            takes.append({.pageNumber = index + 1});
          } else {
            taken.unreadable.append(index + 1);
          }
        }
        if (takes.isEmpty()) {
          throw pdf_engine::PdfUnreadablePagesError(name + QLatin1Char(' ') + pdf_edit::unreadablePagesText(taken.unreadable));
        }
        edit->take(takes);
        taken.pages = takes.size();
        return taken;
      };
      const Taken taken = co_await core::async::runOnWorker(append);
      total += taken.pages;
      if (!taken.unreadable.isEmpty()) {
        warnings.append(QFileInfo(input.path).fileName() + QLatin1Char(' ') + pdf_edit::unreadablePagesText(taken.unreadable));
      }
      if (onProgress) {
        onProgress(i + 1, inputs.size());
      }
    }
    // Written by the reader beside the output, read back and moved into place.
    auto write = [edit, outputPath, total] { return edit->write(outputPath, total); };
    const pdf_edit::PdfWritten written = co_await core::async::runOnWorker(write);
    co_await closedOnWorker(std::move(edit));
    pdfOperationsLog().i(QStringLiteral("合并完成: ") + QString::number(total) + QStringLiteral(" 页, ") +
                         QString::number(written.bytes) + QStringLiteral(" 字节"));
    co_return PdfResult::ok(total, written.path, std::nullopt, written.bytes, warnings);
  } catch (...) {
    const auto error = std::current_exception();
    pdfOperationsLog().e(QStringLiteral("合并 PDF 失败"), core::log::LogError::of(error), true);
    co_return PdfResult::fail(QStringLiteral("合并 PDF 失败: ") + pdf_engine::errorText(error), PdfProblem::of(error));
  }
}

QCoro::Task<PdfResult> PdfService::split(QString inputPath, PdfSplitMode mode, PdfProgressCallback onProgress,
                                         QString outputFolder, qint64 pagesPerFile,
                                         std::optional<QList<PageRange>> ranges) {
  pdfOperationsLog().i(QStringLiteral("开始拆分 PDF: ") + inputPath + QStringLiteral(" -> ") + outputFolder +
                       QStringLiteral(" (模式: ") + pdfSplitModeName(mode) + QStringLiteral(")"));
  QStringList written;
  QStringList warnings;
  // A part that could not be written for a cause of the output (its folder, the disk, the name):
  // the parts after it would fail alike, so the split stops there.
  std::optional<PdfProblem> stoppedBy;
  try {
    // One edit in the PDF reader for the count and every part: the source is opened once, not once
    // per part. Its steps run one after another, so the edit is never used from two threads at once.
    auto edit = std::make_shared<PdfReaderEdit>();
    auto open = [edit, inputPath] { return edit->open(inputPath); };
    const PdfPages pages = co_await core::async::runOnWorker(open);
    pdfOperationsLog().d(QStringLiteral("PDF 文件大小: ") + QString::number(pages.size) + QStringLiteral(" 字节"));
    const int count = int(pages.leaves);
    pdfOperationsLog().d(QStringLiteral("PDF 总页数: ") + QString::number(count));
    if (count == 0) {
      co_return PdfResult::fail(QStringLiteral("PDF 文件没有页面"), PdfProblem{.kind = PdfProblem::Kind::noPages, .path = inputPath});
    }
    if (pages.readable() == 0) {
      co_return PdfResult::fail(QStringLiteral("拆分 PDF 失败: ") + pdf_edit::unreadablePagesText(pages.unreadable),
                                PdfProblem{.kind = PdfProblem::Kind::damaged, .path = inputPath});
    }
    if (mode == PdfSplitMode::byPageCount && pagesPerFile < 1) {
      co_return PdfResult::fail(QStringLiteral("每份页数必须大于 0"));
    }
    auto makeFolder = [outputFolder] {
      errno = 0;
      if (!QDir().mkpath(outputFolder)) {
        throw core::file::LocalFileError(core::file::localFailureCause(errno, core::file::FileAccess::write), outputFolder,
                                         QStringLiteral("cannot create ") + outputFolder);
      }
    };
    co_await core::async::runOnWorker(makeFolder);
    pdfOperationsLog().d(QStringLiteral("输出目录已创建: ") + outputFolder);
    if (mode == PdfSplitMode::byRange && (!ranges || ranges->isEmpty())) {
      co_return PdfResult::fail(QStringLiteral("未指定页面范围"));
    }
    // Planned off the Qt thread too: a long document has many parts.
    auto plan = [inputPath, outputFolder, mode, count, pagesPerFile, ranges] {
      const QString base = baseNameOf(inputPath);
      const QDir folder(outputFolder);
      return mode == PdfSplitMode::everyPage     ? everyPageParts(folder, base, count)
             : mode == PdfSplitMode::byPageCount ? pageCountParts(folder, base, count, pagesPerFile)
                                                 : rangeParts(folder, base, count, *ranges);
    };
    const QList<SplitPart> parts = co_await core::async::runOnWorker(plan);
    // Written a trip of parts at a time; each part is then logged, counted and reported in order.
    for (qsizetype next = 0; next < parts.size() && !stoppedBy;) {
      auto trip = [edit, pages, mode, parts, next] { return writeSplitParts(*edit, pages, mode, parts, next); };
      const QList<PartOutcome> outcomes = co_await core::async::runOnWorker(trip);
      for (const PartOutcome& outcome : outcomes) {
        const SplitPart& part = parts.at(next++);
        startPart(mode, count, part, warnings);
        if (outcome.error) {
          failPart(mode, part, outcome.error, warnings);
          stoppedBy = outputFailure(outcome.error);
          if (stoppedBy) {
            break;
          }
        } else {
          finishPart(mode, part, outcome.written, written, warnings);
        }
        if (onProgress) {
          onProgress(part.done, part.total);
        }
      }
    }
    co_await closedOnWorker(std::move(edit));
  } catch (...) {
    const auto error = std::current_exception();
    pdfOperationsLog().e(QStringLiteral("拆分 PDF 失败"), core::log::LogError::of(error), true);
    co_return PdfResult::fail(QStringLiteral("拆分 PDF 失败: ") + pdf_engine::errorText(error), PdfProblem::of(error));
  }
  if (!written.isEmpty()) {
    pdfOperationsLog().i(QStringLiteral("拆分完成，生成 ") + QString::number(written.size()) + QStringLiteral(" 个文件，警告 ") +
                         QString::number(warnings.size()) + QStringLiteral(" 条"));
    PdfResult partial = PdfResult::ok(written.size(), std::nullopt, written, std::nullopt, warnings);
    partial.problem = stoppedBy;
    co_return partial;
  }
  QString text = QStringLiteral("没有成功拆分任何页面");
  if (!warnings.isEmpty()) {
    text += QStringLiteral("：") + warnings.mid(0, 3).join(QStringLiteral("；"));
  }
  co_return PdfResult::fail(text, stoppedBy);
}

QCoro::Task<PdfResult> PdfService::extractPages(QString inputPath, QString outputPath, QList<qint64> pageNumbers) {
  pdfOperationsLog().i(QStringLiteral("提取页面: ") + inputPath + QStringLiteral(" -> ") + outputPath +
                       QStringLiteral(", 页码: ") + bracketedList(pageNumbers));
  try {
    auto edit = std::make_shared<PdfReaderEdit>();
    auto open = [edit, inputPath] { return edit->open(inputPath); };
    const PdfPages pages = co_await core::async::runOnWorker(open);
    const qint64 count = pages.leaves;
    pdfOperationsLog().d(QStringLiteral("源文件总页数: ") + QString::number(count));
    QList<int> kept;
    QList<qint64> invalid;
    QList<qint64> unreadable;
    for (const qint64 n : pageNumbers) {
      if (n >= 1 && n <= count) {
        if (pages.isReadable(n)) {
          kept.append(static_cast<int>(n - 1));
        } else {
          unreadable.append(n);
        }
      } else {
        invalid.append(n);
        pdfOperationsLog().w(QStringLiteral("页码 ") + QString::number(n) + QStringLiteral(" 超出范围 (1-") +
                             QString::number(count) + QStringLiteral(")"));
      }
    }
    if (kept.isEmpty()) {
      co_return PdfResult::fail(unreadable.isEmpty() ? QStringLiteral("没有有效的页码可提取")
                                                     : QStringLiteral("没有有效的页码可提取：") + pdf_edit::unreadablePagesText(unreadable));
    }
    debugLine([&] { return rangeStartLine(kept, outputPath); });
    auto build = [edit, pages, kept, outputPath] { return writePageRange(*edit, pages, kept, outputPath); };
    const PartWritten built = co_await core::async::runOnWorker(build);
    co_await closedOnWorker(std::move(edit));
    debugLine([&] { return rangeSavedLine(built, kept.size()); });
    QString summary = QStringLiteral("成功提取 ") + QString::number(built.valid) + QStringLiteral(" 页");
    if (!invalid.isEmpty()) {
      summary += QStringLiteral("，忽略了 ") + QString::number(invalid.size()) + QStringLiteral(" 个无效页码");
    }
    QStringList warnings;
    if (!invalid.isEmpty()) {
      warnings.append(QStringLiteral("忽略无效页码：") + joinedNumbers(invalid));
    }
    if (!unreadable.isEmpty()) {
      warnings.append(pdf_edit::unreadablePagesText(unreadable));
    }
    pdfOperationsLog().i(QStringLiteral("提取完成: ") + summary);
    co_return PdfResult::ok(built.valid, built.path, std::nullopt, built.bytes, warnings);
  } catch (...) {
    const auto error = std::current_exception();
    pdfOperationsLog().e(QStringLiteral("提取页面失败"), core::log::LogError::of(error), true);
    co_return PdfResult::fail(QStringLiteral("提取页面失败: ") + pdf_engine::errorText(error), PdfProblem::of(error));
  }
}

QCoro::Task<PdfResult> PdfService::rotatePages(int angle, QString inputPath, QString outputPath) {
  try {
    if (angle % 90 != 0) throw pdf_engine::PdfArgumentError(QStringLiteral("旋转角度必须是 90 的倍数：%1").arg(angle));
    auto edit = std::make_shared<PdfReaderEdit>();
    auto rotate = [edit, angle, inputPath, outputPath] {
      const PdfPages pages = edit->open(inputPath);
      if (pages.leaves == 0) throw pdf_engine::PdfPlainError(QStringLiteral("PDF 文件没有页面"));
      // Every page turns, or none: a page that is no page is named with the count, and nothing is written.
      if (!pages.unreadable.isEmpty()) throw pdf_engine::PdfPagesLostError(pages.readable(), pages.leaves, pages.unreadable);
      QList<PdfPageTake> takes;
      takes.reserve(pages.leaves);
      for (qint64 n = 1; n <= pages.leaves; ++n) takes.append({.pageNumber = n, .degrees = angle});
      edit->take(takes);
      return edit->write(outputPath, pages.leaves);
    };
    const pdf_edit::PdfWritten written = co_await core::async::runOnWorker(rotate);
    co_await closedOnWorker(std::move(edit));
    co_return PdfResult::ok(written.pages, written.path, std::nullopt, written.bytes);
  } catch (...) {
    const auto error = std::current_exception();
    pdfOperationsLog().e(QStringLiteral("旋转页面失败"), core::log::LogError::of(error), true);
    co_return PdfResult::fail(QStringLiteral("旋转页面失败: ") + pdf_engine::errorText(error), PdfProblem::of(error));
  }
}

QCoro::Task<PdfResult> PdfService::imagesToPdf(bool fitToPage, QStringList imagePaths, QString outputPath,
                                               PdfImagePageSize pageSize) {
  try {
    const PdfPageSizePoints page = pdfImagePageSizePoints(pageSize);
    // Every image in first, then written straight into the output file.
    auto build = [imagePaths, page, fitToPage, outputPath] {
      pdf_engine::ImagesPdfDocument document(imagePaths, page, fitToPage);
      qint64 size = 0;
      const QString path = core::file::SafeOutputFile::writeWith(
          outputPath, [&](QIODevice& device) { document.write(deviceSink(device, size)); });
      return Written{path, size};
    };
    const Written written = co_await core::async::runOnWorker(build);
    co_return PdfResult::ok(imagePaths.size(), written.path, std::nullopt, written.bytes);
  } catch (...) {
    const auto error = std::current_exception();
    pdfOperationsLog().e(QStringLiteral("图片转 PDF 失败"), core::log::LogError::of(error), true);
    co_return PdfResult::fail(QStringLiteral("图片转 PDF 失败: ") + pdf_engine::errorText(error), PdfProblem::of(error));
  }
}

}  // namespace features::document_tools
