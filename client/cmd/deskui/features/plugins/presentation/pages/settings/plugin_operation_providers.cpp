/*
 * Defines the one shared instance of each provider that the header declares extern, so that the
 * tab which posts a message and the page which listens for it work on the same state. A provider
 * gets only a name here; the notifier type in its template argument decides whether messages can
 * be posted or the state stays as it began.
 */
#include "features/plugins/presentation/pages/settings/plugin_operation_providers.h"

namespace features::plugin_manager {

const core::state::NotifierProvider<ImageOperationNotifier> imageOperationProvider({.name = "imageOperationProvider"});

const core::state::NotifierProvider<ASROperationNotifier> asrOperationProvider({.name = "asrOperationProvider"});

const core::state::NotifierProvider<RerankOperationNotifier> rerankOperationProvider(
    {.name = "rerankOperationProvider"});

const core::state::NotifierProvider<TTSOperationNotifier> ttsOperationProvider({.name = "ttsOperationProvider"});

const core::state::NotifierProvider<DiarizationOperationNotifier> diarizationOperationProvider(
    {.name = "diarizationOperationProvider"});

const core::state::NotifierProvider<ImageEmbeddingOperationNotifier> imageEmbeddingOperationProvider(
    {.name = "imageEmbeddingOperationProvider"});

const core::state::NotifierProvider<TextEmbeddingOperationNotifier> textEmbeddingOperationProvider(
    {.name = "textEmbeddingOperationProvider"});

const core::state::NotifierProvider<TranslationOperationNotifier> translationOperationProvider(
    {.name = "translationOperationProvider"});

}  // namespace features::plugin_manager
