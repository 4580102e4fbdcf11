/*
 * Turns the raw fields of a sync into what the tab shows and asks for: scopes into type numbers,
 * types into labels, manifests and events into text. Fallbacks are applied on reading, and the
 * stored manifest or event keeps what was sent. Nothing is cached or shared between calls.
 */
#include "features/text_analysis/domain/lan_analysis_asset_sync.h"

namespace features::text_analysis {

// Type 40 has a label below but stands in none of the three narrower lists.
QList<int> analysisAssetTypesOf(AnalysisAssetSyncScope scope) {
  switch (scope) {
    case AnalysisAssetSyncScope::dictionaries:
      return {1, 2, 3};
    case AnalysisAssetSyncScope::entities:
      return {10, 11, 12};
    case AnalysisAssetSyncScope::relations:
      return {20, 21, 30, 22};
    case AnalysisAssetSyncScope::all:
      break;
  }
  return {};
}

QString assetTypeLabel(int type) {
  switch (type) {
    case 1:
      return QStringLiteral("自定义词典");
    case 2:
      return QStringLiteral("停用词");
    case 3:
      return QStringLiteral("同义词");
    case 10:
      return QStringLiteral("实体词典");
    case 11:
      return QStringLiteral("实体别名");
    case 12:
      return QStringLiteral("实体规则");
    case 20:
      return QStringLiteral("关系谓词");
    case 21:
      return QStringLiteral("关系规则");
    case 22:
      return QStringLiteral("图谱 Schema");
    case 30:
      return QStringLiteral("依存规则");
    case 40:
      return QStringLiteral("模型配置");
    default:
      return QStringLiteral("文本分析资产");
  }
}

// Uses the raw language, not the "zh" fallback, and leaves out worker type and model. Space
// "team", language "en", type 22 and asset "kg" give "team:en:22:kg". Equality of views builds on
// this key.
QString AnalysisAssetManifestView::stableKey() const {
  const auto& key = manifest_.key;
  return key.spaceId + u':' + key.language + u':' + QString::number(key.type) + u':' + key.assetId;
}

QString AnalysisAssetManifestView::displayName() const {
  return manifest_.displayName.isEmpty() ? assetTypeLabel(type()) : manifest_.displayName;
}

QString AnalysisAssetManifestView::language() const {
  return manifest_.key.language.isEmpty() ? QStringLiteral("zh") : manifest_.key.language;
}

// The unit is chosen before rounding: 1023 gives "1023 B", 1536 gives "1.5 KB", 1048575 still
// gives "1024.0 KB" and 1048576 gives "1.0 MB".
QString AnalysisAssetManifestView::formattedSize() const {
  const qint64 size = sizeBytes();
  if (size < 1024) {
    return QString::number(size) + QStringLiteral(" B");
  }
  if (size >= 1048576) {
    return QString::number(static_cast<double>(size) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
  }
  return QString::number(static_cast<double>(size) / 1024.0, 'f', 1) + QStringLiteral(" KB");
}

QString AnalysisSyncEventView::assetLabel() const {
  return event_.asset ? AnalysisAssetManifestView(*event_.asset).displayName() : QString();
}

// The event's own message wins, then the skip notice, then the enumeration name, so an unknown
// type without a message yields an empty text.
QString AnalysisSyncEventView::messageOrFallback() const {
  if (!event_.message.isEmpty()) {
    return message();
  }
  if (isSkipped()) {
    return QStringLiteral("已按策略跳过");
  }
  return event_.typeName;
}

QString AnalysisSyncEventView::progressText() const {
  // Without a peer total the figures would read as 0/0, so the message stands in, even when it is
  // empty.
  if (event_.totalPeers <= 0) {
    return message();
  }
  return QStringLiteral("%1/%2 节点，%3/%4 资产")
      .arg(event_.completedPeers)
      .arg(event_.totalPeers)
      .arg(event_.completedAssets)
      .arg(event_.totalAssets);
}

}  // namespace features::text_analysis
