#pragma once

// What the voice and the meeting sides of the offerer share: one offering peer (the webrtcbin
// pipeline with its candidates and the audio it hears) and the small helpers around it.

#include "generic_service.h"
#include "journal.h"

#include "vantrel/facade/speech/voice_realtime.pb.h"

#include <gst/gst.h>
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fake_node_agent::offerer {

namespace speech_pb = vantrel::facade::speech;

[[nodiscard]] std::string serialised(const google::protobuf::MessageLite& message);
[[nodiscard]] std::string sha256(const std::string& text);
void ensureGst();

// Waits for a webrtcbin promise; the reply structure is handed to `read` while it is valid.
template <class F>
inline bool waitPromise(GstElement* webrtc, const char* action, GstWebRTCSessionDescription* description, F read) {
  GstPromise* promise = gst_promise_new();
  g_signal_emit_by_name(webrtc, action, description, promise);
  const GstPromiseResult result = gst_promise_wait(promise);
  bool ok = result == GST_PROMISE_RESULT_REPLIED;
  if (ok) {
    const GstStructure* reply = gst_promise_get_reply(promise);
    ok = !(reply != nullptr && gst_structure_has_field(reply, "error"));
    if (ok) {
      read(reply);
    }
  }
  gst_promise_unref(promise);
  return ok;
}


struct Session {
  std::mutex mutex;
  std::string id;
  std::string generation = "1";
  std::string negotiation = "negotiation-1";
  std::string mid;
  nlohmann::json options;
  speech_pb::VoiceRealtimeSessionSnapshot snapshot;
  std::vector<speech_pb::VoiceRealtimeSessionEvent> events;
  std::vector<std::shared_ptr<LiveStreamSink>> watchers;
  uint64_t candidateRevision = 0;
  uint64_t remoteCandidateRevision = 0;
  bool endSent = false;
  bool closed = false;
  bool transcriptSent = false;
  std::atomic<long long> receivedBuffers{0};
  std::atomic<long long> audibleBuffers{0};
  std::atomic<bool> audioJournaled{false};
  GstElement* pipeline = nullptr;
  GstElement* webrtc = nullptr;
  Journal* journal = nullptr;
  // A meeting's live session takes the candidates (called with the mutex held) and the
  // connection itself; a voice session turns them into its own events.
  std::function<void(const speech_pb::VoiceRealtimeIceCandidate&)> candidateHook;
  std::function<void()> connectedHook;
  GstWebRTCSessionDescription* offer = nullptr;  // until the local description is set

  ~Session() {
    if (offer != nullptr) {
      gst_webrtc_session_description_free(offer);
    }
    if (pipeline != nullptr) {
      gst_element_set_state(pipeline, GST_STATE_NULL);
      if (webrtc != nullptr) {
        gst_object_unref(webrtc);
      }
      gst_object_unref(pipeline);
    }
  }

  // With the mutex held: the next event, sent to the watchers at once. Sending only queues, and
  // under the mutex the watchers get the events in the order of their sequences.
  void emit(speech_pb::VoiceRealtimeSessionEvent event) {
    event.set_sequence(events.size() + 1);
    events.push_back(event);
    const std::string bytes = serialised(event);
    for (const auto& sink : watchers) {
      sink->send(bytes);
    }
  }
  void advance(std::optional<speech_pb::VoiceRealtimeSessionState> state = std::nullopt) {
    snapshot.set_revision(snapshot.revision() + 1);
    if (state) {
      snapshot.set_state(*state);
    }
    speech_pb::VoiceRealtimeSessionEvent event;
    *event.mutable_snapshot() = snapshot;
    emit(event);
  }
};


struct Handle {
  std::weak_ptr<Session> session;
};

// Builds the offering pipeline of a session (a tone, or the echo of what arrives, into webrtcbin)
// and its offer; the caller sets the local description once the session is registered.
std::optional<grpc::Status> startOffer(const std::shared_ptr<Session>& session, const nlohmann::json& options,
                                       std::string* sdpOut);

// The meeting live service on the same peer: the node agent offers, the client answers,
// candidates go both ways with revisions, and once the peer is connected (or at once, with the
// option "readyWithoutMedia") the session is READY. START plays the scripted transcript of the
// option "transcript" ([{"speaker", "text", "delayMs"}]) as interim and final subtitles that the
// meeting store keeps; FINISH completes the session.
class MeetingLiveOfferer {
 public:
  explicit MeetingLiveOfferer(Journal& journal);
  ~MeetingLiveOfferer();
  [[nodiscard]] static bool handles(const std::string& path);
  grpc::Status unary(const std::string& path, const std::string& request, const nlohmann::json& options,
                     std::string* reply);
  void stream(const std::string& path, const std::string& request, std::shared_ptr<LiveStreamSink> sink);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace fake_node_agent::offerer
