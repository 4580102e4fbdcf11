/*
 * Declares the client through which pages translate text, detect its language and list languages
 * and models. The calls are coroutines that return domain types, so callers do not handle protocol
 * messages.
 */
#pragma once

// The translation worker's service on its LocalPluginClient (header "44"), in the pages' own terms.

#include <QCoro/QCoroTask>

#include "features/plugins/data/local_plugin_call.h"
#include "features/plugins/domain/embedding_plugins/translation_models.h"

namespace features::plugin_manager {

class TranslationServiceClient final : public LocalPluginServiceClient {
 public:
  using LocalPluginServiceClient::LocalPluginServiceClient;
  [[nodiscard]] QCoro::Task<TranslationOutcome> translate(TranslateInput input) const;
  // A failure told in the reply arrives in the outcome's error field.
  [[nodiscard]] QCoro::Task<TranslationBatchOutcome> translateBatch(TranslateBatchInput input) const;
  // The result has no error field, only candidates.
  [[nodiscard]] QCoro::Task<LanguageDetection> detectLanguage(QString text) const;
  [[nodiscard]] QCoro::Task<QList<TranslationLanguage>> getSupportedLanguages() const;
  [[nodiscard]] QCoro::Task<TranslationModelList> getModels() const;
};

}  // namespace features::plugin_manager
