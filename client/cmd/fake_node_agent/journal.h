#pragma once

#include <nlohmann/json.hpp>

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace fake_node_agent {

// Appends one JSON object per line; every line is flushed at once so tests can read it.
class Journal final {
 public:
  Journal() = default;
  explicit Journal(const std::string& path);

  [[nodiscard]] bool enabled() const { return out_.is_open(); }
  void append(const nlohmann::json& entry);
  // The entry with a "body" of texts that are already JSON: one object (`list` false; none stands
  // for {}), or an array of them. A long client stream is written as its messages were converted,
  // piece by piece, not parsed, joined and written out again.
  void appendWithBody(const nlohmann::json& entry, const std::vector<std::string>& body, bool list);

 private:
  std::mutex mutex_;
  std::ofstream out_;
};

}  // namespace fake_node_agent
