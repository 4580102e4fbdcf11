#include "features/tools/document/services/pdf_engine.h"

#include "core/feedback/local_failure_text.h"
#include "core/file/local_failure.h"
#include "core/file/picture_cap.h"
#include "core/file/picture_data.h"
#include "core/file/picture_source.h"
#include "core/file/picture_reader.h"
#include "core/file/picture_row_reader.h"
#include "core/modules/module_loader.h"
#include "features/tools/document/services/pdf_module_abi.h"
#include "features/tools/document/services/pdf_render.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <numeric>

namespace features::document_tools::pdf_engine {

namespace {

// Loaded by the first step that needs qpdf, on the worker that runs it.
const pdf_module::PdfModuleTable& pdfModule() {
  static core::modules::LazyModule<pdf_module::PdfModuleTable> module({.fileName = pdf_module::kPdfModuleFileName,
                                                                       .entryName = pdf_module::kPdfModuleEntryName,
                                                                       .title = "PDF module",
                                                                       .abiVersion = pdf_module::kPdfModuleAbiVersion});
  return module.table();
}

std::string stdBytes(const QByteArray& b) { return std::string(b.constData(), static_cast<size_t>(b.size())); }
QByteArray qtBytes(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }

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
void rowsInto(qpdf_backend::ImagePage& page, const std::shared_ptr<const PageRows>& rows) {
  const core::file::PictureRowsFacts& facts = rows->facts;
  const size_t width = size_t(facts.size.width());
  page.width = facts.size.width();
  page.height = facts.size.height();
  page.colourSpace = facts.grey ? "/DeviceGray" : "/DeviceRGB";
  page.dct = false;
  const bool qrgb = !rows->png;
  const bool alpha = facts.alpha && !facts.grey;
  page.data = [rows, width, qrgb, alpha, grey = facts.grey](const qpdf_backend::ByteSink& out) {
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
  page.alpha = [rows, width, qrgb](const qpdf_backend::ByteSink& out) {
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
qpdf_backend::ImagePage imagePage(const QString& path) {
  if (auto problem = core::file::localInputProblem(path)) throw *problem;
  const core::file::PictureSource source = core::file::PictureSource::openFile(path);
  // A cut JPEG would be embedded as it is and show a grey block where its rows are missing.
  if (!core::file::pictureDataIsWhole(source)) {
    throw core::file::LocalFileError(core::file::LocalFailureCause::pictureIncomplete, path,
                                     QStringLiteral("picture cut short: ") + path);
  }
  const core::file::PictureCheck check = checkedPdfImage(source, path);
  qpdf_backend::ImagePage page;
  if (check.format == "jpeg") {
    const std::optional<core::file::JpegFrame> frame = plainJpeg(source, check.canvas, path);
    if (frame) {
      // Decoding once proves the data is a readable image before it is embedded unchanged.
      if (!jpegDecodes(source, frame->size, path)) {
        undecodable(path, QStringLiteral("the JPEG data does not decode"));
      }
      page.data = [path, size = source.size()](const qpdf_backend::ByteSink& out) {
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
      page.colourSpace = frame->components == 1 ? "/DeviceGray" : "/DeviceRGB";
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

// qpdf's own error, as one naming the user's file.
template <class F>
auto namingTheFile(const QString& path, F&& step) {
  try {
    return step();
  } catch (const qpdf_backend::DocumentError& e) {
    throw PdfDocumentError(e.kind() == qpdf_backend::DocumentError::Kind::encrypted ? PdfDocumentError::Kind::encrypted
                                                                                  : PdfDocumentError::Kind::damaged,
                           path);
  }
}

}  // namespace

PdfDocumentError::PdfDocumentError(Kind kind, QString path)
    : std::runtime_error(documentErrorText(kind, path).toStdString()), kind_(kind), path_(std::move(path)) {}

PdfPagesLostError::PdfPagesLostError(int written, int expected)
    : std::runtime_error(QStringLiteral("写出的 PDF 只有 %1 页，应有 %2 页：源文件已损坏，无法完整写出")
                             .arg(written)
                             .arg(expected)
                             .toStdString()) {}

void requireWrittenPages(const QByteArray& written, int expected) {
  int count = 0;
  try {
    count = PdfEngineInstance().pageCount(written);
  } catch (const PdfDocumentError&) {
    // What was written does not read at all: none of its pages is there.
  }
  if (count != expected) throw PdfPagesLostError(count, expected);
}

void requireWrittenPages(const QString& writtenPath, int expected) {
  QFile file(writtenPath);
  if (!file.open(QIODevice::ReadOnly)) {
    throw core::file::LocalFileError(core::file::LocalFailureCause::readFailed, writtenPath,
                                     QStringLiteral("cannot read back ") + writtenPath);
  }
  const qint64 size = file.size();
  uchar* mapped = size > 0 ? file.map(0, size) : nullptr;
  if (mapped == nullptr) throw PdfPagesLostError(0, expected);
  // The bytes stay the file's: a raw view, read while the mapping lasts.
  requireWrittenPages(QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), size), expected);
}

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

QByteArray readWholeFile(const QString& path) {
  using core::file::FileAccess;
  using core::file::LocalFileError;
  // Missing, a folder, or a pipe or device, whose read could wait for ever: said, never opened.
  if (auto problem = core::file::localInputProblem(path)) {
    throw *problem;
  }
  QFile file(path);
  errno = 0;
  if (!file.open(QIODevice::ReadOnly)) {
    throw LocalFileError(core::file::localFailureCause(errno, FileAccess::read), path,
                         QStringLiteral("cannot read ") + path + QStringLiteral(": ") + file.errorString());
  }
  errno = 0;
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    throw LocalFileError(core::file::localFailureCause(errno, FileAccess::read), path,
                         QStringLiteral("cannot read ") + path + QStringLiteral(": ") + file.errorString());
  }
  return bytes;
}

PdfEngineInstance::PdfEngineInstance() = default;
PdfEngineInstance::~PdfEngineInstance() = default;

pdf_module::PageSession& PdfEngineInstance::session() {
  if (!session_) {
    session_ = pdfModule().openSession();
  }
  return *session_;
}

qpdf_backend::SourceBytes PdfEngineInstance::sourceBytes(const QByteArray& bytes) {
  // The same buffer, not merely the same address: raw data shares no buffer with anything. (The
  // handles are copied as data_ptr() is not const here; copies share the buffer.)
  QByteArray incoming = bytes;
  QByteArray held = lastSource_ ? *lastSource_ : QByteArray();
  const bool same = held.data_ptr().isSharedWith(incoming.data_ptr()) && held.constData() == incoming.constData() &&
                    held.size() == incoming.size();
  if (!same) {
    lastSource_ = std::make_shared<const QByteArray>(incoming.data_ptr().isMutable()
                                                         ? incoming
                                                         : QByteArray(bytes.constData(), bytes.size()));
  }
  return {lastSource_->constData(), static_cast<size_t>(lastSource_->size()), lastSource_};
}

int PdfEngineInstance::pageCount(const QByteArray& bytes, const QString& path) {
  return namingTheFile(path, [&] { return session().pageCount(sourceBytes(bytes)); });
}

QByteArray PdfEngineInstance::extractPages(const QByteArray& source, const QList<int>& indices, const QString& path) {
  return namingTheFile(path, [&] {
    QByteArray out;
    session().extractPages(sourceBytes(source), std::vector<int>(indices.cbegin(), indices.cend()),
                           [&out](const char* data, size_t size) { out.append(data, static_cast<qsizetype>(size)); });
    return out;
  });
}

QByteArray PdfEngineInstance::merge(const QList<QByteArray>& sources) {
  if (sources.isEmpty()) {
    throw std::invalid_argument("nothing to merge");
  }
  int total = 0;
  for (const QByteArray& source : sources) {
    const int count = openMergeInput(source);
    QList<int> all(count);
    std::iota(all.begin(), all.end(), 0);
    appendMergeInput(all);
    total += count;
  }
  QByteArray merged;
  writeMerged([&merged](const char* data, size_t size) { merged.append(data, static_cast<qsizetype>(size)); });
  requireWrittenPages(merged, total);
  return merged;
}

int PdfEngineInstance::openMergeInput(const QByteArray& source, const QString& path) {
  mergeInput_ = source;
  return namingTheFile(path, [&] {
    return session().openMergeInput(mergeInput_.constData(), static_cast<size_t>(mergeInput_.size()));
  });
}

void PdfEngineInstance::appendMergeInput(const QList<int>& indices, const QString& path) {
  const bool kept = namingTheFile(path, [&] {
    return session().appendMergeInput(std::vector<int>(indices.cbegin(), indices.cend()));
  });
  if (kept) {
    mergedSource_ = mergeInput_;
    mergedPath_ = path;
  }
  mergeInput_ = QByteArray();
}

void PdfEngineInstance::writeMerged(const ByteSink& sink) {
  // Only the input kept whole is still read while writing: what fails then is its damage.
  if (mergedSource_.isNull()) {
    session().writeMerged(sink);
  } else {
    namingTheFile(mergedPath_, [&] {
      session().writeMerged(sink);
      return 0;
    });
  }
  mergedSource_ = QByteArray();
  mergedPath_.clear();
}

QByteArray PdfEngineInstance::rotatePages(const QByteArray& source, const QMap<int, int>& angles, const QString& path) {
  std::vector<std::pair<int, int>> list;
  for (auto it = angles.cbegin(); it != angles.cend(); ++it) {
    list.emplace_back(it.key(), it.value());
  }
  QByteArray rotated = namingTheFile(path, [&] { return qtBytes(session().rotatePages(stdBytes(source), list)); });
  // A damaged file may read with more pages than it writes: every page counted goes out, or the
  // file is named damaged and nothing is written.
  const int counted = pageCount(source, path);
  try {
    requireWrittenPages(rotated, counted);
  } catch (const PdfPagesLostError&) {
    throw PdfDocumentError(PdfDocumentError::Kind::damaged, path);
  }
  return rotated;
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
  } catch (const core::file::LocalFileError& e) {
    return {{}, PdfProblem{.kind = PdfProblem::Kind::local, .path = path, .cause = e.cause()}};
  }
}

ImagesPdfDocument::ImagesPdfDocument(const QStringList& paths, PdfPageSizePoints size, bool fitToPage) {
  for (const QString& path : paths) {
    qpdf_backend::ImagePage page = imagePage(path);
    const ImagePlacement at = placeImage(page.width, page.height, size, fitToPage);
    page.pageWidth = size.width;
    page.pageHeight = size.height;
    page.x = at.x;
    page.y = at.y;
    page.drawWidth = at.width;
    page.drawHeight = at.height;
    // The module comes in after the first image, so an unreadable first file is named before it.
    if (!document_) {
      document_ = pdfModule().openImagesDocument();
    }
    document_->addPage(page);
  }
  if (!document_) {
    document_ = pdfModule().openImagesDocument();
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
