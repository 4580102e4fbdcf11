#pragma once

// The chat's current project and the thread it shows, as the voice features read it: App derives it
// from the chat session's current project; none before a project is chosen. (A name of its own:
// the session's provider of the same meaning has another type.)

#include "core/state/state.h"

#include <QString>

#include <optional>

namespace features::voice {

struct CurrentProject {
  QString id;
  QString threadId;  // may be empty
  friend bool operator==(const CurrentProject&, const CurrentProject&) = default;
};

inline const core::state::StateProvider<std::optional<CurrentProject>> voiceCurrentProjectProvider(
    [](core::state::Ref&) { return std::optional<CurrentProject>(); }, {.name = "voiceCurrentProjectProvider"});

}  // namespace features::voice
