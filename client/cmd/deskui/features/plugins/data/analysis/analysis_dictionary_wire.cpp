/*
 * Builds the read requests of the dictionary facade from client values and turns its responses
 * into the client models. Builders fill a fresh message and return it; readers take a const
 * response and keep no state between calls. List readers walk the repeated field in order and
 * append one model per record, so nothing is sorted, filtered or deduplicated on the way. Asset
 * types cross as plain ints, which rests on the compile-time checks below. Input is not validated
 * here: empty ids and unknown type numbers go out as given.
 */
#include "features/plugins/data/analysis/analysis_dictionary_wire.h"

#include "features/plugins/data/analysis/analysis_rule_wire.h"
#include "protocol/common/wire.h"
#include "vantrel/client/plugins/analysis/analysis_common.pb.h"
#include "vantrel/common/language.pb.h"

namespace features::plugin_manager::analysis {

namespace {

namespace dictpb = ::vantrel::facade::analysis;
namespace dictsync = ::vantrel::client::node_agent::sync;

// The client keeps its own asset type numbers, and the functions below cast between them and the
// protocol's enum without a lookup table. These checks stop the build if the two numberings drift
// apart; otherwise a request would silently name another type. A new client constant needs its own
// line here.
static_assert(analysis_asset_type::kUnspecified == dictsync::ANALYSIS_ASSET_TYPE_UNSPECIFIED);
static_assert(analysis_asset_type::kDictionaryCustom == dictsync::ANALYSIS_ASSET_TYPE_DICTIONARY_CUSTOM);
static_assert(analysis_asset_type::kDictionaryStopwords == dictsync::ANALYSIS_ASSET_TYPE_DICTIONARY_STOPWORDS);
static_assert(analysis_asset_type::kDictionarySynonyms == dictsync::ANALYSIS_ASSET_TYPE_DICTIONARY_SYNONYMS);
static_assert(analysis_asset_type::kEntityDictionary == dictsync::ANALYSIS_ASSET_TYPE_ENTITY_DICTIONARY);
static_assert(analysis_asset_type::kEntityAliases == dictsync::ANALYSIS_ASSET_TYPE_ENTITY_ALIASES);
static_assert(analysis_asset_type::kEntityExtractionRules == dictsync::ANALYSIS_ASSET_TYPE_ENTITY_EXTRACTION_RULES);
static_assert(analysis_asset_type::kRelationPredicates == dictsync::ANALYSIS_ASSET_TYPE_RELATION_PREDICATES);
static_assert(analysis_asset_type::kRelationExtractionRules ==
              dictsync::ANALYSIS_ASSET_TYPE_RELATION_EXTRACTION_RULES);
static_assert(analysis_asset_type::kKgSchema == dictsync::ANALYSIS_ASSET_TYPE_KG_SCHEMA);
static_assert(analysis_asset_type::kDependencyExtractionRules ==
              dictsync::ANALYSIS_ASSET_TYPE_DEPENDENCY_EXTRACTION_RULES);
static_assert(analysis_asset_type::kModelProfile == dictsync::ANALYSIS_ASSET_TYPE_MODEL_PROFILE);

using protocol::common::fromStd;
using protocol::common::toStd;
// A text that was never set and one sent as empty both read as an empty string, so the two cannot
// be told apart and both become nullopt. "n" stays "n". Used for the fields whose absence the
// models express, the description and the pos.
std::optional<QString> dictOptionalText(const std::string& value) {
  return value.empty() ? std::nullopt : std::optional<QString>(fromStd(value));
}

}  // namespace

QList<SupportedLanguage> supportedLanguagesFromPb(const dictpb::GetSupportedLanguagesResponse& response) {
  QList<SupportedLanguage> languages;
  // The braces fill SupportedLanguage by position: code, name, model name, loaded. Reordering the
  // struct's two neighbouring text fields would still compile and swap the values.
  for (const auto& language : response.languages()) {
    languages.append({fromStd(language.code()), fromStd(language.name()), fromStd(language.model_name()),
                      language.is_loaded()});
  }
  return languages;
}

// The kind is fixed to "custom", so callers choose no more than the space and the language.
dictpb::ListDictionariesRequest analysisListDictionariesRequest(const QString& spaceId, const QString& language) {
  dictpb::ListDictionariesRequest request;
  request.set_space_id(toStd(spaceId));
  request.set_language(toStd(language));
  request.set_kind("custom");
  // Disabled dictionaries are asked for as well; the enabled flag read by dictionaryInfoFromPb is
  // what tells them apart in the list.
  request.set_enabled_only(false);
  return request;
}

// Filled by position, like the other braced models here. The message also has a kind, which is not
// carried over. An empty message gives a default DictionaryInfo: empty texts, count 0, no
// description, not enabled.
DictionaryInfo dictionaryInfoFromPb(const dictpb::DictionaryInfo& pb) {
  return {fromStd(pb.id()), fromStd(pb.name()), pb.entry_count(), dictOptionalText(pb.description()), pb.enabled()};
}

QList<DictionaryInfo> dictionariesFromPb(const dictpb::ListDictionariesResponse& response) {
  QList<DictionaryInfo> list;
  for (const auto& info : response.dictionaries()) {
    list.append(dictionaryInfoFromPb(info));
  }
  return list;
}

// The keyword, offset and limit are sent unchanged: nothing is trimmed, clamped or given a
// default, so the caller must supply the values it means.
dictpb::QueryEntriesRequest analysisQueryEntriesRequest(const QString& spaceId, const QString& dictionaryId,
                                                        const QString& keyword, int offset, int limit) {
  dictpb::QueryEntriesRequest request;
  request.set_space_id(toStd(spaceId));
  request.set_dictionary_id(toStd(dictionaryId));
  request.set_keyword(toStd(keyword));
  request.set_offset(offset);
  request.set_limit(limit);
  return request;
}

DictionaryEntry dictionaryEntryFromPb(const dictpb::DictionaryEntry& pb) {
  return {fromStd(pb.word()), dictOptionalText(pb.pos()), pb.weight()};
}

DictionaryEntriesResult dictionaryEntriesFromPb(const dictpb::QueryEntriesResponse& response) {
  DictionaryEntriesResult result;
  for (const auto& entry : response.entries()) {
    result.entries.append(dictionaryEntryFromPb(entry));
  }
  // The total comes from the response's own field, not from the number of entries read. A page of
  // 2 entries with a total of 40 gives entries.size() 2 and totalCount 40, so paging must go by
  // totalCount.
  result.totalCount = response.total_count();
  return result;
}

dictpb::GetStopwordsRequest analysisStopwordsRequest(const QString& spaceId, const QString& language) {
  dictpb::GetStopwordsRequest request;
  request.set_space_id(toStd(spaceId));
  request.set_language(toStd(language));
  return request;
}

QStringList stopwordsFromPb(const dictpb::GetStopwordsResponse& response) {
  QStringList words;
  // The number of words is known up front, so the list is sized once instead of growing during the
  // loop.
  words.reserve(response.words_size());
  for (const auto& word : response.words()) {
    words.append(fromStd(word));
  }
  return words;
}

dictpb::ListSynonymGroupsRequest analysisSynonymGroupsRequest(const QString& spaceId, const QString& language) {
  dictpb::ListSynonymGroupsRequest request;
  request.set_space_id(toStd(spaceId));
  request.set_language(toStd(language));
  return request;
}

SynonymGroup synonymGroupFromPb(const dictpb::SynonymGroup& pb) {
  // The synonyms start empty and are appended below. The main word stays in its own field and is
  // not added to them.
  SynonymGroup group{fromStd(pb.id()), fromStd(pb.main_word()), {}};
  for (const auto& synonym : pb.synonyms()) {
    group.synonyms.append(fromStd(synonym));
  }
  return group;
}

QList<SynonymGroup> synonymGroupsFromPb(const dictpb::ListSynonymGroupsResponse& response) {
  QList<SynonymGroup> groups;
  for (const auto& group : response.groups()) {
    groups.append(synonymGroupFromPb(group));
  }
  return groups;
}

// Asks for a single asset type although the message takes a list of them, so the answer can be
// read as the assets of that type. The model id of the request is left unset.
dictpb::ListFacadeAnalysisAssetsRequest analysisTextAssetsRequest(const QString& spaceId, int assetType,
                                                                  const QString& language) {
  dictpb::ListFacadeAnalysisAssetsRequest request;
  request.set_space_id(toStd(spaceId));
  // The cast does not check the number. One without a named enum value, such as 77, is still sent
  // as 77 rather than replaced by the unspecified type.
  request.add_types(static_cast<dictsync::AnalysisAssetType>(assetType));
  request.set_language(toStd(language));
  return request;
}

// A manifest without a key reads as the key's defaults, type 0 and empty texts, because protobuf
// returns a default instance for an unset message.
AnalysisTextAsset analysisTextAssetFromPb(const dictsync::AnalysisAssetManifest& pb) {
  AnalysisTextAsset asset;
  // The enum converts to int as it is, so a type number the client has no constant for is kept.
  asset.assetType = pb.key().type();
  asset.language = fromStd(pb.key().language());
  asset.assetId = fromStd(pb.key().asset_id());
  asset.displayName = fromStd(pb.display_name());
  asset.entryCount = pb.entry_count();
  asset.sha256 = fromStd(pb.sha256());
  asset.fileName = fromStd(pb.file_name());
  // The time is in whole seconds since the epoch. Zero or less counts as not known and leaves
  // updatedAt without a value, so 0 does not show as a date in 1970. toLocalTime changes the zone
  // the time is shown in, not the moment: 1714979289 converts back to the same number.
  if (pb.updated_at() > 0) {
    asset.updatedAt = QDateTime::fromSecsSinceEpoch(pb.updated_at()).toLocalTime();
  }
  return asset;
}

QList<AnalysisTextAsset> analysisTextAssetsFromPb(const dictpb::ListFacadeAnalysisAssetsResponse& response) {
  QList<AnalysisTextAsset> assets;
  for (const auto& manifest : response.assets()) {
    assets.append(analysisTextAssetFromPb(manifest));
  }
  return assets;
}

// Space, type, language and asset id together form the key of one asset; all four must be the
// values it is stored under.
dictpb::GetFacadeAnalysisAssetContentRequest analysisAssetContentRequest(const QString& spaceId, int assetType,
                                                                         const QString& language,
                                                                         const QString& assetId) {
  dictpb::GetFacadeAnalysisAssetContentRequest request;
  request.set_space_id(toStd(spaceId));
  request.set_type(static_cast<dictsync::AnalysisAssetType>(assetType));
  request.set_language(toStd(language));
  request.set_asset_id(toStd(assetId));
  return request;
}

// The language is a protocol number here, not a code such as "zh" as in the other requests of this
// mapping, and is cast without a check.
dictpb::ListAnalysisRuleFormOptionsRequest analysisRuleFormOptionsRequest(const QString& spaceId, int language) {
  dictpb::ListAnalysisRuleFormOptionsRequest request;
  request.set_space_id(toStd(spaceId));
  request.set_language(static_cast<vantrel::common::Language>(language));
  // The groups are listed by hand, so one added to RuleFormOptionGroup is not requested until it
  // is added here as well. They go out in this order, entity types first.
  for (const auto group : {RuleFormOptionGroup::entityType, RuleFormOptionGroup::relationPredicate,
                           RuleFormOptionGroup::dependencyRole, RuleFormOptionGroup::tokenPos,
                           RuleFormOptionGroup::windowTokens}) {
    request.add_groups(toFacadeRuleFormOptionGroup(group));
  }
  return request;
}

}  // namespace features::plugin_manager::analysis
