/*
 * Resolves the language at start-up and keeps it in step with two places, the local preference and
 * the node agent's setting. Start-up first resolves a language without writing to the node agent,
 * then installs it in the root container, where an empty setting gets it as an offer. Later
 * changes go through the notifier, which shows the new language first and saves it afterwards.
 * Writes to the node agent go through the setting's record store, so the offer and a user's choice
 * share one path.
 */
#include "core/i18n/language_providers.h"

#include "core/persistence/preferences_store.h"
#include "core/services/settings_grpc_service.h"

#include <stdexcept>

namespace core::i18n {

LanguageStores LanguageStores::standard() {
  return {&persistence::PreferencesStore::shared(), &services::SettingsGrpcService::instance(), QLocale::system()};
}

Language LanguageBootstrap::detectSystemLanguage() { return AppLanguage::fromLocale(QLocale::system()); }

// The stores come by value, so the coroutine keeps its own copy while suspended. The language is
// normalised before saving: EN_GB is kept as 3.
QCoro::Task<bool> LanguageBootstrap::cache(Language language, LanguageStores stores) {
  if (stores.preferences == nullptr) {
    co_return false;
  }
  co_return stores.preferences->setInt(kBootstrapLanguagePreferenceKey, int(AppLanguage::forApplication(language)));
}

QCoro::Task<StartupLanguage> LanguageBootstrap::resolveInitialLanguage(LanguageStores stores) {
  std::optional<Language> cached;
  if (stores.preferences != nullptr) {
    cached = AppLanguage::fromStorageNumber(stores.preferences->getInt(kBootstrapLanguagePreferenceKey));
  }
  // The outer level says whether the setting was read, the inner one whether it held a usable
  // language. installStartupLanguage depends on the difference: read but empty gets an offer,
  // unread gets none.
  std::optional<std::optional<Language>> remote;
  if (stores.settings != nullptr) {
    try {
      remote = co_await LanguageNotifier::loadFromNodeAgent(*stores.settings);
    } catch (...) {
      // Unread: the cached choice stands for this run, and nothing is offered over the stored one.
    }
  }
  // An unread setting and an empty one both fall through to the preference, then to the locale.
  // With a setting of "zh", a preference of 3 and a zh_CN system, the result is EN_US.
  const Language chosen = AppLanguage::forApplication(
      remote.value_or(std::nullopt).value_or(cached.value_or(AppLanguage::fromLocale(stores.systemLocale))));
  // The result is dropped: a preference that reports failure does not hold up start-up.
  co_await cache(chosen, stores);
  co_return StartupLanguage{chosen, remote};
}

QCoro::Task<std::optional<Language>> LanguageNotifier::loadFromNodeAgent(services::UserSettingsAccess& settings) {
  const QString key = QString::fromLatin1(kLanguageSettingKey);
  const auto value = co_await settings.getSetting(key);
  co_return AppLanguage::fromStorageValue(value);
}

namespace {

services::UserSettingsAccess& settingsOf(const LanguageStores& stores) {
  // Only a test leaves them out.
  if (stores.settings == nullptr) throw std::logic_error("no user settings to keep the language in");
  return *stores.settings;
}

// Being a coroutine, this delivers the exception of settingsOf through the task, not at the call.
// The copied stores stay in its frame while the read is under way.
QCoro::Task<std::optional<Language>> readLanguageSetting(LanguageStores stores) {
  co_return co_await LanguageNotifier::loadFromNodeAgent(settingsOf(stores));
}

QCoro::Task<std::optional<Language>> writeLanguageSetting(LanguageStores stores, std::optional<Language> language) {
  // A change always sets one: the node agent removes no setting.
  if (!language) throw std::logic_error("the language setting is written with a language");
  co_await settingsOf(stores).storeSetting(QString::fromLatin1(kLanguageSettingKey),
                                           AppLanguageX::storageValue(*language));
  co_return language;
}

}  // namespace

QCoro::Task<std::optional<Language>> LanguageSettingStore::readRecord() {
  return readLanguageSetting(ref().read(languageStoresProvider));
}

QCoro::Task<std::optional<Language>> LanguageSettingStore::writeRecord(std::optional<Language> language) {
  return writeLanguageSetting(ref().read(languageStoresProvider), language);
}

Language LanguageNotifier::build() {
  stores_ = ref().watch(languageStoresProvider);
  return ref().watch(bootstrapLanguageProvider);
}

QCoro::Task<bool> LanguageNotifier::set(Language language) {
  const Language next = AppLanguage::forApplication(language);
  // Copied before the first suspension; past that point the coroutine uses its locals and no
  // member of the notifier.
  const LanguageStores stores = stores_;
  setState(next);
  // The change is handed to the store before the preference is awaited, so the node agent's write
  // does not queue behind the local one. It is awaited below even when the preference failed, and
  // a failure of either leaves the new language showing.
  auto write = ref().read(languageSettingStoreProvider.notifier()).change([next](std::optional<Language>& held) {
    held = next;
  });
  const bool cached = co_await LanguageBootstrap::cache(next, stores);
  const auto outcome = co_await std::move(write);
  co_return cached && outcome.saved();
}

void installStartupLanguage(core::state::ProviderContainer& root, const StartupLanguage& startup) {
  root.read(bootstrapLanguageProvider.notifier()).setState(startup.language);
  // Without a successful read the store is neither seeded nor offered anything, because a write
  // could replace a setting nobody has seen.
  if (!startup.nodeAgent) return;
  auto& store = root.read(languageSettingStoreProvider.notifier());
  // Seeding comes before the offer, so that the change below starts from what start-up read.
  store.seed(*startup.nodeAgent);
  if (*startup.nodeAgent) return;
  (void)store.change([language = startup.language](std::optional<Language>& held) {
    // Fills in a missing language and leaves one that is already there, so a choice made in the
    // meantime is not replaced by the start-up language.
    if (!held) held = language;
  });
}

}  // namespace core::i18n

namespace core::i18n {

const core::state::Provider<LanguageStores> languageStoresProvider(
    [](core::state::Ref&) { return LanguageStores::standard(); }, {.name = "languageStoresProvider"});

const core::state::StateProvider<Language> bootstrapLanguageProvider(
    [](core::state::Ref&) { return LanguageBootstrap::detectSystemLanguage(); }, {.name = "bootstrapLanguageProvider"});

const core::state::NotifierProvider<LanguageSettingStore> languageSettingStoreProvider(
    {.name = "languageSettingStoreProvider"});

const core::state::NotifierProvider<LanguageNotifier> languageProvider({.name = "languageProvider"});

const core::state::Provider<QLocale> localeProvider(
    [](core::state::Ref& ref) { return AppLanguageX::locale(ref.watch(languageProvider)); },
    {.name = "localeProvider"});

}  // namespace core::i18n
