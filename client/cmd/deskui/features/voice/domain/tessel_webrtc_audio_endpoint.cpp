/*
 * Runs a voice call's audio over WebRTC: it chooses the devices, opens the microphone, answers the
 * remote offer and reports when sound is bound in both directions. The public methods copy the
 * shared State and hand the work to its coroutines, so it outlives the endpoint object while they
 * wait. An open first closes what was there, then checks its connection number after its awaits,
 * because a close or newer open may have come in. It returns the answer with a ready signal that
 * platform events complete or fail later. Device lists carry a generation from a process-wide
 * counter.
 */
#include "features/voice/domain/tessel_webrtc_audio_endpoint.h"

#include "core/async/frame.h"
#include "core/services/state_error.h"

#include <QMetaType>
#include <QVariantList>

#include <atomic>

namespace features::voice {

using core::services::StateError;

namespace {

// One counter for all endpoints in the process, created on first use. Being atomic, it doesn't
// hand the same number to two of them.
std::atomic<qint64>& topologyCounter() {
  static std::atomic<qint64> counter{0};
  return counter;
}

// Unsigned step, so an overflow turns the counter negative instead of being undefined.
qint64 nextTopologyGeneration() {
  const auto next =
      static_cast<qint64>(static_cast<quint64>(topologyCounter().fetch_add(1)) + 1U);
  // The first call finds 0 and returns 1, which leaves 0 free to mean that nothing was listed yet.
  // At the largest qint64 the stored counter wraps to the smallest value, so this call throws and
  // so do the following ones.
  if (next <= 0) {
    throw StateError(QStringLiteral("WebRTC 设备拓扑代次溢出"));
  }
  return next;
}

// Only a real boolean counts. A missing key, or the text "true", gives unavailable, which is not
// the same as disabled.
AudioEndpointFeatureState settingState(const QVariantMap& settings, const QString& key) {
  const auto value = settings.value(key);
  if (value.typeId() == QMetaType::Bool) {
    return value.toBool() ? AudioEndpointFeatureState::enabled : AudioEndpointFeatureState::disabled;
  }
  return AudioEndpointFeatureState::unavailable;
}

// The text has to be in lower case already. A missing token gives unavailable and never disabled:
// "usedtx=0" doesn't contain "usedtx=1", so it reads as unavailable too.
AudioEndpointFeatureState sdpFeatureState(const QString& lowerSdp, const char* token) {
  return lowerSdp.contains(QLatin1String(token)) ? AudioEndpointFeatureState::enabled
                                                  : AudioEndpointFeatureState::unavailable;
}

bool isOpusAnswer(const QString& sdp) { return !sdp.isEmpty() && sdp.toLower().contains(QLatin1String("opus/48000/2")); }

AudioEndpointException deviceUnavailable(const QString& message) {
  return AudioEndpointException(AudioEndpointFailureKind::deviceUnavailable, message);
}

// Wraps the error without throwing it, since the ready signal is failed with an exception pointer.
std::exception_ptr endpointError(AudioEndpointFailureKind kind, const QString& message) {
  return std::make_exception_ptr(AudioEndpointException(kind, message));
}

}  // namespace

// The first three features come from what the capture track reports, the other two from the SDP.
// What was asked for in the constraints is not considered, so a request the platform ignored
// doesn't show up as enabled.
AudioEndpointProcessingEvidence audioProcessingEvidence(const QVariantMap& captureSettings, const QString& sdp) {
  const QString lower = sdp.toLower();
  AudioEndpointProcessingEvidence evidence;
  evidence.echoCancellation = settingState(captureSettings, QStringLiteral("echoCancellation"));
  evidence.noiseSuppression = settingState(captureSettings, QStringLiteral("noiseSuppression"));
  evidence.autoGainControl = settingState(captureSettings, QStringLiteral("autoGainControl"));
  evidence.discontinuousTransmission = sdpFeatureState(lower, "usedtx=1");
  evidence.inBandFec = sdpFeatureState(lower, "useinbandfec=1");
  return evidence;
}

// Everything lives here, so that platform handlers hold it weakly and a late one finds either the
// endpoint or nothing.
struct TesselWebRtcAudioEndpoint::State final : std::enable_shared_from_this<TesselWebRtcAudioEndpoint::State> {
  std::shared_ptr<PeerConnection> peer;
  std::function<void()> unsubscribeDeviceChange;
  std::shared_ptr<MediaStream> localStream;
  std::shared_ptr<MediaStreamTrack> captureTrack;
  std::shared_ptr<MediaStreamTrack> remoteTrack;
  // Stored together with remoteTrack, as it was when the track arrived; completeEvidence() looks
  // up its newer direction.
  std::optional<RtpTransceiverInfo> remoteTransceiver;
  QString selectedInput;
  QString selectedOutput;
  // Stays 0 until the first listing succeeds, and changes whenever the device list is replaced or
  // a device in it gains new facts.
  qint64 generation = 0;
  std::vector<AudioEndpointDevice> devices;
  bool endMarkerSent = false;
  // Made by open() and taken away by closeNow(), so it is null while no connection is open or
  // being opened.
  std::shared_ptr<AudioEndpointReadySignal> ready;
  core::async::BroadcastStream<AudioEndpointTopology> topologyChanges{core::async::Delivery::Sync};
  std::function<void()> onTopologyChanged;
  AudioEndpointCallbacks callbacks;
  // Moves on with every open and close: handlers of an older connection do nothing.
  quint64 connection = 0;
  bool disposed = false;

  [[nodiscard]] AudioEndpointTopology topology() const { return {generation, devices}; }

  void takeNextGeneration() { generation = nextTopologyGeneration(); }

  QCoro::Task<std::vector<AudioEndpointDevice>> enumerate() {
    auto listed = co_await webRtcPlatform().enumerateDevices();
    // Hides the member of the same name. The cached list stays untouched until a caller assigns
    // the result, so a listing that fails loses nothing.
    std::vector<AudioEndpointDevice> devices;
    for (const auto& info : listed) {
      // A device with a blank id could not be selected later, as selectOutput() refuses such an
      // id.
      if (info.deviceId.trimmed().isEmpty()) {
        continue;
      }
      AudioEndpointDevice device;
      if (info.kind == QLatin1String("audioinput")) {
        device.kind = AudioEndpointDeviceKind::input;
      } else if (info.kind == QLatin1String("audiooutput")) {
        device.kind = AudioEndpointDeviceKind::output;
      } else {
        continue;
      }
      device.deviceId = info.deviceId;
      const QString label = info.label.trimmed();
      // A device without a label is shown by its id, so the label isn't blank.
      device.label = label.isEmpty() ? info.deviceId : label;
      device.systemDefault = info.deviceId == QLatin1String("default");
      devices.push_back(std::move(device));
    }
    co_return devices;
  }

  QCoro::Task<AudioEndpointTopology> observe() {
    // A list with devices is reused until a device change replaces it. An empty one is not kept:
    // the next call asks the platform again and takes a new generation.
    if (generation != 0 && !devices.empty()) {
      co_return topology();
    }
    auto listed = co_await enumerate();
    devices = std::move(listed);
    takeNextGeneration();
    co_return topology();
  }

  void failReady(std::exception_ptr error) {
    if (ready) {
      ready->fail(std::move(error));
    }
  }

  // Lists the devices again after a change. If the listing fails, the old list and generation
  // stay, and the error goes to the pending ready signal and to the stream's listeners. The
  // callback at the end runs in both cases.
  QCoro::Task<void> publishTopologyChange() {
    std::exception_ptr failure;
    try {
      auto listed = co_await enumerate();
      devices = std::move(listed);
      takeNextGeneration();
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      failReady(failure);
      if (!topologyChanges.isClosed()) {
        topologyChanges.addError(failure);
      }
    } else if (!topologyChanges.isClosed()) {
      topologyChanges.add(topology());
    }
    // Called through a copy, because the callback may close the endpoint, and closeNow() clears
    // the member while the function is still running.
    if (const auto changed = onTopologyChanged) {
      changed();
    }
  }

  void applyTrackSettings(const QString& deviceId, AudioEndpointDeviceKind kind, const QVariantMap& settings) {
    bool replaced = false;
    for (auto& device : devices) {
      if (device.deviceId != deviceId || device.kind != kind) {
        continue;
      }
      auto copy = device.withTrackSettings(settings);
      // Equal facts are skipped, so reporting the same settings twice doesn't take a new
      // generation.
      if (copy.maximumChannels == device.maximumChannels && copy.sampleRatesHz == device.sampleRatesHz) {
        continue;
      }
      device = std::move(copy);
      replaced = true;
    }
    // A generation stands for one exact list, so a changed list needs a new number; one is enough
    // however many entries changed.
    if (replaced) {
      takeNextGeneration();
    }
  }

  // Exactly one device must match. None means it is gone or of the other kind; two would leave it
  // open which one is meant. The kind belongs to the match because an input and an output may
  // share an id such as "default".
  void requireSelectedDevice(const QString& id, AudioEndpointDeviceKind kind) const {
    int matches = 0;
    for (const auto& device : devices) {
      if (device.kind == kind && device.deviceId == id) {
        ++matches;
      }
    }
    if (matches != 1) {
      throw deviceUnavailable(QStringLiteral("固定音频设备已不存在或类型不匹配"));
    }
  }

  QCoro::Task<void> selectOutput(QString deviceId) {
    const QString trimmed = deviceId.trimmed();
    if (trimmed.isEmpty()) {
      throw deviceUnavailable(QStringLiteral("WebRTC 输出设备 ID 为空"));
    }
    const QString confirmed = co_await webRtcPlatform().selectAudioOutput(trimmed);
    if (confirmed.trimmed().isEmpty()) {
      throw deviceUnavailable(QStringLiteral("WebRTC 输出设备选择未返回设备 ID"));
    }
    // Keeps the id the platform confirmed, which may differ from the one asked for. On a throw
    // above, the earlier selection stays.
    selectedOutput = confirmed.trimmed();
  }

  void emitEndMarker() {
    if (endMarkerSent) {
      return;
    }
    // Set before the callback runs. An empty candidate and the end of gathering both lead here,
    // and the receiver must get one marker per connection.
    endMarkerSent = true;
    if (callbacks.onLocalCandidate) {
      callbacks.onLocalCandidate(AudioEndpointIceCandidate::endMarker());
    }
  }

  // Started when the connection is up and again for each remote audio track, in whichever order
  // they come. While a part is absent it returns quietly and leaves the signal pending for a later
  // trigger.
  QCoro::Task<void> completeEvidence() {
    if (!ready || ready->isCompleted() || !captureTrack || !remoteTrack || !peer) {
      co_return;
    }
    const quint64 current = connection;
    auto self = shared_from_this();
    // A local copy, because a close during the awaits below empties the member.
    auto pc = peer;
    const auto listed = co_await pc->transceivers();
    // Another run may have completed the signal during the await, or a close may have taken the
    // tracks, so everything is checked again before use.
    if (connection != current || !ready || ready->isCompleted() || !captureTrack || !remoteTrack) {
      co_return;
    }
    std::vector<RtpTransceiverInfo> capture;
    for (const auto& t : listed) {
      // The transceiver that sends our microphone track is the capture side.
      if (t.senderTrackId == captureTrack->id()) {
        capture.push_back(t);
      }
    }
    if (capture.empty() || !remoteTransceiver) {
      co_return;  // a later trigger tries again
    }
    // If no listed transceiver has the same mid, the one stored with the track is used as it is.
    RtpTransceiverInfo remote = *remoteTransceiver;
    for (const auto& t : listed) {
      if (t.mid == remote.mid) {
        remote = t;  // its current direction now
        break;
      }
    }
    const bool bidirectional = capture.front().currentDirection == TransceiverDirection::sendrecv &&
                               remote.currentDirection == TransceiverDirection::sendrecv;
    const auto localSdp = co_await pc->localDescriptionSdp();
    if (connection != current || !ready || ready->isCompleted() || !captureTrack || !remoteTrack) {
      co_return;
    }
    const QVariantMap captureSettings = captureTrack->settings();
    // Applied before generation and devices are copied below, so the evidence carries a list that
    // includes these settings under its matching number.
    applyTrackSettings(selectedInput, AudioEndpointDeviceKind::input, captureSettings);
    applyTrackSettings(selectedOutput, AudioEndpointDeviceKind::output, remoteTrack->settings());
    const auto processing = audioProcessingEvidence(captureSettings, localSdp.value_or(QString()));
    AudioEndpointEvidence evidence;
    evidence.topologyGeneration = generation;
    evidence.devices = devices;
    evidence.captureDeviceId = selectedInput;
    evidence.outputDeviceId = selectedOutput;
    evidence.captureTrackId = captureTrack->id();
    evidence.captureMid = capture.front().mid;
    evidence.outputTrackId = remoteTrack->id();
    evidence.outputMid = remote.mid;
    evidence.processing = processing;
    // Full duplex needs sendrecv on both sides and echo cancellation reported as enabled. With
    // sendrecv on both but no report on echo cancellation, the result is half.
    evidence.duplexMode = bidirectional && processing.echoCancellation == AudioEndpointFeatureState::enabled
                              ? AudioEndpointDuplexMode::full
                              : AudioEndpointDuplexMode::half;
    // One blank id is enough to fail the signal, so whoever waits on it doesn't get evidence with
    // a gap.
    if (!evidence.captureDeviceId.isEmpty() && !evidence.outputDeviceId.isEmpty() &&
        !evidence.captureTrackId.isEmpty() && !evidence.captureMid.isEmpty() && !evidence.outputTrackId.isEmpty() &&
        !evidence.outputMid.isEmpty()) {
      ready->complete(std::move(evidence));
    } else {
      ready->fail(endpointError(AudioEndpointFailureKind::trackMismatch,
                                QStringLiteral("WebRTC endpoint 设备或轨绑定事实不完整")));
    }
  }

  // The platform handlers start this without awaiting it, so an exception would reach nobody. It
  // becomes a trackMismatch failure on the ready signal instead.
  QCoro::Task<void> completeEvidenceSafely() {
    auto self = shared_from_this();
    try {
      co_await completeEvidence();
    } catch (...) {
      failReady(endpointError(AudioEndpointFailureKind::trackMismatch,
                              QStringLiteral("WebRTC endpoint 无法核验双向轨绑定")));
    }
  }

  void installHandlers(const std::shared_ptr<PeerConnection>& pc, quint64 id) {
    // Held weakly because the State owns the peer and the peer holds these handlers; a strong
    // pointer would keep both alive in a circle.
    std::weak_ptr<State> weak = shared_from_this();
    auto live = [weak, id]() -> std::shared_ptr<State> {
      auto self = weak.lock();
      return self && self->connection == id && !self->disposed ? self : nullptr;
    };
    PeerConnectionHandlers handlers;
    handlers.onConnectionState = [live](PeerConnectionState platformState) {
      const auto self = live();
      if (!self) {
        return;
      }
      AudioEndpointConnectionState state = AudioEndpointConnectionState::connecting;
      switch (platformState) {
        case PeerConnectionState::connected:
          state = AudioEndpointConnectionState::connected;
          break;
        case PeerConnectionState::disconnected:
          state = AudioEndpointConnectionState::disconnected;
          break;
        case PeerConnectionState::failed:
          state = AudioEndpointConnectionState::failed;
          break;
        case PeerConnectionState::closed:
          state = AudioEndpointConnectionState::closed;
          break;
        // The remaining platform states, such as a new connection, count as connecting and leave
        // the ready signal pending.
        default:
          break;
      }
      if (self->callbacks.onConnectionState) {
        self->callbacks.onConnectionState(state);
      }
      // The callback above may have closed the endpoint. The ready signal is null then, and
      // neither branch does anything.
      if (state == AudioEndpointConnectionState::connected) {
        self->completeEvidenceSafely();
      } else if (state != AudioEndpointConnectionState::connecting) {
        self->failReady(endpointError(AudioEndpointFailureKind::internal,
                                      QStringLiteral("WebRTC 音频连接未完成或已中断")));
      }
    };
    handlers.onIceCandidate = [live](PlatformIceCandidate candidate) {
      const auto self = live();
      if (!self) {
        return;
      }
      // A missing candidate and a blank one are treated alike: both mean that no more will come.
      const QString text = candidate.candidate.value_or(QString()).trimmed();
      if (text.isEmpty()) {
        self->emitEndMarker();
        return;
      }
      if (self->callbacks.onLocalCandidate) {
        self->callbacks.onLocalCandidate(AudioEndpointIceCandidate{
            text, candidate.sdpMid.value_or(QString()), candidate.sdpMLineIndex.value_or(0), false});
      }
    };
    // A second way to the end marker, for when gathering completes without an empty candidate.
    handlers.onIceGatheringState = [live](IceGatheringState state) {
      if (const auto self = live(); self && state == IceGatheringState::complete) {
        self->emitEndMarker();
      }
    };
    handlers.onTrack = [live](std::shared_ptr<MediaStreamTrack> track, RtpTransceiverInfo transceiver) {
      const auto self = live();
      if (!self || !track || track->kind() != QLatin1String("audio")) {
        return;
      }
      // A later audio track takes the place of the earlier one, and the evidence is tried again
      // with it.
      self->remoteTrack = std::move(track);
      self->remoteTransceiver = std::move(transceiver);
      self->completeEvidenceSafely();
    };
    pc->setHandlers(std::move(handlers));
  }

  // Throws when a close (or a newer open) came in while the open awaited.
  void requireCurrent(quint64 id) const {
    if (connection != id || disposed) {
      throw StateError(QStringLiteral("WebRTC endpoint 已关闭"));
    }
  }

  QCoro::Task<AudioEndpointConnection> openSteps(AudioEndpointOpenRequest request, quint64 id) {
    auto self = shared_from_this();
    co_await observe();
    requireCurrent(id);
    if (generation < 1) {
      throw StateError(QStringLiteral("WebRTC 设备拓扑代次溢出"));
    }
    // Blank means the request fixed no device. The system default is used if there is exactly one,
    // otherwise the open fails below.
    if (selectedInput.isEmpty()) {
      if (const auto device = uniqueSystemDefaultAudioDevice(devices, AudioEndpointDeviceKind::input)) {
        selectedInput = device->deviceId;
      }
    }
    if (selectedOutput.isEmpty()) {
      if (const auto device = uniqueSystemDefaultAudioDevice(devices, AudioEndpointDeviceKind::output)) {
        selectedOutput = device->deviceId;
      }
    }
    if (selectedInput.isEmpty() || selectedOutput.isEmpty()) {
      throw deviceUnavailable(QStringLiteral("WebRTC 输入或输出设备不可用"));
    }
    requireSelectedDevice(selectedInput, AudioEndpointDeviceKind::input);
    requireSelectedDevice(selectedOutput, AudioEndpointDeviceKind::output);

    QVariantMap audio;
    audio.insert(QStringLiteral("echoCancellation"), true);
    audio.insert(QStringLiteral("noiseSuppression"), true);
    audio.insert(QStringLiteral("autoGainControl"), true);
    audio.insert(QStringLiteral("sampleRate"), 48000);
    audio.insert(QStringLiteral("channelCount"), 1);
    // With "exact", getUserMedia fails when this microphone can't be used and doesn't pick another
    // one.
    audio.insert(QStringLiteral("deviceId"), QVariantMap{{QStringLiteral("exact"), selectedInput}});
    const QVariantMap constraints{{QStringLiteral("audio"), audio}, {QStringLiteral("video"), false}};
    auto stream = co_await webRtcPlatform().getUserMedia(constraints);
    // The stream isn't stored in a member yet, so the close that came in could not release it and
    // it has to be disposed of here.
    if (connection != id || disposed) {
      // The stream is passed as a parameter so that it lives in the coroutine's frame. A capture
      // would live only as long as the lambda object.
      auto drop = core::async::bindFrame([](auto stream) -> QCoro::Task<void> { co_await stream->dispose(); }, stream);
      co_await bestEffortAudioCleanup(drop);
      // This throws: connection only counts up and disposed is not reset, so the condition that
      // led here still holds.
      requireCurrent(id);
    }
    const auto tracks = stream->audioTracks();
    if (tracks.size() != 1) {
      auto drop = core::async::bindFrame([](auto stream) -> QCoro::Task<void> { co_await stream->dispose(); }, stream);
      co_await bestEffortAudioCleanup(drop);
      throw AudioEndpointException(AudioEndpointFailureKind::trackMismatch,
                                   QStringLiteral("WebRTC 音频端点必须取得唯一麦克风轨"));
    }
    localStream = stream;
    captureTrack = tracks.front();
    const QVariantMap captureSettings = captureTrack->settings();
    const auto reportedDevice = captureSettings.value(QStringLiteral("deviceId"));
    // The platform may name the device it really opened. That id replaces the requested one, so
    // the settings and the evidence refer to the actual microphone.
    if (reportedDevice.typeId() == QMetaType::QString && !reportedDevice.toString().trimmed().isEmpty()) {
      selectedInput = reportedDevice.toString().trimmed();
    }
    applyTrackSettings(selectedInput, AudioEndpointDeviceKind::input, captureSettings);

    co_await selectOutput(selectedOutput);
    requireCurrent(id);

    QVariantList servers;
    for (const auto& server : request.iceServers) {
      QVariantMap entry{{QStringLiteral("urls"), server.urls}};
      if (!server.username.isEmpty()) {
        entry.insert(QStringLiteral("username"), server.username);
      }
      if (!server.credential.isEmpty()) {
        entry.insert(QStringLiteral("credential"), server.credential);
      }
      servers.push_back(entry);
    }
    const QVariantMap configuration{{QStringLiteral("sdpSemantics"), QStringLiteral("unified-plan")},
                                    {QStringLiteral("iceServers"), servers}};
    const QVariantMap peerConstraints{{QStringLiteral("mandatory"), QVariantMap()},
                                      {QStringLiteral("optional"), QVariantList()}};
    auto pc = co_await webRtcPlatform().createPeerConnection(configuration, peerConstraints);
    // As with the stream above, the peer isn't stored yet and no close could have reached it.
    if (connection != id || disposed) {
      auto drop = core::async::bindFrame(
          [](auto pc) -> QCoro::Task<void> {
            co_await pc->close();
            co_await pc->dispose();
          },
          pc);
      co_await bestEffortAudioCleanup(drop);
      requireCurrent(id);
    }
    // From here on closeNow() finds the peer, so the later steps need only the check that they are
    // still current.
    peer = pc;
    // Installed before the remote offer is applied, because applying it can already report the
    // remote track.
    installHandlers(pc, id);
    // Added before the answer is created, so that the answer can offer to send as well as receive;
    // completeEvidence() looks for sendrecv.
    co_await pc->addTrack(captureTrack, localStream);
    requireCurrent(id);
    co_await pc->setRemoteDescription(request.offerSdp, QStringLiteral("offer"));
    requireCurrent(id);
    const QVariantMap answerOptions{{QStringLiteral("offerToReceiveAudio"), true},
                                    {QStringLiteral("offerToReceiveVideo"), false}};
    const QString answer = co_await pc->createAnswer(answerOptions);
    requireCurrent(id);
    co_await pc->setLocalDescription(answer, QStringLiteral("answer"));
    requireCurrent(id);
    const QString trimmed = answer.trimmed();
    // The local description is already set at this point. The throw makes open() close the
    // half-open connection.
    if (!isOpusAnswer(trimmed)) {
      throw AudioEndpointException(AudioEndpointFailureKind::negotiationMismatch,
                                   QStringLiteral("WebRTC answer 未协商 opus/48000/2"));
    }
    // Reached only when all steps have passed.
    ready->expose();
    co_return AudioEndpointConnection{trimmed, ready, audioProcessingEvidence(captureSettings, trimmed)};
  }

  // Can be called at any time, also with nothing open. The device list and its generation survive,
  // so the next open can reuse them.
  QCoro::Task<void> closeNow() {
    auto self = shared_from_this();
    // Raised first, so that an open still waiting and the handlers of the old connection see at
    // once that they are out of date.
    ++connection;
    onTopologyChanged = nullptr;
    callbacks = {};
    if (auto signal = std::exchange(ready, nullptr)) {
      signal->close();
    }
    // All members are emptied before the first await. A second close or a new open that runs
    // during the cleanup finds nothing to release twice.
    auto capture = std::exchange(captureTrack, nullptr);
    auto remote = std::exchange(remoteTrack, nullptr);
    auto stream = std::exchange(localStream, nullptr);
    auto pc = std::exchange(peer, nullptr);
    remoteTransceiver.reset();
    selectedInput.clear();
    selectedOutput.clear();
    if (capture) {
      auto stop = [capture]() { return capture->stop(); };
      co_await bestEffortAudioCleanup(stop);
    }
    if (remote) {
      auto stop = [remote]() { return remote->stop(); };
      co_await bestEffortAudioCleanup(stop);
    }
    if (stream) {
      auto drop = [stream]() { return stream->dispose(); };
      co_await bestEffortAudioCleanup(drop);
    }
    // Comes last, after the tracks are stopped and the stream is gone, and closes the peer before
    // disposing of it.
    if (pc) {
      auto shut = [pc]() { return pc->close(); };
      co_await bestEffortAudioCleanup(shut);
      auto drop = [pc]() { return pc->dispose(); };
      co_await bestEffortAudioCleanup(drop);
    }
  }
};

TesselWebRtcAudioEndpoint::TesselWebRtcAudioEndpoint() : state_(std::make_shared<State>()) {
  // The subscription holds the State weakly, so it doesn't keep a dropped endpoint alive, and a
  // change reported afterwards finds nothing to do.
  std::weak_ptr<State> weak = state_;
  state_->unsubscribeDeviceChange = AudioDeviceChangeHub::subscribe(core::async::bindFrame(
      [](auto weak) -> QCoro::Task<void> {
        if (auto self = weak.lock(); self && !self->disposed) {
          co_await self->publishTopologyChange();
        }
      },
      weak));
}

TesselWebRtcAudioEndpoint::~TesselWebRtcAudioEndpoint() {
  if (state_->unsubscribeDeviceChange) {
    std::exchange(state_->unsubscribeDeviceChange, nullptr)();
  }
  if (!state_->disposed) {
    // A destructor can't wait. The flag stops handlers and a pending open, and closeNow() holds
    // the State itself until its cleanup has finished. After dispose() this part is skipped.
    state_->disposed = true;
    state_->closeNow();
  }
}

QCoro::Task<AudioEndpointConnection> TesselWebRtcAudioEndpoint::open(AudioEndpointOpenRequest request,
                                                                     AudioEndpointCallbacks callbacks) {
  auto state = state_;
  co_await state->closeNow();
  // The endpoint may have been disposed of while the old connection was closing.
  if (state->disposed) {
    throw StateError(QStringLiteral("WebRTC endpoint 已关闭"));
  }
  // Read after closeNow(), which raised it. If this open has 1 and a later one raises it to 2, the
  // next check in this one throws, and the comparison at the end leaves the newer connection
  // alone.
  const quint64 id = state->connection;
  state->selectedInput = request.inputDeviceId.value_or(QString()).trimmed();
  state->selectedOutput = request.outputDeviceId.value_or(QString()).trimmed();
  state->endMarkerSent = false;
  state->ready = std::make_shared<AudioEndpointReadySignal>();
  state->onTopologyChanged = callbacks.onTopologyChanged;
  state->callbacks = std::move(callbacks);
  // Kept outside the handler because co_await isn't allowed inside a catch block, and closing has
  // to be awaited before the error goes on.
  std::exception_ptr failure;
  try {
    co_return co_await state->openSteps(std::move(request), id);
  } catch (...) {
    failure = std::current_exception();
  }
  // A newer open owns the endpoint by now; only our own half-open connection is closed.
  if (state->connection == id) {
    co_await state->closeNow();
  }
  std::rethrow_exception(failure);
}

// Works once the open has stored its peer, even before the answer is returned; before that it
// throws.
QCoro::Task<void> TesselWebRtcAudioEndpoint::addRemoteCandidate(AudioEndpointIceCandidate candidate) {
  auto state = state_;
  auto pc = state->peer;
  if (!pc) {
    throw StateError(QStringLiteral("WebRTC endpoint 尚未建立"));
  }
  PlatformIceCandidate platform;
  if (candidate.endOfCandidates) {
    // The end marker travels as an empty candidate, the same form onIceCandidate reads as the end.
    platform.candidate = QString();
  } else {
    platform.candidate = candidate.candidate;
    if (!candidate.sdpMid.isEmpty()) {
      platform.sdpMid = candidate.sdpMid;
    }
    platform.sdpMLineIndex = candidate.sdpMLineIndex;
  }
  co_await pc->addCandidate(std::move(platform));
}

// The choice lasts until the next open or close, as both clear it; an open then takes the output
// from its own request.
QCoro::Task<void> TesselWebRtcAudioEndpoint::selectAudioOutput(QString deviceId) {
  auto state = state_;
  co_await state->selectOutput(std::move(deviceId));
}

// Asks the platform afresh each time and leaves the cached list and its generation as they are.
QCoro::Task<std::vector<AudioEndpointDevice>> TesselWebRtcAudioEndpoint::enumerateDevices() {
  auto state = state_;
  co_return co_await state->enumerate();
}

QCoro::Task<AudioEndpointTopology> TesselWebRtcAudioEndpoint::observeTopology() {
  auto state = state_;
  co_return co_await state->observe();
}

// Stays open across close() and later opens; dispose() ends it.
core::async::Stream<AudioEndpointTopology> TesselWebRtcAudioEndpoint::topologyChanges() const {
  return state_->topologyChanges.stream();
}

// The endpoint can be opened again afterwards, and device changes are still published.
QCoro::Task<void> TesselWebRtcAudioEndpoint::close() {
  auto state = state_;
  co_await state->closeNow();
}

QCoro::Task<void> TesselWebRtcAudioEndpoint::dispose() {
  auto state = state_;
  co_await state->closeNow();
  state->disposed = true;
  if (state->unsubscribeDeviceChange) {
    // Unsubscribed before the stream closes, so no new listing starts. One already under way finds
    // the stream closed and adds nothing.
    std::exchange(state->unsubscribeDeviceChange, nullptr)();
  }
  state->topologyChanges.close();
}

// Changes the counter for every endpoint in the process. Set to the largest qint64, it makes the
// next new generation throw.
void TesselWebRtcAudioEndpoint::setTopologyGenerationCounterForTesting(qint64 value) { topologyCounter() = value; }

}  // namespace features::voice
