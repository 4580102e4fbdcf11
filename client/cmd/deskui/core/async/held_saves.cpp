/*
 * Counts the saves in progress in one process-wide registry and tells waiters when the count is
 * back at zero. Constructing a HeldSave raises the count and releasing it lowers it; the last
 * release, or a whenSavesEnd() call while nothing is held, posts the check that runs the waiters.
 * The registry has no lock, so all of this must stay on one thread.
 */
#include "core/async/held_saves.h"

#include "core/async/event_loop.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace core::async {

namespace {

struct Waiter {
  std::uint64_t id = 0;
  std::uint64_t failuresBefore = 0;
  std::function<void(bool)> then;
};

struct Registry {
  int held = 0;
  std::uint64_t failures = 0;
  std::uint64_t nextId = 0;
  std::vector<Waiter> waiters;
};

Registry& registry() {
  static Registry r;  // the Qt thread's, for the life of the process
  return r;
}

// In a later turn: a save that ends inside the teardown of its owner tells nobody from there.
void settleLater() {
  post([] {
    auto& r = registry();
    // A save begun after the post raises the count again; the waiters then stay for the next
    // release that reaches zero.
    if (r.held > 0 || r.waiters.empty()) return;
    const auto due = std::exchange(r.waiters, {});
    // Compares with the count at registration: a waiter that joined at 2 failures hears true at 3,
    // false at 2.
    for (const auto& w : due) w.then(r.failures > w.failuresBefore);
  });
}

}  // namespace

HeldSave::HeldSave() { ++registry().held; }

HeldSave::~HeldSave() { release(); }

HeldSave::HeldSave(HeldSave&& other) noexcept : held_(std::exchange(other.held_, false)) {}

HeldSave& HeldSave::operator=(HeldSave&& other) noexcept {
  if (this != &other) {
    release();
    held_ = std::exchange(other.held_, false);
  }
  return *this;
}

void HeldSave::fail() {
  if (held_) ++registry().failures;
}

void HeldSave::release() {
  if (!std::exchange(held_, false)) return;
  if (--registry().held == 0) settleLater();
}

int heldSaveCount() { return registry().held; }

Subscription whenSavesEnd(std::function<void(bool anyFailed)> then) {
  auto& r = registry();
  const std::uint64_t id = ++r.nextId;
  r.waiters.push_back({id, r.failures, std::move(then)});
  if (r.held == 0) settleLater();
  return Subscription([id] { std::erase_if(registry().waiters, [id](const Waiter& w) { return w.id == id; }); });
}

}  // namespace core::async
