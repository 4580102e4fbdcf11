#include "generic_service.h"

#include "agent_files.h"
#include "live_store.h"

#include "vantrel/client/health/health.pb.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/util/json_util.h>
#include <google/protobuf/util/time_util.h>
#include <google/protobuf/util/type_resolver_util.h>
#include <grpcpp/support/byte_buffer.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <vector>

namespace fake_node_agent {
namespace {

namespace pb = google::protobuf;
using Clock = std::chrono::steady_clock;

constexpr const char* kPingPath = "/vantrel.client.health.HealthService/Ping";
constexpr const char* kCheckPath = "/vantrel.client.health.HealthService/Check";

std::string base64(const std::string& bytes) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned value = 0;
  int bits = -6;
  for (unsigned char c : bytes) {
    value = (value << 8) + c;
    bits += 8;
    while (bits >= 0) {
      out.push_back(alphabet[(value >> bits) & 0x3F]);
      bits -= 6;
    }
  }
  if (bits > -6) {
    out.push_back(alphabet[((value << 8) >> (bits + 8)) & 0x3F]);
  }
  while (out.size() % 4 != 0) {
    out.push_back('=');
  }
  return out;
}

grpc::ByteBuffer toBuffer(const std::string& bytes) {
  grpc::Slice slice(bytes);
  return grpc::ByteBuffer(&slice, 1);
}

std::string fromBuffer(const grpc::ByteBuffer& buffer) {
  std::vector<grpc::Slice> slices;
  std::string bytes;
  if (!buffer.Dump(&slices).ok()) {
    return bytes;
  }
  for (const auto& slice : slices) {
    bytes.append(reinterpret_cast<const char*>(slice.begin()), slice.size());
  }
  return bytes;
}

// The JSON form of a message that parsed, made from its bytes as they came: the same text as
// MessageToJsonString without encoding the parsed message again.
bool toJson(const pb::Descriptor* type, const std::string& bytes, std::string* json) {
  static const std::unique_ptr<pb::util::TypeResolver> resolver(
      pb::util::NewTypeResolverForDescriptorPool("type.googleapis.com", pb::DescriptorPool::generated_pool()));
  // Room for the usual growth (names and quotes) up front: the converter grows its string by
  // doubling, copying and clearing it each time.
  json->reserve(bytes.size() * 2 + 64);
  return pb::util::BinaryToJsonString(resolver.get(), "type.googleapis.com/" + type->full_name(), bytes, json).ok();
}

// The JSON of a client stream's messages for the journal, made on the background thread while
// the next messages arrive; whatever it has not started by the time the call journals is made
// there and then. Shared with the background tasks, which may outlive the call.
class StreamJournalTexts final {
 public:
  explicit StreamJournalTexts(const pb::Descriptor* type) : type_(type) {}

  // Adds the next message; returns its index.
  std::size_t add(std::string bytes) {
    std::lock_guard lock(mutex_);
    slots_.push_back(Slot{std::move(bytes), {}, false, false});
    return slots_.size() - 1;
  }
  void addConverted(std::string json) {
    std::lock_guard lock(mutex_);
    slots_.push_back(Slot{{}, std::move(json), true, true});
  }

  // Converts the message unless someone else has taken it.
  void convert(std::size_t index) {
    std::string bytes;
    {
      std::lock_guard lock(mutex_);
      Slot& slot = slots_[index];
      if (slot.taken) {
        return;
      }
      slot.taken = true;
      bytes = std::move(slot.bytes);
    }
    std::string json;
    if (!toJson(type_, bytes, &json)) {
      json = "null";
    }
    {
      std::lock_guard lock(mutex_);
      slots_[index].json = std::move(json);
      slots_[index].ready = true;
    }
    converted_.notify_all();
  }

  // Every message's JSON, in order; waits only for a conversion already under way.
  std::vector<std::string> take() {
    std::size_t count = 0;
    {
      std::lock_guard lock(mutex_);
      count = slots_.size();
    }
    for (std::size_t i = 0; i < count; ++i) {
      convert(i);
    }
    std::unique_lock lock(mutex_);
    std::vector<std::string> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      converted_.wait(lock, [&] { return slots_[i].ready; });
      out.push_back(std::move(slots_[i].json));
    }
    return out;
  }

 private:
  struct Slot {
    std::string bytes;
    std::string json;
    bool taken;
    bool ready;
  };
  const pb::Descriptor* type_;
  std::mutex mutex_;
  std::condition_variable converted_;
  std::deque<Slot> slots_;  // a deque: a slot stays where it is while others are added
};

// Finishes at once: unknown methods and methods the scenario does not answer.
class RefusingCall final : public grpc::ServerGenericBidiReactor {
 public:
  explicit RefusingCall(grpc::Status status) { Finish(std::move(status)); }
  void OnDone() override { delete this; }
};

// State shared with timer callbacks, which may outlive the call; `call` is null once it is done.
class Call;
struct CallHandle {
  std::recursive_mutex mutex;
  Call* call = nullptr;
};

class Call final : public grpc::ServerGenericBidiReactor {
 public:
  Call(GenericService& service, grpc::GenericCallbackServerContext* context, const pb::MethodDescriptor* method)
      : service_(service),
        context_(context),
        method_(method),
        scenario_(service.scenario()),
        handle_(std::make_shared<CallHandle>()) {
    handle_->call = this;
    keepsEveryMessage_ = method->client_streaming() && !method->server_streaming() &&
                         service.liveReadsWholeClientStream(context->method());
    for (const auto& [key, value] : context->client_metadata()) {
      std::string name(key.data(), key.size());
      std::string text(value.data(), value.size());
      metadata_.emplace(name, name.size() > 4 && name.compare(name.size() - 4, 4, "-bin") == 0 ? base64(text) : text);
    }
    const auto deadline = context->deadline();
    if (deadline != std::chrono::system_clock::time_point::max()) {
      deadlineMs_ = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::system_clock::now())
                        .count();
    }
    std::lock_guard lock(handle_->mutex);
    StartRead(&in_);
  }

  void OnReadDone(bool ok) override {
    std::lock_guard lock(handle_->mutex);
    if (rejected_) {
      return;  // a read that was under way when an earlier message did not decode
    }
    if (ok) {
      lastRequest_ = fromBuffer(in_);
      // The next message comes in while this one is decoded; its reaction waits for the lock, so
      // the messages are still taken in order.
      if (method_->client_streaming()) {
        StartRead(&in_);
      }
      const pb::Message* prototype = pb::MessageFactory::generated_factory()->GetPrototype(method_->input_type());
      std::unique_ptr<pb::Message> request(prototype->New());
      if (!request->ParseFromString(lastRequest_)) {
        rejected_ = true;
        record();
        finish(grpc::Status(grpc::INVALID_ARGUMENT, "fake node agent: the request does not decode as " +
                                                        method_->input_type()->full_name()));
        return;
      }
      // Only the first message is matched against the rules, and only a journal needs the others'
      // JSON: each is converted once, a client stream's later ones in the background.
      const bool first = requestCount_++ == 0;
      const bool journaled = service_.journal().enabled();
      std::string json;
      if ((first || (journaled && !method_->client_streaming())) &&
          !toJson(method_->input_type(), lastRequest_, &json)) {
        json = "null";
      }
      if (first) {
        firstRequest_ = nlohmann::json::parse(json, nullptr, false);
      }
      if (method_->client_streaming()) {
        if (keepsEveryMessage_) {
          everyMessage_.push_back(lastRequest_);
        }
        if (journaled) {
          if (!streamTexts_) {
            streamTexts_ = std::make_shared<StreamJournalTexts>(method_->input_type());
          }
          if (first) {
            streamTexts_->addConverted(std::move(json));
          } else {
            const std::size_t index = streamTexts_->add(lastRequest_);
            service_.background().schedule(std::chrono::milliseconds(0),
                                           [texts = streamTexts_, index] { texts->convert(index); });
          }
        }
        if (method_->server_streaming() && first) {
          respond();  // bidirectional: answer once the first message is in, keep reading
        }
        return;
      }
      body_.push_back(std::move(json));
      record();
      respond();
      return;
    }
    readsDone_ = true;
    if (method_->client_streaming()) {
      record();
      if (!responding_) {
        respond();
      }
    } else if (!responding_) {
      record();
      finish(grpc::Status(grpc::CANCELLED, "fake node agent: no request"));
    }
  }

  void OnWriteDone(bool ok) override {
    std::lock_guard lock(handle_->mutex);
    writing_ = false;
    if (!ok || cancelled_) {
      finish(grpc::Status::CANCELLED);
      return;
    }
    writeNext();
  }

  void OnCancel() override {
    std::lock_guard lock(handle_->mutex);
    cancelled_ = true;
    if (!writing_) {
      finish(grpc::Status::CANCELLED);
    }
  }

  void OnDone() override {
    {
      std::lock_guard lock(handle_->mutex);
      if (!recorded_) {
        record();
      }
      handle_->call = nullptr;
    }
    delete this;
  }

 private:
  void record() {
    if (recorded_) {
      return;
    }
    recorded_ = true;
    nlohmann::json entry;
    entry["method"] = context_->method();
    nlohmann::json metadata = nlohmann::json::object();
    for (const auto& [key, value] : metadata_) {
      metadata[key] = value;
    }
    entry["metadata"] = metadata;
    entry["deadlineMs"] = deadlineMs_ ? nlohmann::json(*deadlineMs_) : nlohmann::json(nullptr);
    entry["peer"] = context_->peer();
    if (streamTexts_) {
      body_ = streamTexts_->take();
    }
    // The texts are freed with the call, after the answer has gone.
    service_.journal().appendWithBody(entry, body_, method_->client_streaming());
  }

  [[nodiscard]] const nlohmann::json& firstRequest() const {
    static const nlohmann::json empty = nlohmann::json::object();
    return requestCount_ == 0 ? empty : firstRequest_;
  }

  void respond() {
    responding_ = true;
    const std::string path = context_->method();
    const auto rules = scenario_->methods.find(path);
    resolveIds();
    if (rules != scenario_->methods.end()) {
      rule_ = selectRule(rules->second, firstRequest(), metadata_, service_.flags());
    }
    if (rule_ != nullptr && !rule_->setState.empty()) {
      service_.setFlags(rule_->setState);
    }
    if (rule_ != nullptr) {
      remember();
    }
    if (rule_ == nullptr) {
      if (path == kPingPath || path == kCheckPath) {
        builtInHealth(path);
        return;
      }
      finish(grpc::Status(grpc::UNIMPLEMENTED, "fake node agent: no scripted answer for " + path));
      return;
    }
    if (!rule_->live.empty()) {
      respondLive(path);
      return;
    }
    if (rule_->response) {
      pending_.push_back({std::chrono::milliseconds(0), adjusted(*rule_->response, !rule_->withKept.is_null())});
    }
    auto items = rule_->streamForOpening();
    for (auto& item : items) {
      item.message = adjusted(std::move(item.message), false);
    }
    pending_.insert(pending_.end(), items.begin(), items.end());
    after(rule_->delay, [this] { writeNext(); });
  }

  // A request that names ids handed out earlier is matched and answered as their originals.
  void resolveIds() {
    if (requestCount_ == 0) {
      return;
    }
    ids_ = service_.memory().resolve(firstRequest_);
    if (ids_.empty() || method_->client_streaming()) {
      return;
    }
    std::unique_ptr<pb::Message> request(
        pb::MessageFactory::generated_factory()->GetPrototype(method_->input_type())->New());
    if (pb::util::JsonStringToMessage(firstRequest_.dump(), request.get()).ok()) {
      request->SerializeToString(&lastRequest_);
    }
  }

  // Fresh ids for this answer, and the records it keeps under them.
  void remember() {
    if (!rule_->freshIds.empty()) {
      for (auto& [id, name] : service_.memory().freshen(rule_->freshIds)) {
        ids_[id] = name;
      }
    }
    if (!rule_->keep.is_array()) {
      return;
    }
    for (const auto& entry : rule_->keep) {
      auto record = expandTemplate(entry.at("record"), firstRequest(), nlohmann::json(), nlohmann::json());
      renameIds(record, ids_);
      service_.memory().keep(entry.at("collection").get<std::string>(), std::move(record));
    }
  }

  // A reply under this call's ids, with the kept records it lists; the bytes as they are when
  // neither applies.
  std::string adjusted(std::string bytes, bool withKept) const {
    if (ids_.empty() && !withKept) {
      return bytes;
    }
    std::string text;
    if (!toJson(method_->output_type(), bytes, &text)) {
      return bytes;
    }
    auto reply = nlohmann::json::parse(text, nullptr, false);
    renameIds(reply, ids_);
    if (withKept) {
      // Kept records name the ids as handed out already: they are matched with the request as it
      // came, and added after the scripted part took this call's names.
      nlohmann::json asSent = firstRequest();
      renameIds(asSent, ids_);
      addKept(reply, rule_->withKept, asSent, service_.memory());
    }
    std::unique_ptr<pb::Message> message(
        pb::MessageFactory::generated_factory()->GetPrototype(method_->output_type())->New());
    if (!pb::util::JsonStringToMessage(reply.dump(), message.get()).ok()) {
      return bytes;
    }
    message->SerializeToString(&bytes);
    return bytes;
  }

  void builtInHealth(const std::string& path) {
    std::string bytes;
    if (path == kPingPath) {
      vantrel::client::health::PingRequest ping;
      (void)ping.ParseFromString(lastRequest_);
      vantrel::client::health::PongResponse pong;
      *pong.mutable_timestamp() = pb::util::TimeUtil::GetCurrentTime();
      pong.set_sequence(ping.sequence());
      pong.set_target_id(scenario_->health.freshTargetIdEachPing
                             ? service_.machineId() + "-" + std::to_string(service_.nextPing())
                             : service_.machineId());
      if (scenario_->health.rewritePidFileEachPing) service_.rewritePid();
      pong.set_target_type(vantrel::client::health::SOURCE_TYPE_NODE_AGENT);
      pong.set_status(static_cast<vantrel::client::health::ServiceStatus>(scenario_->health.pingStatus));
      pong.set_echo_data(ping.echo_data());
      pong.SerializeToString(&bytes);
    } else {
      vantrel::client::health::HealthCheckResponse check;
      check.set_status(static_cast<vantrel::client::health::ServiceStatus>(scenario_->health.checkStatus));
      *check.mutable_timestamp() = pb::util::TimeUtil::GetCurrentTime();
      *check.mutable_uptime() = pb::util::TimeUtil::MillisecondsToDuration(
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - service_.startedAt()).count());
      check.set_version(scenario_->version);
      check.SerializeToString(&bytes);
    }
    pending_.push_back({std::chrono::milliseconds(0), bytes});
    writeNext();
  }

  void respondLive(const std::string& path) {
    const auto handler = service_.live(rule_->live);
    if (!handler) {
      finish(grpc::Status(grpc::UNIMPLEMENTED, "fake node agent: no live handler " + rule_->live));
      return;
    }
    if (method_->server_streaming()) {
      live_ = true;
      handler->stream(path, lastRequest_, rule_->liveOptions, std::make_shared<Sink>(handle_));
      return;
    }
    // A rule's delay holds the live answer too (the work is done when it is answered).
    after(rule_->delay, [this, handler, path] {
      std::string reply;
      const grpc::Status status =
          method_->client_streaming() && keepsEveryMessage_
              ? handler->clientStream(path, everyMessage_, rule_->liveOptions, &reply)
              : handler->unary(path, lastRequest_, rule_->liveOptions, &reply);
      if (!status.ok()) {
        finish(status);
        return;
      }
      pending_.push_back({std::chrono::milliseconds(0), adjusted(std::move(reply), false)});
      writeNext();
    });
  }

 public:
  // Called with the handle's mutex held.
  void pushLive(std::string message) {
    if (finished_ || cancelled_) {
      return;
    }
    pending_.push_back({std::chrono::milliseconds(0), adjusted(std::move(message), false)});
    if (!writing_) {
      writeNext();
    }
  }
  void finishLive(grpc::Status status) {
    liveStatus_ = std::move(status);
    if (!writing_ && pending_.empty()) {
      finish(*liveStatus_);
    }
  }

 private:
  class Sink final : public LiveStreamSink {
   public:
    explicit Sink(std::weak_ptr<CallHandle> handle) : handle_(std::move(handle)) {}
    void send(std::string message) override {
      if (const auto handle = handle_.lock()) {
        std::lock_guard lock(handle->mutex);
        if (handle->call != nullptr) {
          handle->call->pushLive(std::move(message));
        }
      }
    }
    void finish(grpc::Status status) override {
      if (const auto handle = handle_.lock()) {
        std::lock_guard lock(handle->mutex);
        if (handle->call != nullptr) {
          handle->call->finishLive(std::move(status));
        }
      }
    }
    [[nodiscard]] bool open() const override {
      const auto handle = handle_.lock();
      if (!handle) {
        return false;
      }
      std::lock_guard lock(handle->mutex);
      return handle->call != nullptr && handle->call->isOpen();
    }

   private:
    std::weak_ptr<CallHandle> handle_;
  };

  [[nodiscard]] bool isOpen() const { return !finished_ && !cancelled_; }

  // True when the item waits for flags that do not hold; a change of any flag resumes the call.
  bool parkUntilFlags(const StreamItem& item) {
    if (item.whenState.empty()) {
      return false;
    }
    std::weak_ptr<CallHandle> weak = handle_;
    const bool parked = service_.waitForFlags(item.whenState, [weak] {
      const auto handle = weak.lock();
      if (!handle) {
        return;
      }
      std::lock_guard lock(handle->mutex);
      if (handle->call != nullptr) {
        handle->call->resumeAfterFlags();
      }
    });
    waitingForFlags_ = parked;
    return parked;
  }

 public:
  // Called with the handle's mutex held.
  void resumeAfterFlags() {
    if (!waitingForFlags_ || writing_) {
      return;
    }
    waitingForFlags_ = false;
    writeNext();
  }

 private:

  // Sends the next pending reply after its delay; ends the call when none is left.
  void writeNext() {
    if (cancelled_ || finished_) {
      finish(grpc::Status::CANCELLED);
      return;
    }
    if (pending_.empty()) {
      if (live_) {
        if (liveStatus_) {
          finish(*liveStatus_);
        }
        return;  // the live handler sends more, or finishes
      }
      if (rule_ != nullptr && rule_->hold) {
        return;  // ends when the client cancels
      }
      finish(rule_ != nullptr && rule_->error ? *rule_->error : grpc::Status::OK);
      return;
    }
    if (parkUntilFlags(pending_.front())) {
      return;  // a change of the flags tries again
    }
    auto item = std::make_shared<StreamItem>(std::move(pending_.front()));
    pending_.pop_front();
    after(item->delay, [this, item] {
      if (cancelled_ || finished_) {
        finish(grpc::Status::CANCELLED);
        return;
      }
      // The flags are asked again when the item is due: another call may have changed them.
      if (!item->whenState.empty() && !flagsHold(item->whenState, service_.flags())) {
        item->delay = std::chrono::milliseconds(0);
        pending_.insert(pending_.begin(), std::move(*item));
        if (!parkUntilFlags(pending_.front())) {
          writeNext();
        }
        return;
      }
      if (!item->setState.empty()) {
        service_.setFlags(item->setState);
      }
      out_ = toBuffer(item->message);
      writing_ = true;
      StartWrite(&out_);
    });
  }

  void after(std::chrono::milliseconds delay, std::function<void()> action) {
    if (delay.count() == 0) {
      action();
      return;
    }
    std::weak_ptr<CallHandle> weak = handle_;
    service_.timers().schedule(delay, [weak, action = std::move(action)] {
      const auto handle = weak.lock();
      if (!handle) {
        return;
      }
      std::lock_guard lock(handle->mutex);
      if (handle->call != nullptr) {
        action();
      }
    });
  }

  void finish(grpc::Status status) {
    if (finished_) {
      return;
    }
    finished_ = true;
    Finish(std::move(status));
  }

  GenericService& service_;
  grpc::GenericCallbackServerContext* context_;
  const pb::MethodDescriptor* method_;
  std::shared_ptr<const Scenario> scenario_;
  std::shared_ptr<CallHandle> handle_;
  std::multimap<std::string, std::string> metadata_;
  std::optional<long long> deadlineMs_;
  grpc::ByteBuffer in_;
  grpc::ByteBuffer out_;
  // The JSON of each request, until the journal has them; a client stream's come from streamTexts_.
  std::vector<std::string> body_;
  std::shared_ptr<StreamJournalTexts> streamTexts_;
  nlohmann::json firstRequest_;
  int requestCount_ = 0;
  std::string lastRequest_;
  // Every message of a client stream, for a live handler that keeps an upload whole.
  bool keepsEveryMessage_ = false;
  std::vector<std::string> everyMessage_;
  std::deque<StreamItem> pending_;
  bool live_ = false;
  std::optional<grpc::Status> liveStatus_;
  const Rule* rule_ = nullptr;
  IdNames ids_;  // original -> the name this call answers it under
  bool responding_ = false;
  bool readsDone_ = false;
  bool writing_ = false;
  bool waitingForFlags_ = false;
  bool cancelled_ = false;
  bool finished_ = false;
  bool recorded_ = false;
  bool rejected_ = false;
};

}  // namespace

GenericService::GenericService(std::shared_ptr<const Scenario> scenario, Journal& journal, std::string machineId)
    : scenario_(std::move(scenario)), journal_(journal), machineId_(std::move(machineId)) {}

std::map<std::string, std::string> GenericService::flags() const {
  std::lock_guard lock(mutex_);
  return flags_;
}

void GenericService::setFlags(const std::map<std::string, std::string>& changes) {
  std::vector<std::function<void()>> waiters;
  {
    std::lock_guard lock(mutex_);
    bool persisted = false;
    for (const auto& [name, value] : changes) {
      flags_[name] = value;
      persisted = persisted || std::find(persistedFlags_.begin(), persistedFlags_.end(), name) != persistedFlags_.end();
    }
    if (persisted && !flagsFile_.empty()) {
      nlohmann::json kept = nlohmann::json::object();
      for (const auto& name : persistedFlags_) {
        if (const auto it = flags_.find(name); it != flags_.end()) {
          kept[name] = it->second;
        }
      }
      std::error_code error;
      std::filesystem::create_directories(flagsFile_.parent_path(), error);
      writeFileAtomically(flagsFile_, kept.dump());
    }
    waiters.swap(flagWaiters_);
  }
  // On the timer thread: the caller may hold the lock of a call that a waiter would take.
  for (auto& wake : waiters) {
    timers_.schedule(std::chrono::milliseconds(0), std::move(wake));
  }
}

void GenericService::keepFlagsIn(std::filesystem::path file, std::vector<std::string> names) {
  std::lock_guard lock(mutex_);
  flagsFile_ = std::move(file);
  persistedFlags_ = std::move(names);
  std::ifstream in(flagsFile_);
  const auto kept = nlohmann::json::parse(in, nullptr, false);
  if (!kept.is_object()) {
    return;
  }
  for (const auto& name : persistedFlags_) {
    if (kept.contains(name) && kept.at(name).is_string()) {
      flags_[name] = kept.at(name).get<std::string>();
    }
  }
}

bool GenericService::waitForFlags(const std::map<std::string, std::string>& wanted, std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  if (flagsHold(wanted, flags_)) {
    return false;
  }
  flagWaiters_.push_back(std::move(wake));
  return true;
}

void GenericService::setScenario(std::shared_ptr<const Scenario> scenario) {
  std::lock_guard lock(mutex_);
  scenario_ = std::move(scenario);
}

std::shared_ptr<const Scenario> GenericService::scenario() const {
  std::lock_guard lock(mutex_);
  return scenario_;
}

void GenericService::registerLive(const std::string& name, std::shared_ptr<LiveMethods> handler) {
  std::lock_guard lock(mutex_);
  live_[name] = std::move(handler);
}

std::shared_ptr<LiveMethods> GenericService::live(const std::string& name) const {
  std::lock_guard lock(mutex_);
  const auto found = live_.find(name);
  return found == live_.end() ? nullptr : found->second;
}

bool GenericService::liveReadsWholeClientStream(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return std::any_of(live_.begin(), live_.end(),
                     [&](const auto& entry) { return entry.second && entry.second->readsWholeClientStream(path); });
}

grpc::ServerGenericBidiReactor* GenericService::createReactor(grpc::GenericCallbackServerContext* context) {
  const auto* method = findMethod(context->method());
  if (method == nullptr) {
    return new RefusingCall(grpc::Status(grpc::UNIMPLEMENTED, "fake node agent: unknown method " + context->method()));
  }
  return new Call(*this, context, method);
}

}  // namespace fake_node_agent
