#include "features/tools/document/services/pdf_render.h"

#include "core/file/local_failure.h"
#include "core/file/picture_cap.h"
#include "core/reader/outside_reader.h"
#include "core/reader/pdf_wire.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>

namespace features::document_tools::pdf_render {

namespace {

using core::reader::Frame;
using core::reader::FrameType;
using core::reader::PayloadReader;
using core::reader::PayloadWriter;
using core::reader::ReaderRefused;
using core::reader::ReadRefusal;
using pdf_engine::PdfPlainError;
using pdf_engine::RenderEvents;
namespace pdf_wire = core::reader::pdf_wire;

// Far more than any page a renderer draws in earnest takes: a reader past it is ended.
constexpr std::chrono::seconds kOpenBudget{30};
constexpr std::chrono::seconds kPageBudget{30};

core::reader::FrameWait within(std::chrono::seconds budget) { return {.deadline = std::chrono::steady_clock::now() + budget}; }

QString refusalText(const ReaderRefused& refused) {
  switch (refused.refusal()) {
    case ReadRefusal::tooBig:
      return QStringLiteral("超出读取进程的内存上限");
    case ReadRefusal::ended:
      return QStringLiteral("读取超时");
    case ReadRefusal::died:
      return QStringLiteral("读取中断");
    case ReadRefusal::busy:
      return QStringLiteral("读取进程一直繁忙，请稍后重试");
    case ReadRefusal::broke:
      return QStringLiteral("读取进程的回答无效");
    case ReadRefusal::unavailable:
      break;
  }
  return QStringLiteral("无法启动读取进程");
}

// The file App opened for the reader; it is never read here.
class DocumentFile final {
 public:
  explicit DocumentFile(const QString& path) : file_(path) {
    if (auto problem = core::file::localInputProblem(path)) throw *problem;
    errno = 0;
    if (!file_.open(QIODevice::ReadOnly)) {
      throw core::file::LocalFileError(core::file::localFailureCause(errno, core::file::FileAccess::read), path,
                                       QStringLiteral("cannot read ") + path + QStringLiteral(": ") + file_.errorString());
    }
  }
  [[nodiscard]] int descriptor() const { return file_.handle(); }
  [[nodiscard]] qint64 size() const { return file_.size(); }

 private:
  QFile file_;
};

// The document open in one reader, its pages asked for one at a time.
class RenderSession final {
 public:
  // Raises PdfPlainError when the document does not open.
  RenderSession(const QString& path, const DocumentFile& file) {
    try {
      PayloadWriter request;
      request.i64(file.size());
      session_ = core::reader::ReaderPool::shared().open(core::reader::ReaderKind::pdf, FrameType::pdfOpen, request.data(),
                                                          core::reader::ReadWait{.budget = kOpenBudget}, file.descriptor());
      const Frame frame = session_->next(within(kOpenBudget));
      if (frame.descriptor >= 0) ::close(frame.descriptor);
      PayloadReader in(frame.payload);
      switch (frame.header.type) {
        case FrameType::pdfOpened:
          pages_ = pdf_wire::readOpened(in);
          return;
        case FrameType::pdfRefused: {
          session_->finish(frame);
          const pdf_wire::PdfRefusal refusal = pdf_wire::readRefusal(in);
          throw PdfPlainError(QStringLiteral("无法打开 PDF 文件 %1 (错误 %2)").arg(path, QString::number(refusal.rendererError)));
        }
        default:
          throw core::reader::ProtocolError("an answer that is not a document's");
      }
    } catch (const ReaderRefused& refused) {
      throw PdfPlainError(QStringLiteral("无法打开 PDF 文件 %1：%2").arg(path, refusalText(refused)));
    } catch (const core::reader::ProtocolError&) {
      throw PdfPlainError(QStringLiteral("无法打开 PDF 文件 %1：%2").arg(path, QStringLiteral("读取进程的回答无效")));
    }
  }
  RenderSession(const RenderSession&) = delete;
  RenderSession& operator=(const RenderSession&) = delete;
  // The document closed as the protocol says, so that its reader serves again; one that broke the
  // protocol, or does not answer in time, goes with the session.
  ~RenderSession() {
    try {
      if (!broken_ && !session_->over()) {
        session_->send(FrameType::pdfClose, {});
        const Frame last = session_->next(within(std::chrono::seconds(5)));
        if (last.descriptor >= 0) ::close(last.descriptor);
        if (last.header.type == FrameType::pdfClosed) session_->finish(last);
      }
    } catch (...) {
      // Its reader ends with the session.
    }
  }

  [[nodiscard]] int pages() const { return pages_; }
  // The reader can take no more pages (it ended, or broke the protocol).
  [[nodiscard]] bool over() const { return broken_ || session_->over(); }

  // The page's PNG; none for a page the renderer drew nothing of, or past the end (events told).
  // Raises PdfPlainError for a page that failed; the session is over when its reader went.
  std::optional<QByteArray> render(int page, int width, const RenderEvents& events) {
    const pdf_wire::PageAsk ask{.index = page - 1, .width = width, .maxPixels = core::file::kMaxPicturePixels};
    Frame frame;
    try {
      PayloadWriter request;
      pdf_wire::writePageAsk(request, ask);
      session_->send(FrameType::pdfPage, request.data());
      frame = session_->next(within(kPageBudget));
    } catch (const ReaderRefused& refused) {
      throw PdfPlainError(refusalText(refused));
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
          return encoded(pdf_wire::readPagePixels(in, ask), frame.descriptor);
        case FrameType::pdfPageFailed:
          switch (pdf_wire::readPageFailure(in)) {
            case pdf_wire::PageFailure::outOfRange:
              if (events.outOfRange) events.outOfRange(page, pages_);
              return std::nullopt;
            case pdf_wire::PageFailure::invalidSize:
              throw PdfPlainError(QStringLiteral("页面尺寸无效"));
            case pdf_wire::PageFailure::tooLarge:
              throw PdfPlainError(QStringLiteral("页面尺寸过大，无法渲染"));
            case pdf_wire::PageFailure::nothing:
              return std::nullopt;
          }
          break;
        case FrameType::pdfRefused:
          // The reader ran out of its memory on the page and ended.
          session_->finish(frame);
          throw PdfPlainError(QStringLiteral("超出读取进程的内存上限"));
        default:
          break;
      }
      throw core::reader::ProtocolError("an answer that is not a page's");
    } catch (const core::reader::ProtocolError&) {
      broken_ = true;
      throw PdfPlainError(QStringLiteral("读取进程的回答无效"));
    }
  }

 private:
  // The rows in the memory file the reader sealed, mapped for reading only, as a PNG.
  static QByteArray encoded(const pdf_wire::PagePixels& pixels, int descriptor) {
    struct stat facts {};
    const int seals = descriptor < 0 ? -1 : ::fcntl(descriptor, F_GET_SEALS);
    constexpr int kSealed = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;
    if (seals < 0 || (seals & kSealed) != kSealed || ::fstat(descriptor, &facts) != 0 || facts.st_size < pixels.length) {
      throw core::reader::ProtocolError("a page without its sealed memory");
    }
    void* base = ::mmap(nullptr, size_t(pixels.length), PROT_READ, MAP_SHARED, descriptor, 0);
    if (base == MAP_FAILED) throw PdfPlainError(QStringLiteral("无法映射页面"));
    struct Unmap {
      void* base;
      size_t length;
      ~Unmap() { ::munmap(base, length); }
    } unmap{base, size_t(pixels.length)};
    const QImage page(static_cast<const uchar*>(base) + pixels.offset, pixels.width, pixels.height,
                      qsizetype(pixels.bytesPerLine), QImage::Format_RGB32);
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (!QImageWriter(&out, "PNG").write(page)) throw PdfPlainError(QStringLiteral("PNG 编码失败"));
    return png;
  }

  std::unique_ptr<core::reader::ReaderSession> session_;
  int pages_ = 0;
  bool broken_ = false;
};

}  // namespace

void renderAllPages(const QString& path, int width, const RenderEvents& events, QList<QByteArray>& out) {
  // Readers a document may take down before its remaining pages are given up: a file of many pages
  // that each pass the reader's bounds would otherwise start one reader a page.
  constexpr int kMostLostReaders = 3;
  const DocumentFile file(path);
  auto session = std::make_unique<RenderSession>(path, file);
  const int count = session->pages();
  if (events.opened) events.opened(count);
  out.reserve(count);
  int lost = 0;
  std::exception_ptr givenUp;
  for (int page = 1; page <= count; ++page) {
    std::optional<QByteArray> png;
    try {
      if (givenUp) std::rethrow_exception(givenUp);
      // A reader that went with a page leaves the next ones to another.
      if (session->over()) {
        session.reset();
        if (++lost >= kMostLostReaders) {
          givenUp = std::make_exception_ptr(PdfPlainError(QStringLiteral("读取进程多次中断，其余页面未渲染")));
          std::rethrow_exception(givenUp);
        }
        try {
          session = std::make_unique<RenderSession>(path, file);
        } catch (...) {
          givenUp = std::current_exception();
          throw;
        }
      }
      png = session->render(page, width, events);
    } catch (...) {
      if (events.pageFailed) events.pageFailed(page, std::current_exception());
    }
    out.append(png.value_or(QByteArray()));
    if (events.progress) events.progress(page, count);
  }
}

}  // namespace features::document_tools::pdf_render
