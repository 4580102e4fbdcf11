/*
 * Carries the translation worker's five calls and turns their replies into the pages' models. The
 * client methods build a request, await localPluginUnary on client_ and pass the reply to the
 * matching FromWire function. Errors become public text through safePublicMessage, but the replies
 * differ in what counts as one: a single translation fails on a failure code, a batch or a model
 * list on any error message present. The mappings share no state and can be run without a worker.
 */
#include "features/plugins/data/embedding_plugins/translation_client.h"

#include "core/services/public_failure_wire.h"
#include "features/plugins/data/embedding_plugins/translation_wire.h"
#include "protocol/common/wire.h"

namespace features::plugin_manager {

namespace {

using core::connection::UnaryMethod;

// The request and response types are fixed together with the path, so a mismatched message does
// not compile.
constexpr UnaryMethod<translation_pb::TranslateRequest, translation_pb::TranslateResponse> kTranslationTranslate{
    "/vantrel.client.plugins.translation.TranslationService/Translate"};
constexpr UnaryMethod<translation_pb::TranslateBatchRequest, translation_pb::TranslateBatchResponse>
    kTranslationTranslateBatch{"/vantrel.client.plugins.translation.TranslationService/TranslateBatch"};
constexpr UnaryMethod<translation_pb::DetectLanguageRequest, translation_pb::DetectLanguageResponse>
    kTranslationDetectLanguage{"/vantrel.client.plugins.translation.TranslationService/DetectLanguage"};
constexpr UnaryMethod<translation_pb::GetTranslationLanguagesRequest, translation_pb::GetTranslationLanguagesResponse>
    kTranslationGetSupportedLanguages{"/vantrel.client.plugins.translation.TranslationService/GetSupportedLanguages"};
constexpr UnaryMethod<translation_pb::GetTranslationModelsRequest, translation_pb::GetTranslationModelsResponse>
    kTranslationGetModels{"/vantrel.client.plugins.translation.TranslationService/GetModels"};

using protocol::common::fromStd;

}  // namespace

translation_pb::TranslateRequest translateRequestToWire(const TranslateInput& input) {
  translation_pb::TranslateRequest request;
  request.set_text(input.text.toStdString());
  request.set_target_language(input.targetLanguage.toStdString());
  // None leaves the source off the wire, which stands for automatic detection. An empty string is
  // still a value and is sent as such.
  if (input.sourceLanguage) {
    request.set_source_language(input.sourceLanguage->toStdString());
  }
  return request;
}

TranslationOutcome translationOutcomeFromWire(const translation_pb::TranslateResponse& response) {
  TranslationOutcome outcome;
  // hasFailure looks past mere presence: an error message with the success or unspecified code is
  // not a failure, while an internal error is.
  if (core::services::hasFailure(response)) {
    outcome.error = core::services::safePublicMessage(response.error());
  }
  // The remaining fields are read even after a failure, so a reply with both an error and a text
  // keeps both.
  outcome.translatedText = fromStd(response.translated_text());
  outcome.detectedSourceLanguage = fromStd(response.detected_source_language());
  outcome.processingTimeMs = response.processing_time_ms();
  return outcome;
}

// The batch request has no source language set, as this mapping does not fill one in. Texts are
// added in list order with repeats kept, so "b", "a", "b" travels as three entries.
translation_pb::TranslateBatchRequest translateBatchRequestToWire(const TranslateBatchInput& input) {
  translation_pb::TranslateBatchRequest request;
  request.set_request_id(input.requestId.toStdString());
  for (const QString& text : input.texts) {
    request.add_texts(text.toStdString());
  }
  request.set_target_language(input.targetLanguage.toStdString());
  return request;
}

TranslationBatchOutcome translationBatchOutcomeFromWire(const translation_pb::TranslateBatchResponse& response) {
  TranslationBatchOutcome outcome;
  // Presence alone decides here, unlike translationOutcomeFromWire: an error message with the
  // success code still sets the outcome's error.
  if (response.has_error()) {
    outcome.error = core::services::safePublicMessage(response.error());
  }
  for (const auto& result : response.results()) {
    // An empty translation is kept as an empty entry. Skipping it would shift the later ones: "b",
    // "", "a" must not become "b", "a".
    outcome.translatedTexts.push_back(fromStd(result.translated_text()));
  }
  outcome.processingTimeMs = response.processing_time_ms();
  return outcome;
}

translation_pb::DetectLanguageRequest detectLanguageRequestToWire(const QString& text) {
  translation_pb::DetectLanguageRequest request;
  request.set_text(text.toStdString());
  return request;
}

LanguageDetection languageDetectionFromWire(const translation_pb::DetectLanguageResponse& response) {
  LanguageDetection detection;
  for (const auto& candidate : response.detected_languages()) {
    // The values follow the field order of the candidate type: code, confidence, name. Candidates
    // stay in the order of the reply; they are not sorted by confidence.
    detection.candidates.push_back({fromStd(candidate.language_code()), candidate.confidence(),
                                    fromStd(candidate.name())});
  }
  return detection;
}

// Entries are copied one for one, including those without a code or a name, and no languages give
// an empty list.
QList<TranslationLanguage> translationLanguagesFromWire(
    const translation_pb::GetTranslationLanguagesResponse& response) {
  QList<TranslationLanguage> languages;
  for (const auto& language : response.languages()) {
    languages.push_back({fromStd(language.language_code()), fromStd(language.name())});
  }
  return languages;
}

TranslationModelList translationModelsFromWire(const translation_pb::GetTranslationModelsResponse& response) {
  TranslationModelList list;
  // As with a batch, any error message present sets the error, whatever its code; the models in
  // the same reply are still read.
  if (response.has_error()) {
    list.error = core::services::safePublicMessage(response.error());
  }
  for (const auto& model : response.models()) {
    // An unset definition reads as the default message, so its texts come out empty and the model
    // stays in the list. The count and the detection flag sit on the model itself and do not
    // depend on it.
    const auto& d = model.definition();
    list.models.push_back({fromStd(d.model_id()), fromStd(d.display_name()),
                           fromStd(d.description()), fromStd(d.parameter_size_label()),
                           model.supported_language_count(), model.supports_auto_detect()});
  }
  return list;
}

// Translating, singly or in a batch, runs under the work timeout; detection and the two lists use
// the call timeout. The input is held by value in the coroutine while the call is awaited.
QCoro::Task<TranslationOutcome> TranslationServiceClient::translate(TranslateInput input) const {
  co_return translationOutcomeFromWire(co_await localPluginUnary(
      client_, kTranslationTranslate, translateRequestToWire(input), kLocalPluginWorkTimeout));
}

QCoro::Task<TranslationBatchOutcome> TranslationServiceClient::translateBatch(TranslateBatchInput input) const {
  co_return translationBatchOutcomeFromWire(co_await localPluginUnary(
      client_, kTranslationTranslateBatch, translateBatchRequestToWire(input), kLocalPluginWorkTimeout));
}

// The text is a by-value parameter because the coroutine may outlast the caller's own string.
QCoro::Task<LanguageDetection> TranslationServiceClient::detectLanguage(QString text) const {
  co_return languageDetectionFromWire(co_await localPluginUnary(
      client_, kTranslationDetectLanguage, detectLanguageRequestToWire(text), kLocalPluginCallTimeout));
}

QCoro::Task<QList<TranslationLanguage>> TranslationServiceClient::getSupportedLanguages() const {
  co_return translationLanguagesFromWire(co_await localPluginUnary(client_, kTranslationGetSupportedLanguages,
                                                                   translation_pb::GetTranslationLanguagesRequest{},
                                                                   kLocalPluginCallTimeout));
}

QCoro::Task<TranslationModelList> TranslationServiceClient::getModels() const {
  co_return translationModelsFromWire(co_await localPluginUnary(
      client_, kTranslationGetModels, translation_pb::GetTranslationModelsRequest{}, kLocalPluginCallTimeout));
}

}  // namespace features::plugin_manager
