// The WebRTC offerer of the fake node agent, driven in-process through its live-method interface.
#include "scenario.h"
#include "webrtc_offerer.h"

#include "vantrel/facade/speech/voice_realtime.pb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace fake_node_agent {
namespace {

namespace pb = vantrel::facade::speech;

// Keeps what the offerer sends for the test to read. Each write to events or finished happens
// under the mutex and then wakes waitFor, so the test sees a message as soon as it is stored.
class CollectingSink final : public LiveStreamSink {
 public:
  void send(std::string message) override {
    std::lock_guard lock(mutex);
    pb::VoiceRealtimeSessionEvent event;
    event.ParseFromString(message);
    events.push_back(event);
    changed.notify_all();
  }
  void finish(grpc::Status status) override {
    std::lock_guard lock(mutex);
    finished = status;
    changed.notify_all();
  }
  [[nodiscard]] bool open() const override { return true; }

  // The condition runs with the mutex held, so it may read events and finished directly but must
  // not lock the mutex itself, which would deadlock. False means that it still did not hold after
  // ten seconds.
  template <class Condition>
  bool waitFor(Condition condition) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), [&] { return condition(); });
  }

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<pb::VoiceRealtimeSessionEvent> events;
  std::optional<grpc::Status> finished;
};

const std::string kService = "/vantrel.facade.speech.VoiceRealtimeSessionService/";

TEST(WebRtcOfferer, OffersOpusAndTricklesLoopbackCandidatesWithOneEndMarker) {
  Journal journal;
  WebRtcOfferer offerer(journal);
  std::string reply;
  ASSERT_TRUE(offerer.unary(kService + "GetVoiceRealtimeCapabilities", "", {}, &reply).ok());
  pb::GetVoiceRealtimeCapabilitiesResponse capabilities;
  capabilities.ParseFromString(reply);
  EXPECT_EQ(capabilities.capabilities().opus().clock_rate_hz(), 48000U);
  EXPECT_EQ(capabilities.capabilities().opus().channels(), 2U);

  pb::CreateVoiceRealtimeSessionRequest create;
  create.mutable_config()->set_purpose(pb::VOICE_REALTIME_PURPOSE_ASR);
  create.mutable_config()->set_thread_id("thread-1");
  ASSERT_TRUE(offerer.unary(kService + "CreateVoiceRealtimeSession", create.SerializeAsString(), {}, &reply).ok());
  pb::CreateVoiceRealtimeSessionResponse created;
  created.ParseFromString(reply);
  std::string sdp = created.local_offer().sdp();
  // Lowercased before the search, as codec names in SDP are matched without regard to case:
  // "OPUS/48000/2" would pass too.
  std::transform(sdp.begin(), sdp.end(), sdp.begin(), ::tolower);
  EXPECT_NE(sdp.find("opus/48000/2"), std::string::npos);
  EXPECT_EQ(created.local_offer().type(), pb::VOICE_REALTIME_SDP_TYPE_OFFER);
  // A raw SHA-256 digest is 32 bytes; written as hex it would be 64 characters.
  EXPECT_EQ(created.local_offer().sha256().size(), 32U);
  EXPECT_EQ(created.session().revision(), 1U);
  EXPECT_EQ(created.session().workspace().thread_id(), "thread-1");
  EXPECT_EQ(created.ice_servers_size(), 0);

  auto sink = std::make_shared<CollectingSink>();
  pb::WatchVoiceRealtimeSessionRequest watch;
  watch.set_session_id(created.session().session_id());
  watch.set_session_generation(created.session().session_generation());
  offerer.stream(kService + "WatchVoiceRealtimeSession", watch.SerializeAsString(), {}, sink);
  // The end marker is the last thing the checks below need, so waiting for it leaves no candidate
  // still on its way. ASSERT stops the test here if it does not come.
  ASSERT_TRUE(sink->waitFor([&] {
    return std::any_of(sink->events.begin(), sink->events.end(),
                       [](const auto& e) { return e.local_ice_candidate().end_of_candidates(); });
  }));
  {
    // waitFor let go of its lock when it returned, and send may still append, so the loop takes
    // the lock again.
    std::lock_guard lock(sink->mutex);
    uint64_t revision = 0;
    int ends = 0;
    for (std::size_t i = 0; i < sink->events.size(); ++i) {
      const auto& e = sink->events[i];
      // Sequences start at 1 and have no gap: the event at index 0 carries 1.
      EXPECT_EQ(e.sequence(), i + 1);
      ASSERT_TRUE(e.has_local_ice_candidate());
      // The end marker takes a revision as well: two candidates and the marker carry 1, 2 and 3.
      EXPECT_EQ(e.local_ice_candidate().candidate_revision(), ++revision);
      EXPECT_EQ(e.local_ice_candidate().ice_generation(), created.local_offer().negotiation_generation());
      if (e.local_ice_candidate().end_of_candidates()) {
        ++ends;
        EXPECT_TRUE(e.local_ice_candidate().candidate().empty());
      } else {
        EXPECT_NE(e.local_ice_candidate().candidate().find("127.0.0.1"), std::string::npos);
        EXPECT_EQ(e.local_ice_candidate().candidate().find("tcp"), std::string::npos);
      }
    }
    // The wait above showed at least one marker; this rules out a second among the events
    // collected so far.
    EXPECT_EQ(ends, 1);
  }

  // A request with a stale revision is refused in the answer.
  pb::CloseVoiceRealtimeSessionRequest close;
  close.set_session_id(created.session().session_id());
  close.set_session_generation(created.session().session_generation());
  // The session was created at revision 1, so 7 cannot match.
  close.set_expected_revision(7);
  // The call itself succeeds; the refusal is in the snapshot's error, which is why both are
  // checked.
  ASSERT_TRUE(offerer.unary(kService + "CloseVoiceRealtimeSession", close.SerializeAsString(), {}, &reply).ok());
  pb::VoiceRealtimeSessionSnapshot refused;
  refused.ParseFromString(reply);
  EXPECT_TRUE(refused.has_error());
  // Only the revision changes in the reused request. That 1 is accepted now also shows that the
  // refused close did not move the session's revision.
  close.set_expected_revision(1);
  ASSERT_TRUE(offerer.unary(kService + "CloseVoiceRealtimeSession", close.SerializeAsString(), {}, &reply).ok());
  pb::VoiceRealtimeSessionSnapshot closed;
  closed.ParseFromString(reply);
  EXPECT_FALSE(closed.has_error());
  EXPECT_EQ(closed.state(), pb::VOICE_REALTIME_SESSION_STATE_CLOSED);
  // Closing the session must also end the watch: finish fills finished, which was empty until
  // then.
  EXPECT_TRUE(sink->waitFor([&] { return sink->finished.has_value(); }));
}

// A live rule may carry options, but a response beside it makes parseScenario throw.
TEST(WebRtcOfferer, ALiveRuleStandsAlone) {
  const std::string path = kService + "CreateVoiceRealtimeSession";
  // The first raw string ends with the quote that opens the method's key and the next begins with
  // the one that closes it, so path lands between them as the JSON name.
  EXPECT_NO_THROW((void)parseScenario(R"({"methods": {")" + path + R"(": [{"live": "webrtcOfferer",
      "options": {"echo": true}}]}})", "live.json"));
  EXPECT_THROW((void)parseScenario(R"({"methods": {")" + path + R"(": [{"live": "webrtcOfferer",
      "response": {}}]}})", "both.json"), ScenarioError);
}

}  // namespace
}  // namespace fake_node_agent
