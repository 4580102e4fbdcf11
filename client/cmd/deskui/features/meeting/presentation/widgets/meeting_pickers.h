#pragma once

// The native pickers of the meeting page, behind a provider so that tests and renders answer for
// the user.

#include "core/state/state.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace features::meeting {

struct PickedAudioFile final {
  QString name;
  QByteArray bytes;
};

struct MeetingPickers final {
  std::function<std::optional<QString>(QWidget* parent, const QString& title)> pickFolder;
  // One audio file with its content; none when cancelled or unreadable.
  std::function<std::optional<PickedAudioFile>(QWidget* parent)> pickAudioFile;
};

[[nodiscard]] MeetingPickers nativeMeetingPickers();

extern const core::state::Provider<MeetingPickers> meetingPickersProvider;

}  // namespace features::meeting
