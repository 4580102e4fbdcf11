#pragma once

#include <memory>
#include <mutex>

namespace grpc {
class ChannelInterface;
}

namespace core::connection {

// Where calls find their channel. It is asked once per call, when the call starts, so that a
// replaced channel is picked up by the next call and no caller keeps using a shut-down one.
// Null means "no channel yet": the call fails at once without reaching the network.
class ChannelProvider {
 public:
  virtual ~ChannelProvider() = default;
  [[nodiscard]] virtual std::shared_ptr<grpc::ChannelInterface> currentChannel() = 0;
};

// A provider whose channel is set from outside: for tests, benchmarks and fixed endpoints.
class FixedChannelProvider final : public ChannelProvider {
 public:
  FixedChannelProvider() = default;
  explicit FixedChannelProvider(std::shared_ptr<grpc::ChannelInterface> channel) : channel_(std::move(channel)) {}

  void setChannel(std::shared_ptr<grpc::ChannelInterface> channel) {
    const std::lock_guard lock(mutex_);
    channel_ = std::move(channel);
  }

  [[nodiscard]] std::shared_ptr<grpc::ChannelInterface> currentChannel() override {
    const std::lock_guard lock(mutex_);
    return channel_;
  }

 private:
  std::mutex mutex_;
  std::shared_ptr<grpc::ChannelInterface> channel_;
};

}  // namespace core::connection
