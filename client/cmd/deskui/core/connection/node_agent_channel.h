#pragma once

#include "core/async/clock.h"
#include "core/connection/channel_provider.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace grpc {
class Channel;
}

namespace core::connection {

// The one channel to the node agent: plaintext HTTP/2, idle connections closed after 300 s, no
// keepalive pings, and a 5 s lifetime of a connection for new calls: a call that starts more than
// 5 s after the current connection was opened goes out on a fresh connection, while calls still
// running on the old one finish there (each call keeps its own channel alive until it ends).
class NodeAgentChannel final : public ChannelProvider {
 public:
  static constexpr async::Duration kConnectionLifetime{5000};
  static constexpr int kIdleTimeoutMs = 300000;

  NodeAgentChannel() = default;
  ~NodeAgentChannel() override;

  // Points the channel at a new endpoint; the previous connection takes no new calls.
  void rebuild(const QString& host, int port);
  [[nodiscard]] bool exists() const;
  [[nodiscard]] QString target() const;

  // Null until rebuild() was called.
  [[nodiscard]] std::shared_ptr<grpc::ChannelInterface> currentChannel() override;

 private:
  [[nodiscard]] std::shared_ptr<grpc::Channel> open() const;

  mutable std::mutex mutex_;
  std::optional<QString> target_;
  std::shared_ptr<grpc::Channel> channel_;
  // When the first call went out on channel_, which opened its connection.
  std::optional<async::Duration> openedAt_;
};

}  // namespace core::connection
