#include "protocol/common/shared_records.h"

#include <QCryptographicHash>

#include "core/utils/text_rules.h"
#include "protocol/common/wire.h"
#include "vantrel/client/node_agent/sync/analysis_asset.pb.h"

namespace protocol::common {

QString assetSpaceId(const vantrel::client::node_agent::sync::AnalysisAssetKey& key) {
  const QString space = fromStd(key.space_id());
  return core::utils::isBlank(space) ? QStringLiteral("public") : space;
}

std::optional<QDateTime> assetUpdatedAt(const vantrel::client::node_agent::sync::AnalysisAssetManifest& manifest) {
  if (manifest.updated_at() <= 0) {
    return std::nullopt;
  }
  return QDateTime::fromSecsSinceEpoch(manifest.updated_at(), Qt::UTC);
}

QString formatMemoryBytes(std::int64_t bytes) {
  if (bytes < 1) {
    return QStringLiteral("0 B");
  }
  static const char* const units[] = {"B", "KB", "MB", "GB"};
  double value = static_cast<double>(bytes);
  int divisions = 0;
  while (value >= 1024.0 && divisions < 3) {
    value /= 1024.0;
    ++divisions;
  }
  const QString number = divisions == 0 ? QString::number(bytes) : QString::number(value, 'f', 1);
  return number + QLatin1Char(' ') + QLatin1String(units[divisions]);
}

bool diagnosticBundleIntact(const QByteArray& bundle, const QString& sha256, std::int64_t size) {
  if (bundle.isEmpty() || bundle.size() != size || sha256.size() != 64) {
    return false;
  }
  const QString digest = QString::fromLatin1(QCryptographicHash::hash(bundle, QCryptographicHash::Sha256).toHex());
  return digest == sha256;
}

}  // namespace protocol::common
