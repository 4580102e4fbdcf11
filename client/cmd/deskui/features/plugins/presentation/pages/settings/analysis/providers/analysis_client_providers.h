#pragma once

// The analysis plugin's route and its service stubs. The analysis channel (the node agent's one
// channel while the analysis worker runs, else none) lives in core/connection; every plugin
// client provider below watches it and yields a fresh stub on it, or none while there is no
// channel. The dictionary facade is the node agent's own service: its provider does not follow
// the plugin.

#include <memory>

#include "core/connection/plugin_channel_manager.h"
#include "core/state/state.h"
#include "features/plugins/data/analysis_model_service_client.h"

namespace features::plugin_manager::analysis {

class AnalysisConfigServiceClient;
class AnalysisInstanceServiceClient;
class AnalysisMetricsServiceClient;
class AnalysisTokenizeServiceClient;
class AnalysisChunkServiceClient;
class AnalysisLanguageServiceClient;
class AnalysisDependencyServiceClient;
class AnalysisDictionaryFacadeServiceClient;

using core::connection::analysisChannelProvider;
using core::connection::AnalysisChannelNotifier;

extern const core::state::Provider<std::shared_ptr<const AnalysisConfigServiceClient>> analysisConfigClientProvider;
extern const core::state::Provider<std::shared_ptr<const AnalysisInstanceServiceClient>>
    analysisInstanceClientProvider;
extern const core::state::Provider<std::shared_ptr<const AnalysisMetricsServiceClient>> analysisMetricsClientProvider;
extern const core::state::Provider<std::shared_ptr<const AnalysisTokenizeServiceClient>>
    analysisTokenizeClientProvider;
extern const core::state::Provider<std::shared_ptr<const AnalysisChunkServiceClient>> analysisChunkClientProvider;
extern const core::state::Provider<std::shared_ptr<const AnalysisLanguageServiceClient>>
    analysisLanguageClientProvider;
extern const core::state::Provider<std::shared_ptr<const AnalysisDependencyServiceClient>>
    analysisDependencyClientProvider;
// analysisModelClientProvider (the model service, the same route) is declared with its gateway.

// Never none: fails with the connector's StateError while it has no channel. It follows the
// connection state, so a read that failed before the connector was ready is not kept.
extern const core::state::Provider<std::shared_ptr<const AnalysisDictionaryFacadeServiceClient>>
    analysisDictionaryClientProvider;

}  // namespace features::plugin_manager::analysis
