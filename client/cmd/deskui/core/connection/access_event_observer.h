#pragma once

#include <string_view>

namespace grpc {
class Status;
}

namespace core::connection {

// Sees the final status of every call made through a stub that has it switched on.
// Runs on the Qt thread, after the call ended and before its owner receives the status; the status
// is read-only and an exception thrown here is swallowed, so an observer can never change what the
// owner of the call sees. It is shown exactly the statuses that owners receive: calls that never
// reached the network (no channel) and streams that their owner cancelled are not observed.
class AccessEventObserver {
 public:
  virtual ~AccessEventObserver() = default;
  virtual void observeCall(std::string_view methodPath, const grpc::Status& status) = 0;
};

}  // namespace core::connection
