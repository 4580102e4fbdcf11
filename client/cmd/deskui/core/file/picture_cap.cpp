#include "core/file/picture_cap.h"

#include "core/file/picture_data.h"
#include "core/file/png_rows.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <set>
#include <mutex>

namespace core::file {

namespace {

// The allowances alive, by what each needs, and the limit from before the first of them.
struct AllowanceBook {
  std::mutex guard;
  std::multiset<int> needs;
  int before = 0;
};

AllowanceBook& allowanceBook() {
  static AllowanceBook book;
  return book;
}

void applyLimitLocked(const AllowanceBook& book) {
  if (book.before == 0) return;  // no limit at all: nothing to raise
  const int wanted = book.needs.empty() ? book.before : std::max(book.before, *book.needs.rbegin());
  QImageReader::setAllocationLimit(wanted);
}

}  // namespace

PictureDecodeAllowance::PictureDecodeAllowance(QSize canvas) {
  const qint64 pixels = std::min<qint64>(qint64(std::max(0, canvas.width())) * std::max(0, canvas.height()), kMaxPicturePixels);
  megabytes_ = static_cast<int>(pixels * 8 / (1024 * 1024)) + 64;
  AllowanceBook& book = allowanceBook();
  const std::lock_guard lock(book.guard);
  if (book.needs.empty()) book.before = QImageReader::allocationLimit();
  book.needs.insert(megabytes_);
  applyLimitLocked(book);
}

PictureDecodeAllowance::~PictureDecodeAllowance() {
  AllowanceBook& book = allowanceBook();
  const std::lock_guard lock(book.guard);
  book.needs.erase(book.needs.find(megabytes_));
  applyLimitLocked(book);
}

PictureCheck checkPicture(const QByteArray& bytes, PictureLimits limits) {
  PictureCheck check;
  check.format = pictureFormatOf(bytes);
  const std::optional<QSize> canvas = check.format.isEmpty() ? std::nullopt : pictureCanvasSize(bytes, check.format);
  if (!canvas) {
    // A header cut off is a picture cut short, not another kind of file.
    check.refusal = !check.format.isEmpty() && !pictureDataIsWhole(bytes, check.format) ? PictureRefusal::incomplete
                                                                                          : PictureRefusal::notPicture;
    return check;
  }
  check.canvas = *canvas;
  const qint64 maxPixels = std::min(limits.maxPixels, kMaxPicturePixels);
  const bool sideOver = limits.maxSide > 0 && (canvas->width() > limits.maxSide || canvas->height() > limits.maxSide);
  if (sideOver || qint64(canvas->width()) * canvas->height() > maxPixels) {
    check.refusal = PictureRefusal::tooLarge;
  } else if (!pictureDataIsWhole(bytes, check.format)) {
    check.refusal = PictureRefusal::incomplete;
  }
  return check;
}

CheckedPicture decodeCheckedPicture(const QByteArray& bytes, const PictureDecodeOptions& options) {
  CheckedPicture out;
  out.check = checkPicture(bytes, options.limits);
  if (!out.check.fits()) return out;
  if (out.check.format == "png") {
    // In 8-bit samples (the toolkit holds 16-bit ones at 8 bytes a pixel) and reduced as its rows
    // arrive (the toolkit decodes a PNG whole before it scales it).
    out.image = decodePngImage(bytes, true, options.fitInside, options.fit);
    if (out.image.isNull()) out.check.refusal = PictureRefusal::undecodable;
    return out;
  }
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, out.check.format);
  reader.setAutoTransform(options.autoTransform);
  const QSize stored = reader.size();
  if (!options.fitInside.isEmpty() && stored.isValid()) {
    const bool quarterTurn = options.autoTransform && reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const QSize box = quarterTurn ? options.fitInside.transposed() : options.fitInside;
    const QSize shown = stored.scaled(box, options.fit).expandedTo(QSize(1, 1));
    if (shown.width() < stored.width() && shown.height() < stored.height()) reader.setScaledSize(shown);
  }
  const PictureDecodeAllowance allowance(out.check.canvas);
  if (!reader.read(&out.image) || out.image.isNull()) {
    out.image = QImage();
    out.check.refusal = PictureRefusal::undecodable;
  }
  return out;
}

}  // namespace core::file
