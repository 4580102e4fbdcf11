#pragma once

// The value of an asynchronous provider: loading, data or error.
//
// Besides its kind, an AsyncValue can carry the previous outcome while a new one
// is computed:
// - reloading (a watched value changed): kind Loading, previous value/error kept;
// - refreshing (invalidate/refresh): kind stays Data or Error, isLoading() true;
// - waiting for an automatic retry: kind Loading with the failure attached.
// when() shows the loading branch for a reload and the previous outcome for a refresh.

#include <QCoro/QCoroTask>
#include <QString>

#include <concepts>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

namespace core::state {

// A failure held by an AsyncValue: the exception itself and where it happened.
struct AsyncError {
  std::exception_ptr exception;
  QString context;  // e.g. the provider's name; free text

  // The exception's what() text (or a fixed text for non-standard exceptions).
  [[nodiscard]] QString message() const;
  // The held exception as E, or nullptr when it is of another type.
  template <class E>
  [[nodiscard]] const E* as() const {
    if (!exception) {
      return nullptr;
    }
    try {
      std::rethrow_exception(exception);
    } catch (const E& e) {
      return &e;  // refers to the object owned by `exception`
    } catch (...) {
      return nullptr;
    }
  }
  [[noreturn]] void rethrow() const { std::rethrow_exception(exception); }
  bool operator==(const AsyncError& o) const { return exception == o.exception; }
};

[[nodiscard]] AsyncError makeAsyncError(std::exception_ptr e, QString context = {});

// Thrown by requireValue() on a value that has neither data nor an error.
class NoValueError final : public std::logic_error {
 public:
  NoValueError() : std::logic_error("AsyncValue has no value yet") {}
};

template <class T>
class AsyncValue final {
 public:
  enum class Kind { Loading, Data, Error };

  AsyncValue() = default;  // loading
  [[nodiscard]] static AsyncValue loading() { return AsyncValue(); }
  [[nodiscard]] static AsyncValue data(T value) {
    AsyncValue v;
    v.kind_ = Kind::Data;
    v.loading_ = false;
    v.value_.emplace(std::move(value));
    return v;
  }
  [[nodiscard]] static AsyncValue error(AsyncError e) {
    AsyncValue v;
    v.kind_ = Kind::Error;
    v.loading_ = false;
    v.error_.emplace(std::move(e));
    return v;
  }
  [[nodiscard]] static AsyncValue error(std::exception_ptr e, QString context = {}) {
    return error(makeAsyncError(std::move(e), std::move(context)));
  }

  [[nodiscard]] Kind kind() const { return kind_; }
  [[nodiscard]] bool isLoading() const { return loading_; }
  [[nodiscard]] bool hasValue() const { return value_.has_value(); }
  [[nodiscard]] bool hasError() const { return error_.has_value(); }
  // Loading again after invalidate/refresh, previous outcome kept visible.
  [[nodiscard]] bool isRefreshing() const { return loading_ && kind_ != Kind::Loading; }
  // Loading again after a watched value changed, previous outcome kept.
  [[nodiscard]] bool isReloading() const { return kind_ == Kind::Loading && (hasValue() || hasError()); }

  // The value, also the previous one while loading or after an error; none otherwise.
  [[nodiscard]] const std::optional<T>& valueOrNone() const { return value_; }
  [[nodiscard]] const T* valuePtr() const { return value_ ? &*value_ : nullptr; }
  // The value; rethrows the failure when in error (or loading with an error attached),
  // NoValueError when there is neither.
  [[nodiscard]] const T& requireValue() const {
    if (kind_ == Kind::Error || (!value_ && error_)) {
      error_->rethrow();
    }
    if (!value_) {
      throw NoValueError();
    }
    return *value_;
  }
  [[nodiscard]] const std::optional<AsyncError>& error() const { return error_; }
  // A stream's value after its stream ended: the last value stays, but nothing updates it any more.
  [[nodiscard]] bool hasEnded() const { return ended_; }
  [[nodiscard]] AsyncValue ended() const {
    AsyncValue v = *this;
    v.ended_ = true;
    return v;
  }

  // Dispatches as a view shows it: a refresh shows the previous outcome, a reload
  // and a pending retry show loading.
  template <class Data, class Error, class Loading>
  auto when(Data&& onData, Error&& onError, Loading&& onLoading) const {
    switch (kind_) {
      case Kind::Data:
        return onData(*value_);
      case Kind::Error:
        return onError(*error_);
      case Kind::Loading:
        break;
    }
    return onLoading();
  }

  // This (a loading value) carrying the outcome of `previous`. With isRefresh the
  // previous kind stays (refreshing); otherwise the kind stays Loading (reloading).
  [[nodiscard]] AsyncValue copyWithPrevious(const AsyncValue& previous, bool isRefresh) const {
    if (kind_ != Kind::Loading) {
      return *this;
    }
    AsyncValue v = *this;
    v.value_ = previous.value_;
    v.error_ = previous.error_;
    if (isRefresh && previous.kind_ != Kind::Loading) {
      v.kind_ = previous.kind_;
    }
    return v;
  }
  // Loading again with `e` attached (a retry is pending); value and kind of this kept otherwise.
  [[nodiscard]] AsyncValue retrying(AsyncError e) const {
    AsyncValue v = *this;
    v.kind_ = Kind::Loading;
    v.loading_ = true;
    v.ended_ = false;
    v.error_.emplace(std::move(e));
    return v;
  }
  // An error that keeps the previous value available through valueOrNone().
  [[nodiscard]] AsyncValue withPreviousValue(const AsyncValue& previous) const {
    AsyncValue v = *this;
    if (!v.value_) {
      v.value_ = previous.value_;
    }
    return v;
  }

  bool operator==(const AsyncValue& o) const
    requires std::equality_comparable<T>
  {
    return kind_ == o.kind_ && loading_ == o.loading_ && ended_ == o.ended_ && value_ == o.value_ && error_ == o.error_;
  }

 private:
  Kind kind_ = Kind::Loading;
  bool loading_ = true;
  bool ended_ = false;
  std::optional<T> value_;
  std::optional<AsyncError> error_;
};

// Runs work and turns its outcome into an AsyncValue: a thrown failure becomes the error state.
//   setState(co_await core::state::guard<Items>([&] { return gateway.load(); }));
template <class T, class F>
QCoro::Task<AsyncValue<T>> guard(F work, QString context = {}) {
  try {
    co_return AsyncValue<T>::data(co_await work());
  } catch (...) {
    co_return AsyncValue<T>::error(std::current_exception(), context);
  }
}

}  // namespace core::state
