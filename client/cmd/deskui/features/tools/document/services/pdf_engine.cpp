#include "features/tools/document/services/pdf_engine.h"

#include "core/feedback/local_failure_text.h"
#include "core/file/local_failure.h"
#include "core/file/picture_cap.h"
#include "core/file/picture_data.h"
#include "core/file/picture_source.h"
#include "core/file/picture_reader.h"
#include "core/file/picture_row_reader.h"
#include "core/reader/outside_reader.h"
#include "features/tools/document/services/pdf_edit.h"
#include "features/tools/document/services/pdf_image_document.h"
#include "features/tools/document/services/pdf_render.h"

#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <numeric>

namespace features::document_tools::pdf_engine {

namespace {

PdfImageInspection inspectedImage(const QString& path, int side);

// Not an image this engine reads, whatever its extension says.
[[noreturn]] void undecodable(const QString& path, const QString& why) {
  throw core::file::LocalFileError(core::file::LocalFailureCause::notAnExpectedFile, path,
                                   QStringLiteral("cannot decode the image ") + path + QStringLiteral(": ") + why);
}

// The formats images to PDF takes (PNG and JPEG pictures); any other bytes are no image here.
const QByteArrayList kPdfImageFormats{"png", "jpeg"};

[[noreturn]] void refuseOversizedImage(const QString& path) {
  throw core::file::LocalFileError(core::file::LocalFailureCause::tooLarge, path,
                                   QStringLiteral("image too large to embed: ") + path);
}

// The reader ended before it finished the picture: neither damaged nor too large.
[[noreturn]] void readInterrupted(const QString& path) {
  throw core::file::LocalFileError(core::file::LocalFailureCause::readInterrupted, path,
                                   QStringLiteral("the picture's reader ended first: ") + path);
}

// What the picture reader could not do, as the engine names it: a reader that ended or was ended
// is an interrupted read (another try may read it), nothing against the picture.
template <class F>
auto withReaderWords(const QString& path, F&& step) {
  try {
    return step();
  } catch (const core::file::PictureReadInterrupted&) {
    readInterrupted(path);
  } catch (const core::reader::ReaderRefused& refused) {
    if (refused.refusal() == core::reader::ReadRefusal::tooBig) refuseOversizedImage(path);
    readInterrupted(path);
  }
}

bool pdfImageFits(QSize canvas) { return core::file::pictureFits(canvas, {.formats = kPdfImageFormats}); }

// The one check, with its refusals as the engine names them.
core::file::PictureCheck checkedPdfImage(const core::file::PictureSource& source, const QString& path) {
  const core::file::PictureCheck check = core::file::checkPicture(source, {.formats = kPdfImageFormats});
  switch (check.refusal.value_or(core::file::PictureRefusal::undecodable)) {
    case core::file::PictureRefusal::notPicture:
      undecodable(path, QStringLiteral("not a PNG or JPEG picture"));
    case core::file::PictureRefusal::incomplete:
      throw core::file::LocalFileError(core::file::LocalFailureCause::pictureIncomplete, path,
                                       QStringLiteral("picture cut short: ") + path);
    case core::file::PictureRefusal::tooLarge:
      refuseOversizedImage(path);
    case core::file::PictureRefusal::interrupted:
      readInterrupted(path);
    case core::file::PictureRefusal::undecodable:
      break;
  }
  return check;
}

// The file opened again for its data as the document is written; one that is no longer the size
// it was checked at is no longer the picture checked.
core::file::PictureSource reopened(const QString& path, qint64 size) {
  core::file::PictureSource source = core::file::PictureSource::openFile(path);
  if (source.size() != size) {
    throw core::file::LocalFileError(core::file::LocalFailureCause::pictureIncomplete, path,
                                     QStringLiteral("picture changed while the document was made: ") + path);
  }
  return source;
}

// How a page's pixels are read from the reader: a PNG's 8-bit R, G, B (grey as grey) and A, or any
// other picture's QRgb rows with its orientation applied, as the one reader decodes it whole.
struct PageRows final {
  QString path;
  qint64 size = 0;
  QByteArray format;
  bool png = false;
  core::file::PictureRowsFacts facts;

  [[nodiscard]] core::file::PictureRowsAsk ask(bool probe) const {
    return {.format = format,
            .layout = png ? core::file::PngRowLayout::rgb : core::file::PngRowLayout::qrgb,
            .keepGrey = png,
            .autoTransform = !png,
            .probe = probe,
            .admit = pdfImageFits};
  }

  // Every row in turn to `row` as the reader decodes it; raises for a picture that no longer reads
  // as it was checked.
  void each(const std::function<void(const uchar* row)>& row) const {
    withReaderWords(path, [&] { eachRow(row); });
  }

 private:
  void eachRow(const std::function<void(const uchar* row)>& row) const {
    const core::file::PictureSource source = reopened(path, size);
    core::file::PictureRowsOpened opened = core::file::openPictureRows(source, ask(false));
    refused(opened);
    const core::file::PictureRowsFacts& now = opened.rows->facts();
    if (now.size != facts.size || now.grey != facts.grey || now.alpha != facts.alpha || now.rowBytes != facts.rowBytes) {
      undecodable(path, QStringLiteral("the picture's data does not decode as its header says"));
    }
    std::vector<uchar> line(size_t(facts.rowBytes));
    for (int y = 0; y < facts.size.height(); ++y) {
      if (!opened.rows->readRows(line.data(), 0, 1)) {
        if (opened.rows->failure() == core::file::PictureRowsRefusal::tooLarge) refuseOversizedImage(path);
        if (opened.rows->failure() == core::file::PictureRowsRefusal::interrupted) readInterrupted(path);
        undecodable(path, QStringLiteral("the picture's data does not decode"));
      }
      row(line.data());
    }
  }


 public:
  // The refusals of opening the rows, as the engine names them.
  void refused(const core::file::PictureRowsOpened& opened) const {
    if (opened.rows) return;
    switch (opened.refusal) {
      case core::file::PictureRowsRefusal::stopped:
      case core::file::PictureRowsRefusal::overMemory:
      case core::file::PictureRowsRefusal::tooLarge:
        refuseOversizedImage(path);
      case core::file::PictureRowsRefusal::interrupted:
        readInterrupted(path);
      case core::file::PictureRowsRefusal::declined:
      case core::file::PictureRowsRefusal::undecodable:
        break;
    }
    undecodable(path, QStringLiteral("the picture's data does not decode"));
  }
};

// The page's samples and soft mask, each read from the reader a row at a time as the document is
// written: 8-bit RGB (grey as grey) and a mask when the picture has alpha. Nothing of the picture
// is held beside a row.
void rowsInto(pdf_images::ImagePage& page, const std::shared_ptr<const PageRows>& rows) {
  const core::file::PictureRowsFacts& facts = rows->facts;
  const size_t width = size_t(facts.size.width());
  page.width = facts.size.width();
  page.height = facts.size.height();
  page.grey = facts.grey;
  page.dct = false;
  const bool qrgb = !rows->png;
  const bool alpha = facts.alpha && !facts.grey;
  page.data = [rows, width, qrgb, alpha, grey = facts.grey](const ByteSink& out) {
    std::vector<char> samples(width * (grey ? 1 : 3));
    rows->each([&](const uchar* row) {
      if (grey) {
        out(reinterpret_cast<const char*>(row), width);
        return;
      }
      for (size_t x = 0; x < width; ++x) {
        if (qrgb) {
          const QRgb p = reinterpret_cast<const QRgb*>(row)[x];
          samples[x * 3] = char(qRed(p));
          samples[x * 3 + 1] = char(qGreen(p));
          samples[x * 3 + 2] = char(qBlue(p));
        } else {
          std::memcpy(&samples[x * 3], row + x * (alpha ? 4 : 3), 3);
        }
      }
      out(samples.data(), samples.size());
    });
  };
  if (!alpha) return;
  page.alpha = [rows, width, qrgb](const ByteSink& out) {
    std::vector<char> mask(width);
    rows->each([&](const uchar* row) {
      for (size_t x = 0; x < width; ++x) {
        mask[x] = qrgb ? char(qAlpha(reinterpret_cast<const QRgb*>(row)[x])) : char(row[x * 4 + 3]);
      }
      out(mask.data(), mask.size());
    });
  };
}

// Whether every scan of a checked JPEG decodes, read at an eighth of its size: the same
// entropy-coded data as a whole decode, without the pixels a large picture would need.
// One whose decode would pass the memory bound (a JPEG of many scans near the cap) is too large.
bool jpegDecodes(const core::file::PictureSource& source, QSize size, const QString& path) {
  const core::file::PictureRead read = core::file::readPicture(
      source, "jpeg", {.admit = pdfImageFits, .fitInside = (size / 8).expandedTo(QSize(1, 1)), .keepGrey = true});
  if (read.memory.refused()) refuseOversizedImage(path);
  if (read.interrupted) readInterrupted(path);
  return !read.image.isNull();
}

// A JPEG embedded as it is: 8-bit RGB or grey, as stored (no orientation to apply), its frame the
// size its check read.
std::optional<core::file::JpegFrame> plainJpeg(const core::file::PictureSource& source, QSize canvas, const QString& path) {
  std::optional<core::file::JpegFrame> frame;
  try {
    frame = core::file::readJpegFrame(source);
  } catch (const core::file::PictureReadInterrupted&) {
    readInterrupted(path);
  }
  const bool plain = frame && frame->precision == 8 && (frame->components == 1 || frame->components == 3) &&
                     frame->orientation == 1 && frame->size == canvas;
  return plain ? frame : std::nullopt;
}

// A page of the picture at path: checked whole and within the cap now, its data read as the
// document is written. A plain JPEG is embedded as it is; any other picture as the reader decodes it.
pdf_images::ImagePage checkedImagePage(const QString& path) {
  if (auto problem = core::file::localInputProblem(path)) throw *problem;
  const core::file::PictureSource source = core::file::PictureSource::openFile(path);
  // A cut JPEG would be embedded as it is and show a grey block where its rows are missing.
  if (!core::file::pictureDataIsWhole(source)) {
    throw core::file::LocalFileError(core::file::LocalFailureCause::pictureIncomplete, path,
                                     QStringLiteral("picture cut short: ") + path);
  }
  const core::file::PictureCheck check = checkedPdfImage(source, path);
  pdf_images::ImagePage page;
  if (check.format == "jpeg") {
    const std::optional<core::file::JpegFrame> frame = plainJpeg(source, check.canvas, path);
    if (frame) {
      // Decoding once proves the data is a readable image before it is embedded unchanged.
      if (!jpegDecodes(source, frame->size, path)) {
        undecodable(path, QStringLiteral("the JPEG data does not decode"));
      }
      page.data = [path, size = source.size()](const ByteSink& out) {
        const core::file::PictureSource file = reopened(path, size);
        QByteArray piece;
        for (qint64 at = 0; at < size; at += piece.size()) {
          piece = file.read(at, std::min<qint64>(size - at, 1 << 20));
          if (piece.isEmpty()) {
            throw core::file::LocalFileError(core::file::LocalFailureCause::pictureIncomplete, path,
                                             QStringLiteral("picture cut short: ") + path);
          }
          out(piece.constData(), size_t(piece.size()));
        }
      };
      page.width = frame->size.width();
      page.height = frame->size.height();
      page.grey = frame->components == 1;
      page.dct = true;
      return page;
    }
  }
  auto rows = std::make_shared<PageRows>();
  rows->path = path;
  rows->size = source.size();
  rows->format = check.format;
  rows->png = check.format == "png";
  // Opened now without a decode, so that a picture the cap or the memory bound refuses is refused
  // before the document is written.
  const core::file::PictureRowsOpened opened = core::file::openPictureRows(source, rows->ask(true));
  rows->refused(opened);
  rows->facts = opened.rows->facts();
  rowsInto(page, rows);
  return page;
}

QString documentErrorText(PdfDocumentError::Kind kind, const QString& path) {
  const QString name = QFileInfo(path).fileName();
  return kind == PdfDocumentError::Kind::encrypted ? QStringLiteral("%1 已加密，需要先解密").arg(name)
                                                   : QStringLiteral("%1 已损坏或不是有效的 PDF 文件").arg(name);
}

QString readerRefusalText(PdfReaderRefusedError::Kind kind, const QString& path) {
  const QString name = QFileInfo(path).fileName();
  switch (kind) {
    case PdfReaderRefusedError::Kind::tooBig:
      return QStringLiteral("%1 无法读取：超出读取进程的内存上限").arg(name);
    case PdfReaderRefusedError::Kind::timedOut:
      return QStringLiteral("%1 无法读取：读取超时").arg(name);
    case PdfReaderRefusedError::Kind::busy:
      return QStringLiteral("%1 无法读取：读取进程一直繁忙，请稍后重试").arg(name);
    case PdfReaderRefusedError::Kind::broke:
      return QStringLiteral("%1 无法读取：读取进程的回答无效").arg(name);
    case PdfReaderRefusedError::Kind::unavailable:
      break;
  }
  return QStringLiteral("%1 无法读取：无法启动读取进程").arg(name);
}

pdf_images::ImagePage imagePage(const QString& path) {
  return withReaderWords(path, [&] { return checkedImagePage(path); });
}

}  // namespace

PdfDocumentError::PdfDocumentError(Kind kind, QString path)
    : std::runtime_error(documentErrorText(kind, path).toStdString()), kind_(kind), path_(std::move(path)) {}

PdfPagesLostError::PdfPagesLostError(qint64 written, qint64 expected)
    : std::runtime_error(QStringLiteral("写出的 PDF 只有 %1 页，应有 %2 页：源文件已损坏，无法完整写出")
                             .arg(written)
                             .arg(expected)
                             .toStdString()) {}

PdfPagesLostError::PdfPagesLostError(qint64 readable, qint64 pages, const QList<qint64>& unreadable)
    : std::runtime_error(QStringLiteral("PDF 只有 %1 页可以读取，应有 %2 页：%3")
                             .arg(readable)
                             .arg(pages)
                             .arg(pdf_edit::unreadablePagesText(unreadable))
                             .toStdString()) {}

PdfUnreadablePagesError::PdfUnreadablePagesError(const QString& text) : std::runtime_error(text.toStdString()) {}

PdfReaderRefusedError::PdfReaderRefusedError(Kind kind, QString path)
    : std::runtime_error(readerRefusalText(kind, path).toStdString()), kind_(kind), path_(std::move(path)) {}

PdfArgumentError::PdfArgumentError(const QString& message)
    : std::invalid_argument((QStringLiteral("Invalid argument(s): ") + message).toStdString()) {}

QString errorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const core::file::LocalFileError& e) {
    // The plain cause, not the writer's English log text.
    return core::feedback::localFailureText(std::nullopt, e);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("未知错误");
  }
}

ImagePlacement placeImage(double imageWidth, double imageHeight, PdfPageSizePoints page, bool fitToPage) {
  const double boxWidth = page.width - 2 * kImagePageMargin;
  const double boxHeight = page.height - 2 * kImagePageMargin;
  const double scale = std::min(boxWidth / std::max(imageWidth, 1.0), boxHeight / std::max(imageHeight, 1.0));
  const double width = imageWidth * scale;
  const double height = imageHeight * scale;
  ImagePlacement p{.width = width, .height = height};
  if (fitToPage) {
    p.x = kImagePageMargin + (boxWidth - width) / 2;
    p.y = kImagePageMargin + (boxHeight - height) / 2;
  } else {
    p.x = kImagePageMargin;
    p.y = page.height - kImagePageMargin - height;  // top-left of the content box
  }
  return p;
}

PdfImageInspection inspectPdfImage(const QString& path, int side) {
  try {
    return withReaderWords(path, [&] { return inspectedImage(path, side); });
  } catch (const core::file::LocalFileError& e) {
    return {{}, PdfProblem{.kind = PdfProblem::Kind::local, .path = path, .cause = e.cause()}};
  } catch (const std::bad_alloc&) {
    return {{}, PdfProblem{.kind = PdfProblem::Kind::local, .path = path, .cause = core::file::LocalFailureCause::tooLarge}};
  } catch (const std::exception&) {
    // Whatever else stopped the look is said too: the list never shows a picture without a word.
    return {{}, PdfProblem{.kind = PdfProblem::Kind::local, .path = path, .cause = core::file::LocalFailureCause::readFailed}};
  }
}

namespace {

PdfImageInspection inspectedImage(const QString& path, int side) {
  {
    if (auto problem = core::file::localInputProblem(path)) throw *problem;
    const core::file::PictureSource source = core::file::PictureSource::openFile(path);
    if (!core::file::pictureDataIsWhole(source)) {
      throw core::file::LocalFileError(core::file::LocalFailureCause::pictureIncomplete, path,
                                       QStringLiteral("picture cut short: ") + path);
    }
    const core::file::CheckedPicture thumbnail = core::file::decodeCheckedPicture(
        source, {.limits = {.formats = kPdfImageFormats},
                 .fitInside = QSize(side, side),
                 .fit = Qt::KeepAspectRatioByExpanding,
                 .autoTransform = true});
    const auto tooLarge = [&](QSize canvas) {
      return PdfImageInspection{{}, PdfProblem{.kind = PdfProblem::Kind::local,
                                               .path = path,
                                               .cause = core::file::LocalFailureCause::tooLarge,
                                               .pictureSize = canvas}};
    };
    if (thumbnail.check.refusal == core::file::PictureRefusal::interrupted) readInterrupted(path);
    if (thumbnail.check.refusal == core::file::PictureRefusal::tooLarge) return tooLarge(thumbnail.check.canvas);
    if (thumbnail.image.isNull()) {
      undecodable(path, QStringLiteral("not a PNG or JPEG picture that decodes"));
    }
    // What the run would refuse for its memory is refused now, before the run: the rows of a
    // picture it decodes opened as the run opens them, without a decode.
    const bool decoded = thumbnail.check.format != "jpeg" || !plainJpeg(source, thumbnail.check.canvas, path);
    const core::file::PictureRowsOpened rows = !decoded ? core::file::PictureRowsOpened{} : core::file::openPictureRows(
        source, {.format = thumbnail.check.format,
                 .layout = thumbnail.check.format == "png" ? core::file::PngRowLayout::rgb : core::file::PngRowLayout::qrgb,
                 .keepGrey = thumbnail.check.format == "png",
                 .autoTransform = thumbnail.check.format != "png",
                 .probe = true,
                 .admit = pdfImageFits});
    if (decoded && !rows.rows &&
        (rows.refusal == core::file::PictureRowsRefusal::overMemory || rows.refusal == core::file::PictureRowsRefusal::stopped)) {
      return tooLarge(thumbnail.check.canvas);
    }
    return {thumbnail.image, std::nullopt};
  }
}

}  // namespace

ImagesPdfDocument::ImagesPdfDocument(const QStringList& paths, PdfPageSizePoints size, bool fitToPage)
    : document_(std::make_unique<pdf_images::ImagesPdfWriter>()) {
  for (const QString& path : paths) {
    pdf_images::ImagePage page = imagePage(path);
    const ImagePlacement at = placeImage(page.width, page.height, size, fitToPage);
    page.pageWidth = size.width;
    page.pageHeight = size.height;
    page.x = at.x;
    page.y = at.y;
    page.drawWidth = at.width;
    page.drawHeight = at.height;
    document_->addPage(std::move(page));
  }
}

ImagesPdfDocument::~ImagesPdfDocument() = default;

void ImagesPdfDocument::write(const ByteSink& sink) { document_->write(sink); }

QByteArray imagesToPdf(const QStringList& paths, PdfPageSizePoints size, bool fitToPage) {
  ImagesPdfDocument document(paths, size, fitToPage);
  QByteArray bytes;
  document.write([&bytes](const char* data, size_t n) { bytes.append(data, static_cast<qsizetype>(n)); });
  return bytes;
}

void renderAllPages(const QString& path, int width, const RenderEvents& events, QList<QByteArray>& out) {
  pdf_render::renderAllPages(path, width, events, out);
}

}  // namespace features::document_tools::pdf_engine
