/*
 * Turns model records into what a model list shows: size texts, tags, installed state, language
 * groups and totals. The functions leave their inputs unchanged and return new values. The
 * isDownloaded test is shared: the totals count by it, and the installed state falls back to it
 * when no override is given. The totals take no override, so they can differ from what a row
 * shows.
 */
#include "features/plugins/domain/analysis_models.h"

#include "core/file/format_utils.h"

#include <algorithm>

namespace features::plugin_manager {

QString AnalysisModel::formattedSize() const {
  // A positive sizeMb wins even when sizeBytes is set, while the totals add up sizeBytes alone.
  if (sizeMb > 0) {
    return QString::number(sizeMb) + QStringLiteral(" MB");
  }
  return core::file::formatBytes(sizeBytes);
}

QStringList AnalysisModel::featureTags() const {
  QStringList tags;
  if (hasVectors) {
    tags << QStringLiteral("词向量");
  }
  if (hasNer) {
    tags << QStringLiteral("NER");
  }
  if (isTransformer) {
    tags << QStringLiteral("深度学习");
  }
  return tags;
}

bool AnalysisModel::isDownloaded() const {
  return isInstalled || status == AnalysisModelStatus::downloaded || status == AnalysisModelStatus::loaded ||
         status == AnalysisModelStatus::active;
}

QString FastTextModel::formattedSize() const { return core::file::formatBytes(sizeBytes); }

ModelDownloadProgress ModelDownloadProgress::starting(const QString& modelId) {
  ModelDownloadProgress progress;
  progress.modelId = modelId;
  progress.message = QStringLiteral("准备下载...");
  return progress;
}

ModelDownloadProgress ModelDownloadProgress::copyWith(std::optional<QString> nextModelId,
                                                      std::optional<QString> nextMessage,
                                                      std::optional<bool> nextHasError,
                                                      std::optional<QString> nextErrorMessage) const {
  ModelDownloadProgress copy = *this;
  if (nextModelId) {
    copy.modelId = *nextModelId;
  }
  if (nextMessage) {
    copy.message = *nextMessage;
  }
  if (nextHasError) {
    copy.hasError = *nextHasError;
  }
  // None means keep, so a copy cannot clear an earlier error text, even when nextHasError is
  // false.
  if (nextErrorMessage) {
    copy.errorMessage = nextErrorMessage;
  }
  return copy;
}

bool analysisModelShownInstalled(const AnalysisModel& model, std::optional<bool> override) {
  // An override of false also wins, showing a downloaded model as not installed.
  return override ? *override : model.isDownloaded();
}

bool fastTextModelShownInstalled(const FastTextModel& model, std::optional<bool> override) {
  return override ? *override : model.isInstalled;
}

QList<AnalysisModelGroup> groupAnalysisModels(const QList<AnalysisModel>& models) {
  QList<AnalysisModelGroup> groups;
  for (const auto& model : models) {
    // Without a language name, "en" is grouped under "EN", apart from models that carry a name.
    const QString key = model.languageName.isEmpty() ? model.language.toUpper() : model.languageName;
    auto found = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.key == key; });
    if (found == groups.end()) {
      groups.append({key, {model}});
    } else {
      found->models.append(model);
    }
  }
  const auto bySortOrder = [](const AnalysisModel& a, const AnalysisModel& b) { return a.sortOrder < b.sortOrder; };
  for (auto& group : groups) {
    std::stable_sort(group.models.begin(), group.models.end(), bySortOrder);
  }
  // Needs the sorted groups from above, since the front model then holds the lowest order: {5, 2}
  // ranks by 2, ahead of {3}. No group is empty, and ties keep input order.
  std::stable_sort(groups.begin(), groups.end(), [&](const auto& a, const auto& b) {
    return bySortOrder(a.models.front(), b.models.front());
  });
  return groups;
}

AnalysisModelStats analysisModelStats(const QList<AnalysisModel>& models) {
  AnalysisModelStats stats;
  stats.available = static_cast<int>(models.size());
  for (const auto& model : models) {
    if (model.isDownloaded()) {
      ++stats.downloaded;
      stats.downloadedBytes += model.sizeBytes;
    }
    if (model.isActive) {
      ++stats.active;
    }
  }
  return stats;
}

}  // namespace features::plugin_manager
