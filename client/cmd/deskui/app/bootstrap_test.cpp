/*
 * Drives the bootstrap with fake steps and checks what it returns, logs, stores and reports to
 * telemetry. The language step is the real resolution on an in-memory preference store and fake
 * node agent settings, so the order of language sources is tested through the whole preparation.
 * The other cases replace single steps with ones that throw or hang, to show which failures are
 * survived and which reach the caller.
 */
#include "app/bootstrap.h"

#include "core/async/fake_clock.h"
#include "core/async/frame.h"
#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/i18n/language_providers.h"
#include "core/persistence/preferences_store.h"
#include "core/services/settings_grpc_service.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace app {
namespace {

using namespace std::chrono_literals;
using core::connection::testing::LogCapture;
using core::i18n::Language;

// Has to be the key the language bootstrap itself uses, since the tests seed and read the
// preference through it.
const QString kLanguagePreference = QStringLiteral("bootstrap.language.value.v1");

// The node agent's user settings as the language bootstrap sees them.
class FakeSettings final : public core::services::UserSettingsAccess {
 public:
  std::optional<QString> language;
  QStringList written;

  QCoro::Task<std::optional<QString>> getSetting(QString key) override {
    // Other keys read as absent even when a language is set.
    co_return key == QLatin1String("language") ? language : std::nullopt;
  }
  QCoro::Task<void> storeSetting(QString key, QString value) override {
    written << key + "=" + value;
    co_return;
  }
};

// The steps count into this by reference, so it must outlive them.
struct Recorded {
  int completed = 0;
  int failed = 0;
};

// Steps that stand in for the node agent; the language comes from the stores.
BootstrapSteps stepsWith(core::i18n::LanguageStores stores, Recorded& recorded) {
  BootstrapSteps steps;
  steps.startTelemetry = []() -> QCoro::Task<BootstrapSteps::Operation> {
    co_return core::telemetry::TelemetryOperation{};
  };
  steps.completeTelemetry = [&recorded](const BootstrapSteps::Operation&) { ++recorded.completed; };
  steps.failTelemetry = [&recorded](const BootstrapSteps::Operation&) { ++recorded.failed; };
  steps.prepareNodeAgent = []() -> QCoro::Task<> { co_return; };
  steps.initializeConnection = []() -> QCoro::Task<> { co_return; };
  // The stores are copied, but they hold pointers: the preferences and settings of the test must
  // outlive the steps.
  steps.resolveLanguage = [stores] { return core::i18n::LanguageBootstrap::resolveInitialLanguage(stores); };
  steps.loadTexts = [](Language language) { return core::i18n::I18nService::load(language); };
  return steps;
}

TEST(LoadApplicationBootstrap, LanguageComesFromNodeAgentThenPreferenceThenSystem) {
  struct Case {
    const char* name;
    std::optional<QString> remote;
    std::optional<qint64> cached;
    QLocale system;
    Language chosen;
    QStringList offered;  // what the node agent is told once the root has the language
  };
  // The numbers are the stored form of the languages: 1 is ZH_CN, 2 is ZH_TW and 3 is EN_US. In
  // the first case the node agent's "2" beats the cached 3, so the preference ends as 2 and
  // nothing is offered back. In the last, ja_JP has no match, so ZH_CN is chosen and language=1 is
  // offered.
  const std::vector<Case> cases = {
      {"node agent wins over the preference", "2", 3, QLocale("en_US"), Language::LANGUAGE_ZH_TW, {}},
      {"preference when the node agent has none",
       std::nullopt,
       3,
       QLocale("zh_CN"),
       Language::LANGUAGE_EN_US,
       {"language=3"}},
      {"unusable remote value is absent",
       "4",
       std::nullopt,
       QLocale("zh_HK"),
       Language::LANGUAGE_ZH_TW,
       {"language=2"}},
      {"system locale last", std::nullopt, std::nullopt, QLocale("ja_JP"), Language::LANGUAGE_ZH_CN, {"language=1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    core::persistence::PreferencesStore preferences;
    if (c.cached) {
      preferences.setInt(kLanguagePreference, *c.cached);
    }
    FakeSettings settings;
    settings.language = c.remote;
    Recorded recorded;
    const core::i18n::LanguageStores stores{&preferences, &settings, c.system};
    auto snapshot = core::async::blockingWait(loadApplicationBootstrap(stepsWith(stores, recorded)));
    // Lets queued work run first, so that a write started by the bootstrap but finished later
    // would also be caught by the next check.
    core::async::drainEvents();
    EXPECT_TRUE(settings.written.isEmpty());
    // The container gets the same stores, so what the installation writes lands in the fakes
    // inspected below.
    core::state::ProviderContainer root({core::i18n::languageStoresProvider.overrideWithValue(stores)});
    core::i18n::installStartupLanguage(root, {snapshot.language, snapshot.nodeAgentLanguage});
    core::async::drainEvents();
    EXPECT_EQ(snapshot.language, c.chosen);
    EXPECT_EQ(snapshot.texts.language(), c.chosen);
    EXPECT_EQ(preferences.getInt(kLanguagePreference), static_cast<qint64>(c.chosen));
    EXPECT_EQ(settings.written, c.offered);
    EXPECT_EQ(recorded.completed, 1);
    EXPECT_EQ(recorded.failed, 0);
  }
}

TEST(LoadApplicationBootstrap, NodeAgentThatCannotStartOrBeReachedStartsOffline) {
  LogCapture log;
  core::persistence::PreferencesStore preferences;
  FakeSettings settings;
  Recorded recorded;
  auto steps = stepsWith({&preferences, &settings, QLocale("en_US")}, recorded);
  // Without co_await or co_return this lambda is no coroutine: it throws from the call itself,
  // before there is a task to await. The guard has to cover the call as well as the wait.
  steps.prepareNodeAgent = []() -> QCoro::Task<> { throw std::runtime_error("copy failed"); };
  steps.initializeConnection = []() -> QCoro::Task<> { throw std::runtime_error("no port file"); };
  // Offline is when the recovery matters most: it follows the node agent all the same.
  int followed = 0;
  steps.followNodeAgent = [&followed] { ++followed; };

  const auto snapshot = core::async::blockingWait(loadApplicationBootstrap(steps));
  EXPECT_EQ(followed, 1);
  // Both stores are empty, so the language comes from the en_US system locale.
  EXPECT_EQ(snapshot.language, Language::LANGUAGE_EN_US);
  EXPECT_EQ(log.containing(QString::fromUtf8("Node Agent 本地进程准备失败，将继续尝试连接现有服务")).size(), 1);
  EXPECT_EQ(log.containing(QString::fromUtf8("initializeNodeAgent 初始化失败，将以离线模式启动")).size(), 1);
  // An offline start still counts as a completed operation.
  EXPECT_EQ(recorded.completed, 1);
}

TEST(LoadApplicationBootstrap, HangingSupervisorIsLeftAfterItsLimit) {
  core::async::FakeClock clock;
  // In place before the bootstrap runs, so that its limit is measured on the fake clock.
  core::async::ScopedClockOverride use(clock);
  LogCapture log;
  core::persistence::PreferencesStore preferences;
  FakeSettings settings;
  Recorded recorded;
  bool connected = false;
  auto steps = stepsWith({&preferences, &settings, QLocale("en_US")}, recorded);
  // One hour is far beyond the limit, so only the timeout can end the wait.
  steps.prepareNodeAgent = []() -> QCoro::Task<> { co_await core::async::delay(std::chrono::hours(1)); };
  steps.initializeConnection = core::async::bindFrame(
      [](auto* connected) -> QCoro::Task<> {
        *connected = true;
        co_return;
      },
      &connected);
  std::optional<AppBootstrapSnapshot> result;
  // The coroutine works through pointers to steps and result, so both must live until the task has
  // ended.
  auto run = core::async::bindFrame(
      [](auto* steps, auto* result) -> QCoro::Task<> { *result = co_await loadApplicationBootstrap(*steps); },
      &steps, &result);
  // Started but not waited for: blocking here would leave nobody to advance the clock.
  auto task = run();
  // One millisecond short of the default limit of 120,000 ms, the connection step must not have
  // begun; the next millisecond reaches the limit.
  clock.advance(119'999ms);
  EXPECT_FALSE(connected);
  clock.advance(1ms);
  core::async::drainEvents();
  EXPECT_TRUE(connected);
  // The timeout is logged with the same message as a step that throws.
  EXPECT_EQ(log.containing(QString::fromUtf8("Node Agent 本地进程准备失败")).size(), 1);
  core::async::blockingWait(task, 10s);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->language, Language::LANGUAGE_EN_US);
}

TEST(LoadApplicationBootstrap, FailingTextsFailThePreparationAndItsTelemetry) {
  core::persistence::PreferencesStore preferences;
  FakeSettings settings;
  Recorded recorded;
  auto steps = stepsWith({&preferences, &settings, QLocale("en_US")}, recorded);
  steps.loadTexts = [](Language) -> QCoro::Task<core::i18n::I18nService> { throw std::runtime_error("no table"); };
  // The exception must arrive with its own type, not wrapped, and the operation must be recorded
  // as failed only.
  EXPECT_THROW(core::async::blockingWait(loadApplicationBootstrap(steps)), std::runtime_error);
  EXPECT_EQ(recorded.failed, 1);
  EXPECT_EQ(recorded.completed, 0);
}

}  // namespace
}  // namespace app
