/*
 * Drives LiveStore through apply with requests and options written as JSON, so no gRPC server or
 * stream takes part. Each store test declares its TimerQueue before its LiveStore, because the
 * store keeps a reference to the queue and must be destroyed first. Nothing here calls keepIn, so
 * collections start empty or from a rule's seed and end with the test. Within a test, later calls
 * build on the records earlier calls left, so their order matters. The last test calls
 * expandTemplate directly, without a store.
 */
#include "live_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fake_node_agent {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// For calls that should succeed. EXPECT rather than ASSERT lets the test go on after a bad status,
// and a call without messages yields a null JSON value. Tests of a refusal call apply themselves,
// since they need the status code.
json answer(LiveStore& store, const json& request, const json& options) {
  const auto outcome = store.apply(request, options);
  EXPECT_TRUE(outcome.status.ok()) << outcome.status.error_message();
  return outcome.messages.empty() ? json() : outcome.messages.back().second;
}

TEST(LiveStore, RecordsStayBetweenCallsOfOneCollection) {
  TimerQueue timers;
  LiveStore store(timers);
  // This rule has to run before the put below: it carries the seed, and the first rule to name
  // collection "p" settles what the collection starts with.
  const auto list = json{{"op", "list"},
                         {"collection", "p"},
                         {"seed", json::array({{{"id", "a"}, {"name", "A"}}})},
                         {"reply", {{"items", "$items"}}}};
  EXPECT_EQ(answer(store, {}, list)["items"].size(), 1u);

  // The key pointer is read inside the record that "item" selects, so "/id" here means
  // /provider/id of the request.
  const auto put = json{{"op", "put"},   {"collection", "p"},
                        {"key", "/id"},  {"item", "/provider"},
                        {"merge", true}, {"reply", {{"saved", "$item"}, {"note", "kept ${request/provider/id}"}}}};
  auto saved = answer(store, {{"provider", {{"id", "b"}, {"name", "B"}}}}, put);
  EXPECT_EQ(saved["saved"]["name"], "B");
  EXPECT_EQ(saved["note"], "kept b");
  // Merging keeps what the update did not send.
  saved = answer(store, {{"provider", {{"id", "a"}, {"enabled", true}}}}, put);
  EXPECT_EQ(saved["saved"], (json{{"id", "a"}, {"name", "A"}, {"enabled", true}}));
  // Still two records: "b" was added, while the second put found "a" by its key and changed it in
  // place.
  EXPECT_EQ(answer(store, {}, list)["items"].size(), 2u);

  // The record calls its key "id" but the request calls it "providerId", hence the separate
  // "keyIn". "$item" in the reply is the record just removed.
  const auto remove = json{{"op", "delete"},
                           {"collection", "p"},
                           {"key", "/id"},
                           {"keyIn", "/providerId"},
                           {"reply", {{"removed", "$item/id"}}}};
  EXPECT_EQ(answer(store, {{"providerId", "a"}}, remove)["removed"], "a");
  EXPECT_EQ(answer(store, {}, list)["items"], json::array({{{"id", "b"}, {"name", "B"}}}));
  // A key no longer stored: NOT_FOUND, or the rule's own answer.
  EXPECT_EQ(store.apply({{"providerId", "a"}}, remove).status.error_code(), grpc::NOT_FOUND);
  // With a "missing" template the same unknown key gives an OK status, which answer() checks as
  // well, and the template as the reply.
  auto withMissing = remove;
  withMissing["missing"] = {{"success", false}};
  EXPECT_EQ(answer(store, {{"providerId", "a"}}, withMissing)["success"], false);
}

// An add whose request carries no key gets a record made by a template: a fresh id, flags the
// request implies, and nothing of what it left out.
TEST(LiveStore, ATemplateMakesTheRecordOfAnAdd) {
  TimerQueue timers;
  LiveStore store(timers);
  // Here "item" is an object, so it is a template for the record and not a pointer into the
  // request. The key comes out of the expanded template, which gives every add a key of its own.
  const auto add = json{{"op", "put"},
                        {"collection", "servers"},
                        {"key", "/serverId"},
                        {"item", {{"serverId", "mcp-${uuid}"}, {"name", "$request/name"}, {"endpoint", "$request/endpoint"},
                                  {"isEnabled", true}}},
                        {"reply", {{"success", true}, {"server", "$item"}}}};
  const auto first = answer(store, {{"name", "files"}}, add)["server"];
  const auto second = answer(store, {{"name", "web"}, {"endpoint", "https://example.com/mcp"}}, add)["server"];
  EXPECT_EQ(first["name"], "files");
  // The first request has no endpoint. The member must be absent, not present with a null value.
  EXPECT_FALSE(first.contains("endpoint"));
  EXPECT_EQ(first["isEnabled"], true);
  EXPECT_NE(first["serverId"], second["serverId"]);
  EXPECT_TRUE(first["serverId"].get<std::string>().rfind("mcp-", 0) == 0);
  const auto list = json{{"op", "list"}, {"collection", "servers"}, {"reply", {{"servers", "$items"}}}};
  // Two records show that the second add did not replace the first, which it would have done had
  // both expanded to the same key.
  EXPECT_EQ(answer(store, {}, list)["servers"].size(), 2u);
}

// One call writes a record per element it is sent and the figures of the record they belong to;
// a listing selects by the request and counts what it lists; a delete takes each key it is sent.
TEST(LiveStore, EachElementIsARecordAndTheFiguresFollowTheRecords) {
  TimerQueue timers;
  LiveStore store(timers);
  // Used below as an "also" step, so it counts after the main operation has changed "files".
  // "where" limits the count and the sum to files whose base equals the request's, and
  // "existingOnly" keeps it from creating a base.
  const json figures = {{"op", "put"},
                        {"collection", "bases"},
                        {"seed", json::array({{{"id", "b1"}, {"name", "B1"}}})},
                        {"key", "/id"},
                        {"merge", true},
                        {"existingOnly", true},
                        {"where", {{"/base", "/base"}}},
                        {"item", {{"id", "$request/base"}, {"files", "$count:files"}, {"bytes", "$sum:files/size"}}}};
  // "${uuid}" differs for each element while "${call}" is one id for the whole call, so both
  // records and the reply carry the same batch.
  const json add = {{"op", "put"},
                    {"collection", "files"},
                    {"each", "/files"},
                    {"item", {{"id", "f-${uuid}"}, {"base", "$request/base"}, {"name", "$element/name"},
                              {"size", "$element/size"}, {"batch", "b-${call}"}}},
                    {"reply", {{"taken", "$doneCount"}, {"batch", "b-${call}"}}},
                    {"also", json::array({figures})}};
  // One size is the text "3" and the other the number 4; the sum of 7 checked below needs both to
  // count as numbers.
  const auto taken = answer(store, {{"base", "b1"}, {"files", {{{"name", "a"}, {"size", "3"}}, {{"name", "b"}, {"size", 4}}}}}, add);
  EXPECT_EQ(taken["taken"], 2);
  (void)answer(store, {{"base", "b9"}, {"files", {{{"name", "c"}, {"size", 5}}}}}, add);

  const json list = {{"op", "list"},
                     {"collection", "files"},
                     {"where", {{"/base", "/base"}}},
                     {"reply", {{"files", "$items"}, {"total", "$count"}, {"named", "$count?/name=b"}, {"bytes", "$sum/size"}}}};
  const auto listed = answer(store, {{"base", "b1"}}, list);
  // ASSERT, because the lines below index into this array. The file stored for b9 is in the same
  // collection and must not appear here.
  ASSERT_EQ(listed["files"].size(), 2u);
  EXPECT_EQ(listed["files"][0]["batch"], taken["batch"]);
  EXPECT_EQ(listed["total"], 2);
  EXPECT_EQ(listed["named"], 1);
  EXPECT_EQ(listed["bytes"], 7);
  const json bases = {{"op", "list"}, {"collection", "bases"}, {"reply", {{"bases", "$items"}}}};
  // Figures went to the record that exists; no record was made for the base nobody stored.
  EXPECT_EQ(answer(store, {}, bases)["bases"], json::array({{{"id", "b1"}, {"name", "B1"}, {"files", 2}, {"bytes", 7}}}));

  const json remove = {{"op", "delete"},
                       {"collection", "files"},
                       {"key", "/id"},
                       {"each", "/ids"},
                       {"reply", {{"deleted", "$doneCount"}}},
                       {"also", json::array({figures})}};
  // Two keys are sent but "f-gone" matches no record, so the count is 1: it tells the records
  // deleted, not the keys received.
  EXPECT_EQ(answer(store, {{"base", "b1"}, {"ids", {listed["files"][0]["id"], "f-gone"}}}, remove)["deleted"], 1);
  EXPECT_EQ(answer(store, {{"base", "b1"}}, list)["total"], 1);
  // The delete ran the same "also" step, so the stored figure dropped from 2 to 1 without a call
  // that names the base's record.
  EXPECT_EQ(answer(store, {}, bases)["bases"][0]["files"], 1);
}

TEST(LiveStore, WritesOutputFilesButNeverReplacesOne) {
  TimerQueue timers;
  LiveStore store(timers);
  // The process id keeps parallel runs apart, and the removal below clears what an earlier run
  // with the same id may have left.
  const fs::path root = fs::temp_directory_path() / ("live_store_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "out");
  // The temporary stream is closed at the end of this statement, so the content is on disk before
  // the store copies it.
  std::ofstream(root / "in.pdf") << "%PDF-1.4 input";

  // No "op" is given, so the call touches no records: it writes the file and answers.
  const auto options = json{{"writeFile",
                             {{"path", "$request/outputPath"},
                              {"copyFrom", "$request/inputPath"},
                              {"within", "${request/folder}"},
                              {"exists", {{"success", false}}}}},
                            {"reply", {{"success", true}, {"outputPath", "$request/outputPath"}}}};
  const auto request = json{{"inputPath", (root / "in.pdf").string()},
                            {"outputPath", (root / "out/a.pdf").string()},
                            {"folder", (root / "out").string()}};
  EXPECT_EQ(answer(store, request, options)["success"], true);
  std::stringstream copied;
  copied << std::ifstream(root / "out/a.pdf").rdbuf();
  EXPECT_EQ(copied.str(), "%PDF-1.4 input");

  // The same path again: the answer for an existing file, and the file is untouched.
  EXPECT_EQ(answer(store, request, options)["success"], false);

  auto outside = request;
  // As text this path begins with the allowed folder, yet it resolves to root/escaped.pdf. A plain
  // prefix comparison would let it through, so the check has to resolve ".." first.
  outside["outputPath"] = (root / "out/../escaped.pdf").string();
  EXPECT_EQ(store.apply(outside, options).status.error_code(), grpc::PERMISSION_DENIED);
  EXPECT_FALSE(fs::exists(root / "escaped.pdf"));
  fs::remove_all(root);
}

TEST(LiveStore, TemplatesExpandTokensAndLeaveOtherTextAlone) {
  const json request = {{"a", {{"b", 3}}}, {"s", "x"}};
  const json item = {{"id", "i"}};
  // A string that is exactly a token takes the value with its JSON type, so "n" is the number 3;
  // inside a longer string the same value becomes the text "3". Unknown tokens and a lone "$" stay
  // as written.
  const auto out = expandTemplate({{"n", "$request/a/b"},
                                   {"whole", "$item"},
                                   {"text", "n=${request/a/b} s=${request/s} ${unknown}"},
                                   {"plain", "$ 5"},
                                   {"list", json::array({"$item/id", 1})}},
                                  request, item, json::array());
  EXPECT_EQ(out["n"], 3);
  EXPECT_EQ(out["whole"], item);
  EXPECT_EQ(out["text"], "n=3 s=x ${unknown}");
  EXPECT_EQ(out["plain"], "$ 5");
  EXPECT_EQ(out["list"], json::array({"i", 1}));
  EXPECT_EQ(expandTemplate("$uuid", request, item, {}).get<std::string>().size(), 36u);
}

}  // namespace
}  // namespace fake_node_agent
