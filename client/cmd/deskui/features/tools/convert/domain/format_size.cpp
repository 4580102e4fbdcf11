/*
 * Turns a byte count into a short B, KB or MB text; a count under 1024, negatives included, stays
 * a whole number of bytes.
 */
#include "features/tools/convert/domain/format_size.h"

namespace features::convert_tools {

QString formatSize(qint64 bytes) {
  constexpr qint64 kKiB = 1024;
  constexpr qint64 kMiB = 1024 * 1024;
  if (bytes < kKiB) return QString::number(bytes) + QStringLiteral(" B");
  if (bytes >= kMiB) return QString::number(static_cast<double>(bytes) / kMiB, 'f', 1) + QStringLiteral(" MB");
  return QString::number(static_cast<double>(bytes) / kKiB, 'f', 1) + QStringLiteral(" KB");
}

}  // namespace features::convert_tools
