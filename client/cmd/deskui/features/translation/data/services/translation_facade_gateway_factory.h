#pragma once

// The translation facade gateway over the node agent, for callers that must not see the wire.

#include "features/translation/domain/translation_facade_gateway.h"

#include <memory>

namespace features::translation {

// The process-wide wrapper, never destroyed: the pointer owns nothing.
[[nodiscard]] std::shared_ptr<TranslationFacadeGateway> makeTranslationFacadeGateway();

}  // namespace features::translation
