/*
 * Runs the agent binary as a child process and gives tests a gRPC channel to it, its journal and a
 * clean folder for each test. Starting writes a scenario, forks the server on a port the system
 * picks, waits for the port file and connects the stubs. Later steps share the process id, the
 * channel and the paths under one root folder. A scenario is swapped by rewriting the file and
 * sending SIGHUP. Command-line tests use a separate helper that runs the binary to its end.
 */
#pragma once

// The fake node agent as a process for end-to-end tests, called with the generated C++ stubs.
#include "corvane/testing/probe.grpc.pb.h"
#include "vantrel/client/health/health.grpc.pb.h"

#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fake_node_agent_testing {


namespace fs = std::filesystem;
using corvane::testing::ProbeReply;
using corvane::testing::ProbeRequest;
using corvane::testing::ProbeService;
using vantrel::client::health::HealthService;

// A file that cannot be opened reads as an empty string, not as an error.
inline std::string readFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary stream closes at the end of the statement, so the content is on file before a
// caller signals the agent.
inline void writeFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::trunc) << content;
}

// Waits for a condition without tying the test to the machine's speed.
template <typename Condition>
inline bool eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (condition()) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One last look, so a condition that came true during the final sleep still counts.
  return condition();
}

struct Run {
  // Stays -1 when the program was ended by a signal; 127 means exec failed.
  int exitCode = -1;
  std::string output;
};

// Runs the program to its end and collects standard output and error.
inline Run runToEnd(const std::vector<std::string>& args) {
  int pipeFds[2];
  EXPECT_EQ(::pipe(pipeFds), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], 1);
    ::dup2(pipeFds[1], 2);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    // Holds borrowed pointers into args, which execv needs alive and ended by a null.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(FAKE_NODE_AGENT_BINARY));
    for (const auto& a : args) {
      argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(FAKE_NODE_AGENT_BINARY, argv.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  Run run;
  char buffer[4096];
  ssize_t n = 0;
  // Read to the end before waiting: a child with more output than the pipe holds would otherwise
  // block and never exit.
  while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
    run.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class FakeNodeAgent : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep tests that run side by side apart.
    root_ = fs::temp_directory_path() / ("fake_node_agent_test_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    dataDir_ = root_ / "data";
    scenario_ = root_ / "scenario.json";
    journal_ = root_ / "journal.jsonl";
  }

  void TearDown() override {
    // The agent must be gone before its folders are removed.
    stop();
    fs::remove_all(root_);
  }

  void start(const std::string& scenario) {
    writeFile(scenario_, scenario);
    startFile(scenario_);
  }

  // Serves a scenario file where it lies, so that its fragments beside it count.
  void startFile(const fs::path& scenario) {
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only standard output is dropped; standard error still reaches the test log.
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::execl(FAKE_NODE_AGENT_BINARY, FAKE_NODE_AGENT_BINARY, "serve", "--data-dir", dataDir_.c_str(), "--scenario",
              scenario.c_str(), "--journal", journal_.c_str(), "--port", "0", nullptr);
      ::_exit(127);
    }
    ASSERT_TRUE(eventually([&] { return fs::exists(portFile()); })) << "no port file";
    connect();
  }

  // Call again whenever the agent may have a new port: the channel and both stubs are replaced.
  void connect() {
    port_ = std::stoi(readFile(portFile()));
    channel_ = grpc::CreateChannel("127.0.0.1:" + std::to_string(port_), grpc::InsecureChannelCredentials());
    health_ = HealthService::NewStub(channel_);
    probe_ = ProbeService::NewStub(channel_);
  }

  // Rewrites the scenario and waits until the agent has taken it.
  void reload(const std::string& scenario) {
    // Counted before the signal, or a quick reload would be missed and the wait would run out.
    const auto before = reloads();
    writeFile(scenario_, scenario);
    ::kill(pid_, SIGHUP);
    ASSERT_TRUE(eventually([&] { return reloads() > before; }));
  }

  int stop() {
    // Guards kill as well: a pid of -1 would signal every process the user may reach. The reset
    // below makes the second stop in TearDown do nothing.
    if (pid_ <= 0) {
      return -1;
    }
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::vector<nlohmann::json> journal() const {
    std::vector<nlohmann::json> lines;
    std::ifstream in(journal_);
    std::string line;
    while (std::getline(in, line)) {
      lines.push_back(nlohmann::json::parse(line));
    }
    return lines;
  }

  int reloads() const {
    int count = 0;
    for (const auto& line : journal()) {
      count += line.value("event", "") == "reloaded" ? 1 : 0;
    }
    return count;
  }

  // A ClientContext serves one call and cannot be copied, so each call gets its own.
  static std::unique_ptr<grpc::ClientContext> context(std::chrono::milliseconds deadline = std::chrono::seconds(5)) {
    auto c = std::make_unique<grpc::ClientContext>();
    c->set_deadline(std::chrono::system_clock::now() + deadline);
    return c;
  }

  // Without a status pointer a failed call fails the test; with one, the caller judges the status.
  vantrel::client::health::PongResponse ping(grpc::Status* status = nullptr) {
    vantrel::client::health::PingRequest request;
    request.set_sequence(7);
    request.set_source_id("tessel_ui");
    vantrel::client::health::PongResponse pong;
    const auto s = health_->Ping(context().get(), request, &pong);
    if (status != nullptr) {
      *status = s;
    } else {
      EXPECT_TRUE(s.ok()) << s.error_message();
    }
    return pong;
  }

  fs::path portFile() const { return dataDir_ / "node_agent" / "port"; }

  fs::path root_, dataDir_, scenario_, journal_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::shared_ptr<grpc::Channel> channel_;
  std::unique_ptr<HealthService::Stub> health_;
  std::unique_ptr<ProbeService::Stub> probe_;
};

}  // namespace fake_node_agent_testing
