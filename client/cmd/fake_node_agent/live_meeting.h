#pragma once

// The node agent's meetings as the demo and the tests meet them: meetings with their speakers and
// utterances kept for as long as the process runs, a summary streamed in pieces and stored, exports
// written into the folder the client names (never over a file that is there: "name (2).md"), and
// the refinement after a recording, which walks its stages over a few seconds and marks the
// transcript refined. The offerer's live sessions write their utterances into the same store.
//
// Scenario rules name it per method: {"live": "meeting", "options": {...}}. Options (the first
// request whose rule carries "seed" fills the store once; the demo seeds on its first listing):
//   "seed"            [{"meeting": <Meeting>, "utterances": [<Utterance>...]}] in the protocol's JSON
//   "summaryDelayMs"  time between the pieces of a summary (default 120)
//   "stageDelayMs"    time between the refinement's steps (default 700)
//   "capabilities"    the GetMeetingCapabilities answer (default: everything available)
//   "failSummaryWhen" a meeting title containing this fails its summary after the first piece

#include "generic_service.h"
#include "timer_queue.h"

#include "vantrel/facade/meeting/meeting_common.pb.h"

#include <memory>
#include <string>
#include <vector>

namespace fake_node_agent {

// What a live session tells the store.
class MeetingStore {
 public:
  virtual ~MeetingStore() = default;
  // A final utterance of the meeting (stored by its id, so that a revision replaces it).
  virtual void storeUtterance(const vantrel::facade::meeting::Utterance& utterance) = 0;
  virtual void setStatus(const std::string& meetingId, vantrel::facade::meeting::MeetingStatus status,
                         long long durationMs) = 0;
  // The speaker of the given name in the meeting, made when missing.
  virtual vantrel::facade::meeting::Speaker speakerNamed(const std::string& meetingId, const std::string& name) = 0;
  // The next sequence number of the meeting's transcript.
  virtual int nextSequence(const std::string& meetingId) = 0;
};

// The one store of the process (empty until a rule seeds it).
[[nodiscard]] MeetingStore& meetingStore();

// A free file name in dir for stem.ext: the name itself, else "stem (2).ext", "stem (3).ext", ...
[[nodiscard]] std::string freeExportPath(const std::string& dir, const std::string& stem, const std::string& ext);

class LiveMeeting final : public LiveMethods {
 public:
  static constexpr const char* kName = "meeting";

  explicit LiveMeeting(TimerQueue& timers);

  grpc::Status unary(const std::string& path, const std::string& request, const nlohmann::json& options,
                     std::string* reply) override;
  void stream(const std::string& path, const std::string& request, const nlohmann::json& options,
              std::shared_ptr<LiveStreamSink> sink) override;

 private:
  TimerQueue& timers_;
};

}  // namespace fake_node_agent
