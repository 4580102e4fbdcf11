#pragma once

// What a plugin page's tabs post for the page to show: one operation state per plugin (a message
// and an error waiting to be shown, and a busy flag), each kept for the whole run. The pages of
// speech synthesis, diarization, image and text embedding and translation show what is posted
// (PluginSettingsFrame::followOperations); the image OCR, speech recognition and rerank notifiers
// hold only their initial state.

#include <QString>
#include <optional>

#include "core/state/state.h"

namespace features::plugin_manager {

struct PluginPageOperationState final {
  std::optional<QString> message;
  std::optional<QString> error;
  bool busy = false;
  bool operator==(const PluginPageOperationState&) const = default;
};

using ImageOperationState = PluginPageOperationState;
using ASROperationState = PluginPageOperationState;
using TTSOperationState = PluginPageOperationState;
using DiarizationOperationState = PluginPageOperationState;
using ImageEmbeddingOperationState = PluginPageOperationState;
using TextEmbeddingOperationState = PluginPageOperationState;
using RerankOperationState = PluginPageOperationState;
using TranslationOperationState = PluginPageOperationState;

// The initial constant.
inline const PluginPageOperationState kInitialPluginPageOperationState{};

// A notifier that has only its initial state.
class InitialOperationNotifier : public core::state::Notifier<PluginPageOperationState> {
 public:
  PluginPageOperationState build() override { return kInitialPluginPageOperationState; }
};

// Every operation replaces the state and every replacement is heard, also an equal one, so that
// the same message posted twice shows twice.
class FeedbackOperationNotifier : public core::state::Notifier<PluginPageOperationState> {
 public:
  PluginPageOperationState build() override { return kInitialPluginPageOperationState; }
  [[nodiscard]] bool updateShouldNotify(const PluginPageOperationState&,
                                        const PluginPageOperationState&) const override {
    return true;
  }
  void setMessage(const QString& text) { setState(PluginPageOperationState{text, std::nullopt, false}); }
  void setError(const QString& text) { setState(PluginPageOperationState{std::nullopt, text, false}); }
  void clearMessage() { setState(kInitialPluginPageOperationState); }
};

class ImageOperationNotifier final : public InitialOperationNotifier {};
class ASROperationNotifier final : public InitialOperationNotifier {};
class RerankOperationNotifier final : public InitialOperationNotifier {};
class TTSOperationNotifier final : public FeedbackOperationNotifier {};
class DiarizationOperationNotifier final : public FeedbackOperationNotifier {};
class ImageEmbeddingOperationNotifier final : public FeedbackOperationNotifier {};
class TextEmbeddingOperationNotifier final : public FeedbackOperationNotifier {};
class TranslationOperationNotifier final : public FeedbackOperationNotifier {};

extern const core::state::NotifierProvider<ImageOperationNotifier> imageOperationProvider;
extern const core::state::NotifierProvider<ASROperationNotifier> asrOperationProvider;
extern const core::state::NotifierProvider<RerankOperationNotifier> rerankOperationProvider;
extern const core::state::NotifierProvider<TTSOperationNotifier> ttsOperationProvider;
extern const core::state::NotifierProvider<DiarizationOperationNotifier> diarizationOperationProvider;
extern const core::state::NotifierProvider<ImageEmbeddingOperationNotifier> imageEmbeddingOperationProvider;
extern const core::state::NotifierProvider<TextEmbeddingOperationNotifier> textEmbeddingOperationProvider;
extern const core::state::NotifierProvider<TranslationOperationNotifier> translationOperationProvider;

}  // namespace features::plugin_manager
