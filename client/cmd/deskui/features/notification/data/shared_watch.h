#pragma once

// One long-lived server stream shared by every listener: the call runs while at least one
// listener exists, is opened again 5 s after each failure or end while listeners remain, and
// stops with the last listener. A row of reopens without a clean stretch between them ends the
// row: its listeners hear the ReopenFailure once, and the watch goes on trying every
// kReopens.longest while anybody listens, since nobody sees the approvals or the count stop. A
// restart (the retry) starts a new row at once, and so does the node agent's return while the
// watch waits to reopen (core::connection::WatchReopener). A key (the approvals' space)
// can change under it: the running call is replaced, and a generation number drops whatever the
// replaced call still reports, its reconnect included.
//
// Any failure to open the call, a missing channel included, is a failure like any other: it is
// reported to the listeners and followed by the reconnect, so the watch never silently stops.

#include "core/async/clock.h"
#include "core/async/stream.h"
#include "core/connection/watch_reopener.h"
#include "core/log/log.h"
#include "core/paging/reopen_policy.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace features::notification {

// What a watch call reports: events, then exactly one end (with the failure, if any).
template <class T>
struct WatchCallbacks {
  std::function<void(T)> onEvent;
  std::function<void(std::exception_ptr)> onError;
  std::function<void()> onDone;
};

// A short, secret-free description of a watch failure for the log.
QString describeWatchFailure(const std::exception_ptr& error);

template <class T>
class SharedWatch final {
 public:
  // Opens the call for the key with the stream key its reopener handed out; the subscription
  // cancels it. May throw.
  using Opener = std::function<core::async::Subscription(const core::connection::StreamKey& streamKey,
                                                         const QString& key, WatchCallbacks<T> callbacks)>;

  static constexpr core::async::Duration kReconnectDelay{5000};
  static constexpr core::paging::ReopenSchedule kReopens{.first = kReconnectDelay,
                                                         .step = core::async::Duration::zero(),
                                                         .longest = core::async::Duration(30000),
                                                         .maxReopens = 10,
                                                         .cleanStretch = core::async::Duration(30000)};

  // `returns`: the node agent's returns (the connector's returnStream()), each of which starts the
  // watch again at once while it waits to reopen, past the end of a row included. `returnHeld`
  // (the connector's returnHeld()): while a return waits for a new process to say whose account it
  // holds, nothing opens the watch but that return.
  SharedWatch(QString methodName, QString tag, Opener opener, QString key = {},
              core::async::Stream<std::uint64_t> returns = {}, std::function<bool()> returnHeld = {})
      : state_(std::make_shared<State>(methodName)) {
    state_->methodName = std::move(methodName);
    state_->logger = core::log::TaggedLogger(std::move(tag));
    state_->opener = std::move(opener);
    state_->key = std::move(key);
    std::weak_ptr<State> weak = state_;
    state_->reopener.setHooks({.open = [weak](const core::connection::StreamKey& streamKey) {
      if (auto st = weak.lock()) start(st, streamKey);
    }});
    state_->reopener.followReturns(std::move(returns), std::move(returnHeld));
  }
  ~SharedWatch() {
    ++state_->generation;
    state_->reopener.stop();
    state_->call.cancel();
  }
  SharedWatch(const SharedWatch&) = delete;
  SharedWatch& operator=(const SharedWatch&) = delete;

  // A listen-only view; listening counts as a listener of the shared call.
  [[nodiscard]] core::async::Stream<T> stream() const {
    std::weak_ptr<State> weak = state_;
    return core::async::Stream<T>([weak](core::async::StreamHandlers<T> handlers) {
      auto s = weak.lock();
      if (!s) {
        return core::async::Subscription();
      }
      auto inner = s->fanOut.listen(std::move(handlers));
      auto held = std::make_shared<core::async::Subscription>(std::move(inner));
      ++s->listeners;
      if (s->listeners == 1) {
        s->reopener.restart();
      }
      return core::async::Subscription([weak, held] {
        held->cancel();
        if (auto st = weak.lock()) {
          if (--st->listeners == 0) {
            stopIdle(st);
          }
        }
      });
    });
  }

  // Another key replaces the running call (under a new generation); the same key changes nothing.
  void setKey(const QString& key) {
    if (key == state_->key) {
      return;
    }
    state_->key = key;
    restart(state_);
  }
  // Stops and reopens the call when somebody listens.
  void restart() {
    if (state_->listeners > 0) {
      restart(state_);
    }
  }

  [[nodiscard]] const QString& key() const { return state_->key; }
  [[nodiscard]] int listenerCount() const { return state_->listeners; }
  [[nodiscard]] bool callOpen() const { return state_->call.isActive(); }
  [[nodiscard]] bool reconnectPending() const { return state_->reopener.waiting(); }
  [[nodiscard]] bool hasEnded() const { return state_->reopener.ended(); }

 private:
  struct State {
    explicit State(const QString& method)
        : reopener(method, kReopens) {}
    QString methodName;
    core::connection::WatchReopener reopener;
    core::log::TaggedLogger logger{QString()};
    Opener opener;
    QString key;
    core::async::BroadcastStream<T> fanOut{core::async::Delivery::Sync};
    core::async::Subscription call;
    bool connecting = false;
    int listeners = 0;
    std::uint64_t generation = 0;
  };
  std::shared_ptr<State> state_;

  static void restart(const std::shared_ptr<State>& s) {
    ++s->generation;
    s->call.cancel();
    s->reopener.restart();
  }

  static void stopIdle(const std::shared_ptr<State>& s) {
    // A later first listener starts a new row.
    ++s->generation;
    s->reopener.stop();
    s->call.cancel();
  }

  static void start(const std::shared_ptr<State>& s, const core::connection::StreamKey& streamKey) {
    if (s->connecting || s->call.isActive() || s->listeners == 0) {
      return;
    }
    s->connecting = true;
    const auto generation = s->generation;
    s->logger.d(QStringLiteral("建立 %1 流连接").arg(s->methodName));
    std::weak_ptr<State> weak = s;
    auto current = [weak, generation]() -> std::shared_ptr<State> {
      auto st = weak.lock();
      return st && st->generation == generation ? st : nullptr;
    };
    // A call may end before its opener has returned; it is then not kept as the running one.
    auto ended = std::make_shared<bool>(false);
    WatchCallbacks<T> callbacks;
    callbacks.onEvent = [current](T event) {
      if (auto st = current()) {
        st->reopener.delivered();
        st->fanOut.add(event);
      }
    };
    callbacks.onError = [current, generation, ended](std::exception_ptr error) {
      *ended = true;
      if (auto st = current()) {
        st->logger.w(QStringLiteral("%1 流异常: %2，5秒后重连").arg(st->methodName, describeWatchFailure(error)));
        st->fanOut.addError(error);
        scheduleReconnect(st, generation, core::paging::ReopenCause::failed);
      }
    };
    callbacks.onDone = [current, generation, ended] {
      *ended = true;
      if (auto st = current()) {
        st->logger.d(QStringLiteral("%1 流正常结束，5秒后重连").arg(st->methodName));
        scheduleReconnect(st, generation, core::paging::ReopenCause::ended);
      }
    };
    try {
      auto call = s->opener(streamKey, s->key, std::move(callbacks));
      s->connecting = false;
      if (s->generation == generation && !*ended) {
        s->call = std::move(call);
        s->reopener.opened();
      }
    } catch (...) {
      s->connecting = false;
      if (s->generation != generation) {
        return;
      }
      const auto error = std::current_exception();
      s->logger.w(QStringLiteral("%1 建立失败: %2，5秒后重连").arg(s->methodName, describeWatchFailure(error)));
      s->fanOut.addError(error);
      scheduleReconnect(s, generation, core::paging::ReopenCause::failed);
    }
  }

  static void scheduleReconnect(const std::shared_ptr<State>& s, std::uint64_t generation,
                                core::paging::ReopenCause cause) {
    if (s->generation != generation) {
      return;
    }
    // The ended call's handle is dropped without cancelling anything further.
    auto ended = std::move(s->call);
    if (s->listeners == 0) {
      return;
    }
    if (const auto endedNow = s->reopener.reopen(cause)) {
      s->logger.w(QStringLiteral("%1 流接连重连失败，此后每 30 秒重试").arg(s->methodName),
                  core::log::LogError::of(endedNow));
      // A listener that leaves on hearing the end takes the retry with it.
      s->fanOut.addError(endedNow);
    }
    // Releasing the ended call after the state is consistent: its cancel is harmless.
    ended.cancel();
  }
};

}  // namespace features::notification
