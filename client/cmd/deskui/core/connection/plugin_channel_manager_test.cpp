/*
 * Drives the gate that hands out plugin channels through a scripted status source and a fake
 * clock, so waits of many minutes run without real time passing. A test sets the source's flags
 * and snapshot, calls initialize, then reports worker states or ends the watch, and reads the
 * outcome from call counts, from channelFor and statusOf, or from what a subscriber received. Time
 * moves only when a test advances the clock, and queued deliveries need at least an advance of
 * zero. The last two tests put a provider container on top of the same manager and check the
 * notifiers built over it.
 */
#include "core/connection/plugin_channel_manager.h"

#include "core/async/completer.h"
#include "core/async/fake_clock.h"
#include "core/async/wait.h"
#include "core/services/state_error.h"
#include "vantrel/client/common/worker_type.pb.h"
#include "vantrel/client/plugins/management/status.pb.h"

#include <grpcpp/create_channel.h>
#include <functional>
#include <grpcpp/security/credentials.h>
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using namespace std::chrono_literals;
using core::connection::PluginChannel;
using core::connection::PluginChannelManager;
namespace common = vantrel::client::common;
namespace pm = vantrel::client::plugins::management;

// The flags are looked at when a call runs, so a test can change them between attempts. Both
// counters go up before a call can fail or wait, which means they count attempts, not successes.
class FakeStatusSource final : public core::connection::PluginStatusSource {
 public:
  QCoro::Task<pm::ListInstalledPluginsResponse> listInstalledPlugins() override {
    ++snapshots;
    // The local copy shares ownership of the completer, so it stays alive while this coroutine is
    // suspended on its future, even if a test replaces the member meanwhile.
    if (const auto answer = held) {
      co_await answer->future();
    }
    // Read after the wait, so a held call takes the value the flag has when it is released. The
    // exception reaches whoever awaits the task.
    if (snapshotFails) {
      throw std::runtime_error("unreachable");
    }
    co_return snapshot;
  }
  core::async::Stream<pm::PluginStatusEvent> watchPluginStatus(const core::connection::StreamKey&,
                                                               std::vector<common::WorkerType> types) override {
    ++watches;
    watchedTypes = types;
    // This is a plain function, so the throw leaves the call itself: the case of a watch that
    // cannot be opened at all, as opposed to one that opens and fails later through its stream.
    if (watchFails) {
      throw std::runtime_error("no clients");
    }
    // Each watch gets a new broadcaster in place of the last one, so reports, errors and closes
    // from a test reach the newest watch only.
    events = std::make_unique<core::async::BroadcastStream<pm::PluginStatusEvent>>(core::async::Delivery::Sync);
    return events->stream();
  }

  // Needs a watch that has been opened: events is null until the first successful
  // watchPluginStatus. An event carries one worker type and its new status.
  void report(common::WorkerType type, pm::WorkerStatus status) {
    pm::PluginStatusEvent event;
    event.set_worker_type(type);
    event.set_current_status(status);
    events->add(event);
  }

  pm::ListInstalledPluginsResponse snapshot;
  // Set: the snapshot answers only once it completes.
  std::shared_ptr<core::async::Completer<void>> held;
  bool snapshotFails = false;
  bool watchFails = false;
  int snapshots = 0;
  int watches = 0;
  std::vector<common::WorkerType> watchedTypes;
  std::unique_ptr<core::async::BroadcastStream<pm::PluginStatusEvent>> events;
};

// The order of the members matters. The manager comes after the clock override, the source and the
// current channel, so it is built with them in place and destroyed before them. Its lambda holds
// this, so a fixture must stay where it was constructed.
struct Fixture {
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use{clock};
  FakeStatusSource source;
  // gRPC connects lazily, so creating these channels contacts nobody. The tests only compare
  // handles, and two distinct channels are enough to tell a replaced one from the first.
  core::connection::FixedChannelProvider first{grpc::CreateChannel("127.0.0.1:1", grpc::InsecureChannelCredentials())};
  core::connection::FixedChannelProvider second{grpc::CreateChannel("127.0.0.1:2", grpc::InsecureChannelCredentials())};
  PluginChannel channel = first.handle();
  // The manager asks for this value through its callback. Assigning null plays a connector without
  // a channel, and assigning the second handle plays one that rebuilt it.
  PluginChannel current = channel;
  PluginChannelManager manager{source, [this] { return current; }};

  // Everything each subscriber of a type received: true for a channel, false for none.
  std::vector<bool> received;
  core::async::Subscription listen(common::WorkerType type) {
    return manager.channelStream(type).listen([this](const PluginChannel& c) {
      // Compared at delivery time: a channel that is handed out must be the one the connector has
      // at that moment.
      EXPECT_TRUE(!c || c == current);
      received.push_back(static_cast<bool>(c));
    });
  }
  // Runs what is already due without moving time, so no retry wait, the shortest being 1 s, can
  // end here.
  void settle() { clock.advance(0ms); }
};

TEST(PluginChannelManagerTest, CallOptionsCarryOnlyTheWorkerTypeHeader) {
  const auto options = core::connection::localPluginCallOptions(common::WORKER_TYPE_TTS);
  ASSERT_EQ(options.metadata.size(), 1U);
  EXPECT_EQ(options.metadata[0].first, "x-vantrel-local-plugin-worker-type");
  // The header value is the enum's number written in decimal, not its name: 41 for TTS here and 80
  // for image OCR below.
  EXPECT_EQ(options.metadata[0].second, "41");
  EXPECT_FALSE(options.timeout.has_value());
  EXPECT_EQ(core::connection::localPluginCallOptions(common::WORKER_TYPE_IMAGE_OCR).metadata[0].second, "80");
}

TEST(PluginChannelManagerTest, CallOptionsMergeOverThePluginDefaults) {
  using core::connection::CallOptions;
  const auto defaults = core::connection::localPluginCallOptions(common::WORKER_TYPE_TTS);
  CallOptions timed;
  timed.timeout = std::chrono::seconds(5);
  timed.metadata = {{"x-client-request-id", "r1"}};
  CallOptions renamed;
  renamed.metadata = {{"x-vantrel-local-plugin-worker-type", "40"}};
  // An empty call keeps the defaults. A call with a 5 s timeout and a new key gets 5000 ms and two
  // entries. A call that names the worker-type header again replaces 41 by 40 and leaves one
  // entry, not two.
  const struct {
    CallOptions call;
    std::optional<std::chrono::milliseconds> timeout;
    std::vector<std::pair<std::string, std::string>> metadata;
  } cases[] = {
      {CallOptions{}, std::nullopt, {{"x-vantrel-local-plugin-worker-type", "41"}}},
      {timed, std::chrono::milliseconds(5000),
       {{"x-vantrel-local-plugin-worker-type", "41"}, {"x-client-request-id", "r1"}}},
      {renamed, std::nullopt, {{"x-vantrel-local-plugin-worker-type", "40"}}},
  };
  for (const auto& c : cases) {
    const auto merged = core::connection::mergeCallOptions(defaults, c.call);
    EXPECT_EQ(merged.timeout, c.timeout);
    // The vectors are compared in order, so the defaults must come first and the call's new keys
    // after them.
    EXPECT_EQ(merged.metadata, c.metadata);
  }
  EXPECT_EQ(core::connection::localPluginClientFor(nullptr, common::WORKER_TYPE_TTS), nullptr);
}

TEST(PluginChannelManagerTest, PublishesOnlyChangesIntoAndOutOfRunning) {
  Fixture f;
  auto sub = f.listen(common::WORKER_TYPE_ASR);
  // A type with no known status reads as null and does not throw, even before initialize.
  EXPECT_EQ(f.manager.channelFor(common::WORKER_TYPE_ASR), nullptr);

  core::async::blockingWait(f.manager.initialize());
  ASSERT_EQ(f.source.watches, 1);
  // The watch asks for the whole enum, unspecified included. Checking the size and both ends
  // catches a list that was cut short or reordered at its edges.
  EXPECT_EQ(f.source.watchedTypes.size(), 16U);
  EXPECT_EQ(f.source.watchedTypes.front(), common::WORKER_TYPE_UNSPECIFIED);
  EXPECT_EQ(f.source.watchedTypes.back(), common::WORKER_TYPE_KB_SEARCH);

  f.source.report(common::WORKER_TYPE_ASR, pm::WORKER_STATUS_STARTING);
  f.source.report(common::WORKER_TYPE_ASR, pm::WORKER_STATUS_RUNNING);
  f.source.report(common::WORKER_TYPE_ASR, pm::WORKER_STATUS_RUNNING);
  f.settle();
  // Starting gives a none although the type had no channel before, the first running gives the
  // channel, and the repeated running gives nothing.
  EXPECT_EQ(f.received, (std::vector<bool>{false, true}));
  EXPECT_EQ(f.manager.channelFor(common::WORKER_TYPE_ASR), f.channel);
  EXPECT_EQ(f.manager.channelFor(common::WORKER_TYPE_TTS), nullptr);

  f.source.report(common::WORKER_TYPE_ASR, pm::WORKER_STATUS_STOPPING);
  f.source.report(common::WORKER_TYPE_ASR, pm::WORKER_STATUS_STOPPED);
  f.settle();
  // Stopping and stopped each deliver a none, so a listener must cope with two in a row.
  EXPECT_EQ(f.received, (std::vector<bool>{false, true, false, false}));
  EXPECT_EQ(f.manager.channelFor(common::WORKER_TYPE_ASR), nullptr);
}

TEST(PluginChannelManagerTest, SnapshotPrefersFirstRuntimeEntryAndSkipsUnspecified) {
  Fixture f;
  // Takes the response as a parameter because the second fixture below fills its own snapshot with
  // it.
  auto addPluginTo = [](pm::ListInstalledPluginsResponse& r, common::WorkerType type, pm::WorkerStatus own) {
    auto* plugin = r.add_plugins();
    plugin->mutable_info()->set_worker_type(type);
    plugin->set_run_status(own);
  };
  auto addRuntime = [&](common::WorkerType type, pm::WorkerStatus status) {
    auto* entry = f.source.snapshot.add_runtime_statuses();
    entry->set_worker_type(type);
    entry->mutable_status()->set_run_status(status);
  };
  // TTS has its own status and two runtime entries that disagree. The first runtime entry,
  // running, must win over both the plugin's stopped and the later stopped.
  addPluginTo(f.source.snapshot, common::WORKER_TYPE_TTS, pm::WORKER_STATUS_STOPPED);
  addRuntime(common::WORKER_TYPE_TTS, pm::WORKER_STATUS_RUNNING);
  addRuntime(common::WORKER_TYPE_TTS, pm::WORKER_STATUS_STOPPED);
  // Rerank has no runtime entry, so its own status counts. The unspecified type is reported as
  // running, yet must leave no status at all.
  addPluginTo(f.source.snapshot, common::WORKER_TYPE_RERANK, pm::WORKER_STATUS_ERROR);
  addPluginTo(f.source.snapshot, common::WORKER_TYPE_UNSPECIFIED, pm::WORKER_STATUS_RUNNING);

  core::async::blockingWait(f.manager.initialize());
  EXPECT_EQ(f.manager.channelFor(common::WORKER_TYPE_TTS), f.channel);
  EXPECT_EQ(f.manager.statusOf(common::WORKER_TYPE_RERANK), core::connection::PluginClientStatus::error);
  EXPECT_FALSE(f.manager.statusOf(common::WORKER_TYPE_UNSPECIFIED).has_value());

  // A snapshot answered with a failure changes nothing; the watch opens all the same.
  Fixture g;
  addPluginTo(g.source.snapshot, common::WORKER_TYPE_TTS, pm::WORKER_STATUS_RUNNING);
  // The failure travels inside the answer and nothing is thrown, so the plugin listed as running
  // beside it has to be ignored.
  g.source.snapshot.mutable_error()->set_code(common::ERROR_CODE_INVALID_REQUEST);
  core::async::blockingWait(g.manager.initialize());
  EXPECT_FALSE(g.manager.statusOf(common::WORKER_TYPE_TTS).has_value());
  EXPECT_EQ(g.source.watches, 1);
}

TEST(PluginChannelManagerTest, SuspendPublishesNoneOnceAndInitializeRestores) {
  Fixture f;
  auto sub = f.listen(common::WORKER_TYPE_TTS);
  core::async::blockingWait(f.manager.initialize());
  f.source.report(common::WORKER_TYPE_TTS, pm::WORKER_STATUS_RUNNING);
  f.settle();

  core::async::blockingWait(f.manager.suspend());
  f.settle();
  // The worker was running, so suspend takes its channel back with a single none.
  EXPECT_EQ(f.received, (std::vector<bool>{true, false}));
  EXPECT_EQ(f.manager.channelFor(common::WORKER_TYPE_TTS), nullptr);

  // Filled only after the suspend, and no event is reported afterwards, so the channel can come
  // back only through the snapshot that the second initialize reads.
  f.source.snapshot.add_plugins()->mutable_info()->set_worker_type(common::WORKER_TYPE_TTS);
  f.source.snapshot.mutable_plugins(0)->set_run_status(pm::WORKER_STATUS_RUNNING);
  core::async::blockingWait(f.manager.initialize());
  f.settle();
  EXPECT_EQ(f.received, (std::vector<bool>{true, false, true}));
}

TEST(PluginChannelManagerTest, RetriesOnTheReconnectPolicyWhileTheNodeAgentIsAway) {
  Fixture f;
  f.source.snapshotFails = true;
  f.source.watchFails = true;
  core::async::blockingWait(f.manager.initialize());
  // A failed snapshot does not keep the watch from being tried: one attempt makes both calls, and
  // initialize returns normally although both failed.
  EXPECT_EQ(f.source.snapshots, 1);
  EXPECT_EQ(f.source.watches, 1);
  // Stops 1 ms short of the first wait of 1000 ms to show that the retry comes neither early nor
  // late.
  f.clock.advance(999ms);
  EXPECT_EQ(f.source.watches, 1);
  f.clock.advance(1ms);
  EXPECT_EQ(f.source.snapshots, 2);
  EXPECT_EQ(f.source.watches, 2);
  // The next wait is twice as long.
  f.clock.advance(1999ms);
  EXPECT_EQ(f.source.watches, 2);
  f.clock.advance(1ms);
  EXPECT_EQ(f.source.snapshots, 3);
  EXPECT_EQ(f.source.watches, 3);

  // An error followed by the end of the same stream leads to one retry, not two.
  f.source.watchFails = false;
  // The third wait of the row is 4000 ms. This attempt opens its watch, which the next lines then
  // break.
  f.clock.advance(4000ms);
  ASSERT_EQ(f.source.watches, 4);
  f.source.events->addError(std::make_exception_ptr(std::runtime_error("reset")));
  f.source.events->close();
  // The watch broke as soon as it opened, well short of the 30 s clean stretch, so the row goes on
  // with 8 s and does not start again at 1 s.
  f.clock.advance(8000ms);
  EXPECT_EQ(f.source.watches, 5);
  // A second retry, scheduled for the close after the error, would still show as a pending timer
  // here.
  EXPECT_EQ(f.clock.pendingTimers(), 0);

  // Suspend stops the retries.
  f.source.events->close();
  core::async::blockingWait(f.manager.suspend());
  // Twice the longest wait, so a retry that had survived the suspend would have fired by now.
  f.clock.advance(60s);
  EXPECT_EQ(f.source.watches, 5);
}

// A node agent whose every watch ends as soon as it opens: the gate asks it no faster than the
// reconnect policy, its waits doubling to 30 s and staying there past the end of the row, so a
// minute holds a bounded number of calls however long it goes on (each retry reads the snapshot
// and opens the watch).
TEST(PluginChannelManagerTest, AWatchThatEndsAtOnceIsAskedAtThePolicysPaceForever) {
  Fixture f;
  core::async::blockingWait(f.manager.initialize());
  std::vector<int> perMinute;
  // The first snapshot and watch are taken out of the count, so the minutes hold retries only.
  int calls = f.source.snapshots + f.source.watches;
  std::vector<core::async::Duration> opened{f.clock.elapsed()};
  for (int minute = 0; minute < 10; ++minute) {
    for (int step = 0; step < 600; ++step) {
      // Closing at the start of a step, before time moves, ends a watch at the same instant it was
      // seen to open. The gaps measured below are therefore exactly the policy's waits.
      if (f.source.events && !f.source.events->isClosed()) f.source.events->close();
      const int watches = f.source.watches;
      f.clock.advance(100ms);
      if (f.source.watches != watches) opened.push_back(f.clock.elapsed());
    }
    perMinute.push_back(f.source.snapshots + f.source.watches - calls);
    calls = f.source.snapshots + f.source.watches;
  }
  std::cout << "plugin gate calls per minute with every watch ending at once:";
  for (const int n : perMinute) std::cout << ' ' << n;
  std::cout << std::endl;
  std::vector<core::async::Duration> gaps;
  for (std::size_t i = 1; i < opened.size(); ++i) gaps.push_back(opened[i] - opened[i - 1]);
  // Guards the ranges below, which read the first six gaps and need some beyond them.
  ASSERT_GE(gaps.size(), 8U);
  // Doubling 16 s would give 32 s, which the longest wait cuts to 30 s.
  EXPECT_EQ(std::vector<core::async::Duration>(gaps.begin(), gaps.begin() + 6),
            (std::vector<core::async::Duration>{1s, 2s, 4s, 8s, 16s, 30s}));
  for (std::size_t i = 5; i < gaps.size(); ++i) EXPECT_EQ(gaps[i], 30s) << "retry " << i + 1;
  // The retries of the first minute fall at 1, 3, 7, 15 and 31 s, and each makes two calls, which
  // gives 10. The next one, at 61 s, belongs to the second minute.
  EXPECT_LE(perMinute.front(), 10);
  for (std::size_t minute = 1; minute < perMinute.size(); ++minute) {
    // One retry each 30 s means two per minute, so four calls. The lower bound of two asks for at
    // least one retry in every later minute, also after the row of ten is used up.
    EXPECT_LE(perMinute[minute], 4) << "minute " << minute + 1;
    EXPECT_GE(perMinute[minute], 2) << "the gate stopped trying in minute " << minute + 1;
  }
  EXPECT_TRUE(f.manager.retryPending());
}

// A sign-out while the gate asks for its snapshot, at its start or on a retry: the answer that
// comes after the suspend publishes no channel and opens no watch.
TEST(PluginChannelManagerTest, ASnapshotAnsweredAfterASuspendOpensNothing) {
  for (const bool onRetry : {false, true}) {
    SCOPED_TRACE(onRetry ? "on a retry" : "at the start");
    Fixture f;
    auto sub = f.listen(common::WORKER_TYPE_ASR);
    f.source.snapshot.add_plugins()->mutable_info()->set_worker_type(common::WORKER_TYPE_ASR);
    f.source.snapshot.mutable_plugins(0)->set_run_status(pm::WORKER_STATUS_RUNNING);
    // Declared after the fixture, so the unfinished task goes away before the manager it runs in.
    // Only the case at the start fills it.
    std::optional<QCoro::Task<>> starting;
    if (onRetry) {
      f.source.snapshotFails = true;
      f.source.watchFails = true;
      core::async::blockingWait(f.manager.initialize());
      f.source.snapshotFails = false;
      f.source.watchFails = false;
      // Must be set before the clock moves, because the fake looks at it when the retry's snapshot
      // is called.
      f.source.held = std::make_shared<core::async::Completer<void>>();
      f.clock.advance(1000ms);
    } else {
      f.source.held = std::make_shared<core::async::Completer<void>>();
      // A QCoro task runs at once up to its first suspension, so the snapshot has been asked for
      // and is waiting when this line is done.
      starting.emplace(f.manager.initialize());
    }
    // Taken while the snapshot is held: 0 at the start, and 1 on a retry, from the failed watch of
    // initialize.
    const int watches = f.source.watches;
    ASSERT_EQ(f.source.snapshots, onRetry ? 2 : 1);
    core::async::blockingWait(f.manager.suspend());
    // The answer lists the worker as running and arrives after the suspend, so it would hand out a
    // channel if the manager still accepted it.
    f.source.held->complete();
    if (!onRetry) core::async::blockingWait(std::move(*starting));
    // Longer than the first waits of 1 s and 2 s, so a reopen scheduled by the late answer would
    // show up.
    f.clock.advance(5000ms);
    EXPECT_EQ(f.source.watches, watches) << "the watch opened again after the suspend";
    EXPECT_EQ(f.manager.channelFor(common::WORKER_TYPE_ASR), nullptr);
    EXPECT_FALSE(f.manager.statusOf(common::WORKER_TYPE_ASR).has_value());
    // Not even a none is expected: no worker was running at the suspend, so there was nothing to
    // take back.
    EXPECT_EQ(f.received, std::vector<bool>{}) << "a channel was handed out after the suspend";
  }
}

// Past a row of ten failures the gate goes on at its longest wait, without limit; the node agent's
// return reopens it at once, and after a suspend a return reopens nothing.
TEST(PluginChannelManagerTest, KeepsTryingPastARowAndReopensAtOnceWhenTheNodeAgentIsBack) {
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use{clock};
  FakeStatusSource source;
  core::async::BroadcastStream<std::uint64_t> returns{core::async::Delivery::Sync};
  // The connector has no channel here. That does not matter, since no worker is reported as
  // running and the test looks only at attempts.
  PluginChannelManager manager{source, [] { return PluginChannel(); }, returns.stream()};
  source.snapshotFails = true;
  source.watchFails = true;
  core::async::blockingWait(manager.initialize());
  // The row's ten reopens take 181 s (1, 2, 4, 8, 16 and five times 30); past it, one each 30 s.
  for (int i = 0; i < 300; ++i) {
    clock.advance(1000ms);
  }
  // The first attempt, ten reopens up to 181 s, then three more at 211, 241 and 271 s. The next is
  // due at 301 s, so it is still pending after 300 s.
  EXPECT_EQ(source.watches, 1 + 10 + 3);
  ASSERT_TRUE(manager.retryPending());

  source.watchFails = false;
  // Moves to 300.4 s, still before the retry due at 301 s, so the fifteenth watch can come only
  // from the return.
  clock.advance(400ms);
  returns.add(1);
  clock.advance(0ms);
  EXPECT_EQ(source.watches, 15);
  EXPECT_EQ(source.snapshots, 15);
  // The return also replaces the retry that was waiting. Otherwise that one would open a second
  // watch 600 ms later.
  EXPECT_FALSE(manager.retryPending());

  core::async::blockingWait(manager.suspend());
  returns.add(2);
  clock.advance(60s);
  EXPECT_EQ(source.watches, 15);
}

// While a return waits for a new process to say whose account it holds, a retry due asks it
// nothing (neither the plugins nor their statuses); the return, once told, reads and follows at once.
TEST(PluginChannelManagerTest, ARetryDueWhileAReturnIsHeldWaitsForThatReturn) {
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use{clock};
  FakeStatusSource source;
  core::async::BroadcastStream<std::uint64_t> returns{core::async::Delivery::Sync};
  bool held = false;
  // The callback refers to the local flag, so the manager sees its value at the moment it asks.
  PluginChannelManager manager{source, [] { return PluginChannel(); }, returns.stream(), [&held] { return held; }};
  core::async::blockingWait(manager.initialize());
  ASSERT_EQ(source.watches, 1);
  // Ends the watch so that a retry falls due after 1 s. The flag is set before that time comes.
  source.events->close();
  held = true;
  // Passes the due time by far, and the counts must stay at the one attempt made by initialize.
  clock.advance(10s);
  EXPECT_EQ(source.snapshots, 1);
  EXPECT_EQ(source.watches, 1);
  held = false;
  returns.add(1);
  clock.advance(0ms);
  EXPECT_EQ(source.snapshots, 2);
  EXPECT_EQ(source.watches, 2);
}

TEST(PluginChannelManagerTest, RunningWorkerWithoutConnectorChannelIsAStateError) {
  Fixture f;
  core::async::blockingWait(f.manager.initialize());
  // No settle is needed before channelFor: the new status is in place as soon as report returns.
  // Only deliveries to channel subscribers wait for the clock.
  f.source.report(common::WORKER_TYPE_IMAGE_OCR, pm::WORKER_STATUS_RUNNING);
  f.current = nullptr;
  // Null would mean that the worker is not running, so a running worker without a connector
  // channel is told apart by an exception.
  EXPECT_THROW((void)f.manager.channelFor(common::WORKER_TYPE_IMAGE_OCR), core::services::StateError);

  // A replaced connector channel is answered at once.
  f.current = f.second.handle();
  // The manager asks for the current channel on each lookup, so a rebuilt one needs no new status
  // report.
  EXPECT_EQ(f.manager.channelFor(common::WORKER_TYPE_IMAGE_OCR), f.current);
}

// The nine providers have different types. The function hides them, so that one list can hold
// every pair of worker type and provider.
struct NotifierCase {
  common::WorkerType type;
  std::function<PluginChannel(core::state::ProviderContainer&)> read;
};

template <class P>
NotifierCase notifierCase(common::WorkerType type, const P& provider) {
  // Keeps a reference to the provider, so the provider must outlive the case. The ones passed
  // below are objects at namespace scope.
  return {type, [&provider](core::state::ProviderContainer& c) { return c.read(provider); }};
}

TEST(PluginChannelNotifierTest, EachFollowsTheChannelOfItsWorkerType) {
  const std::vector<NotifierCase> cases = {
      notifierCase(common::WORKER_TYPE_ANALYSIS, core::connection::analysisChannelProvider),
      notifierCase(common::WORKER_TYPE_ASR, core::connection::asrChannelProvider),
      notifierCase(common::WORKER_TYPE_TTS, core::connection::ttsChannelProvider),
      notifierCase(common::WORKER_TYPE_TEXT_EMBEDDING, core::connection::textEmbeddingChannelProvider),
      notifierCase(common::WORKER_TYPE_IMAGE_EMBEDDING, core::connection::imageEmbeddingChannelProvider),
      notifierCase(common::WORKER_TYPE_TRANSLATION, core::connection::translationChannelProvider),
      notifierCase(common::WORKER_TYPE_DIARIZATION, core::connection::diarizationChannelProvider),
      notifierCase(common::WORKER_TYPE_RERANK, core::connection::rerankChannelProvider),
      notifierCase(common::WORKER_TYPE_IMAGE_OCR, core::connection::imageChannelProvider),
  };
  Fixture f;
  core::async::blockingWait(f.manager.initialize());
  // Puts the fixture's manager in place of the process-wide one for the providers read through
  // this container.
  core::state::ProviderContainer container({core::connection::pluginChannelManagerProvider.overrideWithValue(&f.manager)});
  for (const auto& c : cases) {
    // This first read also builds each notifier, so the later reads check that it follows changes,
    // not merely that it starts from the right value.
    EXPECT_EQ(c.read(container), nullptr);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    f.source.report(c.type, pm::WORKER_STATUS_RUNNING);
    f.settle();
    for (const auto& other : cases) {
      // One worker runs at a time, so each round expects one provider with the channel and eight
      // with none. A notifier tied to the wrong worker type fails here.
      EXPECT_EQ(other.read(container), other.type == c.type ? f.channel : nullptr) << static_cast<int>(other.type);
    }
    f.source.report(c.type, pm::WORKER_STATUS_STOPPING);
    f.settle();
    EXPECT_EQ(c.read(container), nullptr);
  }
}

TEST(PluginChannelNotifierTest, StartsFromTheCurrentChannelAndStopsFollowingWhenDisposed) {
  Fixture f;
  core::async::blockingWait(f.manager.initialize());
  f.source.report(common::WORKER_TYPE_TTS, pm::WORKER_STATUS_RUNNING);
  f.source.report(common::WORKER_TYPE_ASR, pm::WORKER_STATUS_RUNNING);
  f.settle();
  // A worker that runs while the connector has no channel reads as none, not as a failed notifier.
  f.current = nullptr;
  {
    // Lives in an inner block so that its notifiers are disposed while the manager goes on.
    core::state::ProviderContainer container(
        {core::connection::pluginChannelManagerProvider.overrideWithValue(&f.manager)});
    EXPECT_EQ(container.read(core::connection::asrChannelProvider), nullptr);
    // The TTS notifier has not been built yet, so its first read below starts with the channel
    // back in place.
    f.current = f.channel;
    EXPECT_EQ(container.read(core::connection::ttsChannelProvider), f.channel);
    int notified = 0;
    auto listening = container.listen(core::connection::ttsChannelProvider, [&](const PluginChannel&) { ++notified; });
    // A second running report changes nothing; suspend brings none exactly once.
    f.source.report(common::WORKER_TYPE_TTS, pm::WORKER_STATUS_RUNNING);
    f.settle();
    EXPECT_EQ(notified, 0);
    core::async::blockingWait(f.manager.suspend());
    f.settle();
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(container.read(core::connection::ttsChannelProvider), nullptr);
  }
  // The disposed notifiers no longer listen.
  core::async::blockingWait(f.manager.initialize());
  f.source.report(common::WORKER_TYPE_TTS, pm::WORKER_STATUS_RUNNING);
  f.settle();
  // The manager goes on working after the notifiers are gone, and the report above must not reach
  // any of them.
  EXPECT_EQ(f.manager.channelFor(common::WORKER_TYPE_TTS), f.channel);
}

}  // namespace
