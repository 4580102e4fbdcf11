/*
 * Starts the plugin channels one frame after storage is ready and an account is signed in, and
 * suspends them at once on sign-out. update compares its inputs with initialized_, so it does
 * nothing while the flag already matches them. An exception from either call is logged and goes no
 * further.
 */
#include "app/plugin_channel_initializer.h"

#include "core/async/event_loop.h"
#include "core/connection/plugin_channel_manager.h"
#include "core/log/log.h"

namespace app {

PluginChannelInitializer::Channels PluginChannelInitializer::standardChannels() {
  return {
      [] { return core::connection::PluginChannelManager::instance().initialize(); },
      [] { return core::connection::PluginChannelManager::instance().suspend(); },
  };
}

PluginChannelInitializer::PluginChannelInitializer(Channels channels, QObject* parent)
    : QObject(parent), channels_(std::move(channels)) {}

// A start still waiting holds its own share of this flag and reads it before it touches a member.
PluginChannelInitializer::~PluginChannelInitializer() { *alive_ = false; }

void PluginChannelInitializer::update(std::optional<bool> storageReady, bool signedIn) {
  if (storageReady.value_or(false) && signedIn && !initialized_) {
    initialized_ = true;
    core::async::afterFrame(this, [this] {
      // A sign-out in the same frame leaves nothing to start.
      if (initialized_) runInitialize();
    });
  } else if (!signedIn && initialized_) {
    initialized_ = false;
    // At once, not a frame later: a return told meanwhile would read the plugins of an account gone.
    if (auto suspend = channels_.suspend) {
      // The function is passed as a parameter, not captured, so the coroutine's frame holds it
      // even after the lambda and this object are gone.
      [](std::function<QCoro::Task<>()> run) -> QCoro::Task<> {
        try {
          co_await run();
        } catch (...) {
          core::log::Log::e(QStringLiteral("PluginChannelManager 暂停失败"),
                            core::log::LogError::of(std::current_exception()), true);
        }
      }(suspend);
    }
  }
}

QCoro::Task<> PluginChannelInitializer::runInitialize() {
  const auto alive = alive_;
  try {
    if (channels_.initialize) {
      // Copied into the coroutine's frame, so it outlives this object if that is destroyed during
      // the await.
      auto initialize = channels_.initialize;
      co_await initialize();
    }
  } catch (...) {
    if (*alive) {
      initialized_ = false;
    }
    core::log::Log::e(QStringLiteral("PluginChannelManager 初始化失败"),
                      core::log::LogError::of(std::current_exception()), true);
  }
}

}  // namespace app
