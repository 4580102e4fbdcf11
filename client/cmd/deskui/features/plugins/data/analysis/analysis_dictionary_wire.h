/*
 * Free functions that convert and do nothing else: they send no call and hold no state. Requests
 * are built from the caller's values, and responses are read into the client models in wire order.
 * Dictionaries, entries, synonym groups and assets have a reader for one record, which the list
 * reader applies to each element. The readers do not look for a failure reported in an answer, so
 * a caller must check for one first, or a failed answer can pass for an empty list.
 */
#pragma once

// The mapping between the dictionary tab's read side and the dictionary facade's messages, one
// per call. Texts travel as UTF-8; an empty optional text on the wire is absent.

#include <QList>
#include <QStringList>

#include "features/plugins/domain/analysis/analysis_dictionary_models.h"
#include "vantrel/client/node_agent/sync/analysis_asset.pb.h"
#include "vantrel/facade/analysis/analysis_dictionary.pb.h"

namespace features::plugin_manager::analysis {

[[nodiscard]] QList<SupportedLanguage> supportedLanguagesFromPb(
    const vantrel::facade::analysis::GetSupportedLanguagesResponse& response);

// Asks for custom dictionaries, disabled ones included.
[[nodiscard]] vantrel::facade::analysis::ListDictionariesRequest analysisListDictionariesRequest(
    const QString& spaceId, const QString& language);
[[nodiscard]] DictionaryInfo dictionaryInfoFromPb(const vantrel::facade::analysis::DictionaryInfo& pb);
[[nodiscard]] QList<DictionaryInfo> dictionariesFromPb(const vantrel::facade::analysis::ListDictionariesResponse& response);

[[nodiscard]] vantrel::facade::analysis::QueryEntriesRequest analysisQueryEntriesRequest(
    const QString& spaceId, const QString& dictionaryId, const QString& keyword, int offset, int limit);
[[nodiscard]] DictionaryEntry dictionaryEntryFromPb(const vantrel::facade::analysis::DictionaryEntry& pb);
// totalCount is the facade's figure and can exceed the number of entries in this page.
[[nodiscard]] DictionaryEntriesResult dictionaryEntriesFromPb(const vantrel::facade::analysis::QueryEntriesResponse& response);

[[nodiscard]] vantrel::facade::analysis::GetStopwordsRequest analysisStopwordsRequest(const QString& spaceId,
                                                                                    const QString& language);
[[nodiscard]] QStringList stopwordsFromPb(const vantrel::facade::analysis::GetStopwordsResponse& response);

[[nodiscard]] vantrel::facade::analysis::ListSynonymGroupsRequest analysisSynonymGroupsRequest(const QString& spaceId,
                                                                                             const QString& language);
[[nodiscard]] SynonymGroup synonymGroupFromPb(const vantrel::facade::analysis::SynonymGroup& pb);
[[nodiscard]] QList<SynonymGroup> synonymGroupsFromPb(const vantrel::facade::analysis::ListSynonymGroupsResponse& response);

// assetType is the protocol's number, cast unchecked; the same holds for the content request
// below.
[[nodiscard]] vantrel::facade::analysis::ListFacadeAnalysisAssetsRequest analysisTextAssetsRequest(
    const QString& spaceId, int assetType, const QString& language);
// Keeps an unknown type number, and leaves updatedAt without a value unless the wire time is above
// zero.
[[nodiscard]] AnalysisTextAsset analysisTextAssetFromPb(const vantrel::client::node_agent::sync::AnalysisAssetManifest& pb);
[[nodiscard]] QList<AnalysisTextAsset> analysisTextAssetsFromPb(
    const vantrel::facade::analysis::ListFacadeAnalysisAssetsResponse& response);

[[nodiscard]] vantrel::facade::analysis::GetFacadeAnalysisAssetContentRequest analysisAssetContentRequest(
    const QString& spaceId, int assetType, const QString& language, const QString& assetId);

// Here language is the protocol's number, not a language code, and all five option groups are
// requested at once.
[[nodiscard]] vantrel::facade::analysis::ListAnalysisRuleFormOptionsRequest analysisRuleFormOptionsRequest(
    const QString& spaceId, int language);

}  // namespace features::plugin_manager::analysis
