/*
 * Supplies the meeting page's file dialogs as a struct of callables, handed out through a
 * provider. Both callables turn the empty path of a dialog without a choice into an empty
 * optional.
 */
#include "features/meeting/presentation/widgets/meeting_pickers.h"
#include "core/widgets/file_pick.h"

#include <QFileDialog>

namespace features::meeting {

MeetingPickers nativeMeetingPickers() {
  MeetingPickers pickers;
  pickers.pickFolder = [](QWidget* parent, const QString& title) -> std::optional<QString> {
    const QString path = core::widgets::pickExistingFolder(parent, title);
    // Callers test the optional, so an empty string must not reach them as a folder path.
    if (path.isEmpty()) return std::nullopt;
    return path;
  };
  pickers.pickAudioPath = [](QWidget* parent) -> std::optional<QString> {
    const QString path = core::widgets::pickExistingFile(
        parent, QString(), QString(), QStringLiteral("*.wav *.mp3 *.ogg *.flac *.m4a *.raw *.pcm"));
    if (path.isEmpty()) return std::nullopt;
    return path;
  };
  return pickers;
}

}  // namespace features::meeting

namespace features::meeting {

const core::state::Provider<MeetingPickers> meetingPickersProvider(
    [](core::state::Ref&) { return nativeMeetingPickers(); }, {.name = "meetingPickersProvider"});

}  // namespace features::meeting
