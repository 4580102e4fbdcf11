// The runtime configuration against the configuration service's messages.

#include "features/plugins/data/analysis/analysis_config_wire.h"

#include <gtest/gtest.h>

#include <functional>

namespace features::plugin_manager::analysis {
namespace {

namespace cfgpb = ::vantrel::client::plugins::analysis;

// Fills nine sections with values that differ from the protobuf defaults, so a field lost or
// crossed in the mapping shows up as a difference. The Chinese texts and the embedded line break
// check that UTF-8 survives the way through QString. Both the round trip and the field checks
// below start from this message, so a changed value here must also be changed in their
// expectations.
cfgpb::RuntimeConfig everySection() {
  cfgpb::RuntimeConfig c;
  c.mutable_general()->set_default_language("zh");
  c.mutable_general()->set_auto_detect(true);
  // A negative value checks that the number is carried with its sign and not clamped to zero.
  c.mutable_general()->set_idle_timeout_minutes(-1);
  c.mutable_tokenize()->set_include_pos(true);
  c.mutable_tokenize()->set_min_token_length(2);
  c.mutable_tokenize()->set_max_token_length(40);
  c.mutable_chunking()->set_mode(cfgpb::CHUNK_MODE_FIXED_SIZE);
  c.mutable_chunking()->set_chunk_size(512);
  c.mutable_chunking()->set_overlap_size(64);
  c.mutable_lang_detect()->set_model("lid.176");
  c.mutable_lang_detect()->set_confidence_threshold(0.85);
  c.mutable_lang_detect()->set_min_text_length(5);
  c.mutable_lang_detect()->set_fallback_language("en");
  c.mutable_models()->set_fasttext_model_id("ft-1");
  c.mutable_models()->set_preload_models(true);
  c.mutable_models()->set_models_dir("/模型");
  c.mutable_model_download()->set_download_model("m");
  c.mutable_model_download()->set_model_mirror("hf-mirror");
  c.mutable_dictionary()->set_enable_synonyms(true);
  c.mutable_dictionary()->set_stopwords_content("的\n了");
  c.mutable_dictionary()->set_custom_dict_content("大模型 n");
  c.mutable_dictionary()->set_dictionary_cache_dir("/cache");
  c.mutable_spacy()->set_max_instances(2);
  c.mutable_spacy()->set_idle_timeout_seconds(300);
  c.mutable_spacy()->set_max_memory_mb(900);
  c.mutable_spacy()->set_enable_memory_limit(true);
  c.mutable_sync()->set_enable_analysis_asset_sync(true);
  return c;
}

// Each message is read into the domain configuration and written back, and the bytes must match.
// This pins both directions at once, but a mistake made the same way in both would cancel out,
// which is why the next test looks at single fields.
TEST(AnalysisRuntimeConfigWire, TheConfigurationGoesBackAsItCame) {
  struct Case {
    const char* name;
    std::function<void(cfgpb::RuntimeConfig&)> shape;
  };
  const std::vector<Case> cases{
      {"every section", [](cfgpb::RuntimeConfig& c) { c = everySection(); }},
      {"no section", [](cfgpb::RuntimeConfig&) {}},
      // Present but empty stays present: it travels differently from an absent one.
      {"empty sections", [](cfgpb::RuntimeConfig& c) {
         c.mutable_general();
         c.mutable_sync();
         c.mutable_chunking();
       }},
      {"unknown chunk mode", [](cfgpb::RuntimeConfig& c) { c.mutable_chunking()->set_mode(static_cast<cfgpb::ChunkMode>(9)); }},
  };
  for (const auto& c : cases) {
    cfgpb::RuntimeConfig wire;
    c.shape(wire);
    const auto model = analysisRuntimeConfigFromPb(wire);
    // Bytes are compared because they show presence: an empty section that is set is written as a
    // tag with length zero, an absent one as nothing. Getters would return the same defaults for
    // both.
    EXPECT_EQ(analysisRuntimeConfigToPb(model).SerializeAsString(), wire.SerializeAsString()) << c.name;
  }
}

TEST(AnalysisRuntimeConfigWire, SectionsReadAsSentAndAbsentOnesStayAbsent) {
  cfgpb::RuntimeConfig wire = everySection();
  wire.clear_tokenize();
  // The number 7 is not a named mode; it must come through the domain enum as 7 and not fall back
  // to a known mode.
  wire.mutable_chunking()->set_mode(static_cast<cfgpb::ChunkMode>(7));
  const auto model = analysisRuntimeConfigFromPb(wire);
  EXPECT_FALSE(model.tokenize.has_value());
  // ASSERT stops the test here if a section is missing, since the lines below dereference these
  // optionals.
  ASSERT_TRUE(model.general && model.chunking && model.langDetect && model.models && model.modelDownload &&
              model.dictionary && model.spacy && model.sync);
  EXPECT_EQ(*model.general, (AnalysisGeneralConfig{QStringLiteral("zh"), true, -1}));
  EXPECT_EQ(static_cast<int>(model.chunking->mode), 7);
  EXPECT_EQ(model.chunking->overlapSize, 64);
  EXPECT_DOUBLE_EQ(model.langDetect->confidenceThreshold, 0.85);
  EXPECT_EQ(model.models->modelsDir, QStringLiteral("/模型"));
  EXPECT_EQ(model.models->fasttextModelId, QStringLiteral("ft-1"));
  EXPECT_EQ(model.dictionary->stopwordsContent, QStringLiteral("的\n了"));
  EXPECT_EQ(*model.spacy, (AnalysisSpacyRuntimeConfig{2, 300, 900, true}));
  // The fixture sets just the asset sync flag, so the other flag must read false; crossed flags
  // would give {true, false}.
  EXPECT_EQ(*model.sync, (AnalysisSyncConfig{false, true}));
}

TEST(AnalysisRuntimeConfigWire, CallsCarryTheirChoicesAndTheStampOfTheLoad) {
  cfgpb::GetRuntimeConfigResponse loaded;
  loaded.set_updated_at(1714979289);
  // With no config in the response, the snapshot holds a configuration without sections and still
  // keeps the time stamp.
  EXPECT_EQ(analysisRuntimeConfigSnapshotFromPb(loaded), (AnalysisRuntimeConfigSnapshot{{}, 1714979289}));
  *loaded.mutable_config() = everySection();
  EXPECT_EQ(analysisRuntimeConfigSnapshotFromPb(loaded).config, analysisRuntimeConfigFromPb(everySection()));

  // The configuration is always sent, even with no section.
  const auto update = analysisUpdateRuntimeConfigRequest({}, true);
  EXPECT_TRUE(update.has_config());
  EXPECT_TRUE(update.full_replace());
  EXPECT_FALSE(analysisUpdateRuntimeConfigRequest({}, false).full_replace());

  // The two flags are opposite in both rows, so swapped arguments would fail.
  for (const auto& [models, cache] : std::vector<std::pair<bool, bool>>{{false, true}, {true, false}}) {
    const auto reset = analysisResetRuntimeConfigRequest(models, cache);
    EXPECT_EQ(reset.reset_models(), models);
    EXPECT_EQ(reset.reset_runtime_cache(), cache);
  }
}

}  // namespace
}  // namespace features::plugin_manager::analysis
