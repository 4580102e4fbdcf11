/*
 * Answers the voice session and audio router calls with a live GStreamer peer that offers one
 * audio track, and hands meeting paths to MeetingLiveOfferer. Creating a session builds the
 * pipeline, returns the offer and starts gathering; the client's answer and candidates then go
 * into webrtcbin, whose callbacks come back as session events. Received audio is measured, and the
 * first audible buffer can start a scripted turn. Callbacks reach a session through weak handles
 * and emit under its mutex, while the state's mutex guards the session map and the router data.
 */
#include "webrtc_offerer.h"

#include "webrtc_offerer_session.h"

#include "vantrel/facade/speech/audio_router.pb.h"
#include "vantrel/facade/speech/voice_realtime.pb.h"

#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>
#include <nice/nice.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace fake_node_agent {

using namespace offerer;  // NOLINT: the shared peer of both sides

namespace offerer {

// Deterministic mode writes map fields in a fixed order, so within one build equal messages give
// equal bytes.
std::string serialised(const google::protobuf::MessageLite& message) {
  std::string bytes;
  google::protobuf::io::StringOutputStream raw(&bytes);
  google::protobuf::io::CodedOutputStream out(&raw);
  out.SetSerializationDeterministic(true);
  message.SerializeToCodedStream(&out);
  // Cuts the string back to the bytes really written. The stream's destructor would do this only
  // after the return value has been formed.
  out.Trim();
  return bytes;
}

// Returns the 32 raw digest bytes, not hexadecimal text; the digests received from the client are
// compared in the same form.
std::string sha256(const std::string& text) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(text.data()), static_cast<gssize>(text.size()));
  guint8 digest[32];
  gsize length = sizeof(digest);
  // The length goes in as the buffer's capacity and comes back as the number of bytes written.
  g_checksum_get_digest(checksum, digest, &length);
  g_checksum_free(checksum);
  return std::string(reinterpret_cast<const char*>(digest), length);
}

// Called from the constructors of both offerers, so it has to bear repetition. The inner check
// covers a process that has initialised GStreamer elsewhere.
void ensureGst() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!gst_is_initialized()) {
      gst_init(nullptr, nullptr);
    }
  });
}

}  // namespace offerer

namespace {

constexpr const char* kSession = "/vantrel.facade.speech.VoiceRealtimeSessionService/";
constexpr const char* kEndpoint = "/vantrel.facade.speech.VoiceRealtimeEndpointService/";
constexpr const char* kRouter = "/vantrel.facade.speech.AudioRouterDeviceService/";
// As in the meeting service, a refusal is a code inside the reply while the gRPC status stays OK.
constexpr int kConflict = 1006;  // ERROR_CODE_CONFLICT
constexpr int kNotFound = 1005;  // ERROR_CODE_NOT_FOUND
// A share of full scale: 0.01 * 32768 is 327.68, so a sample of 328 counts as audible and one of
// 327 does not.
constexpr double kAudible = 0.01;

bool is(const std::string& path, const char* service, const char* method) {
  return path == std::string(service) + method;
}





// Expects signed 16-bit samples, which the caps in onPad() ensure. Interleaved channels need no
// care, since only the largest value counts. A buffer that cannot be mapped reads as silence.
double peakOf(GstBuffer* buffer) {
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    return 0.0;
  }
  const auto* samples = reinterpret_cast<const gint16*>(map.data);
  int peak = 0;
  for (gsize i = 0; i < map.size / 2; ++i) {
    // Widened to int before abs(), because 32768, the magnitude of the lowest sample, does not fit
    // in 16 bits. That sample gives a peak of exactly 1.0.
    peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
  }
  gst_buffer_unmap(buffer, &map);
  return peak / 32768.0;
}

using Sends = std::vector<std::pair<std::shared_ptr<LiveStreamSink>, std::string>>;

// Both callers hold the state's mutex, which keeps each watcher's messages in the order of their
// sequence numbers.
void deliver(const Sends& sends) {
  for (const auto& [sink, message] : sends) {
    sink->send(message);
  }
}

}  // namespace


// Shared data of the voice and router calls. The mutex covers the map, the counter and the router
// fields; a session's content has a mutex of its own.
struct WebRtcOfferer::State {
  explicit State(Journal& j) : journal(j) {}
  std::mutex mutex;
  Journal& journal;
  std::map<std::string, std::shared_ptr<Session>> sessions;
  int created = 0;

  // The audio router.
  speech_pb::AudioRouterDeviceSnapshotEvent router;
  // Zero means that no topology has been reported yet, so a new watcher gets no snapshot at once.
  uint64_t routerGeneration = 0;
  // Each watcher counts its own events from 1, whenever it joined.
  struct RouterWatch {
    std::shared_ptr<LiveStreamSink> sink;
    uint64_t sequence = 0;
  };
  std::vector<RouterWatch> routerWatches;

  // The state's mutex is released again on return, so callers can lock the session without holding
  // both.
  std::shared_ptr<Session> find(const std::string& id) {
    std::lock_guard lock(mutex);
    const auto it = sessions.find(id);
    return it == sessions.end() ? nullptr : it->second;
  }
};

namespace {


// Called by webrtcbin outside any gRPC call, so the session may already be closed or gone; the
// weak handle and the closed flag cover these two cases.
void onCandidate(GstElement*, guint mline, gchar* candidate, gpointer data) {
  auto session = static_cast<Handle*>(data)->session.lock();
  if (!session) {
    return;
  }
  {
    std::lock_guard lock(session->mutex);
    // Once the end marker is out, a late candidate would contradict it and is dropped.
    if (session->closed || session->endSent) {
      return;
    }
    speech_pb::VoiceRealtimeSessionEvent event;
    auto* c = event.mutable_local_ice_candidate();
    c->set_candidate(candidate);
    c->set_sdp_mid(session->mid);
    c->set_sdp_mline_index(mline);
    c->set_ice_generation(session->negotiation);
    // The end marker draws from the same counter, so the client sees one unbroken series that the
    // marker closes.
    c->set_candidate_revision(++session->candidateRevision);
    // A meeting peer sets this hook and gets the bare candidate to wrap in its own event type; the
    // voice event is then not emitted.
    if (session->candidateHook) {
      session->candidateHook(*c);
      return;
    }
    session->emit(event);
  }
}

// Notified on each change of the gathering state; only COMPLETE matters, and it becomes the end
// marker.
void onGathering(GObject* object, GParamSpec*, gpointer data) {
  GstWebRTCICEGatheringState state;
  g_object_get(object, "ice-gathering-state", &state, nullptr);
  auto session = static_cast<Handle*>(data)->session.lock();
  if (!session || state != GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE) {
    return;
  }
  {
    std::lock_guard lock(session->mutex);
    if (session->closed || session->endSent) {
      return;
    }
    // Set in the same locked step as the marker, so a second notification cannot send another one.
    session->endSent = true;
    speech_pb::VoiceRealtimeSessionEvent event;
    auto* c = event.mutable_local_ice_candidate();
    // The marker has no candidate text and no mid, only its generation and its place in the
    // series.
    c->set_end_of_candidates(true);
    c->set_ice_generation(session->negotiation);
    c->set_candidate_revision(++session->candidateRevision);
    if (session->candidateHook) {
      session->candidateHook(*c);
      return;
    }
    session->emit(event);
  }
}

// The first bytes of UTF-8 text, at most `bytes`, never ending inside a character.
std::string utf8Prefix(const std::string& text, std::size_t bytes) {
  // For "aé", three bytes long, a limit of 2 falls inside the second character and moves back to
  // 1, which leaves "a". A limit beyond the end returns the whole text.
  bytes = std::min(bytes, text.size());
  while (bytes > 0 && bytes < text.size() && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) {
    --bytes;
  }
  return text.substr(0, bytes);
}

// Fixed ids are enough, because a session plays the demo turn at most once.
constexpr const char* kDemoInputTurn = "input-turn-1";
constexpr const char* kDemoOutputTurn = "output-turn-1";
constexpr const char* kDemoVoiceRun = "voice-run-1";

// Expects the session's mutex to be held, as afterPause() does. The output turn is left out while
// the run is still thinking, since no answer exists yet.
void emitTurn(Session& session, speech_pb::VoiceAssistantTurnState state, bool withOutput) {
  speech_pb::VoiceRealtimeSessionEvent event;
  auto* turn = event.mutable_turn();
  turn->set_input_turn_id(kDemoInputTurn);
  if (withOutput) {
    turn->set_output_turn_id(kDemoOutputTurn);
  }
  turn->set_run_id(kDemoVoiceRun);
  turn->set_state(state);
  session.emit(event);
}

// The output events share these ids, so a client can follow one playback from STARTED over
// PROGRESS to COMPLETED. The same locking rule holds as for emitTurn().
void emitOutput(Session& session, speech_pb::VoiceRealtimeOutputState state, uint64_t renderedMs) {
  speech_pb::VoiceRealtimeSessionEvent event;
  auto* output = event.mutable_output();
  output->set_output_turn_id(kDemoOutputTurn);
  output->set_playback_id("playback-1");
  output->set_utterance_id("utterance-1");
  output->set_rendered_milliseconds(renderedMs);
  output->set_state(state);
  session.emit(event);
}

// One step of the demo turn after a pause, unless the session went meanwhile.
template <class Step>
bool afterPause(const std::weak_ptr<Session>& weak, int ms, Step step) {
  // Sleeps before it takes the pointer or the lock, so the session can be used, closed or freed
  // during the pause.
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  auto session = weak.lock();
  if (!session) {
    return false;
  }
  std::lock_guard lock(session->mutex);
  // A false result ends the whole chain in sendTranscript(), as each later step depends on the one
  // before.
  if (session->closed) {
    return false;
  }
  step(*session);
  return true;
}

// One input turn as a node agent reports it: the transcript, then the voice run that thinks,
// speaks its answer and completes, and the session listening again.
void sendTranscript(std::weak_ptr<Session> weak) {
  // The pauses add up: the transcript comes 300 ms after the first audible buffer, speech starts
  // at 500, progress follows at 900 and the turn completes at 1300.
  const bool heard = afterPause(weak, 300, [](Session& session) {
    const std::string text = session.options.value("transcript", std::string());
    speech_pb::VoiceRealtimeSessionEvent interim;
    interim.mutable_interim_transcript()->set_input_turn_id(kDemoInputTurn);
    // The interim text is the first half in bytes, moved back to a character boundary: ten ASCII
    // bytes show five.
    interim.mutable_interim_transcript()->set_transcript(utf8Prefix(text, text.size() / 2));
    session.emit(interim);
    speech_pb::VoiceRealtimeSessionEvent final;
    final.mutable_final_transcript()->set_input_turn_id(kDemoInputTurn);
    final.mutable_final_transcript()->set_transcript(text);
    session.emit(final);
    // The ids and the assistant state are in place before advance(), so the snapshot never shows
    // PROCESSING without the turn it belongs to.
    session.snapshot.set_active_input_turn_id(kDemoInputTurn);
    session.snapshot.set_run_id(kDemoVoiceRun);
    session.snapshot.set_assistant_turn_state(speech_pb::VOICE_ASSISTANT_TURN_STATE_THINKING);
    session.advance(speech_pb::VOICE_REALTIME_SESSION_STATE_PROCESSING);
    emitTurn(session, speech_pb::VOICE_ASSISTANT_TURN_STATE_THINKING, false);
  });
  // The && skips this and the following steps, with their pauses, once the session has gone.
  const bool speaking = heard && afterPause(weak, 200, [](Session& session) {
    session.snapshot.set_active_output_turn_id(kDemoOutputTurn);
    session.snapshot.set_assistant_turn_state(speech_pb::VOICE_ASSISTANT_TURN_STATE_SPEAKING);
    session.advance(speech_pb::VOICE_REALTIME_SESSION_STATE_SPEAKING);
    emitTurn(session, speech_pb::VOICE_ASSISTANT_TURN_STATE_SPEAKING, true);
    emitOutput(session, speech_pb::VOICE_REALTIME_OUTPUT_STATE_STARTED, 0);
  });
  const bool rendering = speaking && afterPause(weak, 400, [](Session& session) {
    emitOutput(session, speech_pb::VOICE_REALTIME_OUTPUT_STATE_PROGRESS, 400);
  });
  (void)(rendering && afterPause(weak, 400, [](Session& session) {
    // The turn is reported complete while the snapshot still holds its ids; they are cleared only
    // afterwards, just before the session listens again.
    emitTurn(session, speech_pb::VOICE_ASSISTANT_TURN_STATE_COMPLETED, true);
    emitOutput(session, speech_pb::VOICE_REALTIME_OUTPUT_STATE_COMPLETED, 800);
    session.snapshot.clear_active_input_turn_id();
    session.snapshot.clear_active_output_turn_id();
    session.snapshot.set_assistant_turn_state(speech_pb::VOICE_ASSISTANT_TURN_STATE_IDLE);
    session.advance(speech_pb::VOICE_REALTIME_SESSION_STATE_LISTENING);
  }));
}

// Runs for each decoded buffer on the pipeline's own thread and has to return quickly. It passes
// the buffer on in every case, so measuring never disturbs the echo.
GstPadProbeReturn onReceived(GstPad*, GstPadProbeInfo* info, gpointer data) {
  auto session = static_cast<Handle*>(data)->session.lock();
  if (!session) {
    return GST_PAD_PROBE_OK;
  }
  const double peak = peakOf(GST_PAD_PROBE_INFO_BUFFER(info));
  session->receivedBuffers.fetch_add(1);
  if (peak > kAudible) {
    session->audibleBuffers.fetch_add(1);
    // exchange() returns the old value, so only the first audible buffer of a session gets in
    // here: one journal entry and at most one demo turn.
    if (!session->audioJournaled.exchange(true)) {
      session->journal->append({{"event", "webrtc_audio_received"}, {"sessionId", session->id}, {"peak", peak}});
      if (session->options.contains("transcript")) {
        // A separate thread, because the steps sleep for more than a second in all and would hold
        // up the audio. It has only a weak pointer, so the session can end without waiting for it.
        std::thread(sendTranscript, std::weak_ptr<Session>(session)).detach();
      }
    }
  }
  return GST_PAD_PROBE_OK;
}

void onPad(GstElement* webrtc, GstPad* pad, gpointer data) {
  // webrtcbin also announces its sink pads, which carry the audio we send; only a source pad
  // brings audio from the client.
  if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) {
    return;
  }
  auto session = static_cast<Handle*>(data)->session.lock();
  if (!session) {
    return;
  }
  const bool echo = session->options.value("echo", false);
  // Returns a new reference, given back at the end of the function.
  GstElement* pipeline = GST_ELEMENT(gst_element_get_parent(webrtc));
  // TRUE exposes the unlinked ends as the bin's own pads: "sink" in both forms, and with echo also
  // a source. Each tee branch has a queue and so a thread of its own, which keeps one branch from
  // blocking the other. The fixed sample format is what peakOf() relies on.
  GstElement* decode = gst_parse_bin_from_description(
      echo ? "rtpopusdepay ! opusdec ! audioconvert ! audioresample ! audio/x-raw,format=S16LE,rate=48000 ! "
             "tee name=split ! queue ! fakesink name=heard sync=false split. ! queue"
           : "rtpopusdepay ! opusdec ! audioconvert ! audioresample ! audio/x-raw,format=S16LE,rate=48000 ! "
             "fakesink name=heard sync=false",
      TRUE, nullptr);
  gst_bin_add(GST_BIN(pipeline), decode);
  GstElement* heard = gst_bin_get_by_name(GST_BIN(decode), "heard");
  GstPad* heardPad = gst_element_get_static_pad(heard, "sink");
  // The probe owns its handle; the callback given below deletes it when the probe goes.
  gst_pad_add_probe(heardPad, GST_PAD_PROBE_TYPE_BUFFER, onReceived, new Handle{session},
                    +[](gpointer d) { delete static_cast<Handle*>(d); });
  gst_object_unref(heardPad);
  gst_object_unref(heard);
  if (echo) {
    // The mixer exists only in a pipeline that startOffer() built with the same echo option.
    // Linking asks it for a further input beside the silent source.
    GstElement* mix = gst_bin_get_by_name(GST_BIN(pipeline), "mix");
    gst_element_link(decode, mix);
    gst_object_unref(mix);
  }
  // The pipeline is already playing, but a newly added bin is not. Without this step it would
  // refuse the audio.
  gst_element_sync_state_with_parent(decode);
  GstPad* sink = gst_element_get_static_pad(decode, "sink");
  // Linked last, when the bin is ready to take buffers.
  gst_pad_link(pad, sink);
  gst_object_unref(sink);
  gst_object_unref(pipeline);
}

void onConnection(GObject* object, GParamSpec*, gpointer data) {
  GstWebRTCPeerConnectionState state;
  g_object_get(object, "connection-state", &state, nullptr);
  auto session = static_cast<Handle*>(data)->session.lock();
  if (!session || state != GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED) {
    return;
  }
  session->journal->append({{"event", "webrtc_connected"}, {"sessionId", session->id}});
  // Called without the session's mutex, unlike candidateHook.
  if (session->connectedHook) {
    session->connectedHook();
  }
}

void restrictToLoopback(GstElement* webrtc) {
  GObject* ice = nullptr;
  g_object_get(webrtc, "ice-agent", &ice, nullptr);
  if (ice == nullptr) {
    return;
  }
  // With TCP off only UDP candidates remain.
  g_object_set(ice, "ice-tcp", FALSE, nullptr);
  NiceAgent* agent = nullptr;
  g_object_get(ice, "agent", &agent, nullptr);
  if (agent != nullptr) {
    NiceAddress address;
    nice_address_init(&address);
    nice_address_set_from_string(&address, "127.0.0.1");
    nice_agent_add_local_address(agent, &address);
    // g_object_get() returned a reference of its own, as it did for the ICE object.
    g_object_unref(agent);
  }
  g_object_unref(ice);
}

// The error is put on a copy, so a refused call leaves no trace in the session's snapshot.
speech_pb::VoiceRealtimeSessionSnapshot refused(const speech_pb::VoiceRealtimeSessionSnapshot& current, int code, const char* why) {
  speech_pb::VoiceRealtimeSessionSnapshot out = current;
  out.mutable_error()->set_code(static_cast<vantrel::client::common::ErrorCode>(code));
  out.mutable_error()->set_message(why);
  return out;
}

}  // namespace

namespace offerer {

// Builds and starts the pipeline and fills in the session's elements, offer and mid. It returns
// nothing on success and a status on failure, and sdpOut is written only on success. The caller
// still has to set the offer as local description, which starts gathering, and then free it. The
// voice and the meeting side both begin here.
std::optional<grpc::Status> startOffer(const std::shared_ptr<Session>& session, const nlohmann::json& options,
                                       std::string* sdpOut) {
  const bool echo = options.value("echo", false);
  // The mixer needs an input from the start, before the client's audio arrives, and the silent
  // live source provides it; its latency is in nanoseconds, so 20 ms. Without echo the client
  // hears a 660 Hz tone.
  const std::string source = echo ? "audiotestsrc is-live=true wave=silence ! audiomixer name=mix latency=20000000 ! "
                                  : "audiotestsrc is-live=true wave=sine freq=660 volume=0.25 ! ";
  const std::string description =
      source +
      "audioconvert ! audioresample ! audio/x-raw,rate=48000,channels=2 ! opusenc ! rtpopuspay pt=111 ! "
      "application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000,encoding-params=(string)2 ! "
      "webrtcbin name=webrtc bundle-policy=max-bundle latency=60";
  GError* error = nullptr;
  session->pipeline = gst_parse_launch(description.c_str(), &error);
  // gst_parse_launch() can return a pipeline and an error together when it could recover from part
  // of the description; that counts as a failure here too.
  if (session->pipeline == nullptr || error != nullptr) {
    if (error != nullptr) {
      g_error_free(error);
    }
    return grpc::Status(grpc::INTERNAL, "fake node agent: the offerer's pipeline does not build");
  }
  session->webrtc = gst_bin_get_by_name(GST_BIN(session->pipeline), "webrtc");
  restrictToLoopback(session->webrtc);
  // Each connection gets a handle of its own, and drop deletes it when the handler is
  // disconnected. A shared one would be deleted several times.
  const auto handle = [&] { return new Handle{session}; };
  const auto drop = +[](gpointer d, GClosure*) { delete static_cast<Handle*>(d); };
  g_signal_connect_data(session->webrtc, "on-ice-candidate", G_CALLBACK(onCandidate), handle(), drop, GConnectFlags(0));
  g_signal_connect_data(session->webrtc, "notify::ice-gathering-state", G_CALLBACK(onGathering), handle(), drop,
                        GConnectFlags(0));
  g_signal_connect_data(session->webrtc, "notify::connection-state", G_CALLBACK(onConnection), handle(), drop,
                        GConnectFlags(0));
  g_signal_connect_data(session->webrtc, "pad-added", G_CALLBACK(onPad), handle(), drop, GConnectFlags(0));
  // Started only after the handlers are connected, so none of the signals they wait for can be
  // missed.
  gst_element_set_state(session->pipeline, GST_STATE_PLAYING);

  GstWebRTCSessionDescription* offer = nullptr;
  const bool offered = waitPromise(session->webrtc, "create-offer", nullptr, [&](const GstStructure* r) {
    // Hands out a copy of the description, which stays valid after the promise's reply is gone and
    // belongs to the session.
    gst_structure_get(r, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &offer, nullptr);
  });
  if (!offered || offer == nullptr) {
    return grpc::Status(grpc::INTERNAL, "fake node agent: no offer");
  }
  session->offer = offer;
  gchar* text = gst_sdp_message_as_text(offer->sdp);
  *sdpOut = text;
  g_free(text);
  {
    GArray* transceivers = nullptr;
    // The pipeline has a single audio stream, so the first transceiver is the one whose mid is
    // wanted.
    g_signal_emit_by_name(session->webrtc, "get-transceivers", &transceivers);
    if (transceivers != nullptr && transceivers->len > 0) {
      gchar* mid = nullptr;
      g_object_get(g_array_index(transceivers, GstWebRTCRTPTransceiver*, 0), "mid", &mid, nullptr);
      // A std::string must not be built from a null pointer, so a transceiver without a mid gives
      // an empty one.
      session->mid = mid != nullptr ? mid : "";
      g_free(mid);
    }
    if (transceivers != nullptr) {
      g_array_unref(transceivers);
    }
  }
  return std::nullopt;
}

}  // namespace offerer

WebRtcOfferer::WebRtcOfferer(Journal& journal)
    : state_(std::make_shared<State>(journal)), meetings_(std::make_shared<MeetingLiveOfferer>(journal)) {
  ensureGst();
}

WebRtcOfferer::~WebRtcOfferer() {
  std::map<std::string, std::shared_ptr<Session>> sessions;
  {
    std::lock_guard lock(state_->mutex);
    // The sessions are let go when the local map ends, after the lock is released.
    sessions.swap(state_->sessions);
  }
}

// Capabilities, creation and the router calls are answered and returned in place. The calls on an
// existing session go through common steps: parse, find, compare the revision, act on the request
// that carries content, then advance once and reply with the snapshot.
grpc::Status WebRtcOfferer::unary(const std::string& path, const std::string& request, const nlohmann::json& given,
                                  std::string* reply) {
  if (MeetingLiveOfferer::handles(path)) {
    return std::static_pointer_cast<MeetingLiveOfferer>(meetings_)->unary(path, request, given, reply);
  }
  auto& s = *state_;
  const nlohmann::json options = given.is_object() ? given : nlohmann::json::object();
  if (is(path, kSession, "GetVoiceRealtimeCapabilities")) {
    speech_pb::GetVoiceRealtimeCapabilitiesResponse answer;
    auto* c = answer.mutable_capabilities();
    c->set_available(true);
    c->set_full_duplex(true);
    c->set_acoustic_echo_cancellation(true);
    c->set_barge_in(true);
    auto* opus = c->mutable_opus();
    // The clock rate and channel count match the caps of the pipeline in startOffer().
    opus->set_mime_type("audio/opus");
    opus->set_clock_rate_hz(48000);
    opus->set_channels(2);
    opus->set_packet_time_milliseconds(20);
    opus->set_in_band_fec(true);
    *reply = serialised(answer);
    return grpc::Status::OK;
  }
  if (is(path, kSession, "CreateVoiceRealtimeSession")) {
    speech_pb::CreateVoiceRealtimeSessionRequest create;
    create.ParseFromString(request);
    auto session = std::make_shared<Session>();
    session->journal = &s.journal;
    // Kept with the session because the callbacks read them later: "echo" in onPad(), "transcript"
    // in onReceived(), and "state" when the endpoint reports ready.
    session->options = options;
    {
      std::lock_guard lock(s.mutex);
      session->id = "voice-session-" + std::to_string(++s.created);
    }
    std::string sdp;
    if (const auto failure = startOffer(session, options, &sdp)) {
      // The session is not in the map yet, so a failed offer leaves nothing to be found or closed.
      return *failure;
    }
    {
      std::lock_guard lock(session->mutex);
      auto& snap = session->snapshot;
      snap.set_session_id(session->id);
      snap.set_session_generation(session->generation);
      snap.set_state(speech_pb::VOICE_REALTIME_SESSION_STATE_CREATED);
      snap.set_purpose(create.config().purpose());
      snap.set_revision(1);
      auto* authority = snap.mutable_authority();
      authority->set_user_id(options.value("userId", std::string("demo-user")));
      authority->set_space_id(options.value("spaceId", std::string("demo-space")));
      auto* workspace = snap.mutable_workspace();
      workspace->set_project_id(create.config().project_id());
      workspace->set_thread_id(create.config().thread_id());
      workspace->set_space_id(options.value("spaceId", std::string("demo-space")));
      workspace->set_binding_revision(1);
      auto* tracks = snap.mutable_tracks();
      // One transceiver carries the sound in both directions, so the two mids are the same.
      tracks->set_output_mid(session->mid);
      tracks->set_input_mid(session->mid);
    }
    {
      std::lock_guard lock(s.mutex);
      // Only now can other calls find the session, with its snapshot already complete.
      s.sessions[session->id] = session;
    }
    // Gathering starts with the local description; candidates collect as events until watched.
    waitPromise(session->webrtc, "set-local-description", session->offer, [](const GstStructure*) {});
    gst_webrtc_session_description_free(session->offer);
    session->offer = nullptr;
    speech_pb::CreateVoiceRealtimeSessionResponse answer;
    {
      // Locked again, because gathering has begun and its callbacks may be using the session by
      // now.
      std::lock_guard lock(session->mutex);
      *answer.mutable_session() = session->snapshot;
    }
    auto* local = answer.mutable_local_offer();
    local->set_type(speech_pb::VOICE_REALTIME_SDP_TYPE_OFFER);
    local->set_sdp(sdp);
    local->set_sha256(sha256(sdp));
    local->set_negotiation_generation(session->negotiation);
    s.journal.append({{"event", "webrtc_offer"}, {"sessionId", session->id}});
    *reply = serialised(answer);
    return grpc::Status::OK;
  }

  // Every other session call names a session and the revision it saw.
  std::string sessionId;
  uint64_t expected = 0;
  // One of these is parsed and the rest stay empty; further down their content, not the path,
  // selects the action.
  speech_pb::SetVoiceRealtimeRemoteDescriptionRequest set;
  speech_pb::AddVoiceRealtimeRemoteIceCandidateRequest add;
  speech_pb::ControlVoiceRealtimeSessionRequest control;
  speech_pb::CloseVoiceRealtimeSessionRequest close;
  speech_pb::ReportVoiceRealtimeEndpointRequest report;
  if (is(path, kSession, "SetVoiceRealtimeRemoteDescription")) {
    set.ParseFromString(request);
    sessionId = set.session_id();
    expected = set.expected_revision();
  } else if (is(path, kSession, "AddVoiceRealtimeRemoteIceCandidate")) {
    add.ParseFromString(request);
    sessionId = add.session_id();
    expected = add.expected_session_revision();
  } else if (is(path, kSession, "ControlVoiceRealtimeSession")) {
    control.ParseFromString(request);
    sessionId = control.session_id();
    expected = control.expected_revision();
  } else if (is(path, kSession, "CloseVoiceRealtimeSession")) {
    close.ParseFromString(request);
    sessionId = close.session_id();
    expected = close.expected_revision();
  } else if (is(path, kEndpoint, "ReportVoiceRealtimeEndpoint")) {
    report.ParseFromString(request);
    sessionId = report.session_id();
    expected = report.expected_revision();
  } else if (is(path, kRouter, "ReportRemoteAudioRouterTopology")) {
    speech_pb::ReportRemoteAudioRouterTopologyRequest topology;
    topology.ParseFromString(request);
    speech_pb::ReportRemoteAudioRouterTopologyResponse answer;
    std::vector<std::pair<std::shared_ptr<LiveStreamSink>, std::string>> sends;
    {
      std::lock_guard lock(s.mutex);
      // Remembered before the generation is overwritten in the next line.
      const bool first = s.routerGeneration == 0;
      s.routerGeneration = topology.device_generation();
      *s.router.mutable_devices() = topology.devices();
      // The defaults are set up once, as revision 1; a later topology replaces the devices and
      // keeps the chosen settings.
      if (!s.router.has_settings()) {
        auto* settings = s.router.mutable_settings();
        settings->set_revision(1);
        settings->mutable_input()->set_kind(speech_pb::AUDIO_ROUTER_DEVICE_KIND_INPUT);
        settings->mutable_input()->set_mode(speech_pb::AUDIO_ROUTER_SELECTION_MODE_SYSTEM_DEFAULT);
        settings->mutable_output()->set_kind(speech_pb::AUDIO_ROUTER_DEVICE_KIND_OUTPUT);
        settings->mutable_output()->set_mode(speech_pb::AUDIO_ROUTER_SELECTION_MODE_SYSTEM_DEFAULT);
      }
      for (auto& watch : s.routerWatches) {
        // A closed watcher is passed over without using up a sequence number; it is removed when
        // the next watcher joins.
        if (!watch.sink->open()) {
          continue;
        }
        speech_pb::AudioRouterDeviceEvent event;
        event.set_sequence(++watch.sequence);
        event.set_device_generation(s.routerGeneration);
        // A watcher that joined before any topology gets the full snapshot as event 1 and only the
        // changes from event 2 on. One that joined later already had its snapshot as event 1 from
        // stream(), so it gets changes right away.
        if (first || watch.sequence == 1) {
          *event.mutable_snapshot() = s.router;
        } else {
          *event.mutable_devices_changed()->mutable_devices() = s.router.devices();
          *event.mutable_devices_changed()->mutable_settings() = s.router.settings();
        }
        sends.emplace_back(watch.sink, serialised(event));
      }
      answer.set_device_generation(s.routerGeneration);
      *answer.mutable_snapshot() = s.router;
      deliver(sends);  // under the lock: in sequence order
    }
    *reply = serialised(answer);
    return grpc::Status::OK;
  } else if (is(path, kRouter, "UpdateAudioRouterDeviceSettings")) {
    speech_pb::UpdateAudioRouterDeviceSettingsRequest update;
    update.ParseFromString(request);
    speech_pb::GetAudioRouterDeviceSettingsResponse answer;
    std::lock_guard lock(s.mutex);
    // Before any settings exist the revision reads as 0, so an expected 0 is accepted and creates
    // revision 1; the defaults above are then not applied any more.
    if (update.expected_revision() != s.router.settings().revision()) {
      answer.mutable_error()->set_code(static_cast<vantrel::client::common::ErrorCode>(kConflict));
    } else {
      auto* settings = s.router.mutable_settings();
      settings->set_revision(settings->revision() + 1);
      *settings->mutable_input() = update.input();
      *settings->mutable_output() = update.output();
      *answer.mutable_settings() = *settings;
    }
    *reply = serialised(answer);
    return grpc::Status::OK;
  } else {
    return grpc::Status(grpc::UNIMPLEMENTED, "fake node agent: the offerer does not answer " + path);
  }

  const auto session = s.find(sessionId);
  if (!session) {
    speech_pb::VoiceRealtimeSessionSnapshot missing;
    missing.mutable_error()->set_code(static_cast<vantrel::client::common::ErrorCode>(kNotFound));
    *reply = serialised(missing);
    return grpc::Status::OK;
  }
  speech_pb::VoiceRealtimeSessionSnapshot current;
  {
    std::lock_guard lock(session->mutex);
    current = session->snapshot;
  }
  // Stricter than the meeting service, which lets older revisions pass: here, at revision 5, both
  // 4 and 6 are refused.
  if (session->closed || expected != current.revision()) {
    *reply = serialised(refused(current, kConflict, "stale revision"));
    return grpc::Status::OK;
  }

  // Stays empty for calls that name no new state, such as a candidate, a failure report or a
  // control request; these still go through advance() below.
  std::optional<speech_pb::VoiceRealtimeSessionState> next;
  if (set.has_remote_description()) {
    const auto& answer = set.remote_description();
    // The digest covers the exact SDP text, so even a changed line ending is refused before the
    // peer sees it.
    if (answer.type() != speech_pb::VOICE_REALTIME_SDP_TYPE_ANSWER || answer.sha256() != sha256(answer.sdp()) ||
        answer.negotiation_generation() != session->negotiation) {
      *reply = serialised(refused(current, 1000, "the answer does not match its digest or negotiation"));
      return grpc::Status::OK;
    }
    GstSDPMessage* message = nullptr;
    gst_sdp_message_new(&message);
    gst_sdp_message_parse_buffer(reinterpret_cast<const guint8*>(answer.sdp().data()), answer.sdp().size(), message);
    GstWebRTCSessionDescription* description = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, message);
    // Waits without the session's mutex, because the peer's callbacks take that mutex while the
    // answer is being applied.
    const bool ok = waitPromise(session->webrtc, "set-remote-description", description, [](const GstStructure*) {});
    gst_webrtc_session_description_free(description);
    if (!ok) {
      *reply = serialised(refused(current, 1000, "the answer was not accepted"));
      return grpc::Status::OK;
    }
    next = speech_pb::VOICE_REALTIME_SESSION_STATE_NEGOTIATING;
  } else if (add.has_candidate()) {
    const auto& c = add.candidate();
    // After candidate 2 only 3 is accepted; a repeat or a gap is refused without moving the count.
    if (c.ice_generation() != session->negotiation || c.candidate_revision() != session->remoteCandidateRevision + 1) {
      *reply = serialised(refused(current, 1000, "candidate out of order"));
      return grpc::Status::OK;
    }
    session->remoteCandidateRevision = c.candidate_revision();
    // The end marker and an empty candidate count in the series but are not given to webrtcbin.
    if (!c.end_of_candidates() && !c.candidate().empty()) {
      g_signal_emit_by_name(session->webrtc, "add-ice-candidate", c.sdp_mline_index(), c.candidate().c_str());
    }
  } else if (report.has_ready()) {
    const auto& ready = report.ready();
    s.journal.append({{"event", "webrtc_endpoint_ready"},
                      {"sessionId", sessionId},
                      {"topologyGeneration", ready.topology_generation()},
                      {"captureTrackId", ready.tracks().capture_track_id()},
                      {"captureMid", ready.tracks().capture_mid()},
                      {"outputTrackId", ready.tracks().output_track_id()},
                      {"devices", ready.devices_size()}});
    speech_pb::VoiceRealtimeSessionState state = speech_pb::VOICE_REALTIME_SESSION_STATE_LISTENING;
    // An unknown name leaves the variable as it was, so a mistyped option falls back to LISTENING.
    speech_pb::VoiceRealtimeSessionState_Parse(session->options.value("state", std::string("VOICE_REALTIME_SESSION_STATE_LISTENING")),
                                        &state);
    next = state;
  } else if (report.has_failure()) {
    s.journal.append({{"event", "webrtc_endpoint_failed"}, {"sessionId", sessionId}, {"reason", report.failure().reason()}});
  } else if (close.session_id() == sessionId && !close.session_id().empty()) {
    next = speech_pb::VOICE_REALTIME_SESSION_STATE_CLOSED;
  }

  std::vector<std::shared_ptr<LiveStreamSink>> ended;
  speech_pb::VoiceRealtimeSessionSnapshot answer;
  {
    std::lock_guard lock(session->mutex);
    session->advance(next);
    answer = session->snapshot;
    if (next == speech_pb::VOICE_REALTIME_SESSION_STATE_CLOSED) {
      // Set under the same lock as the final snapshot, so candidates and demo steps that come
      // later find the session closed and emit nothing.
      session->closed = true;
      ended.swap(session->watchers);
    }
  }
  if (next == speech_pb::VOICE_REALTIME_SESSION_STATE_CLOSED) {
    // The watchers were swapped out under the lock and are finished outside it, so a sink's
    // finish() never runs with the session locked.
    for (const auto& sink : ended) {
      sink->finish(grpc::Status::OK);
    }
    s.journal.append({{"event", "webrtc_session_closed"},
                      {"sessionId", sessionId},
                      {"receivedBuffers", session->receivedBuffers.load()},
                      {"audibleBuffers", session->audibleBuffers.load()}});
    std::lock_guard lock(s.mutex);
    // Later calls get the not-found code; the local pointer keeps the session alive until this one
    // returns.
    s.sessions.erase(sessionId);
  }
  *reply = serialised(answer);
  return grpc::Status::OK;
}

void WebRtcOfferer::stream(const std::string& path, const std::string& request, const nlohmann::json&,
                           std::shared_ptr<LiveStreamSink> sink) {
  if (MeetingLiveOfferer::handles(path)) {
    std::static_pointer_cast<MeetingLiveOfferer>(meetings_)->stream(path, request, std::move(sink));
    return;
  }
  auto& s = *state_;
  if (is(path, kSession, "WatchVoiceRealtimeSession")) {
    speech_pb::WatchVoiceRealtimeSessionRequest watch;
    watch.ParseFromString(request);
    const auto session = s.find(watch.session_id());
    // A wrong generation is answered like an unknown session, so a client cannot watch a different
    // incarnation than the one it was given.
    if (!session || watch.session_generation() != session->generation) {
      sink->finish(grpc::Status(grpc::NOT_FOUND, "fake node agent: no such session"));
      return;
    }
    {
      // The lock spans the replay and the registration, so no new event can slip in between and be
      // missed or arrive out of order.
      std::lock_guard lock(session->mutex);
      for (const auto& event : session->events) {
        // With after_sequence 2 and four events kept, the watcher gets 3 and 4. This is also how
        // candidates gathered before the first watch reach the client.
        if (event.sequence() > watch.after_sequence()) {
          sink->send(serialised(event));
        }
      }
      session->watchers.push_back(sink);
    }
    return;
  }
  if (is(path, kRouter, "WatchAudioRouterDeviceEvents")) {
    Sends sends;
    {
      std::lock_guard lock(s.mutex);
      State::RouterWatch entry{sink, 0};
      // Without a topology there is nothing to show yet; the watcher then gets its first snapshot
      // from the next topology report.
      if (s.routerGeneration > 0) {
        speech_pb::AudioRouterDeviceEvent event;
        event.set_sequence(++entry.sequence);
        event.set_device_generation(s.routerGeneration);
        *event.mutable_snapshot() = s.router;
        sends.emplace_back(sink, serialised(event));
      }
      // The only place where closed watchers are removed, so the list is tidied each time a new
      // one joins.
      std::erase_if(s.routerWatches, [](const auto& w) { return !w.sink->open(); });
      // Stored after the snapshot was numbered, so the copy in the list continues with 2.
      s.routerWatches.push_back(entry);
      // Still under the lock, otherwise a topology report could send event 2 before this event 1.
      deliver(sends);
    }
    return;
  }
  sink->finish(grpc::Status(grpc::UNIMPLEMENTED, "fake node agent: the offerer does not stream " + path));
}

}  // namespace fake_node_agent
