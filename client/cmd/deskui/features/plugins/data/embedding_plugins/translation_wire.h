/*
 * Declares the mappings between the translation messages and the pages' models, used by the
 * client's calls and the tests. Requests are built by the ToWire functions and replies read by the
 * FromWire ones, without any network work.
 */
#pragma once

// The translation worker's messages and the pages' models, one mapping per call; data layer only.

#include "features/plugins/domain/embedding_plugins/translation_models.h"
#include "vantrel/client/plugins/translation/translation.pb.h"

namespace features::plugin_manager {

namespace translation_pb = ::vantrel::client::plugins::translation;

[[nodiscard]] translation_pb::TranslateRequest translateRequestToWire(const TranslateInput& input);
[[nodiscard]] TranslationOutcome translationOutcomeFromWire(const translation_pb::TranslateResponse& response);
[[nodiscard]] translation_pb::TranslateBatchRequest translateBatchRequestToWire(const TranslateBatchInput& input);
// Any error message in the reply sets the outcome's error, while translationOutcomeFromWire needs
// a failure code.
[[nodiscard]] TranslationBatchOutcome translationBatchOutcomeFromWire(
    const translation_pb::TranslateBatchResponse& response);
[[nodiscard]] translation_pb::DetectLanguageRequest detectLanguageRequestToWire(const QString& text);
[[nodiscard]] LanguageDetection languageDetectionFromWire(const translation_pb::DetectLanguageResponse& response);
[[nodiscard]] QList<TranslationLanguage> translationLanguagesFromWire(
    const translation_pb::GetTranslationLanguagesResponse& response);
// A model whose definition is absent stays in the list with empty names.
[[nodiscard]] TranslationModelList translationModelsFromWire(
    const translation_pb::GetTranslationModelsResponse& response);

}  // namespace features::plugin_manager
