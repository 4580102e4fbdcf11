#include "scenario_memory.h"

#include "agent_files.h"

#include <fstream>
#include <functional>

namespace fake_node_agent {
namespace {

// The name of `text` under `names`, or nothing when it names none of them.
bool renamedId(const std::string& text, const IdNames& names, std::string* out) {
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
      changed = renameIds(member, names) || changed;
    }
  }
  return changed;
}

void ScenarioMemory::keepIn(std::filesystem::path file) {
  std::lock_guard lock(mutex_);
  file_ = std::move(file);
  std::ifstream in(file_);
  const auto saved = nlohmann::json::parse(in, nullptr, false);
  if (!saved.is_object()) {
    return;
  }
  // Each member bound first: items() of a temporary would outlive it.
  const auto counters = saved.value("counters", nlohmann::json::object());
  const auto names = saved.value("names", nlohmann::json::object());
  const auto kept = saved.value("kept", nlohmann::json::object());
  for (const auto& [id, number] : counters.items()) {
    if (number.is_number_integer()) {
      counters_[id] = number.get<int>();
    }
  }
  for (const auto& [name, id] : names.items()) {
    if (id.is_string()) {
      originals_[name] = id.get<std::string>();
    }
  }
  for (const auto& [collection, records] : kept.items()) {
    if (records.is_array()) {
      kept_[collection] = records.get<std::vector<nlohmann::json>>();
    }
  }
}

IdNames ScenarioMemory::freshen(const std::vector<std::string>& ids) {
  std::lock_guard lock(mutex_);
  IdNames names;
  for (const auto& id : ids) {
    const std::string name = id + "-t" + std::to_string(++counters_[id]);
    originals_[name] = id;
    names[id] = name;
  }
  if (!names.empty()) {
    save();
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
          found[original] = name;
          value = std::move(out);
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
  kept_[collection].push_back(std::move(record));
  save();
}

std::vector<nlohmann::json> ScenarioMemory::kept(const std::string& collection) const {
  std::lock_guard lock(mutex_);
  const auto found = kept_.find(collection);
  return found == kept_.end() ? std::vector<nlohmann::json>() : found->second;
}

void ScenarioMemory::save() const {
  if (file_.empty()) {
    return;
  }
  nlohmann::json saved = {{"counters", counters_}, {"names", originals_}, {"kept", kept_}};
  std::error_code ignored;
  std::filesystem::create_directories(file_.parent_path(), ignored);
  writeFileAtomically(file_, saved.dump());
}

void addKept(nlohmann::json& reply, const nlohmann::json& spec, const nlohmann::json& request,
             const ScenarioMemory& memory) {
  const std::string into = spec.value("into", std::string());
  if (into.empty() || into.front() != '/') {
    return;
  }
  const nlohmann::json::json_pointer list(into);
  int added = 0;
  const auto where = spec.value("where", nlohmann::json::object());
  for (const auto& record : memory.kept(spec.value("collection", std::string()))) {
    bool holds = true;
    for (const auto& [field, pointer] : where.items()) {
      holds = holds && pointer.is_string() && record.value(field, nlohmann::json()) == valueAt(request, pointer.get<std::string>());
    }
    if (!holds) {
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
  const nlohmann::json before = reply.contains(total) ? reply.at(total) : nlohmann::json(0);
  if (before.is_string()) {
    reply[total] = std::to_string(std::strtoll(before.get<std::string>().c_str(), nullptr, 10) + added);
  } else if (before.is_number_integer()) {
    reply[total] = before.get<long long>() + added;
  }
}

}  // namespace fake_node_agent
