#pragma once

// The one pixel cap and the one way App decodes a picture it did not make: the bytes are checked
// whole and their true canvas read from the header (a GIF's screen and every frame) before any
// pixel is decoded, and only such a checked decode may allocate past the toolkit's own limit, for
// as long as it runs. Safe on any thread; meant for a worker (a decode may take seconds).

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QtGlobal>

#include <optional>

namespace core::file {

// The most pixels a picture may have to be decoded anywhere in the app (300 million: a
// 16000 × 16000 photo fits; larger ones would need gigabytes per copy). Compared with the canvas
// its header claims, before any pixel is read.
inline constexpr qint64 kMaxPicturePixels = 300'000'000;

// The toolkit's decoders refuse a picture whose pixels pass its allocation limit (128 MB by default
// in Qt 6.4, counted at 4 bytes a pixel or more whatever the picture's depth: a 6000 × 6000 grey
// PNG), which a valid picture within the cap can need many times over. While an allowance lives,
// the toolkit's process-wide limit is raised to what a decode of `canvas` needs (8 bytes a pixel,
// for 16-bit pictures); when the last one ends, the limit is what it was before. Never lowers the
// limit. Take one only after the canvas was checked (checkPicture).
class PictureDecodeAllowance final {
 public:
  explicit PictureDecodeAllowance(QSize canvas);
  ~PictureDecodeAllowance();
  PictureDecodeAllowance(const PictureDecodeAllowance&) = delete;
  PictureDecodeAllowance& operator=(const PictureDecodeAllowance&) = delete;

 private:
  int megabytes_;
};

enum class PictureRefusal {
  notPicture,  // no format App decodes, or a header without a size
  incomplete,  // the bytes end before their picture
  tooLarge,    // the canvas passes the caller's limits
  undecodable, // checked, but the decoder refused the data
};

struct PictureLimits final {
  qint64 maxPixels = kMaxPicturePixels;  // never above kMaxPicturePixels
  int maxSide = 0;                       // 0: no limit on a side
};

struct PictureCheck final {
  QByteArray format;  // as pictureFormatOf names it
  QSize canvas;       // from the header, when it could be read
  std::optional<PictureRefusal> refusal;
  [[nodiscard]] bool fits() const { return !refusal; }
};

// The completeness check and the canvas against the limits, without decoding a pixel.
[[nodiscard]] PictureCheck checkPicture(const QByteArray& bytes, PictureLimits limits = {});

struct PictureDecodeOptions final {
  PictureLimits limits;
  // Decoded to fit inside this box (the decoder scales while it reads where it can); empty: whole.
  QSize fitInside;
  // KeepAspectRatioByExpanding: decoded to cover the box instead.
  Qt::AspectRatioMode fit = Qt::KeepAspectRatio;
  bool autoTransform = false;
};

struct CheckedPicture final {
  QImage image;  // null on a refusal
  PictureCheck check;
};

// checkPicture, then the first frame decoded under an allowance for its canvas; a PNG in 8-bit
// samples, grey as Format_Grayscale8.
[[nodiscard]] CheckedPicture decodeCheckedPicture(const QByteArray& bytes, const PictureDecodeOptions& options = {});

}  // namespace core::file
