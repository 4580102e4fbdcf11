#include "features/tools/image/presentation/pages/image_resize/image_resize_file_size_range.h"

#include <limits>

namespace features::image_tools {

namespace {

// A bound in bytes; none for an empty text; false in `ok` for anything but a whole number >= 1.
std::optional<qint64> resizeRangeBound(const QString& text, bool* ok) {
  const QString trimmed = text.trimmed();
  *ok = true;
  if (trimmed.isEmpty()) {
    return std::nullopt;
  }
  bool parsed = false;
  const qint64 kib = trimmed.toLongLong(&parsed);
  if (!parsed || kib < 1 || kib > std::numeric_limits<qint64>::max() / 1024) {
    *ok = false;
    return std::nullopt;
  }
  return kib * 1024;
}

}  // namespace

std::optional<ImageResizeFileSizeRange> ImageResizeFileSizeRange::fromKiB(const QString& minimumText,
                                                                          const QString& maximumText, QString* error) {
  const auto fail = [error](const char* message) -> std::optional<ImageResizeFileSizeRange> {
    if (error != nullptr) {
      *error = QString::fromUtf8(message);
    }
    return std::nullopt;
  };
  bool minimumOk = false;
  bool maximumOk = false;
  const auto minimum = resizeRangeBound(minimumText, &minimumOk);
  if (!minimumOk) {
    return fail("最小体积必须是大于 0 的整数");  // visible-text-ok: the format error; the page shows its own warning
  }
  const auto maximum = resizeRangeBound(maximumText, &maximumOk);
  if (!maximumOk) {
    return fail("最大体积必须是大于 0 的整数");  // visible-text-ok: the format error; the page shows its own warning
  }
  if (!minimum && !maximum) {
    return fail("请至少填写一个文件体积边界");  // visible-text-ok: the format error; the page shows its own warning
  }
  if (minimum && maximum && *maximum < *minimum) {
    return fail("最小体积不能大于最大体积");  // visible-text-ok: the format error; the page shows its own warning
  }
  return ImageResizeFileSizeRange{minimum, maximum};
}

}  // namespace features::image_tools
