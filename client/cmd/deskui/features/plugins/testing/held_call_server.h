#pragma once

// An in-process gRPC server that answers no call until the test says so: every call, of any
// method and kind, is held open; failAll ends each held call with a status. For tests of what a
// page does when a call it awaits ends after the page is gone.

#include <grpcpp/grpcpp.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <map>
#include <string>
#include <vector>

namespace features::plugin_manager::testing {

class HeldCallServer final {
 public:
  HeldCallServer();
  ~HeldCallServer();
  HeldCallServer(const HeldCallServer&) = delete;
  HeldCallServer& operator=(const HeldCallServer&) = delete;

  [[nodiscard]] std::shared_ptr<grpc::Channel> channel();
  // Waits (generously) until `count` calls have arrived in total.
  bool waitForCalls(int count, std::chrono::milliseconds limit = std::chrono::seconds(10));
  [[nodiscard]] int calls() const;
  // The method paths in the order the calls arrived.
  [[nodiscard]] std::vector<std::string> methods() const;
  // Ends every call held now with the status and waits until the server is done with each.
  void failAll(const grpc::Status& status = grpc::Status(grpc::StatusCode::UNAVAILABLE, "held call failed"));

  class Call;
  void arrived(const std::shared_ptr<Call>& call, const std::string& method);
  void done(Call* call);

 private:
  class Service;
  std::unique_ptr<Service> service_;
  std::unique_ptr<grpc::Server> server_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<Call*, std::weak_ptr<Call>> held_;
  std::vector<std::string> methods_;
};

}  // namespace features::plugin_manager::testing
