#include "journal.h"

#include <stdexcept>

namespace fake_node_agent {

Journal::Journal(const std::string& path) {
  if (path.empty()) {
    return;
  }
  out_.open(path, std::ios::app);
  if (!out_) {
    throw std::runtime_error("cannot open journal " + path);
  }
}

void Journal::append(const nlohmann::json& entry) {
  if (!out_.is_open()) {
    return;
  }
  std::lock_guard lock(mutex_);
  out_ << entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  out_.flush();
}

}  // namespace fake_node_agent
