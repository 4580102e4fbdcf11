#pragma once

// Helpers of the update tests: scripts that stand in for programs, and a task followed while
// the test drives the clock.

#include "core/async/wait.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace core::update::testing {

// Writes an executable shell script ("#!/bin/sh" and body) at path, creating its folder.
void writeScript(const QString& path, const QString& body);
void writeText(const QString& path, const QByteArray& text);
[[nodiscard]] QByteArray readText(const QString& path);

// Processes Qt events until pred holds or the real-time limit passes; answers pred.
bool waitFor(const std::function<bool()>& pred, int limitMs = 30'000);

// The outcome of a task that runs on while the test advances a fake clock.
template <class T>
class Followed final {
 public:
  using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
  struct State {
    bool done = false;
    std::optional<Stored> value;
    std::exception_ptr error;
  };

  explicit Followed(QCoro::Task<T> task) : state_(std::make_shared<State>()) { drive(state_, std::move(task)); }

  [[nodiscard]] bool done() const { return state_->done; }
  [[nodiscard]] const std::exception_ptr& error() const { return state_->error; }
  [[nodiscard]] const std::optional<Stored>& value() const { return state_->value; }
  // The failure's what(), empty when the task succeeded or still runs.
  [[nodiscard]] QString errorText() const {
    if (!state_->error) {
      return {};
    }
    try {
      std::rethrow_exception(state_->error);
    } catch (const std::exception& e) {
      return QString::fromStdString(e.what());
    }
  }

 private:
  static QCoro::Task<> drive(std::shared_ptr<State> s, QCoro::Task<T> task) {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await task;
        s->value.emplace(true);
      } else {
        s->value.emplace(co_await task);
      }
    } catch (...) {
      s->error = std::current_exception();
    }
    s->done = true;
  }
  std::shared_ptr<State> state_;
};

// Runs a task to its end on the real clock and answers its failure text (empty on success).
template <class T>
QString failureOf(QCoro::Task<T> task) {
  try {
    async::blockingWait(task, std::chrono::seconds(90));
  } catch (const std::exception& e) {
    return QString::fromStdString(e.what());
  }
  return {};
}

}  // namespace core::update::testing
