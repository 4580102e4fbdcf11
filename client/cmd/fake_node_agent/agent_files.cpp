/*
 * Keeps an agent's port, pid, machine id and log as small text files under one data directory,
 * which is set at construction and is the object's only state. Values go out through
 * writeFileAtomically, which creates missing folders first, and come back through readTrimmed,
 * which treats a missing, unreadable or blank file alike. The log is the exception: its lines are
 * appended in place.
 */
#include "agent_files.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

namespace fake_node_agent {
namespace {

constexpr const char* kBundleIdentifier = "com.vantrel.corvane";

std::string trim(std::string text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) {
    return {};
  }
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

std::optional<std::string> readTrimmed(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) {
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string value = trim(text.str());
  if (value.empty()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

void writeFileAtomically(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  // The temporary file sits beside its target, so the rename stays on one filesystem, and carries
  // the pid, so two processes writing the same file do not share it.
  const auto temporary = path.string() + ".tmp." + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << content;
    if (!out) {
      throw std::runtime_error("cannot write " + temporary);
    }
  }
  // The stream was closed at the end of its block, so its buffer is flushed before the content
  // appears under the final name.
  std::filesystem::rename(temporary, path);
}

AgentFiles::AgentFiles(std::filesystem::path dataDir) : dataDir_(std::move(dataDir)) {}

std::optional<std::filesystem::path> AgentFiles::defaultDataDir() {
  const char* home = nullptr;
  for (const char* name : {"HOME", "USERPROFILE", "UserProfile"}) {
    home = std::getenv(name);
    if (home != nullptr && *home != '\0') {
      break;
    }
    // A variable that is set but empty counts as absent; without this reset an empty last one
    // would pass the null check below.
    home = nullptr;
  }
  if (home == nullptr) {
    return std::nullopt;
  }
  const std::filesystem::path base = std::filesystem::path(home).lexically_normal();
  const std::filesystem::path suffix = std::filesystem::path("Library") / "Containers" / kBundleIdentifier / "Data";
  std::string text = base.string();
  // `/Users/a/` becomes `/Users/a`, so the suffix comparison below can match; a lone `/` stays.
  while (text.size() > 1 && text.back() == '/') {
    text.pop_back();
  }
  if (text.size() >= suffix.string().size() &&
      text.compare(text.size() - suffix.string().size(), std::string::npos, suffix.string()) == 0) {
    return std::filesystem::path(text);
  }
  return std::filesystem::path(text) / suffix;
}

void AgentFiles::writePort(int port) const { writeFileAtomically(portFile(), std::to_string(port) + "\n"); }

void AgentFiles::writePid(long pid) const { writeFileAtomically(pidFile(), std::to_string(pid) + "\n"); }

void AgentFiles::removePid() const {
  std::error_code ignored;
  std::filesystem::remove(pidFile(), ignored);
}

std::string AgentFiles::publishMachineId(const std::string& preferred) const {
  std::string id = preferred;
  // A non-empty `preferred` wins over the stored id; a new id is made when both are empty.
  if (id.empty()) {
    id = readTrimmed(dataDir_ / "machine_id").value_or("");
  }
  if (id.empty()) {
    std::random_device random;
    std::ostringstream made;
    made << "fake-" << std::hex << random() << random();
    id = made.str();
  }
  writeFileAtomically(dataDir_ / "machine_id", id + "\n");
  writeFileAtomically(agentDir() / "machine_id", id + "\n");
  return id;
}

std::optional<long> AgentFiles::readPid() const {
  const auto text = readTrimmed(pidFile());
  if (!text) {
    return std::nullopt;
  }
  char* end = nullptr;
  const long pid = std::strtol(text->c_str(), &end, 10);
  // `12x` stops at `x` and is refused, as are zero and negative numbers.
  if (end == nullptr || *end != '\0' || pid <= 0) {
    return std::nullopt;
  }
  return pid;
}

void AgentFiles::log(const std::string& line) const {
  std::error_code ignored;
  std::filesystem::create_directories(logFile().parent_path(), ignored);
  std::ofstream out(logFile(), std::ios::app);
  const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", std::localtime(&now));
  out << stamp << " INFO " << line << '\n';
}

}  // namespace fake_node_agent
