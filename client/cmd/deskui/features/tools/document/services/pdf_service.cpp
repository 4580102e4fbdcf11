/*
 * Turns page-range text into page indices, and reads or renders PDFs in coroutines that hand the
 * blocking work to a worker and resume to build the answer. PageRange::parse keeps items in typed
 * order with their bounds as written; sorting, clipping and removing repeats are left to
 * resolvePageIndices. getInfo turns a thrown error into a failed PdfResult holding a message and,
 * for known exception types, a PdfProblem. renderAllPages has no such channel: it returns the
 * images it got and only logs what went wrong.
 */
#include "features/tools/document/services/pdf_service.h"

#include "core/async/worker.h"
#include "core/file/safe_output_file.h"
#include "core/log/log.h"
#include "core/utils/text_rules.h"
#include "features/tools/document/services/pdf_edit.h"
#include "features/tools/document/services/pdf_engine.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <memory>

namespace features::document_tools {

namespace {

const core::log::TaggedLogger& pdfServiceLog() {
  static const core::log::TaggedLogger logger(QStringLiteral("PdfService"));
  return logger;
}

// An integer as a page-range item writes it: decimal digits with an optional leading "+".
std::optional<qint64> pageRangeInteger(const QString& text) {
  const QString t = core::utils::trimmed(text);
  QStringView digits(t);
  if (digits.startsWith(QLatin1Char('+'))) {
    digits = digits.mid(1);
  }
  if (digits.isEmpty()) {
    return std::nullopt;
  }
  // Checked by hand because toLongLong takes a sign of its own: with one "+" already removed,
  // "++4" would otherwise pass as 4. Only ASCII digits count.
  for (const QChar c : digits) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
      return std::nullopt;
    }
  }
  // Digits alone can still overflow: "99999999999999999999" does not fit a qint64, so it gives
  // nullopt rather than a wrapped number.
  bool ok = false;
  const qint64 value = digits.toLongLong(&ok);
  return ok ? std::optional<qint64>(value) : std::nullopt;
}

}  // namespace

PdfResult PdfResult::ok(qint64 pageCount, std::optional<QString> outputPath, std::optional<QStringList> outputFiles,
                        std::optional<qint64> fileSize, QStringList warnings) {
  PdfResult r;
  r.success = true;
  r.pageCount = pageCount;
  r.outputPath = std::move(outputPath);
  r.outputFiles = std::move(outputFiles);
  r.fileSize = fileSize;
  r.warnings = std::move(warnings);
  return r;
}

// Leaves success at its default. problem may be empty, in which case error is the caller's only
// description of the failure.
PdfResult PdfResult::fail(QString error, std::optional<PdfProblem> problem) {
  PdfResult r;
  r.error = std::move(error);
  r.problem = std::move(problem);
  return r;
}

// Rethrows the stored exception to recover its type. A null pointer is answered first, since
// rethrowing one is undefined behaviour.
std::optional<PdfProblem> PdfProblem::of(const std::exception_ptr& error) {
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const pdf_engine::PdfDocumentError& e) {
    return PdfProblem{.kind = e.kind() == pdf_engine::PdfDocumentError::Kind::encrypted ? Kind::encrypted : Kind::damaged,
                      .path = e.path()};
  } catch (const core::file::LocalFileError& e) {
    return PdfProblem{.kind = Kind::local, .path = e.path(), .cause = e.cause()};
  } catch (const pdf_engine::PdfReaderRefusedError& e) {
    // The refusal kind crosses between two enums by its number, so their enumerators must keep
    // matching values.
    return PdfProblem{.kind = Kind::readerRefused, .path = e.path(), .readerRefusal = PdfReaderRefusal(int(e.kind()))};
  } catch (...) {
    // An unrecognised type is no failure here: the caller simply gets no structured problem.
    return std::nullopt;
  }
}

// Items that do not parse are dropped silently, so "a,3-" gives an empty list, the same as empty
// text. resolvePageIndices reads an empty list as every page, so a caller that must tell the two
// apart has to look at the text itself.
QList<PageRange> PageRange::parse(const QString& text) {
  QList<PageRange> out;
  for (const QString& raw : text.split(QLatin1Char(','))) {
    const QString item = core::utils::trimmed(raw);
    if (item.isEmpty()) {
      continue;
    }
    if (!item.contains(QLatin1Char('-'))) {
      if (const auto n = pageRangeInteger(item)) {
        out.append({*n, *n});
      }
      continue;
    }
    const QStringList parts = item.split(QLatin1Char('-'));
    // "1-2-3" splits into three parts and is dropped here. "3-" and "-3" do make two parts, but
    // the empty one fails as an integer below.
    if (parts.size() != 2) {
      continue;
    }
    const auto a = pageRangeInteger(parts.at(0));
    const auto b = pageRangeInteger(parts.at(1));
    if (a && b) {
      // Bounds stay unordered and unclipped: "5-3" is stored as {5, 3}, and "0" above as {0, 0}.
      out.append({*a, *b});
    }
  }
  return out;
}

QString pdfSplitModeName(PdfSplitMode mode) {
  switch (mode) {
    case PdfSplitMode::everyPage:
      return QStringLiteral("PdfSplitMode.everyPage");
    case PdfSplitMode::byPageCount:
      return QStringLiteral("PdfSplitMode.byPageCount");
    case PdfSplitMode::byRange:
      return QStringLiteral("PdfSplitMode.byRange");
  }
  return {};
}

PdfPageSizePoints pdfImagePageSizePoints(PdfImagePageSize size) {
  // PDF points per millimetre, at 72 points to an inch of 25.4 mm: A4's 210 × 297 mm becomes about
  // 595.28 × 841.89 points. Letter is given directly, 8.5 × 72 = 612 by 11 × 72 = 792.
  constexpr double mm = 72.0 / 25.4;
  switch (size) {
    case PdfImagePageSize::a4:
      return {210 * mm, 297 * mm};
    case PdfImagePageSize::letter:
      return {612, 792};
    case PdfImagePageSize::a3:
      return {297 * mm, 420 * mm};
    case PdfImagePageSize::a5:
      return {148 * mm, 210 * mm};
  }
  // Reached only by a value outside the enum, which is treated as A4.
  return {210 * mm, 297 * mm};
}

PdfService& PdfService::instance() {
  static PdfService service;
  return service;
}

// Marks the named pages in a table, then reads it from the start, which sorts and removes repeats
// in one pass. With 5 pages, {5, 3} and {1, 1} mark pages 3 to 5 and 1, giving 0, 2, 3, 4. Indices
// are narrowed to int, so pageCount must fit one.
QList<int> PdfService::resolvePageIndices(const QList<PageRange>& ranges, qint64 pageCount) {
  QList<int> out;
  if (pageCount < 1) {
    return out;
  }
  if (ranges.isEmpty()) {
    out.reserve(static_cast<qsizetype>(pageCount));
    for (qint64 i = 0; i < pageCount; ++i) {
      out.append(static_cast<int>(i));
    }
    return out;
  }
  std::vector<bool> taken(static_cast<size_t>(pageCount), false);
  for (const auto& r : ranges) {
    // Clipping comes before the loop, so {1, 9000000000000000000} on 3 pages takes 3 steps and no
    // index leaves the table. A range wholly outside ends with lo above hi and marks nothing: {0,
    // 0} gives 1 and 0, and {7, 8} on 5 pages gives 7 and 5.
    const qint64 lo = std::max<qint64>(std::min(r.start, r.end), 1);
    const qint64 hi = std::min<qint64>(std::max(r.start, r.end), pageCount);
    for (qint64 p = lo; p <= hi; ++p) {
      taken[static_cast<size_t>(p - 1)] = true;
    }
  }
  for (qint64 i = 0; i < pageCount; ++i) {
    if (taken[static_cast<size_t>(i)]) {
      out.append(static_cast<int>(i));
    }
  }
  return out;
}

QCoro::Task<PdfResult> PdfService::getInfo(QString path) {
  pdfServiceLog().d(QStringLiteral("getInfo: ") + path);
  try {
    // Judged in the PDF reader: the count is of the pages the page tree really holds, and those it
    // holds as no page are named by their leaf's number, as every tool and preview numbers pages.
    auto judge = [path] { return pdf_edit::PdfReaderEdit().open(path); };
    const pdf_edit::PdfPages pages = co_await core::async::runOnWorker(judge);
    pdfServiceLog().d(QStringLiteral("PDF 页数: ") + QString::number(pages.readable()));
    QStringList warnings;
    if (!pages.unreadable.isEmpty()) warnings.append(pdf_edit::unreadablePagesText(pages.unreadable));
    // Unreadable pages do not fail the call: pageCount leaves them out, while the warning and
    // unreadablePages report them.
    PdfResult info = PdfResult::ok(pages.readable(), std::nullopt, std::nullopt, pages.size, warnings);
    info.unreadablePages = pages.unreadable;
    co_return info;
  } catch (...) {
    const auto error = std::current_exception();
    pdfServiceLog().e(QStringLiteral("读取 PDF 失败"), core::log::LogError::of(error), true);
    co_return PdfResult::fail(QStringLiteral("读取 PDF 失败: ") + pdf_engine::errorText(error), PdfProblem::of(error));
  }
}

QCoro::Task<QList<QByteArray>> PdfService::renderAllPages(QString path, PdfProgressCallback onProgress, int width) {
  pdfServiceLog().d(QStringLiteral("renderAllPages: ") + path + QStringLiteral(", width=") + QString::number(width));
  // The worker's events come back to the Qt thread in order through this object.
  auto relay = std::make_unique<QObject>();
  // Callbacks are queued to the thread relay was created on, so this coroutine must start on the
  // Qt thread.
  QObject* context = relay.get();
  auto post = [context](std::function<void()> f) {
    QMetaObject::invokeMethod(context, std::move(f), Qt::QueuedConnection);
  };
  pdf_engine::RenderEvents events;
  events.opened = [post](int count) {
    post([count] { pdfServiceLog().d(QStringLiteral("开始渲染 ") + QString::number(count) + QStringLiteral(" 页")); });
  };
  events.outOfRange = [post](int page, int count) {
    post([page, count] {
      pdfServiceLog().w(QStringLiteral("页码超出范围: ") + QString::number(page) + QStringLiteral(" (总页数: ") +
                        QString::number(count) + QStringLiteral(")"));
    });
  };
  events.pageFailed = [post](int page, const std::exception_ptr& error) {
    post([page, error] {
      pdfServiceLog().e(QStringLiteral("渲染页面 ") + QString::number(page) + QStringLiteral(" 失败"),
                        core::log::LogError::of(error), true);
    });
  };
  events.progress = [post, onProgress](int page, int count) {
    // Calling an empty std::function throws, so a caller that passes no callback gets nothing
    // queued.
    if (onProgress) {
      post([onProgress, page, count] { onProgress(page, count); });
    }
  };
  // Carries the error beside the images, so pages rendered before a failure survive it; an
  // exception leaving the worker's function would discard them.
  struct Outcome {
    QList<QByteArray> images;
    std::exception_ptr error;
  };
  auto render = [path, width, events] {
    Outcome out;
    try {
      pdf_engine::renderAllPages(path, width, events, out.images);
    } catch (...) {
      out.error = std::current_exception();
    }
    return out;
  };
  Outcome outcome = co_await core::async::runOnWorker(render);
  // Delivers what is still queued while relay lives. Destroying a QObject drops its pending
  // events, so without this the last progress calls and log lines could be lost; it also puts them
  // before the caller's continuation.
  QCoreApplication::sendPostedEvents(context);
  if (outcome.error) {
    pdfServiceLog().e(QStringLiteral("渲染所有页面失败"), core::log::LogError::of(outcome.error), true);
  }
  // An empty entry stands for a page that failed, so the list's size alone does not show success:
  // five pages with one failed are logged as 4/5.
  const auto kept = std::count_if(outcome.images.cbegin(), outcome.images.cend(), [](const QByteArray& b) { return !b.isEmpty(); });
  if (!outcome.error) {
    pdfServiceLog().d(QStringLiteral("渲染完成，成功 ") + QString::number(kept) + QStringLiteral("/") +
                      QString::number(outcome.images.size()) + QStringLiteral(" 页"));
  }
  co_return outcome.images;
}

}  // namespace features::document_tools
