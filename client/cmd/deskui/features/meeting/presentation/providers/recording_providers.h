#pragma once

// The recorder's shared state: what it is doing, the error or notice to show, the live and
// post-processing snapshots, the audio devices and the user's recording options. The controller is
// the only writer of the recording state, error and snapshots; the settings dialog and the device
// selectors write the options. Nothing is stored on disk.

#include "core/state/state.h"
#include "features/meeting/domain/meeting_gateway.h"

#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace features::meeting {

enum class RecordingState { idle, recording, paused };

struct InputDevice final {
  QString id;
  QString label;
  bool operator==(const InputDevice&) const = default;
};

// A snapshot is published as a fresh shared copy; none is null.
using LiveSnapshot = std::shared_ptr<const MeetingLiveSessionSnapshot>;
using PostprocessSnapshot = std::shared_ptr<const MeetingPostprocessSnapshot>;

extern const core::state::StateProvider<RecordingState> recordingStateProvider;
extern const core::state::StateProvider<std::chrono::milliseconds> recordingElapsedProvider;
extern const core::state::StateProvider<std::optional<QString>> recordingMeetingIdProvider;
extern const core::state::StateProvider<std::optional<QString>> recordingLastErrorProvider;
extern const core::state::StateProvider<LiveSnapshot> meetingLiveSnapshotProvider;
extern const core::state::StateProvider<PostprocessSnapshot> meetingPostprocessProvider;
extern const core::state::StateProvider<QList<InputDevice>> audioInputDevicesProvider;
extern const core::state::StateProvider<QList<InputDevice>> audioOutputDevicesProvider;
// None: the system default.
extern const core::state::StateProvider<std::optional<QString>> selectedInputDeviceIdProvider;
extern const core::state::StateProvider<std::optional<QString>> selectedOutputDeviceIdProvider;
extern const core::state::StateProvider<MeetingTranslationEngine> meetingTranslationEngineProvider;
extern const core::state::StateProvider<QString> meetingSourceLanguageProvider;
extern const core::state::StateProvider<bool> meetingSourceLanguageExplicitProvider;
extern const core::state::StateProvider<QString> meetingTargetLanguageProvider;
extern const core::state::StateProvider<bool> bilingualSubtitlesProvider;
extern const core::state::StateProvider<bool> meetingLlmCorrectionProvider;
extern const core::state::StateProvider<bool> headphoneLiveTranslationProvider;

// The languages the settings offer, in this order, with their own names.
struct MeetingLanguage final {
  const char* code;
  const char* nativeName;
};
inline constexpr MeetingLanguage kMeetingLanguages[] = {
    {"en-US", "English"}, {"zh-CN", "简体中文"}, {"ja-JP", "日本語"}, {"ko-KR", "한국어"}};  // visible-text-ok: languages in their own names

// The rules the settings dialog keeps between the options.
struct RecordingSettingsRules final {
  // The first language of the table that is not the given one.
  [[nodiscard]] static QString firstOtherLanguage(const QString& code);
  static void chooseSourceLanguage(core::state::ProviderContainer& container, const QString& code);
  static void setBilingual(core::state::ProviderContainer& container, bool on);
  static void setHeadphoneTranslation(core::state::ProviderContainer& container, bool on);
};

}  // namespace features::meeting
