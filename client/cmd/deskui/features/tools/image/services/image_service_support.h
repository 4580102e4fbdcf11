#pragma once

// Steps the editing services and pages share: is there an input file, read it whole or open it
// for reading where a decode needs it, read its header, decode it within the pixel cap. Pure file
// and pixel work, safe on a worker thread (and meant for one: a decode may take seconds).

#include "core/file/picture_cap.h"
#include "core/file/picture_source.h"
#include "features/tools/image/services/image_pixels.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QString>

#include <exception>
#include <optional>
#include <vector>

namespace features::image_tools {

// "输入文件不存在: " — what every editing service answers for a missing input, before the path.
inline constexpr char kInputMissingPrefix[] = "输入文件不存在: ";

inline constexpr qint64 kMaxImagePixels = core::file::kMaxPicturePixels;

// Something stands at the path, a link that leads nowhere or to itself included: what is no
// regular file is refused by the opener with its own cause (a broken link, a pipe), not as missing.
[[nodiscard]] bool imageInputExists(const QString& path);
// The whole file through the one opener (core/file/outside_file.h); raises core::file::LocalFileError
// (missing, a folder or a special file, not readable, too large, changed while read).
[[nodiscard]] QByteArray readImageFile(const QString& path);
// The file opened by the one opener for the readers, which read it where they need it (the reader
// process, by its descriptor); raises what OutsideFile::open raises.
[[nodiscard]] core::file::PictureSource openImageFile(const QString& path);
// "输入文件不存在: " + path.
[[nodiscard]] QString inputMissingMessage(const QString& path);
// Bytes of an output into the file SafeOutputFile::writeWith opened for it, as they are made: a short
// write raises the checked writer's failure, naming the file (or its folder).
void writeImageOutput(QIODevice& file, const QByteArray& bytes);

// What the header of a picture says, read by its format's own library without decoding its pixels.
struct ImageHeader final {
  QByteArray format;  // "jpeg", "png", "gif", "bmp" or "webp" ("tiff" where a caller takes it)
  // What a decode allocates and gives: a GIF's screen grown to its every frame, the size otherwise.
  QSize size;
  QSize canvas;
  int frameCount = 1;  // above 1 for an animation
  // How the first frame decodes at its stored depth (core::file::PictureHeader).
  int bitsPerChannel = 8;
  int channels = 3;
  bool alpha = false;
  [[nodiscard]] bool animated() const { return frameCount > 1; }
  [[nodiscard]] qint64 pixels() const { return static_cast<qint64>(size.width()) * size.height(); }
  [[nodiscard]] qint64 canvasPixels() const {
    const QSize counted = canvas.isValid() ? canvas : size;
    return static_cast<qint64>(counted.width()) * counted.height();
  }
  [[nodiscard]] bool tooLarge() const { return canvasPixels() > kMaxImagePixels; }
};

// The header of the file or of encoded bytes (path names the file in errors), in one of `formats`.
// Raises core::file::LocalFileError when the file cannot be read and ImageUnreadableError when it
// is no picture of those formats or its header gives no size. A file's header alone is read (for a
// list's sizes), no more of the file than the header needs. A source is also checked to hold the
// whole picture by the one completeness check (core/file/picture_data.h; ImageIncompleteError when
// it ends before it does): every decode of the tools starts there, so none shows a cut picture as
// if it were whole.
[[nodiscard]] ImageHeader readImageHeader(const QString& path, const QByteArrayList& formats = kImageToolFormats);
[[nodiscard]] ImageHeader readImageHeader(const core::file::PictureSource& source, const QString& path,
                                          const QByteArrayList& formats = kImageToolFormats);

// What reading the picture's rows in the reader would hold past the memory bound (a JPEG of many
// scans, an interlaced PNG), learnt from its header without a decode: refused() when the tools'
// read of it would be refused for its memory; none refused when it fits or only its decode can tell.
[[nodiscard]] core::file::PictureMemoryNeed pictureRowsMemoryNeed(const core::file::PictureSource& source,
                                                                  const QByteArray& format);

// One of several pictures a tool reads at once, as its header says.
struct ConcurrentPicture final {
  core::file::PictureSource source;
  QString path;
  QByteArray format;
  QSize size;
  // Decoded whole into App (not only held by its reader while its rows are read).
  bool wholeInApp = false;
};
// What the readers of pictures read side by side hold at once (a picture decoded whole there, an
// interlaced PNG's rows, libjpeg's coefficients), with what App holds of them and `besideBytes` of
// its own, admitted together against the memory bound before any reader starts on their rows:
// ImageTooLargeError naming the picture at which the sum passes the bound.
void admitConcurrentPictures(const std::vector<ConcurrentPicture>& pictures, qint64 besideBytes);

// The first frame in the working format, decoded only after the header was found within
// kMaxImagePixels. Raises what readImageHeader raises, ImageTooLargeError over the cap and
// ImageUnreadableError when the pixel data is damaged or cut short. A file is read as it is decoded.
[[nodiscard]] QImage decodeImageFile(const QString& path);
[[nodiscard]] QImage decodeImageBytes(const core::file::PictureSource& source, const QString& path);
// The same with a grey picture kept as Format_Grayscale8 (decodeImageAsStored).
[[nodiscard]] QImage decodeStoredImageBytes(const core::file::PictureSource& source, const QString& path);
// The same as its luma, one byte a pixel (decodeImageLuma).
[[nodiscard]] QImage decodeLumaImageBytes(const core::file::PictureSource& source, const QString& path);

// A preview of about maxSide on its longer side, within the cap, of a file of one of `formats` that
// holds its whole picture. Raises what opening the file and readImageHeader raise,
// ImageTooLargeError over the cap and ImageUnreadableError when the pixel data does not decode.
[[nodiscard]] QImage decodeCheckedThumbnail(const QString& path, int maxSide,
                                            const QByteArrayList& formats = kImageToolFormats);
// The same, a null image on any of those failures.
[[nodiscard]] QImage loadCheckedThumbnail(const QString& path, int maxSide,
                                          const QByteArrayList& formats = kImageToolFormats);

// What a page learns of a file it opens: the header when it could be read (also for a picture
// that cannot be used, so its own size can be named), a preview, or why the file cannot be used
// (also ImageTooLargeError for a picture whose read the memory bound refuses, as the tool's run
// would). The one check of a picked picture, made before anything is sent or enabled.
struct CheckedPreview final {
  std::optional<ImageHeader> header;
  QImage preview;
  std::exception_ptr problem;
};
[[nodiscard]] CheckedPreview loadCheckedPreview(const QString& path, int maxSide,
                                                const QByteArrayList& formats = kImageToolFormats);

}  // namespace features::image_tools
