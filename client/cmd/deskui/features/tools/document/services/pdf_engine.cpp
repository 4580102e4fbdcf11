#include "features/tools/document/services/pdf_engine.h"

#include "core/feedback/local_failure_text.h"
#include "core/file/local_failure.h"
#include "core/file/picture_cap.h"
#include "core/file/picture_data.h"
#include "core/file/picture_reader.h"
#include "core/file/picture_row_reader.h"
#include "core/modules/module_loader.h"
#include "features/tools/document/services/pdf_module_abi.h"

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

// Loaded by the first step that needs qpdf or Qt PDF, on the worker that runs it.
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
core::file::PictureCheck checkedPdfImage(const QByteArray& bytes, const QString& path) {
  const core::file::PictureCheck check = core::file::checkPicture(bytes, {.formats = kPdfImageFormats});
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

// A PNG's rows straight into the page's samples as the reader decodes them, never held decoded
// whole: 8-bit RGB (grey as grey) and a soft mask when it has transparency. False when libpng
// refuses the data.
bool pngInto(qpdf_backend::ImagePage& page, const QByteArray& bytes, const QString& path) {
  bool tooLarge = false;
  const core::file::PictureRowsOpened opened = core::file::openPictureRows(
      bytes, {.format = "png", .layout = core::file::PngRowLayout::rgb, .keepGrey = true, .admit = [&](QSize size) {
                tooLarge = !pdfImageFits(size);
                return !tooLarge;
              }});
  if (tooLarge || opened.refusal == core::file::PictureRowsRefusal::overMemory ||
      opened.refusal == core::file::PictureRowsRefusal::tooLarge) {
    refuseOversizedImage(path);
  }
  if (opened.refusal == core::file::PictureRowsRefusal::interrupted) readInterrupted(path);
  if (!opened.rows) return false;
  const core::file::PictureRowsFacts& facts = opened.rows->facts();
  const size_t width = size_t(facts.size.width());
  const size_t height = size_t(facts.size.height());
  const size_t channels = facts.grey ? 1 : 3;
  page.data.assign(width * height * channels, '\0');
  if (facts.alpha) page.alpha.assign(width * height, '\0');
  page.width = facts.size.width();
  page.height = facts.size.height();
  page.colourSpace = facts.grey ? "/DeviceGray" : "/DeviceRGB";
  // The rgb layout with alpha comes as RGBA and is split here.
  const bool split = facts.alpha && !facts.grey;
  std::vector<uchar> row(size_t(facts.rowBytes));
  bool read = true;
  for (size_t y = 0; y < height && read; ++y) {
    if (!split) {
      read = opened.rows->readRows(reinterpret_cast<uchar*>(page.data.data()) + y * width * channels, 0, 1);
      continue;
    }
    read = opened.rows->readRows(row.data(), 0, 1);
    if (!read) break;
    auto* samples = reinterpret_cast<uchar*>(page.data.data()) + y * width * 3;
    auto* alphas = reinterpret_cast<uchar*>(page.alpha.data()) + y * width;
    for (size_t x = 0; x < width; ++x) {
      std::memcpy(samples + x * 3, &row[x * 4], 3);
      alphas[x] = row[x * 4 + 3];
    }
  }
  if (opened.rows->failure() == core::file::PictureRowsRefusal::tooLarge) refuseOversizedImage(path);
  if (opened.rows->failure() == core::file::PictureRowsRefusal::interrupted) readInterrupted(path);
  if (!read) {
    page.data.clear();
    page.alpha.clear();
    return false;
  }
  page.dct = false;
  return true;
}

// Pixels as the one reader decodes them (EXIF orientation applied): 8-bit RGB and a soft mask
// when the image has transparency. The check passed: the decode admits the size its library reads.
void decodeInto(qpdf_backend::ImagePage& page, const QByteArray& bytes, const QByteArray& format, const QString& path) {
  core::file::PictureRead decoded = core::file::readPicture(bytes, format, {.admit = pdfImageFits, .autoTransform = true});
  if ((!decoded.admitted && decoded.canvas.isValid()) || decoded.memory.refused()) refuseOversizedImage(path);
  if (decoded.interrupted) readInterrupted(path);
  QImage image = std::move(decoded.image);
  if (image.isNull()) {
    undecodable(path, QStringLiteral("the picture's data does not decode"));
  }
  if (image.hasAlphaChannel()) {
    const QImage mask = image.convertToFormat(QImage::Format_Alpha8);
    page.alpha.reserve(static_cast<size_t>(mask.width()) * static_cast<size_t>(mask.height()));
    for (int y = 0; y < mask.height(); ++y) {
      page.alpha.append(reinterpret_cast<const char*>(mask.constScanLine(y)), static_cast<size_t>(mask.width()));
    }
  }
  // Moved, so a large picture is not held twice over while it is copied out.
  const QImage rgb = std::move(image).convertToFormat(QImage::Format_RGB888);
  page.width = rgb.width();
  page.height = rgb.height();
  page.colourSpace = "/DeviceRGB";
  page.dct = false;
  page.data.reserve(static_cast<size_t>(rgb.width()) * static_cast<size_t>(rgb.height()) * 3);
  for (int y = 0; y < rgb.height(); ++y) {
    page.data.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), static_cast<size_t>(rgb.width()) * 3);
  }
}

// Whether every scan of a checked JPEG decodes, read at an eighth of its size: the same
// entropy-coded data as a whole decode, without the pixels a large picture would need.
// One whose decode would pass the memory bound (a JPEG of many scans near the cap) is too large.
bool jpegDecodes(const QByteArray& bytes, QSize size, const QString& path) {
  const core::file::PictureRead read = core::file::readPicture(
      bytes, "jpeg", {.admit = pdfImageFits, .fitInside = (size / 8).expandedTo(QSize(1, 1)), .keepGrey = true});
  if (read.memory.refused()) refuseOversizedImage(path);
  if (read.interrupted) readInterrupted(path);
  return !read.image.isNull();
}

// A cut JPEG would be embedded as it is and show a grey block where its rows are missing.
qpdf_backend::ImagePage imagePage(const QByteArray& bytes, const QString& path) {
  core::file::requireWholePicture(bytes, path);
  const core::file::PictureCheck check = checkedPdfImage(bytes, path);
  qpdf_backend::ImagePage page;
  if (check.format == "jpeg") {
    std::optional<core::file::JpegFrame> frame;
    try {
      frame = core::file::readJpegFrame(bytes);
    } catch (const core::file::PictureReadInterrupted&) {
      readInterrupted(path);
    }
    const bool plain = frame && frame->precision == 8 && (frame->components == 1 || frame->components == 3) &&
                       frame->orientation == 1 && frame->size == check.canvas;
    if (plain) {
      // Decoding once proves the data is a readable image before it is embedded unchanged.
      if (!jpegDecodes(bytes, frame->size, path)) {
        undecodable(path, QStringLiteral("the JPEG data does not decode"));
      }
      page.data = stdBytes(bytes);
      page.width = frame->size.width();
      page.height = frame->size.height();
      page.colourSpace = frame->components == 1 ? "/DeviceGray" : "/DeviceRGB";
      page.dct = true;
      return page;
    }
  }
  if (check.format == "png" && pngInto(page, bytes, path)) {
    return page;
  }
  decodeInto(page, bytes, check.format, path);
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
    const QByteArray bytes = core::file::readWholePicture(path);
    const core::file::CheckedPicture thumbnail = core::file::decodeCheckedPicture(
        bytes, {.limits = {.formats = kPdfImageFormats},
                .fitInside = QSize(side, side),
                .fit = Qt::KeepAspectRatioByExpanding,
                .autoTransform = true});
    if (thumbnail.check.refusal == core::file::PictureRefusal::interrupted) readInterrupted(path);
    if (thumbnail.check.refusal == core::file::PictureRefusal::tooLarge) {
      return {{}, PdfProblem{.kind = PdfProblem::Kind::local,
                             .path = path,
                             .cause = core::file::LocalFailureCause::tooLarge,
                             .pictureSize = thumbnail.check.canvas}};
    }
    if (thumbnail.image.isNull()) {
      undecodable(path, QStringLiteral("not a PNG or JPEG picture that decodes"));
    }
    return {thumbnail.image, std::nullopt};
  } catch (const core::file::LocalFileError& e) {
    return {{}, PdfProblem{.kind = PdfProblem::Kind::local, .path = path, .cause = e.cause()}};
  }
}

ImagesPdfDocument::ImagesPdfDocument(const QStringList& paths, PdfPageSizePoints size, bool fitToPage) {
  for (const QString& path : paths) {
    qpdf_backend::ImagePage page = imagePage(readWholeFile(path), path);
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
  pdfModule().renderAllPages(path, width, events, out);
}

}  // namespace features::document_tools::pdf_engine
