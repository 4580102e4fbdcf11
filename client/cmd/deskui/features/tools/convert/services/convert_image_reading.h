#pragma once

// Reading pictures within a pixel cap: PNG, JPEG, BMP, GIF, TIFF and WebP by content, through the
// one reader (core/file/picture_reader.h), whose library reads the size before any pixel is
// decoded, so a file that only claims a huge size costs nothing. Any other content, an SVG above
// all (it can name files), is no picture here. Pure file work, meant for a worker thread.

#include "core/file/picture_memory.h"
#include "core/file/picture_cap.h"
#include "core/i18n/i18n_service.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

class QIODevice;

namespace features::image_tools {
class ImageRowStream;
}  // namespace features::image_tools

namespace features::convert_tools {

inline constexpr qint64 kMaxConvertImagePixels = core::file::kMaxPicturePixels;

// A picture that cannot be used for a reason of its own: it is damaged or no picture, it is cut
// short, or its header claims more pixels than the cap.
class ConvertImageError final : public std::runtime_error {
 public:
  // interrupted: the reader ended before it finished the picture (it died, or was ended past its
  // budget), neither damaged nor too large.
  enum class Kind { damaged, incomplete, tooLarge, interrupted };

  [[nodiscard]] static ConvertImageError damaged(const QString& path);
  [[nodiscard]] static ConvertImageError incomplete(const QString& path);
  [[nodiscard]] static ConvertImageError interrupted(const QString& path);
  // memory: refused within the cap for what its decode would hold (core/file/picture_memory.h).
  [[nodiscard]] static ConvertImageError tooLarge(const QString& path, QSize size,
                                                  const core::file::PictureMemoryNeed& memory = {});

  [[nodiscard]] Kind kind() const { return kind_; }
  [[nodiscard]] const QString& path() const { return path_; }
  // The size the header claims (tooLarge only).
  [[nodiscard]] QSize size() const { return size_; }
  // The text's key in the tables, its Chinese text and the values of its placeholders.
  [[nodiscard]] QString key() const;
  [[nodiscard]] QString fallback() const;
  [[nodiscard]] core::i18n::I18nArgs args() const;
  // The Chinese text filled in.
  [[nodiscard]] QString message() const;

 private:
  ConvertImageError(Kind kind, QString path, QSize size);

  Kind kind_;
  QString path_;
  QSize size_;
  core::file::PictureMemoryNeed memory_;
};

// The picture failure inside a caught exception, if it is one.
[[nodiscard]] std::optional<ConvertImageError> convertImageErrorOf(const std::exception_ptr& error);

// The picture the source holds, by content (the extension is not consulted), as Format_RGB32 or
// Format_ARGB32; a file (opened by the one opener) is read where the check and the decode need it. Raises
// ConvertImageError: tooLarge from the header before anything is decoded, incomplete when the
// bytes end before the picture (the completeness check every picture passes), damaged when it is
// no picture or its data cannot be decoded.
[[nodiscard]] QImage decodeConvertImage(const core::file::PictureSource& source, const QString& path);

// The same picture's rows from the reader, top to bottom, for a writer that writes them as they come:
// App never holds the whole picture. Checked as decodeConvertImage checks it, and raises the same;
// a row the reader cannot give raises what ImageRowStream::readRows raises (convertRowsError names it).
[[nodiscard]] std::unique_ptr<image_tools::ImageRowStream> openConvertRows(const core::file::PictureSource& source,
                                                                           const QString& path);
// A failure of the rows' read as the conversion names it (interrupted, else damaged).
[[nodiscard]] ConvertImageError convertRowsError(const std::exception_ptr& error, const QString& path);

// A thumbnail of exactly `cover` (the centre of the picture, filling it), decoded scaled down
// and within the cap; null when the file is missing, unreadable, damaged, cut short or too large.
// Never raises.
[[nodiscard]] QImage loadConvertThumbnail(const QString& path, QSize cover);

// The same with why there is none, for a page to name when the file is added: ConvertImageError
// for the picture's own fault, core::file::LocalFileError when the file is missing or unreadable.
struct ConvertThumbnailOutcome final {
  QImage image;
  std::exception_ptr problem;
};
[[nodiscard]] ConvertThumbnailOutcome checkedConvertThumbnail(const QString& path, QSize cover);

}  // namespace features::convert_tools
