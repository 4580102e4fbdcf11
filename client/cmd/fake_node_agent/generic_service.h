#pragma once

#include "journal.h"
#include "scenario.h"
#include "scenario_memory.h"
#include "timer_queue.h"

#include <grpcpp/generic/async_generic_service.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace fake_node_agent {

// Where a live handler writes the messages of a server stream. Thread-safe; once the client has
// gone, writes are dropped and open() answers false.
class LiveStreamSink {
 public:
  virtual ~LiveStreamSink() = default;
  virtual void send(std::string message) = 0;
  virtual void finish(grpc::Status status) = 0;
  [[nodiscard]] virtual bool open() const = 0;
};

// Answers methods with code instead of scripted replies: a rule {"live": "<name>"} hands its
// requests to the handler registered under that name (with the rule's "options").
class LiveMethods {
 public:
  virtual ~LiveMethods() = default;
  // A single reply, or a status.
  virtual grpc::Status unary(const std::string& path, const std::string& request, const nlohmann::json& options,
                             std::string* reply) = 0;
  // A server stream; the sink stays usable until finish() or the client's cancel.
  virtual void stream(const std::string& path, const std::string& request, const nlohmann::json& options,
                      std::shared_ptr<LiveStreamSink> sink) = 0;
  // A client stream whose every message the handler reads (an upload it keeps), instead of the last.
  [[nodiscard]] virtual bool readsWholeClientStream(const std::string& /*path*/) const { return false; }
  virtual grpc::Status clientStream(const std::string& path, const std::vector<std::string>& messages,
                                    const nlohmann::json& options, std::string* reply) {
    return unary(path, messages.empty() ? std::string() : messages.back(), options, reply);
  }
};

// Answers every method of every compiled service from the current scenario. Outlives the servers
// it answers for: a reload that moves the port builds a new server on the same state.
class GenericService final {
 public:
  GenericService(std::shared_ptr<const Scenario> scenario, Journal& journal, std::string machineId);

  void setScenario(std::shared_ptr<const Scenario> scenario);
  [[nodiscard]] std::shared_ptr<const Scenario> scenario() const;
  [[nodiscard]] const std::string& machineId() const { return machineId_; }
  [[nodiscard]] Journal& journal() { return journal_; }
  // Fresh ids and kept records of the rules that ask for them; outlive reloads.
  [[nodiscard]] ScenarioMemory& memory() { return memory_; }
  [[nodiscard]] TimerQueue& timers() { return timers_; }
  // Work taken off the calls' threads (the journal's JSON of client-stream messages), in order.
  [[nodiscard]] TimerQueue& background() { return background_; }
  [[nodiscard]] std::chrono::steady_clock::time_point startedAt() const { return startedAt_; }

  grpc::ServerGenericBidiReactor* createReactor(grpc::GenericCallbackServerContext* context);

  // The scenario flags; they outlive reloads, so a reloaded demo keeps its sign-in.
  [[nodiscard]] std::map<std::string, std::string> flags() const;
  void setFlags(const std::map<std::string, std::string>& changes);
  // False when the flags already hold; otherwise wake runs (on the timer thread) after the next
  // change of any flag, once, and true is answered.
  bool waitForFlags(const std::map<std::string, std::string>& wanted, std::function<void()> wake);
  // Keeps the named flags in file: reads them from it now, writes them on every change.
  void keepFlagsIn(std::filesystem::path file, std::vector<std::string> names);

  // Runs on each built-in ping the scenario says rewrites the pid file (its call's thread).
  void setPidRewrite(std::function<void()> rewrite) { pidRewrite_ = std::move(rewrite); }
  void rewritePid() const {
    if (pidRewrite_) pidRewrite_();
  }
  [[nodiscard]] std::uint64_t nextPing() { return ++pings_; }

  void registerLive(const std::string& name, std::shared_ptr<LiveMethods> handler);
  [[nodiscard]] std::shared_ptr<LiveMethods> live(const std::string& name) const;
  // Whether a live handler keeps every message of this method's client streams.
  [[nodiscard]] bool liveReadsWholeClientStream(const std::string& path) const;

 private:
  std::function<void()> pidRewrite_;
  std::atomic<std::uint64_t> pings_{0};
  mutable std::mutex mutex_;
  std::shared_ptr<const Scenario> scenario_;
  std::map<std::string, std::string> flags_;
  std::vector<std::function<void()>> flagWaiters_;
  std::filesystem::path flagsFile_;
  std::vector<std::string> persistedFlags_;
  std::map<std::string, std::shared_ptr<LiveMethods>> live_;
  Journal& journal_;
  ScenarioMemory memory_;
  std::string machineId_;
  TimerQueue timers_;
  TimerQueue background_;
  std::chrono::steady_clock::time_point startedAt_ = std::chrono::steady_clock::now();
};

// gRPC binds a generic service to one server for good; each server gets its own adapter.
class GenericServiceAdapter final : public grpc::CallbackGenericService {
 public:
  explicit GenericServiceAdapter(GenericService& service) : service_(service) {}
  grpc::ServerGenericBidiReactor* CreateReactor(grpc::GenericCallbackServerContext* context) override {
    return service_.createReactor(context);
  }

 private:
  GenericService& service_;
};

}  // namespace fake_node_agent
