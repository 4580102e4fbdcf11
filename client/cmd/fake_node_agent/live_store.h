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
//   "existingOnly" put: only a record already stored is changed; none is added
//   "withDefaults" the request as its message holds it, fields at their default values included (a
//                 switch turned off, a list emptied), so that a merge takes them too
//   "each"        put and delete: pointer of an array in the request; one record per element (put
//                 makes each with "item", where "$element" is the element; delete takes each
//                 element as a key), all of them the call's "$done"
//   "where"       list, a delete without a key, and the counts of a template: {"<record pointer>":
//                 "<request pointer>"}, the records whose member equals the request's (all of them
//                 without "where")
//   "also"        further operations (objects of these same options) the call applies afterwards,
//                 in order, to the same request: the one call that writes two collections
//   "reply"       the answer, a template (below); default {}
//   "missing"     get/delete of an unknown key: the answer template, else NOT_FOUND
//   "writeFile"   {"path": "<template>", "copyFrom": "<template>", "content": "<template>",
//                  "within": "<template>", "exists": <template>}: writes the output file before answering.
//                  An existing file is never replaced: "exists" answers instead (else ALREADY_EXISTS);
//                  a path outside "within" is refused with PERMISSION_DENIED.
//   "messages"    streams: the templates sent in order, each {"delayMs": N, "message": {...}}
// Templates are JSON; a string that is exactly "$items", "$item", "$request", "$uuid", "$now" or
// "$request/<pointer>" / "$item/<pointer>" becomes that value, and "${request/<pointer>}" inside a
// longer string becomes its text. Also: "$call" (one fresh id per call, the same wherever it stands),
// "$element" / "$element/<pointer>", "$done" and "$doneCount" (the records this call put or deleted),
// and counts over "$items" or another collection's records that "where" selects: "$count",
// "$count?/<pointer>=<text>" (those whose member reads that text), "$sum/<pointer>", and
// "$count:<collection>", "$count:<collection>?/<pointer>=<text>", "$sum:<collection>/<pointer>";
// "$sizeOfFile:<token>" is the size on disk of the file whose path the token gives (0 for none).
// Record members the answer's message lacks (a record's own bookkeeping) are left out of the answer.

#include "generic_service.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace fake_node_agent {

class LiveStore final : public LiveMethods {
 public:
  static constexpr const char* kName = "store";

  explicit LiveStore(TimerQueue& timers);

  // Reads the collections an earlier run wrote, and writes each collection a call changes there
  // (none without a file): the demo keeps what it is sent across its restarts. A collection no call
  // has changed follows its scenario's seed.
  void keepIn(std::filesystem::path file);

  grpc::Status unary(const std::string& path, const std::string& request, const nlohmann::json& options,
                     std::string* reply) override;
  // A client stream is read whole and taken as one request: its messages' arrays joined, their
  // other members as the last message that set them.
  [[nodiscard]] bool readsWholeClientStream(const std::string& path) const override;
  grpc::Status clientStream(const std::string& path, const std::vector<std::string>& messages,
                            const nlohmann::json& options, std::string* reply) override;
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
  // One operation of a call (the main one or one of "also"); the lock is held.
  Outcome applyOne(const nlohmann::json& request, const nlohmann::json& options, const std::string& call);

  // Writes the changed collections to the file, whole or not at all; the lock is held.
  void keep();

  TimerQueue& timers_;
  std::mutex mutex_;
  std::map<std::string, std::vector<nlohmann::json>> collections_;
  std::filesystem::path file_;
  // The collections a call changed, in this run or an earlier one, and whether the call in hand did.
  std::set<std::string> changed_;
  bool wrote_ = false;
};

// Expands a template against the request and the record in hand (see above).
[[nodiscard]] nlohmann::json expandTemplate(const nlohmann::json& value, const nlohmann::json& request,
                                            const nlohmann::json& item, const nlohmann::json& items);

// What else a template of the store may read: the call's own id, the element of "each" in hand,
// the records the call put or deleted, and the collections for counts (with the "where" that
// selects their records).
struct TemplateScope {
  std::string call;
  nlohmann::json element;
  nlohmann::json done = nlohmann::json::array();
  const std::map<std::string, std::vector<nlohmann::json>>* collections = nullptr;
  nlohmann::json where;
};
[[nodiscard]] nlohmann::json expandTemplate(const nlohmann::json& value, const nlohmann::json& request,
                                            const nlohmann::json& item, const nlohmann::json& items,
                                            const TemplateScope& scope);

}  // namespace fake_node_agent
