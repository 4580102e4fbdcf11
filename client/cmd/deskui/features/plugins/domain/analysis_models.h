#pragma once

// The text analysis plugin's own models (spaCy pipelines with the tokenizers and language
// detectors of the same service, and fastText language detectors), the progress of a download,
// and the plugin's model service as the model tab reaches it.

#include "core/async/stream.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace features::plugin_manager {

enum class AnalysisModelType { spacy, tokenizer, languageDetector };
enum class AnalysisModelStatus { unspecified, notDownloaded, downloading, downloaded, loaded, active, error };

struct AnalysisModel final {
  QString modelId;
  QString name;
  QString displayName;
  QString description;
  QString language;
  QString languageName;
  AnalysisModelStatus status = AnalysisModelStatus::unspecified;
  QString version;
  std::int64_t sizeBytes = 0;
  int sizeMb = 0;
  bool isDefault = false;
  bool isActive = false;
  bool hasVectors = false;
  bool hasNer = false;
  bool isTransformer = false;
  bool isInstalled = false;
  int sortOrder = 0;

  // "<sizeMb> MB" when known, else the byte format with two decimals for gigabytes.
  [[nodiscard]] QString formattedSize() const;
  [[nodiscard]] QString effectiveDisplayName() const { return displayName.isEmpty() ? name : displayName; }
  // "词向量", "NER", "深度学习", in this order, for the flags set.
  [[nodiscard]] QStringList featureTags() const;
  // Installed, or downloaded, loaded or active.
  [[nodiscard]] bool isDownloaded() const;
  bool operator==(const AnalysisModel&) const = default;
};

struct FastTextModel final {
  QString modelId;
  QString displayName;
  QString description;
  std::int64_t sizeBytes = 0;
  int languagesCount = 0;
  bool isDefault = false;
  bool isInstalled = false;
  bool isActive = false;

  [[nodiscard]] QString formattedSize() const;
  bool operator==(const FastTextModel&) const = default;
};

struct ModelDownloadProgress final {
  QString modelId;
  double progress = 0;  // percent
  std::int64_t downloadedBytes = 0;
  std::int64_t totalBytes = 0;
  std::int64_t speed = 0;
  QString message;
  bool completed = false;
  bool hasError = false;
  std::optional<QString> errorMessage;
  std::optional<QString> streamId;

  // The entry of a download that has just started.
  [[nodiscard]] static ModelDownloadProgress starting(const QString& modelId);
  [[nodiscard]] ModelDownloadProgress copyWith(std::optional<QString> modelId, std::optional<QString> message,
                                               std::optional<bool> hasError,
                                               std::optional<QString> errorMessage) const;
  // A running download: present, neither completed nor failed.
  [[nodiscard]] bool isRunning() const { return !completed && !hasError; }
  bool operator==(const ModelDownloadProgress&) const = default;
};

// The installed state a tile shows: the override when set, else the model's own rule.
[[nodiscard]] bool analysisModelShownInstalled(const AnalysisModel& model, std::optional<bool> override);
[[nodiscard]] bool fastTextModelShownInstalled(const FastTextModel& model, std::optional<bool> override);

// Models grouped by language name (else the language code in capitals), each group sorted by
// sort order, the groups by the sort order of their first model.
struct AnalysisModelGroup final {
  QString key;
  QList<AnalysisModel> models;
};
[[nodiscard]] QList<AnalysisModelGroup> groupAnalysisModels(const QList<AnalysisModel>& models);

struct AnalysisModelStats final {
  int available = 0;
  int downloaded = 0;
  int active = 0;
  std::int64_t downloadedBytes = 0;
};
// Ignores the installed overrides.
[[nodiscard]] AnalysisModelStats analysisModelStats(const QList<AnalysisModel>& models);

// One progress event of a download; failureMessage: the event reported a failure.
struct AnalysisDownloadEvent final {
  int progress = 0;
  std::int64_t downloadedBytes = 0;
  std::int64_t totalBytes = 0;
  std::int64_t speed = 0;
  QString message;
  bool completed = false;
  QString streamId;
  std::optional<QString> failureMessage;
};

// The analysis plugin's model service. Unary calls answer the node agent's message and throw
// the public failure of a failed answer or call.
class AnalysisModelGateway {
 public:
  virtual ~AnalysisModelGateway() = default;
  virtual QCoro::Task<QList<AnalysisModel>> listModels(std::optional<AnalysisModelType> type) = 0;
  virtual QCoro::Task<QList<FastTextModel>> listFastTextModels() = 0;
  [[nodiscard]] virtual core::async::Stream<AnalysisDownloadEvent> downloadModel(
      const QString& modelId, const std::optional<QString>& customUrl) = 0;
  [[nodiscard]] virtual core::async::Stream<AnalysisDownloadEvent> downloadFastTextModel(const QString& modelId) = 0;
  virtual QCoro::Task<QString> importModel(const QString& filePath, const QString& language, const QString& modelId,
                                           AnalysisModelType type, bool setActive) = 0;
  virtual QCoro::Task<QString> deleteModel(const QString& modelId) = 0;
  virtual QCoro::Task<QString> deleteFastTextModel(const QString& modelId) = 0;
  virtual QCoro::Task<QString> setActiveModel(const QString& modelId, const QString& language) = 0;
  virtual QCoro::Task<QString> setActiveFastTextModel(const QString& modelId) = 0;
};

}  // namespace features::plugin_manager
