/*
 * Turns scenario JSON into rules and picks the rule that answers a request. Loading reads the main
 * file and its fragments, fills in placeholders, parses the files on a few threads and merges them
 * in path order. Parsing checks each scripted reply against its compiled protobuf type and keeps
 * the serialised bytes, so a faulty reply fails as a ScenarioError at load and not in the middle
 * of a call. For a request, selectRule walks a method's rules in order and returns the first that
 * fits. Rules are handed out as const, yet their use counter and timeline start are atomics that
 * go on changing while requests are served.
 */
#include "scenario.h"

#include "message_sealers.h"

#include "google/rpc/status.pb.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/util/json_util.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <system_error>
#include <thread>

namespace fake_node_agent {
namespace {

namespace pb = google::protobuf;

const std::map<std::string, grpc::StatusCode>& statusNames() {
  static const std::map<std::string, grpc::StatusCode> names = {
      {"OK", grpc::OK},
      {"CANCELLED", grpc::CANCELLED},
      {"UNKNOWN", grpc::UNKNOWN},
      {"INVALID_ARGUMENT", grpc::INVALID_ARGUMENT},
      {"DEADLINE_EXCEEDED", grpc::DEADLINE_EXCEEDED},
      {"NOT_FOUND", grpc::NOT_FOUND},
      {"ALREADY_EXISTS", grpc::ALREADY_EXISTS},
      {"PERMISSION_DENIED", grpc::PERMISSION_DENIED},
      {"RESOURCE_EXHAUSTED", grpc::RESOURCE_EXHAUSTED},
      {"FAILED_PRECONDITION", grpc::FAILED_PRECONDITION},
      {"ABORTED", grpc::ABORTED},
      {"OUT_OF_RANGE", grpc::OUT_OF_RANGE},
      {"UNIMPLEMENTED", grpc::UNIMPLEMENTED},
      {"INTERNAL", grpc::INTERNAL},
      {"UNAVAILABLE", grpc::UNAVAILABLE},
      {"DATA_LOSS", grpc::DATA_LOSS},
      {"UNAUTHENTICATED", grpc::UNAUTHENTICATED},
  };
  return names;
}

// Parses strictly: a field the type lacks is an error here, whereas messageFromJson skips it. The
// prototype comes from the generated factory, so the message is an instance of the compiled class
// and a sealer's dynamic_cast can recognise it. The sealer has to run before the bytes are made.
std::string serialiseAs(const pb::Descriptor* type, const nlohmann::json& value, const std::string& where,
                        const MessageSealer& seal = {}) {
  if (!value.is_object()) {
    throw ScenarioError(where + ": a message must be a JSON object");
  }
  const pb::Message* prototype = pb::MessageFactory::generated_factory()->GetPrototype(type);
  std::unique_ptr<pb::Message> message(prototype->New());
  const auto status = pb::util::JsonStringToMessage(value.dump(), message.get());
  if (!status.ok()) {
    throw ScenarioError(where + ": not a valid " + type->full_name() + ": " + std::string(status.message()));
  }
  if (seal) {
    seal(*message);
  }
  std::string bytes;
  message->SerializeToString(&bytes);
  return bytes;
}

// An integer within [least, most], or none: a number of another kind (a float such as 4e31, whose
// conversion to int would overflow) or out of the range is no such integer.
std::optional<long long> integerWithin(const nlohmann::json& value, long long least, long long most) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<unsigned long long>();
    // The upper bound is compared as unsigned, before the conversion: 18446744073709551615 would
    // otherwise turn into -1 and could pass as a small number. A negative upper bound is ruled out
    // first, since its own conversion to unsigned would make it huge.
    if (most < 0 || number > static_cast<unsigned long long>(most) || static_cast<long long>(number) < least) return std::nullopt;
    return static_cast<long long>(number);
  }
  if (!value.is_number_integer()) return std::nullopt;
  const auto number = value.get<long long>();
  if (number < least || number > most) return std::nullopt;
  return number;
}

// A missing delay means zero. Fractions such as 1.5 are refused, not rounded.
std::chrono::milliseconds delayOf(const nlohmann::json& object, const std::string& where) {
  if (!object.contains("delayMs")) {
    return std::chrono::milliseconds(0);
  }
  const auto& delay = object.at("delayMs");
  if (!delay.is_number_integer() || delay.get<long long>() < 0) {
    throw ScenarioError(where + ": delayMs must be a non-negative integer");
  }
  return std::chrono::milliseconds(delay.get<long long>());
}

// "whenState" and "setState" of a rule or a stream item: objects of string flags.
void parseScenarioFlags(const nlohmann::json& raw, const std::string& where, std::map<std::string, std::string>& when,
                        std::map<std::string, std::string>& set) {
  // Both keys go through the same checks, each filling its own map. Values have to be strings
  // because flags are compared as text: {"storage": "ready"} is accepted, {"storage": true} is
  // not.
  for (const auto& [key, target] : {std::pair{"whenState", &when}, std::pair{"setState", &set}}) {
    if (!raw.contains(key)) {
      continue;
    }
    if (!raw.at(key).is_object()) {
      throw ScenarioError(where + ": " + key + " must be an object");
    }
    for (const auto& [name, value] : raw.at(key).items()) {
      if (!value.is_string()) {
        throw ScenarioError(where + ": " + key + " values must be strings");
      }
      (*target)[name] = value.get<std::string>();
    }
  }
}

// Accepts the code as a number or as a gRPC name, with UNKNOWN when it is left out. The details
// come either as JSON messages or as base64 bytes; if both are given, "details" is used.
grpc::Status parseError(const nlohmann::json& error, const std::string& where) {
  if (!error.is_object()) {
    throw ScenarioError(where + ": error must be an object");
  }
  grpc::StatusCode code = grpc::UNKNOWN;
  const auto& rawCode = error.value("code", nlohmann::json("UNKNOWN"));
  if (rawCode.is_number_integer()) {
    // gRPC numbers its status codes from 0 (OK) to 16 (UNAUTHENTICATED), so the cast below yields
    // a named code.
    const auto number = integerWithin(rawCode, 0, 16);
    if (!number) {
      throw ScenarioError(where + ": error code " + rawCode.dump() + " is not a gRPC status code");
    }
    code = static_cast<grpc::StatusCode>(*number);
  } else if (rawCode.is_string() && statusNames().count(rawCode.get<std::string>()) > 0) {
    code = statusNames().at(rawCode.get<std::string>());
  } else {
    throw ScenarioError(where + ": unknown error code " + rawCode.dump());
  }
  const std::string message = error.value("message", std::string());
  std::string details;
  if (error.contains("details")) {
    // The details are wrapped in a whole google.rpc.Status that repeats the code and message,
    // because that is the message gRPC clients expect in the binary details.
    nlohmann::json status = {{"code", static_cast<int>(code)}, {"message", message}, {"details", error.at("details")}};
    details = serialiseAs(google::rpc::Status::descriptor(), status, where + ": details");
  } else if (error.contains("detailsBase64")) {
    std::string decoded;
    const std::string encoded = error.at("detailsBase64").get<std::string>();
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    int bits = 0;
    unsigned value = 0;
    // Each character adds six bits, and a byte is taken off the top as soon as eight are waiting.
    // For "TWE=", T and W give 12 bits, so 'M' comes out and 4 bits remain; E makes 10, so 'a'
    // comes out; '=' ends the loop and the 2 bits left over are dropped. Old bits shifted out of
    // the top of value have already been used.
    for (char c : encoded) {
      if (c == '=') break;
      const auto index = alphabet.find(c);
      if (index == std::string::npos) {
        throw ScenarioError(where + ": detailsBase64 is not base64");
      }
      value = (value << 6) | static_cast<unsigned>(index);
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        decoded.push_back(static_cast<char>((value >> bits) & 0xFF));
      }
    }
    details = decoded;
  }
  return grpc::Status(code, message, details);
}

// Checks only the shape of "freshIds", "keep" and "withKept" and stores them with the rule; the
// records and templates inside "keep" are not compared with any message type here.
void parseMemory(const nlohmann::json& raw, const std::string& where, Rule& rule) {
  if (raw.contains("freshIds")) {
    const auto& ids = raw.at("freshIds");
    if (!ids.is_array() || !std::all_of(ids.begin(), ids.end(), [](const auto& id) {
          return id.is_string() && !id.template get<std::string>().empty();
        })) {
      throw ScenarioError(where + ": freshIds lists ids (strings)");
    }
    rule.freshIds = ids.get<std::vector<std::string>>();
  }
  if (raw.contains("keep")) {
    const auto& keep = raw.at("keep");
    if (!keep.is_array() || !std::all_of(keep.begin(), keep.end(), [](const auto& entry) {
          return entry.is_object() && entry.contains("collection") && entry.at("collection").is_string() &&
                 entry.contains("record");
        })) {
      throw ScenarioError(where + ": keep lists {\"collection\": name, \"record\": template}");
    }
    rule.keep = keep;
  }
  if (raw.contains("withKept")) {
    const auto& spec = raw.at("withKept");
    // An absent key passes, so a required one needs its own contains() test, as "into" has below.
    // A present one must be a string that starts with '/', as a non-empty JSON pointer does.
    const auto pointer = [&](const char* key) {
      return !spec.contains(key) ||
             (spec.at(key).is_string() && spec.at(key).get<std::string>().rfind('/', 0) == 0);
    };
    // The is_object() test has to stay first: the later value() call throws a JSON type error on
    // anything but an object, and the message below would not be reached.
    if (!spec.is_object() || !spec.contains("collection") || !spec.at("collection").is_string() ||
        !spec.contains("into") || !pointer("into") || !pointer("count") ||
        !spec.value("where", nlohmann::json::object()).is_object() ||
        (spec.contains("one") && !spec.at("one").is_boolean())) {
      throw ScenarioError(where + ": withKept is {\"collection\", \"into\": \"/pointer\", \"where\", \"count\", \"one\"}");
    }
    rule.withKept = spec;
  }
}

// A store rule (and each of its "also" operations) that names a collection of the file's
// "collections" and brings no seed of its own starts the collection with those records.
void seedFromCollections(nlohmann::json& options, const nlohmann::json& collections) {
  if (!options.is_object()) return;
  const auto name = options.value("collection", nlohmann::json());
  // A seed written in the rule wins over the shared records, and a collection the file does not
  // list leaves the options without a seed.
  if (name.is_string() && !options.contains("seed") && collections.contains(name.get<std::string>())) {
    options["seed"] = collections.at(name.get<std::string>());
  }
  // Further operations are visited even when the outer one has its own seed, and each is looked up
  // by its own collection name.
  if (options.contains("also") && options.at("also").is_array()) {
    for (auto& further : options.at("also")) seedFromCollections(further, collections);
  }
}

// Builds one rule and checks it against the method it answers. The parts common to all rules are
// read first; a live rule then returns early, and the others have their replies serialised as the
// method's output type. The text in "where" starts each error message, so that the author can find
// the rule.
Rule parseRule(const pb::MethodDescriptor* method, const nlohmann::json& raw, const std::string& where) {
  if (!raw.is_object()) {
    throw ScenarioError(where + ": a rule must be an object");
  }
  static const std::vector<std::string> known = {"match", "times", "delayMs", "response",  "stream", "hold", "error",
                                                 "seal",  "first", "live",    "options", "whenState", "setState", "timeline",
                                                 "freshIds", "keep", "withKept"};
  // Refusing unknown keys makes a misspelling such as "respones" an error instead of a rule that
  // quietly does less. A "comment" key is accepted only at the top level of a file, not in a rule.
  for (const auto& [key, unused] : raw.items()) {
    if (std::find(known.begin(), known.end(), key) == known.end()) {
      throw ScenarioError(where + ": unknown key \"" + key + "\"");
    }
  }
  Rule rule;
  if (raw.contains("match")) {
    const auto& match = raw.at("match");
    if (!match.is_object()) {
      throw ScenarioError(where + ": match must be an object");
    }
    if (match.contains("request")) {
      rule.matchRequest = match.at("request");
    }
    if (match.contains("metadata")) {
      for (const auto& [key, value] : match.at("metadata").items()) {
        if (!value.is_string()) {
          throw ScenarioError(where + ": metadata values must be strings");
        }
        rule.matchMetadata[key] = value.get<std::string>();
      }
    }
  }
  if (raw.contains("times")) {
    // The upper limit is what an int can hold, so the cast below cannot overflow.
    const auto times = integerWithin(raw.at("times"), 1, std::numeric_limits<int>::max());
    if (!times) {
      throw ScenarioError(where + ": times must be a positive integer");
    }
    rule.times = static_cast<int>(*times);
  }
  parseScenarioFlags(raw, where, rule.whenState, rule.setState);
  rule.delay = delayOf(raw, where);
  rule.hold = raw.value("hold", false);
  rule.timeline = raw.value("timeline", false);
  rule.first = raw.value("first", false);
  parseMemory(raw, where, rule);
  if (raw.contains("error")) {
    rule.error = parseError(raw.at("error"), where + ": error");
  }
  if (raw.contains("live")) {
    // rule.error is tested here, so the error has to be parsed before this point.
    if (!raw.at("live").is_string() || raw.contains("response") || raw.contains("stream") || rule.error) {
      throw ScenarioError(where + ": live names a handler and stands alone (no response, stream or error)");
    }
    rule.live = raw.at("live").get<std::string>();
    rule.liveOptions = raw.value("options", nlohmann::json::object());
    // Nothing below applies to a live rule, as it has no scripted message to seal or serialise.
    return rule;
  }
  MessageSealer seal;
  if (raw.contains("seal")) {
    // A value that is not a string gives an empty sealer too, so it ends in the same error as an
    // unknown name.
    seal = raw.at("seal").is_string() ? findSealer(raw.at("seal").get<std::string>()) : MessageSealer();
    if (!seal) {
      throw ScenarioError(where + ": unknown sealer " + raw.at("seal").dump());
    }
  }
  const pb::Descriptor* output = method->output_type();
  if (method->server_streaming()) {
    if (raw.contains("response")) {
      throw ScenarioError(where + ": " + method->full_name() + " streams its replies; use \"stream\"");
    }
    if (raw.contains("stream")) {
      if (!raw.at("stream").is_array()) {
        throw ScenarioError(where + ": stream must be an array");
      }
      int index = 0;
      for (const auto& item : raw.at("stream")) {
        // The position goes into the error text, so a fault in the third item is reported at
        // "stream[2]".
        const std::string at = where + ": stream[" + std::to_string(index++) + "]";
        if (!item.is_object() || !item.contains("message")) {
          throw ScenarioError(at + ": an item is {\"message\": {...}, \"delayMs\": n}");
        }
        // An item's delay counts from the item before it, not from the opening of the stream;
        // catchUpStream relies on this when it adds the delays up.
        StreamItem parsed{delayOf(item, at), serialiseAs(output, item.at("message"), at, seal), {}, {}};
        parseScenarioFlags(item, at, parsed.whenState, parsed.setState);
        rule.stream.push_back(std::move(parsed));
      }
    }
  } else {
    // Holding a stream open and replaying it on a timeline make sense only for a streaming method.
    if (raw.contains("stream") || rule.hold || rule.timeline) {
      throw ScenarioError(where + ": " + method->full_name() + " answers once; use \"response\"");
    }
    if (raw.contains("response")) {
      // This limit is for single answers. A streaming rule may have both messages and an error.
      if (rule.error) {
        throw ScenarioError(where + ": a rule has a response or an error, not both");
      }
      rule.response = serialiseAs(output, raw.at("response"), where + ": response", seal);
    }
  }
  return rule;
}

// Names are looked up in the table, while a number is taken as it stands, so a scenario can also
// use a status that has no name here.
int healthStatusOf(const nlohmann::json& value, const std::string& where) {
  static const std::map<std::string, int> names = {
      {"SERVICE_STATUS_UNSPECIFIED", 0}, {"SERVICE_STATUS_SERVING", 1}, {"SERVICE_STATUS_NOT_SERVING", 2},
      {"SERVICE_STATUS_STARTING", 3},    {"SERVICE_STATUS_STOPPING", 4}, {"SERVICE_STATUS_UNKNOWN", 5}};
  if (value.is_number_integer()) {
    return value.get<int>();
  }
  if (value.is_string() && names.count(value.get<std::string>()) > 0) {
    return names.at(value.get<std::string>());
  }
  throw ScenarioError(where + ": unknown health status " + value.dump());
}

}  // namespace

// Written out by hand because std::atomic cannot be copied: the counter and the timeline start are
// loaded and passed on as plain values. A field added to Rule has to be added here as well, or it
// is lost when loadScenarioFile copies rules while merging.
Rule::Rule(const Rule& other)
    : matchRequest(other.matchRequest),
      matchMetadata(other.matchMetadata),
      times(other.times),
      whenState(other.whenState),
      setState(other.setState),
      delay(other.delay),
      response(other.response),
      stream(other.stream),
      hold(other.hold),
      timeline(other.timeline),
      error(other.error),
      live(other.live),
      liveOptions(other.liveOptions),
      first(other.first),
      freshIds(other.freshIds),
      keep(other.keep),
      withKept(other.withKept),
      used(other.used.load()),
      timelineStartMs(other.timelineStartMs.load()) {}

// Gives the items with the delays that suit this opening. A rule without a timeline replays in
// full each time; with one, the first opening starts the clock and later openings join the same
// run at the point it has reached.
std::vector<StreamItem> Rule::streamForOpening() const {
  if (!timeline) {
    return stream;
  }
  // The steady clock is used so that a change of the system time cannot move the timeline.
  const long long now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
  long long start = -1;
  // -1 means that no opening has started the clock. If several streams open at once, only one
  // exchange succeeds and that stream gets the full delays; for the others the failed exchange
  // loads the stored start into the local variable, from which the elapsed time is worked out.
  if (timelineStartMs.compare_exchange_strong(start, now)) {
    return stream;
  }
  return catchUpStream(stream, std::chrono::milliseconds(now - start));
}

// Shortens the delays for a stream that opens late. With delays of 100, 200 and 300 ms and 250 ms
// elapsed, the first item is overdue and gets 0, the second was due at 300 and gets 50, and the
// third keeps 300. The last item thus arrives after 350 ms, which is the full 600 less the 250
// already gone.
std::vector<StreamItem> catchUpStream(std::vector<StreamItem> items, std::chrono::milliseconds elapsed) {
  std::chrono::milliseconds due{0};
  for (auto& item : items) {
    due += item.delay;
    if (due <= elapsed) {
      item.delay = std::chrono::milliseconds(0);
    } else {
      item.delay = due - elapsed;
      // Later delays count from this item, so they are already right and must not be shortened
      // again.
      break;
    }
  }
  return items;
}

// Returns null for a malformed path as well as for a method that is not found, and the parser
// reports both as an unknown method.
const pb::MethodDescriptor* findMethod(const std::string& path) {
  // "/package.Service/Method" -> "package.Service.Method"
  if (path.size() < 4 || path.front() != '/') {
    return nullptr;
  }
  std::string name = path.substr(1);
  const auto slash = name.find('/');
  // There must be exactly one slash after the leading one, between service and method.
  if (slash == std::string::npos || name.find('/', slash + 1) != std::string::npos) {
    return nullptr;
  }
  name[slash] = '.';
  // The generated pool knows the services whose generated code is linked into the program, so a
  // scenario cannot script a method beyond those.
  return pb::DescriptorPool::generated_pool()->FindMethodByName(name);
}

namespace {

// Parses one file by itself; merging with other files happens in loadScenarioFile. JSON type
// errors may leave this function from the parts outside the try block, and parseScenario turns
// them into a ScenarioError.
Scenario parseScenarioText(const std::string& text, const std::string& origin) {
  nlohmann::json root;
  try {
    root = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    throw ScenarioError(origin + ": invalid JSON: " + e.what());
  }
  if (!root.is_object()) {
    throw ScenarioError(origin + ": the scenario must be a JSON object");
  }
  static const std::vector<std::string> known = {"machineId", "version", "listening",       "port",
                                                 "health",    "methods", "comment",         "persistFlags",
                                                 "folders",   "files",   "connectionAgeMs", "collections"};
  for (const auto& [key, unused] : root.items()) {
    if (std::find(known.begin(), known.end(), key) == known.end()) {
      throw ScenarioError(origin + ": unknown key \"" + key + "\"");
    }
  }
  Scenario scenario;
  try {
    scenario.machineId = root.value("machineId", std::string());
    for (const auto& name : root.value("persistFlags", nlohmann::json::array())) {
      if (!name.is_string()) {
        throw ScenarioError(origin + ": persistFlags names flags (strings)");
      }
      scenario.persistFlags.push_back(name.get<std::string>());
    }
    for (const auto& folder : root.value("folders", nlohmann::json::array())) {
      if (!folder.is_string()) {
        throw ScenarioError(origin + ": folders names paths (strings)");
      }
      scenario.folders.push_back(folder.get<std::string>());
    }
    for (const auto& file : root.value("files", nlohmann::json::array())) {
      const auto text = [&](const char* key) {
        return file.is_object() && file.contains(key) && file.at(key).is_string();
      };
      // The two tests are equal when both keys are given or neither is, and each of those cases is
      // refused: a file has exactly one source for its bytes.
      if (!text("path") || text("content") == text("copyFrom")) {
        throw ScenarioError(origin + ": files lists {\"path\": ..., and \"content\" or \"copyFrom\"}");
      }
      scenario.files.push_back(ScenarioFile{file.at("path").get<std::string>(), file.value("content", std::string()),
                                            file.value("copyFrom", std::string())});
    }
    scenario.version = root.value("version", scenario.version);
    scenario.listening = root.value("listening", true);
    if (root.contains("port")) {
      const auto port = integerWithin(root.at("port"), 0, 65535);
      if (!port) {
        throw ScenarioError(origin + ": port must be an integer from 0 to 65535");
      }
      scenario.port = static_cast<int>(*port);
    }
    if (root.contains("connectionAgeMs")) {
      const auto age = integerWithin(root.at("connectionAgeMs"), 1, std::numeric_limits<int>::max());
      if (!age) {
        throw ScenarioError(origin + ": connectionAgeMs must be a positive integer");
      }
      scenario.connectionAgeMs = static_cast<int>(*age);
    }
  } catch (const nlohmann::json::type_error& e) {
    throw ScenarioError(origin + ": " + e.what());
  }
  if (root.contains("health")) {
    const auto& health = root.at("health");
    // "status" sets both values and "checkStatus" then replaces the second, so the order matters.
    // With "status" as SERVICE_STATUS_SERVING and "checkStatus" as SERVICE_STATUS_STOPPING, the
    // ping status is 1 and the check status 4.
    if (health.contains("status")) {
      scenario.health.pingStatus = healthStatusOf(health.at("status"), origin + ": health");
      scenario.health.checkStatus = scenario.health.pingStatus;
    }
    if (health.contains("checkStatus")) {
      scenario.health.checkStatus = healthStatusOf(health.at("checkStatus"), origin + ": health");
    }
    scenario.health.freshTargetIdEachPing = health.value("freshTargetIdEachPing", false);
    scenario.health.rewritePidFileEachPing = health.value("rewritePidFileEachPing", false);
  }
  // The records the store's collections start with, named once for every rule of this file.
  const nlohmann::json collections = root.value("collections", nlohmann::json::object());
  if (!collections.is_object()) {
    throw ScenarioError(origin + ": collections must be an object of record lists");
  }
  // Checked even if no rule uses the collection, so that the error names the collection and not a
  // rule.
  for (const auto& [name, records] : collections.items()) {
    if (!records.is_array()) {
      throw ScenarioError(origin + ": collections." + name + " must be a list of records");
    }
  }
  if (root.contains("methods")) {
    if (!root.at("methods").is_object()) {
      throw ScenarioError(origin + ": methods must be an object keyed by method path");
    }
    for (const auto& [path, rules] : root.at("methods").items()) {
      const auto* method = findMethod(path);
      if (method == nullptr) {
        throw ScenarioError(origin + ": unknown method " + path);
      }
      // A method with a single rule may give the object directly, without an array around it.
      const nlohmann::json list = rules.is_array() ? rules : nlohmann::json::array({rules});
      auto& parsed = scenario.methods[path];
      for (std::size_t i = 0; i < list.size(); ++i) {
        parsed.push_back(parseRule(method, list[i], origin + ": " + path + "[" + std::to_string(i) + "]"));
        // Runs after parseRule because it changes the copy of the options held by the rule. Rules
        // without options are left alone.
        seedFromCollections(parsed.back().liveOptions, collections);
      }
    }
  }
  return scenario;
}

}  // namespace

// Gives callers a single exception type for a bad scenario, which matters in main.cpp: serve()
// returns 2 for a ScenarioError and 1 for other exceptions. A ScenarioError thrown further in
// passes through with its more exact location.
Scenario parseScenario(const std::string& text, const std::string& origin) {
  try {
    return parseScenarioText(text, origin);
  } catch (const nlohmann::json::exception& e) {
    // A value of the wrong type in a rule ("hold": "yes") is the file's fault, named as such.
    throw ScenarioError(origin + ": " + e.what());
  }
}

namespace {

// The time the scenario is read, as a protocol timestamp: "now" for what a node agent reports as
// just seen.
std::string nowText() {
  const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  // The _r form writes to a local variable. Scenario files are read on several threads at once,
  // and plain gmtime would have them share one buffer.
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// Placeholders are replaced in the raw text before it is parsed, so they work anywhere in the
// file. Without a data folder, "${DATA_DIR}" stays as written. Each file takes its own time for
// "${NOW}", so two files of one load can differ slightly.
std::string readScenarioText(const std::string& path, const std::string& dataDir) {
  std::ifstream in(path);
  if (!in) {
    throw ScenarioError(path + ": cannot read the file");
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::pair<std::string, std::string>> placeholders = {{"${NOW}", nowText()}};
  if (!dataDir.empty()) {
    // Inside a JSON string: the folder as JSON writes it, without its quotes.
    const std::string quoted = nlohmann::json(dataDir).dump();
    placeholders.emplace_back("${DATA_DIR}", quoted.substr(1, quoted.size() - 2));
  }
  for (const auto& [placeholder, replacement] : placeholders) {
    if (text.find(placeholder) == std::string::npos) {
      continue;
    }
    // One pass: replacing in place moves the rest of the file at each placeholder.
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    // The search goes on in the original text after the placeholder, so inserted text is not
    // scanned again in this pass. In "a${NOW}b" the match is at 1, "a" and the time are appended,
    // from becomes 7, and the final append adds "b".
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, from)) {
      out.append(text, from, at - from).append(replacement);
      from = at + placeholder.size();
    }
    out.append(text, from, std::string::npos);
    text = std::move(out);
  }
  return text;
}

}  // namespace

std::vector<std::string> scenarioFragmentFiles(const std::string& path) {
  namespace fs = std::filesystem;
  fs::path folder(path);
  // Replaces the extension, so "demo.json" has its fragments in the folder "demo.d" beside it.
  folder.replace_extension(".d");
  std::vector<std::string> files;
  std::error_code ec;
  // A missing folder is normal and means no fragments; the error_code form reports it without
  // throwing.
  if (!fs::is_directory(folder, ec)) {
    return files;
  }
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.is_regular_file() && entry.path().extension() == ".json") {
      files.push_back(entry.path().string());
    }
  }
  // Directories are listed in no fixed order, while the order of the files decides which rule is
  // tried first. The sort compares text, so "10-a.json" comes before "9-b.json".
  std::sort(files.begin(), files.end());
  return files;
}

// Loads the main file and its fragments as one scenario. A fragment adds only its folders, files
// and method rules; the other settings, such as port, health and version, are taken from the main
// file.
Scenario loadScenarioFile(const std::string& path, const std::string& dataDir) {
  std::vector<std::string> paths{path};
  for (auto& fragmentPath : scenarioFragmentFiles(path)) {
    paths.push_back(std::move(fragmentPath));
  }
  // The files are parsed side by side (checking every message is most of a start), merged in order,
  // and the first file that fails in that order is the one reported, as when read one by one.
  std::vector<std::optional<Scenario>> parsed(paths.size());
  std::vector<std::exception_ptr> failures(paths.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    // Each index is handed out once, so each slot of the two vectors is written by a single thread
    // and needs no lock. The vectors have their full size before any thread starts and must not
    // grow while the threads run.
    for (std::size_t i = next++; i < paths.size(); i = next++) {
      try {
        parsed[i].emplace(parseScenario(readScenarioText(paths[i], dataDir), paths[i]));
        for (auto& file : parsed[i]->files) {
          // A relative source is resolved against the file that names it, not the working
          // directory: "../clips/x.mp4" in "/s/demo.d/a.json" becomes "/s/clips/x.mp4". This has
          // to happen before the merge, after which the origin of an entry is no longer known.
          if (!file.copyFrom.empty() && std::filesystem::path(file.copyFrom).is_relative()) {
            file.copyFrom = (std::filesystem::path(paths[i]).parent_path() / file.copyFrom).lexically_normal().string();
          }
        }
      } catch (...) {
        // An exception that left a thread's function would end the program, so it is kept for the
        // calling thread to throw.
        failures[i] = std::current_exception();
      }
    }
  };
  // A few threads: past that, the protocol's shared descriptor pool and new heaps cost more than they save.
  const std::size_t helpers =
      std::min<std::size_t>({paths.size(), std::max(1U, std::thread::hardware_concurrency()), 4}) - 1;
  std::vector<std::thread> threads;
  // The calling thread works too, hence one helper fewer than the limit: six files on eight cores
  // give three helpers, a single file gives none. hardware_concurrency() may return 0, and the
  // lower bound of 1 keeps the subtraction from wrapping round.
  for (std::size_t i = 0; i < helpers; ++i) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // fewer threads, the same files
    }
  }
  // Takes files until none are left, so the load completes even if no helper could be started.
  work();
  for (auto& thread : threads) {
    // The results may be read only after the joins, and a thread that is still joinable when
    // destroyed would end the program.
    thread.join();
  }
  // Once this loop has passed, every file was parsed, so the optionals below can be read without a
  // test.
  for (const auto& failure : failures) {
    if (failure) {
      std::rethrow_exception(failure);
    }
  }
  Scenario scenario = std::move(*parsed.front());
  for (std::size_t i = 1; i < parsed.size(); ++i) {
    Scenario& fragment = *parsed[i];
    scenario.folders.insert(scenario.folders.end(), fragment.folders.begin(), fragment.folders.end());
    scenario.files.insert(scenario.files.end(), fragment.files.begin(), fragment.files.end());
    for (auto& [method, rules] : fragment.methods) {
      auto& merged = scenario.methods[method];
      // Rules marked "first" go ahead of what the earlier files answer (in their own order), so
      // that a feature's fragment can answer what the main file only holds placeholders for.
      std::vector<Rule> ahead;
      // If the main file has rule A and a fragment has B marked "first" and then C, the result is
      // B, A, C. A later fragment with D marked "first" makes it D, B, A, C. The mark changes
      // nothing in the main file, whose rules keep their written order.
      for (const auto& rule : rules) {
        if (rule.first) {
          ahead.push_back(rule);
        } else {
          merged.push_back(rule);
        }
      }
      if (!ahead.empty()) {
        for (const auto& rule : merged) {
          ahead.push_back(rule);
        }
        merged = std::move(ahead);
      }
    }
  }
  return scenario;
}

// Tells whether the value has at least what the pattern asks for; extra fields in the value do not
// matter. Null matches any value, but as a field's pattern it still needs the field to be present,
// since an absent field matches only 0, "" or false.
bool jsonContains(const nlohmann::json& value, const nlohmann::json& pattern) {
  if (pattern.is_null()) {
    return true;
  }
  if (pattern.is_object()) {
    if (!value.is_object()) {
      return false;
    }
    for (const auto& [key, expected] : pattern.items()) {
      const auto found = value.find(key);
      if (found == value.end()) {
        // proto3 JSON leaves default values out: an absent field matches its default.
        if (expected == nlohmann::json(0) || expected == nlohmann::json("") || expected == nlohmann::json(false)) {
          continue;
        }
        return false;
      }
      if (!jsonContains(*found, expected)) {
        return false;
      }
    }
    return true;
  }
  // 64-bit integers print as strings in proto3 JSON; let a number in the pattern match them.
  if (pattern.is_number_integer() && value.is_string()) {
    return value.get<std::string>() == std::to_string(pattern.get<long long>());
  }
  // Arrays are compared whole: ["a"] does not match ["a", "b"], and the leniency for defaults and
  // numbers does not reach inside them.
  return value == pattern;
}

// Reads "name=value" pairs split at commas. "storage=ready,mode=a=b,=x,y" gives storage "ready"
// and mode "a=b"; the part without a name and the part without '=' are skipped. A name given twice
// keeps its last value.
std::map<std::string, std::string> parseFlagAssignments(const std::string& text) {
  std::map<std::string, std::string> flags;
  std::size_t from = 0;
  while (from <= text.size()) {
    // When no comma is left, the end of the text serves as one; from then becomes size + 1, which
    // ends the loop.
    const std::size_t comma = std::min(text.find(',', from), text.size());
    const std::string part = text.substr(from, comma - from);
    const std::size_t equals = part.find('=');
    if (equals != std::string::npos && equals > 0) {
      flags[part.substr(0, equals)] = part.substr(equals + 1);
    }
    from = comma + 1;
  }
  return flags;
}

// A flag that was never set counts as the empty string, so a rule can ask for "not set yet" with
// "".
bool flagsHold(const std::map<std::string, std::string>& wanted, const std::map<std::string, std::string>& state) {
  for (const auto& [name, expected] : wanted) {
    const auto it = state.find(name);
    if ((it == state.end() ? std::string() : it->second) != expected) {
      return false;
    }
  }
  return true;
}

// Returns the first rule that fits, as a pointer into the caller's vector, so it is valid only
// while that vector is unchanged. Choosing a rule with a "times" limit also uses up one of its
// turns, so a call is not a mere lookup.
const Rule* selectRule(const std::vector<Rule>& rules, const nlohmann::json& request,
                       const std::multimap<std::string, std::string>& metadata,
                       const std::map<std::string, std::string>& state) {
  for (const auto& rule : rules) {
    if (!jsonContains(request, rule.matchRequest)) {
      continue;
    }
    if (!flagsHold(rule.whenState, state)) {
      continue;
    }
    bool metadataMatches = true;
    for (const auto& [key, expected] : rule.matchMetadata) {
      // A metadata key may occur several times, and one equal value is enough; every key the rule
      // names has to be matched.
      const auto [begin, end] = metadata.equal_range(key);
      bool found = false;
      for (auto it = begin; it != end; ++it) {
        found = found || it->second == expected;
      }
      metadataMatches = metadataMatches && found;
    }
    if (!metadataMatches) {
      continue;
    }
    if (rule.times) {
      // Counting comes after all other tests, so that requests the rule does not fit cost it no
      // turn. With times 2 the previous count is 0 and then 1 for the two calls it answers; from 2
      // on, the search moves to the next rule. The atomic step keeps two simultaneous requests
      // from both taking the last turn.
      const int previous = rule.used.fetch_add(1);
      if (previous >= *rule.times) {
        continue;
      }
    }
    return &rule;
  }
  return nullptr;
}

}  // namespace fake_node_agent
