#pragma once

#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>

namespace features::agent {

// One input of a copyWith that can also clear an optional field. Left out it keeps the old
// value, std::nullopt clears the field, anything else replaces it:
//
//   message.copyWith({.errorMessage = std::nullopt, .status = MessageStatus::completed});
template <class T>
class Clearable final {
 public:
  Clearable() = default;
  Clearable(std::nullopt_t) : state_(State::clear) {}  // NOLINT(google-explicit-constructor)
  template <class U>
    requires(std::constructible_from<T, U &&> && !std::same_as<std::remove_cvref_t<U>, std::nullopt_t> &&
             !std::same_as<std::remove_cvref_t<U>, Clearable>)
  Clearable(U&& value) : state_(State::set), value_(std::forward<U>(value)) {}  // NOLINT

  [[nodiscard]] std::optional<T> applyTo(const std::optional<T>& old) const {
    switch (state_) {
      case State::keep:
        return old;
      case State::clear:
        return std::nullopt;
      case State::set:
        return value_;
    }
    return old;
  }

 private:
  enum class State { keep, clear, set };
  State state_ = State::keep;
  std::optional<T> value_;
};

// An input of a copyWith that can only replace: left out (or nullopt) keeps the old value.
template <class T>
[[nodiscard]] T keepOr(const std::optional<T>& given, const T& old) {
  return given ? *given : old;
}

}  // namespace features::agent
