#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

namespace grpc {
class ChannelInterface;
}

namespace core::connection {

class ChannelProvider;
class FixedChannelProvider;
class ForwardedChannel;
class RpcStub;

// A channel as App code holds it: whether there is one, and which (a replaced channel is another),
// never a way to call through it. Only a stub (RpcStub) calls, through its ChannelProvider.
class ChannelHandle final {
 public:
  ChannelHandle() = default;
  ChannelHandle(std::nullptr_t) {}  // NOLINT(google-explicit-constructor): "no channel"
  explicit operator bool() const { return channel_ != nullptr; }
  friend bool operator==(const ChannelHandle&, const ChannelHandle&) = default;

 private:
  explicit ChannelHandle(std::shared_ptr<grpc::ChannelInterface> channel) : channel_(std::move(channel)) {}
  std::shared_ptr<grpc::ChannelInterface> channel_;
  friend class ChannelProvider;
  friend class FixedChannelProvider;
};

// Where calls find their channel. It is asked once per call, when the call starts, so that a
// replaced channel is picked up by the next call and no caller keeps using a shut-down one.
// Null means "no channel yet": the call fails at once without reaching the network. The channel
// itself is reachable only from a stub, so that no stream is opened past the watch base's key.
class ChannelProvider {
 public:
  virtual ~ChannelProvider() = default;
  // The channel a call starting now would take.
  [[nodiscard]] ChannelHandle handle() { return ChannelHandle(currentChannel()); }

 private:
  [[nodiscard]] virtual std::shared_ptr<grpc::ChannelInterface> currentChannel() = 0;
  friend class ForwardedChannel;
  friend class RpcStub;
};

// A provider whose channel is set from outside: for tests, benchmarks and fixed endpoints.
class FixedChannelProvider final : public ChannelProvider {
 public:
  FixedChannelProvider() = default;
  explicit FixedChannelProvider(std::shared_ptr<grpc::ChannelInterface> channel) : channel_(std::move(channel)) {}
  explicit FixedChannelProvider(ChannelHandle channel) : channel_(std::move(channel.channel_)) {}

  void setChannel(std::shared_ptr<grpc::ChannelInterface> channel) {
    const std::lock_guard lock(mutex_);
    channel_ = std::move(channel);
  }

 private:
  [[nodiscard]] std::shared_ptr<grpc::ChannelInterface> currentChannel() override {
    const std::lock_guard lock(mutex_);
    return channel_;
  }

  std::mutex mutex_;
  std::shared_ptr<grpc::ChannelInterface> channel_;
};

// Hands on the channel of whichever provider `target` names when a call starts (one installed
// later, or none yet).
class ForwardedChannel final : public ChannelProvider {
 public:
  explicit ForwardedChannel(std::function<ChannelProvider*()> target) : target_(std::move(target)) {}

 private:
  [[nodiscard]] std::shared_ptr<grpc::ChannelInterface> currentChannel() override {
    auto* target = target_ ? target_() : nullptr;
    return target != nullptr ? target->currentChannel() : nullptr;
  }

  std::function<ChannelProvider*()> target_;
};

}  // namespace core::connection
