#pragma once

// The plain client models of the changes the dictionary tab sends to the dictionary facade, and
// of the streamed import and export. Asset types are the sync package's numbers, kept as given.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "features/plugins/domain/analysis/analysis_dictionary_models.h"
#include "features/plugins/domain/analysis_rule_patterns.h"

namespace features::plugin_manager::analysis {

struct DictionaryUpsert final {
  QString spaceId;
  QString name;
  QString language;
  QString description;
  bool operator==(const DictionaryUpsert&) const = default;
};

// An entry without a part of speech sends none; a weight of zero is the wire's absent weight.
struct DictionaryEntriesAddition final {
  QString spaceId;
  QString dictionaryId;
  QList<DictionaryEntry> entries;
  bool skipExisting = false;
  bool operator==(const DictionaryEntriesAddition&) const = default;
};

struct DictionaryEntriesAdded final {
  int addedCount = 0;
  int updatedCount = 0;
  int skippedCount = 0;
  bool operator==(const DictionaryEntriesAdded&) const = default;
};

// Without a group id the facade creates a group.
struct SynonymGroupUpsert final {
  QString spaceId;
  QString groupId;
  QString language;
  QString mainWord;
  QStringList synonyms;
  bool operator==(const SynonymGroupUpsert&) const = default;
};

struct AnalysisAssetKey final {
  QString spaceId;
  int assetType = 0;
  QString language;
  QString assetId;
  bool operator==(const AnalysisAssetKey&) const = default;
};

// A rule pattern travels as the binary payload; otherwise the content goes as UTF-8 text lines.
struct AnalysisAssetUpsert final {
  AnalysisAssetKey key;
  QString displayName;
  QString fileName;
  QString content;
  std::optional<AnalysisExtractionRulePattern> rulePattern;
  bool enabled = true;
  bool operator==(const AnalysisAssetUpsert&) const = default;
};

struct DictionaryImportMeta final {
  QString spaceId;
  QString dictionaryId;
  QString name;
  QString language;
  bool merge = false;
  QString fileName;
  qint64 totalBytes = 0;
  bool operator==(const DictionaryImportMeta&) const = default;
};

struct DictionaryImportResult final {
  int importedCount = 0;
  bool operator==(const DictionaryImportResult&) const = default;
};

struct DictionaryExportRequest final {
  QString spaceId;
  QString dictionaryId;
  QString language;
  bool operator==(const DictionaryExportRequest&) const = default;
};

struct DictionaryExportChunk final {
  QByteArray content;
  bool done = false;
  int exportedCount = 0;
  bool operator==(const DictionaryExportChunk&) const = default;
};

}  // namespace features::plugin_manager::analysis
