#pragma once

// The analysis plugin's runtime configuration as the config tab loads, edits and saves it. Every
// section the plugin sends is kept, shown or not, so that a save sends back what it did not edit.
// A section is optional because an absent one and an empty one travel differently: reading an
// absent section gives its defaults, and the first edit creates it.

#include <QString>
#include <QtGlobal>
#include <optional>

namespace features::plugin_manager::analysis {

// The chunking strategies, under their protocol numbers; a number the client does not know is
// kept as sent.
enum class AnalysisChunkMode : int { unspecified = 0, sentence = 1, paragraph = 2, fixedSize = 3 };

struct AnalysisGeneralConfig final {
  QString defaultLanguage;
  bool autoDetect = false;
  qint32 idleTimeoutMinutes = 0;
  bool operator==(const AnalysisGeneralConfig&) const = default;
};

struct AnalysisTokenizeConfig final {
  bool includePos = false;
  bool includeStopwords = false;
  qint32 minTokenLength = 0;
  qint32 maxTokenLength = 0;
  bool operator==(const AnalysisTokenizeConfig&) const = default;
};

struct AnalysisChunkingConfig final {
  AnalysisChunkMode mode = AnalysisChunkMode::unspecified;
  qint32 chunkSize = 0;
  qint32 overlapSize = 0;
  bool operator==(const AnalysisChunkingConfig&) const = default;
};

struct AnalysisLangDetectConfig final {
  QString model;
  double confidenceThreshold = 0;
  qint32 minTextLength = 0;
  QString fallbackLanguage;
  bool operator==(const AnalysisLangDetectConfig&) const = default;
};

struct AnalysisModelSelectionConfig final {
  QString fasttextModelId;
  bool preloadModels = false;
  QString modelsDir;
  bool operator==(const AnalysisModelSelectionConfig&) const = default;
};

struct AnalysisModelDownloadConfig final {
  QString downloadModel;
  QString modelMirror;
  bool operator==(const AnalysisModelDownloadConfig&) const = default;
};

struct AnalysisDictionaryConfig final {
  bool enableCustomDictionary = false;
  bool enableCustomStopwords = false;
  bool enableSynonyms = false;
  QString stopwordsContent;
  QString customDictContent;
  QString dictionaryCacheDir;
  bool operator==(const AnalysisDictionaryConfig&) const = default;
};

struct AnalysisSpacyRuntimeConfig final {
  qint32 maxInstances = 0;
  qint32 idleTimeoutSeconds = 0;
  qint32 maxMemoryMb = 0;
  bool enableMemoryLimit = false;
  bool operator==(const AnalysisSpacyRuntimeConfig&) const = default;
};

struct AnalysisSyncConfig final {
  bool enableModelSync = false;
  bool enableAnalysisAssetSync = false;
  bool operator==(const AnalysisSyncConfig&) const = default;
};

struct AnalysisRuntimeConfig final {
  std::optional<AnalysisGeneralConfig> general;
  std::optional<AnalysisTokenizeConfig> tokenize;
  std::optional<AnalysisChunkingConfig> chunking;
  std::optional<AnalysisLangDetectConfig> langDetect;
  std::optional<AnalysisModelSelectionConfig> models;
  std::optional<AnalysisModelDownloadConfig> modelDownload;
  std::optional<AnalysisDictionaryConfig> dictionary;
  std::optional<AnalysisSpacyRuntimeConfig> spacy;
  std::optional<AnalysisSyncConfig> sync;
  bool operator==(const AnalysisRuntimeConfig&) const = default;
};

// The section to edit, created empty when absent.
template <class Section>
Section& analysisConfigSection(std::optional<Section>& section) {
  if (!section) {
    section.emplace();
  }
  return *section;
}

// The configuration as loaded: updatedAt is the plugin's time stamp of its last change.
struct AnalysisRuntimeConfigSnapshot final {
  AnalysisRuntimeConfig config;
  qint64 updatedAt = 0;
  bool operator==(const AnalysisRuntimeConfigSnapshot&) const = default;
};

}  // namespace features::plugin_manager::analysis
