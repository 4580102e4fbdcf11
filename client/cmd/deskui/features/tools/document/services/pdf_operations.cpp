// The operations of PdfService that write new PDF files.

#include "core/async/worker.h"
#include "core/file/local_failure.h"
#include "core/file/safe_output_file.h"
#include "core/log/log.h"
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

QString baseNameOf(const QString& path) { return QFileInfo(path).completeBaseName(); }

// Into the open output file, counting; a short write raises as SafeOutputFile's own writes do.
pdf_engine::ByteSink deviceSink(QIODevice& device, qint64& written) {
  return [&device, &written](const char* data, size_t size) {
    errno = 0;
    if (device.write(data, static_cast<qint64>(size)) != static_cast<qint64>(size)) {
      const auto* file = qobject_cast<QFile*>(&device);
      const QString path = file ? file->fileName() : QString();
      throw core::file::LocalFileError(core::file::writeFailureCause(path, errno), path, QStringLiteral("short write ") + path);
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

}  // namespace

QCoro::Task<PdfPageRangeResult> PdfService::extractPageRange(QByteArray source, QList<int> indices, QString outputPath,
                                                             std::shared_ptr<pdf_engine::PdfEngineInstance> engine) {
  pdfOperationsLog().d(QStringLiteral("_extractPageRange: 页面索引=") + bracketedList(indices) + QStringLiteral(", 输出=") +
                       outputPath);
  struct Built {
    Written written;
    QList<qint64> failed;
    qint64 valid = 0;
  };
  // Built and written in one step of the worker.
  auto build = [source, indices, engine, outputPath] {
    const auto shared = engine ? engine : std::make_shared<pdf_engine::PdfEngineInstance>();
    pdf_engine::PdfEngineInstance& instance = *shared;
    const int count = instance.pageCount(source);
    Built out;
    QList<int> valid;
    for (const int index : indices) {
      if (index >= 0 && index < count) {
        valid.append(index);
      } else {
        out.failed.append(qint64(index) + 1);
      }
    }
    if (valid.isEmpty()) {
      throw pdf_engine::PdfPlainError(QStringLiteral("没有成功提取任何页面"));
    }
    out.valid = valid.size();
    const QByteArray bytes = instance.extractPages(source, valid);
    out.written = Written{core::file::SafeOutputFile::writeBytes(outputPath, bytes), bytes.size()};
    return out;
  };
  const Built built = co_await core::async::runOnWorker(build);
  pdfOperationsLog().d(QStringLiteral("范围保存成功: ") + QString::number(built.valid) + QStringLiteral("/") +
                       QString::number(indices.size()) + QStringLiteral(" 页, ") + QString::number(built.written.bytes) +
                       QStringLiteral(" 字节"));
  co_return PdfPageRangeResult{built.written.path, built.valid, indices.size(), built.failed};
}

QCoro::Task<QString> PdfService::extractSinglePage(QByteArray source, int index, QString outputPath,
                                                   std::shared_ptr<pdf_engine::PdfEngineInstance> engine) {
  pdfOperationsLog().d(QStringLiteral("_extractSinglePage: 页面索引=") + QString::number(index) + QStringLiteral(", 输出=") +
                       outputPath);
  // Built and written in one step of the worker.
  auto build = [source, index, engine, outputPath] {
    const auto shared = engine ? engine : std::make_shared<pdf_engine::PdfEngineInstance>();
    pdf_engine::PdfEngineInstance& instance = *shared;
    const int count = instance.pageCount(source);
    if (index < 0 || index >= count) {
      throw pdf_engine::PdfArgumentError(QStringLiteral("页面索引 %1 超出范围 (0-%2)").arg(index).arg(count - 1));
    }
    const QByteArray bytes = instance.extractPages(source, {index});
    return Written{core::file::SafeOutputFile::writeBytes(outputPath, bytes), bytes.size()};
  };
  const Written written = co_await core::async::runOnWorker(build);
  pdfOperationsLog().d(QStringLiteral("页面 ") + QString::number(index) + QStringLiteral(" 保存成功: ") +
                       QString::number(written.bytes) + QStringLiteral(" 字节"));
  co_return written.path;
}

QCoro::Task<PdfResult> PdfService::mergeInputs(QList<PdfMergeInput> inputs, PdfProgressCallback onProgress,
                                               QString outputPath) {
  pdfOperationsLog().i(QStringLiteral("开始合并 PDF: ") + QString::number(inputs.size()) + QStringLiteral(" 个文件 -> ") +
                       outputPath);
  if (inputs.isEmpty()) {
    pdfOperationsLog().w(QStringLiteral("没有要合并的文件"));
    co_return PdfResult::fail(QStringLiteral("没有要合并的文件"));
  }
  try {
    // One engine instance for the whole merge; each step uses it on the worker, one at a time. Each
    // input is read, copied into the merged document and released in its own step.
    auto instance = std::make_shared<pdf_engine::PdfEngineInstance>();
    qint64 total = 0;
    for (qsizetype i = 0; i < inputs.size(); ++i) {
      const PdfMergeInput input = inputs.at(i);
      pdfOperationsLog().d(QStringLiteral("处理文件: ") + input.path);
      auto append = [instance, input] {
        const int count = instance->openMergeInput(pdf_engine::readWholeFile(input.path), input.path);
        const QList<int> indices = PdfService::resolvePageIndices(input.ranges, count);
        if (indices.isEmpty()) {
          throw pdf_engine::PdfArgumentError(QFileInfo(input.path).fileName() + QStringLiteral(" 没有有效的页面范围"));
        }
        instance->appendMergeInput(indices, input.path);
        return qint64(indices.size());
      };
      total += co_await core::async::runOnWorker(append);
      if (onProgress) {
        onProgress(i + 1, inputs.size());
      }
    }
    // Written straight into the output file, with no copy of the whole document in memory.
    auto write = [instance, outputPath] {
      qint64 size = 0;
      const QString path = core::file::SafeOutputFile::writeWith(
          outputPath, [&](QIODevice& device) { instance->writeMerged(deviceSink(device, size)); });
      return Written{path, size};
    };
    const Written written = co_await core::async::runOnWorker(write);
    instance.reset();
    pdfOperationsLog().i(QStringLiteral("合并完成: ") + QString::number(total) + QStringLiteral(" 页, ") +
                         QString::number(written.bytes) + QStringLiteral(" 字节"));
    co_return PdfResult::ok(total, written.path, std::nullopt, written.bytes);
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
    auto read = [inputPath] { return pdf_engine::readWholeFile(inputPath); };
    const QByteArray bytes = co_await core::async::runOnWorker(read);
    pdfOperationsLog().d(QStringLiteral("PDF 文件大小: ") + QString::number(bytes.size()) + QStringLiteral(" 字节"));
    // One engine for the count and every part: the source is opened once, not once per part. Its
    // steps run one after another, so the engine is never used from two threads at once.
    const auto engine = std::make_shared<pdf_engine::PdfEngineInstance>();
    auto countPages = [engine, bytes, inputPath] { return engine->pageCount(bytes, inputPath); };
    const int count = co_await core::async::runOnWorker(countPages);
    pdfOperationsLog().d(QStringLiteral("PDF 总页数: ") + QString::number(count));
    if (count == 0) {
      co_return PdfResult::fail(QStringLiteral("PDF 文件没有页面"), PdfProblem{.kind = PdfProblem::Kind::noPages, .path = inputPath});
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
    const QString base = baseNameOf(inputPath);
    const QDir folder(outputFolder);

    if (mode == PdfSplitMode::everyPage) {
      for (int n = 1; n <= count; ++n) {
        pdfOperationsLog().d(QStringLiteral("处理第 ") + QString::number(n) + QStringLiteral("/") + QString::number(count) +
                             QStringLiteral(" 页"));
        try {
          const QString name = folder.filePath(base + QStringLiteral("_page_") + QString::number(n) + QStringLiteral(".pdf"));
          const QString path = co_await extractSinglePage(bytes, n - 1, name, engine);
          written.append(path);
          pdfOperationsLog().d(QStringLiteral("页面 ") + QString::number(n) + QStringLiteral(" 已保存: ") + path);
        } catch (...) {
          const auto error = std::current_exception();
          pdfOperationsLog().e(QStringLiteral("处理第 ") + QString::number(n) + QStringLiteral(" 页失败"),
                               core::log::LogError::of(error), true);
          warnings.append(QStringLiteral("第 ") + QString::number(n) + QStringLiteral(" 页失败：") +
                          pdf_engine::errorText(error));
          stoppedBy = outputFailure(error);
        }
        if (stoppedBy) {
          break;
        }
        if (onProgress) {
          onProgress(n, count);
        }
      }
    } else if (mode == PdfSplitMode::byPageCount) {
      const qint64 parts = count / pagesPerFile + (count % pagesPerFile != 0 ? 1 : 0);
      for (qint64 p = 1; p <= parts; ++p) {
        const qint64 first = (p - 1) * pagesPerFile + 1;
        const qint64 last = std::min<qint64>(p * pagesPerFile, count);
        pdfOperationsLog().d(QStringLiteral("处理页面范围: ") + QString::number(first) + QStringLiteral(" - ") +
                             QString::number(last));
        try {
          QList<int> indices;
          for (qint64 i = first; i <= last; ++i) {
            indices.append(static_cast<int>(i - 1));
          }
          const QString name = folder.filePath(base + QStringLiteral("_part_") + QString::number(p) + QStringLiteral(".pdf"));
          const PdfPageRangeResult result = co_await extractPageRange(bytes, indices, name, engine);
          written.append(result.path);
          if (result.hasWarnings()) {
            warnings.append(QStringLiteral("第 ") + QString::number(p) + QStringLiteral(" 份仅成功 ") +
                            QString::number(result.successCount) + QStringLiteral("/") +
                            QString::number(result.requestedCount) + QStringLiteral(" 页"));
          }
          pdfOperationsLog().d(QStringLiteral("部分 ") + QString::number(p) + QStringLiteral(" 已保存: ") + result.path);
        } catch (...) {
          const auto error = std::current_exception();
          pdfOperationsLog().e(QStringLiteral("处理部分 ") + QString::number(p) + QStringLiteral(" 失败"),
                               core::log::LogError::of(error), true);
          warnings.append(QStringLiteral("第 ") + QString::number(p) + QStringLiteral(" 份失败：") +
                          pdf_engine::errorText(error));
          stoppedBy = outputFailure(error);
        }
        if (stoppedBy) {
          break;
        }
        if (onProgress) {
          onProgress(last, count);
        }
      }
    } else {
      if (!ranges || ranges->isEmpty()) {
        co_return PdfResult::fail(QStringLiteral("未指定页面范围"));
      }
      const QList<PageRange> list = *ranges;
      for (qsizetype c = 1; c <= list.size(); ++c) {
        const qint64 s = list.at(c - 1).start;
        const qint64 e = list.at(c - 1).end;
        const QString label = QString::number(s) + QStringLiteral("-") + QString::number(e);
        pdfOperationsLog().d(QStringLiteral("处理范围 ") + QString::number(c) + QStringLiteral(": ") + label);
        try {
          const qint64 lo = std::min(s, e);
          const qint64 hi = std::max(s, e);
          // Only the part inside the document is walked; the numbers outside are two stretches.
          QList<int> indices;
          for (qint64 p = std::max<qint64>(lo, 1); p <= std::min<qint64>(hi, count); ++p) {
            indices.append(static_cast<int>(p - 1));
          }
          QStringList skipped;
          appendSkipped(skipped, lo, std::min<qint64>(hi, 0));
          appendSkipped(skipped, std::max<qint64>(lo, qint64(count) + 1), hi);
          if (!indices.isEmpty()) {
            if (!skipped.isEmpty()) {
              warnings.append(QStringLiteral("范围 ") + label + QStringLiteral(" 跳过无效页面：") +
                              skipped.join(QStringLiteral(", ")));
            }
            const QString name = folder.filePath(base + QStringLiteral("_") + label + QStringLiteral(".pdf"));
            const PdfPageRangeResult result = co_await extractPageRange(bytes, indices, name, engine);
            written.append(result.path);
            if (result.hasWarnings()) {
              warnings.append(QStringLiteral("范围 ") + label + QStringLiteral(" 仅成功 ") +
                              QString::number(result.successCount) + QStringLiteral("/") +
                              QString::number(result.requestedCount) + QStringLiteral(" 页"));
            }
            pdfOperationsLog().d(QStringLiteral("范围 ") + label + QStringLiteral(" 已保存: ") + result.path);
          } else {
            warnings.append(QStringLiteral("范围 ") + label + QStringLiteral(" 没有有效页面"));
          }
        } catch (...) {
          const auto error = std::current_exception();
          pdfOperationsLog().e(QStringLiteral("处理范围 ") + label + QStringLiteral(" 失败"), core::log::LogError::of(error),
                               true);
          warnings.append(QStringLiteral("范围 ") + label + QStringLiteral(" 失败：") + pdf_engine::errorText(error));
          stoppedBy = outputFailure(error);
        }
        if (stoppedBy) {
          break;
        }
        if (onProgress) {
          onProgress(c, list.size());
        }
      }
    }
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
    auto read = [inputPath] { return pdf_engine::readWholeFile(inputPath); };
    const QByteArray bytes = co_await core::async::runOnWorker(read);
    const int count = co_await pageCountOf(bytes, inputPath);
    pdfOperationsLog().d(QStringLiteral("源文件总页数: ") + QString::number(count));
    QList<int> kept;
    QList<qint64> invalid;
    for (const qint64 n : pageNumbers) {
      if (n >= 1 && n <= count) {
        kept.append(static_cast<int>(n - 1));
      } else {
        invalid.append(n);
        pdfOperationsLog().w(QStringLiteral("页码 ") + QString::number(n) + QStringLiteral(" 超出范围 (1-") +
                             QString::number(count) + QStringLiteral(")"));
      }
    }
    if (kept.isEmpty()) {
      co_return PdfResult::fail(QStringLiteral("没有有效的页码可提取"));
    }
    const PdfPageRangeResult range = co_await extractPageRange(bytes, kept, outputPath);
    auto sizeOf = [path = range.path] { return QFileInfo(path).size(); };
    const qint64 size = co_await core::async::runOnWorker(sizeOf);
    QString summary = QStringLiteral("成功提取 ") + QString::number(kept.size()) + QStringLiteral(" 页");
    if (!invalid.isEmpty()) {
      summary += QStringLiteral("，忽略了 ") + QString::number(invalid.size()) + QStringLiteral(" 个无效页码");
    }
    QStringList warnings;
    if (!invalid.isEmpty()) {
      warnings.append(QStringLiteral("忽略无效页码：") + joinedNumbers(invalid));
    }
    if (range.hasWarnings()) {
      warnings.append(QStringLiteral("部分页面提取失败：") + joinedNumbers(range.failedPages));
    }
    pdfOperationsLog().i(QStringLiteral("提取完成: ") + summary);
    co_return PdfResult::ok(kept.size(), range.path, std::nullopt, size, warnings);
  } catch (...) {
    const auto error = std::current_exception();
    pdfOperationsLog().e(QStringLiteral("提取页面失败"), core::log::LogError::of(error), true);
    co_return PdfResult::fail(QStringLiteral("提取页面失败: ") + pdf_engine::errorText(error), PdfProblem::of(error));
  }
}

QCoro::Task<PdfResult> PdfService::rotatePages(int angle, QString inputPath, QString outputPath) {
  try {
    auto read = [inputPath] { return pdf_engine::readWholeFile(inputPath); };
    const QByteArray bytes = co_await core::async::runOnWorker(read);
    const int count = co_await pageCountOf(bytes, inputPath);
    auto rotate = [bytes, count, angle, inputPath] {
      QMap<int, int> angles;
      for (int i = 0; i < count; ++i) {
        angles.insert(i, angle);
      }
      pdf_engine::PdfEngineInstance instance;
      return instance.rotatePages(bytes, angles, inputPath);
    };
    const QByteArray rotated = co_await core::async::runOnWorker(rotate);
    const Written written = co_await writeBytes(outputPath, rotated);
    co_return PdfResult::ok(count, written.path, std::nullopt, written.bytes);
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
