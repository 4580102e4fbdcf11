#pragma once

// The "Debug" tab of the analysis plugin: the tokenize, chunk split, language detection and spaCy
// extraction cards in one scrolling list. The tab keeps the tokenize card's latest text for the
// language card, which reads it only when asked.

#include "core/state/consumer.h"

namespace features::plugin_manager::analysis {

class TokenizeCard;
class ChunkSplitCard;
class LanguageDetectionCard;
class SpacyExtractionCard;

// The cards are made once the tab is inside a scope, so that their texts come from its table.
class DebugTab final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit DebugTab(QWidget* parent = nullptr);
  [[nodiscard]] TokenizeCard* tokenizeCard() const { return tokenize_; }
  [[nodiscard]] ChunkSplitCard* chunkCard() const { return chunk_; }
  [[nodiscard]] LanguageDetectionCard* languageCard() const { return language_; }
  [[nodiscard]] SpacyExtractionCard* spacyCard() const { return spacy_; }

 protected:
  void attachedToScope() override;
  void updateView() override {}

 private:
  QString tokenizeText_;
  TokenizeCard* tokenize_ = nullptr;
  ChunkSplitCard* chunk_ = nullptr;
  LanguageDetectionCard* language_ = nullptr;
  SpacyExtractionCard* spacy_ = nullptr;
};

}  // namespace features::plugin_manager::analysis
