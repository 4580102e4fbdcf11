// The fake node agent: serves every compiled node-agent service from a scenario file.
//
//   node_agent [serve] [--data-dir DIR] [--scenario FILE] [--journal FILE] [--port N]
//   node_agent service install --executable PATH | start | stop | uninstall | status
//   node_agent -version
//
// SIGHUP re-reads the scenario; SIGTERM or SIGINT stop the server and remove the pid file.
// Environment fallbacks: FAKE_NODE_AGENT_DATA_DIR, FAKE_NODE_AGENT_SCENARIO, FAKE_NODE_AGENT_JOURNAL;
// FAKE_NODE_AGENT_FLAGS="name=value,..." sets scenario flags at the start (the demo's "storage=ready").
#include "agent_files.h"
#include "scenario.h"
#include "server.h"
#include "service_command.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <unistd.h>

namespace {

using fake_node_agent::AgentFiles;

std::string envOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::string(value) : fallback;
}

std::filesystem::path selfDir() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::current_path() : self.parent_path();
}

int usage() {
  std::cerr << "usage: node_agent [serve] [--data-dir DIR] [--scenario FILE] [--journal FILE] [--port N]\n"
               "       node_agent service install --executable PATH | start | stop | uninstall | status\n"
               "       node_agent -version\n";
  return 2;
}

int serve(fake_node_agent::ServeOptions options) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGHUP);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  // Blocked before any thread starts, so only the wait below sees them.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  fake_node_agent::AgentServer server(std::move(options));
  try {
    server.start();
  } catch (const fake_node_agent::ScenarioError& e) {
    std::cerr << "fake_node_agent: " << e.what() << std::endl;
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "fake_node_agent: " << e.what() << std::endl;
    return 1;
  }
  for (;;) {
    int received = 0;
    if (sigwait(&signals, &received) != 0) {
      continue;
    }
    if (received == SIGHUP) {
      (void)server.reload();
      continue;
    }
    server.stop();
    return 0;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args.front() == "-version" || args.front() == "--version")) {
    std::cout << "Node Agent v" << envOr("FAKE_NODE_AGENT_VERSION", "1.0.0") << std::endl;
    return 0;
  }

  fake_node_agent::ServeOptions options;
  const auto defaultDataDir = AgentFiles::defaultDataDir();
  options.dataDir = envOr("FAKE_NODE_AGENT_DATA_DIR", defaultDataDir ? defaultDataDir->string() : "");
  options.journalPath = envOr("FAKE_NODE_AGENT_JOURNAL", "");
  const auto demo = selfDir() / "scenarios" / "demo.json";
  options.scenarioPath = envOr("FAKE_NODE_AGENT_SCENARIO", std::filesystem::exists(demo) ? demo.string() : "");

  std::string command = "serve";
  std::size_t i = 0;
  if (!args.empty() && (args.front() == "serve" || args.front() == "service")) {
    command = args.front();
    i = 1;
  }
  std::vector<std::string> rest;
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == "--data-dir" && hasValue) {
      options.dataDir = args[++i];
    } else if (arg == "--scenario" && hasValue) {
      options.scenarioPath = args[++i];
    } else if (arg == "--journal" && hasValue) {
      options.journalPath = args[++i];
    } else if (arg == "--port" && hasValue) {
      try {
        options.port = std::stoi(args[++i]);
      } catch (const std::exception&) {
        std::cerr << "fake_node_agent: --port needs a number" << std::endl;
        return 2;
      }
    } else if (command == "service") {
      rest.push_back(arg);
    } else {
      return usage();
    }
  }
  if (options.dataDir.empty()) {
    std::cerr << "fake_node_agent: no data directory (set HOME or pass --data-dir)" << std::endl;
    return 2;
  }
  if (command == "service") {
    return fake_node_agent::runServiceCommand(AgentFiles(options.dataDir), rest);
  }
  return serve(std::move(options));
}
