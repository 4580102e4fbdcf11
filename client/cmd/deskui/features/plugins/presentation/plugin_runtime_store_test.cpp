// A plugin's device preference through the store of its runtime status: chosen on the status as
// read, never overtaken by a read that started before its answer, and a refused one shows the
// stored preference again with what was not kept.

#include "features/plugins/presentation/plugin_runtime_store.h"

#include "core/async/completer.h"
#include "core/async/wait.h"
#include "features/plugins/presentation/plugin_manager_providers.h"
#include "features/plugins/presentation/plugin_operation_notifier.h"
#include "features/plugins/testing/plugin_test_scope.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace features::plugin_manager {
namespace {

using core::async::blockingWait;
using core::state::RecordRefusal;
using testing::installedPlugin;

constexpr WorkerType kPreferenceWorker = WorkerType::WORKER_TYPE_TTS;

// A scope with one connected plugin, "tts", and a readable status for its worker. The watching
// member is initialised before the constructor body runs, so the store already has a listener when
// the gateway is filled.
struct PreferenceScope : testing::PluginTestScope {
  PreferenceScope() {
    gateway->installed = {{installedPlugin("tts", kPreferenceWorker, PluginRunStatus::connected), true}};
    (void)blockingWait(container.read(installedPluginsProvider.future()));
    // Only the run status is set. The device preference keeps its default, which the refusal cases
    // below expect to see again as automatic.
    gateway->statuses[kPreferenceWorker] = PluginRuntimeStatus{.status = PluginRunStatus::connected};
  }
  PluginOperationNotifier& ops() { return container.read(pluginOperationProvider.notifier()); }
  PluginOperationState state() { return container.read(pluginOperationProvider); }
  // Files a gate under the name of a gateway call and returns it, so that a test decides with
  // complete() when that call may go on. It has to be set before the call starts.
  std::shared_ptr<core::async::Completer<void>> hold(const char* call) {
    auto gate = std::make_shared<core::async::Completer<void>>();
    gateway->held[QString::fromLatin1(call)] = gate;
    return gate;
  }
  // The status as the instance tab reads it, which the store is offered.
  void read() {
    // Invalidated first, because a provider that already has a value would otherwise hand it back
    // without asking the gateway again.
    container.invalidate(pluginRuntimeStatusByWorkerTypeProvider(kPreferenceWorker));
    (void)container.read(pluginRuntimeStatusByWorkerTypeProvider(kPreferenceWorker).future());
    // The future above is dropped and not awaited: with a status gate in place it would not
    // finish, and waiting on it would block the test. settle() lets whatever can run do so.
    settle();
  }
  // An empty result means the store has no record to show, which differs from a record whose
  // preference is automatic.
  std::optional<PluginDevicePreference> shown() {
    const auto record = container.read(pluginRuntimeStoreProvider(kPreferenceWorker));
    if (!record.shown()) return std::nullopt;
    return record.shown()->devicePreference;
  }
  // The callback does nothing; the subscription is held for the scope's lifetime so that the store
  // stays listened to between reads.
  core::state::ProviderSubscription watching =
      container.listen(pluginRuntimeStoreProvider(kPreferenceWorker), [](const core::state::RecordState<PluginRuntimeStatus>&) {});
};

// The order of events is the test: the write is held, the choice made, a second read started and
// held too, then the write answers, and only after that does the read land. The final expectation
// fails if that late read replaces cpuPreferred.
TEST(DevicePreference, AChoiceGoesOnTheStatusAsReadAndAReadStartedBeforeItsAnswerNeverLandsOverIt) {
  PreferenceScope p;
  auto& gateway = p.gateway;
  p.read();
  const auto write = p.hold("preference");
  auto choice =
      p.ops().chooseDevicePreference(QStringLiteral("tts"), PluginDevicePreference::cpuPreferred, PluginRunStatus::connected);
  p.settle();
  EXPECT_EQ(p.shown(), PluginDevicePreference::cpuPreferred) << "the menu shows the choice while it is written";
  // A running worker is restarted so that the preference takes effect.
  EXPECT_EQ(gateway->calls.filter("preference:"), QStringList{"preference:1:running"});
  EXPECT_TRUE(p.state().isLoading);

  // This gate goes in while the write is still held, so the read begins before the write's answer
  // and ends after it.
  const auto late = p.hold("status");
  p.read();
  write->complete();
  p.settle();
  EXPECT_TRUE(blockingWait(choice));
  EXPECT_EQ(p.state().message, QStringLiteral("设备策略已保存"));
  late->complete();
  p.settle();
  EXPECT_EQ(p.shown(), PluginDevicePreference::cpuPreferred);
}

// Whether the worker is restarted follows the run status the page shows (the status watch's), not
// the status the store last read.
TEST(DevicePreference, TheRestartFollowsTheRunStatusThePageShowsNotTheLastRead) {
  // The two rows swap the run status that was read and the one the page shows. The ":running"
  // suffix is expected where the page shows connected, although the store read stopped, and is
  // absent in the reverse case.
  const struct {
    PluginRunStatus read;
    PluginRunStatus shown;
    const char* call;
  } cases[] = {
      {PluginRunStatus::stopped, PluginRunStatus::connected, "preference:1:running"},
      {PluginRunStatus::connected, PluginRunStatus::stopped, "preference:1"},
  };
  for (const auto& c : cases) {
    // A new scope per case starts with an empty call list and a store that has read nothing.
    PreferenceScope p;
    p.gateway->statuses[kPreferenceWorker] = PluginRuntimeStatus{.status = c.read};
    p.read();
    EXPECT_TRUE(blockingWait(p.ops().chooseDevicePreference(QStringLiteral("tts"), PluginDevicePreference::cpuPreferred, c.shown)));
    EXPECT_EQ(p.gateway->calls.filter("preference:"), QStringList{QString::fromLatin1(c.call)});
  }
}

TEST(DevicePreference, ARefusedChoiceShowsTheStoredPreferenceAgainAndSaysWhatWasNotKept) {
  // Each row sets up one way to lose the choice of cpuPreferred and names the refusal kind, the
  // message and the preference left on show.
  const struct {
    const char* name;
    bool statusReadable;
    PluginOperationAnswer answer;
    bool transportFails;
    RecordRefusal refusal;
    const char* error;  // the start of what the page says
    PluginDevicePreference shownAfter;
  } cases[] = {
      {"the call fails", true, {true}, true, RecordRefusal::failed, "设备策略保存失败：", PluginDevicePreference::automatic},
      {"the node agent refuses with its words", true, {false, QStringLiteral("驱动不可用")}, false,
       RecordRefusal::failed, "驱动不可用", PluginDevicePreference::automatic},
      {"the status cannot be read to build it on", false, {true}, false, RecordRefusal::notRead,
       "设备策略保存失败：", PluginDevicePreference::automatic},
      {"the node agent keeps another", true,
       {.success = true, .preference = PluginDevicePreference::gpuPreferred}, false, RecordRefusal::keptOther,
       "本地服务保留了另一种设备策略", PluginDevicePreference::gpuPreferred},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PreferenceScope p;
    // Without a status the store's own read fails, so the choice ends as notRead before any write.
    // The explicit read is skipped for the same row.
    if (!c.statusReadable) p.gateway->statuses.clear();
    if (c.statusReadable) p.read();
    p.gateway->answer = c.answer;
    if (c.transportFails) p.gateway->preferenceFailure = std::make_exception_ptr(std::runtime_error("down"));
    // A refusal is reported as a false result plus an error in the operation state; an exception
    // escaping blockingWait would fail the test.
    EXPECT_FALSE(blockingWait(
        p.ops().chooseDevicePreference(QStringLiteral("tts"), PluginDevicePreference::cpuPreferred, PluginRunStatus::connected)));
    p.settle();
    ASSERT_TRUE(p.state().error);
    // Only the start is compared, as a failure's own text may follow the fixed words.
    EXPECT_TRUE(p.state().error->startsWith(QString::fromUtf8(c.error))) << p.state().error->toStdString();
    EXPECT_FALSE(p.state().isLoading);
    const auto record = p.container.read(pluginRuntimeStoreProvider(kPreferenceWorker));
    EXPECT_EQ(record.refusal, c.refusal);
    if (c.statusReadable) {
      // In the last row the agent accepts the call but answers gpuPreferred. That becomes the
      // shown record, while notKept still carries the cpuPreferred that was asked for.
      EXPECT_EQ(p.shown(), c.shownAfter);
      ASSERT_TRUE(record.notKept);
      EXPECT_EQ(record.notKept->devicePreference, PluginDevicePreference::cpuPreferred);
    } else {
      EXPECT_TRUE(p.gateway->calls.filter("preference:").isEmpty()) << "nothing is written on a status nobody read";
    }
  }
}

}  // namespace
}  // namespace features::plugin_manager
