#pragma once

// The node agent's local embedding models that the text embedding provider's model picker offers.

#include <QCoro/QCoroTask>
#include <QList>

#include "features/plugins/domain/embedding_plugins/embedding_models.h"

namespace features::plugin_manager {

[[nodiscard]] QCoro::Task<QList<EmbeddingRuntimeModel>> textEmbeddingRuntimeModels();

}  // namespace features::plugin_manager
