/*
 * Runs start-up and language changes against a fake node agent and a preference store, checking
 * which source wins, what is written back and what happens when the agent refuses or answers late.
 * The fake records each write and can hold one read or write at a gate, which lets the tests fix
 * the order of overlapping operations. Tests of precedence go through the fixture's resolve; those
 * about later changes build their own container. Draining the event loop lets background work move
 * on before a check.
 */
#include "core/i18n/language_providers.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/persistence/preferences_store.h"
#include "core/services/settings_grpc_service.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <utility>

namespace core::i18n {
namespace {

using namespace vantrel::common;

class FakeSettings final : public services::UserSettingsAccess {
 public:
  std::optional<QString> stored;
  bool accepts = true;
  bool readFails = false;
  QStringList writes;

  // Set: the next read answers what was stored when it started, once it is let go.
  std::shared_ptr<async::Completer<void>> holdRead;
  QCoro::Task<std::optional<QString>> getSetting(QString key) override {
    if (readFails) throw std::runtime_error("unavailable");
    const auto value = key == "language" ? stored : std::nullopt;
    // Taking the gate out of the member means one read is held and the following ones pass. A test
    // that wants to open the gate must keep its own pointer to it.
    if (auto gate = std::exchange(holdRead, nullptr)) co_await gate->wait();
    co_return value;
  }
  // Set: the next write waits for it.
  std::shared_ptr<async::Completer<void>> holdWrite;
  QCoro::Task<void> storeSetting(QString key, QString value) override {
    // Logged before the gate and before a refusal, so the list counts attempts, including those
    // still waiting or later rejected.
    writes.append(key + "=" + value);
    if (auto gate = std::exchange(holdWrite, nullptr)) co_await gate->wait();
    if (!accepts) throw std::runtime_error("not stored");
  }
};

class LanguageTest : public ::testing::Test {
 protected:
  // Start-up as App runs it: resolved, then installed in the root, which offers the language.
  Language resolve(const char* systemLocale) {
    const LanguageStores stores{&prefs_, &settings_, QLocale(systemLocale)};
    const StartupLanguage startup = async::blockingWait(LanguageBootstrap::resolveInitialLanguage(stores));
    // Each call builds a fresh root, while the preference and the fake carry over from one call to
    // the next within a test.
    state::ProviderContainer root({languageStoresProvider.overrideWithValue(stores)});
    installStartupLanguage(root, startup);
    // The offer to the node agent runs in the background; draining lets it reach the fake before
    // the root goes away at the end of this function.
    async::drainEvents();
    EXPECT_EQ(root.read(languageProvider), startup.language);
    return startup.language;
  }
  // The stores hold plain pointers to these two members, which as part of the fixture outlive the
  // containers the tests create.
  persistence::PreferencesStore prefs_;
  FakeSettings settings_;
};

TEST_F(LanguageTest, SystemLocaleDecidesWithoutPreferenceOrNodeAgentValue) {
  EXPECT_EQ(resolve("zh_HK"), LANGUAGE_ZH_TW);
  EXPECT_EQ(prefs_.getInt(kBootstrapLanguagePreferenceKey), 2);
  EXPECT_EQ(settings_.writes, QStringList({"language=2"}));

  // The first run saved 2 as the preference, which would win over the en_GB locale if it stayed.
  prefs_.clear();
  EXPECT_EQ(resolve("en_GB"), LANGUAGE_EN_US);
  prefs_.clear();
  EXPECT_EQ(resolve("ja_JP"), LANGUAGE_ZH_CN);
}

TEST_F(LanguageTest, NodeAgentValueWinsAndIsNotSentBack) {
  prefs_.setInt(kBootstrapLanguagePreferenceKey, 3);
  settings_.stored = "2";
  // Three sources disagree here: setting 2, preference 3 and an English locale. The setting wins
  // and is also copied into the preference.
  EXPECT_EQ(resolve("en_US"), LANGUAGE_ZH_TW);
  EXPECT_EQ(prefs_.getInt(kBootstrapLanguagePreferenceKey), 2);
  EXPECT_TRUE(settings_.writes.isEmpty());
}

TEST_F(LanguageTest, UnusableNodeAgentValueLeavesItToThePreference) {
  // "4" is a number but names EN_GB, which is not an application language; "zh" is no number at
  // all. Both count as read but empty, so preference 3 decides and is offered to the agent.
  for (const char* remote : {"4", "zh"}) {
    settings_.writes.clear();
    prefs_.setInt(kBootstrapLanguagePreferenceKey, 3);
    settings_.stored = remote;
    EXPECT_EQ(resolve("zh_CN"), LANGUAGE_EN_US) << remote;
    EXPECT_EQ(settings_.writes, QStringList({"language=3"}));
  }
  // An unusable preference (EN_GB) counts as absent too.
  prefs_.setInt(kBootstrapLanguagePreferenceKey, 4);
  settings_.stored.reset();
  EXPECT_EQ(resolve("zh_TW"), LANGUAGE_ZH_TW);
}

TEST_F(LanguageTest, AnUnreadNodeAgentValueKeepsThePreferenceAndIsNotOverwritten) {
  prefs_.setInt(kBootstrapLanguagePreferenceKey, 3);
  settings_.readFails = true;
  EXPECT_EQ(resolve("zh_CN"), LANGUAGE_EN_US);
  // The counterpart of the unusable value above: the same preference wins, but a failed read must
  // lead to no write.
  EXPECT_TRUE(settings_.writes.isEmpty());
}

TEST_F(LanguageTest, SetNormalisesAtOnceAndReportsBothStores) {
  const LanguageStores stores{&prefs_, &settings_, QLocale("zh_CN")};
  state::ProviderContainer container({languageStoresProvider.overrideWithValue(stores),
                                      bootstrapLanguageProvider.overrideWithValue(LANGUAGE_ZH_TW)});
  EXPECT_EQ(container.read(languageProvider), LANGUAGE_ZH_TW);
  EXPECT_EQ(container.read(localeProvider), QLocale(QLocale::Chinese, QLocale::Taiwan));

  // The task is not awaited yet, so the next check proves that the language switches before either
  // store has answered. EN_GB becomes EN_US, hence the 3 in both stores.
  auto change = container.read(languageProvider.notifier()).set(LANGUAGE_EN_GB);
  EXPECT_EQ(container.read(languageProvider), LANGUAGE_EN_US);
  EXPECT_TRUE(async::blockingWait(change));
  EXPECT_EQ(settings_.writes, QStringList({"language=3"}));
  EXPECT_EQ(prefs_.getInt(kBootstrapLanguagePreferenceKey), 3);

  // Only the node agent refuses now. The call reports false, yet the preference has taken 1 and
  // the window shows ZH_CN.
  settings_.accepts = false;
  EXPECT_FALSE(async::blockingWait(container.read(languageProvider.notifier()).set(LANGUAGE_ZH_CN)));
  EXPECT_EQ(container.read(languageProvider), LANGUAGE_ZH_CN);
  EXPECT_EQ(prefs_.getInt(kBootstrapLanguagePreferenceKey), 1);
}

// The language is the device's: written signed out too, the start-up offer and a choice made while
// it is on its way go one after the other, and a refused one shows the stored language again.
TEST_F(LanguageTest, TheStartUpOfferAndAChoiceMadeMeanwhileGoOneAfterTheOtherSignedOutToo) {
  const LanguageStores stores{&prefs_, &settings_, QLocale("zh_CN")};
  state::ProviderContainer root({languageStoresProvider.overrideWithValue(stores),
                                 state::sessionScopeProvider.overrideWith([](state::Ref&) {
                                   // An empty scope means nobody is signed in; the writes below
                                   // must go out all the same.
                                   return std::optional<state::SessionScope>();
                                 })});
  settings_.holdWrite = std::make_shared<async::Completer<void>>();
  // Kept here because the fake gives up its own pointer as soon as the write begins.
  const auto offer = settings_.holdWrite;
  // The inner optional is empty but the outer one is set: the setting was read and held no
  // language, which is what triggers the offer.
  installStartupLanguage(root, StartupLanguage{LANGUAGE_ZH_TW, std::optional<Language>()});
  async::drainEvents();
  ASSERT_EQ(settings_.writes, QStringList({"language=2"}));
  auto choice = root.read(languageProvider.notifier()).set(LANGUAGE_EN_US);
  async::drainEvents();
  EXPECT_EQ(settings_.writes.size(), 1) << "one write at a time";
  // Letting the offer finish frees the store to send the waiting choice, so the log ends as 2,
  // then 3.
  offer->complete();
  EXPECT_TRUE(async::blockingWait(choice));
  EXPECT_EQ(settings_.writes, QStringList({"language=2", "language=3"}));
  EXPECT_EQ(root.read(languageSettingStoreProvider).stored, std::optional<std::optional<Language>>(LANGUAGE_EN_US));

  // After a refusal the record and the window part ways: the record goes back to EN_US and keeps
  // ZH_CN as the value not kept, while the language provider stays on ZH_CN.
  settings_.accepts = false;
  EXPECT_FALSE(async::blockingWait(root.read(languageProvider.notifier()).set(LANGUAGE_ZH_CN)));
  const auto record = root.read(languageSettingStoreProvider);
  EXPECT_EQ(record.shown(), std::optional<std::optional<Language>>(LANGUAGE_EN_US)) << "the stored language shows again";
  EXPECT_EQ(record.notKept, std::optional<std::optional<Language>>(LANGUAGE_ZH_CN));
  // The window keeps the language chosen for this run.
  EXPECT_EQ(root.read(languageProvider), LANGUAGE_ZH_CN);
}

// A read of the language that started before a choice's answer never lands over it.
TEST_F(LanguageTest, AReadStartedBeforeAChoicesAnswerNeverLandsOverIt) {
  const LanguageStores stores{&prefs_, &settings_, QLocale("zh_CN")};
  state::ProviderContainer root({languageStoresProvider.overrideWithValue(stores)});
  settings_.stored = "2";
  // The setting already holds a language, so the store is seeded with it and no offer is made; the
  // single write expected below is the choice itself.
  installStartupLanguage(root, StartupLanguage{LANGUAGE_ZH_TW, std::optional<std::optional<Language>>(LANGUAGE_ZH_TW)});
  auto& store = root.read(languageSettingStoreProvider.notifier());
  settings_.holdRead = std::make_shared<async::Completer<void>>();
  const auto late = settings_.holdRead;
  // This read has already picked up "2" and now waits at the gate, so its answer will be out of
  // date once the choice is saved.
  auto reading = store.read();
  async::drainEvents();
  EXPECT_TRUE(async::blockingWait(root.read(languageProvider.notifier()).set(LANGUAGE_EN_US)));
  late->complete();
  // Waiting for the read makes sure its old answer has been dealt with before the record is
  // checked; otherwise the test could pass too early.
  async::blockingWait(reading);
  EXPECT_EQ(settings_.writes, QStringList({"language=3"}));
  EXPECT_EQ(root.read(languageSettingStoreProvider).stored, std::optional<std::optional<Language>>(LANGUAGE_EN_US));
}

}  // namespace
}  // namespace core::i18n
