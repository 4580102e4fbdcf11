#pragma once

// Publication of a streaming answer: text deltas are coalesced into at most one screen update
// per window (a fixed window from the first delta, not a debounce), every other event is
// published at once. One scheduler per run consumption, on the loop's clock.

#include "core/async/clock.h"
#include "core/state/state.h"
#include "features/agent/domain/models/chat_message.h"

#include <chrono>
#include <functional>
#include <optional>

namespace features::agent {

class StreamUiUpdateScheduler final {
 public:
  using Callback = std::function<void(const ChatMessage&)>;

  explicit StreamUiUpdateScheduler(std::chrono::milliseconds interval = std::chrono::milliseconds(33))
      : interval_(interval) {}
  StreamUiUpdateScheduler(const StreamUiUpdateScheduler&) = delete;
  StreamUiUpdateScheduler& operator=(const StreamUiUpdateScheduler&) = delete;

  // Replaces what is pending; a running window is not restarted.
  void schedule(ChatMessage message, Callback callback);
  // Publishes what is pending, if anything.
  void flushPending();
  // Drops what is pending and publishes message now.
  void flushNow(const ChatMessage& message, const Callback& callback);
  // Drops what is pending, publishing nothing.
  void cancel();

  [[nodiscard]] bool hasPending() const { return pendingMessage_.has_value(); }

 private:
  std::chrono::milliseconds interval_;
  core::async::Timer timer_;
  bool timerRunning_ = false;
  std::optional<ChatMessage> pendingMessage_;
  Callback pendingCallback_;
};

// The coalescing window of a streaming send's text deltas; zero publishes every delta at once
// (for comparison runs only).
extern const core::state::Provider<std::chrono::milliseconds> streamUpdateWindowProvider;

// Which run events reload the run workspace, at most once per minimum interval unless the event
// needs the workspace at once.
class RunWorkspaceRefreshPolicy final {
 public:
  explicit RunWorkspaceRefreshPolicy(std::chrono::milliseconds minInterval = std::chrono::milliseconds(1200))
      : minInterval_(minInterval) {}

  void refreshForEvent(const StreamEvent& event, const std::function<void()>& refreshRunWorkspace);

  [[nodiscard]] static bool requiresImmediateRefresh(const StreamEvent& event);
  [[nodiscard]] static bool shouldRefresh(const StreamEvent& event);

 private:
  std::chrono::milliseconds minInterval_;
  std::optional<core::async::Duration> lastRefreshAt_;
};

}  // namespace features::agent
