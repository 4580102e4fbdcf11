#include "live_store.h"

#include "scenario.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/util/json_util.h>
#include <google/protobuf/util/time_util.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace fake_node_agent {
namespace {

namespace fs = std::filesystem;
namespace pb = google::protobuf;

std::string uuid4() {
  static std::mutex mutex;
  static std::mt19937_64 random{std::random_device{}()};
  std::lock_guard lock(mutex);
  std::uniform_int_distribution<int> nibble(0, 15);
  std::string out;
  const char* hex = "0123456789abcdef";
  for (int i = 0; i < 36; ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      out += '-';
    } else if (i == 14) {
      out += '4';
    } else if (i == 19) {
      out += hex[8 + nibble(random) % 4];
    } else {
      out += hex[nibble(random)];
    }
  }
  return out;
}

// A pointer given with or without its leading slash.
nlohmann::json at(const nlohmann::json& value, std::string pointer) {
  if (pointer.empty() || pointer == "/") {
    return value;
  }
  if (pointer.front() != '/') {
    pointer.insert(pointer.begin(), '/');
  }
  const nlohmann::json::json_pointer where(pointer);
  return value.contains(where) ? value.at(where) : nlohmann::json();
}

std::string textOf(const nlohmann::json& value) {
  if (value.is_string()) {
    return value.get<std::string>();
  }
  return value.is_null() ? std::string() : value.dump();
}

nlohmann::json token(const std::string& text, const nlohmann::json& request, const nlohmann::json& item,
                     const nlohmann::json& items, bool* known) {
  *known = true;
  if (text == "items") {
    return items;
  }
  if (text == "item") {
    return item;
  }
  if (text == "request") {
    return request;
  }
  if (text == "uuid") {
    return uuid4();
  }
  if (text == "now") {
    return pb::util::TimeUtil::ToString(pb::util::TimeUtil::GetCurrentTime());
  }
  if (text.rfind("request/", 0) == 0) {
    return at(request, text.substr(7));
  }
  if (text.rfind("item/", 0) == 0) {
    return at(item, text.substr(4));
  }
  *known = false;
  return {};
}

std::string interpolate(const std::string& text, const nlohmann::json& request, const nlohmann::json& item,
                        const nlohmann::json& items) {
  std::string out;
  std::size_t from = 0;
  while (true) {
    const auto open = text.find("${", from);
    const auto close = open == std::string::npos ? std::string::npos : text.find('}', open);
    if (close == std::string::npos) {
      out += text.substr(from);
      return out;
    }
    out += text.substr(from, open - from);
    bool known = false;
    const auto value = token(text.substr(open + 2, close - open - 2), request, item, items, &known);
    out += known ? textOf(value) : text.substr(open, close - open + 1);
    from = close + 1;
  }
}

// An object without the members a template left empty (a request field that was not sent).
nlohmann::json withoutNulls(const nlohmann::json& value) {
  if (!value.is_object()) {
    return value;
  }
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [key, member] : value.items()) {
    if (!member.is_null()) {
      out[key] = withoutNulls(member);
    }
  }
  return out;
}

bool within(const fs::path& path, const fs::path& folder) {
  const auto file = fs::weakly_canonical(path);
  const auto root = fs::weakly_canonical(folder);
  const auto mismatch = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  return mismatch.first == root.end() && file != root;
}

const pb::MethodDescriptor* methodOf(const std::string& path) { return findMethod(path); }

nlohmann::json decode(const pb::Descriptor* type, const std::string& bytes) {
  std::unique_ptr<pb::Message> message(pb::MessageFactory::generated_factory()->GetPrototype(type)->New());
  if (!message->ParseFromString(bytes)) {
    return nlohmann::json::object();
  }
  std::string json;
  (void)pb::util::MessageToJsonString(*message, &json);
  return nlohmann::json::parse(json, nullptr, false);
}

// The reply message's bytes; fields the reply type lacks are left out.
grpc::Status encode(const pb::Descriptor* type, const nlohmann::json& value, std::string* bytes) {
  std::unique_ptr<pb::Message> message(pb::MessageFactory::generated_factory()->GetPrototype(type)->New());
  pb::util::JsonParseOptions options;
  options.ignore_unknown_fields = true;
  const auto status = pb::util::JsonStringToMessage(value.is_object() ? value.dump() : "{}", message.get(), options);
  if (!status.ok()) {
    return {grpc::INTERNAL,
            "fake node agent: the store's answer is not a " + type->full_name() + ": " + std::string(status.message())};
  }
  message->SerializeToString(bytes);
  return grpc::Status::OK;
}

}  // namespace

nlohmann::json expandTemplate(const nlohmann::json& value, const nlohmann::json& request, const nlohmann::json& item,
                              const nlohmann::json& items) {
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    if (text.size() > 1 && text.front() == '$' && text[1] != '{') {
      bool known = false;
      auto replaced = token(text.substr(1), request, item, items, &known);
      if (known) {
        return replaced;
      }
    }
    return interpolate(text, request, item, items);
  }
  if (value.is_array()) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& entry : value) {
      out.push_back(expandTemplate(entry, request, item, items));
    }
    return out;
  }
  if (value.is_object()) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, entry] : value.items()) {
      out[key] = expandTemplate(entry, request, item, items);
    }
    return out;
  }
  return value;
}

LiveStore::LiveStore(TimerQueue& timers) : timers_(timers) {}

std::vector<nlohmann::json>& LiveStore::collection(const nlohmann::json& options) {
  const std::string name = options.value("collection", std::string());
  auto found = collections_.find(name);
  if (found == collections_.end()) {
    std::vector<nlohmann::json> seeded;
    for (const auto& record : options.value("seed", nlohmann::json::array())) {
      seeded.push_back(record);
    }
    found = collections_.emplace(name, std::move(seeded)).first;
  }
  return found->second;
}

LiveStore::Outcome LiveStore::apply(const nlohmann::json& request, const nlohmann::json& options) {
  std::lock_guard lock(mutex_);
  const std::string op = options.value("op", std::string("reply"));
  const std::string keyPointer = options.value("key", std::string());
  const std::string keyInRequest = options.value("keyIn", keyPointer);
  nlohmann::json item;
  auto* records = options.contains("collection") ? &collection(options) : nullptr;
  const auto findKey = [&](const nlohmann::json& key) {
    return std::find_if(records->begin(), records->end(),
                        [&](const nlohmann::json& record) { return at(record, keyPointer) == key; });
  };
  bool missing = false;
  if (records != nullptr && op == "put") {
    const nlohmann::json spec = options.value("item", nlohmann::json(std::string()));
    // A template makes a record the request does not hold as such (a new id, a flag it implies).
    item = spec.is_object() ? withoutNulls(expandTemplate(spec, request, nlohmann::json(), nlohmann::json(*records)))
                            : at(request, spec.is_string() ? spec.get<std::string>() : std::string());
    const auto key = at(item, keyPointer);
    const auto existing = keyPointer.empty() || key.is_null() ? records->end() : findKey(key);
    if (existing == records->end()) {
      records->push_back(item);
    } else if (options.value("merge", false)) {
      existing->merge_patch(item);
      item = *existing;
    } else {
      *existing = item;
    }
  } else if (records != nullptr && (op == "get" || op == "delete")) {
    const auto existing = findKey(at(request, keyInRequest));
    if (existing == records->end()) {
      missing = true;
    } else {
      item = *existing;
      if (op == "delete") {
        records->erase(existing);
      }
    }
  }
  const nlohmann::json items = records != nullptr ? nlohmann::json(*records) : nlohmann::json::array();

  Outcome outcome;
  if (missing) {
    if (!options.contains("missing")) {
      outcome.status = grpc::Status(grpc::NOT_FOUND, "fake node agent: no record " + textOf(at(request, keyInRequest)));
      return outcome;
    }
    outcome.messages.emplace_back(0, expandTemplate(options.at("missing"), request, item, items));
    return outcome;
  }

  if (options.contains("writeFile")) {
    const auto spec = expandTemplate(options.at("writeFile"), request, item, items);
    const fs::path target = textOf(spec.value("path", nlohmann::json()));
    if (target.empty()) {
      outcome.status = grpc::Status(grpc::INVALID_ARGUMENT, "fake node agent: no output path");
      return outcome;
    }
    if (spec.contains("within") && !within(target, textOf(spec.at("within")))) {
      outcome.status = grpc::Status(grpc::PERMISSION_DENIED, "fake node agent: the output path leaves its folder");
      return outcome;
    }
    std::error_code error;
    if (fs::exists(target, error)) {
      if (!options.at("writeFile").contains("exists")) {
        outcome.status = grpc::Status(grpc::ALREADY_EXISTS, "fake node agent: the output file exists");
        return outcome;
      }
      outcome.messages.emplace_back(0, expandTemplate(options.at("writeFile").at("exists"), request, item, items));
      return outcome;
    }
    fs::create_directories(target.parent_path(), error);
    if (spec.contains("copyFrom")) {
      fs::copy_file(textOf(spec.at("copyFrom")), target, fs::copy_options::none, error);
    } else {
      std::ofstream out(target, std::ios::binary | std::ios::trunc);
      out << textOf(spec.value("content", nlohmann::json("")));
      if (!out) {
        error = std::make_error_code(std::errc::io_error);
      }
    }
    if (error) {
      outcome.status = grpc::Status(grpc::INTERNAL, "fake node agent: cannot write the output: " + error.message());
      return outcome;
    }
  }

  if (options.contains("messages")) {
    for (const auto& entry : options.at("messages")) {
      outcome.messages.emplace_back(
          entry.value("delayMs", 0LL),
          expandTemplate(entry.value("message", nlohmann::json::object()), request, item, items));
    }
  } else {
    outcome.messages.emplace_back(
        0, expandTemplate(options.value("reply", nlohmann::json::object()), request, item, items));
  }
  return outcome;
}

grpc::Status LiveStore::unary(const std::string& path, const std::string& request, const nlohmann::json& options,
                              std::string* reply) {
  const auto* method = methodOf(path);
  if (method == nullptr) {
    return {grpc::UNIMPLEMENTED, "fake node agent: unknown method " + path};
  }
  const auto outcome = apply(decode(method->input_type(), request), options);
  if (!outcome.status.ok()) {
    return outcome.status;
  }
  return encode(method->output_type(),
                outcome.messages.empty() ? nlohmann::json::object() : outcome.messages.back().second, reply);
}

void LiveStore::stream(const std::string& path, const std::string& request, const nlohmann::json& options,
                       std::shared_ptr<LiveStreamSink> sink) {
  const auto* method = methodOf(path);
  if (method == nullptr) {
    sink->finish(grpc::Status(grpc::UNIMPLEMENTED, "fake node agent: unknown method " + path));
    return;
  }
  auto outcome = apply(decode(method->input_type(), request), options);
  if (!outcome.status.ok()) {
    sink->finish(outcome.status);
    return;
  }
  // Each message after its own delay, counted from the one before; then the end of the stream.
  long long due = 0;
  for (auto& [delay, message] : outcome.messages) {
    due += delay;
    std::string bytes;
    const auto status = encode(method->output_type(), message, &bytes);
    timers_.schedule(std::chrono::milliseconds(due), [sink, bytes = std::move(bytes), status] {
      if (!status.ok()) {
        sink->finish(status);
      } else {
        sink->send(bytes);
      }
    });
  }
  timers_.schedule(std::chrono::milliseconds(due), [sink] { sink->finish(grpc::Status::OK); });
}

}  // namespace fake_node_agent
