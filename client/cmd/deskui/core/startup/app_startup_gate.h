#pragma once

// The start-up gate's state: it runs the preparation once at start and again on each retry,
// keeps the splash for at least the minimum time, and fails when the time limit passes first
// (the preparation itself runs on; its late outcome is ignored).

#include "core/async/clock.h"
#include "core/async/combinators.h"
#include "core/async/completer.h"
#include "core/async/lifetime.h"
#include "core/log/log.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace core::startup {

enum class StartupGatePhase { loading, failed, ready };

inline constexpr async::Duration kMinimumSplashTime{420};
inline constexpr async::Duration kStartupTimeLimit{60000};

// The signals of every gate; the preparation's result type is the subclass's.
class AppStartupGateBase : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  [[nodiscard]] StartupGatePhase phase() const { return phase_; }
  // The failure of the last run, while failed.
  [[nodiscard]] std::exception_ptr error() const { return error_; }
  // How many runs were started (1 after start, plus one per retry).
  [[nodiscard]] int runCount() const { return runs_; }

 signals:
  // The view shows the splash (loading), the failure page (failed) or the application (ready).
  void phaseChanged(core::startup::StartupGatePhase phase);

 protected:
  void setPhase(StartupGatePhase phase, std::exception_ptr error = nullptr) {
    error_ = error;
    if (phase_ != phase) {
      phase_ = phase;
      emit phaseChanged(phase);
    }
  }

  StartupGatePhase phase_ = StartupGatePhase::loading;
  std::exception_ptr error_;
  int runs_ = 0;
};

template <class Snapshot>
class AppStartupGate final : public AppStartupGateBase {
 public:
  using Loader = std::function<QCoro::Task<Snapshot>()>;

  // Starts loading at once. splashShownBefore: how long the same splash has been on screen
  // already (the program's own, before the gate existed); the first run keeps it up only for the
  // rest of the minimum, a retry for the whole minimum.
  explicit AppStartupGate(Loader loader, async::Duration minimumSplash = kMinimumSplashTime,
                          async::Duration timeLimit = kStartupTimeLimit, QObject* parent = nullptr,
                          async::Duration splashShownBefore = async::Duration(0))
      : AppStartupGateBase(parent),
        loader_(std::move(loader)),
        minimumSplash_(minimumSplash),
        timeLimit_(timeLimit),
        splashShownBefore_(std::max(async::Duration(0), splashShownBefore)) {
    run();
  }

  // While ready, the snapshot the application is built with.
  [[nodiscard]] const std::optional<Snapshot>& snapshot() const { return snapshot_; }

  // Shows the splash again and starts a new preparation from the beginning.
  void retry() { run(); }

 private:
  void run() {
    ++runs_;
    const auto generation = generation_.next();
    snapshot_.reset();
    setPhase(StartupGatePhase::loading);
    const auto minimum = runs_ == 1 ? std::max(async::Duration(0), minimumSplash_ - splashShownBefore_) : minimumSplash_;
    settle(generation, minimum);
  }

  QCoro::Task<> settle(std::uint64_t generation, async::Duration minimum) {
    const auto alive = lifetime_.token();
    try {
      auto snapshot = co_await load(loader_, minimum, timeLimit_);
      if (!alive || !generation_.isCurrent(generation)) {
        co_return;
      }
      snapshot_ = std::move(snapshot);
      setPhase(StartupGatePhase::ready);
    } catch (...) {
      if (!alive || !generation_.isCurrent(generation)) {
        co_return;
      }
      setPhase(StartupGatePhase::failed, std::current_exception());
    }
  }

  // Both the limited preparation and the minimum splash time are waited for, so even an
  // immediate failure shows the splash for the whole minimum.
  static QCoro::Task<Snapshot> load(Loader loader, async::Duration minimum, async::Duration limit) {
    auto limited = std::make_shared<async::Completer<Snapshot>>();
    race(limited, std::move(loader), limit);
    co_await async::delay(minimum);
    try {
      co_return co_await limited->wait();
    } catch (const std::exception& error) {
      log::Log::e(QString::fromUtf8("应用启动准备失败"), log::LogError::of(error), true);
      throw;
    } catch (...) {
      log::Log::e(QString::fromUtf8("应用启动准备失败"), log::LogError::of(std::current_exception()), true);
      throw;
    }
  }

  static QCoro::Task<> race(std::shared_ptr<async::Completer<Snapshot>> limited, Loader loader,
                            async::Duration limit) {
    try {
      limited->complete(co_await async::withTimeout(startLoader(std::move(loader)), limit));
    } catch (...) {
      limited->completeError(std::current_exception());
    }
  }

  // A loader that throws before its first suspension fails the run like any other failure.
  static QCoro::Task<Snapshot> startLoader(Loader loader) { co_return co_await loader(); }

  Loader loader_;
  async::Duration minimumSplash_;
  async::Duration timeLimit_;
  async::Duration splashShownBefore_;
  std::optional<Snapshot> snapshot_;
  async::Generation generation_;
  async::Lifetime lifetime_;
};

}  // namespace core::startup
