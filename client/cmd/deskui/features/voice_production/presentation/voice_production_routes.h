#pragma once

// The pages the project list opens, by route name, for the program's route table:
// "voice-project" (projectId) and "voice-chapter" (projectId, chapterId, title).

#include "core/router/route.h"

#include <QString>

#include <map>

namespace features::voice_production {

[[nodiscard]] std::map<QString, core::router::PageBuilder> voiceProductionPageBuilders();

}  // namespace features::voice_production
