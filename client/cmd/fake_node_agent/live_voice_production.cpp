/*
 * Plays a voice production service from memory: projects hold chapters, chapters hold lines, and
 * lines get generated WAV tones as their audio. Each call takes the lock, loads the seed if it is
 * still due, picks a handler by method name and answers through a shared decode and encode step.
 * Handlers change the state through a helper that also recomputes the counters, so a change to
 * lines is followed by a recount. Synthesis either finishes within the call or advances one line
 * per timer tick, where a run number lets a newer run retire an older one.
 */
#include "live_voice_production.h"

#include <google/protobuf/util/json_util.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <set>
#include <functional>
#include <sstream>

#include <unistd.h>

#include "vantrel/facade/voice_production/voice_production_editor.pb.h"
#include "vantrel/facade/voice_production/voice_production_project.pb.h"
#include "vantrel/facade/voice_production/voice_production_synthesis.pb.h"

namespace fake_node_agent {

namespace vp = vantrel::facade::voice_production;
namespace fs = std::filesystem;

// The maps are read with operator[], so asking for an unknown id adds an empty list instead of
// failing. References to these lists survive such inserts, but a pointer to a project, chapter or
// line lasts only until its own vector grows, shrinks or is sorted.
struct LiveVoiceProduction::State {
  std::vector<vp::VoiceProject> projects;
  std::map<std::string, std::vector<vp::Chapter>> chapters;     // by project id
  std::map<std::string, std::vector<vp::DialogueLine>> lines;   // by chapter id
  std::map<std::string, std::vector<vp::RoleInfo>> roles;       // by project id
  std::map<std::string, int> synthesisRuns;                     // by project id: a newer run ends an older one
  int nextId = 1;
};

namespace {

constexpr const char* kNarration = "Narration";

// One counter serves all prefixes: the first project created without a source file becomes "vp-1"
// and its chapter "chapter-2".
std::string vpNewId(LiveVoiceProduction::State& s, const char* prefix) {
  return std::string(prefix) + "-" + std::to_string(s.nextId++);
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). "第1章" is 3 + 1 + 3 = 7 bytes
// and counts as 3.
int64_t vpCodePoints(const std::string& utf8) {
  int64_t n = 0;
  for (const unsigned char c : utf8) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// Strips ASCII blanks from both ends; text of nothing but blanks comes back empty, which callers
// use as their emptiness test. A full-width space is not stripped.
std::string vpTrim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Low byte first, as WAV headers and samples need it, whatever the byte order of the machine.
void vpPut16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
void vpPut32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Finds the error field by name, so one function serves the different response types. The response
// must have a message field called "error" of the common Error type: the cast is not checked. The
// failure travels inside the reply, and the call itself still ends with an OK status.
void vpFail(google::protobuf::Message* response, vantrel::client::common::ErrorCode code, const std::string& message) {
  auto* field = response->GetDescriptor()->FindFieldByName("error");
  auto* error = static_cast<vantrel::client::common::Error*>(response->GetReflection()->MutableMessage(response, field));
  error->set_code(code);
  error->set_message(message);
}

// The path itself when free, else "<stem> (2)<ext>" and on.
fs::path vpFreePath(const fs::path& wanted) {
  if (!fs::exists(wanted)) return wanted;
  // Counting starts at 2 because the plain name is the first: with "line-3.wav" taken the next try
  // is "line-3 (2).wav". The name is not reserved, so the caller should create the file straight
  // away.
  for (int i = 2;; ++i) {
    fs::path candidate = wanted.parent_path() / (wanted.stem().string() + " (" + std::to_string(i) + ")" +
                                                 wanted.extension().string());
    if (!fs::exists(candidate)) return candidate;
  }
}

// Quotes the whole field and doubles inner quotes, so a" becomes "a""". Commas and line breaks in
// a line's text then stay within their field.
std::string vpCsvField(const std::string& s) {
  std::string out = "\"";
  for (const char c : s) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

}  // namespace

// Builds a complete mono 16-bit WAV in memory. One second gives 16000 samples and 32000 data
// bytes. The voice number selects one of eight pitches and wraps, so 1 and 9 both sound at 294 Hz;
// the unsigned cast keeps a negative number within the table.
std::string voiceProductionTone(double seconds, int voice) {
  constexpr double kVpPi = 3.14159265358979323846;
  constexpr int kRate = 16000;
  const int samples = std::max(1, static_cast<int>(seconds * kRate));
  static const double kPitches[] = {262, 294, 330, 349, 392, 440, 494, 523};
  const double base = kPitches[static_cast<unsigned>(voice) % 8];
  std::string data;
  data.reserve(static_cast<size_t>(samples) * 2);
  for (int i = 0; i < samples; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // A syllable-like swell every quarter second over a soft tone.
    const double envelope = 0.5 - 0.5 * std::cos(2 * kVpPi * std::fmod(t, 0.25) / 0.25);
    // Rises over the first 20 ms and falls over the last 50 ms, so the tone does not start or stop
    // with a click.
    const double fade = std::min({1.0, t / 0.02, (seconds - t) / 0.05});
    const double value = 0.25 * envelope * fade * std::sin(2 * kVpPi * base * t);
    // The peak is a quarter of full scale, about 8191, so the sample fits. Going through int16_t
    // first keeps the sign as two's complement bits.
    vpPut16(data, static_cast<uint16_t>(static_cast<int16_t>(value * 32767)));
  }
  std::string wav = "RIFF";
  // The size field does not count itself or "RIFF": 4 bytes for "WAVE", 24 for the format chunk
  // with its header and 8 for the data header make 36, then the samples.
  vpPut32(wav, static_cast<uint32_t>(36 + data.size()));
  wav += "WAVEfmt ";
  vpPut32(wav, 16);
  vpPut16(wav, 1);
  vpPut16(wav, 1);
  vpPut32(wav, kRate);
  // Bytes per second and, next, bytes per sample frame follow from one channel of two bytes. They
  // have to change along with the channel count or sample width.
  vpPut32(wav, kRate * 2);
  vpPut16(wav, 2);
  vpPut16(wav, 16);
  wav += "data";
  vpPut32(wav, static_cast<uint32_t>(data.size()));
  return wav + data;
}

namespace {

// A short-lived view on the state that is made anew for each call or timer step. It holds a
// reference and takes no lock, so it must be used while the owner's lock is held.
class VpWorld {
 public:
  VpWorld(LiveVoiceProduction::State& s, const fs::path& audioDir) : s_(s), audioDir_(audioDir) {}

  vp::VoiceProject* project(const std::string& id) {
    for (auto& p : s_.projects) {
      if (p.project_id() == id) return &p;
    }
    return nullptr;
  }

  // The line and the id of its chapter.
  vp::DialogueLine* line(const std::string& id, std::string* chapterId = nullptr) {
    // Line ids are searched across all chapters and projects. The chapter id handed back is the
    // map key, which is what a caller needs to erase the line from its list; it is left untouched
    // when nothing matches.
    for (auto& [chapter, list] : s_.lines) {
      for (auto& l : list) {
        if (l.line_id() != id) continue;
        if (chapterId != nullptr) *chapterId = chapter;
        return &l;
      }
    }
    return nullptr;
  }

  vp::Chapter* chapter(const std::string& id) {
    for (auto& [project, list] : s_.chapters) {
      for (auto& c : list) {
        if (c.chapter_id() == id) return &c;
      }
    }
    return nullptr;
  }

  // The sort is stable, so lines with equal numbers keep the order in which they were added.
  // Pointers into the list may refer to other lines afterwards.
  void sortLines(const std::string& chapterId) {
    auto& list = s_.lines[chapterId];
    std::stable_sort(list.begin(), list.end(),
                     [](const vp::DialogueLine& a, const vp::DialogueLine& b) { return a.sequence() < b.sequence(); });
  }

  // Puts the line back to pending, so the next SynthesizeAll picks it up without force. A file
  // that is already gone is no error. The caller has to recount, since the number of finished
  // lines may have dropped.
  void removeAudio(vp::DialogueLine& l) {
    if (!l.audio_file_path().empty()) {
      std::error_code ignored;
      fs::remove(l.audio_file_path(), ignored);
    }
    l.clear_audio_file_path();
    l.clear_audio_duration_ms();
    l.set_synth_status(vp::LINE_STATUS_PENDING);
  }

  // Where a project's audio goes: its output folder, or one of ours that it then shows.
  fs::path outputDirOf(const std::string& projectId) {
    auto* p = project(projectId);
    // The folder is stored on the project, so a client sees the path really in use. An id without
    // a project still yields a path, but nothing is stored.
    if (p != nullptr && p->output_dir().empty()) p->set_output_dir((audioDir_ / projectId).string());
    return p != nullptr ? fs::path(p->output_dir()) : audioDir_ / projectId;
  }

  // Writes the tone to disk and records the result on the line, either as a path with a length or
  // as a failure with a message. The line need not be in the state yet, but its line id and
  // project id must be set, as they decide the file's name and folder.
  void synthesize(vp::DialogueLine& l, double seconds, int voice) {
    const fs::path dir = outputDirOf(l.project_id());
    std::error_code error;
    fs::create_directories(dir, error);
    // The old file goes before a name is picked. Otherwise a second synthesis would find its own
    // earlier output and move on to "<line id> (2).wav".
    if (!l.audio_file_path().empty()) {
      std::error_code ignored;
      fs::remove(l.audio_file_path(), ignored);
    }
    const fs::path file = vpFreePath(dir / (l.line_id() + ".wav"));
    std::ofstream out(file, std::ios::binary);
    out << voiceProductionTone(seconds, voice);
    // Closing flushes the buffer, so a write error such as a full disk shows in the check below.
    out.close();
    if (error || !out) {
      l.clear_audio_file_path();
      l.clear_audio_duration_ms();
      l.set_synth_status(vp::LINE_STATUS_FAILED);
      l.set_error_message("无法写入输出目录：" + dir.string());
      return;
    }
    l.set_audio_file_path(file.string());
    l.set_audio_duration_ms(static_cast<int64_t>(seconds * 1000));
    l.set_synth_status(vp::LINE_STATUS_COMPLETED);
    l.clear_error_message();
  }

  // Length grows with the text, within limits: 10 code points give 0.6 + 0.8 = 1.4 seconds, 2 give
  // 0.76 and are raised to 0.8, and 50 give 4.6 and are cut to 4.
  static double toneSeconds(const vp::DialogueLine& l) {
    return std::clamp(0.6 + 0.08 * static_cast<double>(vpCodePoints(l.text())), 0.8, 4.0);
  }

  // Counters of the chapters and the project from their lines.
  void recount(const std::string& projectId) {
    auto* p = project(projectId);
    // Callers may pass an id that matches nothing, even an empty one, as BatchAssignRole does when
    // no line was found.
    if (p == nullptr) return;
    int synthesizedChapters = 0;
    auto& chapters = s_.chapters[projectId];
    // A project none of whose chapters has lines keeps the counters it was given.
    if (std::none_of(chapters.begin(), chapters.end(), [&](const vp::Chapter& c) { return !s_.lines[c.chapter_id()].empty(); })) {
      // A project may state more chapters than it lists: a stated total of 40 with 3 chapters
      // present stays 40.
      p->set_total_chapters(std::max(p->total_chapters(), static_cast<int>(chapters.size())));
      return;
    }
    for (auto& c : chapters) {
      const auto& list = s_.lines[c.chapter_id()];
      if (list.empty()) continue;  // counters of a chapter not split into lines stand as given
      int synthesized = 0;
      int64_t chars = 0;
      for (const auto& l : list) {
        synthesized += l.synth_status() == vp::LINE_STATUS_COMPLETED ? 1 : 0;
        chars += vpCodePoints(l.text());
      }
      c.set_total_lines(static_cast<int>(list.size()));
      c.set_synthesized_lines(synthesized);
      c.set_char_count(chars);
      // The list is not empty here, so equality means that each line has finished audio. A chapter
      // that was complete and then gained or changed a line falls back to ready in the other
      // branch.
      if (synthesized == static_cast<int>(list.size())) {
        c.set_status(vp::CHAPTER_STATUS_COMPLETED);
        ++synthesizedChapters;
      } else if (c.status() == vp::CHAPTER_STATUS_COMPLETED) {
        c.set_status(vp::CHAPTER_STATUS_READY);
      }
    }
    p->set_total_chapters(static_cast<int>(chapters.size()));
    p->set_synthesized_chapters(synthesizedChapters);
    // Completed can be withdrawn here but is never granted, so callers set it first and recount
    // after: one failed line then brings the project back to ready.
    if (p->status() == vp::PROJECT_STATUS_COMPLETED && synthesizedChapters < static_cast<int>(chapters.size())) {
      p->set_status(vp::PROJECT_STATUS_READY);
    }
  }

  // Returns the stored profiles with fresh line counts, followed by roles that exist just as names
  // on lines, in order of first appearance. With no profiles and lines by Narration, Anna,
  // Narration the result is Narration with 2 and Anna with 1. It works on a copy, so the counts
  // are not written back to the stored profiles.
  std::vector<vp::RoleInfo> rolesOf(const std::string& projectId) {
    std::vector<vp::RoleInfo> out = s_.roles[projectId];
    std::map<std::string, int> counts;
    std::vector<std::string> order;
    for (const auto& c : s_.chapters[projectId]) {
      for (const auto& l : s_.lines[c.chapter_id()]) {
        if (counts[l.role()]++ == 0) order.push_back(l.role());
      }
    }
    // A profile that no line uses gets 0, since the lookup creates a zero count.
    for (auto& r : out) r.set_line_count(counts[r.role()]);
    for (const auto& name : order) {
      const bool known = std::any_of(out.begin(), out.end(), [&](const vp::RoleInfo& r) { return r.role() == name; });
      if (known || name.empty()) continue;
      vp::RoleInfo r;
      r.set_role(name);
      r.set_line_count(counts[name]);
      out.push_back(r);
    }
    return out;
  }

  // Paragraphs of a text, split at the separator (blank lines when none), trimmed, empty ones dropped.
  static std::vector<std::string> paragraphs(const std::string& text, std::string separator) {
    // An empty separator would match at every position without moving on, so the loop would not
    // end.
    if (separator.empty()) separator = "\n\n";
    std::vector<std::string> out;
    size_t at = 0;
    // Equality is allowed because a text that ends in the separator leaves `at` at its very end;
    // the remaining piece is empty and dropped. "a\n\n\n\nb" gives "a" and "b", the empty piece
    // between them dropped as well.
    while (at <= text.size()) {
      const size_t next = text.find(separator, at);
      const std::string piece = vpTrim(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
      if (!piece.empty()) out.push_back(piece);
      if (next == std::string::npos) break;
      at = next + separator.size();
    }
    return out;
  }

  // Adds one pending line per text and returns how many. Numbering continues from the last
  // element, so the list should be in sequence order: behind a line numbered 7, two texts become 8
  // and 9. An empty role means narration. Counters are left to the caller.
  int appendLines(const std::string& projectId, const std::string& chapterId, const std::vector<std::string>& texts,
                  const std::string& role) {
    auto& list = s_.lines[chapterId];
    int sequence = list.empty() ? 0 : list.back().sequence();
    for (const auto& text : texts) {
      vp::DialogueLine l;
      l.set_line_id(vpNewId(s_, "line"));
      l.set_chapter_id(chapterId);
      l.set_project_id(projectId);
      l.set_sequence(++sequence);
      l.set_role(role.empty() ? kNarration : role);
      l.set_emotion(vantrel::facade::speech::SPEECH_EMOTION_NEUTRAL);
      l.set_text(text);
      l.set_synth_status(vp::LINE_STATUS_PENDING);
      list.push_back(l);
    }
    return static_cast<int>(texts.size());
  }

  LiveVoiceProduction::State& s_;
  fs::path audioDir_;
};

// Parses the request, runs the handler and serializes its response. Bytes that do not parse give
// INVALID_ARGUMENT, with the handler not run and the reply untouched. A handler returns nothing,
// so refusals such as "not found" are written into the response while the status stays OK.
template <class Req, class Resp>
grpc::Status vpAnswer(const std::string& request, std::string* reply, const std::function<void(const Req&, Resp&)>& f) {
  Req in;
  if (!in.ParseFromString(request)) return {grpc::INVALID_ARGUMENT, "fake node agent: bad request"};
  Resp out;
  f(in, out);
  out.SerializeToString(reply);
  return grpc::Status::OK;
}

// Fills the state from JSON. Projects, chapters and lines are parsed as messages, and the nesting
// and the "audioSeconds" of a line are read by hand. Parent ids are set from the nesting and
// replace whatever the JSON says. A missing array counts as empty.
void vpSeed(LiveVoiceProduction::State& s, const fs::path& audioDir, const nlohmann::json& seed) {
  google::protobuf::util::JsonParseOptions lenient;
  // Lets one JSON object hold both message fields and the extra keys that are read by hand below.
  lenient.ignore_unknown_fields = true;
  VpWorld world(s, audioDir);
  int voice = 0;
  for (const auto& jp : seed.value("projects", nlohmann::json::array())) {
    vp::VoiceProject p;
    (void)google::protobuf::util::JsonStringToMessage(jp.dump(), &p, lenient);
    if (p.output_dir().empty()) p.set_output_dir((audioDir / p.project_id()).string());
    // Stored before its lines are read, because synthesize looks the project up to find its output
    // folder. If the project were not there yet, seeded audio would land in the default folder
    // instead of the one the seed names.
    s.projects.push_back(p);
    int sequence = 0;
    for (const auto& jc : jp.value("chapters", nlohmann::json::array())) {
      vp::Chapter c;
      (void)google::protobuf::util::JsonStringToMessage(jc.dump(), &c, lenient);
      c.set_project_id(p.project_id());
      // Just the chapters without a number draw from the counter, so two unnumbered ones become 1
      // and 2. Lines are numbered the same way, starting over in each chapter.
      if (c.sequence() == 0) c.set_sequence(++sequence);
      int lineSequence = 0;
      for (const auto& jl : jc.value("lines", nlohmann::json::array())) {
        vp::DialogueLine l;
        (void)google::protobuf::util::JsonStringToMessage(jl.dump(), &l, lenient);
        l.set_chapter_id(c.chapter_id());
        l.set_project_id(p.project_id());
        if (l.sequence() == 0) l.set_sequence(++lineSequence);
        if (l.synth_status() == vp::LINE_STATUS_UNSPECIFIED) l.set_synth_status(vp::LINE_STATUS_PENDING);
        // Comes after the ids are set and before the line is copied into the list, so the stored
        // copy already has its path, length and status. The counter gives successive lines
        // different pitches.
        if (jl.contains("audioSeconds")) world.synthesize(l, jl.at("audioSeconds").get<double>(), voice++);
        s.lines[c.chapter_id()].push_back(l);
      }
      s.chapters[p.project_id()].push_back(c);
    }
    for (const auto& jr : jp.value("roles", nlohmann::json::array())) {
      vp::RoleInfo r;
      (void)google::protobuf::util::JsonStringToMessage(jr.dump(), &r, lenient);
      s.roles[p.project_id()].push_back(r);
    }
  }
  // Counting waits until the projects, chapters and lines are all in place.
  for (const auto& p : s.projects) world.recount(p.project_id());
  for (const auto& p : s.projects) (void)world.outputDirOf(p.project_id());
}

}  // namespace

// Chooses the audio folder without creating it; synthesis does that when it first writes. With no
// data folder the process id keeps several agents on one machine apart. A null timer queue is
// allowed and makes synthesis finish within the call.
LiveVoiceProduction::LiveVoiceProduction(fs::path dataDir, TimerQueue* timers)
    : timers_(timers), state_(std::make_unique<State>()) {
  audioDir_ = dataDir.empty() ? fs::temp_directory_path() / ("fake_node_agent_voice_" + std::to_string(::getpid()))
                              : dataDir / "voice_production_audio";
}

// Defined here because unique_ptr needs the complete State to delete it, and State is defined in
// this file.
LiveVoiceProduction::~LiveVoiceProduction() = default;

// The sink is finished at once, so a caller is told instead of waiting for messages.
void LiveVoiceProduction::stream(const std::string&, const std::string&, const nlohmann::json&,
                                 std::shared_ptr<LiveStreamSink> sink) {
  sink->finish(grpc::Status(grpc::UNIMPLEMENTED, "fake node agent: voice production has no streams"));
}

// One entry point for the whole service. Just the last part of the path selects the handler, so
// the service names in front of it play no role, and the lock is held until the reply is written.
grpc::Status LiveVoiceProduction::unary(const std::string& path, const std::string& request,
                                        const nlohmann::json& options, std::string* reply) {
  std::lock_guard lock(mutex_);
  // The seed is taken from the first call that brings one, and later seeds are ignored, so changes
  // made by clients are not overwritten. Calls before it work on the state as it is.
  if (!seeded_ && options.is_object() && options.contains("seed")) {
    vpSeed(*state_, audioDir_, options.at("seed"));
    seeded_ = true;
  }
  State& s = *state_;
  VpWorld world(s, audioDir_);
  // "/a.b.Service/ListRoles" gives "ListRoles". Without a slash rfind returns npos, adding 1 wraps
  // to 0, and the whole path is the method.
  const std::string method = path.substr(path.rfind('/') + 1);
  using vantrel::client::common::ERROR_CODE_INVALID_REQUEST;
  using vantrel::client::common::ERROR_CODE_NOT_FOUND;

  if (method == "ListProjects") {
    return vpAnswer<vp::ListProjectsRequest, vp::ListProjectsResponse>(request, reply, [&](const auto& in, auto& out) {
      // A page size of 0 or less means the whole list. The total below counts all projects, not
      // just those on the page.
      const size_t size = in.page_size() > 0 ? static_cast<size_t>(in.page_size()) : s.projects.size();
      for (size_t i = 0; i < s.projects.size() && i < size; ++i) *out.add_projects() = s.projects[i];
      if (s.projects.size() > size) out.set_next_page_token(std::to_string(size));
      out.set_total_count(static_cast<int>(s.projects.size()));
    });
  }
  if (method == "GetProject") {
    return vpAnswer<vp::GetProjectRequest, vp::GetProjectResponse>(request, reply, [&](const auto& in, auto& out) {
      if (auto* p = world.project(in.project_id())) {
        *out.mutable_project() = *p;
      } else {
        vpFail(&out, ERROR_CODE_NOT_FOUND, "project not found");
      }
    });
  }
  if (method == "CreateProject") {
    return vpAnswer<vp::CreateProjectRequest, vp::CreateProjectResponse>(request, reply, [&](const auto& in, auto& out) {
      vp::VoiceProject p;
      p.set_project_id(vpNewId(s, "vp"));
      const fs::path source(in.file_path());
      // The given name wins, then the file's name without its extension, so "novel.txt" gives
      // "novel", and lastly a fixed title for a project with no file.
      p.set_project_name(!in.project_name().empty() ? in.project_name()
                         : in.file_path().empty()   ? "未命名项目"
                                                    : source.stem().string());
      p.set_source_file_path(in.file_path());
      p.set_source_file_name(in.file_path().empty() ? "" : source.filename().string());
      p.set_output_dir(in.output_dir().empty() ? (audioDir_ / p.project_id()).string() : in.output_dir());
      *p.mutable_default_tts_config() = in.default_tts_config();
      p.set_status(vp::PROJECT_STATUS_CREATED);
      s.projects.push_back(p);
      // The vector holds a copy of p, so from here on changes must go through this pointer; p
      // still serves for its id. Nothing is added to the projects below, so the pointer stays
      // valid.
      auto* stored = &s.projects.back();
      // Without a source there is nothing to split, so the project starts with one empty chapter
      // that text can be imported into.
      if (in.file_path().empty()) {
        vp::Chapter c;
        c.set_chapter_id(vpNewId(s, "chapter"));
        c.set_project_id(p.project_id());
        c.set_sequence(1);
        c.set_title("第1章");
        c.set_status(vp::CHAPTER_STATUS_PENDING);
        s.chapters[p.project_id()].push_back(c);
      } else {
        std::error_code error;
        stored->set_source_file_size(static_cast<int64_t>(fs::file_size(source, error)));
        std::ifstream file(source, std::ios::binary);
        const auto ext = source.extension().string();
        // An unreadable or unsupported source does not refuse the call: the project is kept and
        // returned with a failed status and a message.
        if (!file || (ext != ".txt" && ext != ".md")) {
          stored->set_status(vp::PROJECT_STATUS_FAILED);
          stored->set_error_message(file ? "演示服务只能拆分 .txt 文件" : "无法读取源文件");
        } else if (in.auto_split()) {
          std::stringstream text;
          text << file.rdbuf();
          // A chapter starts at a line that begins with "第"; lines before the first one form a prologue.
          std::vector<std::pair<std::string, std::string>> parts;
          std::string line;
          while (std::getline(text, line)) {
            const bool heading = line.rfind("第", 0) == 0;
            if (heading) {
              // The heading becomes the title and is not part of the body. "Intro\n第1章\nx\n\ny"
              // gives a prologue with one line and a chapter "第1章" with the lines x and y.
              parts.emplace_back(vpTrim(line), "");
              continue;
            }
            if (parts.empty()) parts.emplace_back("序章", "");
            parts.back().second += line + "\n";
          }
          int sequence = 0;
          for (const auto& [title, body] : parts) {
            vp::Chapter c;
            c.set_chapter_id(vpNewId(s, "chapter"));
            c.set_project_id(p.project_id());
            c.set_sequence(++sequence);
            c.set_title(title);
            c.set_raw_text(body);
            c.set_char_count(vpCodePoints(body));
            c.set_status(vp::CHAPTER_STATUS_SPLIT_DONE);
            s.chapters[p.project_id()].push_back(c);
            // The separator is a single line break, so each line of the file that is not blank
            // becomes one dialogue line. The chapter's character count set above is then replaced
            // in the recount by the sum over these trimmed lines.
            world.appendLines(p.project_id(), c.chapter_id(), VpWorld::paragraphs(body, "\n"), kNarration);
          }
          stored->set_status(vp::PROJECT_STATUS_SPLIT_DONE);
        }
      }
      world.recount(p.project_id());
      *out.mutable_project() = *world.project(p.project_id());
    });
  }
  if (method == "UpdateProject") {
    return vpAnswer<vp::UpdateProjectRequest, vp::UpdateProjectResponse>(request, reply, [&](const auto& in, auto& out) {
      auto* p = world.project(in.project_id());
      if (p == nullptr) return vpFail(&out, ERROR_CODE_NOT_FOUND, "project not found");
      // Set even when empty, which is how a client resets the folder; an empty project name, in
      // contrast, leaves the name as it is.
      p->set_output_dir(in.output_dir());
      (void)world.outputDirOf(in.project_id());  // cleared: back to the folder of our own
      if (!in.project_name().empty()) p->set_project_name(in.project_name());
      if (in.has_default_tts_config()) *p->mutable_default_tts_config() = in.default_tts_config();
      *out.mutable_project() = *p;
    });
  }
  if (method == "DeleteProject") {
    return vpAnswer<vp::DeleteProjectRequest, vp::DeleteProjectResponse>(request, reply, [&](const auto& in, auto& out) {
      const auto before = s.projects.size();
      std::erase_if(s.projects, [&](const vp::VoiceProject& p) { return p.project_id() == in.project_id(); });
      // An unknown project is reported as success = false without an error. Returning here also
      // keeps the lookups below from adding entries for an unknown id.
      if (s.projects.size() == before) return out.set_success(false);
      // Lines are reached through the chapter list, so that list has to outlive this loop. Audio
      // files stay on disk unless the request asks for their removal.
      for (const auto& c : s.chapters[in.project_id()]) {
        if (in.delete_audio_files()) {
          for (auto& l : s.lines[c.chapter_id()]) world.removeAudio(l);
        }
        s.lines.erase(c.chapter_id());
      }
      s.chapters.erase(in.project_id());
      s.roles.erase(in.project_id());
      out.set_success(true);
    });
  }
  if (method == "ListChapters") {
    return vpAnswer<vp::ListChaptersRequest, vp::ListChaptersResponse>(request, reply, [&](const auto& in, auto& out) {
      const auto& list = s.chapters[in.project_id()];
      const size_t size = in.page_size() > 0 ? static_cast<size_t>(in.page_size()) : list.size();
      for (size_t i = 0; i < list.size() && i < size; ++i) *out.add_chapters() = list[i];
      out.set_total_count(static_cast<int>(list.size()));
    });
  }
  if (method == "CreateChapter") {
    return vpAnswer<vp::CreateChapterRequest, vp::CreateChapterResponse>(request, reply, [&](const auto& in, auto& out) {
      if (world.project(in.project_id()) == nullptr) return vpFail(&out, ERROR_CODE_NOT_FOUND, "project not found");
      auto& list = s.chapters[in.project_id()];
      vp::Chapter c;
      c.set_chapter_id(vpNewId(s, "chapter"));
      c.set_project_id(in.project_id());
      // Numbers follow the last chapter in the list and not the list's length, so behind a chapter
      // numbered 7 the new one is 8, with the title "第8章" if none was given.
      c.set_sequence(list.empty() ? 1 : list.back().sequence() + 1);
      c.set_title(in.title().empty() ? "第" + std::to_string(c.sequence()) + "章" : in.title());
      c.set_status(vp::CHAPTER_STATUS_PENDING);
      list.push_back(c);
      world.recount(in.project_id());
      *out.mutable_chapter() = c;
    });
  }
  if (method == "ProcessAllChapters") {
    return vpAnswer<vp::ProcessAllChaptersRequest, vp::ProcessAllChaptersResponse>(
        request, reply, [&](const auto& in, auto& out) {
          auto* p = world.project(in.project_id());
          if (p == nullptr) return vpFail(&out, ERROR_CODE_NOT_FOUND, "project not found");
          int done = 0;
          for (auto& c : s.chapters[in.project_id()]) {
            // A limit of 0 means no limit. Counting starts at the first chapter on each call, so a
            // limit of 2 covers the first two chapters again next time.
            if (in.max_chapters() > 0 && done >= in.max_chapters()) break;
            c.set_status(vp::CHAPTER_STATUS_READY);
            ++done;
          }
          p->set_processed_chapters(done);
          p->set_status(vp::PROJECT_STATUS_READY);
          out.set_task_id(vpNewId(s, "annotate"));
          out.set_pending_count(done);
        });
  }
  if (method == "GetChapterLines") {
    return vpAnswer<vp::GetChapterLinesRequest, vp::GetChapterLinesResponse>(request, reply, [&](const auto& in, auto& out) {
      // Sorted in the state itself, so lines that were seeded or numbered out of order are also
      // stored in order from here on.
      world.sortLines(in.chapter_id());
      const auto& list = s.lines[in.chapter_id()];
      const size_t size = in.page_size() > 0 ? static_cast<size_t>(in.page_size()) : list.size();
      for (size_t i = 0; i < list.size() && i < size; ++i) *out.add_lines() = list[i];
      out.set_total_count(static_cast<int>(list.size()));
    });
  }
  if (method == "UpdateLine") {
    return vpAnswer<vp::UpdateLineRequest, vp::UpdateLineResponse>(request, reply, [&](const auto& in, auto& out) {
      std::string chapterId;
      auto* l = world.line(in.line_id(), &chapterId);
      if (l == nullptr) return vpFail(&out, ERROR_CODE_NOT_FOUND, "line not found");
      // An empty or unspecified field means "leave as it is", so this call cannot blank a role, an
      // emotion or a text.
      if (!in.role().empty()) l->set_role(in.role());
      if (in.emotion() != vantrel::facade::speech::SPEECH_EMOTION_UNSPECIFIED) l->set_emotion(in.emotion());
      if (!in.emotion_description().empty()) l->set_emotion_description(in.emotion_description());
      // Audio belongs to the text it was made from, so new text deletes the file and sets the line
      // to pending. Sending the same text again keeps the audio.
      if (!in.text().empty() && in.text() != l->text()) {
        l->set_text(in.text());
        world.removeAudio(*l);
      }
      if (in.has_tts_override()) *l->mutable_tts_override() = in.tts_override();
      world.recount(l->project_id());
      *out.mutable_line() = *l;
    });
  }
  if (method == "InsertLine") {
    return vpAnswer<vp::InsertLineRequest, vp::InsertLineResponse>(request, reply, [&](const auto& in, auto& out) {
      if (in.text().empty()) return vpFail(&out, ERROR_CODE_INVALID_REQUEST, "text is empty");
      auto& list = s.lines[in.chapter_id()];
      for (auto& l : list) {
        // Makes room first: inserting after 2 into 1, 2, 3 turns 3 into 4, and the new line takes
        // 3. An after_sequence of 0 puts it ahead of a line numbered 1.
        if (l.sequence() > in.after_sequence()) l.set_sequence(l.sequence() + 1);
      }
      vp::DialogueLine l;
      l.set_line_id(vpNewId(s, "line"));
      l.set_chapter_id(in.chapter_id());
      l.set_project_id(in.project_id());
      l.set_sequence(in.after_sequence() + 1);
      l.set_role(in.role().empty() ? kNarration : in.role());
      l.set_emotion(in.emotion() == vantrel::facade::speech::SPEECH_EMOTION_UNSPECIFIED
                        ? vantrel::facade::speech::SPEECH_EMOTION_NEUTRAL
                        : in.emotion());
      l.set_emotion_description(in.emotion_description());
      l.set_text(in.text());
      l.set_synth_status(vp::LINE_STATUS_PENDING);
      list.push_back(l);
      // The new line was added at the end, and appendLines relies on the last element having the
      // highest number.
      world.sortLines(in.chapter_id());
      world.recount(in.project_id());
      *out.mutable_line() = l;
    });
  }
  if (method == "DeleteLine") {
    return vpAnswer<vp::DeleteLineRequest, vp::DeleteLineResponse>(request, reply, [&](const auto& in, auto& out) {
      std::string chapterId;
      auto* l = world.line(in.line_id(), &chapterId);
      if (l == nullptr) return vpFail(&out, ERROR_CODE_NOT_FOUND, "line not found");
      // Copied because erasing the line leaves l pointing at something else, and the recount still
      // needs the id. The audio is removed before the erase for the same reason.
      const std::string projectId = l->project_id();
      world.removeAudio(*l);
      std::erase_if(s.lines[chapterId], [&](const vp::DialogueLine& x) { return x.line_id() == in.line_id(); });
      world.recount(projectId);
      out.set_success(true);
    });
  }
  if (method == "DeleteLineAudio") {
    return vpAnswer<vp::DeleteLineAudioRequest, vp::DeleteLineAudioResponse>(request, reply, [&](const auto& in, auto& out) {
      auto* l = world.line(in.line_id());
      if (l == nullptr) return vpFail(&out, ERROR_CODE_NOT_FOUND, "line not found");
      // The line itself stays and returns to pending, so it can be synthesized again.
      world.removeAudio(*l);
      world.recount(l->project_id());
      out.set_success(true);
    });
  }
  if (method == "ImportChapterText") {
    return vpAnswer<vp::ImportChapterTextRequest, vp::ImportChapterTextResponse>(
        request, reply, [&](const auto& in, auto& out) {
          auto* c = world.chapter(in.chapter_id());
          if (c == nullptr) return vpFail(&out, ERROR_CODE_NOT_FOUND, "chapter not found");
          // Checked before anything is changed, so an unknown mode leaves the chapter as it was.
          if (in.import_mode() != "replace" && in.import_mode() != "append" && in.import_mode() != "raw_only") {
            return vpFail(&out, ERROR_CODE_INVALID_REQUEST, "unknown import mode");
          }
          // Appending joins the texts with the separator exactly as sent, even if it is empty,
          // whereas splitting into paragraphs treats an empty one as a blank line.
          c->set_raw_text(in.import_mode() == "append" ? c->raw_text() + in.paragraph_separator() + in.text() : in.text());
          c->set_char_count(vpCodePoints(c->raw_text()));
          out.set_chars_imported(static_cast<int>(vpCodePoints(in.text())));
          // This mode stores the text and its counts and leaves the existing lines, their audio
          // and the chapter's status alone.
          if (in.import_mode() == "raw_only") return;
          if (in.import_mode() == "replace") {
            // The lines hold the paths of their audio, so the files have to go before the list is
            // cleared.
            for (auto& l : s.lines[in.chapter_id()]) world.removeAudio(l);
            s.lines[in.chapter_id()].clear();
          }
          out.set_lines_created(world.appendLines(in.project_id(), in.chapter_id(),
                                                  VpWorld::paragraphs(in.text(), in.paragraph_separator()),
                                                  in.default_role()));
          c->set_status(vp::CHAPTER_STATUS_SPLIT_DONE);
          world.recount(c->project_id());
        });
  }
  if (method == "ListRoles") {
    return vpAnswer<vp::ListRolesRequest, vp::ListRolesResponse>(request, reply, [&](const auto& in, auto& out) {
      for (const auto& r : world.rolesOf(in.project_id())) *out.add_roles() = r;
    });
  }
  if (method == "UpsertRole") {
    return vpAnswer<vp::UpsertRoleRequest, vp::UpsertRoleResponse>(request, reply, [&](const auto& in, auto& out) {
      if (vpTrim(in.role_name()).empty()) return vpFail(&out, ERROR_CODE_INVALID_REQUEST, "role name is empty");
      auto& list = s.roles[in.project_id()];
      auto found = std::find_if(list.begin(), list.end(), [&](const vp::RoleInfo& r) { return r.role() == in.role_name(); });
      if (found == list.end()) {
        vp::RoleInfo r;
        r.set_role(in.role_name());
        list.push_back(r);
        // push_back may move the vector's storage, so the iterator is taken again.
        found = list.end() - 1;
      }
      // A request that names only a voice binds it; any other replaces the whole profile.
      const bool voiceOnly = !in.voice_id().empty() && in.description().empty() && in.accent().empty() &&
                             in.tts_instruct().empty() && in.tts_speed() == 0 && in.tts_volume() == 0 &&
                             in.tts_pitch() == 0 && in.default_emotion() == vantrel::facade::speech::SPEECH_EMOTION_UNSPECIFIED;
      if (!voiceOnly) {
        found->set_description(in.description());
        found->set_accent(in.accent());
        found->set_tts_instruct(in.tts_instruct());
        found->set_tts_speed(in.tts_speed());
        found->set_tts_volume(in.tts_volume());
        found->set_tts_pitch(in.tts_pitch());
        found->set_default_emotion(in.default_emotion());
      }
      // Set in both cases, so a full profile sent without a voice clears the one that was bound.
      // The id also serves as the display name.
      found->set_voice_id(in.voice_id());
      found->set_voice_name(in.voice_id());
      // Read back through rolesOf because that is where the line count is filled in.
      for (const auto& r : world.rolesOf(in.project_id())) {
        if (r.role() == in.role_name()) *out.mutable_role() = r;
      }
    });
  }
  if (method == "DeleteRole") {
    return vpAnswer<vp::DeleteRoleRequest, vp::DeleteRoleResponse>(request, reply, [&](const auto& in, auto& out) {
      auto& list = s.roles[in.project_id()];
      const auto before = list.size();
      // Removes the stored profile and leaves the lines alone. If lines still carry the name,
      // ListRoles goes on listing it, now without a profile.
      std::erase_if(list, [&](const vp::RoleInfo& r) { return r.role() == in.role_name(); });
      out.set_success(list.size() != before);
    });
  }
  if (method == "ImportRolesFromProject") {
    return vpAnswer<vp::ImportRolesFromProjectRequest, vp::ImportRolesFromProjectResponse>(
        request, reply, [&](const auto& in, auto& out) {
          if (world.project(in.source_project_id()) == nullptr) {
            return vpFail(&out, ERROR_CODE_NOT_FOUND, "source project not found");
          }
          const std::set<std::string> wanted(in.role_names().begin(), in.role_names().end());
          auto& target = s.roles[in.target_project_id()];
          int imported = 0;
          for (const auto& r : s.roles[in.source_project_id()]) {
            // An empty selection means all roles of the source project.
            if (!wanted.empty() && wanted.count(r.role()) == 0) continue;
            auto existing = std::find_if(target.begin(), target.end(), [&](const vp::RoleInfo& t) { return t.role() == r.role(); });
            // A role the target already has is kept unless overwriting is asked for; it is then
            // neither returned nor counted.
            if (existing != target.end() && !in.overwrite_existing()) continue;
            if (existing != target.end()) {
              *existing = r;
            } else {
              target.push_back(r);
            }
            *out.add_roles() = r;
            ++imported;
          }
          out.set_imported_count(imported);
        });
  }
  if (method == "BatchAssignRole") {
    return vpAnswer<vp::BatchAssignRoleRequest, vp::BatchAssignRoleResponse>(request, reply, [&](const auto& in, auto& out) {
      int updated = 0;
      std::string projectId;
      for (const auto& id : in.line_ids()) {
        // Ids that match no line are passed over and not counted.
        if (auto* l = world.line(id)) {
          l->set_role(in.role());
          projectId = l->project_id();
          ++updated;
        }
      }
      world.recount(projectId);
      out.set_updated_count(updated);
    });
  }
  if (method == "AutoDetectRoles") {
    return vpAnswer<vp::AutoDetectRolesRequest, vp::AutoDetectRolesResponse>(request, reply, [&](const auto& in, auto& out) {
      std::vector<std::string> names(in.known_roles().begin(), in.known_roles().end());
      // An empty name would be found in any text and so claim each quoted line. Narration is the
      // role being replaced, so it is no candidate.
      std::erase_if(names, [](const std::string& n) { return n.empty() || n == kNarration; });
      const std::set<std::string> only(in.line_ids().begin(), in.line_ids().end());
      int detected = 0;
      for (auto& [chapterId, list] : s.lines) {
        // Given line ids are looked for in every chapter; without them the request's chapter is
        // the whole scope.
        if (only.empty() && chapterId != in.chapter_id()) continue;
        const vp::DialogueLine* previous = nullptr;
        for (auto& l : list) {
          const bool wanted = only.empty() || only.count(l.line_id()) > 0;
          const bool open = in.override_existing() || l.role().empty() || l.role() == kNarration;
          // A quoted line belongs to the first known role named in it or in the line before it.
          if (wanted && open && l.text().find("“") != std::string::npos) {
            // The order of the known roles decides, not the position in the text. With Anna known,
            // "Anna smiled." followed by “Good morning.” gives the second line to Anna, because
            // the line before it names her.
            for (const auto& name : names) {
              if (l.text().find(name) != std::string::npos ||
                  (previous != nullptr && previous->text().find(name) != std::string::npos)) {
                l.set_role(name);
                auto* result = out.add_results();
                result->set_line_id(l.line_id());
                result->set_detected_role(name);
                result->set_confidence(0.8F);
                ++detected;
                break;
              }
            }
          }
          // Moves on for each line, chosen or not, so a selected line is still judged by its real
          // neighbour.
          previous = &l;
        }
      }
      out.set_detected_count(detected);
    });
  }
  if (method == "SynthesizeAll") {
    // Without this option the delay is 0 and the whole project is synthesized before the call
    // returns.
    const auto every = std::chrono::milliseconds(options.is_object() ? options.value("synthesisLineMs", 0) : 0);
    return vpAnswer<vp::SynthesizeAllRequest, vp::SynthesizeAllResponse>(request, reply, [&](const auto& in, auto& out) {
      auto* p = world.project(in.project_id());
      if (p == nullptr) return vpFail(&out, ERROR_CODE_NOT_FOUND, "project not found");
      // Raising the number retires a paced run still under way: its next step finds a different
      // number and stops.
      const int run = ++s.synthesisRuns[in.project_id()];
      std::vector<std::string> queue;
      int chapters = 0;
      for (auto& c : s.chapters[in.project_id()]) {
        bool any = false;
        for (auto& l : s.lines[c.chapter_id()]) {
          // Finished lines are left out unless forced, so a second call does just what is still
          // open. Blank lines are marked as skipped and never queued.
          if (l.synth_status() == vp::LINE_STATUS_COMPLETED && !in.force()) continue;
          if (vpTrim(l.text()).empty()) {
            l.set_synth_status(vp::LINE_STATUS_SKIPPED);
            continue;
          }
          // Ids are queued, not pointers, because lines may be edited, moved or deleted between
          // two ticks.
          queue.push_back(l.line_id());
          any = true;
        }
        if (any) {
          c.set_status(vp::CHAPTER_STATUS_SYNTHESIZING);
          ++chapters;
        }
      }
      out.set_task_id(vpNewId(s, "synth"));
      out.set_pending_chapters(chapters);
      out.set_pending_lines(static_cast<int>(queue.size()));
      if (timers_ != nullptr && every.count() > 0 && !queue.empty()) {
        p->set_status(vp::PROJECT_STATUS_SYNTHESIZING);
        // Marked before the first tick, so a client that polls sees a line in progress right away.
        if (auto* first = world.line(queue.front())) first->set_synth_status(vp::LINE_STATUS_SYNTHESIZING);
        const std::string projectId = in.project_id();
        // The closure owns copies of the id and the queue, since the request is gone when it runs.
        // It holds a bare `this`, so the object has to outlive the steps still scheduled.
        timers_->schedule(every, [this, projectId, run, queue, every] { synthesisStep(projectId, run, queue, 0, every); });
        return;
      }
      int voice = 0;
      for (const auto& id : queue) {
        if (auto* l = world.line(id)) world.synthesize(*l, VpWorld::toneSeconds(*l), ++voice);
      }
      // Set before the recount on purpose: if a line failed, the recount finds its chapter
      // unfinished and returns the project to ready.
      p->set_status(vp::PROJECT_STATUS_COMPLETED);
      world.recount(in.project_id());
    });
  }
  if (method == "ExportProject") {
    return vpAnswer<vp::ExportProjectRequest, vp::ExportProjectResponse>(request, reply, [&](const auto& in, auto& out) {
      auto* p = world.project(in.project_id());
      if (p == nullptr) return vpFail(&out, ERROR_CODE_NOT_FOUND, "project not found");
      const fs::path dir(in.export_dir());
      // The export folder must exist already; it is not created for the client.
      if (in.export_dir().empty() || !fs::is_directory(dir)) {
        return vpFail(&out, ERROR_CODE_INVALID_REQUEST, "export folder does not exist");
      }
      if (in.include_excel()) {
        const fs::path csv = vpFreePath(dir / (p->project_name() + "_lines.csv"));
        std::ofstream file(csv, std::ios::binary);
        // The byte order mark lets spreadsheet programs recognise the file as UTF-8, without which
        // Chinese text may come out garbled.
        file << "\xEF\xBB\xBF" << "chapter,sequence,role,text,audio\n";
        for (const auto& c : s.chapters[in.project_id()]) {
          for (const auto& l : s.lines[c.chapter_id()]) {
            file << vpCsvField(c.title()) << ',' << l.sequence() << ',' << vpCsvField(l.role()) << ','
                 << vpCsvField(l.text()) << ',' << vpCsvField(fs::path(l.audio_file_path()).filename().string()) << '\n';
          }
        }
        out.set_excel_file_path(csv.string());
        out.add_exported_files(csv.string());
      }
      if (in.include_audio()) {
        // A second export gets a folder of its own, such as "Demo_audio (2)", and leaves the first
        // one alone.
        const fs::path audio = vpFreePath(dir / (p->project_name() + "_audio"));
        std::error_code error;
        fs::create_directories(audio, error);
        out.set_audio_dir_path(audio.string());
        for (const auto& c : s.chapters[in.project_id()]) {
          for (const auto& l : s.lines[c.chapter_id()]) {
            if (l.audio_file_path().empty() || !fs::exists(l.audio_file_path())) continue;
            const fs::path target = vpFreePath(audio / (std::to_string(c.sequence()) + "-" + std::to_string(l.sequence()) + ".wav"));
            fs::copy_file(l.audio_file_path(), target, error);
            // A copy that failed is left out of the list and the export goes on. Each copy sets
            // the error anew, so one failure does not affect the next file.
            if (!error) out.add_exported_files(target.string());
          }
        }
      }
    });
  }
  return {grpc::UNIMPLEMENTED, "fake node agent: voice production has no method " + method};
}

// Does one line of a paced run and schedules the next. Three lines at 200 ms finish after about
// 200, 400 and 600 ms. `next` must be within the queue, which holds because a run is started with
// at least one line and continued while lines remain.
void LiveVoiceProduction::synthesisStep(const std::string& projectId, int run, std::vector<std::string> queue, size_t next,
                                        std::chrono::milliseconds every) {
  std::lock_guard lock(mutex_);
  State& s = *state_;
  if (s.synthesisRuns[projectId] != run) return;  // a newer run took over
  VpWorld world(s, audioDir_);
  // A line deleted since the run began is passed over but still uses up its tick. The voice is
  // next + 1, which gives the same pitches as synthesis within the call.
  if (auto* l = world.line(queue[next])) world.synthesize(*l, VpWorld::toneSeconds(*l), static_cast<int>(next) + 1);
  ++next;
  if (next < queue.size()) {
    if (auto* l = world.line(queue[next])) l->set_synth_status(vp::LINE_STATUS_SYNTHESIZING);
    // Counted at each step, so a client that polls sees the number of finished lines grow.
    world.recount(projectId);
    timers_->schedule(every, [this, projectId, run, queue = std::move(queue), next, every] {
      synthesisStep(projectId, run, queue, next, every);
    });
    return;
  }
  // The project may have been deleted meanwhile, hence the test. As in the immediate case, the
  // recount that follows may take the completed status back.
  if (auto* p = world.project(projectId)) p->set_status(vp::PROJECT_STATUS_COMPLETED);
  world.recount(projectId);
}

}  // namespace fake_node_agent
