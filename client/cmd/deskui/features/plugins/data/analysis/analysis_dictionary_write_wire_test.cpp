// The dictionary tab's changes, imports and exports against the dictionary facade's messages.

#include "features/plugins/data/analysis/analysis_dictionary_write_wire.h"

#include <gtest/gtest.h>

#include "vantrel/client/node_agent/sync/analysis_asset.pb.h"

namespace features::plugin_manager::analysis {
namespace {

namespace writepb = ::vantrel::facade::analysis;
namespace writesync = ::vantrel::client::node_agent::sync;

QString text(const std::string& value) { return QString::fromStdString(value); }

TEST(AnalysisDictionaryWriteWire, EntryAdditionsKeepTheEntriesInOrderAndSendAnAbsentPosAsEmpty) {
  struct Case {
    const char* name;
    DictionaryEntriesAddition addition;
  };
  const std::vector<Case> cases{
      {"nothing", {}},
      {"one entry with pos", {"team", "d1", {{"苹果", QStringLiteral("n"), 2.5}}, true}},
      {"entries in order, one without pos or weight",
       {"public", "d2", {{"b", std::nullopt, 0}, {"a", QStringLiteral("v"), 1}, {"c", std::nullopt, 3}}, false}}};
  for (const auto& c : cases) {
    const auto wire = dictionaryEntriesAdditionToPb(c.addition);
    EXPECT_EQ(text(wire.space_id()), c.addition.spaceId) << c.name;
    EXPECT_EQ(text(wire.dictionary_id()), c.addition.dictionaryId) << c.name;
    EXPECT_EQ(wire.skip_existing(), c.addition.skipExisting) << c.name;
    ASSERT_EQ(wire.entries_size(), c.addition.entries.size()) << c.name;
    for (int i = 0; i < wire.entries_size(); ++i) {
      const auto& entry = c.addition.entries[i];
      EXPECT_EQ(text(wire.entries(i).word()), entry.word) << c.name;
      EXPECT_EQ(text(wire.entries(i).pos()), entry.pos.value_or(QString())) << c.name;
      EXPECT_EQ(wire.entries(i).weight(), entry.weight) << c.name;
    }
  }
  EXPECT_EQ(dictionaryEntriesAdditionToPb({}).SerializeAsString(), std::string());
}

TEST(AnalysisDictionaryWriteWire, AnEntryUpdateAlwaysCarriesItsEntry) {
  const auto empty = dictionaryEntryUpdateToPb({}, {}, {});
  EXPECT_TRUE(empty.has_entry());
  const auto wire = dictionaryEntryUpdateToPb("s", "d", {"词", std::nullopt, 0.5});
  EXPECT_EQ(wire.space_id(), "s");
  EXPECT_EQ(wire.dictionary_id(), "d");
  EXPECT_EQ(text(wire.entry().word()), QStringLiteral("词"));
  EXPECT_EQ(wire.entry().pos(), "");
  EXPECT_EQ(wire.entry().weight(), 0.5);
}

TEST(AnalysisDictionaryWriteWire, WordListsTravelInTheirOrder) {
  const QStringList words{"的", "了", "的", ""};
  const auto added = stopwordsAdditionToPb("s", "zh", words);
  const auto removed = stopwordsRemovalToPb("s", "zh", words);
  const auto entries = dictionaryEntriesRemovalToPb("s", "d", words);
  const auto synonyms = synonymGroupUpsertToPb({"s", {}, "zh", "main", words});
  for (const auto* list : {&added.words(), &removed.words(), &entries.words(), &synonyms.synonyms()}) {
    ASSERT_EQ(list->size(), words.size());
    for (int i = 0; i < list->size(); ++i) {
      EXPECT_EQ(text(list->Get(i)), words[i]) << i;
    }
  }
  EXPECT_EQ(added.language(), "zh");
  EXPECT_EQ(removed.space_id(), "s");
  EXPECT_EQ(stopwordsAdditionToPb({}, {}, {}).SerializeAsString(), std::string());
}

TEST(AnalysisDictionaryWriteWire, KeyedRequestsCarryTheirIds) {
  const auto upsert = dictionaryUpsertToPb({"team", "名字", "zh", "导入的词典"});
  EXPECT_EQ(upsert.space_id(), "team");
  EXPECT_EQ(text(upsert.name()), QStringLiteral("名字"));
  EXPECT_EQ(upsert.language(), "zh");
  EXPECT_EQ(text(upsert.description()), QStringLiteral("导入的词典"));
  EXPECT_EQ(upsert.entries_size(), 0);

  const auto remove = dictionaryDeleteToPb("s", "d1");
  EXPECT_EQ(remove.space_id(), "s");
  EXPECT_EQ(remove.dictionary_id(), "d1");
  for (const bool enabled : {true, false}) {
    const auto toggle = dictionaryEnabledToPb("s", "d1", enabled);
    EXPECT_EQ(toggle.dictionary_id(), "d1");
    EXPECT_EQ(toggle.enabled(), enabled);
  }
  const auto group = synonymGroupUpsertToPb({"s", "g1", "en", "car", {"auto"}});
  EXPECT_EQ(group.group_id(), "g1");
  EXPECT_EQ(group.main_word(), "car");
  // Without an id the request names no group, so the facade creates one.
  EXPECT_EQ(synonymGroupUpsertToPb({"s", {}, "en", "car", {}}).group_id(), "");
  const auto dropGroup = synonymGroupDeleteToPb("s", "g1", "en");
  EXPECT_EQ(dropGroup.group_id(), "g1");
  EXPECT_EQ(dropGroup.language(), "en");
}

TEST(AnalysisDictionaryWriteWire, AssetsSendTextOrRulePatternsAndKeepUnknownTypeNumbers) {
  AnalysisExtractionRulePattern pattern;
  pattern.schemaVersion = QStringLiteral("v1");
  struct Case {
    const char* name;
    AnalysisAssetUpsert upsert;
    writesync::AnalysisAssetFormat format;
  };
  const std::vector<Case> cases{
      {"text lines",
       {{"s", analysis_asset_type::kEntityAliases, "zh", "aliases"}, "别名", "a.txt", "a\nb", std::nullopt, true},
       writesync::ANALYSIS_ASSET_FORMAT_TEXT_LINES_UTF8},
      {"rule pattern",
       {{"s", analysis_asset_type::kEntityExtractionRules, "en", "rules"}, "Rules", "r.bin", {}, pattern, true},
       writesync::ANALYSIS_ASSET_FORMAT_PROTO_BINARY},
      {"unknown type number", {{"s", 977, "en", "x"}, "X", "", "x", std::nullopt, false},
       writesync::ANALYSIS_ASSET_FORMAT_TEXT_LINES_UTF8}};
  for (const auto& c : cases) {
    const auto wire = analysisAssetUpsertToPb(c.upsert);
    EXPECT_EQ(text(wire.space_id()), c.upsert.key.spaceId) << c.name;
    EXPECT_EQ(static_cast<int>(wire.type()), c.upsert.key.assetType) << c.name;
    EXPECT_EQ(text(wire.language()), c.upsert.key.language) << c.name;
    EXPECT_EQ(text(wire.asset_id()), c.upsert.key.assetId) << c.name;
    EXPECT_EQ(text(wire.display_name()), c.upsert.displayName) << c.name;
    EXPECT_EQ(text(wire.file_name()), c.upsert.fileName) << c.name;
    EXPECT_EQ(wire.format(), c.format) << c.name;
    EXPECT_EQ(wire.enabled(), c.upsert.enabled) << c.name;
    EXPECT_EQ(wire.has_payload(), c.upsert.rulePattern.has_value()) << c.name;
    if (c.upsert.rulePattern) {
      EXPECT_EQ(wire.payload().extraction_rule_pattern().schema_version(), "v1") << c.name;
      EXPECT_EQ(wire.content(), "") << c.name;
    } else {
      EXPECT_EQ(text(wire.content()), c.upsert.content) << c.name;
    }
    const auto drop = analysisAssetDeleteToPb(c.upsert.key);
    EXPECT_EQ(static_cast<int>(drop.type()), c.upsert.key.assetType) << c.name;
    EXPECT_EQ(text(drop.asset_id()), c.upsert.key.assetId) << c.name;
    EXPECT_EQ(text(drop.language()), c.upsert.key.language) << c.name;
  }
}

TEST(AnalysisDictionaryWriteWire, AnImportSendsTheMetaThenIndexedBlocks) {
  const auto opening = dictionaryImportMetaToPb({"s", "d", "n", "zh", true, "words.txt", 1234});
  ASSERT_TRUE(opening.has_meta());
  EXPECT_EQ(opening.meta().space_id(), "s");
  EXPECT_EQ(opening.meta().dictionary_id(), "d");
  EXPECT_EQ(opening.meta().name(), "n");
  EXPECT_EQ(opening.meta().language(), "zh");
  EXPECT_TRUE(opening.meta().merge());
  EXPECT_EQ(opening.meta().file_name(), "words.txt");
  EXPECT_EQ(opening.meta().total_bytes(), 1234);
  EXPECT_TRUE(dictionaryImportMetaToPb({}).has_meta());

  const QByteArray block("a\0b\xe4\xb8", 5);
  const auto chunk = dictionaryImportChunkToPb(block, 3);
  EXPECT_EQ(chunk.payload_case(), writepb::ImportDictionaryRequest::kContentChunk);
  EXPECT_EQ(chunk.content_chunk(), std::string(block.constData(), 5));
  EXPECT_EQ(chunk.chunk_index(), 3);
  EXPECT_EQ(dictionaryImportChunkToPb({}, 0).payload_case(), writepb::ImportDictionaryRequest::kContentChunk);
}

TEST(AnalysisDictionaryWriteWire, AnswersMapTheirCountsAndAbsentFieldsToZero) {
  EXPECT_EQ(dictionaryImportResultFromPb({}), DictionaryImportResult{});
  writepb::ImportDictionaryResponse imported;
  imported.set_imported_count(7);
  EXPECT_EQ(dictionaryImportResultFromPb(imported).importedCount, 7);

  EXPECT_EQ(dictionaryEntriesAddedFromPb({}), DictionaryEntriesAdded{});
  writepb::AddDictionaryEntriesResponse added;
  added.set_added_count(2);
  added.set_updated_count(3);
  added.set_skipped_count(4);
  EXPECT_EQ(dictionaryEntriesAddedFromPb(added), (DictionaryEntriesAdded{2, 3, 4}));
}

TEST(AnalysisDictionaryWriteWire, ExportRequestsAndChunksKeepTheirBytes) {
  const auto request = dictionaryExportRequestToPb({"s", "d", "zh"});
  EXPECT_EQ(request.space_id(), "s");
  EXPECT_EQ(request.dictionary_id(), "d");
  EXPECT_EQ(request.language(), "zh");

  struct Case {
    const char* name;
    std::string bytes;
    bool done;
    int count;
  };
  const std::vector<Case> cases{{"empty", "", false, 0},
                                {"binary bytes", std::string("x\0y\xff", 4), false, 0},
                                {"last", "tail\n", true, 12}};
  for (const auto& c : cases) {
    writepb::ExportDictionaryResponse message;
    message.set_content_chunk(c.bytes);
    message.set_done(c.done);
    message.set_exported_count(c.count);
    const auto chunk = dictionaryExportChunkFromPb(message);
    EXPECT_EQ(chunk.content, QByteArray(c.bytes.data(), static_cast<qsizetype>(c.bytes.size()))) << c.name;
    EXPECT_EQ(chunk.done, c.done) << c.name;
    EXPECT_EQ(chunk.exportedCount, c.count) << c.name;
  }
}

}  // namespace
}  // namespace features::plugin_manager::analysis
