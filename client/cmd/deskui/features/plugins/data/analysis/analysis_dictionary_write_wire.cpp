/*
 * Builds the facade's write requests from the client's edit models and reads back the counts and
 * file chunks it answers with. Each builder fills a new message and returns it; nothing is sent,
 * checked or remembered here. Word lists and entries go through two shared helpers, so additions,
 * removals and updates encode them alike. An import is described by one meta message and separate
 * chunk messages of the same type, while an export is read one chunk message at a time. Keys and
 * texts are passed on as given, empty ones included.
 */
#include "features/plugins/data/analysis/analysis_dictionary_write_wire.h"

#include "features/plugins/data/analysis/analysis_rule_wire.h"
#include "protocol/common/wire.h"
#include "vantrel/client/node_agent/sync/analysis_asset.pb.h"

namespace features::plugin_manager::analysis {

namespace {

namespace writepb = ::vantrel::facade::analysis;
namespace writesync = ::vantrel::client::node_agent::sync;

using protocol::common::toStd;

// Appends to whatever the target already holds; the builders below pass the field of a new
// request, so it starts empty. Order and duplicates are kept, and an empty list leaves the field
// empty. Being a template, it accepts any repeated field whose Add takes a string.
template <class Repeated>
void addWords(Repeated* target, const QStringList& words) {
  for (const auto& word : words) {
    target->Add(toStd(word));
  }
}

void fillEntry(writepb::DictionaryEntry* target, const DictionaryEntry& entry) {
  target->set_word(toStd(entry.word));
  // An absent pos is sent as an empty text, which the read side turns back into an absent one. A
  // pos that is present but empty therefore comes back as absent too.
  target->set_pos(toStd(entry.pos.value_or(QString())));
  target->set_weight(entry.weight);
}

}  // namespace

// No dictionary id is filled in: the space, the name and the language are what the request
// identifies the dictionary by. The description is set even when empty, and an empty one reads
// back as absent.
writepb::UpsertDictionaryRequest dictionaryUpsertToPb(const DictionaryUpsert& upsert) {
  writepb::UpsertDictionaryRequest request;
  request.set_space_id(toStd(upsert.spaceId));
  request.set_name(toStd(upsert.name));
  request.set_language(toStd(upsert.language));
  request.set_description(toStd(upsert.description));
  return request;
}

writepb::DeleteDictionaryRequest dictionaryDeleteToPb(const QString& spaceId, const QString& dictionaryId) {
  writepb::DeleteDictionaryRequest request;
  request.set_space_id(toStd(spaceId));
  request.set_dictionary_id(toStd(dictionaryId));
  return request;
}

// Carries the wanted state itself rather than a toggle, so building it twice from the same values
// gives the same request.
writepb::UpdateDictionaryEnabledRequest dictionaryEnabledToPb(const QString& spaceId, const QString& dictionaryId,
                                                              bool enabled) {
  writepb::UpdateDictionaryEnabledRequest request;
  request.set_space_id(toStd(spaceId));
  request.set_dictionary_id(toStd(dictionaryId));
  request.set_enabled(enabled);
  return request;
}

writepb::AddDictionaryEntriesRequest dictionaryEntriesAdditionToPb(const DictionaryEntriesAddition& addition) {
  writepb::AddDictionaryEntriesRequest request;
  request.set_space_id(toStd(addition.spaceId));
  request.set_dictionary_id(toStd(addition.dictionaryId));
  for (const auto& entry : addition.entries) {
    // add_entries appends an empty entry owned by the request and returns a pointer to it, so it
    // is filled in place and must not be freed.
    fillEntry(request.add_entries(), entry);
  }
  // Applies to the whole request, not to single entries. How entries were handled comes back as
  // the three counts read by dictionaryEntriesAddedFromPb.
  request.set_skip_existing(addition.skipExisting);
  return request;
}

DictionaryEntriesAdded dictionaryEntriesAddedFromPb(const writepb::AddDictionaryEntriesResponse& response) {
  // Filled by position: added, updated, skipped. All three are counts, so a changed order in the
  // struct would compile and mix them up.
  return {response.added_count(), response.updated_count(), response.skipped_count()};
}

// Entries are named by their word alone, without pos or weight. An empty list still builds a
// request, with no words in it.
writepb::RemoveDictionaryEntriesRequest dictionaryEntriesRemovalToPb(const QString& spaceId,
                                                                     const QString& dictionaryId,
                                                                     const QStringList& words) {
  writepb::RemoveDictionaryEntriesRequest request;
  request.set_space_id(toStd(spaceId));
  request.set_dictionary_id(toStd(dictionaryId));
  addWords(request.mutable_words(), words);
  return request;
}

// The request has no separate field for the word to change: it is the one inside the entry. pos
// and weight are both sent, so a caller changing one must fill in the current value of the other.
writepb::UpdateDictionaryEntryRequest dictionaryEntryUpdateToPb(const QString& spaceId, const QString& dictionaryId,
                                                                const DictionaryEntry& entry) {
  writepb::UpdateDictionaryEntryRequest request;
  request.set_space_id(toStd(spaceId));
  request.set_dictionary_id(toStd(dictionaryId));
  fillEntry(request.mutable_entry(), entry);
  return request;
}

// Stopwords are addressed by space and language; no dictionary id is involved, unlike the entries
// above.
writepb::AddStopwordsRequest stopwordsAdditionToPb(const QString& spaceId, const QString& language,
                                                   const QStringList& words) {
  writepb::AddStopwordsRequest request;
  request.set_space_id(toStd(spaceId));
  request.set_language(toStd(language));
  addWords(request.mutable_words(), words);
  return request;
}

writepb::RemoveStopwordsRequest stopwordsRemovalToPb(const QString& spaceId, const QString& language,
                                                     const QStringList& words) {
  writepb::RemoveStopwordsRequest request;
  request.set_space_id(toStd(spaceId));
  request.set_language(toStd(language));
  addWords(request.mutable_words(), words);
  return request;
}

// The group id is sent as given, even when empty. The synonyms are the complete list held by the
// upsert, not a difference from an earlier one, and the main word is not added to them.
writepb::UpsertSynonymGroupRequest synonymGroupUpsertToPb(const SynonymGroupUpsert& upsert) {
  writepb::UpsertSynonymGroupRequest request;
  request.set_space_id(toStd(upsert.spaceId));
  request.set_group_id(toStd(upsert.groupId));
  request.set_language(toStd(upsert.language));
  request.set_main_word(toStd(upsert.mainWord));
  addWords(request.mutable_synonyms(), upsert.synonyms);
  return request;
}

writepb::DeleteSynonymGroupRequest synonymGroupDeleteToPb(const QString& spaceId, const QString& groupId,
                                                          const QString& language) {
  writepb::DeleteSynonymGroupRequest request;
  request.set_space_id(toStd(spaceId));
  request.set_group_id(toStd(groupId));
  request.set_language(toStd(language));
  return request;
}

// An asset goes out in one of two shapes, chosen by whether rulePattern is set: a structured
// payload marked as binary, or plain text marked as UTF-8 lines. The format has to agree with the
// field that is filled.
writepb::UpsertFacadeAnalysisAssetRequest analysisAssetUpsertToPb(const AnalysisAssetUpsert& upsert) {
  writepb::UpsertFacadeAnalysisAssetRequest request;
  request.set_space_id(toStd(upsert.key.spaceId));
  request.set_type(static_cast<writesync::AnalysisAssetType>(upsert.key.assetType));
  request.set_language(toStd(upsert.key.language));
  request.set_asset_id(toStd(upsert.key.assetId));
  request.set_display_name(toStd(upsert.displayName));
  // With a rule pattern the content field stays unset, so any text in upsert.content is not sent.
  if (upsert.rulePattern) {
    request.set_format(writesync::ANALYSIS_ASSET_FORMAT_PROTO_BINARY);
  } else {
    request.set_format(writesync::ANALYSIS_ASSET_FORMAT_TEXT_LINES_UTF8);
    request.set_content(toStd(upsert.content));
  }
  request.set_enabled(upsert.enabled);
  request.set_file_name(toStd(upsert.fileName));
  // mutable_payload creates the payload as soon as it is called, so it is reached only with a
  // pattern; a text asset then has no payload at all, not an empty one.
  if (upsert.rulePattern) {
    *request.mutable_payload()->mutable_extraction_rule_pattern() = analysisRulePatternToPb(*upsert.rulePattern);
  }
  return request;
}

// Takes the same four key parts as the upsert, so an asset is deleted under the key it was saved
// with.
writepb::DeleteFacadeAnalysisAssetRequest analysisAssetDeleteToPb(const AnalysisAssetKey& key) {
  writepb::DeleteFacadeAnalysisAssetRequest request;
  request.set_space_id(toStd(key.spaceId));
  request.set_type(static_cast<writesync::AnalysisAssetType>(key.assetType));
  request.set_language(toStd(key.language));
  request.set_asset_id(toStd(key.assetId));
  return request;
}

// Names the target of an import and carries no file bytes. Chunk messages hold neither a space nor
// a dictionary id, so this is the one that says where the content belongs.
writepb::ImportDictionaryRequest dictionaryImportMetaToPb(const DictionaryImportMeta& meta) {
  writepb::ImportDictionaryRequest request;
  auto* wire = request.mutable_meta();
  wire->set_space_id(toStd(meta.spaceId));
  wire->set_dictionary_id(toStd(meta.dictionaryId));
  wire->set_name(toStd(meta.name));
  wire->set_language(toStd(meta.language));
  wire->set_merge(meta.merge);
  wire->set_file_name(toStd(meta.fileName));
  // The size is the caller's figure and is not compared with the chunks built below.
  wire->set_total_bytes(meta.totalBytes);
  return request;
}

// The index is sent as given; the caller does the counting and must keep it in step with the order
// of the chunks.
writepb::ImportDictionaryRequest dictionaryImportChunkToPb(const QByteArray& chunk, qint64 index) {
  writepb::ImportDictionaryRequest request;
  // Passing pointer and length sends the bytes as they are: a zero byte does not end the chunk,
  // and no text conversion is applied, so a chunk may end in the middle of a UTF-8 character.
  request.set_content_chunk(chunk.constData(), static_cast<std::size_t>(chunk.size()));
  request.set_chunk_index(index);
  return request;
}

DictionaryImportResult dictionaryImportResultFromPb(const writepb::ImportDictionaryResponse& response) {
  return {response.imported_count()};
}

writepb::ExportDictionaryRequest dictionaryExportRequestToPb(const DictionaryExportRequest& request) {
  writepb::ExportDictionaryRequest wire;
  wire.set_space_id(toStd(request.spaceId));
  wire.set_dictionary_id(toStd(request.dictionaryId));
  wire.set_language(toStd(request.language));
  return wire;
}

// Reads one message of an export. The done flag and the count are handed on with the bytes, so it
// is for the caller to join the chunks and to notice the end.
DictionaryExportChunk dictionaryExportChunkFromPb(const writepb::ExportDictionaryResponse& response) {
  const auto& chunk = response.content_chunk();
  // QByteArray makes its own copy here, so the chunk stays valid after the response is gone. The
  // explicit size keeps zero bytes inside the data, and an empty chunk gives an empty array.
  return {QByteArray(chunk.data(), static_cast<qsizetype>(chunk.size())), response.done(), response.exported_count()};
}

}  // namespace features::plugin_manager::analysis
