#include "features/tools/document/services/pdf_render.h"

#include "core/file/local_failure.h"
#include "core/file/outside_file.h"
#include "core/file/picture_cap.h"
#include "core/reader/outside_reader.h"
#include "core/reader/pdf_wire.h"

#include <QBuffer>
#include <QImageWriter>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>

namespace features::document_tools::pdf_render {

namespace {

using core::reader::Frame;
using core::reader::FrameType;
using core::reader::FrameWait;
using core::reader::PayloadReader;
using core::reader::PayloadWriter;
using core::reader::ReaderRefused;
using core::reader::ReadRefusal;
using pdf_engine::PdfPlainError;
namespace pdf_wire = core::reader::pdf_wire;

// Readers a document may take down before its remaining pages are given up: a file of many pages
// that each pass the reader's bounds would otherwise start one reader a page.
constexpr int kMostLostReaders = 3;

// A read's one deadline: the PDF reader's budget from now, and the caller's stop.
FrameWait within(std::chrono::milliseconds budget, const std::atomic<bool>* stop) {
  return {.deadline = std::chrono::steady_clock::now() + budget, .stop = stop};
}

std::chrono::milliseconds readBudget() { return core::reader::ReaderPool::shared().settings().pdf.budget; }

// A page's failure, its word under the key a page shows it by.
PdfPageError refusalError(const ReaderRefused& refused) {
  switch (refused.refusal()) {
    case ReadRefusal::tooBig:
      return {"document_tools.pdf_problem.reader_memory", QStringLiteral("超出读取进程的内存上限")};
    case ReadRefusal::ended:
      return {"document_tools.pdf_problem.reader_timeout", QStringLiteral("读取超时")};
    case ReadRefusal::died:
      return {"document_tools.page_word.reader_died", QStringLiteral("读取中断")};
    case ReadRefusal::busy:
      return {"document_tools.pdf_problem.reader_busy", QStringLiteral("读取进程一直繁忙，请稍后重试")};
    case ReadRefusal::broke:
      return {"document_tools.pdf_problem.reader_broke", QStringLiteral("读取进程的回答无效")};
    case ReadRefusal::unavailable:
      break;
  }
  return {"document_tools.pdf_problem.reader_unavailable", QStringLiteral("无法启动读取进程")};
}

QString refusalText(const ReaderRefused& refused) { return refusalError(refused).word(); }

PdfPageError pageFailureError(pdf_wire::PageFailure failure) {
  switch (failure) {
    case pdf_wire::PageFailure::outOfRange:
      return {"document_tools.page_word.out_of_range", QStringLiteral("页码超出范围")};
    case pdf_wire::PageFailure::invalidSize:
      return {"document_tools.page_word.invalid_size", QStringLiteral("页面尺寸无效")};
    case pdf_wire::PageFailure::tooLarge:
      return {"document_tools.page_word.too_large", QStringLiteral("页面尺寸过大，无法渲染")};
    case pdf_wire::PageFailure::nothing:
      break;
    case pdf_wire::PageFailure::cutShort:
      return {"document_tools.page_word.changed", QStringLiteral("文件在读取时被改动")};
    case pdf_wire::PageFailure::notAPage:
      return {"document_tools.page_word.not_a_page", QStringLiteral("此页无法读取")};
  }
  return {"document_tools.page_word.not_rendered", QStringLiteral("页面无法渲染")};
}

// The word of a failure to open the document again for a page.
QString reopenWord(const std::exception_ptr& error) {
  const QString text = pdf_engine::errorText(error);
  static const QString engine = QStringLiteral("Exception: ");
  return text.startsWith(engine) ? text.mid(engine.size()) : text;
}

}  // namespace

// The file the opener judged; App never reads it: the reader does, through its descriptor.
struct PdfPages::Opened final {
  std::shared_ptr<const core::file::OutsideFile> file;
};

// The document open in one reader, its pages asked for one at a time.
class RenderSession final {
 public:
  // Raises as PdfPages does.
  RenderSession(const core::file::OutsideFile& file, const std::atomic<bool>* stop) : stop_(stop) {
    const QString& path = file.path();
    try {
      PayloadWriter request;
      request.i64(file.size());
      const auto budget = readBudget();
      session_ = core::reader::ReaderPool::shared().open(core::reader::ReaderKind::pdf, FrameType::pdfOpen, request.data(),
                                                          core::reader::ReadWait{.stop = stop, .budget = budget},
                                                          file.descriptor());
      const Frame frame = session_->next(within(budget, stop));
      if (frame.descriptor >= 0) ::close(frame.descriptor);
      PayloadReader in(frame.payload);
      switch (frame.header.type) {
        case FrameType::pdfOpened:
          pages_ = pdf_wire::readOpened(in);
          break;
        case FrameType::pdfRefused:
          session_->finish(frame);
          refused(pdf_wire::readRefusal(in), path);
        default:
          throw core::reader::ProtocolError("an answer that is not a document's");
      }
    } catch (const ReaderRefused& refused) {
      throw PdfPlainError(QStringLiteral("无法打开 PDF 文件 %1：%2").arg(path, refusalText(refused)));
    } catch (const core::reader::ProtocolError&) {
      throw PdfPlainError(QStringLiteral("无法打开 PDF 文件 %1：%2").arg(path, QStringLiteral("读取进程的回答无效")));
    }
    // The reader read what the opener judged: a file that moved meanwhile is no document to show.
    file.requireUnchanged();
  }
  RenderSession(const RenderSession&) = delete;
  RenderSession& operator=(const RenderSession&) = delete;
  // The document closed as the protocol says, so that its reader serves again; one that broke the
  // protocol, or does not answer in time, goes with the session.
  ~RenderSession() {
    try {
      if (!over()) {
        session_->send(FrameType::pdfClose, {});
        const Frame last = session_->next(within(std::min(readBudget(), std::chrono::milliseconds(5000)), stop_));
        if (last.descriptor >= 0) ::close(last.descriptor);
        if (last.header.type == FrameType::pdfClosed) session_->finish(last);
      }
    } catch (...) {
      // Its reader ends with the session.
    }
  }

  [[nodiscard]] int pages() const { return pages_; }
  // The reader can take no more pages (it ended, or broke the protocol).
  [[nodiscard]] bool over() const { return broken_ || changed_ || session_->over(); }
  // The reader found the file shorter than the opener judged.
  [[nodiscard]] bool changed() const { return changed_; }

  // Raises PdfPageError; the session is over when its reader went.
  QImage render(int page, int width, int mostRows) {
    const pdf_wire::PageAsk ask{.index = page - 1, .width = width, .maxPixels = core::file::kMaxPicturePixels, .mostRows = mostRows};
    Frame frame;
    try {
      PayloadWriter request;
      pdf_wire::writePageAsk(request, ask);
      const FrameWait wait = within(readBudget(), stop_);
      session_->send(FrameType::pdfPage, request.data());
      frame = session_->next(wait);
    } catch (const ReaderRefused& refused) {
      throw refusalError(refused);
    }
    struct Closing {
      int descriptor;
      ~Closing() {
        if (descriptor >= 0) ::close(descriptor);
      }
    } closing{frame.descriptor};
    try {
      PayloadReader in(frame.payload);
      switch (frame.header.type) {
        case FrameType::pdfPageRendered:
          return mapped(pdf_wire::readPagePixels(in, ask), frame.descriptor);
        case FrameType::pdfPageFailed: {
          const pdf_wire::PageFailure failure = pdf_wire::readPageFailure(in);
          // The reader ended with it: the file is not what the opener judged any more.
          if (failure == pdf_wire::PageFailure::cutShort) changed_ = true;
          throw pageFailureError(failure);
        }
        case FrameType::pdfRefused:
          // The reader ran out of its memory on the page and ended.
          session_->finish(frame);
          throw PdfPageError("document_tools.pdf_problem.reader_memory", QStringLiteral("超出读取进程的内存上限"));
        default:
          break;
      }
      throw core::reader::ProtocolError("an answer that is not a page's");
    } catch (const core::reader::ProtocolError& error) {
      broken_ = true;
      session_->broke(QString::fromUtf8(error.what()));
      throw PdfPageError("document_tools.pdf_problem.reader_broke", QStringLiteral("读取进程的回答无效"));
    }
  }

 private:
  [[noreturn]] static void refused(const pdf_wire::PdfRefusal& refusal, const QString& path) {
    using Cause = pdf_wire::PdfRefusalCause;
    switch (refusal.cause) {
      case Cause::renderer:
        break;
      case Cause::pastMemory:
        throw PdfPlainError(QStringLiteral("无法打开 PDF 文件 %1：%2").arg(path, QStringLiteral("超出读取进程的内存上限")));
      case Cause::cutShort:
        throw core::file::LocalFileError(core::file::LocalFailureCause::changedDuringRead, path,
                                         QStringLiteral("shrank while the reader read it: ") + path);
      case Cause::damaged:
        throw pdf_engine::PdfDocumentError(pdf_engine::PdfDocumentError::Kind::damaged, path);
      case Cause::tooManyPages:
        throw PdfPlainError(QStringLiteral("无法打开 PDF 文件 %1：%2").arg(path, QStringLiteral("页面数超过上限")));
    }
    throw PdfPlainError(QStringLiteral("无法打开 PDF 文件 %1 (错误 %2)").arg(path, QString::number(refusal.rendererError)));
  }

  // The rows in the memory file the reader sealed, mapped for reading only, copied out.
  static QImage mapped(const pdf_wire::PagePixels& pixels, int descriptor) {
    struct stat facts {};
    const int seals = descriptor < 0 ? -1 : ::fcntl(descriptor, F_GET_SEALS);
    constexpr int kSealed = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;
    if (seals < 0 || (seals & kSealed) != kSealed || ::fstat(descriptor, &facts) != 0 || facts.st_size < pixels.length) {
      throw core::reader::ProtocolError("a page without its sealed memory");
    }
    void* base = ::mmap(nullptr, size_t(pixels.length), PROT_READ, MAP_SHARED, descriptor, 0);
    if (base == MAP_FAILED) throw PdfPageError("document_tools.page_word.not_mapped", QStringLiteral("无法映射页面"));
    struct Unmap {
      void* base;
      size_t length;
      ~Unmap() { ::munmap(base, length); }
    } unmap{base, size_t(pixels.length)};
    const QImage page(static_cast<const uchar*>(base) + pixels.offset, pixels.width, pixels.height,
                      qsizetype(pixels.bytesPerLine), QImage::Format_RGB32);
    QImage copy = page.copy();
    if (copy.isNull()) throw PdfPageError("document_tools.page_word.out_of_memory", QStringLiteral("超出内存上限，无法显示页面"));
    return copy;
  }

  std::unique_ptr<core::reader::ReaderSession> session_;
  const std::atomic<bool>* stop_;
  int pages_ = 0;
  bool broken_ = false;
  bool changed_ = false;
};

PdfPages::PdfPages(const QString& path, const std::atomic<bool>* stop)
    : opened_(std::make_unique<Opened>(Opened{core::file::OutsideFile::open(path, core::file::kAnyFileSize)})), stop_(stop) {
  session_ = std::make_unique<RenderSession>(*opened_->file, stop_);
  count_ = session_->pages();
}

PdfPages::~PdfPages() = default;

QImage PdfPages::render(int page, int width, int mostRows) {
  if (page < 1 || page > count_) throw pageFailureError(pdf_wire::PageFailure::outOfRange);
  // A file that moved under its reader is no document to show any more: no page is asked again.
  if (changed_ || opened_->file->changed()) {
    changed_ = true;
    session_.reset();
    throw pageFailureError(pdf_wire::PageFailure::cutShort);
  }
  // A reader that went with a page leaves the next ones to another.
  if (!session_ || session_->over()) {
    session_.reset();
    if (lost_ >= kMostLostReaders) throw PdfPageError("document_tools.page_word.readers_lost", QStringLiteral("读取进程多次中断，其余页面未渲染"));
    try {
      session_ = std::make_unique<RenderSession>(*opened_->file, stop_);
    } catch (const core::file::LocalFileError& error) {
      if (error.cause() != core::file::LocalFailureCause::changedDuringRead) throw PdfPageError(reopenWord(std::current_exception()));
      changed_ = true;
      throw pageFailureError(pdf_wire::PageFailure::cutShort);
    } catch (...) {
      ++lost_;
      throw PdfPageError(reopenWord(std::current_exception()));
    }
  }
  try {
    return session_->render(page, width, mostRows);
  } catch (const PdfPageError&) {
    if (session_->changed()) {
      changed_ = true;
    } else if (session_->over()) {
      ++lost_;
    }
    throw;
  }
}

void renderAllPages(const QString& path, int width, const pdf_engine::RenderEvents& events, QList<QByteArray>& out) {
  PdfPages pages(path);
  const int count = pages.count();
  if (events.opened) events.opened(count);
  out.reserve(count);
  for (int page = 1; page <= count; ++page) {
    QByteArray png;
    try {
      const QImage image = pages.render(page, width);
      QBuffer buffer(&png);
      buffer.open(QIODevice::WriteOnly);
      if (!QImageWriter(&buffer, "PNG").write(image)) throw PdfPageError(QStringLiteral("PNG 编码失败"));
    } catch (...) {
      png.clear();
      if (events.pageFailed) events.pageFailed(page, std::current_exception());
    }
    out.append(png);
    if (events.progress) events.progress(page, count);
  }
}

}  // namespace features::document_tools::pdf_render
