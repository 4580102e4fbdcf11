/*
 * Tests the device rules directly and then the controller that uses them, with a fake endpoint and
 * a fake gateway in place of the real ones. The validation tests start from a good snapshot or a
 * good answer and spoil one thing at a time. The controller tests go through DeviceFixture: set up
 * the fakes, settle, feed events or move the fake clock, then read the state. Settings on the
 * fakes must be made before the first settle, because that is what starts the controller.
 */
#include "features/voice/domain/voice_device_controller.h"

#include "core/connection/connection_providers.h"
#include "core/async/fake_clock.h"
#include "core/async/wait.h"
#include "core/services/state_error.h"
#include "features/voice/domain/voice_test_fakes.h"

#include <gtest/gtest.h>

namespace features::voice {
namespace {

using core::services::StateError;
using testing::FakeAudioEndpoint;
using testing::FakeVoiceDeviceGateway;

// Gives the message of the StateError that the call throws, or an empty string when it returns
// normally. An exception of another type is not caught and fails the test.
QString refusal(const std::function<void()>& f) {
  try {
    f();
  } catch (const StateError& e) {
    return e.message();
  }
  return {};
}

// Rethrowing is the way to look inside an exception_ptr. A null pointer gives an empty string, so
// comparing with QString() means "no error".
QString errorText(const std::exception_ptr& error) {
  try {
    if (error) {
      std::rethrow_exception(error);
    }
  } catch (const StateError& e) {
    return e.message();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
  return {};
}

// The id doubles as the label, and the capability flags follow the kind, so the record passes the
// snapshot rules unless a test spoils it.
AudioRouterDevice device(const QString& id, AudioRouterDeviceKind kind, quint64 generation, bool systemDefault = false) {
  const bool input = kind == AudioRouterDeviceKind::input;
  return {id, kind, id, systemDefault, AudioRouterDeviceAvailability::available,
          AudioRouterDeviceCapabilities{{48000}, 2, input, !input}, generation};
}

// The cases below rely on this order: index 1 is the plain "mic" input, and index 2 is the only
// output, so pop_back leaves a list without outputs.
std::vector<AudioRouterDevice> devices(quint64 generation) {
  return {device(QStringLiteral("default"), AudioRouterDeviceKind::input, generation, true),
          device(QStringLiteral("mic"), AudioRouterDeviceKind::input, generation),
          device(QStringLiteral("default"), AudioRouterDeviceKind::output, generation, true)};
}

AudioRouterDeviceSelection fixedInput(const QString& id, quint64 generation) {
  return {AudioRouterDeviceKind::input, AudioRouterSelectionMode::fixed, id, generation};
}

// Each case changes fresh copies of a valid snapshot of generation 3. An empty message means that
// the snapshot must be accepted.
TEST(VoiceDeviceValidation, SnapshotRules) {
  const QString invalid = QStringLiteral("Node 返回的音频设备 snapshot 无效");
  const auto settings = FakeVoiceDeviceGateway::defaultSettings(1);
  struct Case {
    const char* name;
    std::function<void(std::vector<AudioRouterDevice>&, AudioRouterDeviceSettings&)> change;
    QString message;
  };
  for (const auto& c : {
           Case{"valid", [](auto&, auto&) {}, QString()},
           Case{"257 devices",
                [](auto& d, auto&) {
                  // Grows the list from 3 to 257 with distinct ids "o3" to "o256", so the size
                  // limit is the only rule broken.
                  while (d.size() < 257) {
                    d.push_back(device(QStringLiteral("o%1").arg(d.size()), AudioRouterDeviceKind::output, 3));
                  }
                },
                invalid},
           Case{"kind unspecified", [](auto& d, auto&) { d[1].kind = AudioRouterDeviceKind::unspecified; }, invalid},
           Case{"blank label", [](auto& d, auto&) { d[1].label = QStringLiteral(" "); }, invalid},
           Case{"same id twice for one kind", [](auto& d, auto&) { d[1].deviceId = QStringLiteral("default"); }, invalid},
           Case{"another generation", [](auto& d, auto&) { d[1].deviceGeneration = 2; }, invalid},
           Case{"capture flag on an output", [](auto& d, auto&) { d[2].capabilities->supportsCapture = true; }, invalid},
           Case{"no output",
                [](auto& d, auto&) { d.pop_back(); },
                QStringLiteral("Node 返回的音频设备 snapshot 缺少输入、输出或设置")},
           Case{"settings revision 0", [](auto&, auto& s) { s.revision = 0; },
                QStringLiteral("Node 返回的音频设备 snapshot 缺少输入、输出或设置")},
           Case{"selection of the wrong kind", [](auto&, auto& s) { s.input->kind = AudioRouterDeviceKind::output; },
                QStringLiteral("Node 音频设备选择类别不匹配")},
           Case{"system default with a device", [](auto&, auto& s) { s.input->fixedDeviceId = QStringLiteral("mic"); },
                QStringLiteral("Node 系统默认音频设备选择无效")},
           Case{"system default with a generation", [](auto&, auto& s) { s.output->expectedDeviceGeneration = 3; },
                QStringLiteral("Node 系统默认音频设备选择无效")},
           Case{"fixed and available", [](auto&, auto& s) { s.input = fixedInput(QStringLiteral("mic"), 3); }, QString()},
           Case{"fixed but unavailable",
                [](auto& d, auto& s) {
                  // The id and the generation both match, which leaves the availability as the
                  // sole reason for the refusal.
                  d[1].availability = AudioRouterDeviceAvailability::unavailable;
                  s.input = fixedInput(QStringLiteral("mic"), 3);
                },
                QStringLiteral("Node 固定音频设备选择无效")},
           Case{"fixed from an older generation", [](auto&, auto& s) { s.input = fixedInput(QStringLiteral("mic"), 2); },
                QStringLiteral("Node 固定音频设备选择无效")},
           Case{"mode unspecified", [](auto&, auto& s) { s.output->mode = AudioRouterSelectionMode::unspecified; },
                QStringLiteral("Node 音频设备选择模式未指定")},
       }) {
    auto d = devices(3);
    auto s = settings;
    c.change(d, s);
    EXPECT_EQ(refusal([&] { validateVoiceDeviceSnapshot(d, 3, s); }), c.message) << c.name;
  }
  // One id once as input and once as output is two devices.
  EXPECT_EQ(refusal([&] { validateVoiceDeviceSnapshot(devices(3), 3, settings); }), QString());
}

// The numbers used throughout: the base is revision 4, the accepted answer revision 5, and the
// request was made at generation 3.
TEST(VoiceDeviceValidation, CompareAndSetReconciliation) {
  const auto base = FakeVoiceDeviceGateway::defaultSettings(4);
  auto accepted = base;
  accepted.revision = 5;
  accepted.input = fixedInput(QStringLiteral("mic"), 3);
  const auto conflict = QStringLiteral("音频设备 CAS 响应与已推进 watch 状态冲突");
  const auto regress = QStringLiteral("本机音频设备状态发生回退");
  // Fixes the accepted answer, the base and the request generation, so a case varies only what the
  // client holds when the answer arrives.
  auto decide = [&](const AudioRouterDeviceSettings& current, quint64 generation) {
    return reconcileVoiceDeviceCas(accepted, base, 3, current, generation);
  };
  EXPECT_EQ(decide(base, 3), VoiceDeviceCasDecision::apply);
  EXPECT_EQ(decide(base, 4), VoiceDeviceCasDecision::ignore);       // a newer topology meanwhile
  EXPECT_EQ(decide(accepted, 3), VoiceDeviceCasDecision::ignore);   // the watch delivered it already
  // A revision past the accepted one is ignored without comparing the content.
  auto newer = accepted;
  newer.revision = 6;
  EXPECT_EQ(decide(newer, 3), VoiceDeviceCasDecision::ignore);
  // Still revision 5 but with another input: two different contents under one revision cannot both
  // be right.
  auto different = accepted;
  different.input = fixedInput(QStringLiteral("default"), 3);
  EXPECT_EQ(refusal([&] { (void)decide(different, 3); }), conflict);
  // Generation 2 is behind the 3 of the request, and below, revision 3 is behind the base's 4;
  // either step back throws.
  EXPECT_EQ(refusal([&] { (void)decide(base, 2); }), regress);
  auto older = base;
  older.revision = 3;
  EXPECT_EQ(refusal([&] { (void)decide(older, 3); }), regress);

  GetAudioRouterDeviceSettingsResponse answer{std::nullopt, accepted};
  EXPECT_EQ(validateVoiceDeviceCas(base, devices(3), 3, *accepted.input, *accepted.output, answer), accepted);
  // Revision 6 is two past the base, so the answer fails the comparison before its devices are
  // looked at.
  auto skipped = answer;
  skipped.settings->revision = 6;
  EXPECT_EQ(refusal([&] { (void)validateVoiceDeviceCas(base, devices(3), 3, *accepted.input, *accepted.output, skipped); }),
            QStringLiteral("Node 返回的音频设备设置 CAS 结果不一致"));
  // An error refuses the answer even though acceptable settings come with it.
  GetAudioRouterDeviceSettingsResponse refused{nodeError(5000), accepted};
  EXPECT_EQ(refusal([&] { (void)validateVoiceDeviceCas(base, devices(3), 3, *accepted.input, *accepted.output, refused); }),
            QStringLiteral("Node 未接受音频设备设置"));
}

TEST(VoiceDeviceValidation, FixedDeviceOfASelection) {
  // The surrounding spaces are trimmed away, and the generation plays no part in reading the id.
  EXPECT_EQ(fixedVoiceDevice(fixedInput(QStringLiteral(" mic "), 1)), QStringLiteral("mic"));
  EXPECT_EQ(fixedVoiceDevice(fixedInput(QStringLiteral("  "), 1)), std::nullopt);
  // A system default names no device, so it reads the same as having no selection at all.
  EXPECT_EQ(fixedVoiceDevice(FakeVoiceDeviceGateway::defaultSettings(1).input), std::nullopt);
  EXPECT_EQ(fixedVoiceDevice(std::nullopt), std::nullopt);
}

// Runs the real controller in a container whose endpoint and gateway providers are replaced by
// fakes that the test can reach.
struct DeviceFixture {
  DeviceFixture()
      : container({voiceAudioEndpointProvider.overrideWithValue(endpoint),
                   voiceDeviceGatewayProvider.overrideWithValue(gateway)}) {}

  VoiceDeviceController& controller() { return container.read(voiceDeviceProvider.notifier()); }
  VoiceDeviceState state() { return container.read(voiceDeviceProvider); }
  // Starts the controller and lets its first refresh settle.
  void settle() {
    (void)state();
    core::async::drainEvents();
    core::async::drainEvents();
  }

  // The fakes must stay declared above the container. Members are initialized in declaration
  // order, and the constructor hands both pointers to the container's overrides.
  std::shared_ptr<FakeAudioEndpoint> endpoint = std::make_shared<FakeAudioEndpoint>();
  std::shared_ptr<FakeVoiceDeviceGateway> gateway = std::make_shared<FakeVoiceDeviceGateway>();
  core::state::ProviderContainer container;
};

// Follows generation 7 from the endpoint's topology through the report to the resulting state. The
// first snapshot sets the sequence to 1.
TEST(VoiceDeviceController, ReportsTheTopologyAndTakesTheSnapshot) {
  DeviceFixture f;
  f.endpoint->topology = testing::twoDeviceTopology(7);
  f.settle();
  ASSERT_EQ(f.gateway->reports.size(), 1U);
  EXPECT_EQ(f.gateway->reports[0].deviceGeneration, 7U);
  EXPECT_FALSE(f.gateway->reports[0].requestId.isEmpty());
  const auto state = f.state();
  EXPECT_TRUE(state.isReady());
  EXPECT_EQ(state.generation, 7U);
  EXPECT_EQ(state.sequence, 1U);
}

// Each case starts ready at sequence 1 and generation 1, so the next event in order is sequence 2
// of generation 1.
TEST(VoiceDeviceController, EventOrderRules) {
  struct Case {
    const char* name;
    std::vector<AudioRouterDeviceEvent> events;  // after the first snapshot
    QString error;
  };
  const auto report = [] {
    ReportRemoteAudioRouterTopologyRequest r;
    r.deviceGeneration = 1;
    r.devices = devices(1);
    return r;
  }();
  const auto permission = [](quint64 seq, AudioRouterDeviceAvailability a) {
    return AudioRouterDeviceEvent{seq, 1, AudioRouterPermissionChangedEvent{AudioRouterDeviceKind::input, a}};
  };
  for (const auto& c : {
           // Sequence 3 straight after 1 leaves out 2, which counts as a gap although the event
           // itself is harmless.
           Case{"a gap", {permission(3, AudioRouterDeviceAvailability::available)},
                QStringLiteral("音频设备事件失序或缺少拓扑代次")},
           Case{"permission lost", {permission(2, AudioRouterDeviceAvailability::permissionDenied)},
                QStringLiteral("音频设备权限不可用")},
           Case{"permission back",
                {permission(2, AudioRouterDeviceAvailability::permissionDenied),
                 permission(3, AudioRouterDeviceAvailability::available)},
                QString()},
           Case{"selection invalidated",
                {AudioRouterDeviceEvent{2, 1, AudioRouterSelectionInvalidatedEvent{}}},
                QStringLiteral("固定音频设备已失效，请重新选择")},
           Case{"incremental of another generation",
                {AudioRouterDeviceEvent{2, 2, AudioRouterSelectionInvalidatedEvent{}}},
                QStringLiteral("音频设备增量事件与当前拓扑代次不一致")},
           Case{"no payload", {AudioRouterDeviceEvent{2, 1, {}}}, QStringLiteral("音频设备事件缺少强类型 payload")},
       }) {
    DeviceFixture f;
    f.endpoint->topology = testing::twoDeviceTopology(1);
    f.settle();
    // Proves that the start went well, so an error found afterwards comes from the events of the
    // case.
    ASSERT_TRUE(f.state().isReady()) << c.name;
    for (const auto& e : c.events) {
      // The state is read right after the last add with no draining between, so the events have to
      // be handled within add itself.
      f.gateway->events->add(e);
    }
    EXPECT_EQ(errorText(f.state().error), c.error) << c.name;
    EXPECT_FALSE(f.state().loading) << c.name;
    (void)report;
  }
}

TEST(VoiceDeviceController, FirstEventMustBeASnapshot) {
  DeviceFixture f;
  // The fake now sends no snapshot by itself, which makes the permission event below the first one
  // on the watch. Its sequence and generation are both 1, so only its type is out of place.
  f.gateway->autoSnapshot = false;
  f.settle();
  f.gateway->events->add(AudioRouterDeviceEvent{
      1, 1, AudioRouterPermissionChangedEvent{AudioRouterDeviceKind::input, AudioRouterDeviceAvailability::available}});
  core::async::drainEvents();
  EXPECT_EQ(errorText(f.state().error), QStringLiteral("音频设备事件首帧不是 snapshot"));
}

// An end of the event watch (clean or failed) waits: the node agent's return reports the topology
// again and watches anew.
TEST(VoiceDeviceController, AnEndedWatchReportsAndWatchesAgainWhenTheNodeAgentReturns) {
  DeviceFixture f;
  f.settle();
  ASSERT_TRUE(f.state().isReady());
  ASSERT_EQ(f.gateway->watches, 1);
  f.gateway->events->close();
  core::async::drainEvents();
  // Even a clean close shows as an error until a new watch has delivered a snapshot.
  EXPECT_NE(errorText(f.state().error), QString());
  // The changed value is the signal that the node agent is back. No clock is moved here, so the
  // new watch comes from this signal and not from a timed retry.
  f.container.read(core::connection::nodeAgentReturnsProvider.notifier()).setState(1);
  f.settle();
  EXPECT_EQ(f.gateway->watches, 2);
  EXPECT_EQ(f.gateway->reports.size(), 2U);
  EXPECT_TRUE(f.state().isReady());
}

// Past its end, the last step of its row, the device watch reports the topology and watches again
// every 30 s while a page shows the devices; with none showing them, nothing is tried behind it.
TEST(VoiceDeviceController, AnEndedWatchIsTriedAgainEvery30SecondsWhileTheDevicesShow) {
  core::async::FakeClock clock;
  // Installed before the fixture is built, so the controller's timers run on the fake clock from
  // the start.
  core::async::ScopedClockOverride use(clock);
  for (const bool shown : {true, false}) {
    DeviceFixture f;
    core::state::ProviderSubscription page;
    // The subscription stands for a page that shows the devices. Reading the state in settle holds
    // none, so the second pass counts as not shown.
    if (shown) page = f.container.listen(voiceDeviceProvider, [](const VoiceDeviceState&) {});
    f.settle();
    ASSERT_EQ(f.gateway->watches, 1) << shown;
    for (int end = 1; end <= 3; ++end) {
      f.gateway->events->close();
      // Lets the controller notice the end before the clock moves, so that its wait is already
      // running when the 30 seconds pass.
      f.settle();
      clock.advance(std::chrono::seconds(30));
      f.settle();
      // With a page, three ends bring the count to 2, 3 and 4; without one it stays at the first
      // watch.
      EXPECT_EQ(f.gateway->watches, shown ? 1 + end : 1) << shown << end;
      EXPECT_EQ(f.gateway->reports.size(), shown ? 1U + end : 1U) << shown << end;
    }
  }
}

TEST(VoiceDeviceController, RefreshTimesOutButTheWatchGoesOn) {
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  DeviceFixture f;
  f.gateway->autoSnapshot = false;
  // The report has gone out but no snapshot comes back, so the state is still loading after
  // settling.
  f.settle();
  EXPECT_TRUE(f.state().loading);
  // Ten seconds are enough for the refresh to give up: loading ends and an error takes its place.
  clock.advance(std::chrono::seconds(10));
  core::async::drainEvents();
  EXPECT_FALSE(f.state().loading);
  EXPECT_NE(errorText(f.state().error), QString());
  // The next accepted snapshot replaces the time-out.
  f.gateway->events->add(FakeVoiceDeviceGateway::snapshotOf(f.gateway->reports.back(), 1));
  EXPECT_TRUE(f.state().isReady());
}

TEST(VoiceDeviceController, UpdateSelectionAppliesTheAcceptedSettings) {
  DeviceFixture f;
  // Needs a second input besides the default, so that a fixed choice of "mic" differs from the
  // initial settings.
  f.endpoint->topology = {1,
                          {{QStringLiteral("default"), QStringLiteral("Default"), AudioEndpointDeviceKind::input, true, {}, 0},
                           {QStringLiteral("mic"), QStringLiteral("Mic"), AudioEndpointDeviceKind::input, false, {}, 0},
                           {QStringLiteral("default"), QStringLiteral("Default"), AudioEndpointDeviceKind::output, true, {}, 0}}};
  f.settle();
  const auto output = *FakeVoiceDeviceGateway::defaultSettings(1).output;
  core::async::blockingWait(f.controller().updateSelection(fixedInput(QStringLiteral("mic"), 1), output));
  ASSERT_EQ(f.gateway->updates.size(), 1U);
  // The request carries revision 1, on which the change is based, and the accepted settings come
  // back as 2.
  EXPECT_EQ(f.gateway->updates[0].expectedRevision, 1U);
  EXPECT_EQ(f.state().settings->revision, 2U);
  EXPECT_EQ(fixedVoiceDevice(f.state().settings->input), QStringLiteral("mic"));

  // A refused request (a device that is not there) throws and leaves the state as it was.
  auto task = f.controller().updateSelection(fixedInput(QStringLiteral("gone"), 1), output);
  EXPECT_THROW(core::async::blockingWait(task), StateError);
  // Still one update, so the unknown device was refused before anything was sent to the gateway.
  EXPECT_EQ(f.gateway->updates.size(), 1U);

  // An answer that skips a revision is kept as the error and thrown.
  f.gateway->answerUpdate = [](const UpdateAudioRouterDeviceSettingsRequest& r) {
    return GetAudioRouterDeviceSettingsResponse{std::nullopt,
                                                AudioRouterDeviceSettings{r.expectedRevision + 2, r.input, r.output}};
  };
  auto skipped = f.controller().updateSelection(*FakeVoiceDeviceGateway::defaultSettings(1).input, output);
  EXPECT_THROW(core::async::blockingWait(skipped), StateError);
  EXPECT_EQ(errorText(f.state().error), QStringLiteral("Node 返回的音频设备设置 CAS 结果不一致"));
}

}  // namespace
}  // namespace features::voice
