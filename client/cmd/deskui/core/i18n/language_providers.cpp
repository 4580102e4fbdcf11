#include "core/i18n/language_providers.h"

#include "core/persistence/preferences_store.h"
#include "core/services/settings_grpc_service.h"

namespace core::i18n {

LanguageStores LanguageStores::standard() {
  return {&persistence::PreferencesStore::shared(), &services::SettingsGrpcService::instance(), QLocale::system()};
}

Language LanguageBootstrap::detectSystemLanguage() { return AppLanguage::fromLocale(QLocale::system()); }

QCoro::Task<bool> LanguageBootstrap::cache(Language language, LanguageStores stores) {
  if (stores.preferences == nullptr) {
    co_return false;
  }
  co_return stores.preferences->setInt(kBootstrapLanguagePreferenceKey, int(AppLanguage::forApplication(language)));
}

QCoro::Task<Language> LanguageBootstrap::resolveInitialLanguage(LanguageStores stores) {
  std::optional<Language> cached;
  if (stores.preferences != nullptr) {
    cached = AppLanguage::fromStorageNumber(stores.preferences->getInt(kBootstrapLanguagePreferenceKey));
  }
  std::optional<Language> remote;
  bool remoteRead = false;
  if (stores.settings != nullptr) {
    try {
      remote = co_await LanguageNotifier::loadFromNodeAgent(*stores.settings);
      remoteRead = true;
    } catch (...) {
      // Unread: the cached choice stands for this run, and nothing is offered over the stored one.
    }
  }
  const Language chosen = AppLanguage::forApplication(remote.value_or(cached.value_or(AppLanguage::fromLocale(stores.systemLocale))));
  co_await cache(chosen, stores);
  if (!remote && remoteRead) {
    // Offered in the background; nobody waits for the outcome.
    static_cast<void>(LanguageNotifier::syncToNodeAgent(*stores.settings, chosen));
  }
  co_return chosen;
}

QCoro::Task<std::optional<Language>> LanguageNotifier::loadFromNodeAgent(services::UserSettingsAccess& settings) {
  const QString key = QString::fromLatin1(kLanguageSettingKey);
  const auto value = co_await settings.getSetting(key);
  co_return AppLanguage::fromStorageValue(value);
}

QCoro::Task<bool> LanguageNotifier::syncToNodeAgent(services::UserSettingsAccess& settings, Language language) {
  try {
    const QString key = QString::fromLatin1(kLanguageSettingKey);
    const QString value = AppLanguageX::storageValue(language);
    co_return co_await settings.setSetting(key, value);
  } catch (...) {
    // Not stored: the caller says the language was switched for this run only.
  }
  co_return false;
}

Language LanguageNotifier::build() {
  stores_ = ref().watch(languageStoresProvider);
  return ref().watch(bootstrapLanguageProvider);
}

QCoro::Task<bool> LanguageNotifier::set(Language language) {
  const Language next = AppLanguage::forApplication(language);
  const LanguageStores stores = stores_;
  setState(next);
  const bool cached = co_await LanguageBootstrap::cache(next, stores);
  bool synced = false;
  if (stores.settings != nullptr) {
    synced = co_await syncToNodeAgent(*stores.settings, next);
  }
  co_return cached && synced;
}

}  // namespace core::i18n

namespace core::i18n {

const core::state::Provider<LanguageStores> languageStoresProvider(
    [](core::state::Ref&) { return LanguageStores::standard(); }, {.name = "languageStoresProvider"});

const core::state::StateProvider<Language> bootstrapLanguageProvider(
    [](core::state::Ref&) { return LanguageBootstrap::detectSystemLanguage(); }, {.name = "bootstrapLanguageProvider"});

const core::state::NotifierProvider<LanguageNotifier> languageProvider({.name = "languageProvider"});

const core::state::Provider<QLocale> localeProvider(
    [](core::state::Ref& ref) { return AppLanguageX::locale(ref.watch(languageProvider)); },
    {.name = "localeProvider"});

}  // namespace core::i18n
