/*
 * Translates the analysis runtime configuration between the app's structs and the protobuf
 * messages. Each section is optional, and the two large functions mirror each other section by
 * section: one that is set on one side is set on the other, and one that is absent stays absent.
 * The remaining functions build or unpack the get, update and reset messages. A new section or
 * field has to be added in both directions, or it is lost when a configuration is read and then
 * written back.
 */
#include "features/plugins/data/analysis/analysis_config_wire.h"
#include "protocol/common/wire.h"

namespace features::plugin_manager::analysis {

namespace {

namespace cfgpb = ::vantrel::client::plugins::analysis;

// Both directions cast the mode by number, so these checks stop the build if the two enums drift
// apart.
static_assert(static_cast<int>(AnalysisChunkMode::unspecified) == cfgpb::CHUNK_MODE_UNSPECIFIED);
static_assert(static_cast<int>(AnalysisChunkMode::sentence) == cfgpb::CHUNK_MODE_SENTENCE);
static_assert(static_cast<int>(AnalysisChunkMode::paragraph) == cfgpb::CHUNK_MODE_PARAGRAPH);
static_assert(static_cast<int>(AnalysisChunkMode::fixedSize) == cfgpb::CHUNK_MODE_FIXED_SIZE);

using protocol::common::fromStd;
using protocol::common::toStd;

}  // namespace

// Sections are read only when present, because a protobuf getter on an absent one returns
// defaults; without the has_ checks a missing section would look like one set to zeros and empty
// texts.
AnalysisRuntimeConfig analysisRuntimeConfigFromPb(const cfgpb::RuntimeConfig& in) {
  AnalysisRuntimeConfig out;
  if (in.has_general()) {
    const auto& s = in.general();
    out.general = AnalysisGeneralConfig{fromStd(s.default_language()), s.auto_detect(), s.idle_timeout_minutes()};
  }
  if (in.has_tokenize()) {
    const auto& s = in.tokenize();
    // Filled by position, so this order must match the member order of the struct; two neighbours
    // of the same type, swapped, would still compile. The other sections are filled the same way.
    out.tokenize = AnalysisTokenizeConfig{s.include_pos(), s.include_stopwords(), s.min_token_length(),
                                          s.max_token_length()};
  }
  if (in.has_chunking()) {
    const auto& s = in.chunking();
    // The cast does not check the number, so a mode the app has no name for is kept rather than
    // replaced by a default.
    out.chunking = AnalysisChunkingConfig{static_cast<AnalysisChunkMode>(s.mode()), s.chunk_size(), s.overlap_size()};
  }
  if (in.has_lang_detect()) {
    const auto& s = in.lang_detect();
    out.langDetect = AnalysisLangDetectConfig{fromStd(s.model()), s.confidence_threshold(), s.min_text_length(),
                                              fromStd(s.fallback_language())};
  }
  if (in.has_models()) {
    const auto& s = in.models();
    out.models = AnalysisModelSelectionConfig{fromStd(s.fasttext_model_id()), s.preload_models(), fromStd(s.models_dir())};
  }
  if (in.has_model_download()) {
    const auto& s = in.model_download();
    out.modelDownload = AnalysisModelDownloadConfig{fromStd(s.download_model()), fromStd(s.model_mirror())};
  }
  if (in.has_dictionary()) {
    const auto& s = in.dictionary();
    out.dictionary = AnalysisDictionaryConfig{s.enable_custom_dictionary(), s.enable_custom_stopwords(),
                                              s.enable_synonyms(),          fromStd(s.stopwords_content()),
                                              fromStd(s.custom_dict_content()), fromStd(s.dictionary_cache_dir())};
  }
  if (in.has_spacy()) {
    const auto& s = in.spacy();
    out.spacy = AnalysisSpacyRuntimeConfig{s.max_instances(), s.idle_timeout_seconds(), s.max_memory_mb(),
                                           s.enable_memory_limit()};
  }
  if (in.has_sync()) {
    const auto& s = in.sync();
    out.sync = AnalysisSyncConfig{s.enable_model_sync(), s.enable_analysis_asset_sync()};
  }
  return out;
}

cfgpb::RuntimeConfig analysisRuntimeConfigToPb(const AnalysisRuntimeConfig& in) {
  cfgpb::RuntimeConfig out;
  // s is the optional itself, not its value: the condition tests whether the section is set, and
  // s-> reads inside it.
  if (const auto& s = in.general) {
    // mutable_general() marks the section as present even if the values set next are all defaults.
    // A section with an empty language, false and 0 therefore still arrives with has_general()
    // true, distinct from one left unset.
    auto* o = out.mutable_general();
    o->set_default_language(toStd(s->defaultLanguage));
    o->set_auto_detect(s->autoDetect);
    o->set_idle_timeout_minutes(s->idleTimeoutMinutes);
  }
  if (const auto& s = in.tokenize) {
    auto* o = out.mutable_tokenize();
    o->set_include_pos(s->includePos);
    o->set_include_stopwords(s->includeStopwords);
    o->set_min_token_length(s->minTokenLength);
    o->set_max_token_length(s->maxTokenLength);
  }
  if (const auto& s = in.chunking) {
    auto* o = out.mutable_chunking();
    o->set_mode(static_cast<cfgpb::ChunkMode>(s->mode));
    o->set_chunk_size(s->chunkSize);
    o->set_overlap_size(s->overlapSize);
  }
  if (const auto& s = in.langDetect) {
    auto* o = out.mutable_lang_detect();
    o->set_model(toStd(s->model));
    o->set_confidence_threshold(s->confidenceThreshold);
    o->set_min_text_length(s->minTextLength);
    o->set_fallback_language(toStd(s->fallbackLanguage));
  }
  if (const auto& s = in.models) {
    auto* o = out.mutable_models();
    o->set_fasttext_model_id(toStd(s->fasttextModelId));
    o->set_preload_models(s->preloadModels);
    o->set_models_dir(toStd(s->modelsDir));
  }
  if (const auto& s = in.modelDownload) {
    auto* o = out.mutable_model_download();
    o->set_download_model(toStd(s->downloadModel));
    o->set_model_mirror(toStd(s->modelMirror));
  }
  if (const auto& s = in.dictionary) {
    auto* o = out.mutable_dictionary();
    o->set_enable_custom_dictionary(s->enableCustomDictionary);
    o->set_enable_custom_stopwords(s->enableCustomStopwords);
    o->set_enable_synonyms(s->enableSynonyms);
    o->set_stopwords_content(toStd(s->stopwordsContent));
    o->set_custom_dict_content(toStd(s->customDictContent));
    o->set_dictionary_cache_dir(toStd(s->dictionaryCacheDir));
  }
  if (const auto& s = in.spacy) {
    auto* o = out.mutable_spacy();
    o->set_max_instances(s->maxInstances);
    o->set_idle_timeout_seconds(s->idleTimeoutSeconds);
    o->set_max_memory_mb(s->maxMemoryMb);
    o->set_enable_memory_limit(s->enableMemoryLimit);
  }
  if (const auto& s = in.sync) {
    auto* o = out.mutable_sync();
    o->set_enable_model_sync(s->enableModelSync);
    o->set_enable_analysis_asset_sync(s->enableAnalysisAssetSync);
  }
  return out;
}

// A response without a config gives a snapshot whose sections are all unset; updated_at is copied
// as sent, with no conversion of its unit.
AnalysisRuntimeConfigSnapshot analysisRuntimeConfigSnapshotFromPb(const cfgpb::GetRuntimeConfigResponse& response) {
  return {analysisRuntimeConfigFromPb(response.config()), response.updated_at()};
}

// fullReplace is sent beside the config and does not change what is put in it: with only chunking
// set, the request carries just that section whether the flag is true or false.
cfgpb::UpdateRuntimeConfigRequest analysisUpdateRuntimeConfigRequest(const AnalysisRuntimeConfig& config,
                                                                  bool fullReplace) {
  cfgpb::UpdateRuntimeConfigRequest request;
  *request.mutable_config() = analysisRuntimeConfigToPb(config);
  request.set_full_replace(fullReplace);
  return request;
}

// The two flags are independent, and false for both still yields a request rather than an error.
cfgpb::ResetRuntimeConfigRequest analysisResetRuntimeConfigRequest(bool resetModels, bool resetRuntimeCache) {
  cfgpb::ResetRuntimeConfigRequest request;
  request.set_reset_models(resetModels);
  request.set_reset_runtime_cache(resetRuntimeCache);
  return request;
}

}  // namespace features::plugin_manager::analysis
