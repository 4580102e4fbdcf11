#pragma once

// The plain client models of the analysis language resources, beside (and apart from) the
// protocol messages of the same names.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/i18n/i18n_service.h"

namespace vantrel::facade::analysis {
class DictionaryInfo;
class DictionaryEntry;
class SynonymGroup;
}  // namespace vantrel::facade::analysis
namespace vantrel::client::node_agent::sync {
class AnalysisAssetManifest;
}  // namespace vantrel::client::node_agent::sync

namespace features::plugin_manager::analysis {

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

// AnalysisAssetType numbers of the sync package.
struct AnalysisTextAsset final {
  int assetType = 0;
  QString language;
  QString assetId;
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

[[nodiscard]] DictionaryInfo dictionaryInfoFromPb(const vantrel::facade::analysis::DictionaryInfo& pb);
[[nodiscard]] DictionaryEntry dictionaryEntryFromPb(const vantrel::facade::analysis::DictionaryEntry& pb);
[[nodiscard]] SynonymGroup synonymGroupFromPb(const vantrel::facade::analysis::SynonymGroup& pb);
[[nodiscard]] AnalysisTextAsset analysisTextAssetFromPb(const vantrel::client::node_agent::sync::AnalysisAssetManifest& pb,
                                                        const std::optional<core::i18n::I18nService>& table = {});
// The label of an asset type when its manifest has no display name; the enum name for others.
[[nodiscard]] QString analysisTextAssetTypeLabel(int assetType, const std::optional<core::i18n::I18nService>& table = {});

}  // namespace features::plugin_manager::analysis
