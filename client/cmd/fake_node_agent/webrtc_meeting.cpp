// The meeting live service of the offerer: one offering peer per session, the session record with
// its revisions, the ordered watch events, and the scripted transcript that a started recording
// plays into subtitles and the meeting store.

#include "live_meeting.h"
#include "live_translation.h"
#include "timer_queue.h"
#include "webrtc_offerer_session.h"

#include "vantrel/facade/meeting/meeting_live.pb.h"

#include <gst/sdp/sdp.h>

#include <chrono>
#include <map>

namespace fake_node_agent::offerer {

namespace {

namespace mlpb = vantrel::facade::meeting;
// The trailing slash lets liveIs() append a method name directly, and keeps handles() from
// matching a service whose name merely begins the same way.
constexpr const char* kMeetingLive = "/vantrel.facade.meeting.MeetingLiveService/";
// Both codes travel in the reply's error field; the gRPC status stays OK for them.
constexpr int kLiveConflict = 1006;
constexpr int kLiveNotFound = 1005;

bool liveIs(const std::string& path, const char* method) { return path == std::string(kMeetingLive) + method; }

// Steady time, so a change of the wall clock cannot bend a recording's length. A value means
// something only as the difference from another one.
long long steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Pieces of a UTF-8 text ending at character boundaries: the interim subtitles of one line.
std::vector<std::string> interimPrefixes(const std::string& text, int parts) {
  // With 3 parts a text of 10 ASCII bytes gives cuts at 3 and 6, so two pieces; the whole text is
  // never among them. A single three-byte character gives no piece at all, because both cuts move
  // back to 0.
  std::vector<std::string> out;
  for (int k = 1; k < parts; ++k) {
    std::size_t n = text.size() * static_cast<std::size_t>(k) / static_cast<std::size_t>(parts);
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    // A cut that moved back to zero, or onto the previous cut, is dropped, so each piece is longer
    // than the one before.
    if (n > 0 && (out.empty() || out.back().size() < n)) out.push_back(text.substr(0, n));
  }
  return out;
}

}  // namespace

// One meeting session, shared by the request calls, the peer's hooks and the timer thread, with
// the mutex to keep them apart. The helper methods take no lock themselves: their callers hold the
// mutex, and as it is not recursive, calling playLine() while holding it would deadlock.
struct LiveMeetingSession {
  std::mutex mutex;
  std::shared_ptr<Session> peer;
  mlpb::MeetingLiveSessionSnapshot snapshot;
  mlpb::MeetingLiveConfig config;
  nlohmann::json options;
  // Kept for the life of the session, so that a watcher who joins late can replay them. The event
  // at index i has sequence i + 1.
  std::vector<mlpb::MeetingLiveEvent> events;
  std::vector<std::shared_ptr<LiveStreamSink>> watchers;
  // The last remote candidate accepted; the next one must carry exactly this value plus one.
  uint64_t remoteCandidateRevision = 0;
  bool answered = false;
  bool connected = false;
  bool readySent = false;
  bool closed = false;
  // Moves on only once a line's final subtitle has been emitted, so a line cut off by a pause is
  // played again from its interim pieces after the resume.
  std::size_t scriptLine = 0;
  // The number of the current stretch of playback. Start, resume, pause and finish each raise it,
  // and a timer callback that carries an older number does nothing.
  int run = 0;
  // The length of the finished segments; the running one is counted from segmentStartMs, which is
  // 0 while nothing is recorded.
  long long recordedMs = 0;
  long long segmentStartMs = 0;

  // With the mutex held: the next event, to every watcher, in sequence order.
  void emit(mlpb::MeetingLiveEvent event) {
    // Taken before the push, so the first event gets sequence 1.
    event.set_sequence(events.size() + 1);
    events.push_back(event);
    const std::string bytes = event.SerializeAsString();
    for (const auto& sink : watchers) sink->send(bytes);
  }
  // Raises the revision for each accepted change. Without a state the current one stays; without
  // announce no event goes out, and the change shows only in the reply and in later snapshots.
  void advance(std::optional<mlpb::MeetingLiveSessionState> state, bool announce) {
    snapshot.set_revision(snapshot.revision() + 1);
    if (state) snapshot.set_state(*state);
    // Must follow the state change, because elapsedMs() counts the running segment only in the
    // RECORDING state.
    snapshot.set_recorded_duration_ms(elapsedMs());
    // Read before the snapshot's own event is emitted: after three events the snapshot says 3 and
    // travels as event 4.
    snapshot.set_last_event_sequence(events.size());
    if (announce) {
      mlpb::MeetingLiveEvent event;
      *event.mutable_snapshot() = snapshot;
      emit(event);
    }
  }
  // With 4000 ms in finished segments and a segment begun 1500 ms ago this gives 5500 while
  // recording, and 4000 in any other state.
  long long elapsedMs() const {
    return recordedMs + (snapshot.state() == mlpb::MEETING_LIVE_SESSION_STATE_RECORDING && segmentStartMs > 0
                             ? steadyMs() - segmentStartMs
                             : 0);
  }
  // Called both when the answer is applied and when the peer connects, as either can come last.
  // readySent makes the move to READY happen once, so a later call cannot throw a recording
  // session back to READY.
  void maybeReady() {
    if (readySent || !answered || closed) return;
    // The readyWithoutMedia option lets the answer alone suffice, for a client that never brings
    // up a media connection.
    if (!connected && !options.value("readyWithoutMedia", false)) return;
    readySent = true;
    advance(mlpb::MEETING_LIVE_SESSION_STATE_READY, true);
  }
};

// Held by shared pointer, also from the timer callbacks, so a line still waiting for its pause
// finds its state intact. The journal is only referenced and has to outlive it.
struct MeetingLiveOfferer::State {
  explicit State(Journal& j) : journal(j) {}
  Journal& journal;
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<LiveMeetingSession>> sessions;
  int created = 0;
  TimerQueue timers;

  // Hands out a shared pointer, so a session that is erased meanwhile stays valid for the caller,
  // who still has to take its mutex and look at closed.
  std::shared_ptr<LiveMeetingSession> find(const std::string& id) {
    std::lock_guard lock(mutex);
    const auto it = sessions.find(id);
    return it == sessions.end() ? nullptr : it->second;
  }
};

namespace {

// One line of the script after its pause: interim pieces, then the final line the store keeps.
void playLine(std::shared_ptr<MeetingLiveOfferer::State> state, std::weak_ptr<LiveMeetingSession> weak, int run) {
  // The weak pointer keeps a pending line from holding a finished session alive.
  auto session = weak.lock();
  if (!session) return;
  nlohmann::json line;
  std::string meetingId;
  {
    std::lock_guard lock(session->mutex);
    const auto script = session->options.value("transcript", nlohmann::json::array());
    // Playback ends here by itself: when the script is used up, no further timer is set.
    if (session->closed || session->run != run || session->scriptLine >= script.size()) return;
    line = script[session->scriptLine];
    meetingId = session->snapshot.meeting_id();
  }
  // A line passes two timers, this pause and the 600 ms before its final text, so with the default
  // of 1500 the lines follow each other about 2100 ms apart.
  const auto delay = std::chrono::milliseconds(line.value("delayMs", 1500));
  state->timers.schedule(delay, [state, weak, run, line, meetingId] {
    auto session = weak.lock();
    if (!session) return;
    {
      // Checked again because a pause or a finish may have come while the timer was waiting.
      std::lock_guard lock(session->mutex);
      if (session->closed || session->run != run) return;
    }
    auto& store = meetingStore();
    const auto speaker = store.speakerNamed(meetingId, line.value("speaker", std::string("Speaker")));
    const int sequence = store.nextSequence(meetingId);
    // The interim pieces and the final line are copies of this one message, so they share its id
    // and sequence and a client can replace one by the next.
    mlpb::Utterance u;
    u.set_utterance_id(meetingId + "-live-" + std::to_string(sequence));
    u.set_meeting_id(meetingId);
    u.set_sequence(sequence);
    u.set_speaker_id(speaker.speaker_id());
    u.set_speaker_name(speaker.display_name());
    u.set_speaker_color(speaker.color());
    u.set_transcript_origin(mlpb::TRANSCRIPT_ORIGIN_SHERPA_REALTIME);
    u.set_speaker_processing_status(mlpb::SPEAKER_PROCESSING_STATUS_COMPLETED);
    u.set_confidence(0.93F);
    const std::string text = line.value("text", std::string());
    const auto pieces = interimPrefixes(text, 3);
    {
      std::lock_guard lock(session->mutex);
      // The line is taken to have begun 1200 ms ago, but not before the recording: at 5000 ms it
      // starts at 3800, at 900 ms it starts at 0.
      const long long start = std::max<long long>(0, session->elapsedMs() - 1200);
      u.set_start_time_ms(start);
      // The length follows the size in bytes: 30 bytes give 200 * 11, so the line ends 2200 ms
      // after its start.
      u.set_end_time_ms(start + 200 * static_cast<long long>(text.size() / 3 + 1));
      for (const auto& piece : pieces) {
        mlpb::MeetingLiveEvent event;
        auto* subtitle = event.mutable_subtitle();
        *subtitle->mutable_utterance() = u;
        subtitle->mutable_utterance()->set_text(piece);
        subtitle->set_source_final(false);
        session->emit(event);
      }
    }
    const bool bilingual = [&] {
      std::lock_guard lock(session->mutex);
      return session->config.translation().mode() == mlpb::MEETING_TRANSLATION_MODE_BILINGUAL;
    }();
    // The final line arrives a moment after its interim pieces.
    state->timers.schedule(std::chrono::milliseconds(600), [state, weak, run, u, text, bilingual] {
      auto session = weak.lock();
      if (!session) return;
      mlpb::Utterance final = u;
      final.set_text(text);
      final.set_realtime_text(text);
      final.set_source_revision(1);
      std::string target;
      {
        std::lock_guard lock(session->mutex);
        // A line that was paused or finished within the 600 ms is given up before it reaches the
        // store.
        if (session->closed || session->run != run) return;
        target = session->config.translation().target_language();
      }
      if (bilingual) {
        final.set_target_language(target);
        // Only the first two characters of the language tag are passed on: "de-DE" becomes "de",
        // and a shorter tag stays as it is.
        final.set_translated_text(fakeTranslate(text, target.substr(0, 2)));
        final.set_translation_status(mlpb::TRANSLATION_STATUS_COMPLETED);
        // Equal to the source revision set above, which ties the translation to this very text.
        final.set_translated_source_revision(1);
        final.set_translation_revision(1);
      }
      // Stored before the final event goes out, so whoever reacts to that event by reading the
      // store finds the line there.
      meetingStore().storeUtterance(final);
      {
        std::lock_guard lock(session->mutex);
        if (session->closed || session->run != run) return;
        mlpb::MeetingLiveEvent event;
        *event.mutable_subtitle()->mutable_utterance() = final;
        event.mutable_subtitle()->set_source_final(true);
        session->emit(event);
        ++session->scriptLine;
      }
      // Called after the lock's scope has ended, since playLine() takes the same mutex.
      playLine(state, weak, run);
    });
  });
}

}  // namespace

MeetingLiveOfferer::MeetingLiveOfferer(Journal& journal) : state_(std::make_shared<State>(journal)) { ensureGst(); }

MeetingLiveOfferer::~MeetingLiveOfferer() {
  // Swapped into a local map so that the sessions are let go after the state's mutex is released,
  // not under it.
  std::map<std::string, std::shared_ptr<LiveMeetingSession>> sessions;
  {
    std::lock_guard lock(state_->mutex);
    sessions.swap(state_->sessions);
  }
}

bool MeetingLiveOfferer::handles(const std::string& path) { return path.rfind(kMeetingLive, 0) == 0; }

// Creation is answered on its own path. The other three methods share one: parse, find the
// session, check the revision, act, and reply with the snapshot. Refusals are written into the
// reply.
grpc::Status MeetingLiveOfferer::unary(const std::string& path, const std::string& request, const nlohmann::json& given,
                                       std::string* reply) {
  auto& s = *state_;
  // json::value() throws on anything but an object, so other input is replaced by an empty one.
  const nlohmann::json options = given.is_object() ? given : nlohmann::json::object();
  if (liveIs(path, "CreateMeetingLiveSession")) {
    mlpb::CreateMeetingLiveSessionRequest create;
    create.ParseFromString(request);
    auto live = std::make_shared<LiveMeetingSession>();
    live->options = options;
    live->config = create.config();
    auto peer = std::make_shared<Session>();
    peer->journal = &s.journal;
    // The peer takes only what shapes its media; the voice side would read the meeting's script as
    // its own demo turn.
    peer->options = nlohmann::json{{"echo", options.value("echo", false)}};
    {
      std::lock_guard lock(s.mutex);
      // Set before startOffer(), because the peer's callbacks write this id to the journal.
      peer->id = "meeting-live-" + std::to_string(++s.created);
    }
    // The session owns its peer and the peer owns the hooks; a strong pointer in a hook would
    // close the circle and neither would ever be freed.
    std::weak_ptr<LiveMeetingSession> weak = live;
    // Under the peer's mutex; the session's own comes after it, never before.
    peer->candidateHook = [weak](const speech_pb::VoiceRealtimeIceCandidate& candidate) {
      if (auto session = weak.lock()) {
        std::lock_guard lock(session->mutex);
        if (session->closed) return;
        mlpb::MeetingLiveEvent event;
        *event.mutable_local_ice_candidate() = candidate;
        session->emit(event);
      }
    };
    peer->connectedHook = [weak] {
      if (auto session = weak.lock()) {
        std::lock_guard lock(session->mutex);
        session->connected = true;
        session->maybeReady();
      }
    };
    live->peer = peer;
    std::string sdp;
    // Nothing is registered yet at this point, so a failed offer leaves no session behind to be
    // found.
    if (const auto failure = startOffer(peer, options, &sdp)) {
      return *failure;
    }
    mlpb::CreateMeetingLiveSessionResponse answer;
    {
      std::lock_guard lock(live->mutex);
      auto& snap = live->snapshot;
      snap.set_session_id(peer->id);
      snap.set_session_generation(peer->generation);
      snap.set_meeting_id(create.config().meeting_id());
      snap.set_revision(1);
      snap.set_state(mlpb::MEETING_LIVE_SESSION_STATE_NEGOTIATING);
      // Interpretation needs a bilingual translation. A request that enables it in another mode
      // gets enabled false and the state UNAVAILABLE, not an error.
      snap.set_interpretation_available(create.config().translation().mode() == mlpb::MEETING_TRANSLATION_MODE_BILINGUAL);
      snap.set_interpretation_enabled(snap.interpretation_available() && create.config().interpretation().enabled());
      snap.set_interpretation_state(snap.interpretation_available() ? mlpb::MEETING_INTERPRETATION_STATE_IDLE
                                                                    : mlpb::MEETING_INTERPRETATION_STATE_UNAVAILABLE);
      *answer.mutable_session() = snap;
    }
    {
      std::lock_guard lock(s.mutex);
      s.sessions[peer->id] = live;
    }
    // Gathering starts with the local description; candidates collect as events until watched.
    waitPromise(peer->webrtc, "set-local-description", peer->offer, [](const GstStructure*) {});
    // The SDP text was copied out by startOffer(), so the description is no longer needed once it
    // has been applied.
    gst_webrtc_session_description_free(peer->offer);
    peer->offer = nullptr;
    auto* local = answer.mutable_local_offer();
    local->set_type(speech_pb::VOICE_REALTIME_SDP_TYPE_OFFER);
    local->set_sdp(sdp);
    local->set_sha256(sha256(sdp));
    local->set_negotiation_generation(peer->negotiation);
    s.journal.append({{"event", "meeting_live_offer"}, {"sessionId", peer->id}, {"meetingId", create.config().meeting_id()}});
    *reply = answer.SerializeAsString();
    return grpc::Status::OK;
  }

  std::string sessionId;
  uint64_t expected = 0;
  // Only the request that matches the path is parsed; the others stay empty, and the branches
  // below choose by which one carries content.
  mlpb::SetMeetingLiveRemoteDescriptionRequest set;
  mlpb::AddMeetingLiveRemoteIceCandidateRequest add;
  mlpb::ControlMeetingLiveSessionRequest control;
  if (liveIs(path, "SetMeetingLiveRemoteDescription")) {
    set.ParseFromString(request);
    sessionId = set.session_id();
    expected = set.expected_revision();
  } else if (liveIs(path, "AddMeetingLiveRemoteIceCandidate")) {
    add.ParseFromString(request);
    sessionId = add.session_id();
    expected = add.expected_revision();
  } else if (liveIs(path, "ControlMeetingLiveSession")) {
    control.ParseFromString(request);
    sessionId = control.session_id();
    expected = control.expected_revision();
  } else {
    return grpc::Status(grpc::UNIMPLEMENTED, "fake node agent: the meeting offerer does not answer " + path);
  }
  mlpb::MeetingLiveSessionResponse answer;
  const auto live = s.find(sessionId);
  if (!live) {
    answer.mutable_error()->set_code(static_cast<vantrel::client::common::ErrorCode>(kLiveNotFound));
    *reply = answer.SerializeAsString();
    return grpc::Status::OK;
  }
  std::unique_lock lock(live->mutex);
  // A request made on a revision the node never issued is refused; an older one may simply not
  // have seen the latest snapshot event yet.
  if (live->closed || expected > live->snapshot.revision()) {
    // At revision 5 an expected 3 or 5 passes and 6 is refused. The current snapshot goes along so
    // that the caller can catch up.
    answer.mutable_error()->set_code(static_cast<vantrel::client::common::ErrorCode>(kLiveConflict));
    answer.mutable_error()->set_message("stale revision");
    *answer.mutable_session() = live->snapshot;
    *reply = answer.SerializeAsString();
    return grpc::Status::OK;
  }
  auto peer = live->peer;
  if (set.has_description()) {
    const auto& description = set.description();
    // Checked before GStreamer sees the text, so a damaged answer, or one from another
    // negotiation, leaves the peer as it was.
    if (description.type() != speech_pb::VOICE_REALTIME_SDP_TYPE_ANSWER || description.sha256() != sha256(description.sdp()) ||
        description.negotiation_generation() != peer->negotiation) {
      answer.mutable_error()->set_code(static_cast<vantrel::client::common::ErrorCode>(1000));
      answer.mutable_error()->set_message("the answer does not match its digest or negotiation");
      *reply = answer.SerializeAsString();
      return grpc::Status::OK;
    }
    // Released for the wait: applying the answer can make the peer connect or report candidates,
    // and both hooks take this mutex.
    lock.unlock();
    GstSDPMessage* message = nullptr;
    gst_sdp_message_new(&message);
    gst_sdp_message_parse_buffer(reinterpret_cast<const guint8*>(description.sdp().data()), description.sdp().size(), message);
    // Takes ownership of the parsed message, so freeing the description below frees both.
    GstWebRTCSessionDescription* remote = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, message);
    const bool ok = waitPromise(peer->webrtc, "set-remote-description", remote, [](const GstStructure*) {});
    gst_webrtc_session_description_free(remote);
    lock.lock();
    if (!ok) {
      answer.mutable_error()->set_code(static_cast<vantrel::client::common::ErrorCode>(1000));
      answer.mutable_error()->set_message("the answer was not accepted");
      *reply = answer.SerializeAsString();
      return grpc::Status::OK;
    }
    live->answered = true;
    live->advance(std::nullopt, false);
    *answer.mutable_session() = live->snapshot;
    // Runs after the reply was filled, so the reply still shows the earlier state and READY
    // reaches the client as an event with a higher revision.
    live->maybeReady();
  } else if (add.has_candidate()) {
    const auto& c = add.candidate();
    // The first candidate must have revision 1. A repeated or skipped number is refused and the
    // count stays where it was.
    if (c.ice_generation() != peer->negotiation || c.candidate_revision() != live->remoteCandidateRevision + 1) {
      answer.mutable_error()->set_code(static_cast<vantrel::client::common::ErrorCode>(1000));
      answer.mutable_error()->set_message("candidate out of order");
      *reply = answer.SerializeAsString();
      return grpc::Status::OK;
    }
    live->remoteCandidateRevision = c.candidate_revision();
    // The end marker and an empty candidate use up a revision but are not handed to the peer.
    if (!c.end_of_candidates() && !c.candidate().empty()) {
      g_signal_emit_by_name(peer->webrtc, "add-ice-candidate", c.sdp_mline_index(), c.candidate().c_str());
    }
    live->advance(std::nullopt, false);
    *answer.mutable_session() = live->snapshot;
  } else {
    const auto state = live->snapshot.state();
    bool finished = false;
    // Holds the new run number when playback must begin, which has to wait until the mutex is
    // free.
    std::optional<int> script;
    switch (control.type()) {
      case mlpb::MEETING_LIVE_CONTROL_TYPE_START:
      case mlpb::MEETING_LIVE_CONTROL_TYPE_RESUME:
        // Start and resume are interchangeable. In any other state nothing changes, and the reply
        // carries the current snapshot without an error.
        if (state == mlpb::MEETING_LIVE_SESSION_STATE_READY || state == mlpb::MEETING_LIVE_SESSION_STATE_PAUSED) {
          // Set before advance(), which already computes the duration from it.
          live->segmentStartMs = steadyMs();
          live->advance(mlpb::MEETING_LIVE_SESSION_STATE_RECORDING, true);
          meetingStore().setStatus(live->snapshot.meeting_id(), mlpb::MEETING_STATUS_RECORDING, 0);
          script = ++live->run;
        }
        break;
      case mlpb::MEETING_LIVE_CONTROL_TYPE_PAUSE:
        if (state == mlpb::MEETING_LIVE_SESSION_STATE_RECORDING) {
          // The running segment is folded in while the state still says RECORDING; after the
          // change elapsedMs() would leave it out.
          live->recordedMs = live->elapsedMs();
          live->segmentStartMs = 0;
          ++live->run;
          live->advance(mlpb::MEETING_LIVE_SESSION_STATE_PAUSED, true);
          meetingStore().setStatus(live->snapshot.meeting_id(), mlpb::MEETING_STATUS_PAUSED, 0);
        }
        break;
      // Accepted in any state, also before READY; the recorded length is then 0.
      case mlpb::MEETING_LIVE_CONTROL_TYPE_FINISH:
        live->recordedMs = live->elapsedMs();
        live->segmentStartMs = 0;
        ++live->run;
        live->advance(mlpb::MEETING_LIVE_SESSION_STATE_COMPLETED, true);
        meetingStore().setStatus(live->snapshot.meeting_id(), mlpb::MEETING_STATUS_COMPLETED, live->recordedMs);
        finished = true;
        break;
      case mlpb::MEETING_LIVE_CONTROL_TYPE_ENABLE_INTERPRETATION:
      case mlpb::MEETING_LIVE_CONTROL_TYPE_DISABLE_INTERPRETATION:
        if (live->snapshot.interpretation_available()) {
          const bool on = control.type() == mlpb::MEETING_LIVE_CONTROL_TYPE_ENABLE_INTERPRETATION;
          live->snapshot.set_interpretation_enabled(on);
          live->snapshot.set_interpretation_state(on ? mlpb::MEETING_INTERPRETATION_STATE_IDLE
                                                     : mlpb::MEETING_INTERPRETATION_STATE_DISABLED);
          live->advance(std::nullopt, true);
        }
        break;
      default:
        break;
    }
    *answer.mutable_session() = live->snapshot;
    if (script) {
      lock.unlock();
      playLine(state_, live, *script);
    }
    if (finished) {
      // Set under the mutex before the watchers are told, so hooks and timers that come later emit
      // nothing.
      live->closed = true;
      std::vector<std::shared_ptr<LiveStreamSink>> ended;
      ended.swap(live->watchers);
      lock.unlock();
      for (const auto& sink : ended) sink->finish(grpc::Status::OK);
      s.journal.append({{"event", "meeting_live_closed"},
                        {"sessionId", sessionId},
                        {"receivedBuffers", peer->receivedBuffers.load()},
                        {"audibleBuffers", peer->audibleBuffers.load()}});
      {
        // Taken only after the session's own mutex was released, because the candidate hook locks
        // in the order peer, then session.
        std::lock_guard peerLock(peer->mutex);
        peer->closed = true;
      }
      std::lock_guard all(s.mutex);
      // Only the map's pointer goes; the local one keeps the session alive until the call returns.
      s.sessions.erase(sessionId);
    }
  }
  *reply = answer.SerializeAsString();
  return grpc::Status::OK;
}

void MeetingLiveOfferer::stream(const std::string& path, const std::string& request, std::shared_ptr<LiveStreamSink> sink) {
  if (!liveIs(path, "WatchMeetingLiveSession")) {
    sink->finish(grpc::Status(grpc::UNIMPLEMENTED, "fake node agent: the meeting offerer does not stream " + path));
    return;
  }
  mlpb::WatchMeetingLiveSessionRequest watch;
  watch.ParseFromString(request);
  const auto live = state_->find(watch.session_id());
  if (!live || watch.session_generation() != live->snapshot.session_generation()) {
    sink->finish(grpc::Status(grpc::NOT_FOUND, "fake node agent: no such meeting session"));
    return;
  }
  // Replay and registration share one lock, so an event emitted meanwhile is neither lost nor sent
  // twice.
  std::lock_guard lock(live->mutex);
  for (const auto& event : live->events) {
    // With five events and after_sequence 3 the watcher gets 4 and 5; with 0 it gets the whole
    // history.
    if (event.sequence() > watch.after_sequence()) sink->send(event.SerializeAsString());
  }
  live->watchers.push_back(sink);
}

}  // namespace fake_node_agent::offerer
