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
using LiveSnapshot = std::shared_ptr<const pb::MeetingLiveSessionSnapshot>;
using PostprocessSnapshot = std::shared_ptr<const pb::MeetingPostprocessSnapshot>;

inline const core::state::StateProvider<RecordingState> recordingStateProvider(
    [](core::state::Ref&) { return RecordingState::idle; }, {.name = "recordingStateProvider"});
inline const core::state::StateProvider<std::chrono::milliseconds> recordingElapsedProvider(
    [](core::state::Ref&) { return std::chrono::milliseconds(0); }, {.name = "recordingElapsedProvider"});
inline const core::state::StateProvider<std::optional<QString>> recordingMeetingIdProvider(
    [](core::state::Ref&) { return std::optional<QString>(); }, {.name = "recordingMeetingIdProvider"});
inline const core::state::StateProvider<std::optional<QString>> recordingLastErrorProvider(
    [](core::state::Ref&) { return std::optional<QString>(); }, {.name = "recordingLastErrorProvider"});
inline const core::state::StateProvider<LiveSnapshot> meetingLiveSnapshotProvider(
    [](core::state::Ref&) { return LiveSnapshot(); }, {.name = "meetingLiveSnapshotProvider"});
inline const core::state::StateProvider<PostprocessSnapshot> meetingPostprocessProvider(
    [](core::state::Ref&) { return PostprocessSnapshot(); }, {.name = "meetingPostprocessProvider"});
inline const core::state::StateProvider<QList<InputDevice>> audioInputDevicesProvider(
    [](core::state::Ref&) { return QList<InputDevice>(); }, {.name = "audioInputDevicesProvider"});
inline const core::state::StateProvider<QList<InputDevice>> audioOutputDevicesProvider(
    [](core::state::Ref&) { return QList<InputDevice>(); }, {.name = "audioOutputDevicesProvider"});
// None: the system default.
inline const core::state::StateProvider<std::optional<QString>> selectedInputDeviceIdProvider(
    [](core::state::Ref&) { return std::optional<QString>(); }, {.name = "selectedInputDeviceIdProvider"});
inline const core::state::StateProvider<std::optional<QString>> selectedOutputDeviceIdProvider(
    [](core::state::Ref&) { return std::optional<QString>(); }, {.name = "selectedOutputDeviceIdProvider"});
inline const core::state::StateProvider<pb::MeetingTranslationEngine> meetingTranslationEngineProvider(
    [](core::state::Ref&) { return pb::MEETING_TRANSLATION_ENGINE_LOCAL_PLUGIN; },
    {.name = "meetingTranslationEngineProvider"});
inline const core::state::StateProvider<QString> meetingSourceLanguageProvider(
    [](core::state::Ref&) { return QStringLiteral("auto"); }, {.name = "meetingSourceLanguageProvider"});
inline const core::state::StateProvider<bool> meetingSourceLanguageExplicitProvider(
    [](core::state::Ref&) { return false; }, {.name = "meetingSourceLanguageExplicitProvider"});
inline const core::state::StateProvider<QString> meetingTargetLanguageProvider(
    [](core::state::Ref&) { return QStringLiteral("en-US"); }, {.name = "meetingTargetLanguageProvider"});
inline const core::state::StateProvider<bool> bilingualSubtitlesProvider(
    [](core::state::Ref&) { return false; }, {.name = "bilingualSubtitlesProvider"});
inline const core::state::StateProvider<bool> meetingLlmCorrectionProvider(
    [](core::state::Ref&) { return false; }, {.name = "meetingLlmCorrectionProvider"});
inline const core::state::StateProvider<bool> headphoneLiveTranslationProvider(
    [](core::state::Ref&) { return false; }, {.name = "headphoneLiveTranslationProvider"});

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
