#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/dictionary_models.h"

#include "core/i18n/i18n_providers.h"
#include "vantrel/client/node_agent/sync/analysis_asset.pb.h"
#include "vantrel/facade/analysis/analysis_dictionary.pb.h"

namespace features::plugin_manager::analysis {

namespace {
namespace syncpb = ::vantrel::client::node_agent::sync;
}  // namespace

DictionaryInfo dictionaryInfoFromPb(const vantrel::facade::analysis::DictionaryInfo& pb) {
  DictionaryInfo info;
  info.id = QString::fromStdString(pb.id());
  info.name = QString::fromStdString(pb.name());
  info.entryCount = pb.entry_count();
  if (!pb.description().empty()) {
    info.description = QString::fromStdString(pb.description());
  }
  info.enabled = pb.enabled();
  return info;
}

DictionaryEntry dictionaryEntryFromPb(const vantrel::facade::analysis::DictionaryEntry& pb) {
  DictionaryEntry entry;
  entry.word = QString::fromStdString(pb.word());
  if (!pb.pos().empty()) {
    entry.pos = QString::fromStdString(pb.pos());
  }
  entry.weight = pb.weight();
  return entry;
}

SynonymGroup synonymGroupFromPb(const vantrel::facade::analysis::SynonymGroup& pb) {
  SynonymGroup group;
  group.id = QString::fromStdString(pb.id());
  group.mainWord = QString::fromStdString(pb.main_word());
  for (const auto& synonym : pb.synonyms()) {
    group.synonyms.append(QString::fromStdString(synonym));
  }
  return group;
}

QString analysisTextAssetTypeLabel(int assetType, const std::optional<core::i18n::I18nService>& table) {
  struct Label {
    int type;
    const char* key;
    const char* fallback;
  };
  static constexpr Label labels[] = {
      {syncpb::ANALYSIS_ASSET_TYPE_ENTITY_DICTIONARY, "plugin_manager.assets.type_entity_dictionary", "实体词典"},
      {syncpb::ANALYSIS_ASSET_TYPE_ENTITY_ALIASES, "plugin_manager.assets.type_entity_aliases", "实体别名"},
      {syncpb::ANALYSIS_ASSET_TYPE_RELATION_PREDICATES, "plugin_manager.assets.type_relation_predicates", "关系谓词"},
      {syncpb::ANALYSIS_ASSET_TYPE_ENTITY_EXTRACTION_RULES, "plugin_manager.assets.type_entity_rules", "实体抽取规则"},
      {syncpb::ANALYSIS_ASSET_TYPE_RELATION_EXTRACTION_RULES, "plugin_manager.assets.type_relation_rules",
       "关系抽取规则"},
      {syncpb::ANALYSIS_ASSET_TYPE_KG_SCHEMA, "plugin_manager.assets.type_kg_schema", "KG Schema"},
      {syncpb::ANALYSIS_ASSET_TYPE_DEPENDENCY_EXTRACTION_RULES, "plugin_manager.assets.type_dependency_rules",
       "依存规则"},
      {syncpb::ANALYSIS_ASSET_TYPE_MODEL_PROFILE, "plugin_manager.assets.type_model_profile", "模型配置"},
  };
  for (const auto& label : labels) {
    if (label.type == assetType) {
      return core::i18n::tr(table, QString::fromLatin1(label.key), QString::fromUtf8(label.fallback));
    }
  }
  return QString::fromStdString(syncpb::AnalysisAssetType_Name(static_cast<syncpb::AnalysisAssetType>(assetType)));
}

AnalysisTextAsset analysisTextAssetFromPb(const syncpb::AnalysisAssetManifest& pb,
                                          const std::optional<core::i18n::I18nService>& table) {
  AnalysisTextAsset asset;
  asset.assetType = pb.key().type();
  asset.language = QString::fromStdString(pb.key().language());
  asset.assetId = QString::fromStdString(pb.key().asset_id());
  asset.displayName =
      pb.display_name().empty() ? analysisTextAssetTypeLabel(asset.assetType, table) : QString::fromStdString(pb.display_name());
  asset.entryCount = pb.entry_count();
  asset.sha256 = QString::fromStdString(pb.sha256());
  asset.fileName = QString::fromStdString(pb.file_name());
  if (pb.updated_at() > 0) {
    asset.updatedAt = QDateTime::fromSecsSinceEpoch(pb.updated_at()).toLocalTime();
  }
  return asset;
}

}  // namespace features::plugin_manager::analysis
