#pragma once

// For the live handlers' tests: a stream's end as the client would meet it, every message kept
// in order, and a wait for the end.

#include "generic_service.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace fake_node_agent {

class RecordingStreamSink final : public LiveStreamSink {
 public:
  void send(std::string message) override {
    std::lock_guard lock(mutex);
    messages.push_back(std::move(message));
  }
  void finish(grpc::Status status) override {
    std::lock_guard lock(mutex);
    finished = true;
    final = std::move(status);
    done.notify_all();
  }
  [[nodiscard]] bool open() const override { return !finished; }
  void wait() {
    std::unique_lock lock(mutex);
    done.wait_for(lock, std::chrono::seconds(10), [this] { return finished; });
  }

  std::mutex mutex;
  std::condition_variable done;
  std::vector<std::string> messages;
  bool finished = false;
  grpc::Status final;
};

}  // namespace fake_node_agent
