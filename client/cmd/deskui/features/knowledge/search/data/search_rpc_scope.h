#pragma once

// The cancellation unit of a group of search calls: once cancelled it stays so, every call in
// flight is cancelled and every later call fails at once. A call that runs longer than 15 s
// cancels the whole group.

#include "core/async/clock.h"
#include "core/connection/rpc_status.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <set>

namespace features::search {

inline constexpr std::chrono::seconds kSearchCallDeadline{15};
inline constexpr char kSearchCancelled[] = "搜索请求已取消";

class SearchRpcScope final : public std::enable_shared_from_this<SearchRpcScope> {
 public:
  [[nodiscard]] static std::shared_ptr<SearchRpcScope> create() {
    return std::shared_ptr<SearchRpcScope>(new SearchRpcScope);
  }
  ~SearchRpcScope() { cancelAll(); }

  [[nodiscard]] bool isCancelled() const { return cancelled_; }

  void cancel() {
    if (cancelled_) return;
    cancelled_ = true;
    cancelAll();
  }

  // start begins one call with the given context as its CallOptions context (destroying it
  // cancels the call).
  template <class Result>
  QCoro::Task<Result> run(std::function<QCoro::Task<Result>(QObject* context)> start) {
    if (cancelled_) {
      co_return cancelledResult<Result>();
    }
    auto self = shared_from_this();
    auto* context = new QObject;
    calls_.insert(context);
    std::weak_ptr<SearchRpcScope> weak = self;
    auto watchdog = core::async::singleShot(kSearchCallDeadline, [weak] {
      if (auto scope = weak.lock()) scope->cancel();
    });
    Result result = co_await start(context);
    watchdog.cancel();
    if (calls_.erase(context) > 0) delete context;
    if (result.ok() && cancelled_) {
      co_return cancelledResult<Result>();
    }
    co_return result;
  }

 private:
  SearchRpcScope() = default;

  template <class Result>
  static Result cancelledResult() {
    Result result;
    result.status = grpc::Status(grpc::StatusCode::CANCELLED, kSearchCancelled);
    return result;
  }

  void cancelAll() {
    const auto calls = calls_;
    calls_.clear();
    for (auto* context : calls) delete context;
  }

  bool cancelled_ = false;
  std::set<QObject*> calls_;
};

}  // namespace features::search
