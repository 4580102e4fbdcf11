#pragma once

// The saves on their way that a close of the window waits for: a dialog's save, a record's write.
// Each holds a HeldSave while it runs; the window's close (core/startup/window_state_service.h)
// waits until none is held, so that what the user set is not cut off on its way. Every save has
// its deadline, so the wait ends.

#include "core/async/stream.h"

#include <functional>

namespace core::async {

class HeldSave final {
 public:
  HeldSave();
  ~HeldSave();
  HeldSave(HeldSave&& other) noexcept;
  HeldSave& operator=(HeldSave&& other) noexcept;
  HeldSave(const HeldSave&) = delete;
  HeldSave& operator=(const HeldSave&) = delete;

  // What the save asked was not kept (it failed or was refused): a close waiting for it stays.
  void fail();

 private:
  void release();
  bool held_ = true;
};

[[nodiscard]] int heldSaveCount();

// Runs then in a later turn once no save is held (also when none is now), with whether a save
// that ended since this call was not kept. Cancelling the subscription drops it.
Subscription whenSavesEnd(std::function<void(bool anyFailed)> then);

}  // namespace core::async
