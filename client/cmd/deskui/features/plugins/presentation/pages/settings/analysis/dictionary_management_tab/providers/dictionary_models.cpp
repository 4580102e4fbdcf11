/*
 * Turns an asset type number into the label the screens show, by looking it up in a fixed table of
 * translation keys and Chinese fallback texts, and gives the wire name for a type the table does
 * not have.
 */
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/dictionary_models.h"

#include "core/i18n/i18n_providers.h"
#include "features/plugins/data/analysis/analysis_dictionary_queries.h"

namespace features::plugin_manager::analysis {

QString analysisTextAssetTypeLabel(int assetType, const std::optional<core::i18n::I18nService>& table) {
  struct Label {
    int type;
    const char* key;
    const char* fallback;
  };
  namespace type = analysis_asset_type;
  // A new asset type needs a row here to get a translated label; without one it falls through to
  // the wire name.
  static constexpr Label labels[] = {
      {type::kEntityDictionary, "plugin_manager.assets.type_entity_dictionary", "实体词典"},
      {type::kEntityAliases, "plugin_manager.assets.type_entity_aliases", "实体别名"},
      {type::kRelationPredicates, "plugin_manager.assets.type_relation_predicates", "关系谓词"},
      {type::kEntityExtractionRules, "plugin_manager.assets.type_entity_rules", "实体抽取规则"},
      {type::kRelationExtractionRules, "plugin_manager.assets.type_relation_rules", "关系抽取规则"},
      {type::kKgSchema, "plugin_manager.assets.type_kg_schema", "KG Schema"},
      {type::kDependencyExtractionRules, "plugin_manager.assets.type_dependency_rules", "依存规则"},
      {type::kModelProfile, "plugin_manager.assets.type_model_profile", "模型配置"},
  };
  for (const auto& label : labels) {
    if (label.type == assetType) {
      // The keys are plain ASCII, while the fallbacks hold Chinese text and must be decoded as
      // UTF-8 to stay readable.
      return core::i18n::tr(table, QString::fromLatin1(label.key), QString::fromUtf8(label.fallback));
    }
  }
  return analysisAssetTypeWireName(assetType);
}

}  // namespace features::plugin_manager::analysis
