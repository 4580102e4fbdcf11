#pragma once

// The native pickers of the meeting page, behind a provider so that tests and renders answer for
// the user.

#include "core/state/state.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace features::meeting {

struct MeetingPickers final {
  std::function<std::optional<QString>(QWidget* parent, const QString& title)> pickFolder;
  // The path of one audio file; none when cancelled. The caller reads it.
  std::function<std::optional<QString>(QWidget* parent)> pickAudioPath;
};

[[nodiscard]] MeetingPickers nativeMeetingPickers();

extern const core::state::Provider<MeetingPickers> meetingPickersProvider;

}  // namespace features::meeting
