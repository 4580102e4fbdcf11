#include "service_command.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fake_node_agent {
namespace {

constexpr const char* kManager = "fake-service-manager";

std::filesystem::path stateFile(const AgentFiles& files) { return files.agentDir() / "service.json"; }

// A state that does not read as an object is kept beside itself as
// "service.corrupt-<yyyyMMdd-HHmmss>.json" (with "-2", ... when taken) and reported before the
// service starts over from nothing.
void setAsideCorruptState(const std::filesystem::path& path) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  for (int n = 1; n < 1000; ++n) {
    const auto kept = path.parent_path() /
                      (std::string("service.corrupt-") + stamp + (n > 1 ? "-" + std::to_string(n) : "") + ".json");
    std::error_code taken;
    if (std::filesystem::exists(kept, taken) || taken) {
      continue;
    }
    std::error_code failed;
    std::filesystem::rename(path, kept, failed);
    if (!failed) {
      std::cerr << "service state " << path.string() << " is unreadable; kept as " << kept.string() << std::endl;
    }
    return;
  }
}

nlohmann::json readState(const AgentFiles& files) {
  const auto path = stateFile(files);
  std::ifstream in(path);
  if (!in) {
    return nlohmann::json::object();
  }
  auto state = nlohmann::json::parse(in, nullptr, false);
  if (state.is_object()) {
    return state;
  }
  in.close();
  setAsideCorruptState(path);
  return nlohmann::json::object();
}

// A process that has ended but is not yet reaped by its parent (a zombie) runs no more: a service
// manager sees its end at once.
bool processEnded(long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) {
    return false;
  }
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

bool processAlive(long pid) {
  return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) && !processEnded(pid);
}

bool running(const AgentFiles& files) {
  const auto pid = files.readPid();
  return pid && processAlive(*pid);
}

// Starts the installed executable as a daemon: its own session, no terminal, output to the log.
int startDetached(const AgentFiles& files, const std::string& executable) {
  std::error_code ignored;
  std::filesystem::create_directories(files.logFile().parent_path(), ignored);
  const pid_t child = ::fork();
  if (child < 0) {
    std::cerr << "service start: fork failed" << std::endl;
    return 1;
  }
  if (child == 0) {
    ::setsid();
    if (::fork() != 0) {
      ::_exit(0);
    }
    const int null = ::open("/dev/null", O_RDONLY);
    const int log = ::open(files.logFile().c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ::dup2(null, 0);
    ::dup2(log, 1);
    ::dup2(log, 2);
    // The daemon must not hold the caller's pipes open.
    for (int fd = 3; fd < 1024; ++fd) {
      ::close(fd);
    }
    const std::string dataDir = files.dataDir().string();
    ::execl(executable.c_str(), executable.c_str(), "serve", "--data-dir", dataDir.c_str(), nullptr);
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A fine poll: the caller waits for this answer, and a check costs a few file reads. Up to thirty
  // seconds: a machine busy with a parallel test run can take more than five to bring the agent up.
  for (int i = 0; i < 6000; ++i) {
    if (running(files) && std::filesystem::exists(files.portFile())) {
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::cerr << "service start: the node agent did not come up" << std::endl;
  return 1;
}

int stopRunning(const AgentFiles& files) {
  const auto pid = files.readPid();
  if (!pid || !processAlive(*pid)) {
    return 0;
  }
  ::kill(static_cast<pid_t>(*pid), SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (!processAlive(*pid)) {
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(static_cast<pid_t>(*pid), SIGKILL);
  return 0;
}

}  // namespace

int runServiceCommand(const AgentFiles& files, const std::vector<std::string>& args) {
  const std::string verb = args.empty() ? "" : args.front();
  nlohmann::json state = readState(files);
  if (verb == "install") {
    if (args.size() != 3 || args[1] != "--executable" || args[2].empty()) {
      std::cerr << "usage: service install --executable PATH" << std::endl;
      return 2;
    }
    state["installed"] = true;
    state["executable"] = std::filesystem::absolute(args[2]).string();
    writeFileAtomically(stateFile(files), state.dump(2) + "\n");
    std::cout << "service installed" << std::endl;
    return 0;
  }
  if (verb == "start") {
    if (!state.value("installed", false)) {
      std::cerr << "service start: the service is not installed" << std::endl;
      return 1;
    }
    if (running(files)) {
      std::cout << "service already running" << std::endl;
      return 0;
    }
    return startDetached(files, state.value("executable", std::string()));
  }
  if (verb == "stop") {
    return stopRunning(files);
  }
  if (verb == "uninstall") {
    stopRunning(files);
    std::error_code ignored;
    std::filesystem::remove(stateFile(files), ignored);
    std::cout << "service uninstalled" << std::endl;
    return 0;
  }
  if (verb == "status") {
    const nlohmann::json status = {
        {"manager", kManager}, {"installed", state.value("installed", false)}, {"running", running(files)}};
    std::cout << status.dump() << std::endl;
    return 0;
  }
  std::cerr << "usage: service install --executable PATH | start | stop | uninstall | status" << std::endl;
  return 2;
}

}  // namespace fake_node_agent
