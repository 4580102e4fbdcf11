#pragma once

// The node agent's translation facade as the translation state holders (and the video tools'
// subtitle page) use it. An answer that carries a protocol error, whatever its code, is returned,
// not thrown: its errorMessage is then the public text of that error. A transport failure or a
// missing channel is thrown.

#include "core/async/stream.h"
#include "features/translation/domain/models/translation_models.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace features::translation {

struct TranslationResultInfo final {
  QString translatedText;
  QString detectedSourceLanguage;  // may be empty
  bool operator==(const TranslationResultInfo&) const = default;
};

struct BatchTranslation final {
  std::optional<QString> errorMessage;
  QString requestId;
  QList<TranslationResultInfo> results;
  qint64 processingTimeMs = 0;
};

struct LLMTranslation final {
  std::optional<QString> errorMessage;
  QString requestId;
  QString translatedText;
  QString providerId;
  qint64 processingTimeMs = 0;
};

struct LanguageDetection final {
  std::optional<QString> errorMessage;
  // In the node agent's order; the name is the code when the node agent gives none.
  QList<DetectedLanguageResult> languages;
};

// One message of a file translation's answer stream.
struct FileTranslationEvent final {
  std::optional<QString> errorMessage;
  int totalParagraphs = 0;
  int translatedParagraphs = 0;
  QString paragraphText;
  int paragraphIndex = 0;
  bool isDone = false;
  QString outputPath;
};

struct FileTranslationRequest final {
  QString fileName;
  QString filePath;
  std::optional<QString> outputDir;  // none: sent as ""
  FileOutputFormat format = FileOutputFormat::same;
  bool preserveLayout = true;
  bool translateCodeBlocks = false;
  QString requestId;
  QString sourceLanguage;
  QString targetLanguage;
};

class TranslationFacadeGateway {
 public:
  virtual ~TranslationFacadeGateway() = default;
  // Without a request id: "tr_" and the epoch milliseconds.
  virtual QCoro::Task<BatchTranslation> translateBatch(QString sourceLanguage, QString targetLanguage, QStringList texts,
                                                       std::optional<QString> requestId = std::nullopt) = 0;
  virtual QCoro::Task<LLMTranslation> translateWithLLM(QString providerId, QString requestId, QString sourceLanguage,
                                                       QString targetLanguage, QString text) = 0;
  // The stream opens when listened to; a missing channel throws at once, before any stream.
  [[nodiscard]] virtual core::async::Stream<FileTranslationEvent> translateFileStream(FileTranslationRequest request) = 0;
  [[nodiscard]] virtual core::async::Stream<FileTranslationEvent> translateFileWithLLM(FileTranslationRequest request,
                                                                                       QString providerId) = 0;
  virtual QCoro::Task<LanguageDetection> detectLanguage(QString text) = 0;
  // Never fails: "auto" first, then the node agent's languages; the built-in list when the node
  // agent cannot be asked.
  virtual QCoro::Task<QList<LanguageInfo>> getSupportedLanguages() = 0;
};

}  // namespace features::translation
