#pragma once

// The three local settings of voice input: the wake phrase and the chosen wake-word and streaming
// recognition models.

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace core::persistence {
class PreferencesStore;
}

namespace features::voice {

inline constexpr char kDefaultWakePhrase[] = "你好Corvane";
inline constexpr char kWakePhraseKey[] = "llm.speech.wake_phrase.v1";
inline constexpr char kKwsModelIdKey[] = "llm.speech.kws_model_id.v1";
inline constexpr char kAsrModelIdKey[] = "llm.speech.asr_model_id.v1";

struct SpeechInputSettings {
  QString wakePhrase = QString::fromUtf8(kDefaultWakePhrase);
  QString kwsModelId;
  QString asrModelId;

  [[nodiscard]] SpeechInputSettings copyWith(std::optional<QString> wakePhrase = std::nullopt,
                                             std::optional<QString> kwsModelId = std::nullopt,
                                             std::optional<QString> asrModelId = std::nullopt) const;
  friend bool operator==(const SpeechInputSettings&, const SpeechInputSettings&) = default;
};

class SpeechInputSettingsStore {
 public:
  virtual ~SpeechInputSettingsStore() = default;
  virtual QCoro::Task<SpeechInputSettings> load() = 0;
  virtual QCoro::Task<void> save(SpeechInputSettings settings) = 0;
};

// Over the app's preferences: only a missing key takes the default; a stored empty text stays.
class SharedPreferencesSpeechInputSettingsStore final : public SpeechInputSettingsStore {
 public:
  // The shared store of the running client when none is given.
  explicit SharedPreferencesSpeechInputSettingsStore(core::persistence::PreferencesStore* store = nullptr);
  QCoro::Task<SpeechInputSettings> load() override;
  QCoro::Task<void> save(SpeechInputSettings settings) override;

 private:
  [[nodiscard]] core::persistence::PreferencesStore& store() const;
  core::persistence::PreferencesStore* store_;
};

}  // namespace features::voice
