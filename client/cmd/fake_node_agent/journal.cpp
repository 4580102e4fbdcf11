/*
 * Appends JSON entries to a file, one line each under a lock; an empty path leaves the journal
 * closed, and its entries are dropped.
 */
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
  // Built outside the lock; replace writes U+FFFD for invalid UTF-8, where dump would otherwise
  // throw.
  const std::string line = entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::lock_guard lock(mutex_);
  out_ << line << '\n';
  out_.flush();
}

void Journal::appendWithBody(const nlohmann::json& entry, const std::vector<std::string>& body, bool list) {
  if (!out_.is_open()) {
    return;
  }
  // "body" sorts before the other keys: the line reads as append() would have written it.
  const std::string rest = entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::lock_guard lock(mutex_);
  out_ << "{\"body\":";
  if (list) {
    out_ << '[';
    for (std::size_t i = 0; i < body.size(); ++i) {
      out_ << (i == 0 ? "" : ",") << body[i];
    }
    out_ << ']';
  } else {
    out_ << (body.empty() ? std::string("{}") : body.front());
  }
  // The opening brace is already written, so rest goes without its own: {"a":1} adds ,"a":1} and
  // {} adds just }.
  out_ << (rest.size() > 2 ? "," : "") << std::string_view(rest).substr(1) << '\n';
  out_.flush();
}

}  // namespace fake_node_agent
