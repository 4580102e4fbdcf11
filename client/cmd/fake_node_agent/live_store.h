#pragma once

// A live handler that keeps what the client writes, so that a demo page's writes stick: records in
// named collections (list, get, put, delete) and output files written where the client asks.
//
// Scenario rules name it per method: {"live": "store", "options": {...}}. Options:
//   "op"          "list" | "get" | "put" | "delete" | "reply" (default "reply": only the answer)
//   "collection"  name of the record list; collections are shared by every rule of the process
//   "seed"        records a collection starts with, taken by the first rule that names it
//   "key"         JSON pointer of a record's key: into the record for put and list, into the request
//                 for get and delete ("keyIn" names the request's pointer when they differ)
//   "item"        put: pointer into the request of the record (default: the whole request), or a
//                 template object that makes the record (members that expand to null are left out)
//   "merge"       put: merge the record into the stored one instead of replacing it
//   "reply"       the answer, a template (below); default {}
//   "missing"     get/delete of an unknown key: the answer template, else NOT_FOUND
//   "writeFile"   {"path": "<template>", "copyFrom": "<template>", "content": "<template>",
//                  "within": "<template>", "exists": <template>}: writes the output file before answering.
//                  An existing file is never replaced: "exists" answers instead (else ALREADY_EXISTS);
//                  a path outside "within" is refused with PERMISSION_DENIED.
//   "messages"    streams: the templates sent in order, each {"delayMs": N, "message": {...}}
// Templates are JSON; a string that is exactly "$items", "$item", "$request", "$uuid", "$now" or
// "$request/<pointer>" / "$item/<pointer>" becomes that value, and "${request/<pointer>}" inside a
// longer string becomes its text.

#include "generic_service.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace fake_node_agent {

class LiveStore final : public LiveMethods {
 public:
  static constexpr const char* kName = "store";

  explicit LiveStore(TimerQueue& timers);

  grpc::Status unary(const std::string& path, const std::string& request, const nlohmann::json& options,
                     std::string* reply) override;
  void stream(const std::string& path, const std::string& request, const nlohmann::json& options,
              std::shared_ptr<LiveStreamSink> sink) override;

  // What one request does to the store, as JSON: the answer (or answers of a stream) and a status.
  struct Outcome {
    grpc::Status status;
    std::vector<std::pair<long long, nlohmann::json>> messages;  // delay in ms, message
  };
  [[nodiscard]] Outcome apply(const nlohmann::json& request, const nlohmann::json& options);

 private:
  std::vector<nlohmann::json>& collection(const nlohmann::json& options);

  TimerQueue& timers_;
  std::mutex mutex_;
  std::map<std::string, std::vector<nlohmann::json>> collections_;
};

// Expands a template against the request and the record in hand (see above).
[[nodiscard]] nlohmann::json expandTemplate(const nlohmann::json& value, const nlohmann::json& request,
                                            const nlohmann::json& item, const nlohmann::json& items);

}  // namespace fake_node_agent
