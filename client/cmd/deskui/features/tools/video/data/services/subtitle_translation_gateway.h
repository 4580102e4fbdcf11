#pragma once

// The process-wide translation facade for the subtitle pages, borrowed: the wrapper lives to the
// end of the program, so the pointer owns nothing.

#include "features/translation/domain/translation_facade_gateway.h"

#include <memory>

namespace features::video_tools {

[[nodiscard]] std::shared_ptr<translation::TranslationFacadeGateway> processTranslationGateway();

}  // namespace features::video_tools
