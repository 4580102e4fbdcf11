/*
 * Turns a path or encoded bytes into a checked header, a decoded picture or a preview, with each
 * failure raised as an error that names the file. A read passes through the same gates in order:
 * open the file, detect the format, read the header, check that the data is whole, compare the
 * canvas with the pixel cap, and only then decode. The two preview loaders at the outer edge catch
 * what the inner steps throw, one giving a null image and the other storing the exception. The
 * memory checks stand apart and probe a picture's rows without reading them.
 */
#include "features/tools/image/services/image_service_support.h"

#include "core/file/local_failure.h"
#include "core/file/outside_file.h"
#include "core/file/picture_data.h"
#include "core/file/picture_reader.h"
#include "core/file/picture_row_reader.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <QFileInfo>

#include <algorithm>

namespace features::image_tools {

namespace {

using core::file::LocalFailureCause;
using core::file::LocalFileError;

// The completeness check, its reader's end told as an interrupted read, never as damage.
bool supportDataIsWhole(const core::file::PictureSource& source, const QByteArray& format, const QString& path) {
  try {
    return core::file::pictureDataIsWhole(source, format);
  } catch (const core::file::PictureReadInterrupted&) {
    throw ImageReadInterruptedError(path);
  }
}

// The header as the format's own library reads it; ImageUnreadableError when it reads none or the
// bytes are of no format the caller takes.
ImageHeader supportHeaderOf(const core::file::PictureSource& source, const QString& path, const QByteArrayList& formats) {
  const QByteArray format = detectImageFormat(source, formats);
  if (format.isEmpty()) {
    // A picture App reads, of a format this tool does not take, is named by its format.
    const QByteArray named = core::file::pictureFormatOf(source);
    // Only a whole picture of another format is named by that format. A cut one falls through to
    // the plain unreadable error, which supportHeaderOrCut then turns into ImageIncompleteError.
    if (!named.isEmpty() && supportDataIsWhole(source, named, path)) throw ImageFormatNotTakenError(path, named);
    throw ImageUnreadableError(path);
  }
  std::optional<core::file::PictureHeader> read;
  try {
    read = core::file::readPictureHeader(source, format);
  } catch (const core::file::PictureReadInterrupted&) {
    throw ImageReadInterruptedError(path);
  }
  if (!read) throw ImageUnreadableError(path);
  ImageHeader header;
  header.format = format;
  header.size = read->canvas;
  header.canvas = read->canvas;
  // At least one frame is reported even when the library counts none, so animated() stays false
  // for such a picture.
  header.frameCount = std::max(1, read->frames);
  header.bitsPerChannel = read->bitsPerChannel;
  header.channels = read->channels;
  header.alpha = read->alpha;
  return header;
}

}  // namespace

bool imageInputExists(const QString& path) {
  // A link stands there even when it leads nowhere: the opener names it a broken link.
  return !path.isEmpty() && (QFileInfo::exists(path) || QFileInfo(path).isSymLink());
}

QByteArray readImageFile(const QString& path) { return core::file::readOutsideFile(path, core::file::kMaxPictureFileBytes); }

core::file::PictureSource openImageFile(const QString& path) { return core::file::PictureSource::openFile(path); }

QString inputMissingMessage(const QString& path) { return QString::fromUtf8(kInputMissingPrefix) + path; }

void writeImageOutput(QIODevice& file, const QByteArray& bytes) {
  if (bytes.isEmpty()) return;
  // Cleared first, so that a short write which sets no errno is not explained by a value left from
  // an earlier call.
  errno = 0;
  if (file.write(bytes) != bytes.size()) {
    // A device that is no QFile, a QBuffer for example, has no file name to give: the error then
    // carries an empty path.
    const auto* opened = qobject_cast<QFile*>(&file);
    const QString path = opened != nullptr ? opened->fileName() : QString();
    throw core::file::fileWriteError(core::file::writeFailureCause(path, errno), path, QStringLiteral("short write ") + path);
  }
}

namespace {

ImageHeader supportHeaderOrCut(const core::file::PictureSource& source, const QString& path,
                               const QByteArrayList& formats) {
  try {
    return supportHeaderOf(source, path, formats);
  } catch (const ImageUnreadableError&) {
    // A header cut off (a TIFF's directory often comes last) is a picture cut short, not damage.
    const QByteArray format = core::file::pictureFormatOf(source);
    if (!format.isEmpty() && !supportDataIsWhole(source, format, path)) {
      throw ImageIncompleteError(path);
    }
    // Rethrown as it was caught, so a more specific kind, such as ImageFormatNotTakenError for a
    // whole TIFF, reaches the caller unchanged.
    throw;
  }
}

}  // namespace

// Success here says nothing about the pixel data: completeness is looked at only when the header
// fails to read. The overload below checks it in every case.
ImageHeader readImageHeader(const QString& path, const QByteArrayList& formats) {
  return supportHeaderOrCut(openImageFile(path), path, formats);
}

ImageHeader readImageHeader(const core::file::PictureSource& source, const QString& path, const QByteArrayList& formats) {
  ImageHeader header = supportHeaderOrCut(source, path, formats);
  if (!supportDataIsWhole(source, header.format, path)) {
    throw ImageIncompleteError(path);
  }
  return header;
}

namespace {

// The decode functions see only the source, so their errors are given the path here. The cap is
// compared before decode is called: a header of 60000 × 60000 ends in ImageTooLargeError with no
// pixels allocated.
QImage supportDecodeWithin(const core::file::PictureSource& source, const QString& path,
                           QImage (*decode)(const core::file::PictureSource&)) {
  const ImageHeader header = readImageHeader(source, path);
  if (header.tooLarge()) {
    throw ImageTooLargeError(path, header.canvas, kMaxImagePixels);
  }
  QImage image;
  try {
    image = decode(source);
  } catch (const ImageTooLargeError& e) {
    throw e.naming(path);
  } catch (const core::file::PictureReadInterrupted&) {
    throw ImageReadInterruptedError(path);
  }
  if (image.isNull()) {
    throw ImageUnreadableError(path);
  }
  return image;
}

}  // namespace

QImage decodeStoredImageBytes(const core::file::PictureSource& source, const QString& path) {
  return supportDecodeWithin(source, path, &decodeImageAsStored);
}

QImage decodeLumaImageBytes(const core::file::PictureSource& source, const QString& path) {
  return supportDecodeWithin(source, path, &decodeImageLuma);
}

QImage decodeImageBytes(const core::file::PictureSource& source, const QString& path) {
  return supportDecodeWithin(source, path, &decodeImage);
}

QImage decodeImageFile(const QString& path) { return decodeImageBytes(openImageFile(path), path); }

// Keeps the same order as supportDecodeWithin, but cannot go through it: the thumbnail decoder
// also needs maxSide and the formats, which that function pointer has no place for.
QImage decodeCheckedThumbnail(const QString& path, int maxSide, const QByteArrayList& formats) {
  const core::file::PictureSource source = openImageFile(path);
  const ImageHeader header = readImageHeader(source, path, formats);
  if (header.tooLarge()) {
    throw ImageTooLargeError(path, header.canvas, kMaxImagePixels);
  }
  QImage image;
  try {
    image = decodeImageThumbnail(source, maxSide, formats);
  } catch (const ImageTooLargeError& e) {
    throw e.naming(path);
  } catch (const core::file::PictureReadInterrupted&) {
    throw ImageReadInterruptedError(path);
  }
  if (image.isNull()) {
    throw ImageUnreadableError(path);
  }
  return image;
}

QImage loadCheckedThumbnail(const QString& path, int maxSide, const QByteArrayList& formats) {
  try {
    return decodeCheckedThumbnail(path, maxSide, formats);
  } catch (...) {
    // A thumbnail only: the tile shows its placeholder, the run reports the file's failure.
    return {};
  }
}

// A refusal for any other reason gives an empty need, so the caller goes on and the decode itself
// reports what is wrong.
core::file::PictureMemoryNeed pictureRowsMemoryNeed(const core::file::PictureSource& source, const QByteArray& format) {
  const core::file::PictureRowsOpened probed = core::file::openPictureRows(source, {.format = format, .probe = true});
  return !probed.rows && probed.refusal == core::file::PictureRowsRefusal::overMemory ? probed.memory
                                                                                      : core::file::PictureMemoryNeed{};
}

// The sum grows picture by picture and is tested after each one, so the order of the list decides
// which picture the error names. An empty list passes without a test, whatever besideBytes is.
void admitConcurrentPictures(const std::vector<ConcurrentPicture>& pictures, qint64 besideBytes) {
  qint64 held = 0;
  for (const ConcurrentPicture& picture : pictures) {
    const core::file::PictureRowsOpened probed =
        core::file::openPictureRows(picture.source, {.format = picture.format, .probe = true});
    // This picture is over the bound by itself, so its own need is reported and not the running
    // sum.
    if (!probed.rows && probed.refusal == core::file::PictureRowsRefusal::overMemory) {
      throw ImageTooLargeError(picture.path, picture.size, probed.memory);
    }
    // Four bytes a pixel, widened before multiplying: 60000 × 60000 × 4 is 14.4 billion, past what
    // an int holds. Without a row reader the picture counts as whole in its reader; with
    // wholeInApp the same amount is added again for App's copy. A 4000 × 3000 picture is then 48
    // MB once, or 96 MB for both.
    const qint64 whole = qint64(picture.size.width()) * picture.size.height() * 4;
    held += probed.rows ? probed.rows->facts().heldBytes : whole;
    if (picture.wholeInApp) held += whole;
    const core::file::PictureMemoryNeed need = core::file::pictureMemoryNeed(besideBytes, held);
    if (need.refused()) throw ImageTooLargeError(picture.path, picture.size, need);
  }
}

// Does not throw for a bad picture: problem holds the exception, and header stays filled when the
// failure came after it was read. A PNG cut in its pixel data thus gives its size, a null preview
// and an ImageIncompleteError from decodeCheckedThumbnail.
CheckedPreview loadCheckedPreview(const QString& path, int maxSide, const QByteArrayList& formats) {
  CheckedPreview out;
  try {
    // The header alone first, so that a picture cut short after it still names its size.
    out.header = readImageHeader(path, formats);
    const core::file::PictureSource source = openImageFile(path);
    if (out.header->tooLarge()) {
      throw ImageTooLargeError(path, out.header->size, kMaxImagePixels);
    }
    // Refused now, before the run, when the run's read would be refused for its memory.
    if (const core::file::PictureMemoryNeed need = pictureRowsMemoryNeed(source, out.header->format); need.refused()) {
      throw ImageTooLargeError(path, out.header->size, need);
    }
    out.preview = decodeCheckedThumbnail(path, maxSide, formats);
  } catch (...) {
    out.problem = std::current_exception();
  }
  return out;
}

}  // namespace features::image_tools
