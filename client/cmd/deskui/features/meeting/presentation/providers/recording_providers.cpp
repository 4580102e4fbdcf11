#include "features/meeting/presentation/providers/recording_providers.h"

namespace features::meeting {

QString RecordingSettingsRules::firstOtherLanguage(const QString& code) {
  for (const auto& language : kMeetingLanguages) {
    if (code != QLatin1String(language.code)) {
      return QString::fromLatin1(language.code);
    }
  }
  return QString::fromLatin1(kMeetingLanguages[0].code);
}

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
  if (c.read(meetingSourceLanguageProvider) == QLatin1String("auto")) {
    c.read(meetingSourceLanguageProvider.notifier())
        .setState(RecordingSettingsRules::firstOtherLanguage(c.read(meetingTargetLanguageProvider)));
    c.read(meetingSourceLanguageExplicitProvider.notifier()).setState(true);
  }
}

}  // namespace

void RecordingSettingsRules::setBilingual(core::state::ProviderContainer& c, bool on) {
  c.read(bilingualSubtitlesProvider.notifier()).setState(on);
  if (!on) {
    c.read(headphoneLiveTranslationProvider.notifier()).setState(false);
  } else {
    settleSourceForTranslation(c);
  }
}

void RecordingSettingsRules::setHeadphoneTranslation(core::state::ProviderContainer& c, bool on) {
  c.read(headphoneLiveTranslationProvider.notifier()).setState(on);
  if (on) {
    c.read(bilingualSubtitlesProvider.notifier()).setState(true);
    settleSourceForTranslation(c);
  }
}

}  // namespace features::meeting
