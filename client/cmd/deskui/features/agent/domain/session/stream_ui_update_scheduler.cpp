/*
 * Delays streaming messages so that the newest one of a window reaches its callback, and throttles
 * reloads of the run workspace. The first schedule call starts a timer that ends in flushPending;
 * calls made meanwhile only replace the pending message and callback. The refresh policy filters
 * by event first and then measures the time since the last reload it let through.
 */
#include "features/agent/domain/session/stream_ui_update_scheduler.h"

namespace features::agent {

void StreamUiUpdateScheduler::schedule(ChatMessage message, Callback callback) {
  pendingMessage_ = std::move(message);
  pendingCallback_ = std::move(callback);
  if (timerRunning_) return;
  timerRunning_ = true;
  timer_ = core::async::singleShot(interval_, [this] { flushPending(); });
}

void StreamUiUpdateScheduler::flushPending() {
  timer_.cancel();
  timerRunning_ = false;
  // Both members are emptied before the callback runs, so a callback that calls schedule opens a
  // new window and its message is not wiped afterwards.
  auto message = std::exchange(pendingMessage_, std::nullopt);
  auto callback = std::exchange(pendingCallback_, nullptr);
  if (message && callback) callback(*message);
}

void StreamUiUpdateScheduler::flushNow(const ChatMessage& message, const Callback& callback) {
  // Without this an older delta could be published after the newer message.
  cancel();
  callback(message);
}

void StreamUiUpdateScheduler::cancel() {
  timer_.cancel();
  timerRunning_ = false;
  pendingMessage_.reset();
  pendingCallback_ = nullptr;
}

bool RunWorkspaceRefreshPolicy::requiresImmediateRefresh(const StreamEvent& event) {
  switch (event.phase) {
    case StreamPhase::awaitingApproval:
    case StreamPhase::awaitingUserInput:
    case StreamPhase::completed:
    case StreamPhase::cancelled:
    case StreamPhase::error:
      return true;
    default:
      return false;
  }
}

bool RunWorkspaceRefreshPolicy::shouldRefresh(const StreamEvent& event) {
  return requiresImmediateRefresh(event) || event.phase == StreamPhase::contextWindowUpdated ||
         !event.artifacts.isEmpty() || event.userQuestion || event.toolCallInfo || event.toolCallDelta ||
         event.subAgentInfo || event.fileChangeset || event.agentStep;
}

void RunWorkspaceRefreshPolicy::refreshForEvent(const StreamEvent& event,
                                                const std::function<void()>& refreshRunWorkspace) {
  if (!shouldRefresh(event)) return;
  const auto now = core::async::clock().elapsed();
  // With 1200 ms, a tool event 500 ms after the last reload is dropped, not queued. An urgent
  // event passes and restarts the interval as well.
  if (!requiresImmediateRefresh(event) && lastRefreshAt_ && now - *lastRefreshAt_ < minInterval_) return;
  lastRefreshAt_ = now;
  if (refreshRunWorkspace) refreshRunWorkspace();
}

}  // namespace features::agent

namespace features::agent {

const core::state::Provider<std::chrono::milliseconds> streamUpdateWindowProvider(
    [](core::state::Ref&) { return std::chrono::milliseconds(33); }, {.name = "streamUpdateWindowProvider"});

}  // namespace features::agent
