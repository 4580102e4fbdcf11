/*
 * Copies the voice input settings with chosen replacements, and loads and saves them as three
 * separate strings in the preferences store. Loading and saving are coroutines in form only:
 * neither suspends for the storage work.
 */
#include "features/voice/domain/speech_input_settings.h"

#include "core/persistence/preferences_store.h"

namespace features::voice {

// An empty optional keeps the field, while a present but empty string overwrites it.
// copyWith(std::nullopt, "kws-1") changes only the wake-word model.
SpeechInputSettings SpeechInputSettings::copyWith(std::optional<QString> phrase, std::optional<QString> kws,
                                                  std::optional<QString> asr) const {
  SpeechInputSettings copy = *this;
  if (phrase) {
    copy.wakePhrase = *phrase;
  }
  if (kws) {
    copy.kwsModelId = *kws;
  }
  if (asr) {
    copy.asrModelId = *asr;
  }
  return copy;
}

SharedPreferencesSpeechInputSettingsStore::SharedPreferencesSpeechInputSettingsStore(
    core::persistence::PreferencesStore* store)
    : store_(store) {}

core::persistence::PreferencesStore& SharedPreferencesSpeechInputSettingsStore::store() const {
  // The shared store is looked up at each call, not at construction. A store that was passed in is
  // not owned and must outlive this object.
  return store_ != nullptr ? *store_ : core::persistence::PreferencesStore::shared();
}

QCoro::Task<SpeechInputSettings> SharedPreferencesSpeechInputSettingsStore::load() {
  auto& prefs = store();
  SpeechInputSettings settings;
  settings.wakePhrase =
      prefs.getString(QString::fromLatin1(kWakePhraseKey)).value_or(QString::fromUtf8(kDefaultWakePhrase));
  settings.kwsModelId = prefs.getString(QString::fromLatin1(kKwsModelIdKey)).value_or(QString());
  settings.asrModelId = prefs.getString(QString::fromLatin1(kAsrModelIdKey)).value_or(QString());
  co_return settings;
}

QCoro::Task<void> SharedPreferencesSpeechInputSettingsStore::save(SpeechInputSettings settings) {
  auto& prefs = store();
  // All three values are written each time, so callers pass the full settings, usually made with
  // copyWith.
  prefs.setString(QString::fromLatin1(kWakePhraseKey), settings.wakePhrase);
  prefs.setString(QString::fromLatin1(kKwsModelIdKey), settings.kwsModelId);
  prefs.setString(QString::fromLatin1(kAsrModelIdKey), settings.asrModelId);
  co_return;
}

}  // namespace features::voice
