#pragma once

// What a scripted node agent remembers between calls, so that one script serves many sends:
// fresh ids per answer and the records its answers keep (the turns of a thread).
//
// Rule keys that use it:
//   "freshIds"  ["run-demo-2"]: each answer of the rule names these ids (and every id that starts
//               with one and "-") under a new id "<id>-t<n>"; a later request that names such an id
//               is matched and answered as the original, under the new name.
//   "keep"      [{"collection": "<name>", "record": <template>}]: records added on answering; the
//               template expands against the request (see live_store.h) and takes the fresh ids.
//   "withKept"  {"collection": "<name>", "into": "/pointer", "where": {"field": "/request pointer"},
//               "count": "/pointer", "one": false}: the answer lists the kept records whose fields
//               equal the request's (appended to the array at "into"), and adds their number to
//               "count"; with "one", the last of them stands at "into" instead (a Get of one record).
//
// The memory file is a journal: each change is one appended line, and the whole state is written
// anew (one line) only once enough lines have gathered. Each collection keeps its latest records and
// the names its answers handed out, up to a bound, so the file stays small however long a demo runs.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace fake_node_agent {

// original id -> the name it goes by in one call
using IdNames = std::map<std::string, std::string>;

// Every string of `value` that is an id of `names` (or starts with one and "-") under its new name.
// Answers whether anything changed.
bool renameIds(nlohmann::json& value, const IdNames& names);

class ScenarioMemory final {
 public:
  // Records kept per collection and handed-out names remembered; the oldest go first.
  static constexpr std::size_t kKeptPerCollection = 500;
  static constexpr std::size_t kNamesKept = 4000;
  // Appended lines after which the file is written anew as one line.
  static constexpr int kLinesBeforeCompaction = 200;

  // Reads what an earlier run kept; writes every change there (none without a file).
  void keepIn(std::filesystem::path file);

  // New names for these ids, never handed out before (also not by an earlier run).
  [[nodiscard]] IdNames freshen(const std::vector<std::string>& ids);
  // Turns the handed-out names in `request` back into their originals; answers the names found.
  [[nodiscard]] IdNames resolve(nlohmann::json& request) const;

  void keep(const std::string& collection, nlohmann::json record);
  [[nodiscard]] std::vector<nlohmann::json> kept(const std::string& collection) const;

 private:
  void apply(const nlohmann::json& change);
  void record(const nlohmann::json& change);
  void compact();

  mutable std::mutex mutex_;
  std::filesystem::path file_;
  int lines_ = 0;  // lines of the file after its first
  std::map<std::string, int> counters_;     // original -> last number handed out
  std::map<std::string, std::string> originals_;  // handed-out name -> original
  std::deque<std::string> nameOrder_;             // handed-out names, oldest first
  std::map<std::string, std::deque<nlohmann::json>> kept_;
};

// The reply JSON with the kept records a "withKept" spec lists for this request.
void addKept(nlohmann::json& reply, const nlohmann::json& spec, const nlohmann::json& request,
             const ScenarioMemory& memory);

}  // namespace fake_node_agent
