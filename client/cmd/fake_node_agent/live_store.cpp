/*
 * Answers RPCs from JSON rules instead of code per method: a request is decoded to JSON by its
 * descriptor, applied to named collections of records, and the rule's reply template is expanded
 * and encoded as the method's output type. Unary calls, client streams and server streams all pass
 * through apply, which holds the mutex over one rule and its further operations and then saves
 * what changed. Templates see the request, the record in hand, the listed items and a scope with
 * the call id and the records touched so far. Replies are built after the write, so they show its
 * result.
 */
#include "live_store.h"

#include "agent_files.h"
#include "scenario.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/util/json_util.h>
#include <google/protobuf/util/time_util.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

namespace fake_node_agent {
namespace {

namespace fs = std::filesystem;
namespace pb = google::protobuf;

// Makes a random version 4 UUID in text form. The generator is shared by all threads, hence the
// lock. Position 14 holds the version digit, and position 19 the variant: 8 plus 0 to 3 gives 8,
// 9, a or b.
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
  // Both an empty pointer and a lone slash mean the whole value here, although in standard JSON
  // Pointer a slash names the member with an empty key.
  if (pointer.empty() || pointer == "/") {
    return value;
  }
  if (pointer.front() != '/') {
    pointer.insert(pointer.begin(), '/');
  }
  const nlohmann::json::json_pointer where(pointer);
  // A path that does not exist gives null instead of an exception; the callers use null to mean
  // "not sent" or "not there".
  return value.contains(where) ? value.at(where) : nlohmann::json();
}

// Gives strings without their quotes and null as empty text, so the number 5 and the string "5"
// read the same. Comparisons in conditions and text inside templates rely on that.
std::string textOf(const nlohmann::json& value) {
  if (value.is_string()) {
    return value.get<std::string>();
  }
  return value.is_null() ? std::string() : value.dump();
}

// The records of a count: another collection's that "where" selects, or the listed ones.
std::vector<nlohmann::json> countedRecords(const std::string& collection, const nlohmann::json& request,
                                           const nlohmann::json& items, const TemplateScope& scope);

// "?/pointer=text": only the records whose member reads that text.
std::vector<nlohmann::json> withMember(std::vector<nlohmann::json> records, const std::string& condition) {
  if (condition.empty()) return records;
  // "/state=READY" splits into the pointer "/state" and the text "READY". Without an equals sign
  // the wanted text is empty, which keeps the records where the member is absent, null or empty.
  const auto equals = condition.find('=');
  const std::string pointer = condition.substr(0, equals);
  const std::string wanted = equals == std::string::npos ? std::string() : condition.substr(equals + 1);
  std::erase_if(records, [&](const nlohmann::json& record) { return textOf(at(record, pointer)) != wanted; });
  return records;
}

// Strings are parsed as well, because proto JSON writes 64-bit integers as strings. A value that
// cannot be read adds nothing to a sum.
double numberOf(const nlohmann::json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) {
    try {
      return std::stod(value.get<std::string>());
    } catch (...) {
      return 0;  // not a number: counts as none
    }
  }
  return 0;
}

// "$count[:collection][?/pointer=text]" and "$sum[:collection]/pointer".
bool aggregate(const std::string& text, const nlohmann::json& request, const nlohmann::json& items,
               const TemplateScope& scope, nlohmann::json* out) {
  // The character after the word must be a separator, so a longer name such as "counter" is not
  // taken for a count. A sum needs something after it, while a count can stand alone.
  const bool count = text.rfind("count", 0) == 0 && (text.size() == 5 || text[5] == ':' || text[5] == '?');
  const bool sum = text.rfind("sum", 0) == 0 && text.size() > 3 && (text[3] == ':' || text[3] == '/');
  if (!count && !sum) return false;
  std::string rest = text.substr(count ? 5 : 3);
  std::string collection;
  if (!rest.empty() && rest.front() == ':') {
    // For "count:files?/state=READY" the rest is ":files?/state=READY"; the question mark is at 6,
    // so the collection is "files" and the rest becomes "?/state=READY". A sum is split at its
    // first slash instead, which stays as the start of its pointer.
    const auto end = rest.find_first_of(count ? "?" : "/", 1);
    collection = rest.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    rest = end == std::string::npos ? std::string() : rest.substr(end);
  }
  auto records = countedRecords(collection, request, items, scope);
  if (count) {
    // Drops the question mark, leaving "/state=READY" as the condition.
    records = withMember(std::move(records), rest.empty() ? std::string() : rest.substr(1));
    *out = static_cast<long long>(records.size());
    return true;
  }
  double total = 0;
  // The figures are added as doubles and rounded once at the end, so fractions are not lost record
  // by record.
  for (const auto& record : records) total += numberOf(at(record, rest));
  *out = static_cast<long long>(std::llround(total));
  return true;
}

// Resolves one template name to a JSON value of its own type. An unrecognised name sets known to
// false, which tells the caller to leave the text as it was; a null with known set to true means
// the name is valid but its value is absent.
nlohmann::json token(const std::string& text, const nlohmann::json& request, const nlohmann::json& item,
                     const nlohmann::json& items, const TemplateScope& scope, bool* known) {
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
  if (text == "call") {
    return scope.call;
  }
  if (text == "now") {
    return pb::util::TimeUtil::ToString(pb::util::TimeUtil::GetCurrentTime());
  }
  if (text == "done") {
    return scope.done;
  }
  if (text == "doneCount") {
    return static_cast<long long>(scope.done.size());
  }
  if (text == "element") {
    return scope.element;
  }
  // The offset is one less than the prefix length, so the slash stays: "request/a/b" is looked up
  // as "/a/b". The item and element cases below do the same.
  if (text.rfind("request/", 0) == 0) {
    return at(request, text.substr(7));
  }
  if (text.rfind("item/", 0) == 0) {
    return at(item, text.substr(4));
  }
  if (text.rfind("element/", 0) == 0) {
    return at(scope.element, text.substr(7));
  }
  if (text.rfind("sizeOfFile:", 0) == 0) {
    // The size on disk of the file a path names (a node agent reads the files it is given itself).
    bool path = false;
    // What follows the prefix is a token itself, so "sizeOfFile:request/path" first reads the path
    // from the request. A name that is unknown, or a file whose size cannot be read, counts as 0.
    const auto named = token(text.substr(11), request, item, items, scope, &path);
    std::error_code error;
    const auto size = path ? fs::file_size(textOf(named), error) : 0;
    return static_cast<long long>(error ? 0 : size);
  }
  nlohmann::json figure;
  if (aggregate(text, request, items, scope, &figure)) {
    return figure;
  }
  *known = false;
  return {};
}

// Replaces each "${name}" within a longer text. With a request id of 7, "job-${request/id}"
// becomes "job-7". Inserted values are not scanned again, so a placeholder arriving inside request
// data stays plain text.
std::string interpolate(const std::string& text, const nlohmann::json& request, const nlohmann::json& item,
                        const nlohmann::json& items, const TemplateScope& scope) {
  std::string out;
  std::size_t from = 0;
  while (true) {
    const auto open = text.find("${", from);
    const auto close = open == std::string::npos ? std::string::npos : text.find('}', open);
    // No further placeholder, or one that is never closed: the remaining text is copied unchanged.
    if (close == std::string::npos) {
      out += text.substr(from);
      return out;
    }
    out += text.substr(from, open - from);
    bool known = false;
    const auto value = token(text.substr(open + 2, close - open - 2), request, item, items, scope, &known);
    // An unknown name is written back with its braces, which leaves it visible in the result.
    out += known ? textOf(value) : text.substr(open, close - open + 1);
    from = close + 1;
  }
}

// An object without the members a template left empty (a request field that was not sent).
nlohmann::json withoutNulls(const nlohmann::json& value) {
  // Goes down through nested objects only. Arrays are returned as they are, nulls included, so the
  // positions of their entries do not shift.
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

// Compares whole path elements after resolving links and dots, so "/data/out2" is not inside
// "/data/out". weakly_canonical accepts a target that does not exist yet. The folder itself does
// not count as being within it.
bool within(const fs::path& path, const fs::path& folder) {
  const auto file = fs::weakly_canonical(path);
  const auto root = fs::weakly_canonical(folder);
  const auto mismatch = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  return mismatch.first == root.end() && file != root;
}

const pb::MethodDescriptor* methodOf(const std::string& path) { return findMethod(path); }

// Turns message bytes into proto JSON. Fields without presence that hold their default, such as
// false or 0, are omitted unless withDefaults is set, and a pointer to them then reads null. Bytes
// that do not parse are treated as an empty request.
nlohmann::json decode(const pb::Descriptor* type, const std::string& bytes, bool withDefaults = false) {
  std::unique_ptr<pb::Message> message(pb::MessageFactory::generated_factory()->GetPrototype(type)->New());
  if (!message->ParseFromString(bytes)) {
    return nlohmann::json::object();
  }
  std::string json;
  pb::util::JsonPrintOptions print;
  print.always_print_primitive_fields = withDefaults;
  (void)pb::util::MessageToJsonString(*message, &json, print);
  return nlohmann::json::parse(json, nullptr, false);
}

// The reply message's bytes; fields the reply type lacks are left out.
grpc::Status encode(const pb::Descriptor* type, const nlohmann::json& value, std::string* bytes) {
  // A value that is not an object becomes an empty message. Unknown fields are tolerated, but a
  // known field with a value of the wrong kind fails here, and the error names the reply type.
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

// Without a scope there are no named collections, no call id and no touched records, so counts and
// sums work on the given items.
nlohmann::json expandTemplate(const nlohmann::json& value, const nlohmann::json& request, const nlohmann::json& item,
                              const nlohmann::json& items) {
  return expandTemplate(value, request, item, items, TemplateScope{});
}

nlohmann::json expandTemplate(const nlohmann::json& value, const nlohmann::json& request, const nlohmann::json& item,
                              const nlohmann::json& items, const TemplateScope& scope) {
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    // A string that is one token as a whole is replaced by the value with its type kept:
    // "$doneCount" after two deletions gives the number 2, while "${doneCount} removed" gives the
    // text "2 removed". An unknown token falls through and stays as text.
    if (text.size() > 1 && text.front() == '$' && text[1] != '{') {
      bool known = false;
      auto replaced = token(text.substr(1), request, item, items, scope, &known);
      if (known) {
        return replaced;
      }
    }
    return interpolate(text, request, item, items, scope);
  }
  if (value.is_array()) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& entry : value) {
      out.push_back(expandTemplate(entry, request, item, items, scope));
    }
    return out;
  }
  if (value.is_object()) {
    nlohmann::json out = nlohmann::json::object();
    // Only the values are expanded; member names are taken literally.
    for (const auto& [key, entry] : value.items()) {
      out[key] = expandTemplate(entry, request, item, items, scope);
    }
    return out;
  }
  return value;
}

namespace {

// "where" maps a pointer into the record to a pointer into the request, and every pair must match.
// Without it each record is selected. A field absent on both sides matches; one absent only in the
// request matches just a record whose member is empty text.
bool selected(const nlohmann::json& record, const nlohmann::json& where, const nlohmann::json& request) {
  if (!where.is_object()) return true;
  for (const auto& [recordPointer, requestPointer] : where.items()) {
    const auto mine = at(record, recordPointer);
    const auto asked = at(request, requestPointer.is_string() ? requestPointer.get<std::string>() : std::string());
    // The comparison as text covers an id stored as a number and sent as a string, or the reverse.
    if (mine != asked && textOf(mine) != textOf(asked)) return false;
  }
  return true;
}

std::vector<nlohmann::json> selectedRecords(const std::vector<nlohmann::json>& records, const nlohmann::json& where,
                                            const nlohmann::json& request) {
  std::vector<nlohmann::json> out;
  for (const auto& record : records) {
    if (selected(record, where, request)) out.push_back(record);
  }
  return out;
}

std::vector<nlohmann::json> countedRecords(const std::string& collection, const nlohmann::json& request,
                                           const nlohmann::json& items, const TemplateScope& scope) {
  // With no collection named, the count is over the items already at hand, and "where" is not
  // applied to them again. A named collection is filtered by it; one that no rule has opened yet
  // counts as empty and is not created.
  if (collection.empty() || scope.collections == nullptr) {
    return items.is_array() ? std::vector<nlohmann::json>(items.begin(), items.end()) : std::vector<nlohmann::json>{};
  }
  const auto found = scope.collections->find(collection);
  return found == scope.collections->end() ? std::vector<nlohmann::json>{}
                                           : selectedRecords(found->second, scope.where, request);
}

// The messages of a client stream as one request: arrays joined, other members the last set.
void join(nlohmann::json& into, const nlohmann::json& next) {
  // Messages {"ids":[1]} and {"ids":[2],"last":true} join to {"ids":[1,2],"last":true}. Nested
  // objects are joined by the same rule, so an array inside one grows as well.
  for (const auto& [key, value] : next.items()) {
    if (value.is_array() && into.contains(key) && into[key].is_array()) {
      for (const auto& entry : value) into[key].push_back(entry);
    } else if (value.is_object() && into.contains(key) && into[key].is_object()) {
      join(into[key], value);
    } else {
      into[key] = value;
    }
  }
}

}  // namespace

LiveStore::LiveStore(TimerQueue& timers) : timers_(timers) {}

// Sets where writes are saved and loads what an earlier run saved there. A file that is absent or
// does not have the expected shape is passed over, and the collections then start from their
// seeds.
void LiveStore::keepIn(std::filesystem::path file) {
  std::lock_guard lock(mutex_);
  file_ = std::move(file);
  std::ifstream in(file_);
  if (!in) return;
  const auto kept = nlohmann::json::parse(in, nullptr, false);
  if (!kept.is_object() || !kept.contains("collections") || !kept.at("collections").is_object()) return;
  for (const auto& [name, records] : kept.at("collections").items()) {
    if (!records.is_array()) continue;
    // A loaded collection exists from here on, so collection() does not seed it. This holds for an
    // empty one too, which is how records deleted in an earlier run stay deleted.
    collections_[name] = records.get<std::vector<nlohmann::json>>();
    // Loaded names count as changed, because keep() writes only those; otherwise the next save
    // would drop them from the file.
    changed_.insert(name);
  }
}

// Must be called with the mutex held. Only changed collections are written, so untouched ones take
// their seeds from the scenario again on the next run. Without a file the store lives in memory
// alone.
void LiveStore::keep() {
  if (file_.empty()) return;
  nlohmann::json collections = nlohmann::json::object();
  for (const auto& name : changed_) collections[name] = collections_[name];
  std::error_code ignored;
  std::filesystem::create_directories(file_.parent_path(), ignored);
  writeFileAtomically(file_, nlohmann::json{{"collections", collections}}.dump() + "\n");
}

// The first rule to name a collection supplies its seed; seeds in later rules for the same name
// are ignored. Seed records are stored as written, without template expansion. Needs the mutex
// held, and the returned reference leads into the shared state.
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

// Runs the main operation and then those under "also" in one locked section, so another call sees
// either none or all of their effects. The answer is the main operation's; the others contribute
// only their writes, or their status if one fails.
LiveStore::Outcome LiveStore::apply(const nlohmann::json& request, const nlohmann::json& options) {
  std::lock_guard lock(mutex_);
  // One id for the whole call, so records written by the main operation and by the "also"
  // operations can carry the same "$call".
  const std::string call = uuid4();
  const auto kept = [this](Outcome outcome) {
    // Used on every way out, including failures, because records changed before a later operation
    // failed stay changed and have to be saved. The flag is reset for the next call.
    if (wrote_) keep();
    wrote_ = false;
    return outcome;
  };
  auto outcome = applyOne(request, options, call);
  if (!outcome.status.ok()) {
    return kept(std::move(outcome));
  }
  for (const auto& further : options.value("also", nlohmann::json::array())) {
    auto done = applyOne(request, further, call);
    if (!done.status.ok()) {
      return kept(std::move(done));
    }
  }
  return kept(std::move(outcome));
}

LiveStore::Outcome LiveStore::applyOne(const nlohmann::json& request, const nlohmann::json& options,
                                       const std::string& call) {
  // Without an "op" the rule only replies and changes no records.
  const std::string op = options.value("op", std::string("reply"));
  const std::string keyPointer = options.value("key", std::string());
  // "key" locates the key in a stored record and "keyIn" in the request, for messages that name
  // the same id differently.
  const std::string keyInRequest = options.value("keyIn", keyPointer);
  const std::string eachPointer = options.value("each", std::string());
  const nlohmann::json where = options.value("where", nlohmann::json());
  // The scope points at the live collections, so a count in the reply includes this operation's
  // own write.
  TemplateScope scope{.call = call, .collections = &collections_, .where = where};
  nlohmann::json item;
  auto* records = options.contains("collection") ? &collection(options) : nullptr;
  // Keys must be equal as JSON values, type included, unlike the looser text comparison of
  // "where".
  const auto findKey = [&](const nlohmann::json& key) {
    return std::find_if(records->begin(), records->end(),
                        [&](const nlohmann::json& record) { return at(record, keyPointer) == key; });
  };
  // Puts one record made from the request (and the element in hand); answers what is stored.
  const auto put = [&](const nlohmann::json& element) {
    // "item" takes three forms: an object is a template for the record, a string is a pointer to
    // it in the element or the request, and leaving it out stores the element or the request
    // whole.
    const nlohmann::json spec = options.value("item", nlohmann::json(std::string()));
    TemplateScope made = scope;
    made.element = element;
    // A template makes a record the request does not hold as such (a new id, a flag it implies).
    nlohmann::json record =
        spec.is_object() ? withoutNulls(expandTemplate(spec, request, nlohmann::json(), nlohmann::json(*records), made))
                         : at(element.is_null() ? request : element, spec.is_string() ? spec.get<std::string>() : std::string());
    const auto key = at(record, keyPointer);
    const auto existing = keyPointer.empty() || key.is_null() ? records->end() : findKey(key);
    // A null result with nothing added to the touched records means nothing was stored, so no save
    // follows either.
    if (existing == records->end() && options.value("existingOnly", false)) {
      return nlohmann::json();
    }
    // A record with no key pointer or no key value never matches an existing one and is always
    // appended.
    if (existing == records->end()) {
      records->push_back(record);
    } else if (options.value("merge", false)) {
      // A merge keeps the stored members the new record does not mention. The merged whole is then
      // copied back, so the reply shows what is stored and not just the patch.
      existing->merge_patch(record);
      record = *existing;
    } else {
      *existing = record;
    }
    scope.done.push_back(record);
    return record;
  };
  bool missing = false;
  if (records != nullptr && op == "put" && !eachPointer.empty()) {
    // The item left for the reply is the last one put; a list that is absent or empty puts
    // nothing.
    for (const auto& element : at(request, eachPointer)) item = put(element);
  } else if (records != nullptr && op == "put") {
    item = put(nlohmann::json());
  } else if (records != nullptr && op == "delete" && !eachPointer.empty()) {
    // Keys no longer stored are left alone: the call deletes what it finds.
    for (const auto& key : at(request, eachPointer)) {
      const auto existing = findKey(key);
      if (existing == records->end()) continue;
      scope.done.push_back(*existing);
      records->erase(existing);
    }
  } else if (records != nullptr && op == "delete" && keyPointer.empty() && where.is_object()) {
    // Deletes by condition when no key is given. The branch insists on an object for "where",
    // since selected() accepts every record without one and the whole collection would go. Erasing
    // returns the next position, so the iterator advances only past records that are kept.
    for (auto it = records->begin(); it != records->end();) {
      if (!selected(*it, where, request)) {
        ++it;
        continue;
      }
      scope.done.push_back(*it);
      it = records->erase(it);
    }
  } else if (records != nullptr && (op == "get" || op == "delete")) {
    const auto existing = findKey(at(request, keyInRequest));
    if (existing == records->end()) {
      missing = true;
    } else {
      item = *existing;
      scope.done.push_back(item);
      if (op == "delete") {
        records->erase(existing);
      }
    }
  }
  // "get" also fills the touched records, so the operation is checked too. A delete that found
  // nothing marks no change and causes no write to disk.
  if (records != nullptr && (op == "put" || op == "delete") && !scope.done.empty()) {
    changed_.insert(options.value("collection", std::string()));
    wrote_ = true;
  }
  nlohmann::json items = nlohmann::json::array();
  if (records != nullptr) {
    // Only "list" applies "where" to the items. For the other operations "$items" is the whole
    // collection as it stands after the change.
    items = op == "list" ? nlohmann::json(selectedRecords(*records, where, request)) : nlohmann::json(*records);
  }
  const auto expand = [&](const nlohmann::json& value) { return expandTemplate(value, request, item, items, scope); };

  Outcome outcome;
  // A rule can answer an absent record with its own "missing" message; otherwise the call fails
  // with NOT_FOUND. Either way no output file is written.
  if (missing) {
    if (!options.contains("missing")) {
      outcome.status = grpc::Status(grpc::NOT_FOUND, "fake node agent: no record " + textOf(at(request, keyInRequest)));
      return outcome;
    }
    outcome.messages.emplace_back(0, expand(options.at("missing")));
    return outcome;
  }

  if (options.contains("writeFile")) {
    const auto spec = expand(options.at("writeFile"));
    const fs::path target = textOf(spec.value("path", nlohmann::json()));
    if (target.empty()) {
      outcome.status = grpc::Status(grpc::INVALID_ARGUMENT, "fake node agent: no output path");
      return outcome;
    }
    // Checked before any folder is made, so a refused path leaves nothing on disk. The check
    // applies only when the rule gives a "within" folder.
    if (spec.contains("within") && !within(target, textOf(spec.at("within")))) {
      outcome.status = grpc::Status(grpc::PERMISSION_DENIED, "fake node agent: the output path leaves its folder");
      return outcome;
    }
    std::error_code error;
    if (fs::exists(target, error)) {
      // An existing file is not overwritten: the rule's "exists" message answers the call, or it
      // fails with ALREADY_EXISTS.
      if (!options.at("writeFile").contains("exists")) {
        outcome.status = grpc::Status(grpc::ALREADY_EXISTS, "fake node agent: the output file exists");
        return outcome;
      }
      outcome.messages.emplace_back(0, expand(options.at("writeFile").at("exists")));
      return outcome;
    }
    fs::create_directories(target.parent_path(), error);
    if (spec.contains("copyFrom")) {
      // With no copy options, a target that has appeared since the check above is reported as an
      // error and not replaced.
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
    // All messages are expanded now, under the lock, so a delayed one shows the state at the time
    // of the call and not at the time it is sent.
    for (const auto& entry : options.at("messages")) {
      outcome.messages.emplace_back(entry.value("delayMs", 0LL), expand(entry.value("message", nlohmann::json::object())));
    }
  } else {
    outcome.messages.emplace_back(0, expand(options.value("reply", nlohmann::json::object())));
  }
  return outcome;
}

grpc::Status LiveStore::unary(const std::string& path, const std::string& request, const nlohmann::json& options,
                              std::string* reply) {
  const auto* method = methodOf(path);
  if (method == nullptr) {
    return {grpc::UNIMPLEMENTED, "fake node agent: unknown method " + path};
  }
  const auto outcome = apply(decode(method->input_type(), request, options.value("withDefaults", false)), options);
  if (!outcome.status.ok()) {
    return outcome.status;
  }
  // A unary call has room for one reply, so the last message is used and its delay is ignored. An
  // empty "messages" list gives an empty reply.
  return encode(method->output_type(),
                outcome.messages.empty() ? nlohmann::json::object() : outcome.messages.back().second, reply);
}

bool LiveStore::readsWholeClientStream(const std::string& path) const {
  const auto* method = methodOf(path);
  // The descriptor flag is set for bidirectional methods as well as for pure client streams.
  return method != nullptr && method->client_streaming();
}

grpc::Status LiveStore::clientStream(const std::string& path, const std::vector<std::string>& messages,
                                     const nlohmann::json& options, std::string* reply) {
  const auto* method = methodOf(path);
  if (method == nullptr) {
    return {grpc::UNIMPLEMENTED, "fake node agent: unknown method " + path};
  }
  nlohmann::json request = nlohmann::json::object();
  // Messages are joined in the order they came, then applied as one request, so a rule for a
  // client stream looks like one for a unary call. No messages at all give an empty request.
  for (const auto& message : messages) {
    join(request, decode(method->input_type(), message, options.value("withDefaults", false)));
  }
  const auto outcome = apply(request, options);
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
  // Records change during this call; only the sending is put off. A failed operation ends the
  // stream at once, before anything is scheduled.
  auto outcome = apply(decode(method->input_type(), request, options.value("withDefaults", false)), options);
  if (!outcome.status.ok()) {
    sink->finish(outcome.status);
    return;
  }
  // Each message after its own delay, counted from the one before; then the end of the stream.
  long long due = 0;
  // Delays of 100 and 50 are due at 100 and 150 ms from now, and the end of the stream at 150.
  for (auto& [delay, message] : outcome.messages) {
    due += delay;
    std::string bytes;
    const auto status = encode(method->output_type(), message, &bytes);
    // The task owns the bytes and shares the sink, so both outlive this call. A message that could
    // not be encoded ends the stream with its error at its own time, after the earlier ones have
    // gone out.
    timers_.schedule(std::chrono::milliseconds(due), [sink, bytes = std::move(bytes), status] {
      if (!status.ok()) {
        sink->finish(status);
      } else {
        sink->send(bytes);
      }
    });
  }
  // Scheduled after every message and with the last one's due time, so the stream closes without
  // an extra wait.
  timers_.schedule(std::chrono::milliseconds(due), [sink] { sink->finish(grpc::Status::OK); });
}

}  // namespace fake_node_agent
