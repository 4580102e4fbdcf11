#pragma once

// The mapping between the dictionary tab's changes, imports and exports and the dictionary
// facade's messages, one per call. Texts travel as UTF-8; the wire has no presence on these
// fields, so an empty text and an absent one send the same.

#include <QByteArray>
#include <QStringList>

#include "features/plugins/domain/analysis/analysis_dictionary_write_models.h"
#include "vantrel/facade/analysis/analysis_dictionary.pb.h"

namespace features::plugin_manager::analysis {

[[nodiscard]] vantrel::facade::analysis::UpsertDictionaryRequest dictionaryUpsertToPb(const DictionaryUpsert& upsert);

[[nodiscard]] vantrel::facade::analysis::DeleteDictionaryRequest dictionaryDeleteToPb(const QString& spaceId,
                                                                                    const QString& dictionaryId);

[[nodiscard]] vantrel::facade::analysis::UpdateDictionaryEnabledRequest dictionaryEnabledToPb(
    const QString& spaceId, const QString& dictionaryId, bool enabled);

[[nodiscard]] vantrel::facade::analysis::AddDictionaryEntriesRequest dictionaryEntriesAdditionToPb(
    const DictionaryEntriesAddition& addition);
[[nodiscard]] DictionaryEntriesAdded dictionaryEntriesAddedFromPb(
    const vantrel::facade::analysis::AddDictionaryEntriesResponse& response);

[[nodiscard]] vantrel::facade::analysis::RemoveDictionaryEntriesRequest dictionaryEntriesRemovalToPb(
    const QString& spaceId, const QString& dictionaryId, const QStringList& words);

// The entry is always sent, also when all its fields are empty.
[[nodiscard]] vantrel::facade::analysis::UpdateDictionaryEntryRequest dictionaryEntryUpdateToPb(
    const QString& spaceId, const QString& dictionaryId, const DictionaryEntry& entry);

[[nodiscard]] vantrel::facade::analysis::AddStopwordsRequest stopwordsAdditionToPb(const QString& spaceId,
                                                                                 const QString& language,
                                                                                 const QStringList& words);
[[nodiscard]] vantrel::facade::analysis::RemoveStopwordsRequest stopwordsRemovalToPb(const QString& spaceId,
                                                                                   const QString& language,
                                                                                   const QStringList& words);

[[nodiscard]] vantrel::facade::analysis::UpsertSynonymGroupRequest synonymGroupUpsertToPb(
    const SynonymGroupUpsert& upsert);
[[nodiscard]] vantrel::facade::analysis::DeleteSynonymGroupRequest synonymGroupDeleteToPb(const QString& spaceId,
                                                                                        const QString& groupId,
                                                                                        const QString& language);

[[nodiscard]] vantrel::facade::analysis::UpsertFacadeAnalysisAssetRequest analysisAssetUpsertToPb(
    const AnalysisAssetUpsert& upsert);
[[nodiscard]] vantrel::facade::analysis::DeleteFacadeAnalysisAssetRequest analysisAssetDeleteToPb(
    const AnalysisAssetKey& key);

[[nodiscard]] vantrel::facade::analysis::ImportDictionaryRequest dictionaryImportMetaToPb(
    const DictionaryImportMeta& meta);
[[nodiscard]] vantrel::facade::analysis::ImportDictionaryRequest dictionaryImportChunkToPb(const QByteArray& chunk,
                                                                                         qint64 index);
[[nodiscard]] DictionaryImportResult dictionaryImportResultFromPb(
    const vantrel::facade::analysis::ImportDictionaryResponse& response);

[[nodiscard]] vantrel::facade::analysis::ExportDictionaryRequest dictionaryExportRequestToPb(
    const DictionaryExportRequest& request);
[[nodiscard]] DictionaryExportChunk dictionaryExportChunkFromPb(
    const vantrel::facade::analysis::ExportDictionaryResponse& response);

}  // namespace features::plugin_manager::analysis
