/*
 * Checks what the environment providers hold once they settle, mostly against fake gateways and
 * once against a fake node agent process. A fixture overrides the gateway provider in a container,
 * the test sets the fake's fields before the first read, and settled() listens, waits for the
 * provider's future and returns the model. The load counters of the fakes tell whether a provider
 * asked anything or answered by itself. Failures, a missing channel and a missing sign-in are
 * expected inside the model, so the assertions look at its message or state.
 */
#include "features/environment/domain/environment_providers.h"

#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/i18n/i18n_providers.h"
#include "features/environment/presentation/environment_test_support.h"
#include "features/environment/presentation/software_provider.h"

#include "core/async/fake_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

namespace features::environment {
namespace {

using core::state::AsyncValue;
using core::state::ProviderContainer;
using testing::FakeHardwareGateway;
using testing::FakeSoftwareGateway;

// Whether someone is signed in, as the test says.
inline const core::state::StateProvider<bool> testSignedIn([](core::state::Ref&) { return true; },
                                                           {.name = "testSignedIn"});

// The container is declared last because its overrides use the gateway and the address of the
// connector: members are built in order and destroyed in reverse, so both outlive it.
struct HardwareFixture {
  std::shared_ptr<FakeHardwareGateway> gateway = std::make_shared<FakeHardwareGateway>();
  core::connection::NodeAgentConnector connector{core::connection::nodeAgentFilesIn("/nonexistent")};
  ProviderContainer container{{
      hardwareEnvironmentGatewayProvider.overrideWithValue(std::shared_ptr<HardwareEnvironmentGateway>(gateway)),
      core::connection::nodeAgentConnectorProvider.overrideWithValue(&connector),
  }};

  // The subscription covers the whole wait and ends on return. A test that needs the provider
  // listened to afterwards has to hold a subscription of its own.
  template <class P>
  auto settled(const P& provider) {
    auto sub = container.listen(provider, [](const auto&) {});
    return core::async::blockingWait(container.read(provider.future()));
  }
};

TEST(EnvironmentNotifiers, WithoutAChannelEveryAreaIsEmptyWithTheDisconnectedTextAndNothingIsAsked) {
  HardwareFixture f;
  f.gateway->channel = false;
  // A figure that differs from the empty model: if the provider read the gateway in spite of the
  // missing channel, the comparison with CpuInfo::empty would fail.
  f.gateway->cpu.logicalCores = 8;
  const auto os = f.settled(osEnvProvider);
  EXPECT_EQ(os, OsInfo::empty(QString::fromUtf8("后端服务未连接")));
  // The empty model marks the number of users as -1, which stays distinct from a host that reports
  // 0 users.
  EXPECT_EQ(os.loggedInUsers, -1);
  EXPECT_EQ(f.settled(cpuEnvProvider), CpuInfo::empty(QString::fromUtf8("后端服务未连接")));
  EXPECT_EQ(f.settled(memoryEnvProvider).errorMessage, QString::fromUtf8("后端服务未连接"));
  EXPECT_EQ(f.settled(diskEnvProvider).errorMessage, QString::fromUtf8("后端服务未连接"));
  EXPECT_EQ(f.settled(gpuEnvironmentProvider), GpuEnvironment::empty(QString::fromUtf8("后端服务未连接")));
  EXPECT_EQ(f.gateway->loads, 0);
}

TEST(EnvironmentNotifiers, AFailedFetchIsAModelWithThePublicMessageNeverAnError) {
  HardwareFixture f;
  f.gateway->failing = {"disk", "gpu"};
  // The capture has to exist before the first fetch, since the log lines counted at the end are
  // written while the providers settle.
  core::connection::testing::LogCapture log;
  const DiskInfo disk = f.settled(diskEnvProvider);
  EXPECT_TRUE(disk.partitions.isEmpty());
  // Any other error than a public failure reads as the internal error, with its id.
  EXPECT_TRUE(disk.errorMessage.startsWith(QString::fromUtf8("获取失败: "))) << disk.errorMessage.toStdString();
  EXPECT_TRUE(disk.errorMessage.contains(QStringLiteral("VT-2000"))) << disk.errorMessage.toStdString();
  // The failure travels as a value: the AsyncValue holds a model with a message, so a page can
  // show it without an error branch.
  EXPECT_FALSE(f.container.read(diskEnvProvider).hasError());
  const GpuEnvironment gpu = f.settled(gpuEnvironmentProvider);
  EXPECT_TRUE(gpu.errorMessage.startsWith(QString::fromUtf8("获取 GPU 环境信息失败: "))) << gpu.errorMessage.toStdString();
  EXPECT_EQ(log.containing(QStringLiteral("[DiskProvider] - 获取磁盘信息失败")).size(), 1);
  EXPECT_EQ(log.containing(QStringLiteral("[GpuEnvProvider] - 获取 GPU 环境信息失败")).size(), 1);
}

TEST(EnvironmentNotifiers, TheTextsComeFromTheTableInEffect) {
  HardwareFixture f;
  f.gateway->channel = false;
  // The child scope replaces only the texts and takes the gateway without a channel from its
  // parent. The table is English although its language is the Chinese constant, so the expected
  // text can come only from the table.
  ProviderContainer scope(f.container, {core::i18n::bootstrapI18nProvider.overrideWithValue(std::optional(
                                           core::i18n::I18nService({{"environment.backend_disconnected", "Not connected"}},
                                                                   core::i18n::LANGUAGE_ZH_CN)))});
  // Listens on the child scope by hand, because settled() reads the parent container, where the
  // replaced table is not in effect.
  auto sub = scope.listen(osEnvProvider, [](const auto&) {});
  EXPECT_EQ(core::async::blockingWait(scope.read(osEnvProvider.future())).errorMessage, "Not connected");
}

TEST(EnvironmentNotifiers, RefreshShowsLoadingWithThePreviousModelThenTheFreshOne) {
  HardwareFixture f;
  f.gateway->cpu.logicalCores = 4;
  EXPECT_EQ(f.settled(cpuEnvProvider).logicalCores, 4);
  // The subscription inside settled() has ended by now; this one keeps the provider listened to
  // from before the refresh until the last read.
  auto sub = f.container.listen(cpuEnvProvider, [](const AsyncValue<CpuInfo>&) {});
  f.gateway->cpu.logicalCores = 8;
  // The gate holds the next load open, so the state between the request and the answer can be
  // looked at. The cores go from 4, through loading with 4 still present, to 8.
  f.gateway->gate = std::make_shared<core::async::Completer<>>();
  auto gate = f.gateway->gate;
  auto refresh = f.container.read(cpuEnvProvider.notifier()).refresh();
  const auto during = f.container.read(cpuEnvProvider);
  EXPECT_TRUE(during.isLoading());
  EXPECT_FALSE(during.isRefreshing());  // the page shows its skeleton
  ASSERT_NE(during.valuePtr(), nullptr);  // the readiness summary keeps the previous figures
  EXPECT_EQ(during.valuePtr()->logicalCores, 4);
  // Only the gateway's pointer is cleared, so a later load would not wait. The local copy still
  // completes the gate that the running refresh waits for.
  f.gateway->gate.reset();
  gate->complete();
  core::async::blockingWait(refresh);
  EXPECT_EQ(f.container.read(cpuEnvProvider).valueOrNone()->logicalCores, 8);
}

// The attempts of a connector that finds no node agent are new connection states, and none is a
// node agent to read: nothing is fetched again.
TEST(EnvironmentNotifiers, ConnectionStatesWithoutANodeAgentFetchNothingAgain) {
  HardwareFixture f;
  auto sub = f.container.listen(memoryEnvProvider, [](const AsyncValue<MemoryInfo>&) {});
  (void)f.settled(memoryEnvProvider);
  // Taken after the first load has settled, so the comparison at the end counts only what the
  // connection states cause.
  const int before = f.gateway->loads;
  const auto states = f.container.read(core::connection::connectionNotifierProvider);
  core::async::blockingWait(f.connector.initialize());
  testing::settle();
  // Guards the test against proving nothing: if the connection state had not changed, an unchanged
  // load count would say nothing about how the provider reacts to it.
  ASSERT_NE(f.container.read(core::connection::connectionNotifierProvider), states);
  (void)core::async::blockingWait(f.container.read(memoryEnvProvider.future()));
  EXPECT_EQ(f.gateway->loads, before);
}

// A node agent replaced every 2 s, App's connector following it as in the app: each area asks each
// new process once, whatever the connection went through between (the end of the last, the
// attempts that found nothing, the connection to the next).
TEST(EnvironmentNotifiers, ANodeAgentReplacedEveryTwoSecondsIsAskedEachAreaOncePerProcess) {
  using namespace std::chrono_literals;
  const QString env = QStringLiteral("/vantrel.facade.environment.");
  const QStringList methods{env + QStringLiteral("OsEnvironmentService/GetOsEnvironment"),
                            env + QStringLiteral("CpuEnvironmentService/GetCpuEnvironment"),
                            env + QStringLiteral("MemoryEnvironmentService/GetMemoryEnvironment"),
                            env + QStringLiteral("DiskEnvironmentService/GetDiskEnvironment"),
                            env + QStringLiteral("GpuEnvironmentService/GetGpuEnvironment")};
  QStringList answers;
  // Each method gets one entry with an empty response; the entries are then joined with commas
  // into the "methods" object of the scenario.
  for (const auto& method : methods) answers << QStringLiteral(R"("%1": [{"response": {}}])").arg(method);
  const QString scenario =
      QStringLiteral(R"({"machineId": "m", "health": {"status": "SERVICE_STATUS_SERVING"}, "methods": {%1}})")
          .arg(answers.join(QStringLiteral(", ")));
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  core::async::FakeClock clock;
  // The override is in place before the agent, the connector and the container are built, and as
  // an earlier local it is undone only after they are destroyed.
  core::async::ScopedClockOverride use(clock);
  core::connection::testing::FakeNodeAgentProcess agent;
  ASSERT_TRUE(agent.start(scenario));
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn(agent.dataDir()));
  core::async::blockingWait(connector.initialize());
  ProviderContainer container({core::connection::nodeAgentConnectorProvider.overrideWithValue(&connector)});
  // Holding the five subscriptions stands for five open pages: every area stays listened to
  // through all the replacements.
  std::vector<core::state::ProviderSubscription> pages;
  pages.push_back(container.listen(osEnvProvider, [](const auto&) {}));
  pages.push_back(container.listen(cpuEnvProvider, [](const auto&) {}));
  pages.push_back(container.listen(memoryEnvProvider, [](const auto&) {}));
  pages.push_back(container.listen(diskEnvProvider, [](const auto&) {}));
  pages.push_back(container.listen(gpuEnvironmentProvider, [](const auto&) {}));
  // The clock runs on while the real processes answer.
  const auto runUntil = [&clock](const std::function<bool()>& done) {
    return core::connection::testing::spinUntil([&] {
      clock.advance(20ms);
      return done();
    }, 60'000);
  };
  // At least, not exactly: this is a condition to wait for. Surplus calls are caught by the exact
  // comparison at the end.
  const auto asked = [&](int times) {
    return std::all_of(methods.begin(), methods.end(),
                       [&](const QString& method) { return static_cast<int>(agent.requests(method).size()) >= times; });
  };
  ASSERT_TRUE(runUntil([&] { return asked(1); }));

  constexpr int kReplacements = 4;
  for (int i = 1; i <= kReplacements; ++i) {
    // Read before the stop, so the restart and the reconnection count towards the 2 s and the last
    // wait of the round covers only what is left.
    const auto from = clock.elapsed();
    agent.stop();
    ASSERT_TRUE(agent.start(scenario));
    // The request counts run on across restarts. In round 1 the connector has returned once and
    // each method has been asked twice; in round 4 it is four returns and five calls.
    ASSERT_TRUE(runUntil([&] { return connector.returns() == static_cast<std::uint64_t>(i) && asked(1 + i); }))
        << "replacement " << i << ": " << connector.returns() << " returns";
    ASSERT_TRUE(runUntil([&] { return clock.elapsed() - from >= 2s; }));
  }
  // Another 10 s of fake time with nothing replaced, so that a late extra fetch still shows in the
  // counts. The end is computed once, when the lambda is made.
  ASSERT_TRUE(runUntil([&, end = clock.elapsed() + 10s] { return clock.elapsed() >= end; }));
  for (const auto& method : methods) {
    const auto calls = agent.requests(method).size();
    std::cout << method.section(QLatin1Char('/'), -1).toStdString() << ": " << calls << " calls for "
              << 1 + kReplacements << " processes" << std::endl;
    // One call for the first process and one for each of the 4 replacements, 5 in all; both a
    // missed and a repeated fetch fail here.
    EXPECT_EQ(calls, static_cast<std::size_t>(1 + kReplacements)) << method.toStdString();
  }
}

// The signed-in provider watches testSignedIn instead of holding a fixed value, so a test can sign
// out while the software provider is in use. The constructor sets the state before anything reads
// that provider.
struct SoftwareFixture {
  std::shared_ptr<FakeSoftwareGateway> gateway = std::make_shared<FakeSoftwareGateway>();
  ProviderContainer container;
  explicit SoftwareFixture(bool signedIn = true)
      : container({softwareEnvironmentGatewayProvider.overrideWithValue(std::shared_ptr<SoftwareEnvironmentGateway>(gateway)),
                   softwareSignedInProvider.overrideWith([](core::state::Ref& ref) { return ref.watch(testSignedIn); })}) {
    container.read(testSignedIn.notifier()).setState(signedIn);
  }
  SoftwareInfo settled() {
    auto sub = container.listen(softwareEnvProvider, [](const auto&) {});
    return core::async::blockingWait(container.read(softwareEnvProvider.future()));
  }
};

TEST(SoftwareEnvNotifier, StatesOfTheSoftwareEnvironment) {
  {
    SoftwareFixture f(false);
    const auto info = f.settled();
    EXPECT_EQ(info.state, SoftwareEnvironmentState::loginRequired);
    EXPECT_EQ(info.message, QString::fromUtf8("登录后可查看和管理软件环境"));
    EXPECT_EQ(f.gateway->environmentLoads, 0);
  }
  {
    SoftwareFixture f;
    f.gateway->channel = false;
    const auto info = f.settled();
    EXPECT_EQ(info.state, SoftwareEnvironmentState::backendUnavailable);
    EXPECT_EQ(info.message, QString::fromUtf8("后端服务未连接"));
    EXPECT_EQ(f.gateway->environmentLoads, 0);
  }
  {
    SoftwareFixture f;
    f.gateway->environmentThrows = true;
    const auto info = f.settled();
    EXPECT_EQ(info.state, SoftwareEnvironmentState::failed);
    EXPECT_TRUE(info.message.startsWith(QString::fromUtf8("获取失败: ")));
    EXPECT_TRUE(info.items.isEmpty());
  }
  {
    SoftwareFixture f;
    f.gateway->info.os = "linux";
    // The item is not detected by default and so needs action, yet the state is ready: ready says
    // that the node agent answered, not that the software works.
    f.gateway->info.items = {SoftwareItem{.name = "npm"}};
    const auto info = f.settled();
    EXPECT_EQ(info.state, SoftwareEnvironmentState::ready);
    EXPECT_EQ(info.items.size(), 1);
  }
}

TEST(SoftwareEnvNotifier, SigningOutAsksNothingMore) {
  SoftwareFixture f;
  // Held across the sign-out, so the change reaches a provider that is still listened to, as under
  // an open page.
  auto sub = f.container.listen(softwareEnvProvider, [](const auto&) {});
  EXPECT_EQ(f.settled().state, SoftwareEnvironmentState::ready);
  const int loads = f.gateway->environmentLoads;
  f.container.read(testSignedIn.notifier()).setState(false);
  testing::settle();
  EXPECT_EQ(core::async::blockingWait(f.container.read(softwareEnvProvider.future())).state,
            SoftwareEnvironmentState::loginRequired);
  // The new state must come from the sign-in alone: the count taken before signing out has not
  // moved.
  EXPECT_EQ(f.gateway->environmentLoads, loads);
}

}  // namespace
}  // namespace features::environment
