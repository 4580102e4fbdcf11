#pragma once

// The translation worker's service on its LocalPluginClient (header "44").

#include "features/plugins/data/local_plugin_call.h"
#include "vantrel/client/plugins/translation/translation.pb.h"

namespace features::plugin_manager {

namespace translation_pb = ::vantrel::client::plugins::translation;

namespace translation_methods {
using core::connection::UnaryMethod;
inline constexpr UnaryMethod<translation_pb::TranslateRequest, translation_pb::TranslateResponse> kTranslate{
    "/vantrel.client.plugins.translation.TranslationService/Translate"};
inline constexpr UnaryMethod<translation_pb::TranslateBatchRequest, translation_pb::TranslateBatchResponse>
    kTranslateBatch{"/vantrel.client.plugins.translation.TranslationService/TranslateBatch"};
inline constexpr UnaryMethod<translation_pb::DetectLanguageRequest, translation_pb::DetectLanguageResponse>
    kDetectLanguage{"/vantrel.client.plugins.translation.TranslationService/DetectLanguage"};
inline constexpr UnaryMethod<translation_pb::GetTranslationLanguagesRequest,
                             translation_pb::GetTranslationLanguagesResponse>
    kGetSupportedLanguages{"/vantrel.client.plugins.translation.TranslationService/GetSupportedLanguages"};
inline constexpr UnaryMethod<translation_pb::GetTranslationModelsRequest, translation_pb::GetTranslationModelsResponse>
    kGetModels{"/vantrel.client.plugins.translation.TranslationService/GetModels"};
}  // namespace translation_methods

class TranslationServiceClient final : public LocalPluginServiceClient {
 public:
  using LocalPluginServiceClient::LocalPluginServiceClient;
  [[nodiscard]] QCoro::Task<translation_pb::TranslateResponse> translate(translation_pb::TranslateRequest request) const {
    return localPluginUnary(client_, translation_methods::kTranslate, std::move(request), kLocalPluginWorkTimeout);
  }
  [[nodiscard]] QCoro::Task<translation_pb::TranslateBatchResponse> translateBatch(
      translation_pb::TranslateBatchRequest request) const {
    return localPluginUnary(client_, translation_methods::kTranslateBatch, std::move(request),
                            kLocalPluginWorkTimeout);
  }
  [[nodiscard]] QCoro::Task<translation_pb::DetectLanguageResponse> detectLanguage(
      translation_pb::DetectLanguageRequest request) const {
    return localPluginUnary(client_, translation_methods::kDetectLanguage, std::move(request),
                            kLocalPluginCallTimeout);
  }
  [[nodiscard]] QCoro::Task<translation_pb::GetTranslationLanguagesResponse> getSupportedLanguages(
      translation_pb::GetTranslationLanguagesRequest request) const {
    return localPluginUnary(client_, translation_methods::kGetSupportedLanguages, std::move(request),
                            kLocalPluginCallTimeout);
  }
  [[nodiscard]] QCoro::Task<translation_pb::GetTranslationModelsResponse> getModels(
      translation_pb::GetTranslationModelsRequest request) const {
    return localPluginUnary(client_, translation_methods::kGetModels, std::move(request), kLocalPluginCallTimeout);
  }
};

}  // namespace features::plugin_manager
