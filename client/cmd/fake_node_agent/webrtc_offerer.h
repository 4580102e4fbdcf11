#pragma once

// The node agent's side of realtime voice sessions, for tests and the demo: a GStreamer webrtcbin
// that offers opus/48000/2, trickles its loopback host candidates with revisions and one end
// marker, takes the client's answer and candidates, sends a tone (or echoes what it hears) and
// journals whether the client's audio arrives and is not silence. It also plays the audio router,
// accepting every topology the client reports. No STUN or TURN.
//
// It serves the meeting live service the same way (webrtc_offerer_session.h).
//
// Scenario rules name it per method: {"live": "webrtcOfferer", "options": {...}}. Options of the
// creating rule: "echo" (bool, send back what arrives), "transcript" (text: once audio arrives, an
// interim and a final transcript of one input turn), "state" (the session state once the endpoint
// is ready, default "VOICE_REALTIME_SESSION_STATE_LISTENING").

#include "generic_service.h"
#include "journal.h"

#include <memory>

namespace fake_node_agent {

class WebRtcOfferer final : public LiveMethods {
 public:
  static constexpr const char* kName = "webrtcOfferer";

  explicit WebRtcOfferer(Journal& journal);
  ~WebRtcOfferer() override;

  grpc::Status unary(const std::string& path, const std::string& request, const nlohmann::json& options,
                     std::string* reply) override;
  void stream(const std::string& path, const std::string& request, const nlohmann::json& options,
              std::shared_ptr<LiveStreamSink> sink) override;

  struct State;

 private:
  std::shared_ptr<State> state_;
  // The meeting live service, on the same kind of peer.
  std::shared_ptr<void> meetings_;
};

}  // namespace fake_node_agent
