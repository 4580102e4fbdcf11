#pragma once

// How the dictionary side reaches the node agent: the facade client and the analysis space.

#include <QString>
#include <memory>

namespace core::state {
class Ref;
class ProviderContainer;
}  // namespace core::state

namespace features::plugin_manager::analysis {

class AnalysisDictionaryFacadeServiceClient;

// Trimmed; "public" when nothing is left.
[[nodiscard]] QString normalizedAnalysisSpaceId(const QString& spaceId);

// The facade client; throws the connector's StateError while it has no channel.
[[nodiscard]] std::shared_ptr<const AnalysisDictionaryFacadeServiceClient> requireDictionaryClient(
    core::state::Ref& ref);
[[nodiscard]] std::shared_ptr<const AnalysisDictionaryFacadeServiceClient> requireDictionaryClient(
    core::state::ProviderContainer& container);

// The active space, normalised: read once, or as a dependency of the calling provider.
[[nodiscard]] QString readActiveAnalysisSpaceId(core::state::Ref& ref);
[[nodiscard]] QString readActiveAnalysisSpaceId(core::state::ProviderContainer& container);
[[nodiscard]] QString watchActiveAnalysisSpaceId(core::state::Ref& ref);

}  // namespace features::plugin_manager::analysis
