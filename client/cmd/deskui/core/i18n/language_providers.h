#pragma once

// The current language: chosen once at start-up (node agent's "language" setting, else the
// saved preference, else the system locale), then changed only through LanguageNotifier::set,
// which writes the preference and the node agent's setting.

#include "core/i18n/language.h"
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

struct LanguageBootstrap final {
  LanguageBootstrap() = delete;
  [[nodiscard]] static Language detectSystemLanguage();
  // Remote value, else cached, else system; normalised, saved to the preference (awaited) and,
  // when the node agent had none, offered to it in the background.
  [[nodiscard]] static QCoro::Task<Language> resolveInitialLanguage(LanguageStores stores = LanguageStores::standard());
  // Saves the normalised language's number; false on any failure.
  [[nodiscard]] static QCoro::Task<bool> cache(Language language, LanguageStores stores = LanguageStores::standard());
};

// The system language until start-up has resolved its language, which it then sets in the root scope:
// every provider, wherever it lives, reads the language the window shows.
extern const core::state::StateProvider<Language> bootstrapLanguageProvider;

class LanguageNotifier final : public core::state::Notifier<Language> {
 public:
  Language build() override;
  // Takes the normalised language at once; true only when the preference and the node agent both took it.
  QCoro::Task<bool> set(Language language);

  [[nodiscard]] static QCoro::Task<std::optional<Language>> loadFromNodeAgent(services::UserSettingsAccess& settings);
  [[nodiscard]] static QCoro::Task<bool> syncToNodeAgent(services::UserSettingsAccess& settings, Language language);

 private:
  LanguageStores stores_;
};

extern const core::state::NotifierProvider<LanguageNotifier> languageProvider;

extern const core::state::Provider<QLocale> localeProvider;

}  // namespace core::i18n
