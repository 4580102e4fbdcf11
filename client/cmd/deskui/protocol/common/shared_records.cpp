/*
 * Formats memory sizes for display and checks a diagnostic bundle against its announced size and
 * digest.
 */
#include "protocol/common/shared_records.h"

#include <QCryptographicHash>

namespace protocol::common {

QString formatMemoryBytes(std::int64_t bytes) {
  if (bytes < 1) {
    return QStringLiteral("0 B");
  }
  static const char* const units[] = {"B", "KB", "MB", "GB"};
  double value = static_cast<double>(bytes);
  int divisions = 0;
  // Stops at GB, the last entry of units: 1536 divides once to 1.5 KB.
  while (value >= 1024.0 && divisions < 3) {
    value /= 1024.0;
    ++divisions;
  }
  const QString number = divisions == 0 ? QString::number(bytes) : QString::number(value, 'f', 1);
  return number + QLatin1Char(' ') + QLatin1String(units[divisions]);
}

bool diagnosticBundleIntact(const QByteArray& bundle, const QString& sha256, std::int64_t size) {
  // The cheap checks come first, so a bundle of the wrong size is never hashed.
  if (bundle.isEmpty() || bundle.size() != size || sha256.size() != 64) {
    return false;
  }
  const QString digest = QString::fromLatin1(QCryptographicHash::hash(bundle, QCryptographicHash::Sha256).toHex());
  return digest == sha256;
}

}  // namespace protocol::common
