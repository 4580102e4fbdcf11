#pragma once

// Lets a continuation after `co_await` tell that its owner is gone.
//
//   core::async::Lifetime lifetime_;          // member of the owner
//   auto alive = lifetime_.token();
//   auto r = co_await load();
//   if (!alive) co_return;                     // owner destroyed meanwhile

#include <cstdint>
#include <memory>

namespace core::async {

class LifetimeToken final {
 public:
  LifetimeToken() = default;
  explicit LifetimeToken(std::weak_ptr<const bool> flag) : flag_(std::move(flag)) {}
  // True while the owning Lifetime exists and has not ended.
  [[nodiscard]] bool isAlive() const { return !flag_.expired(); }
  explicit operator bool() const { return isAlive(); }

 private:
  std::weak_ptr<const bool> flag_;
};

class Lifetime final {
 public:
  Lifetime() : flag_(std::make_shared<const bool>(true)) {}
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;
  ~Lifetime() = default;

  [[nodiscard]] LifetimeToken token() const { return LifetimeToken(flag_); }
  // Expires every token handed out so far; later tokens are valid again.
  void renew() { flag_ = std::make_shared<const bool>(true); }
  // Expires every token handed out so far and all later ones.
  void end() { flag_.reset(); }
  [[nodiscard]] bool isEnded() const { return !flag_; }

 private:
  std::shared_ptr<const bool> flag_;
};

// A counter that makes results of older work harmless: take a value before the
// work, compare after it.
class Generation final {
 public:
  // Starts a new generation and answers it.
  std::uint64_t next() { return ++value_; }
  [[nodiscard]] std::uint64_t current() const { return value_; }
  [[nodiscard]] bool isCurrent(std::uint64_t g) const { return g == value_; }

 private:
  std::uint64_t value_ = 0;
};

}  // namespace core::async
