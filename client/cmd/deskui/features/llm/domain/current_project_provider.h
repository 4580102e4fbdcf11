#pragma once

// The chat's current project and the thread it shows, as the voice features read it. The chat
// session state sets it whenever the user switches project or thread; none before a project is
// chosen.

#include "core/state/state.h"

#include <QString>

#include <optional>

namespace features::llm {

struct CurrentProject {
  QString id;
  QString threadId;  // may be empty
  friend bool operator==(const CurrentProject&, const CurrentProject&) = default;
};

inline const core::state::StateProvider<std::optional<CurrentProject>> currentProjectProvider(
    [](core::state::Ref&) { return std::optional<CurrentProject>(); }, {.name = "currentProjectProvider"});

}  // namespace features::llm
