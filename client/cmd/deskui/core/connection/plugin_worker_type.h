#pragma once

// The local plugin workers a client calls, by the node agent's worker-type numbers. The type is the
// wire's own enumeration, declared here without its definition, so that the pages and providers that
// name a worker need no generated header.

namespace vantrel::client::common {
enum WorkerType : int;
}

namespace core::connection {

using PluginWorkerType = vantrel::client::common::WorkerType;

namespace plugin_worker {
inline constexpr PluginWorkerType kUnspecified{0};
inline constexpr PluginWorkerType kAnalysis{20};
inline constexpr PluginWorkerType kAsr{40};
inline constexpr PluginWorkerType kTts{41};
inline constexpr PluginWorkerType kTextEmbedding{42};
inline constexpr PluginWorkerType kImageEmbedding{43};
inline constexpr PluginWorkerType kTranslation{44};
inline constexpr PluginWorkerType kDiarization{45};
inline constexpr PluginWorkerType kRerank{46};
inline constexpr PluginWorkerType kImageOcr{80};
}  // namespace plugin_worker

}  // namespace core::connection
