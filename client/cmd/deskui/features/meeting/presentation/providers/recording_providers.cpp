/*
 * Keeps the recording options consistent with one another and gives the recorder's shared state
 * its starting values. Each setter writes the chosen option first and then adjusts the options
 * that depend on it, reading their current values from the same container. The adjustments keep a
 * newly chosen source apart from the target, give translation a definite source, and tie headphone
 * translation to bilingual subtitles. The functions hold no state themselves, so writing an
 * option's provider directly bypasses these rules.
 */
#include "features/meeting/presentation/providers/recording_providers.h"

namespace features::meeting {

// Walks the table in order: "en-US" gives "zh-CN", while "ja-JP", or a code outside the table such
// as "auto", gives "en-US".
QString RecordingSettingsRules::firstOtherLanguage(const QString& code) {
  for (const auto& language : kMeetingLanguages) {
    if (code != QLatin1String(language.code)) {
      return QString::fromLatin1(language.code);
    }
  }
  return QString::fromLatin1(kMeetingLanguages[0].code);
}

// The choice is marked explicit even when it is "auto". If it collides with the target, the target
// gives way: choosing "en-US" with target "en-US" moves the target to "zh-CN".
void RecordingSettingsRules::chooseSourceLanguage(core::state::ProviderContainer& c, const QString& code) {
  c.read(meetingSourceLanguageProvider.notifier()).setState(code);
  c.read(meetingSourceLanguageExplicitProvider.notifier()).setState(true);
  if (code == c.read(meetingTargetLanguageProvider)) {
    c.read(meetingTargetLanguageProvider.notifier()).setState(firstOtherLanguage(code));
  }
}

namespace {

// Translation needs a known source: an automatic one becomes the first other than the target.
void settleSourceForTranslation(core::state::ProviderContainer& c) {
  // A source already picked stays as it is. With "auto" and target "en-US" the source becomes
  // "zh-CN", so the two differ.
  if (c.read(meetingSourceLanguageProvider) == QLatin1String("auto")) {
    c.read(meetingSourceLanguageProvider.notifier())
        .setState(RecordingSettingsRules::firstOtherLanguage(c.read(meetingTargetLanguageProvider)));
    // The filled-in source counts as explicit from here on, just like one the user picked.
    c.read(meetingSourceLanguageExplicitProvider.notifier()).setState(true);
  }
}

}  // namespace

// Switching off takes headphone translation along, since that needs bilingual subtitles. Switching
// on leaves headphone translation as it was.
void RecordingSettingsRules::setBilingual(core::state::ProviderContainer& c, bool on) {
  c.read(bilingualSubtitlesProvider.notifier()).setState(on);
  if (!on) {
    c.read(headphoneLiveTranslationProvider.notifier()).setState(false);
  } else {
    settleSourceForTranslation(c);
  }
}

// Switching on brings bilingual subtitles with it; switching off leaves them on, as they can be
// used alone.
void RecordingSettingsRules::setHeadphoneTranslation(core::state::ProviderContainer& c, bool on) {
  c.read(headphoneLiveTranslationProvider.notifier()).setState(on);
  if (on) {
    c.read(bilingualSubtitlesProvider.notifier()).setState(true);
    settleSourceForTranslation(c);
  }
}

}  // namespace features::meeting

namespace features::meeting {

const core::state::StateProvider<RecordingState> recordingStateProvider(
    [](core::state::Ref&) { return RecordingState::idle; }, {.name = "recordingStateProvider"});

const core::state::StateProvider<std::chrono::milliseconds> recordingElapsedProvider(
    [](core::state::Ref&) { return std::chrono::milliseconds(0); }, {.name = "recordingElapsedProvider"});

// Empty while no meeting is being recorded; setIdle() empties it again after a teardown.
const core::state::StateProvider<std::optional<QString>> recordingMeetingIdProvider(
    [](core::state::Ref&) { return std::optional<QString>(); }, {.name = "recordingMeetingIdProvider"});

const core::state::StateProvider<std::optional<QString>> recordingLastErrorProvider(
    [](core::state::Ref&) { return std::optional<QString>(); }, {.name = "recordingLastErrorProvider"});

// Starts as a null pointer, and performReset() puts null back, so readers check it before use.
const core::state::StateProvider<LiveSnapshot> meetingLiveSnapshotProvider(
    [](core::state::Ref&) { return LiveSnapshot(); }, {.name = "meetingLiveSnapshotProvider"});

// Also null at first. It is the one provider here marked as session scoped.
const core::state::StateProvider<PostprocessSnapshot> meetingPostprocessProvider(
    [](core::state::Ref&) { return PostprocessSnapshot(); }, {.name = "meetingPostprocessProvider", .sessionScoped = true});

const core::state::StateProvider<QList<InputDevice>> audioInputDevicesProvider(
    [](core::state::Ref&) { return QList<InputDevice>(); }, {.name = "audioInputDevicesProvider"});

const core::state::StateProvider<QList<InputDevice>> audioOutputDevicesProvider(
    [](core::state::Ref&) { return QList<InputDevice>(); }, {.name = "audioOutputDevicesProvider"});

const core::state::StateProvider<std::optional<QString>> selectedInputDeviceIdProvider(
    [](core::state::Ref&) { return std::optional<QString>(); }, {.name = "selectedInputDeviceIdProvider"});

const core::state::StateProvider<std::optional<QString>> selectedOutputDeviceIdProvider(
    [](core::state::Ref&) { return std::optional<QString>(); }, {.name = "selectedOutputDeviceIdProvider"});

const core::state::StateProvider<MeetingTranslationEngine> meetingTranslationEngineProvider(
    [](core::state::Ref&) { return MeetingTranslationEngine::localPlugin; },
    {.name = "meetingTranslationEngineProvider"});

// "auto" is not an entry of kMeetingLanguages; settleSourceForTranslation() compares against this
// exact text, so the two must change together.
const core::state::StateProvider<QString> meetingSourceLanguageProvider(
    [](core::state::Ref&) { return QStringLiteral("auto"); }, {.name = "meetingSourceLanguageProvider"});

// Turns true on a user's choice or when translation fills in the source; the rules above never set
// it back.
const core::state::StateProvider<bool> meetingSourceLanguageExplicitProvider(
    [](core::state::Ref&) { return false; }, {.name = "meetingSourceLanguageExplicitProvider"});

// Also the first entry of the table, so an automatic source settled against this default becomes
// the second entry, "zh-CN".
const core::state::StateProvider<QString> meetingTargetLanguageProvider(
    [](core::state::Ref&) { return QStringLiteral("en-US"); }, {.name = "meetingTargetLanguageProvider"});

const core::state::StateProvider<bool> bilingualSubtitlesProvider([](core::state::Ref&) { return false; },
                                                                  {.name = "bilingualSubtitlesProvider"});

const core::state::StateProvider<bool> meetingLlmCorrectionProvider([](core::state::Ref&) { return false; },
                                                                    {.name = "meetingLlmCorrectionProvider"});

// Starts off together with bilingual subtitles, which agrees with the rule that this option is not
// on without them.
const core::state::StateProvider<bool> headphoneLiveTranslationProvider([](core::state::Ref&) { return false; },
                                                                        {.name = "headphoneLiveTranslationProvider"});

}  // namespace features::meeting
