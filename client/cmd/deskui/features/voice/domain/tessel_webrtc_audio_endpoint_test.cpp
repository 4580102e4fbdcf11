/*
 * Drives the audio endpoint against in-memory fakes of the WebRTC platform, peer connection,
 * stream and track, so each test decides what the platform reports and then reads back what the
 * endpoint asked for. EndpointFixture installs the fake platform, builds the endpoint on it and
 * records what reaches the callbacks. Opening makes the platform hand out a FakeStream and a
 * FakePeer; the peer keeps the handlers it is given, and tests fire those by hand to play ICE,
 * track and connection events. The topology generation counter belongs to the whole process and
 * outlives each test, so generations are compared with one another or with a lower bound, not with
 * fixed values.
 */
#include "features/voice/domain/tessel_webrtc_audio_endpoint.h"

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/services/state_error.h"
#include "features/voice/domain/voice_test_fakes.h"

#include <gtest/gtest.h>

namespace features::voice {
namespace {

using core::services::StateError;

class FakeTrack final : public MediaStreamTrack {
 public:
  FakeTrack(QString id, QVariantMap settings) : id_(std::move(id)), settings_(std::move(settings)) {}
  [[nodiscard]] QString id() const override { return id_; }
  [[nodiscard]] QString kind() const override { return QStringLiteral("audio"); }
  [[nodiscard]] QVariantMap settings() const override { return settings_; }
  QCoro::Task<void> stop() override {
    ++stops;
    co_return;
  }
  int stops = 0;

 private:
  QString id_;
  QVariantMap settings_;
};

class FakeStream final : public MediaStream {
 public:
  [[nodiscard]] QString id() const override { return QStringLiteral("stream"); }
  [[nodiscard]] QList<std::shared_ptr<MediaStreamTrack>> audioTracks() const override { return tracks; }
  QCoro::Task<void> dispose() override {
    ++disposals;
    co_return;
  }
  QList<std::shared_ptr<MediaStreamTrack>> tracks;
  int disposals = 0;
};

class FakePeer final : public PeerConnection {
 public:
  // Keeps the handlers so that a test can call them directly. They must be set before
  // setRemoteDescription, or failBeforeAnswer has nothing to report through.
  void setHandlers(PeerConnectionHandlers h) override { handlers = std::move(h); }
  QCoro::Task<void> addTrack(std::shared_ptr<MediaStreamTrack> track, std::shared_ptr<MediaStream>) override {
    // Remembered as the sender id, which transceivers() reports under mid "0". That is how the
    // capture track and its mid come together in the evidence.
    sender = track->id();
    co_return;
  }
  QCoro::Task<void> setRemoteDescription(QString sdp, QString type) override {
    // Joins both arguments so one comparison checks them: "offer-sdp" with type "offer" is stored
    // as "offer-sdp|offer".
    remote = sdp + QLatin1Char('|') + type;
    // Reports the failure while the offer is still being applied, before createAnswer is reached,
    // so the endpoint learns of it in the middle of open.
    if (failBeforeAnswer && handlers.onConnectionState) {
      handlers.onConnectionState(PeerConnectionState::failed);
    }
    co_return;
  }
  QCoro::Task<QString> createAnswer(QVariantMap options) override {
    answerOptions = options;
    auto sdp = answer;
    co_return sdp;
  }
  QCoro::Task<void> setLocalDescription(QString sdp, QString) override {
    local = sdp;
    co_return;
  }
  QCoro::Task<std::optional<QString>> localDescriptionSdp() override {
    std::optional<QString> sdp = local;
    co_return sdp;
  }
  QCoro::Task<QList<RtpTransceiverInfo>> transceivers() override {
    QList<RtpTransceiverInfo> list{{QStringLiteral("0"), sender, direction}};
    co_return list;
  }
  QCoro::Task<void> addCandidate(PlatformIceCandidate candidate) override {
    added.push_back(candidate);
    co_return;
  }
  QCoro::Task<void> close() override {
    ++closes;
    co_return;
  }
  QCoro::Task<void> dispose() override { co_return; }

  PeerConnectionHandlers handlers;
  QString sender;
  QString remote;
  QString local;
  // The upper-case codec name checks that opus is matched without regard to case, and the trailing
  // line break and space show that the answer is trimmed. In-band FEC is named in the fmtp line
  // but discontinuous transmission is not, so the first must read as enabled and the second as
  // unavailable.
  QString answer = QStringLiteral("v=0\r\na=rtpmap:111 OPUS/48000/2\r\na=fmtp:111 useinbandfec=1\r\n ");
  QVariantMap answerOptions;
  TransceiverDirection direction = TransceiverDirection::sendrecv;
  std::vector<PlatformIceCandidate> added;
  bool failBeforeAnswer = false;
  int closes = 0;
};

class FakePlatform final : public WebRtcPlatform {
 public:
  // Five entries of which three survive: "mic" has a blank label and is kept, the blank id and the
  // camera are dropped. The two entries called "default" do not clash because one is an input and
  // the other an output.
  QList<MediaDeviceInfo> devices{{QStringLiteral("default"), QStringLiteral("Default"), QStringLiteral("audioinput")},
                                 {QStringLiteral("mic"), QStringLiteral(" "), QStringLiteral("audioinput")},
                                 {QStringLiteral(" "), QStringLiteral("Blank"), QStringLiteral("audioinput")},
                                 {QStringLiteral("cam"), QStringLiteral("Camera"), QStringLiteral("videoinput")},
                                 {QStringLiteral("default"), QStringLiteral("Default"), QStringLiteral("audiooutput")}};
  // Covers the three feature states: echo cancellation is true, noise suppression is false, and
  // gain control is left out so that it must read as unavailable. The sample rate is a double on
  // purpose, as the endpoint has to turn it into an integer.
  QVariantMap trackSettings{{QStringLiteral("sampleRate"), 48000.0},
                            {QStringLiteral("channelCount"), 1},
                            {QStringLiteral("echoCancellation"), true},
                            {QStringLiteral("noiseSuppression"), false}};
  int trackCount = 1;
  QVariantMap constraints;
  QVariantMap configuration;
  std::shared_ptr<FakePeer> peer;
  std::shared_ptr<FakeStream> stream;
  std::function<void()> deviceChange;
  QString confirmedOutput;  // empty: the one asked for

  QCoro::Task<QList<MediaDeviceInfo>> enumerateDevices() override {
    auto listed = devices;
    co_return listed;
  }
  QCoro::Task<std::shared_ptr<MediaStream>> getUserMedia(QVariantMap c) override {
    constraints = c;
    // Each call makes a new stream, with tracks named "capture-0", "capture-1" and so on up to
    // trackCount.
    stream = std::make_shared<FakeStream>();
    for (int i = 0; i < trackCount; ++i) {
      stream->tracks.push_back(std::make_shared<FakeTrack>(QStringLiteral("capture-%1").arg(i), trackSettings));
    }
    std::shared_ptr<MediaStream> out = stream;
    co_return out;
  }
  QCoro::Task<std::shared_ptr<PeerConnection>> createPeerConnection(QVariantMap c, QVariantMap) override {
    configuration = c;
    // A peer that a test put here beforehand is kept, which lets it change the answer or force a
    // failure before open runs. The same peer also serves later opens, so its closes count adds up
    // over all connections of one fixture.
    if (!peer) {
      peer = std::make_shared<FakePeer>();
    }
    std::shared_ptr<PeerConnection> out = peer;
    co_return out;
  }
  QCoro::Task<QString> selectAudioOutput(QString id) override {
    // Tests for null, not for empty: the default value echoes the requested id, while a blank " "
    // is passed back as it stands and plays a platform that confirms no device.
    QString confirmed = confirmedOutput.isNull() ? id : confirmedOutput;
    co_return confirmed;
  }
  [[nodiscard]] bool hasDeviceChangeHandler() const override { return static_cast<bool>(deviceChange); }
  void setDeviceChangeHandler(std::function<void()> handler) override { deviceChange = std::move(handler); }
};

// Runs the task to its end and gives the text of the failure, or a null string when it succeeds.
// An exception of another type passes through to the test.
QString failureOf(QCoro::Task<AudioEndpointConnection>& task) {
  try {
    core::async::blockingWait(task);
  } catch (const AudioEndpointException& e) {
    return e.text();
  } catch (const StateError& e) {
    return e.message();
  }
  return {};
}

// The order of the members matters: the platform must exist before it is installed, and the
// endpoint is built last of the three, so it is destroyed while the platform is still installed
// and alive. The callbacks capture this, so a fixture must stay where it was built.
struct EndpointFixture {
  FakePlatform platform;
  ScopedWebRtcPlatform use{platform};
  TesselWebRtcAudioEndpoint endpoint;
  std::vector<AudioEndpointIceCandidate> local;
  std::vector<AudioEndpointConnectionState> states;
  int topologyCalls = 0;

  AudioEndpointCallbacks callbacks() {
    return {[this](AudioEndpointConnectionState s) { states.push_back(s); }, [this] { ++topologyCalls; },
            [this](AudioEndpointIceCandidate c) { local.push_back(c); }};
  }
  QCoro::Task<AudioEndpointConnection> open(std::optional<QString> input = std::nullopt,
                                            std::optional<QString> output = std::nullopt) {
    // The TURN server has a user name but an empty credential, which the configuration check
    // relies on. The request is a local, but open takes it by value, so the returned task does not
    // refer back to it.
    AudioEndpointOpenRequest request{QStringLiteral("offer-sdp"),
                                     {{{QStringLiteral("turn:h:1")}, QStringLiteral("u"), QString()}},
                                     input,
                                     output};
    return endpoint.open(request, callbacks());
  }
};

TEST(TesselWebRtcAudioEndpoint, DevicesAreListedByTheBrowserRules) {
  EndpointFixture f;
  const auto devices = core::async::blockingWait(f.endpoint.enumerateDevices());
  ASSERT_EQ(devices.size(), 3U);  // blank ids and other kinds are dropped
  EXPECT_TRUE(devices[0].systemDefault);
  EXPECT_EQ(devices[1].label, QStringLiteral("mic"));  // a blank label reads as the id
  EXPECT_FALSE(devices[1].systemDefault);
  EXPECT_EQ(devices[2].kind, AudioEndpointDeviceKind::output);
}

// Follows one connection from the offer to the completed evidence. The input id is passed as " mic
// " to show that it is trimmed before it becomes the exact device constraint; no output is asked
// for, so the evidence must name "default".
TEST(TesselWebRtcAudioEndpoint, OpenAnswersTheOfferAndCompletesTheEvidence) {
  EndpointFixture f;
  auto opening = f.open(QStringLiteral(" mic "));
  const auto connection = core::async::blockingWait(opening);
  EXPECT_EQ(connection.answerSdp, f.platform.peer->answer.trimmed());
  EXPECT_EQ(connection.processing.echoCancellation, AudioEndpointFeatureState::enabled);
  EXPECT_EQ(connection.processing.noiseSuppression, AudioEndpointFeatureState::disabled);
  EXPECT_EQ(connection.processing.autoGainControl, AudioEndpointFeatureState::unavailable);
  EXPECT_EQ(connection.processing.inBandFec, AudioEndpointFeatureState::enabled);
  EXPECT_EQ(connection.processing.discontinuousTransmission, AudioEndpointFeatureState::unavailable);
  const auto audio = f.platform.constraints.value(QStringLiteral("audio")).toMap();
  EXPECT_EQ(audio.value(QStringLiteral("deviceId")).toMap().value(QStringLiteral("exact")), QStringLiteral("mic"));
  EXPECT_EQ(audio.value(QStringLiteral("sampleRate")).toInt(), 48000);
  EXPECT_EQ(audio.value(QStringLiteral("channelCount")).toInt(), 1);
  EXPECT_EQ(f.platform.constraints.value(QStringLiteral("video")).toBool(), false);
  EXPECT_EQ(f.platform.peer->remote, QStringLiteral("offer-sdp|offer"));
  EXPECT_TRUE(f.platform.peer->answerOptions.value(QStringLiteral("offerToReceiveAudio")).toBool());
  const auto server = f.platform.configuration.value(QStringLiteral("iceServers")).toList().front().toMap();
  EXPECT_TRUE(server.contains(QStringLiteral("username")));
  EXPECT_FALSE(server.contains(QStringLiteral("credential")));  // only when not empty

  auto& handlers = f.platform.peer->handlers;
  // The text must arrive trimmed, and a missing mid must arrive as an empty string.
  handlers.onIceCandidate({QStringLiteral(" candidate:1 1 UDP 1 1.2.3.4 5 typ host "), std::nullopt, std::nullopt});
  handlers.onIceCandidate({QString(), std::nullopt, std::nullopt});  // a blank one is the end
  handlers.onIceGatheringState(IceGatheringState::complete);         // no second marker
  // One real candidate and one end marker make two, although the end was signalled twice, by the
  // blank candidate and by the gathering state.
  ASSERT_EQ(f.local.size(), 2U);
  EXPECT_EQ(f.local[0].candidate, QStringLiteral("candidate:1 1 UDP 1 1.2.3.4 5 typ host"));
  EXPECT_EQ(f.local[0].sdpMid, QString());
  EXPECT_EQ(f.local[1], AudioEndpointIceCandidate::endMarker());

  // Two channels here against one on the capture track, so the checks below can tell whether each
  // track's settings went to the device of its own direction.
  auto remote = std::make_shared<FakeTrack>(QStringLiteral("remote"),
                                            QVariantMap{{QStringLiteral("sampleRate"), 48000}, {QStringLiteral("channelCount"), 2}});
  handlers.onTrack(remote, RtpTransceiverInfo{QStringLiteral("0"), {}, TransceiverDirection::sendrecv});
  handlers.onConnectionState(PeerConnectionState::connected);
  // Lets queued work run before the evidence is awaited.
  core::async::drainEvents();
  auto waiting = connection.ready();
  const auto evidence = core::async::blockingWait(waiting);
  EXPECT_EQ(evidence.captureDeviceId, QStringLiteral("mic"));
  EXPECT_EQ(evidence.outputDeviceId, QStringLiteral("default"));
  EXPECT_EQ(evidence.captureTrackId, QStringLiteral("capture-0"));
  EXPECT_EQ(evidence.outputTrackId, QStringLiteral("remote"));
  EXPECT_EQ(evidence.captureMid, QStringLiteral("0"));
  EXPECT_EQ(evidence.duplexMode, AudioEndpointDuplexMode::full);
  // The track settings filled the devices' capabilities; the generation moved on with them.
  for (const auto& d : evidence.devices) {
    if (d.deviceId == QLatin1String("mic")) {
      EXPECT_EQ(d.sampleRatesHz, std::vector<int>{48000});
      EXPECT_EQ(d.maximumChannels, 1);
    }
    if (d.kind == AudioEndpointDeviceKind::output) {
      EXPECT_EQ(d.maximumChannels, 2);
    }
  }
  EXPECT_GE(evidence.topologyGeneration, 1);
  // Observing again with unchanged devices must not use up a new generation.
  EXPECT_EQ(core::async::blockingWait(f.endpoint.observeTopology()).generation, evidence.topologyGeneration);

  // Towards the platform the end marker turns into a candidate with empty text and no mid at all.
  core::async::blockingWait(f.endpoint.addRemoteCandidate(AudioEndpointIceCandidate::endMarker()));
  ASSERT_EQ(f.platform.peer->added.size(), 1U);
  EXPECT_EQ(f.platform.peer->added[0].candidate, QString());
  EXPECT_FALSE(f.platform.peer->added[0].sdpMid);
}

// Each case starts from a fresh fixture, spoils one thing and expects one exact failure text.
TEST(TesselWebRtcAudioEndpoint, OpenRefusals) {
  struct Case {
    const char* name;
    std::function<void(EndpointFixture&)> change;
    std::optional<QString> input;
    QString failure;
  };
  // Builds the expected text through the exception's own text(), the same call failureOf reads, so
  // both sides are formatted alike.
  const auto text = [](AudioEndpointFailureKind kind, const char* message) {
    return AudioEndpointException(kind, QString::fromUtf8(message)).text();
  };
  using K = AudioEndpointFailureKind;
  for (const auto& c : {
           Case{"two system defaults",
                [](auto& f) {
                  f.platform.devices.push_back({QStringLiteral("default"), QStringLiteral("Again"), QStringLiteral("audioinput")});
                },
                std::nullopt, text(K::deviceUnavailable, "WebRTC 输入或输出设备不可用")},
           Case{"a fixed device that is gone", [](auto&) {}, QStringLiteral("gone"),
                text(K::deviceUnavailable, "固定音频设备已不存在或类型不匹配")},
           Case{"two microphone tracks", [](auto& f) { f.platform.trackCount = 2; }, std::nullopt,
                text(K::trackMismatch, "WebRTC 音频端点必须取得唯一麦克风轨")},
           Case{"an answer without opus",
                [](auto& f) {
                  // The peer is made in advance because the platform would otherwise create it
                  // only during open, too late to change its answer.
                  f.platform.peer = std::make_shared<FakePeer>();
                  f.platform.peer->answer = QStringLiteral("v=0\r\na=rtpmap:0 PCMU/8000\r\n");
                },
                std::nullopt, text(K::negotiationMismatch, "WebRTC answer 未协商 opus/48000/2")},
           Case{"the connection fails before open returns",
                [](auto& f) {
                  f.platform.peer = std::make_shared<FakePeer>();
                  f.platform.peer->failBeforeAnswer = true;
                },
                std::nullopt, text(K::internal, "WebRTC 音频连接未完成或已中断")},
           Case{"the output is not confirmed", [](auto& f) { f.platform.confirmedOutput = QStringLiteral(" "); },
                std::nullopt, text(K::deviceUnavailable, "WebRTC 输出设备选择未返回设备 ID")},
       }) {
    EndpointFixture f;
    c.change(f);
    auto opening = f.open(c.input);
    EXPECT_EQ(failureOf(opening), c.failure) << c.name;
    // A failed open leaves the endpoint closed.
    auto adding = f.endpoint.addRemoteCandidate(AudioEndpointIceCandidate::endMarker());
    // The end marker is a valid candidate, so the StateError can only come from the endpoint's
    // state, not from the input.
    EXPECT_THROW(core::async::blockingWait(adding), StateError) << c.name;
  }
}

TEST(TesselWebRtcAudioEndpoint, CloseFailsAWaitingReadyAndReopenClosesFirst) {
  EndpointFixture f;
  auto first = f.open();
  const auto connection = core::async::blockingWait(first);
  // Taken before the close, so it is still pending when the connection goes away and has to be
  // failed, not left hanging.
  auto waiting = connection.ready();
  core::async::blockingWait(f.endpoint.close());
  try {
    core::async::blockingWait(waiting);
    ADD_FAILURE() << "ready after close";
  } catch (const StateError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("WebRTC endpoint 已关闭"));
  }
  // The count is 1 after the explicit close and stays there through the second open, which finds
  // nothing to close. The third open finds the second connection live and raises it to 2.
  EXPECT_EQ(f.platform.peer->closes, 1);
  auto second = f.open();
  (void)core::async::blockingWait(second);
  auto third = f.open();
  (void)core::async::blockingWait(third);
  EXPECT_EQ(f.platform.peer->closes, 2);  // the second connection, closed by the third open
}

TEST(TesselWebRtcAudioEndpoint, DeviceChangesPublishANewTopology) {
  EndpointFixture f;
  auto opening = f.open();
  (void)core::async::blockingWait(opening);
  const auto before = core::async::blockingWait(f.endpoint.observeTopology());
  std::vector<AudioEndpointTopology> published;
  auto sub = f.endpoint.topologyChanges().listen([&](const AudioEndpointTopology& t) { published.push_back(t); });
  // Opening must have installed the handler; calling an empty std::function below would throw
  // instead of testing anything.
  ASSERT_TRUE(f.platform.deviceChange);
  f.platform.devices.push_back({QStringLiteral("usb"), QStringLiteral("USB"), QStringLiteral("audiooutput")});
  f.platform.deviceChange();
  // The new topology is published from queued work, not from inside the handler call, so the queue
  // has to run first.
  core::async::drainEvents();
  ASSERT_EQ(published.size(), 1U);
  EXPECT_GT(published[0].generation, before.generation);
  // The three devices that pass the listing rules plus the new USB output.
  EXPECT_EQ(published[0].devices.size(), 4U);
  EXPECT_EQ(f.topologyCalls, 1);
}

TEST(TesselWebRtcAudioEndpoint, TrackSettingsAndGenerations) {
  const AudioEndpointDevice device{QStringLiteral("d"), QStringLiteral("D"), AudioEndpointDeviceKind::input, false, {}, 0};
  EXPECT_EQ(device.withTrackSettings({{QStringLiteral("sampleRate"), 48000.0}}).sampleRatesHz, std::vector<int>{48000});
  // The fraction is cut off, not rounded: 44100.9 gives 44100. A number held as text, as in the
  // next check, is not converted and leaves the list empty.
  EXPECT_EQ(device.withTrackSettings({{QStringLiteral("sampleRate"), 44100.9}}).sampleRatesHz, std::vector<int>{44100});
  EXPECT_TRUE(device.withTrackSettings({{QStringLiteral("sampleRate"), QStringLiteral("48000")}}).sampleRatesHz.empty());
  EXPECT_EQ(device.withTrackSettings({{QStringLiteral("channelCount"), 0}}).maximumChannels, 0);

  EndpointFixture f;
  // With the counter at its maximum the next generation has no value left, and observing must
  // throw rather than wrap to a negative number.
  TesselWebRtcAudioEndpoint::setTopologyGenerationCounterForTesting(INT64_MAX);
  auto observing = f.endpoint.observeTopology();
  try {
    core::async::blockingWait(observing);
    ADD_FAILURE() << "no overflow";
  } catch (const StateError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("WebRTC 设备拓扑代次溢出"));
  }
  // The counter is shared by every endpoint in the process, so it is put back to a usable value
  // for tests that run later.
  TesselWebRtcAudioEndpoint::setTopologyGenerationCounterForTesting(100);
}

}  // namespace
}  // namespace features::voice
