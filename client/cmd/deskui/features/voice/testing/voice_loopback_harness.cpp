/*
 * Runs a realtime voice session end to end against a fake node agent that plays the remote WebRTC
 * side. The harness builds a chain in which each link needs the one before: agent, connector,
 * audio platform, then a provider container whose gateways talk to that agent; it is taken down
 * from the far end. Waiting is done by turning the event loop, since the session's coroutines only
 * move on while it runs. The private sound server works through the process-wide PULSE_SERVER
 * variable, so it has to be up before a harness that uses real audio devices.
 */
#include "features/voice/testing/voice_loopback_harness.h"

#include "core/async/event_loop.h"
#include "features/settings/data/speech_routing_grpc_service.h"
#include "features/voice/data/voice_device_grpc_gateway.h"
#include "features/voice/data/voice_session_grpc_gateway.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QThread>

namespace features::voice::testing {

namespace {

// The policy call has a fixed answer, while the other methods are handed to the live offerer. %1
// takes the offerer's options as JSON through QString::arg, so any other percent sign followed by
// a digit in this text would be read as a place marker too.
const char kScenario[] = R"({"machineId": "voice-loopback", "health": {"status": "SERVICE_STATUS_SERVING"},
  "methods": {
    "/vantrel.facade.speech.SpeechRoutingService/GetSpeechRoutingPolicy": [{"response": {"success": true,
      "policy": {"policyId": "speech-policy-1", "version": "2",
                 "policyDigestSha256": "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"}}}],
    "/vantrel.facade.speech.VoiceRealtimeSessionService/GetVoiceRealtimeCapabilities": [{"live": "webrtcOfferer"}],
    "/vantrel.facade.speech.VoiceRealtimeSessionService/CreateVoiceRealtimeSession": [{"live": "webrtcOfferer",
      "options": %1}],
    "/vantrel.facade.speech.VoiceRealtimeSessionService/SetVoiceRealtimeRemoteDescription": [{"live": "webrtcOfferer"}],
    "/vantrel.facade.speech.VoiceRealtimeSessionService/AddVoiceRealtimeRemoteIceCandidate": [{"live": "webrtcOfferer"}],
    "/vantrel.facade.speech.VoiceRealtimeSessionService/ControlVoiceRealtimeSession": [{"live": "webrtcOfferer"}],
    "/vantrel.facade.speech.VoiceRealtimeSessionService/WatchVoiceRealtimeSession": [{"live": "webrtcOfferer"}],
    "/vantrel.facade.speech.VoiceRealtimeSessionService/CloseVoiceRealtimeSession": [{"live": "webrtcOfferer"}],
    "/vantrel.facade.speech.VoiceRealtimeEndpointService/ReportVoiceRealtimeEndpoint": [{"live": "webrtcOfferer"}],
    "/vantrel.facade.speech.AudioRouterDeviceService/ReportRemoteAudioRouterTopology": [{"live": "webrtcOfferer"}],
    "/vantrel.facade.speech.AudioRouterDeviceService/WatchAudioRouterDeviceEvents": [{"live": "webrtcOfferer"}],
    "/vantrel.facade.speech.AudioRouterDeviceService/UpdateAudioRouterDeviceSettings": [{"live": "webrtcOfferer"}]
  }})";

// The policy loader of the speech routing wrapper on this harness's connector.
class PolicyReader final {
 public:
  explicit PolicyReader(core::connection::NodeAgentConnector& connector) : service_(connector) {}
  QCoro::Task<settings::SpeechRoutingPolicy> read() { return service_.getPolicy(); }

 private:
  settings::SpeechRoutingGrpcService service_;
};

}  // namespace

// Each early return leaves running_ false: no pulseaudio program, no temporary folder, no start
// within three seconds or no socket. Callers ask running() to choose between this server and the
// virtual devices.
NullSinkSoundServer::NullSinkSoundServer() {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
  if (program.isEmpty() || !dir_.isValid()) {
    return;
  }
  const QString socket = dir_.filePath(QStringLiteral("native"));
  auto env = QProcessEnvironment::systemEnvironment();
  // Both folders point into the temporary directory, which keeps the server apart from the user's
  // own PulseAudio settings and runtime socket.
  env.insert(QStringLiteral("HOME"), dir_.path());
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
  process_.setProcessEnvironment(env);
  process_.setProcessChannelMode(QProcess::MergedChannels);
  // Without the default script only the two modules named here are loaded. Staying in the
  // foreground keeps the server a child of process_, so that terminate() reaches it, and the idle
  // time of -1 stops it from quitting while no client is connected.
  process_.start(program, {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                           QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
                           QStringLiteral("-F"), QStringLiteral("/dev/null"),
                           QStringLiteral("--load=module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket),
                           QStringLiteral("--load=module-null-sink sink_name=corvane_null")});
  if (!process_.waitForStarted(3000)) {
    return;
  }
  // A started process does not yet listen, so the socket file is the sign of readiness. 100 polls
  // of 30 ms give it about three seconds.
  for (int i = 0; i < 100 && !QFile::exists(socket); ++i) {
    QThread::msleep(30);
  }
  if (!QFile::exists(socket)) {
    process_.kill();
    process_.waitForFinished(1000);
    return;
  }
  // Kept for the destructor, which puts it back. An unset variable reads as empty here and is
  // unset again later.
  previousServer_ = qgetenv("PULSE_SERVER");
  qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
  running_ = true;
}

NullSinkSoundServer::~NullSinkSoundServer() {
  // The environment was changed only if running_ was set, so a server that never came up leaves
  // the variable alone.
  if (running_) {
    if (previousServer_.isEmpty()) {
      qunsetenv("PULSE_SERVER");
    } else {
      qputenv("PULSE_SERVER", previousServer_);
    }
    process_.terminate();
    if (!process_.waitForFinished(2000)) {
      process_.kill();
      process_.waitForFinished(1000);
    }
  }
}

bool NullSinkSoundServer::addSink(const QString& name) {
  if (!running_) {
    return false;
  }
  // pactl inherits this process's environment, so PULSE_SERVER leads it to the private server. A
  // missing program, a timeout or a non-zero exit code all give false.
  QProcess pactl;
  pactl.start(QStringLiteral("pactl"), {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                        QStringLiteral("sink_name=%1").arg(name)});
  return pactl.waitForFinished(3000) && pactl.exitCode() == 0;
}

// If the agent does not start, the connector, platform and container stay null. Check connected()
// before using platform(), container(), controller() or state(), which dereference them.
VoiceLoopbackHarness::VoiceLoopbackHarness(VoiceLoopbackOptions options) : options_(options) {
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  QJsonObject offerer{{QStringLiteral("echo"), options.echo}};
  // An empty transcript leaves the key out altogether: with the default options the offerer gets
  // {"echo":false}.
  if (!options.transcript.isEmpty()) {
    offerer.insert(QStringLiteral("transcript"), options.transcript);
  }
  const QString scenario = QString::fromUtf8(kScenario)
                               .arg(QString::fromUtf8(QJsonDocument(offerer).toJson(QJsonDocument::Compact)));
  if (!agent_.start(scenario)) {
    return;
  }
  connector_ = std::make_unique<core::connection::NodeAgentConnector>(
      core::connection::nodeAgentFilesIn(agent_.dataDir()));
  auto initializing = connector_->initialize();
  // The connection comes up only while the loop turns. Whether it did is not decided here but by
  // hasChannel() at the end of the constructor.
  core::connection::testing::spinUntil([&] { return connector_->hasChannel(); });
  platform_ = std::make_unique<GStreamerWebRtcPlatform>(options.soundServer
                                                           ? GStreamerWebRtcPlatform::DeviceMode::soundServer
                                                           : GStreamerWebRtcPlatform::DeviceMode::virtualDevices);
  platform_->setVirtualMicrophoneWave(options.microphoneWave);
  usePlatform_ = std::make_unique<ScopedWebRtcPlatform>(*platform_);
  // The loader lambda shares ownership of the reader, so the reader lives as long as the container
  // keeps the override.
  auto reader = std::make_shared<PolicyReader>(*connector_);
  std::shared_ptr<VoiceSessionGateway> sessions = std::make_shared<VoiceSessionGrpcGateway>(*connector_);
  std::shared_ptr<VoiceDeviceGateway> devices = std::make_shared<VoiceDeviceGrpcGateway>(*connector_);
  container_ = std::make_unique<core::state::ProviderContainer>(std::vector<core::state::Override>{
      voiceSessionGatewayProvider.overrideWithValue(sessions),
      voiceDeviceGatewayProvider.overrideWithValue(devices),
      voiceSpeechPolicyLoaderProvider.overrideWithValue(VoiceSpeechPolicyLoader([reader] { return reader->read(); })),
  });
  connected_ = connector_->hasChannel();
}

VoiceLoopbackHarness::~VoiceLoopbackHarness() {
  // There is no container when the agent failed to start. Otherwise the session is closed first,
  // while the controller, the platform and the agent can still take part in it.
  if (container_) {
    close();
    container_.reset();
    // Let the endpoint's disposal and the last answers settle before the agent goes.
    core::connection::testing::spinUntil([] { return false; }, 200);
  }
  // The scoped installation refers to *platform_ and therefore goes first. The connector goes last
  // because the gateways were built on it.
  usePlatform_.reset();
  platform_.reset();
  connector_.reset();
}

VoiceSessionController& VoiceLoopbackHarness::controller() {
  return container_->read(voiceSessionProvider.notifier());
}

VoiceSessionState VoiceLoopbackHarness::state() { return container_->read(voiceSessionProvider); }

// A failed phase also ends the wait, so that a broken session does not use up the whole limit; the
// second look at the state then tells ready from failed. The result comes from the state, not from
// the start task.
bool VoiceLoopbackHarness::startAndWaitReady(int limitMs) {
  auto starting = controller().start(VoiceRealtimePurpose::asr, true, QStringLiteral("project-1"),
                                     QStringLiteral("thread-1"));
  return core::connection::testing::spinUntil(
             [&] {
               const auto s = state();
               return s.ready() || s.phase == VoiceSessionPhase::failed;
             },
             limitMs) &&
         state().ready();
}

void VoiceLoopbackHarness::close() {
  bool done = false;
  // The flag is set only after the controller's close() has finished, which gives the spin below
  // something to wait for. The coroutine gets what it needs as parameters because a lambda's
  // captures are not kept in the coroutine frame.
  auto closing = [](VoiceSessionController& c, bool& flag) -> QCoro::Task<void> {
    auto task = c.close();
    co_await task;
    flag = true;
  };
  closing(controller(), done);
  core::connection::testing::spinUntil([&] { return done; });
}

// Reads the whole journal anew on each call, from the folder above the agent's data folder. A
// journal that cannot be opened gives an empty list, the same as no matching event.
std::vector<QJsonObject> VoiceLoopbackHarness::offererEvents(const QString& event) const {
  std::vector<QJsonObject> out;
  QFile file(QDir(agent_.dataDir()).filePath(QStringLiteral("../journal.jsonl")));
  if (!file.open(QIODevice::ReadOnly)) {
    return out;
  }
  for (const auto& line : file.readAll().split('\n')) {
    // A blank or unparsable line, such as the empty piece after the last newline, becomes an empty
    // object and matches no event name that has text.
    const auto object = QJsonDocument::fromJson(line).object();
    if (object.value(QStringLiteral("event")).toString() == event) {
      out.push_back(object);
    }
  }
  return out;
}

}  // namespace features::voice::testing
