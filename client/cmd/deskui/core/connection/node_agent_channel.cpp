#include "core/connection/node_agent_channel.h"

#include "core/connection/message_limits.h"

#include "core/async/event_loop.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/channel_arguments.h>

#include <algorithm>

namespace core::connection {

void NodeAgentChannel::rebuild(const QString& host, int port) {
  const std::lock_guard lock(mutex_);
  target_ = host + QLatin1Char(':') + QString::number(port);
  retire();
  openedAt_.reset();
}

bool NodeAgentChannel::exists() const {
  const std::lock_guard lock(mutex_);
  return target_.has_value();
}

QString NodeAgentChannel::target() const {
  const std::lock_guard lock(mutex_);
  return target_.value_or(QString());
}

std::shared_ptr<grpc::ChannelInterface> NodeAgentChannel::currentChannel() {
  const std::lock_guard lock(mutex_);
  if (!target_) {
    return nullptr;
  }
  const auto now = async::elapsed();
  if (channel_ && openedAt_ && now - *openedAt_ > kConnectionLifetime) {
    retire();
  }
  if (!channel_) {
    channel_ = open();
    openedAt_ = now;
  }
  return channel_;
}

int NodeAgentChannel::retiredAlive() const {
  const std::lock_guard lock(mutex_);
  std::erase_if(retired_, [](const std::weak_ptr<grpc::Channel>& channel) { return channel.expired(); });
  return static_cast<int>(retired_.size());
}

void NodeAgentChannel::retire() {
  if (!channel_) {
    return;
  }
  std::erase_if(retired_, [](const std::weak_ptr<grpc::Channel>& channel) { return channel.expired(); });
  retired_.emplace_back(channel_);
  // Our reference goes in a later turn, not here: gRPC's callback threads stop when the last
  // channel that made calls goes, and dropping an idle channel before the call that retired it has
  // started on its successor would stop them only for that call to start them again.
  async::post([channel = std::move(channel_)]() mutable { channel.reset(); });
}

std::shared_ptr<grpc::Channel> NodeAgentChannel::open() const {
  grpc::ChannelArguments args;
  args.SetInt(GRPC_ARG_CLIENT_IDLE_TIMEOUT_MS, kIdleTimeoutMs);
  // Without a pool of its own a new channel would reuse the previous channel's connection, and a
  // retired channel's connection would outlive the channel.
  args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
  args.SetMaxReceiveMessageSize(kMaxReceiveMessageBytes);
  return grpc::CreateCustomChannel(target_->toStdString(), grpc::InsecureChannelCredentials(), args);
}

NodeAgentChannel::~NodeAgentChannel() = default;

}  // namespace core::connection
