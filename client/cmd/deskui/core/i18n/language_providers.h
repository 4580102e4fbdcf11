#pragma once

// The current language: chosen once at start-up (node agent's "language" setting, else the
// saved preference, else the system locale), then changed only through LanguageNotifier::set,
// which writes the preference and, through its store, the node agent's setting.

#include "core/i18n/language.h"
#include "core/state/record_store.h"
#include "core/state/state.h"

#include <QCoro/QCoroTask>
#include <QLocale>

#include <optional>

namespace core::persistence {
class PreferencesStore;
}
namespace core::services {
class UserSettingsAccess;
}

namespace core::i18n {

// Where the language is kept; the shared preferences and the node agent's settings
// wrapper unless overridden (tests give their own).
struct LanguageStores final {
  persistence::PreferencesStore* preferences = nullptr;
  services::UserSettingsAccess* settings = nullptr;
  // The platform's locale, the last word on the start-up language.
  QLocale systemLocale = QLocale::system();

  [[nodiscard]] static LanguageStores standard();
  bool operator==(const LanguageStores&) const = default;
};

extern const core::state::Provider<LanguageStores> languageStoresProvider;

// What start-up chose, and the node agent's "language" setting as it read it: its language, or
// none when it holds no usable one; unset when it could not be read (or was not asked).
struct StartupLanguage final {
  Language language = Language::LANGUAGE_ZH_CN;
  std::optional<std::optional<Language>> nodeAgent;
  bool operator==(const StartupLanguage&) const = default;
};

struct LanguageBootstrap final {
  LanguageBootstrap() = delete;
  [[nodiscard]] static Language detectSystemLanguage();
  // Remote value, else cached, else system; normalised and saved to the preference (awaited).
  // The node agent is told nothing here: installStartupLanguage offers it the language.
  [[nodiscard]] static QCoro::Task<StartupLanguage> resolveInitialLanguage(LanguageStores stores = LanguageStores::standard());
  // Saves the normalised language's number; false on any failure.
  [[nodiscard]] static QCoro::Task<bool> cache(Language language, LanguageStores stores = LanguageStores::standard());
};

// The system language until start-up has resolved its language, which it then sets in the root scope:
// every provider, wherever it lives, reads the language the window shows.
extern const core::state::StateProvider<Language> bootstrapLanguageProvider;

// The node agent's "language" setting, the record of the language (core/state/record_store.h):
// none inside while it holds no usable language. App writes it before any sign-in too, so it is
// the device's, not a session's. Read and written through languageStoresProvider's settings.
class LanguageSettingStore final : public core::state::RecordStore<std::optional<Language>> {
 protected:
  QCoro::Task<std::optional<Language>> readRecord() override;
  QCoro::Task<std::optional<Language>> writeRecord(std::optional<Language> language) override;
  [[nodiscard]] bool sessionScoped() const override { return false; }
  // Watches where the language is kept, so that the store lives where a scope gives its own.
  [[nodiscard]] std::optional<QString> recordScope() override {
    (void)ref().watch(languageStoresProvider);
    return QString();
  }
};

extern const core::state::NotifierProvider<LanguageSettingStore> languageSettingStoreProvider;

class LanguageNotifier final : public core::state::Notifier<Language> {
 public:
  Language build() override;
  // Takes the normalised language at once; true only when the preference and the node agent both took it.
  QCoro::Task<bool> set(Language language);

  // Raises the failure of the read.
  [[nodiscard]] static QCoro::Task<std::optional<Language>> loadFromNodeAgent(services::UserSettingsAccess& settings);

 private:
  LanguageStores stores_;
};

extern const core::state::NotifierProvider<LanguageNotifier> languageProvider;

// Makes start-up's language the root's, and hands the setting start-up read to its store; when
// the node agent held none, the language is offered to it there (in the background: nobody waits),
// unless the user set one meanwhile.
void installStartupLanguage(core::state::ProviderContainer& root, const StartupLanguage& startup);

extern const core::state::Provider<QLocale> localeProvider;

}  // namespace core::i18n
