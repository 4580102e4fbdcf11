#pragma once

#include <grpcpp/support/status.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace google::protobuf {
class MethodDescriptor;
}

namespace fake_node_agent {

// A scenario that cannot be used; the text names the place and the problem.
class ScenarioError final : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct StreamItem {
  std::chrono::milliseconds delay{0};
  std::string message;  // serialised output message
  // The item waits until these scenario flags hold (re-tried whenever a flag changes), and
  // sending it sets setState: a held stream can bring something once another call happened.
  std::map<std::string, std::string> whenState;
  std::map<std::string, std::string> setState;
};

// One scripted answer of a method. The first rule whose match holds (and that has uses left) answers.
struct Rule {
  nlohmann::json matchRequest;   // subset of the request's JSON form; null matches any
  std::map<std::string, std::string> matchMetadata;
  std::optional<int> times;      // how often the rule may answer; unlimited when absent
  // Scenario flags: the rule answers only while each named flag holds its value (an unset flag
  // holds ""), and answering sets the flags of setState. Lets a demo remember a sign-in.
  std::map<std::string, std::string> whenState;
  std::map<std::string, std::string> setState;
  std::chrono::milliseconds delay{0};
  std::optional<std::string> response;  // serialised reply of a single-reply method
  std::vector<StreamItem> stream;       // replies of a streaming method
  bool hold = false;                    // keep the stream open after the last reply
  // A stream opened again goes on from where the time since its first opening stands: what a
  // node agent that keeps working between two watches would send, never an older figure.
  bool timeline = false;
  std::optional<grpc::Status> error;    // final status instead of OK
  std::string live;                     // answered by the live handler of this name
  nlohmann::json liveOptions;           // handed to the live handler with each request
  bool first = false;                   // in a fragment: tried before the rules of the files before it
  // Per-answer ids and kept records (scenario_memory.h).
  std::vector<std::string> freshIds;
  nlohmann::json keep;                  // array of {"collection", "record"}, or null
  nlohmann::json withKept;              // {"collection", "into", "where", "count"}, or null
  mutable std::atomic<int> used{0};
  mutable std::atomic<long long> timelineStartMs{-1};

  Rule() = default;
  Rule(const Rule& other);

  // The stream's items for this opening: with a time line, the items already due since the first
  // opening come at once, in order, and the rest keep their place in time.
  [[nodiscard]] std::vector<StreamItem> streamForOpening() const;
};

// The items of a stream opened `elapsed` after the first opening of its time line.
[[nodiscard]] std::vector<StreamItem> catchUpStream(std::vector<StreamItem> items, std::chrono::milliseconds elapsed);

struct HealthScript {
  int pingStatus = 1;   // SERVICE_STATUS_SERVING
  int checkStatus = 1;
  // A hostile node agent's pings: each answers another node id, and rewrites the pid file with a
  // process id that runs nowhere.
  bool freshTargetIdEachPing = false;
  bool rewritePidFileEachPing = false;
};

// A file the answers name, made when the scenario is served unless it exists: its text, or a copy of
// another file (a relative source is taken from the scenario file's folder; a missing one makes nothing).
struct ScenarioFile {
  std::string path;
  std::string content;
  std::string copyFrom;
};

struct Scenario {
  std::string machineId;
  std::string version = "1.0.0";
  bool listening = true;
  std::optional<int> port;
  HealthScript health;
  // A connection older than this is closed (its calls cut a moment later): a node agent that drops
  // the client's connections.
  std::optional<int> connectionAgeMs;
  std::map<std::string, std::vector<Rule>> methods;  // key: "/package.Service/Method"
  // Flags that outlive the process, kept in the data directory (what a node agent would store:
  // that its storage was set up).
  std::vector<std::string> persistFlags;
  // Folders the answers name, made when the scenario is served so that they exist.
  std::vector<std::string> folders;
  std::vector<ScenarioFile> files;
};

// Parses and checks a scenario: every method must exist in the compiled protocol and every
// message must be valid for its type. Throws ScenarioError.
[[nodiscard]] Scenario parseScenario(const std::string& text, const std::string& origin);
// A scenario file "x.json" takes the methods of every "x.d/*.json" after its own, in name order, so that
// each feature keeps its answers in a file of its own. Of the other keys only the main file's count,
// but for "folders" and "files", which every file adds to. "${DATA_DIR}" anywhere in a file stands for `dataDir` (the demo's paths are then real folders
// of this data directory, made when the scenario names them in "folders"), and "${NOW}" for the time the
// file is read (a timestamp such as "2026-12-28T09:00:00Z": what a node agent reports as just seen).
[[nodiscard]] Scenario loadScenarioFile(const std::string& path, const std::string& dataDir = {});
[[nodiscard]] std::vector<std::string> scenarioFragmentFiles(const std::string& path);

// The method of a full path "/package.Service/Method", or null.
[[nodiscard]] const google::protobuf::MethodDescriptor* findMethod(const std::string& path);

// Whether every key of `pattern` is present in `value` with an equal value (objects recursively).
[[nodiscard]] bool jsonContains(const nlohmann::json& value, const nlohmann::json& pattern);

// "name=value,other=value": flags a run starts with (FAKE_NODE_AGENT_FLAGS); malformed parts are
// left out.
[[nodiscard]] std::map<std::string, std::string> parseFlagAssignments(const std::string& text);

// Whether every named flag holds its value in state (an unset flag holds "").
[[nodiscard]] bool flagsHold(const std::map<std::string, std::string>& wanted,
                             const std::map<std::string, std::string>& state);

// The first rule that matches (request, metadata and flags) and still has uses; consumes one
// use. Null when none.
[[nodiscard]] const Rule* selectRule(const std::vector<Rule>& rules, const nlohmann::json& request,
                                     const std::multimap<std::string, std::string>& metadata,
                                     const std::map<std::string, std::string>& state = {});

}  // namespace fake_node_agent
