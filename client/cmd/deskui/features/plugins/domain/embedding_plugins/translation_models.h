#pragma once

// What the translation pages send to the translation worker and show of its answers.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace features::plugin_manager {

struct TranslationLanguage final {
  QString languageCode;
  QString name;
};

struct TranslationModel final {
  QString modelId;
  QString displayName;
  QString description;
  QString parameterSizeLabel;
  int supportedLanguageCount = 0;
  bool supportsAutoDetect = false;
};

// error: the answer carried an error, in its safe public form.
struct TranslationModelList final {
  std::optional<QString> error;
  QList<TranslationModel> models;
};

// No source language is automatic detection: none is sent.
struct TranslateInput final {
  QString text;
  std::optional<QString> sourceLanguage;
  QString targetLanguage;
};

// error: the answer reported a failure (a code other than unspecified or success).
struct TranslationOutcome final {
  std::optional<QString> error;
  QString translatedText;
  QString detectedSourceLanguage;
  qint64 processingTimeMs = 0;
};

struct TranslateBatchInput final {
  QString requestId;
  QStringList texts;
  QString targetLanguage;
};

// error: the answer carried an error at all, even one of the success code.
struct TranslationBatchOutcome final {
  std::optional<QString> error;
  QStringList translatedTexts;
  qint64 processingTimeMs = 0;
};

struct DetectedLanguage final {
  QString languageCode;
  float confidence = 0;
  QString name;
};

struct LanguageDetection final {
  QList<DetectedLanguage> candidates;
};

}  // namespace features::plugin_manager
