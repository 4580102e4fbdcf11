#pragma once

#include <nlohmann/json.hpp>

#include <fstream>
#include <mutex>
#include <string>

namespace fake_node_agent {

// Appends one JSON object per line; every line is flushed at once so tests can read it.
class Journal final {
 public:
  Journal() = default;
  explicit Journal(const std::string& path);

  [[nodiscard]] bool enabled() const { return out_.is_open(); }
  void append(const nlohmann::json& entry);

 private:
  std::mutex mutex_;
  std::ofstream out_;
};

}  // namespace fake_node_agent
