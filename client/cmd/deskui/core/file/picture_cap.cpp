/*
 * Decides whether a picture may be decoded, then decodes it. The check goes from format to header
 * to canvas to completeness, and the first failure becomes the refusal. The decode starts only
 * after a clean check and hands the same pictureFits test to the reader, so both stages apply the
 * same limits. Its result can still replace the canvas and set a refusal in the check it returns.
 */
#include "core/file/picture_cap.h"

#include "core/file/picture_data.h"
#include "core/file/picture_local.h"
#include "core/file/picture_reader.h"

#include <algorithm>

namespace core::file {

bool pictureFits(QSize canvas, const PictureLimits& limits) {
  // A caller can lower the cap but not raise it: a maxPixels of 1'000'000'000 still counts as
  // 300'000'000.
  const qint64 maxPixels = std::min(limits.maxPixels, kMaxPicturePixels);
  if (!picture_readers::checkedArea(canvas.width(), canvas.height(), maxPixels)) return false;
  return limits.maxSide <= 0 || (canvas.width() <= limits.maxSide && canvas.height() <= limits.maxSide);
}

namespace here {

PictureCheck checkPicture(const PictureSource& source, const PictureLimits& limits) {
  PictureCheck check;
  check.format = pictureFormatOf(source);
  if (check.format.isEmpty() || (!limits.formats.isEmpty() && !limits.formats.contains(check.format))) {
    check.refusal = PictureRefusal::notPicture;
    return check;
  }
  const std::optional<PictureHeader> header = here::readPictureHeader(source, check.format);
  if (!header) {
    // A header cut off is a picture cut short, not another kind of file.
    check.refusal = !here::pictureDataIsWhole(source, check.format) ? PictureRefusal::incomplete : PictureRefusal::notPicture;
    return check;
  }
  check.canvas = header->canvas;
  // Size is judged before completeness, so an oversized picture that is also cut short reports
  // tooLarge, and its data is not gone through.
  if (!pictureFits(check.canvas, limits)) {
    check.refusal = PictureRefusal::tooLarge;
  } else if (!here::pictureDataIsWhole(source, check.format)) {
    check.refusal = PictureRefusal::incomplete;
  }
  return check;
}

CheckedPicture decodeCheckedPicture(const PictureSource& source, const PictureDecodeOptions& options) {
  CheckedPicture out;
  out.check = here::checkPicture(source, options.limits);
  if (!out.check.fits()) return out;
  // The decode admits the size its own library reads, whatever the check above found.
  const PictureLimits& limits = options.limits;
  // The admit callback refers to the caller's options, so it is valid only during this call.
  PictureRead read = here::readPicture(source, out.check.format,
                                 {.admit = [&limits](QSize canvas) { return pictureFits(canvas, limits); },
                                  .fitInside = options.fitInside,
                                  .fit = options.fit,
                                  .keepGrey = options.keepGrey,
                                  .luma = options.luma,
                                  .autoTransform = options.autoTransform});
  if (read.canvas.isValid()) out.check.canvas = read.canvas;
  // A refused admission counts as tooLarge only with a valid canvas; without one, a null image
  // falls through to undecodable.
  if ((!read.admitted && read.canvas.isValid()) || read.memory.refused()) {
    out.check.refusal = PictureRefusal::tooLarge;
    out.check.memory = read.memory;
  } else if (read.image.isNull()) {
    out.check.refusal = PictureRefusal::undecodable;
  } else {
    out.image = std::move(read.image);
  }
  return out;
}

}  // namespace here

}  // namespace core::file
