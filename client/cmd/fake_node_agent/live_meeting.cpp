/*
 * Answers the meeting record, summary and refinement calls from memory, without a real backend.
 * One process-wide store, guarded by one mutex, holds the meetings with their utterances and
 * refinement operation; unary calls, timer callbacks and users of the MeetingStore interface share
 * it. The unary handler picks the service by path prefix and then the method by name, and reports
 * a refused request inside the reply with an OK status. A refinement moves forward through a chain
 * of one-shot timers, each of which changes the stored operation, publishes it to the watchers and
 * schedules the next. Summaries are cut into pieces that are sent by timers and stored on the
 * meeting once the last piece has gone out.
 */
#include "live_meeting.h"

#include "vantrel/facade/meeting/meeting_postprocess.pb.h"
#include "vantrel/facade/meeting/meeting_record.pb.h"
#include "vantrel/facade/meeting/meeting_summary.pb.h"

#include <google/protobuf/util/json_util.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>

namespace fake_node_agent {

namespace {

namespace mpb = vantrel::facade::meeting;
// The prefixes end in a slash, so cutting one off a path leaves the bare method name.
constexpr const char* kRecord = "/vantrel.facade.meeting.MeetingRecordService/";
constexpr const char* kSummary = "/vantrel.facade.meeting.MeetingSummaryService/";
constexpr const char* kPostprocess = "/vantrel.facade.meeting.MeetingPostprocessService/";
constexpr int kMeetingNotFound = 1005;
constexpr int kMeetingConflict = 1006;
// addSpeaker picks from these with a literal modulus of 6, so the two must change together.
const char* const kSpeakerColours[] = {"#1E88E5", "#43A047", "#F4511E", "#8E24AA", "#00897B", "#FDD835"};

// An empty result means that the path belongs to another service. With kRecord,
// "/vantrel.facade.meeting.MeetingRecordService/ListMeetings" gives "ListMeetings".
std::string methodOf(const std::string& path, const char* prefix) {
  return path.rfind(prefix, 0) == 0 ? path.substr(std::char_traits<char>::length(prefix)) : std::string();
}

// The object check comes first because nlohmann's value() throws on JSON that is not an object. A
// missing key gives the fallback, but a value that cannot convert to T still throws.
template <class T>
T meetingOption(const nlohmann::json& options, const char* key, T fallback) {
  return options.is_object() && options.contains(key) ? options.value(key, fallback) : fallback;
}

// Splits the milliseconds since the epoch into the two parts of a Timestamp: 1,234,567 ms becomes
// 1234 seconds and 567,000,000 nanoseconds.
void setNow(google::protobuf::Timestamp* t, std::chrono::minutes ago = std::chrono::minutes(0)) {
  const auto now = std::chrono::system_clock::now() - ago;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  t->set_seconds(ms / 1000);
  t->set_nanos(static_cast<int>((ms % 1000) * 1'000'000));
}

// Puts a refusal into the response message itself. Callers then return an OK status, so a client
// has to look at the error field to tell a refusal from an answer.
template <class Response>
void refuse(Response& r, int code, const std::string& message) {
  r.mutable_error()->set_code(static_cast<vantrel::client::common::ErrorCode>(code));
  r.mutable_error()->set_message(message);
}

// A meeting together with the state of its refinement. The operation is empty until the first
// start, and a later start replaces it. Start and resume raise the run number too, so at most one
// timer chain per meeting is current.
struct StoredMeeting {
  mpb::Meeting meeting;
  std::vector<mpb::Utterance> utterances;
  std::optional<mpb::MeetingPostprocessSnapshot> operation;
  // Index into refinementSteps of the step that the next timer will perform. Pausing leaves it
  // alone, which is what lets a resume carry on from the same place.
  int step = 0;
  int run = 0;  // raised by every pause, cancel and restart: a step timer of an older run does nothing
  // Both switches are set at the start and decide how long the step list is, so they must not
  // change while an operation is under way.
  bool llm = false;
  bool retranslate = false;
};

// The MeetingStore overrides take the mutex themselves; seed, find, recount, addSpeaker and
// publishOperation expect the caller to hold it. The mutex is not recursive, so code that already
// holds it must not call an override.
class Store final : public MeetingStore {
 public:
  std::mutex mutex;
  std::map<std::string, StoredMeeting> meetings;
  // Each sink is paired with the id of the operation it follows. Closed sinks stay here until the
  // next publish removes them.
  std::vector<std::pair<std::shared_ptr<LiveStreamSink>, std::string>> postprocessWatchers;
  // These counters feed the ids of new meetings and operations and never go down, so deleting a
  // meeting does not free its number for reuse.
  int created = 0;
  int operations = 0;
  bool seeded = false;

  // Loads the meetings given in the options, once per process. Calls without a seed leave the door
  // open for a later one, but after the first seed any other is ignored, even if some of its
  // entries could not be read.
  void seed(const nlohmann::json& options) {
    if (seeded || !options.is_object() || !options.contains("seed")) return;
    seeded = true;
    for (const auto& entry : options["seed"]) {
      StoredMeeting stored;
      if (!google::protobuf::util::JsonStringToMessage(entry.value("meeting", nlohmann::json::object()).dump(),
                                                       &stored.meeting)
               .ok()) {
        // An entry whose meeting does not parse is skipped, and the remaining ones still load.
        continue;
      }
      // A relative age wins over a creation time in the meeting's own JSON, so seeded data can
      // keep its distance from the present. With neither, the meeting counts as created now.
      if (entry.contains("createdMinutesAgo")) {
        setNow(stored.meeting.mutable_created_at(), std::chrono::minutes(entry["createdMinutesAgo"].get<int>()));
      } else if (!stored.meeting.has_created_at()) {
        setNow(stored.meeting.mutable_created_at());
      }
      for (const auto& u : entry.value("utterances", nlohmann::json::array())) {
        mpb::Utterance utterance;
        if (google::protobuf::util::JsonStringToMessage(u.dump(), &utterance).ok()) {
          // The owner's id replaces whatever the seed gave, so an utterance cannot point to a
          // different meeting than the one that holds it.
          utterance.set_meeting_id(stored.meeting.meeting_id());
          stored.utterances.push_back(utterance);
        }
      }
      // std::move is just a cast here: the key is read before the assignment empties the source.
      meetings[stored.meeting.meeting_id()] = std::move(stored);
    }
  }

  // The pointer leads into a map node. Adding other meetings does not move it, but deleting this
  // one leaves it dangling, so it must not be kept after the mutex is released.
  StoredMeeting* find(const std::string& id) {
    const auto it = meetings.find(id);
    return it == meetings.end() ? nullptr : &it->second;
  }

  // The speakers with their counts as the utterances have them.
  void recount(StoredMeeting& m) {
    // The figures are worked out from scratch rather than adjusted, so calling this twice does no
    // harm. An utterance from 1000 to 3500 ms adds 2500; one that ends before it starts adds 0.
    for (auto& speaker : *m.meeting.mutable_speakers()) {
      int count = 0;
      long long spoken = 0;
      for (const auto& u : m.utterances) {
        if (u.speaker_id() == speaker.speaker_id()) {
          ++count;
          spoken += std::max<long long>(0, u.end_time_ms() - u.start_time_ms());
        }
      }
      speaker.set_utterance_count(count);
      speaker.set_total_speaking_duration_ms(spoken);
    }
    m.meeting.set_total_utterances(static_cast<int>(m.utterances.size()));
  }

  // Inserts or replaces by utterance id: a repeated id overwrites the earlier version in its
  // place, so a line that is still growing can be stored again and again without duplicates. An
  // utterance of an unknown meeting is dropped.
  void storeUtterance(const mpb::Utterance& utterance) override {
    std::lock_guard lock(mutex);
    auto* m = find(utterance.meeting_id());
    if (!m) return;
    const auto same = std::find_if(m->utterances.begin(), m->utterances.end(),
                                   [&](const mpb::Utterance& u) { return u.utterance_id() == utterance.utterance_id(); });
    if (same != m->utterances.end()) {
      *same = utterance;
    } else {
      m->utterances.push_back(utterance);
    }
    recount(*m);
  }

  void setStatus(const std::string& meetingId, mpb::MeetingStatus status, long long durationMs) override {
    std::lock_guard lock(mutex);
    if (auto* m = find(meetingId)) {
      m->meeting.set_status(status);
      // A duration of zero or less leaves the stored one as it is, so a caller can change the
      // status alone.
      if (durationMs > 0) m->meeting.set_duration_ms(durationMs);
      setNow(m->meeting.mutable_updated_at());
    }
  }

  // Finds a speaker by exact display name, or adds one as unregistered. It returns a copy, so
  // changing the result does not change the store; for an unknown meeting the speaker is blank.
  mpb::Speaker speakerNamed(const std::string& meetingId, const std::string& name) override {
    std::lock_guard lock(mutex);
    auto* m = find(meetingId);
    if (!m) return {};
    for (const auto& s : m->meeting.speakers()) {
      if (s.display_name() == name) return s;
    }
    return addSpeaker(*m, name, false);
  }

  // Goes by the highest number in use and not by the count, so gaps do no harm: 1, 2 and 5 give 6.
  // An empty or unknown meeting gives 1. Nothing is reserved, so two calls with no utterance
  // stored in between return the same number.
  int nextSequence(const std::string& meetingId) override {
    std::lock_guard lock(mutex);
    auto* m = find(meetingId);
    int next = 1;
    if (m) {
      for (const auto& u : m->utterances) next = std::max(next, u.sequence() + 1);
    }
    return next;
  }

  // The speaker is appended first, so the size already includes it. The third speaker of meeting
  // "m1" becomes "m1-speaker-3" with the third colour, and a seventh gets the first colour again.
  mpb::Speaker addSpeaker(StoredMeeting& m, const std::string& name, bool registered) {
    auto* s = m.meeting.add_speakers();
    s->set_speaker_id(m.meeting.meeting_id() + "-speaker-" + std::to_string(m.meeting.speakers_size()));
    s->set_display_name(name);
    s->set_color(kSpeakerColours[(m.meeting.speakers_size() - 1) % 6]);
    s->set_is_registered(registered);
    return *s;
  }

  // With the mutex held: every watcher of the operation gets the snapshot.
  void publishOperation(const StoredMeeting& m) {
    if (!m.operation) return;
    mpb::MeetingPostprocessEvent event;
    *event.mutable_operation() = *m.operation;
    const std::string bytes = event.SerializeAsString();
    // Closed sinks are dropped before sending, whichever operation they followed. Sending happens
    // under the mutex, so a sink must not call back into the store from send.
    std::erase_if(postprocessWatchers, [](const auto& w) { return !w.first->open(); });
    for (const auto& [sink, id] : postprocessWatchers) {
      if (id == m.operation->operation_id()) sink->send(bytes);
    }
  }
};

// Built on first use, with initialisation that C++ makes thread-safe. Timer callbacks fetch the
// store through here instead of capturing it.
Store& store() {
  static Store instance;
  return instance;
}

std::string stageName(mpb::MeetingPostprocessStage stage) { return mpb::MeetingPostprocessStage_Name(stage); }

// The refinement's steps: preparing, four chunks of recognition, aligning, the optional ones,
// saving, done.
std::vector<std::pair<mpb::MeetingPostprocessStage, int>> refinementSteps(const StoredMeeting& m) {
  // Each entry pairs a stage with the number of chunks finished by then. With no optional stage
  // there are 7 entries, with both there are 9. Completion is not an entry: advanceOperation
  // handles it once the list is used up.
  std::vector<std::pair<mpb::MeetingPostprocessStage, int>> steps{{mpb::MEETING_POSTPROCESS_STAGE_PREPARING, 0}};
  for (int chunk = 1; chunk <= 4; ++chunk) steps.emplace_back(mpb::MEETING_POSTPROCESS_STAGE_QWEN_ASR, chunk);
  steps.emplace_back(mpb::MEETING_POSTPROCESS_STAGE_ALIGNING, 4);
  if (m.llm) steps.emplace_back(mpb::MEETING_POSTPROCESS_STAGE_LLM_CORRECTION, 4);
  if (m.retranslate) steps.emplace_back(mpb::MEETING_POSTPROCESS_STAGE_RETRANSLATING, 4);
  steps.emplace_back(mpb::MEETING_POSTPROCESS_STAGE_PERSISTING, 4);
  return steps;
}

// Performs one step after the delay and then schedules itself for the next one. Callers hold the
// store's mutex and the callback takes it, so the queue must not run a callback inside schedule.
// The queue is captured by reference and has to outlive the pending callbacks.
void advanceOperation(TimerQueue& timers, const std::string& meetingId, int run, std::chrono::milliseconds delay) {
  timers.schedule(delay, [&timers, meetingId, run, delay] {
    auto& s = store();
    std::lock_guard lock(s.mutex);
    auto* m = s.find(meetingId);
    // The meeting may have been deleted, or the operation paused, cancelled or restarted, since
    // this timer was set. For example, a pause raises the run from 1 to 2, and a timer carrying 1
    // then stops here without scheduling another.
    if (!m || !m->operation || m->run != run) return;
    auto& op = *m->operation;
    const auto steps = refinementSteps(*m);
    // Each step raises the revision, because control requests and new watchers compare against it.
    op.set_revision(op.revision() + 1);
    setNow(op.mutable_updated_at());
    // One tick after the last step the operation completes and the chain ends, as nothing further
    // is scheduled. The refined text is simply the existing text, marked with the refined origin.
    if (m->step >= static_cast<int>(steps.size())) {
      op.set_state(mpb::MEETING_POSTPROCESS_STATE_COMPLETED);
      op.mutable_progress()->set_overall_ratio(1.0F);
      for (auto& u : m->utterances) {
        u.set_refined_text(u.text());
        u.set_transcript_origin(mpb::TRANSCRIPT_ORIGIN_QWEN_REFINED);
        u.set_source_revision(u.source_revision() + 1);
      }
      m->meeting.set_status(mpb::MEETING_STATUS_FINALIZED);
      s.publishOperation(*m);
      return;
    }
    const auto [stage, chunks] = steps[static_cast<std::size_t>(m->step)];
    op.set_state(mpb::MEETING_POSTPROCESS_STATE_RUNNING);
    auto* progress = op.mutable_progress();
    progress->set_stage(stage);
    progress->set_total_chunks(4);
    progress->set_completed_chunks(static_cast<unsigned>(chunks));
    progress->set_total_audio_ms(m->meeting.duration_ms());
    // Multiplying before dividing keeps the precision: 60,000 ms with 3 of 4 chunks done gives
    // 45,000.
    progress->set_processed_audio_ms(m->meeting.duration_ms() * chunks / 4);
    // The extra one in the divisor keeps the ratio under 1 until completion: with 7 steps it runs
    // from 1/8 to 7/8, and the completing tick sets 1.
    progress->set_overall_ratio(static_cast<float>(m->step + 1) / static_cast<float>(steps.size() + 1));
    ++m->step;
    s.publishOperation(*m);
    // The same run number is handed on, so the whole chain stops as soon as something raises it.
    advanceOperation(timers, meetingId, run, delay);
  });
}

// Turns a title into a file name without its extension. "Q1/Q2: plan" becomes "Q1_Q2_ plan", and a
// title made up of dots and spaces ends up empty and gives way to the meeting id.
std::string exportStem(const mpb::Meeting& meeting) {
  std::string stem;
  // The loop works on bytes, and the cast to unsigned char matters: where char is signed, the
  // bytes of a non-ASCII character would be negative and count as control characters.
  for (const char c : meeting.title()) {
    // No folder of its own, no hidden file, nothing a shell or a file manager reads specially.
    stem += (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == ':') ? '_' : c;
  }
  while (!stem.empty() && (stem.front() == '.' || stem.front() == ' ')) stem.erase(stem.begin());
  return stem.empty() ? meeting.meeting_id() : stem;
}

// Formats milliseconds the way SubRip wants them, with a comma before the fraction: 3,725,042
// gives 01:02:05,042. Hours do not wrap at 24.
std::string srtTime(long long ms) {
  char out[32];
  std::snprintf(out, sizeof(out), "%02lld:%02lld:%02lld,%03lld", ms / 3'600'000, (ms / 60'000) % 60, (ms / 1000) % 60,
                ms % 1000);
  return out;
}

// JSON and SRT return early with their own layout. The code after them writes plain lines, to
// which Markdown adds a heading mark, bullets and bold names.
std::string exportContent(const StoredMeeting& m, mpb::MeetingExportFormat format) {
  std::ostringstream out;
  const auto& meeting = m.meeting;
  if (format == mpb::MEETING_EXPORT_FORMAT_JSON) {
    nlohmann::json doc{{"meetingId", meeting.meeting_id()}, {"title", meeting.title()}, {"summary", meeting.summary()}};
    // Assigning an empty array first means that a meeting without utterances exports an empty list
    // instead of lacking the key.
    auto& lines = doc["utterances"] = nlohmann::json::array();
    for (const auto& u : m.utterances) {
      lines.push_back({{"sequence", u.sequence()}, {"speaker", u.speaker_name()}, {"startMs", u.start_time_ms()},
                       {"endMs", u.end_time_ms()}, {"text", u.text()}});
    }
    out << doc.dump(2) << '\n';
    return out.str();
  }
  if (format == mpb::MEETING_EXPORT_FORMAT_SRT) {
    // SRT cues are numbered from 1 in stored order, and the blank line after the text is what
    // separates one cue from the next.
    int n = 0;
    for (const auto& u : m.utterances) {
      out << ++n << '\n' << srtTime(u.start_time_ms()) << " --> " << srtTime(u.end_time_ms()) << '\n'
          << u.speaker_name() << ": " << u.text() << "\n\n";
    }
    return out.str();
  }
  const bool markdown = format == mpb::MEETING_EXPORT_FORMAT_MARKDOWN;
  out << (markdown ? "# " : "") << meeting.title() << "\n\n";
  if (!meeting.summary().empty()) out << meeting.summary() << "\n\n";
  for (const auto& u : m.utterances) {
    out << (markdown ? "- **" : "") << u.speaker_name() << (markdown ? "**" : "") << " [" << srtTime(u.start_time_ms())
        << "]: " << u.text() << '\n';
  }
  return out.str();
}

std::string summaryOf(const StoredMeeting& m) {
  std::ostringstream out;
  out << "## " << m.meeting.title() << "\n\n";
  int n = 0;
  for (const auto& u : m.utterances) {
    if (++n > 6) break;
    out << "- " << u.speaker_name() << ": " << u.text() << '\n';
  }
  // The ellipsis shows that lines were left out: six utterances get none, seven do.
  out << '\n' << (m.utterances.size() > 6 ? "…\n" : "");
  return out.str();
}

// Pieces of at most n bytes that never end inside a UTF-8 character.
std::vector<std::string> utf8Pieces(const std::string& text, std::size_t n) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    // The end moves forward past continuation bytes, so a piece can run a little over n. With n at
    // 24, a three-byte character that starts at byte 23 makes the first piece 26 bytes long. n
    // must be at least 1, or the position would not advance.
    std::size_t end = std::min(text.size(), at + n);
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    out.push_back(text.substr(at, end - at));
    at = end;
  }
  return out;
}

}  // namespace

// Hands out the same store the handlers use, so utterances saved through the interface show up in
// the meeting calls.
MeetingStore& meetingStore() { return store(); }

// Tries "notes.txt", then "notes (2).txt", "notes (3).txt" and so on. The name is free just at the
// moment of the check, so the caller still has to open it exclusively.
std::string freeExportPath(const std::string& dir, const std::string& stem, const std::string& ext) {
  namespace fs = std::filesystem;
  for (int n = 1;; ++n) {
    const std::string name = n == 1 ? stem + "." + ext : stem + " (" + std::to_string(n) + ")." + ext;
    const fs::path candidate = fs::path(dir) / name;
    std::error_code ec;
    // With an error code, exists() returns false when the path cannot be examined. That ends the
    // loop, and the caller finds out when it opens the file.
    if (!fs::exists(candidate, ec)) return candidate.string();
  }
}

LiveMeeting::LiveMeeting(TimerQueue& timers) : timers_(timers) {}

// Holds the store's mutex for the whole call, so each request sees and leaves a consistent store.
// An unknown method is answered with UNIMPLEMENTED; a missing meeting or a bad argument is refused
// within the reply.
grpc::Status LiveMeeting::unary(const std::string& path, const std::string& request, const nlohmann::json& options,
                                std::string* reply) {
  auto& s = store();
  std::lock_guard lock(s.mutex);
  s.seed(options);
  if (const auto method = methodOf(path, kRecord); !method.empty()) {
    if (method == "ListMeetings") {
      mpb::ListMeetingsRequest in;
      in.ParseFromString(request);
      std::vector<const mpb::Meeting*> all;
      // Pointers avoid copying each meeting just to sort. They stay valid because the mutex is
      // held and the map does not change before the reply is built.
      for (const auto& [id, m] : s.meetings) all.push_back(&m.meeting);
      std::sort(all.begin(), all.end(), [](const mpb::Meeting* a, const mpb::Meeting* b) {
        return a->created_at().seconds() > b->created_at().seconds();
      });
      const std::size_t size = in.page_size() > 0 ? static_cast<std::size_t>(in.page_size()) : 30;
      // The page token is the decimal offset of the next page. With 70 meetings and a size of 30
      // the tokens are "30" and "60", and the third page has none.
      const std::size_t start = in.page_token().empty() ? 0 : std::stoul(in.page_token());
      mpb::ListMeetingsResponse out;
      for (std::size_t i = start; i < all.size() && i < start + size; ++i) *out.add_meetings() = *all[i];
      if (start + size < all.size()) out.set_next_page_token(std::to_string(start + size));
      out.set_total_count(static_cast<int>(all.size()));
      *reply = out.SerializeAsString();
      return grpc::Status::OK;
    }
    if (method == "CreateMeeting") {
      mpb::CreateMeetingRequest in;
      in.ParseFromString(request);
      StoredMeeting m;
      m.meeting.set_meeting_id("meeting-new-" + std::to_string(++s.created));
      m.meeting.set_title(in.title());
      m.meeting.set_description(in.description());
      m.meeting.set_language_code(in.language_code());
      m.meeting.set_status(mpb::MEETING_STATUS_CREATED);
      setNow(m.meeting.mutable_created_at());
      setNow(m.meeting.mutable_updated_at());
      // The reply gets its copy first, because the next step moves the meeting into the store and
      // leaves m empty.
      mpb::CreateMeetingResponse out;
      *out.mutable_meeting() = m.meeting;
      s.meetings[m.meeting.meeting_id()] = std::move(m);
      *reply = out.SerializeAsString();
      return grpc::Status::OK;
    }
    if (method == "DeleteMeeting") {
      mpb::DeleteMeetingRequest in;
      in.ParseFromString(request);
      mpb::DeleteMeetingResponse out;
      // Erasing also drops the meeting's operation. A refinement timer still pending then finds no
      // meeting and does nothing.
      if (s.meetings.erase(in.meeting_id()) == 0) refuse(out, kMeetingNotFound, "no such meeting");
      *reply = out.SerializeAsString();
      return grpc::Status::OK;
    }
    if (method == "GetUtterances") {
      mpb::GetUtterancesRequest in;
      in.ParseFromString(request);
      mpb::GetUtterancesResponse out;
      auto* m = s.find(in.meeting_id());
      if (!m) {
        refuse(out, kMeetingNotFound, "no such meeting");
      } else {
        // Sorting a copy leaves the stored order alone. The sort is stable, so lines with equal
        // sequence numbers stay in the order they are stored.
        auto lines = m->utterances;
        std::stable_sort(lines.begin(), lines.end(),
                         [](const mpb::Utterance& a, const mpb::Utterance& b) { return a.sequence() < b.sequence(); });
        // The newest page first; each next page holds the lines before it.
        const std::size_t size = in.page_size() > 0 ? static_cast<std::size_t>(in.page_size()) : 50;
        // Here the token is the end of the page, not its start. With 120 lines and a size of 50,
        // the pages are 70 to 120 with token "70", 20 to 70 with token "20", and 0 to 20 with
        // none. The cap keeps a token beyond the list within range.
        const std::size_t end = in.page_token().empty() ? lines.size() : std::min(lines.size(), std::stoul(in.page_token()));
        // The comparison prevents the unsigned subtraction from wrapping around on the oldest
        // page.
        const std::size_t begin = end > size ? end - size : 0;
        for (std::size_t i = begin; i < end; ++i) *out.add_utterances() = lines[i];
        if (begin > 0) out.set_next_page_token(std::to_string(begin));
        out.set_total_count(static_cast<int>(lines.size()));
      }
      *reply = out.SerializeAsString();
      return grpc::Status::OK;
    }
    if (method == "UpdateUtterance") {
      mpb::UpdateUtteranceRequest in;
      in.ParseFromString(request);
      mpb::UpdateUtteranceResponse out;
      auto* m = s.find(in.meeting_id());
      auto it = m ? std::find_if(m->utterances.begin(), m->utterances.end(),
                                 [&](const mpb::Utterance& u) { return u.utterance_id() == in.utterance_id(); })
                  : std::vector<mpb::Utterance>::iterator();
      // The null check has to come first: without a meeting the iterator is a default one, which
      // must not be compared with a vector's end.
      if (!m || it == m->utterances.end()) {
        refuse(out, kMeetingNotFound, "no such utterance");
      } else {
        it->set_text(in.text());
        it->set_is_edited(true);
        it->set_transcript_origin(mpb::TRANSCRIPT_ORIGIN_USER_EDITED);
        it->set_source_revision(it->source_revision() + 1);
        *out.mutable_utterance() = *it;
      }
      *reply = out.SerializeAsString();
      return grpc::Status::OK;
    }
    if (method == "ListSpeakers") {
      mpb::ListSpeakersRequest in;
      in.ParseFromString(request);
      mpb::ListSpeakersResponse out;
      if (auto* m = s.find(in.meeting_id())) {
        // Edits, merges and seeding do not update the counts, so they are refreshed here before
        // the speakers are sent.
        s.recount(*m);
        *out.mutable_speakers() = m->meeting.speakers();
      } else {
        refuse(out, kMeetingNotFound, "no such meeting");
      }
      *reply = out.SerializeAsString();
      return grpc::Status::OK;
    }
    if (method == "UpdateSpeaker") {
      mpb::UpdateSpeakerRequest in;
      in.ParseFromString(request);
      mpb::UpdateSpeakerResponse out;
      auto* m = s.find(in.meeting_id());
      mpb::Speaker* speaker = nullptr;
      if (m) {
        for (auto& sp : *m->meeting.mutable_speakers()) {
          if (sp.speaker_id() == in.speaker_id()) speaker = &sp;
        }
      }
      if (!speaker) {
        refuse(out, kMeetingNotFound, "no such speaker");
      } else {
        speaker->set_display_name(in.display_name());
        // Utterances carry their own copy of the speaker's name, so a rename has to reach those as
        // well.
        for (auto& u : m->utterances) {
          if (u.speaker_id() == in.speaker_id()) u.set_speaker_name(in.display_name());
        }
        *out.mutable_speaker() = *speaker;
      }
      *reply = out.SerializeAsString();
      return grpc::Status::OK;
    }
    if (method == "MergeSpeakers") {
      mpb::MergeSpeakersRequest in;
      in.ParseFromString(request);
      mpb::MergeSpeakersResponse out;
      auto* m = s.find(in.meeting_id());
      const mpb::Speaker* target = nullptr;
      bool sourceFound = false;
      if (m) {
        for (const auto& sp : m->meeting.speakers()) {
          if (sp.speaker_id() == in.target_speaker_id()) target = &sp;
          sourceFound = sourceFound || sp.speaker_id() == in.source_speaker_id();
        }
      }
      // Merging a speaker into itself is refused too, since the removal below would otherwise
      // delete the target along with the source.
      if (!m || !target || !sourceFound || in.source_speaker_id() == in.target_speaker_id()) {
        refuse(out, kMeetingNotFound, "no such speakers");
      } else {
        int moved = 0;
        // The target pointer leads into the speaker list, so the utterances are moved over before
        // the erase, which shifts the elements after the removed one.
        for (auto& u : m->utterances) {
          if (u.speaker_id() == in.source_speaker_id()) {
            u.set_speaker_id(target->speaker_id());
            u.set_speaker_name(target->display_name());
            u.set_speaker_color(target->color());
            ++moved;
          }
        }
        auto* speakers = m->meeting.mutable_speakers();
        speakers->erase(std::remove_if(speakers->begin(), speakers->end(),
                                       [&](const mpb::Speaker& sp) { return sp.speaker_id() == in.source_speaker_id(); }),
                        speakers->end());
        out.set_affected_utterances(moved);
      }
      *reply = out.SerializeAsString();
      return grpc::Status::OK;
    }
    if (method == "RegisterSpeaker") {
      mpb::RegisterSpeakerRequest in;
      in.ParseFromString(request);
      mpb::RegisterSpeakerResponse out;
      if (auto* m = s.find(in.meeting_id())) {
        // Registering adds a new speaker each time, even if the meeting already has one of that
        // name; just an empty name is refused.
        if (in.registration().name().empty()) {
          refuse(out, 1001, "a speaker needs a name");
        } else {
          *out.mutable_speaker() = s.addSpeaker(*m, in.registration().name(), true);
          out.mutable_speaker()->set_voiceprint_count(in.registration().audio_sample().empty() ? 0 : 1);
        }
      } else {
        refuse(out, kMeetingNotFound, "no such meeting");
      }
      *reply = out.SerializeAsString();
      return grpc::Status::OK;
    }
  }
  if (const auto method = methodOf(path, kSummary); !method.empty()) {
    if (method == "GetMeetingCapabilities") {
      mpb::GetMeetingCapabilitiesResponse out;
      // Capabilities from the options replace the defaults below as a whole. A field they leave
      // out has its protobuf default and not the value set here.
      if (options.is_object() && options.contains("capabilities")) {
        google::protobuf::util::JsonStringToMessage(options["capabilities"].dump(), &out);
      } else {
        out.set_available(true);
        out.set_supports_diarization(true);
        out.set_supports_speaker_registration(true);
        out.set_max_speaker_count(8);
        out.set_supports_summary_generation(true);
        out.set_asr_model_name("sherpa-onnx-streaming");
        for (const auto engine : {mpb::MEETING_TRANSLATION_ENGINE_LOCAL_PLUGIN, mpb::MEETING_TRANSLATION_ENGINE_LLM}) {
          auto* info = out.add_translation_engines();
          info->set_engine(engine);
          info->set_available(true);
        }
      }
      *reply = out.SerializeAsString();
      return grpc::Status::OK;
    }
    if (method == "ExportMeeting") {
      mpb::ExportMeetingRequest in;
      in.ParseFromString(request);
      mpb::ExportMeetingResponse out;
      auto* m = s.find(in.meeting_id());
      std::error_code ec;
      if (!m) {
        refuse(out, kMeetingNotFound, "no such meeting");
      } else if (in.export_dir().empty() || !std::filesystem::is_directory(in.export_dir(), ec)) {
        refuse(out, 1000, "the export folder does not exist");
      } else {
        // An unspecified format is exported as plain text, for both the extension and the content.
        const auto format = in.format() == mpb::MEETING_EXPORT_FORMAT_UNSPECIFIED ? mpb::MEETING_EXPORT_FORMAT_TXT : in.format();
        const char* ext = format == mpb::MEETING_EXPORT_FORMAT_MARKDOWN ? "md"
                          : format == mpb::MEETING_EXPORT_FORMAT_SRT    ? "srt"
                          : format == mpb::MEETING_EXPORT_FORMAT_JSON   ? "json"
                          : format == mpb::MEETING_EXPORT_FORMAT_XLSX   ? "xlsx"
                                                                        : "txt";
        const std::string content = exportContent(*m, format);
        // "x": the name is taken only when nothing is there, also against a writer racing us.
        std::string target;
        FILE* file = nullptr;
        // If another writer takes the name between the check and the open, fopen fails and the
        // next round looks for a new one. The limit ends the loop when opening fails for a lasting
        // reason, such as a folder without write permission.
        for (int attempt = 0; attempt < 100 && !file; ++attempt) {
          target = freeExportPath(in.export_dir(), exportStem(m->meeting), ext);
          file = std::fopen(target.c_str(), "wx");
        }
        if (!file) {
          refuse(out, 5000, "the export could not be written");
        } else {
          // A short write, for instance on a full disk, is reported as a refusal instead of
          // listing the file as exported.
          const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
          std::fclose(file);
          if (written) {
            out.add_exported_files(target);
          } else {
            refuse(out, 5000, "the export could not be written");
          }
        }
      }
      *reply = out.SerializeAsString();
      return grpc::Status::OK;
    }
  }
  if (const auto method = methodOf(path, kPostprocess); !method.empty()) {
    const auto delay = std::chrono::milliseconds(meetingOption(options, "stageDelayMs", 700));
    // The three refinement methods share this response type, so it is filled in by the branches
    // and serialized once at the end.
    mpb::MeetingPostprocessResponse out;
    if (method == "StartMeetingPostprocess") {
      mpb::StartMeetingPostprocessRequest in;
      in.ParseFromString(request);
      auto* m = s.find(in.meeting_id());
      if (!m) {
        refuse(out, kMeetingNotFound, "no such meeting");
      } else {
        // A start replaces any earlier operation of the meeting under a new id, and raising the
        // run below stops the earlier timer chain. Nothing is published, because nobody can be
        // watching an id that did not exist until now.
        mpb::MeetingPostprocessSnapshot op;
        op.set_operation_id("postprocess-" + std::to_string(++s.operations));
        op.set_meeting_id(in.meeting_id());
        op.set_operation_generation("1");
        op.set_revision(1);
        op.set_state(mpb::MEETING_POSTPROCESS_STATE_WAITING);
        setNow(op.mutable_created_at());
        m->operation = op;
        m->step = 0;
        m->llm = in.enable_llm_correction();
        m->retranslate = !in.target_language().empty();
        m->meeting.set_status(mpb::MEETING_STATUS_PROCESSING);
        *out.mutable_operation() = op;
        advanceOperation(timers_, in.meeting_id(), ++m->run, delay);
      }
    } else if (method == "GetMeetingPostprocess") {
      mpb::GetMeetingPostprocessRequest in;
      in.ParseFromString(request);
      // Without an operation the reply stays empty and carries no error, so a client can ask
      // whether there is one.
      if (auto* m = s.find(in.meeting_id()); m && m->operation) *out.mutable_operation() = *m->operation;
    } else if (method == "ControlMeetingPostprocess") {
      mpb::ControlMeetingPostprocessRequest in;
      in.ParseFromString(request);
      StoredMeeting* m = nullptr;
      // Operations live inside their meetings and have no index of their own, so finding one by id
      // means going through the meetings.
      for (auto& [id, candidate] : s.meetings) {
        if (candidate.operation && candidate.operation->operation_id() == in.operation_id()) m = &candidate;
      }
      if (!m) {
        refuse(out, kMeetingNotFound, "no such operation");
      } else if (m->operation->operation_generation() != in.operation_generation() ||
                 m->operation->revision() != in.expected_revision()) {
        // A control request must name the current generation and the exact revision. Each timer
        // step raises the revision, so a client that last saw 4 is refused once the operation is
        // at 5. The current snapshot goes back with the refusal, so the client can try again from
        // it.
        refuse(out, kMeetingConflict, "stale revision");
        *out.mutable_operation() = *m->operation;
      } else {
        auto& op = *m->operation;
        op.set_revision(op.revision() + 1);
        switch (in.type()) {
          case mpb::MEETING_POSTPROCESS_CONTROL_TYPE_PAUSE:
            op.set_state(mpb::MEETING_POSTPROCESS_STATE_PAUSED);
            // Raising the run is what actually stops the work: the timer already scheduled still
            // fires, but finds itself outdated.
            ++m->run;
            break;
          case mpb::MEETING_POSTPROCESS_CONTROL_TYPE_RESUME:
            op.set_state(mpb::MEETING_POSTPROCESS_STATE_RUNNING);
            // Continues at the step that was kept. Resuming an operation that is already running
            // does not start a second chain, because the new run number ends the old one.
            advanceOperation(timers_, m->meeting.meeting_id(), ++m->run, delay);
            break;
          case mpb::MEETING_POSTPROCESS_CONTROL_TYPE_CANCEL:
            op.set_state(mpb::MEETING_POSTPROCESS_STATE_CANCELLED);
            ++m->run;
            break;
          case mpb::MEETING_POSTPROCESS_CONTROL_TYPE_RESTART:
            // The generation is a number kept as text, so "1" becomes "2". The revision starts
            // again from 1, which is why the generation has to be compared along with it.
            op.set_operation_generation(std::to_string(std::stoi(op.operation_generation()) + 1));
            op.set_revision(1);
            op.set_state(mpb::MEETING_POSTPROCESS_STATE_WAITING);
            op.clear_error_code();
            op.clear_progress();
            m->step = 0;
            advanceOperation(timers_, m->meeting.meeting_id(), ++m->run, delay);
            break;
          default:
            break;
        }
        *out.mutable_operation() = op;
        // Watchers hear of the change right away, before any further step.
        s.publishOperation(*m);
      }
    } else {
      return grpc::Status(grpc::UNIMPLEMENTED, "fake node agent: no such refinement method " + path);
    }
    *reply = out.SerializeAsString();
    return grpc::Status::OK;
  }
  return grpc::Status(grpc::UNIMPLEMENTED, "fake node agent: the meeting handler does not answer " + path);
}

// Serves the two streaming methods, and any other path ends the stream as UNIMPLEMENTED. Both
// return before their stream is over: a summary continues on timers, and a watch lives on as an
// entry in the store.
void LiveMeeting::stream(const std::string& path, const std::string& request, const nlohmann::json& options,
                         std::shared_ptr<LiveStreamSink> sink) {
  auto& s = store();
  if (methodOf(path, kSummary) == "GenerateSummaryStream") {
    mpb::GenerateSummaryRequest in;
    in.ParseFromString(request);
    std::string text;
    bool fail = false;
    {
      // The lock covers just the reading of the meeting. The text is a snapshot, so edits made
      // while it streams do not show up in it.
      std::lock_guard lock(s.mutex);
      s.seed(options);
      auto* m = s.find(in.meeting_id());
      if (!m) {
        mpb::GenerateSummaryEvent refused;
        refuse(refused, kMeetingNotFound, "no such meeting");
        sink->send(refused.SerializeAsString());
        sink->finish(grpc::Status::OK);
        return;
      }
      text = summaryOf(*m);
      if (!in.custom_prompt().empty()) text += "> " + in.custom_prompt() + "\n";
      const std::string needle = meetingOption(options, "failSummaryWhen", std::string());
      // An empty needle would be found in any title, so it has to be ruled out before the search.
      fail = !needle.empty() && m->meeting.title().find(needle) != std::string::npos;
    }
    const auto delay = std::chrono::milliseconds(meetingOption(options, "summaryDelayMs", 120));
    const auto pieces = utf8Pieces(text, 24);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const bool last = i + 1 == pieces.size();
      // The pieces are all scheduled up front at growing delays: 120, 240, 360 ms and so on by
      // default. The callbacks outlive this call, so they capture by value, and the shared pointer
      // keeps the sink alive.
      timers_.schedule(delay * static_cast<int>(i + 1), [sink, piece = pieces[i], last, fail, i, meetingId = in.meeting_id(),
                                                          text] {
        mpb::GenerateSummaryEvent event;
        // A failing summary delivers its first piece and then breaks off at the second, so the
        // client is left with partial text. Later pieces are dropped because the stream has ended
        // by then, and the summary is not stored.
        if (fail && i == 1) {
          refuse(event, 5000, "the model stopped answering");
          sink->send(event.SerializeAsString());
          sink->finish(grpc::Status::OK);
          return;
        }
        if (fail && i > 1) return;
        event.set_text_delta(piece);
        event.set_is_last(last);
        sink->send(event.SerializeAsString());
        if (last) {
          {
            // The summary is stored before the stream finishes, so a client that reads the meeting
            // after the end finds it there. The inner scope releases the mutex before finish is
            // called.
            auto& st = store();
            std::lock_guard lock(st.mutex);
            if (auto* m = st.find(meetingId)) m->meeting.set_summary(text);
          }
          sink->finish(grpc::Status::OK);
        }
      });
    }
    if (pieces.empty()) sink->finish(grpc::Status::OK);
    return;
  }
  if (methodOf(path, kPostprocess) == "WatchMeetingPostprocess") {
    mpb::WatchMeetingPostprocessRequest in;
    in.ParseFromString(request);
    // The lock spans both the first snapshot and the registration. Otherwise a step could be
    // published between the two, and this watcher would miss it.
    std::lock_guard lock(s.mutex);
    for (auto& [id, m] : s.meetings) {
      if (m.operation && m.operation->operation_id() == in.operation_id()) {
        // A client that saw revision 3 gets the snapshot at once if the operation is at 5, and
        // waits for the next change if it is still at 3. A different generation is sent
        // regardless, since a restart sets the revision back.
        if (m.operation->revision() > in.after_revision() || m.operation->operation_generation() != in.operation_generation()) {
          mpb::MeetingPostprocessEvent event;
          *event.mutable_operation() = *m.operation;
          sink->send(event.SerializeAsString());
        }
        // The stream is left open here, and publishOperation sends to it from now on until the
        // sink closes.
        s.postprocessWatchers.emplace_back(sink, in.operation_id());
        return;
      }
    }
    sink->finish(grpc::Status(grpc::NOT_FOUND, "fake node agent: no such operation"));
    return;
  }
  sink->finish(grpc::Status(grpc::UNIMPLEMENTED, "fake node agent: the meeting handler does not stream " + path));
}

}  // namespace fake_node_agent
