/*
 * Gives scripted answers a memory: ids get new numbered names, later requests using those names
 * are translated back, and stored records are merged into replies. The public methods of
 * ScenarioMemory take the mutex, while apply, record and compact rely on their caller holding it.
 * A change goes through apply first and then record, so memory is already current if record has to
 * write out the whole state. At start, keepIn rebuilds the same state by running apply over the
 * lines of the file. renameIds and addKept work on JSON the caller passes in and hold no state.
 */
#include "scenario_memory.h"

#include "agent_files.h"

#include <algorithm>
#include <fstream>
#include <functional>

namespace fake_node_agent {
namespace {

// The name of `text` under `names`, or nothing when it names none of them.
bool renamedId(const std::string& text, const IdNames& names, std::string* out) {
  // Names are tried in key order and the first hit wins. With "run-demo-2" named "run-demo-2-t1",
  // the text "run-demo-2-user" becomes "run-demo-2-t1-user", but "run-demo-20" stays, because the
  // character after the id must be "-".
  for (const auto& [from, to] : names) {
    if (text == from) {
      *out = to;
      return true;
    }
    if (text.size() > from.size() + 1 && text.compare(0, from.size(), from) == 0 && text[from.size()] == '-') {
      *out = to + text.substr(from.size());
      return true;
    }
  }
  return false;
}

// Null stands for a pointer that is empty, lacks the leading "/" or leads nowhere; contains is
// asked first because at would throw on a missing place.
nlohmann::json valueAt(const nlohmann::json& value, const std::string& pointer) {
  if (pointer.empty() || pointer.front() != '/') {
    return {};
  }
  const nlohmann::json::json_pointer where(pointer);
  return value.contains(where) ? value.at(where) : nlohmann::json();
}

}  // namespace

bool renameIds(nlohmann::json& value, const IdNames& names) {
  if (names.empty()) {
    return false;
  }
  bool changed = false;
  if (value.is_string()) {
    std::string out;
    if (renamedId(value.get_ref<const std::string&>(), names, &out)) {
      value = std::move(out);
      return true;
    }
    return false;
  }
  if (value.is_array() || value.is_object()) {
    for (auto& member : value) {
      // The recursive call stands left of the ||, so members after the first change are still
      // visited. Object keys are never renamed, only values.
      changed = renameIds(member, names) || changed;
    }
  }
  return changed;
}

void ScenarioMemory::keepIn(std::filesystem::path file) {
  std::lock_guard lock(mutex_);
  file_ = std::move(file);
  std::ifstream in(file_);
  bool torn = false;
  int lines = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    // With exceptions off, unparsable text gives a discarded value, which is_object rejects below.
    const auto change = nlohmann::json::parse(line, nullptr, false);
    if (!change.is_object()) {
      torn = true;  // a line cut off by an ended process
      continue;
    }
    apply(change);
    ++lines;
  }
  // lines_ leaves out the first line, so a freshly compacted file of one line counts as 0.
  lines_ = std::max(0, lines - 1);
  // What follows a torn line would be read as part of it: start the file anew.
  if (torn || lines_ >= kLinesBeforeCompaction) compact();
}

IdNames ScenarioMemory::freshen(const std::vector<std::string>& ids) {
  std::lock_guard lock(mutex_);
  IdNames names;
  nlohmann::json change = {{"counters", nlohmann::json::object()}, {"names", nlohmann::json::object()}};
  for (const auto& id : ids) {
    // counters_ moves only in apply, so an id listed twice in one call gets the same name both
    // times. If the last number was 4, "run-demo-2" becomes "run-demo-2-t5".
    const int number = counters_[id] + 1;
    const std::string name = id + "-t" + std::to_string(number);
    change["counters"][id] = number;
    // The journal maps new name to original, the reverse of the returned map.
    change["names"][name] = id;
    names[id] = name;
  }
  if (!names.empty()) {
    apply(change);
    record(change);
  }
  return names;
}

IdNames ScenarioMemory::resolve(nlohmann::json& request) const {
  std::lock_guard lock(mutex_);
  if (originals_.empty()) {
    return {};
  }
  IdNames found;
  // Each string once; a name's own extensions ("<name>-user") go back to the original's.
  const std::function<void(nlohmann::json&)> walk = [&](nlohmann::json& value) {
    if (value.is_string()) {
      const auto& text = value.get_ref<const std::string&>();
      for (const auto& [name, original] : originals_) {
        std::string out;
        if (renamedId(text, {{name, original}}, &out)) {
          // Keyed by original, ready for renameIds on the answer. If a request uses two names of
          // one original, the one met last stays.
          found[original] = name;
          value = std::move(out);
          // The assignment above replaced the string that text refers to, so the loop must not go
          // on.
          return;
        }
      }
    } else if (value.is_array() || value.is_object()) {
      for (auto& member : value) {
        walk(member);
      }
    }
  };
  walk(request);
  return found;
}

void ScenarioMemory::keep(const std::string& collection, nlohmann::json record) {
  std::lock_guard lock(mutex_);
  const nlohmann::json change = {{"keep", collection}, {"record", std::move(record)}};
  apply(change);
  // The parameter hides the method of the same name, hence this->.
  this->record(change);
}

std::vector<nlohmann::json> ScenarioMemory::kept(const std::string& collection) const {
  std::lock_guard lock(mutex_);
  const auto found = kept_.find(collection);
  // A copy, oldest first, which the caller can use without the lock.
  return found == kept_.end() ? std::vector<nlohmann::json>()
                              : std::vector<nlohmann::json>(found->second.begin(), found->second.end());
}

// One line of the journal: handed-out numbers and names, a kept record, or (the first line of a
// compacted file, and the whole file of an earlier version) all of them.
void ScenarioMemory::apply(const nlohmann::json& change) {
  // Each member bound first: items() of a temporary would outlive it.
  const auto counters = change.value("counters", nlohmann::json::object());
  const auto names = change.contains("names") ? change.at("names") : nlohmann::json::object();
  const auto kept = change.value("kept", nlohmann::json::object());
  for (const auto& [id, number] : counters.items()) {
    // Taking the larger number means replaying a line never lowers a counter, so numbers are not
    // handed out again.
    if (number.is_number_integer()) counters_[id] = std::max(counters_[id], number.get<int>());
  }
  const auto remember = [this](const std::string& name, const nlohmann::json& id) {
    // Only a new name enters nameOrder_, which keeps the queue and originals_ in step; compact
    // looks up each queued name with at.
    if (id.is_string() && originals_.emplace(name, id.get<std::string>()).second) nameOrder_.push_back(name);
  };
  // An object (one call's names, or an earlier version's file) or, oldest first, [name, original] pairs.
  if (names.is_array()) {
    for (const auto& pair : names) {
      if (pair.is_array() && pair.size() == 2 && pair[0].is_string()) remember(pair[0].get<std::string>(), pair[1]);
    }
  } else {
    for (const auto& [name, id] : names.items()) remember(name, id);
  }
  // A dropped name is no longer resolved in requests, but its number stays used in counters_.
  while (nameOrder_.size() > kNamesKept) {
    originals_.erase(nameOrder_.front());
    nameOrder_.pop_front();
  }
  const auto add = [this](const std::string& collection, const nlohmann::json& record) {
    auto& records = kept_[collection];
    records.push_back(record);
    while (records.size() > kKeptPerCollection) records.pop_front();
  };
  for (const auto& [collection, records] : kept.items()) {
    if (!records.is_array()) continue;
    for (const auto& each : records) add(collection, each);
  }
  if (change.contains("keep") && change.at("keep").is_string() && change.contains("record")) {
    add(change.at("keep").get<std::string>(), change.at("record"));
  }
}

void ScenarioMemory::record(const nlohmann::json& change) {
  if (file_.empty()) return;
  // The change needs no line of its own here: apply has already put it into the state that compact
  // writes.
  if (++lines_ >= kLinesBeforeCompaction) {
    compact();
    return;
  }
  std::error_code ignored;
  std::filesystem::create_directories(file_.parent_path(), ignored);
  std::ofstream out(file_, std::ios::app | std::ios::binary);
  out << change.dump() << '\n';
  out.flush();
  // A line cut short would swallow the next one: the file is written anew, whole or not at all.
  if (!out) compact();
}

void ScenarioMemory::compact() {
  lines_ = 0;
  if (file_.empty()) return;
  nlohmann::json names = nlohmann::json::array();
  // Pairs in an array keep the age order; a JSON object would sort the names by key and change
  // which are dropped first.
  for (const auto& name : nameOrder_) names.push_back({name, originals_.at(name)});
  nlohmann::json kept = nlohmann::json::object();
  for (const auto& [collection, records] : kept_) kept[collection] = records;
  const nlohmann::json state = {{"counters", counters_}, {"names", names}, {"kept", kept}};
  std::error_code ignored;
  std::filesystem::create_directories(file_.parent_path(), ignored);
  writeFileAtomically(file_, state.dump() + "\n");
}

void addKept(nlohmann::json& reply, const nlohmann::json& spec, const nlohmann::json& request,
             const ScenarioMemory& memory) {
  const std::string into = spec.value("into", std::string());
  if (into.empty() || into.front() != '/') {
    return;
  }
  const nlohmann::json::json_pointer list(into);
  const bool one = spec.value("one", false);
  int added = 0;
  const auto where = spec.value("where", nlohmann::json::object());
  for (const auto& record : memory.kept(spec.value("collection", std::string()))) {
    bool holds = true;
    for (const auto& [field, pointer] : where.items()) {
      // A field missing from the record and a place missing from the request are both null, and so
      // count as equal.
      holds = holds && pointer.is_string() && record.value(field, nlohmann::json()) == valueAt(request, pointer.get<std::string>());
    }
    if (!holds) {
      continue;
    }
    if (one) {
      // Records come oldest first, so each match overwrites the one before and the newest remains.
      // added stays 0, which leaves the count alone.
      reply[list] = record;
      continue;
    }
    if (!reply.contains(list) || !reply.at(list).is_array()) {
      reply[list] = nlohmann::json::array();
    }
    reply[list].push_back(record);
    ++added;
  }
  const std::string count = spec.value("count", std::string());
  if (added == 0 || count.empty() || count.front() != '/') {
    return;
  }
  // A count may be an int32 (a number) or an int64 (its JSON form is a string).
  const nlohmann::json::json_pointer total(count);
  // With two records added, a count of "7" becomes "9", 7 becomes 9, and an absent one becomes 2;
  // a value of another type is left as it is.
  const nlohmann::json before = reply.contains(total) ? reply.at(total) : nlohmann::json(0);
  if (before.is_string()) {
    reply[total] = std::to_string(std::strtoll(before.get<std::string>().c_str(), nullptr, 10) + added);
  } else if (before.is_number_integer()) {
    reply[total] = before.get<long long>() + added;
  }
}

}  // namespace fake_node_agent
