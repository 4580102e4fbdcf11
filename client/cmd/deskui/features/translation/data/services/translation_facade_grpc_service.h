#pragma once

// The node agent's TranslationFacadeService. Each call takes a stub on the connector's current
// channel. Translations carry a generous deadline of their own so that a hung node agent never
// holds a page for ever; the file streams have none, a long file may take its time.

#include "core/services/base_grpc_service.h"
#include "features/translation/domain/translation_facade_gateway.h"

#include <chrono>

namespace features::translation {

inline constexpr std::chrono::milliseconds kTextTranslationDeadline{std::chrono::minutes(10)};
inline constexpr std::chrono::milliseconds kLanguageQueryDeadline{std::chrono::seconds(60)};

class TranslationFacadeGrpcService final : public core::services::BaseGrpcService, public TranslationFacadeGateway {
 public:
  explicit TranslationFacadeGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static TranslationFacadeGrpcService& instance();

  QCoro::Task<BatchTranslation> translateBatch(QString sourceLanguage, QString targetLanguage, QStringList texts,
                                               std::optional<QString> requestId = std::nullopt) override;
  QCoro::Task<LLMTranslation> translateWithLLM(QString providerId, QString requestId, QString sourceLanguage,
                                               QString targetLanguage, QString text) override;
  [[nodiscard]] core::async::Stream<FileTranslationEvent> translateFileStream(FileTranslationRequest request) override;
  [[nodiscard]] core::async::Stream<FileTranslationEvent> translateFileWithLLM(FileTranslationRequest request,
                                                                               QString providerId) override;
  QCoro::Task<LanguageDetection> detectLanguage(QString text) override;
  QCoro::Task<QList<LanguageInfo>> getSupportedLanguages() override;
};

// "tr_" followed by the current epoch milliseconds.
[[nodiscard]] QString translationRequestId();

}  // namespace features::translation
