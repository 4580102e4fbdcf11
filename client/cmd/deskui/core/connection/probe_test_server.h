#pragma once

#include "core/connection/rpc_method.h"
#include "corvane/testing/probe.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace core::connection::testing {

// The probe service's methods, as the client calls them.
inline constexpr UnaryMethod<corvane::testing::ProbeRequest, corvane::testing::ProbeReply> kUnary{
    "/corvane.testing.ProbeService/Unary"};
inline constexpr ServerStreamMethod<corvane::testing::ProbeRequest, corvane::testing::ProbeReply> kServerStream{
    "/corvane.testing.ProbeService/ServerStream"};
inline constexpr ClientStreamMethod<corvane::testing::ProbeRequest, corvane::testing::ProbeReply> kClientStream{
    "/corvane.testing.ProbeService/ClientStream"};
inline constexpr BidiStreamMethod<corvane::testing::ProbeRequest, corvane::testing::ProbeReply> kBidiStream{
    "/corvane.testing.ProbeService/BidiStream"};

inline corvane::testing::ProbeRequest request(const std::string& text, int number = 0) {
  corvane::testing::ProbeRequest r;
  r.set_text(text);
  r.set_number(number);
  return r;
}

// An in-process ProbeService whose answers follow the request text:
//   Unary:        "fail" -> PERMISSION_DENIED with a ProbeReply{text "detail"} status detail;
//                 "hold" -> no answer until the call is cancelled; anything else is echoed, with the
//                 "x-probe" header's value as reply text when it is sent.
//   ServerStream: `number` replies with index 0..n-1, then OK ("fail": UNAUTHENTICATED, "hold": open).
//   ClientStream: the texts joined by "," and their count; a "fail" message ends it at once with
//                 INVALID_ARGUMENT.
//   BidiStream:   each message echoed with its position; "fail" ends it with ABORTED.
// Every answer carries the header "x-server" (the server's name) and the trailer "x-trailer".
class ProbeTestServer final {
 public:
  explicit ProbeTestServer(std::string name = "probe");
  ~ProbeTestServer();

  [[nodiscard]] std::shared_ptr<grpc::Channel> channel();

  // Waits (generously) until the server has seen `count` cancelled calls in total.
  bool waitForCancellations(int count, std::chrono::milliseconds limit = std::chrono::seconds(10));
  [[nodiscard]] int cancellations() const;
  // Waits (generously) until `count` calls have arrived in total.
  bool waitForCalls(int count, std::chrono::milliseconds limit = std::chrono::seconds(10));
  // The deadline of the last call, as time left when it arrived; none when it had none.
  [[nodiscard]] std::optional<std::chrono::milliseconds> lastTimeLeft() const;

  class Service;
  void noteCall(grpc::CallbackServerContext* context);
  void noteCancel();

 private:
  std::string name_;
  std::unique_ptr<Service> service_;
  std::unique_ptr<grpc::Server> server_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int cancellations_ = 0;
  int calls_ = 0;
  std::optional<std::chrono::milliseconds> lastTimeLeft_;

  friend class Service;
};

}  // namespace core::connection::testing
