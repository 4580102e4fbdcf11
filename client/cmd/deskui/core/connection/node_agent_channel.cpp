#include "core/connection/node_agent_channel.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/channel_arguments.h>

#include <vector>

namespace core::connection {

namespace {
// Retired channels are never destroyed: tearing a channel down while gRPC's callback threads still
// finish its last calls trips the library's reference counts. A retired channel takes no new calls
// and its idle connection closes after the idle time-out.
void retire(std::shared_ptr<grpc::Channel> channel) {
  static auto* retired = new std::vector<std::shared_ptr<grpc::Channel>>();
  if (channel) {
    retired->push_back(std::move(channel));
  }
}
}  // namespace

void NodeAgentChannel::rebuild(const QString& host, int port) {
  const std::lock_guard lock(mutex_);
  target_ = host + QLatin1Char(':') + QString::number(port);
  retire(std::move(channel_));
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
    retire(std::move(channel_));
  }
  if (!channel_) {
    channel_ = open();
    openedAt_ = now;
  }
  return channel_;
}

std::shared_ptr<grpc::Channel> NodeAgentChannel::open() const {
  grpc::ChannelArguments args;
  args.SetInt(GRPC_ARG_CLIENT_IDLE_TIMEOUT_MS, kIdleTimeoutMs);
  // Without a pool of its own a new channel would reuse the previous channel's connection.
  args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
  return grpc::CreateCustomChannel(target_->toStdString(), grpc::InsecureChannelCredentials(), args);
}

}  // namespace core::connection

namespace core::connection {
NodeAgentChannel::~NodeAgentChannel() { retire(std::move(channel_)); }
}  // namespace core::connection
