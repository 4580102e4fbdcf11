#pragma once

// Decides when the plugin channels run: started once storage set-up is ready and an account is
// signed in, suspended on sign-out. Storage set-up turning back to not ready suspends nothing.

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class PluginChannelInitializer final : public QObject {
  Q_OBJECT

 public:
  struct Channels {
    std::function<QCoro::Task<>()> initialize;
    std::function<QCoro::Task<>()> suspend;
  };
  // The shared PluginChannelManager's initialize and suspend.
  [[nodiscard]] static Channels standardChannels();

  explicit PluginChannelInitializer(Channels channels, QObject* parent = nullptr);
  ~PluginChannelInitializer() override;

  // One decision, as on each rebuild of the root: storageReady is none while its status loads or
  // failed. The call it decides on runs after the current frame and is not awaited. A failed
  // start clears the flag, so the next decision tries again.
  void update(std::optional<bool> storageReady, bool signedIn);

  [[nodiscard]] bool initialized() const { return initialized_; }

 private:
  QCoro::Task<> runInitialize();

  Channels channels_;
  bool initialized_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app
