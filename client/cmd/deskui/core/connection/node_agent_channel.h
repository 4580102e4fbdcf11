#pragma once

#include "core/async/clock.h"
#include "core/connection/channel_provider.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace grpc {
class Channel;
}

namespace core::connection {

// The one channel to the node agent: plaintext HTTP/2, idle connections closed after 300 s, no
// keepalive pings, and a 5 s lifetime of a connection for new calls: a call that starts more than
// 5 s after the current connection was opened goes out on a fresh connection, while calls still
// running on the old one finish there.
//
// Each connection is a channel of its own. A replaced (retired) channel takes no new calls; the
// calls still running on it keep it alive, and the last of them to end releases it on the Qt
// thread, which closes its connection.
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

  // Retired channels not yet destroyed: those whose calls are still running, and those whose
  // release waits for the next turn of the event loop.
  [[nodiscard]] int retiredAlive() const;

 private:
  // Null until rebuild() was called.
  [[nodiscard]] std::shared_ptr<grpc::ChannelInterface> currentChannel() override;
  [[nodiscard]] std::shared_ptr<grpc::Channel> open() const;
  void retire();

  mutable std::mutex mutex_;
  std::optional<QString> target_;
  std::shared_ptr<grpc::Channel> channel_;
  // When the first call went out on channel_, which opened its connection.
  std::optional<async::Duration> openedAt_;
  mutable std::vector<std::weak_ptr<grpc::Channel>> retired_;
};

}  // namespace core::connection
