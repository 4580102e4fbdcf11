#pragma once

// The plain client models of the analysis language resources as the dictionary facade lists them.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace features::plugin_manager::analysis {

// The asset types of the sync package, under their protocol numbers; assets carry the number as
// sent.
namespace analysis_asset_type {
inline constexpr int kUnspecified = 0;
inline constexpr int kDictionaryCustom = 1;
inline constexpr int kDictionaryStopwords = 2;
inline constexpr int kDictionarySynonyms = 3;
inline constexpr int kEntityDictionary = 10;
inline constexpr int kEntityAliases = 11;
inline constexpr int kEntityExtractionRules = 12;
inline constexpr int kRelationPredicates = 20;
inline constexpr int kRelationExtractionRules = 21;
inline constexpr int kKgSchema = 22;
inline constexpr int kDependencyExtractionRules = 30;
inline constexpr int kModelProfile = 40;
}  // namespace analysis_asset_type

// One language the analysis side knows, as the dictionary facade lists it.
struct SupportedLanguage final {
  QString code;
  QString name;
  QString modelName;
  bool isLoaded = false;
  bool operator==(const SupportedLanguage&) const = default;
};

struct DictionaryInfo final {
  QString id;
  QString name;
  int entryCount = 0;
  std::optional<QString> description;
  bool enabled = false;
  bool operator==(const DictionaryInfo&) const = default;
};

struct DictionaryEntry final {
  QString word;
  std::optional<QString> pos;
  double weight = 0;
  bool operator==(const DictionaryEntry&) const = default;
};

struct SynonymGroup final {
  QString id;
  QString mainWord;
  QStringList synonyms;
  bool operator==(const SynonymGroup&) const = default;
};

struct AnalysisTextAsset final {
  int assetType = 0;
  QString language;
  QString assetId;
  // Empty when the manifest names none; the screens then show the type's label.
  QString displayName;
  qint64 entryCount = 0;
  QString sha256;
  QString fileName;
  std::optional<QDateTime> updatedAt;
  bool operator==(const AnalysisTextAsset&) const = default;
};

struct DictionaryEntriesResult final {
  QList<DictionaryEntry> entries;
  int totalCount = 0;
  bool operator==(const DictionaryEntriesResult&) const = default;
};

// Which resource an import fills.
enum class DictionaryType { user, stopword, synonym };

}  // namespace features::plugin_manager::analysis
