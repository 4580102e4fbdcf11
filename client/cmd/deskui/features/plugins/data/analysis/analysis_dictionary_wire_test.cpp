// The dictionary tab's read side against the dictionary facade's messages.

#include "features/plugins/data/analysis/analysis_dictionary_wire.h"

#include <gtest/gtest.h>

#include "features/plugins/data/analysis/analysis_dictionary_queries.h"

namespace features::plugin_manager::analysis {
namespace {

namespace dictpb = ::vantrel::facade::analysis;
namespace dictsync = ::vantrel::client::node_agent::sync;

// Covers the three single-record readers. Each optional text is read twice, first unset and then
// set, so both branches of the empty check are reached.
TEST(AnalysisDictionaryWire, RecordsReadAsSentEmptyOptionalTextsAbsent) {
  dictpb::DictionaryInfo info;
  info.set_id("d1");
  info.set_name("产品词");
  info.set_entry_count(3);
  info.set_enabled(true);
  info.set_kind("custom");
  // The kind set above has no counterpart in the expected value, since the model does not carry
  // it. The description was never set and must read as nullopt, not as an empty text.
  EXPECT_EQ(dictionaryInfoFromPb(info), (DictionaryInfo{"d1", QStringLiteral("产品词"), 3, std::nullopt, true}));
  info.set_description("desc");
  EXPECT_EQ(dictionaryInfoFromPb(info).description, QStringLiteral("desc"));
  // The braces build an empty message. It has to equal a default model, which holds only while the
  // model's own defaults are zero, false and absent.
  EXPECT_EQ(dictionaryInfoFromPb({}), DictionaryInfo{});

  dictpb::DictionaryEntry entry;
  entry.set_word("大模型");
  entry.set_weight(2.5);
  // 2.5 has an exact binary form, so comparing the weight with plain equality is reliable.
  EXPECT_EQ(dictionaryEntryFromPb(entry), (DictionaryEntry{QStringLiteral("大模型"), std::nullopt, 2.5}));
  entry.set_pos("n");
  EXPECT_EQ(dictionaryEntryFromPb(entry).pos, QStringLiteral("n"));

  dictpb::SynonymGroup group;
  group.set_id("g");
  group.set_main_word("电脑");
  group.add_synonyms("计算机");
  group.add_synonyms("PC");
  // The main word is expected apart from the synonyms, and the synonyms in the order they were
  // added.
  EXPECT_EQ(synonymGroupFromPb(group), (SynonymGroup{"g", QStringLiteral("电脑"), {QStringLiteral("计算机"), "PC"}}));
}

// Runs the manifest reader over a table of cases, then checks the wire names of a known and an
// unknown type.
TEST(AnalysisDictionaryWire, AssetsKeepTheirTypeNumberAndLeaveAMissingNameEmpty) {
  struct Case {
    const char* name;
    int type;
    const char* displayName;
    qint64 updatedAt;
  };
  // The times cover both sides of the "above zero" rule: a real time, exactly 0, and a negative
  // one. Type 77 stands for a number without a named value, which must survive the reading
  // unchanged.
  const std::vector<Case> cases{{"named", dictsync::ANALYSIS_ASSET_TYPE_KG_SCHEMA, "图谱", 1714979289},
                                {"unnamed", dictsync::ANALYSIS_ASSET_TYPE_ENTITY_ALIASES, "", 0},
                                {"unknown type", 77, "x", -5}};
  for (const auto& c : cases) {
    // A fresh manifest for each case keeps fields of the previous one from leaking in. The case
    // name is streamed into the checks so that a failure tells which row it came from.
    dictsync::AnalysisAssetManifest manifest;
    manifest.mutable_key()->set_type(static_cast<dictsync::AnalysisAssetType>(c.type));
    manifest.mutable_key()->set_language("zh");
    manifest.mutable_key()->set_asset_id("a");
    manifest.set_display_name(c.displayName);
    manifest.set_entry_count(9);
    manifest.set_sha256("ff");
    manifest.set_file_name("f.txt");
    manifest.set_updated_at(c.updatedAt);
    const auto asset = analysisTextAssetFromPb(manifest);
    EXPECT_EQ(asset.assetType, c.type) << c.name;
    // An empty display name must stay empty; the reader does not put the asset id or the file name
    // in its place.
    EXPECT_EQ(asset.displayName, QString::fromUtf8(c.displayName)) << c.name;
    EXPECT_EQ(asset.updatedAt.has_value(), c.updatedAt > 0) << c.name;
    // The guard keeps the optional from being dereferenced in the two cases without a time.
    if (asset.updatedAt) {
      EXPECT_EQ(asset.updatedAt->toSecsSinceEpoch(), c.updatedAt) << c.name;
    }
    // Four texts are compared as one list, so a swap between any two of them fails the check.
    EXPECT_EQ((QStringList{asset.language, asset.assetId, asset.sha256, asset.fileName}),
              (QStringList{"zh", "a", "ff", "f.txt"}))
        << c.name;
    EXPECT_EQ(asset.entryCount, 9) << c.name;
  }
  EXPECT_EQ(analysisAssetTypeWireName(analysis_asset_type::kDictionaryCustom),
            QStringLiteral("ANALYSIS_ASSET_TYPE_DICTIONARY_CUSTOM"));
  // Qt treats a null and an empty QString as equal, so this accepts either for an unknown number.
  EXPECT_EQ(analysisAssetTypeWireName(77), QString());
}

// The ids and words are added in an order that sorting would change, such as "b" before "a", so a
// reader that sorted them would fail.
TEST(AnalysisDictionaryWire, ListsKeepTheFacadesOrder) {
  dictpb::GetSupportedLanguagesResponse languages;
  auto* zh = languages.add_languages();
  zh->set_code("zh");
  zh->set_name("中文");
  zh->set_model_name("zh_core");
  zh->set_is_loaded(true);
  languages.add_languages()->set_code("en");
  // The second language has nothing but its code set: its other texts must be empty and its loaded
  // flag false.
  EXPECT_EQ(supportedLanguagesFromPb(languages),
            (QList<SupportedLanguage>{{"zh", QStringLiteral("中文"), "zh_core", true}, {"en", {}, {}, false}}));

  dictpb::ListDictionariesResponse dictionaries;
  dictionaries.add_dictionaries()->set_id("b");
  dictionaries.add_dictionaries()->set_id("a");
  const auto listed = dictionariesFromPb(dictionaries);
  // ASSERT rather than EXPECT, because indexing a shorter list below would be out of bounds.
  ASSERT_EQ(listed.size(), 2);
  EXPECT_EQ(listed[0].id, "b");
  EXPECT_EQ(listed[1].id, "a");

  dictpb::QueryEntriesResponse entries;
  entries.add_entries()->set_word("二");
  entries.add_entries()->set_word("一");
  // The total of 40 differs from the 2 entries on purpose, so a reader that counted the entries
  // instead would be caught.
  entries.set_total_count(40);
  const auto page = dictionaryEntriesFromPb(entries);
  EXPECT_EQ(page.totalCount, 40);
  ASSERT_EQ(page.entries.size(), 2);
  EXPECT_EQ(page.entries[0].word, QStringLiteral("二"));

  dictpb::GetStopwordsResponse stopwords;
  stopwords.add_words("的");
  stopwords.add_words("了");
  EXPECT_EQ(stopwordsFromPb(stopwords), (QStringList{QStringLiteral("的"), QStringLiteral("了")}));
  EXPECT_TRUE(stopwordsFromPb({}).isEmpty());

  dictpb::ListSynonymGroupsResponse groups;
  groups.add_groups()->set_id("2");
  groups.add_groups()->set_id("1");
  // value(1) returns a default group when the list is too short, so a missing element fails the
  // comparison instead of crashing the test. The asset check below works the same way.
  EXPECT_EQ(synonymGroupsFromPb(groups).value(1).id, "1");

  dictpb::ListFacadeAnalysisAssetsResponse assets;
  assets.add_assets()->mutable_key()->set_asset_id("y");
  assets.add_assets()->mutable_key()->set_asset_id("x");
  EXPECT_EQ(analysisTextAssetsFromPb(assets).value(1).assetId, "x");
}

// Checks the requests field by field, including the fixed values that callers do not pass in.
TEST(AnalysisDictionaryWire, RequestsCarryTheirKeys) {
  const auto dictionaries = analysisListDictionariesRequest("public", "zh");
  EXPECT_EQ(dictionaries.space_id(), "public");
  EXPECT_EQ(dictionaries.language(), "zh");
  EXPECT_EQ(dictionaries.kind(), "custom");
  EXPECT_FALSE(dictionaries.enabled_only());

  const auto entries = analysisQueryEntriesRequest("s", "d", QStringLiteral("词"), 50, 25);
  // Three different texts compared in order show that the space, the dictionary and the keyword
  // did not change places.
  EXPECT_EQ((std::vector<std::string>{entries.space_id(), entries.dictionary_id(), entries.keyword()}),
            (std::vector<std::string>{"s", "d", "词"}));
  EXPECT_EQ(entries.offset(), 50);
  EXPECT_EQ(entries.limit(), 25);

  EXPECT_EQ(analysisStopwordsRequest("s", "en").language(), "en");
  EXPECT_EQ(analysisSynonymGroupsRequest("s", "en").space_id(), "s");

  // An unknown type must reach the request as one entry with its number intact, and the model id
  // must stay empty.
  const auto assets = analysisTextAssetsRequest("s", 77, "ja");
  ASSERT_EQ(assets.types_size(), 1);
  EXPECT_EQ(assets.types(0), 77);
  EXPECT_EQ(assets.language(), "ja");
  EXPECT_TRUE(assets.model_id().empty());

  const auto content = analysisAssetContentRequest("s", dictsync::ANALYSIS_ASSET_TYPE_KG_SCHEMA, "zh", "id");
  EXPECT_EQ(content.type(), dictsync::ANALYSIS_ASSET_TYPE_KG_SCHEMA);
  EXPECT_EQ(content.asset_id(), "id");

  const auto options = analysisRuleFormOptionsRequest("s", 3);
  EXPECT_EQ(static_cast<int>(options.language()), 3);
  // Adding or dropping a group in the builder changes this count, and the line below pins which
  // group comes first.
  EXPECT_EQ(options.groups_size(), 5);
  EXPECT_EQ(options.groups(0), dictpb::ANALYSIS_RULE_FORM_OPTION_GROUP_ENTITY_TYPE);
}

}  // namespace
}  // namespace features::plugin_manager::analysis
