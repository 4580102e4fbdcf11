/*
 * Checks how ids in scenario data get a new name for each use, how a request carrying such a name
 * is turned back to the original id, and how kept records are merged into replies. Tests of the
 * stored state open a file with one ScenarioMemory, let it go out of scope and open the same file
 * with a second one, which stands for a restart. Names, counters and records must all come through
 * that. The last test works in memory alone and exercises addKept, which joins records to a reply
 * as its spec directs.
 */
#include "scenario_memory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fake_node_agent {
namespace {

TEST(ScenarioMemory, RenamesAnIdAndItsExtensionsOnly) {
  const IdNames names = {{"run-2", "run-2-t7"}};
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"run-2", "run-2-t7"},
      {"run-2-user", "run-2-t7-user"},
      {"run-20", "run-20"},       // another id that shares the start
      {"my-run-2", "my-run-2"},   // the id inside another text
      {"run-2-", "run-2-"},
  };
  for (const auto& c : cases) {
    // The inner braces make an array, so the text lies inside an array inside an object and the
    // renaming has to reach it there.
    nlohmann::json value = {{"deep", {c.text}}};
    renameIds(value, names);
    EXPECT_EQ(value["deep"][0], c.expected) << c.text;
  }
}

TEST(ScenarioMemory, HandsOutNewNamesThatRequestsResolveAndThatOutliveARestart) {
  // The process id keeps runs side by side apart, and the removal matters because keepIn would
  // take up state left by an earlier run.
  const auto file = std::filesystem::temp_directory_path() / ("scenario_memory_" + std::to_string(::getpid()) + ".json");
  std::filesystem::remove(file);
  IdNames first;
  {
    ScenarioMemory memory;
    memory.keepIn(file);
    first = memory.freshen({"run-2"});
    memory.keep("turns", {{"id", first.at("run-2") + "-user"}});
  }
  ScenarioMemory again;
  again.keepIn(file);
  const auto second = again.freshen({"run-2"});
  // The counter has to come back from the file, or the second memory would hand out the first name
  // again.
  EXPECT_NE(first.at("run-2"), second.at("run-2"));

  // One field uses a name from before the restart, the other a name from after it with an ending;
  // resolve rewrites both in place and the ending stays.
  nlohmann::json request = {{"runId", first.at("run-2")}, {"messageId", second.at("run-2") + "-assistant"}};
  const auto found = again.resolve(request);
  EXPECT_EQ(request["runId"], "run-2");
  EXPECT_EQ(request["messageId"], "run-2-assistant");
  EXPECT_EQ(found.size(), 1u);  // one original; a reply names it under one of its names
  ASSERT_EQ(again.kept("turns").size(), 1u);
  // The record holds the name it was kept with; resolving a request does not turn it back.
  EXPECT_EQ(again.kept("turns")[0]["id"], first.at("run-2") + "-user");
  std::filesystem::remove(file);
}

std::filesystem::path memoryFile(const char* name) {
  const auto file = std::filesystem::temp_directory_path() / (name + std::to_string(::getpid()) + ".json");
  std::filesystem::remove(file);
  return file;
}

int lineCount(const std::filesystem::path& file) {
  std::ifstream in(file);
  int lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  return lines;
}

// A long demo: each change is appended, not the whole file written again, and neither the records,
// the names nor the file grow past their bound; what a restart reads is what was kept.
TEST(ScenarioMemory, TheFileIsAJournalWithABoundAndCompaction) {
  const auto file = memoryFile("scenario_memory_bound_");
  // Three times the bound forces old records out: were the bound 100, records 0 to 299 would be
  // kept and 200 to 299 would remain.
  const int sends = static_cast<int>(ScenarioMemory::kKeptPerCollection) * 3;
  std::string last;
  {
    ScenarioMemory memory;
    memory.keepIn(file);
    memory.keep("turns", {{"n", 0}});
    memory.keep("turns", {{"n", 1}});
    EXPECT_EQ(lineCount(file), 2) << "a kept record is one appended line";
    for (int n = 2; n < sends; ++n) {
      last = memory.freshen({"run"}).at("run");
      memory.keep("turns", {{"n", n}, {"id", last}});
      // Checked in every round, so a file that outgrows the bound for a moment fails too, not just
      // one that ends too long.
      ASSERT_LE(lineCount(file), ScenarioMemory::kLinesBeforeCompaction) << n;
    }
    const auto kept = memory.kept("turns");
    ASSERT_EQ(kept.size(), ScenarioMemory::kKeptPerCollection);
    EXPECT_EQ(kept.back()["n"], sends - 1);
    EXPECT_EQ(kept.front()["n"], sends - static_cast<int>(ScenarioMemory::kKeptPerCollection));
  }
  const auto size = std::filesystem::file_size(file);
  ScenarioMemory again;
  again.keepIn(file);
  const auto kept = again.kept("turns");
  ASSERT_EQ(kept.size(), ScenarioMemory::kKeptPerCollection);
  EXPECT_EQ(kept.back()["n"], sends - 1);
  nlohmann::json request = {{"id", last}};
  (void)again.resolve(request);
  EXPECT_EQ(request["id"], "run") << "the latest names are still known";
  EXPECT_NE(again.freshen({"run"}).at("run"), last);
  // Thrice the bound of records again, and the file is no larger than the bound allows.
  for (int n = 0; n < sends; ++n) again.keep("turns", {{"n", n}, {"id", last}});
  // The margin of two allows for the file standing at another point between compactions than when
  // its size was taken.
  EXPECT_LT(std::filesystem::file_size(file), size * 2);
  std::filesystem::remove(file);
}

TEST(ScenarioMemory, ReadsAnEarlierFileAndSkipsALineCutOff) {
  const auto file = memoryFile("scenario_memory_torn_");
  {
    std::ofstream out(file);
    // An earlier version's file: the whole state as one object.
    out << R"({"counters":{"run":4},"names":{"run-t4":"run"},"kept":{"turns":[{"n":1}]}})" << '\n';
    out << R"({"keep":"turns","record":{"n":2}})" << '\n';
    // This last line has no line break, so the next change appended must not run into it and be
    // lost.
    out << R"({"keep":"turns","rec)";
  }
  {
    ScenarioMemory memory;
    memory.keepIn(file);
    // Record 1 comes from the whole-state object and record 2 from the journal line; the torn line
    // adds nothing.
    ASSERT_EQ(memory.kept("turns").size(), 2u);
    // The stored counter is 4, so the next name ends in t5.
    EXPECT_EQ(memory.freshen({"run"}).at("run"), "run-t5");
    memory.keep("turns", {{"n", 3}});
  }
  ScenarioMemory again;
  again.keepIn(file);
  const auto kept = again.kept("turns");
  ASSERT_EQ(kept.size(), 3u) << "a change after the cut-off line is read";
  EXPECT_EQ(kept.back()["n"], 3);
  nlohmann::json request = {{"id", "run-t4"}};
  (void)again.resolve(request);
  EXPECT_EQ(request["id"], "run");
  std::filesystem::remove(file);
}

TEST(ScenarioMemory, AnswerListsTheKeptRecordsOfTheRequestedThread) {
  ScenarioMemory memory;
  memory.keep("messages", {{"threadId", "a"}, {"n", 1}});
  memory.keep("messages", {{"threadId", "b"}, {"n", 2}});
  // "where" pairs a field of the record with a pointer into the request, while "into" and "count"
  // point into the reply.
  const nlohmann::json spec = {{"collection", "messages"}, {"into", "/messages"},
                               {"where", {{"threadId", "/threadId"}}}, {"count", "/totalCount"}};
  nlohmann::json reply = {{"messages", {{{"n", 0}}}}, {"totalCount", 1}};
  addKept(reply, spec, {{"threadId", "a"}}, memory);
  EXPECT_EQ(reply["messages"].size(), 2u);
  EXPECT_EQ(reply["messages"][1]["n"], 1);
  // The template's one record plus the one kept for thread a make 2; thread b's is left out.
  EXPECT_EQ(reply["totalCount"], 2);
  // A reply with neither list nor count gets both, counting from nothing.
  nlohmann::json empty = nlohmann::json::object();
  addKept(empty, spec, {{"threadId", "b"}}, memory);
  EXPECT_EQ(empty["messages"].size(), 1u);
  EXPECT_EQ(empty["totalCount"], 1);

  // One record, as a Get answers it: the last that matches stands in place of the template's.
  const nlohmann::json one = {{"collection", "messages"}, {"into", "/message"}, {"where", {{"threadId", "/threadId"}}},
                              {"one", true}};
  memory.keep("messages", {{"threadId", "a"}, {"n", 3}});
  nlohmann::json got = {{"message", {{"n", 0}}}};
  addKept(got, one, {{"threadId", "a"}}, memory);
  // Thread a now has records 1 and 3, and the later one wins.
  EXPECT_EQ(got["message"]["n"], 3);
  nlohmann::json none = {{"message", {{"n", 0}}}};
  addKept(none, one, {{"threadId", "c"}}, memory);
  // Thread c has no record, so the template's message stands.
  EXPECT_EQ(none["message"]["n"], 0);
}

}  // namespace
}  // namespace fake_node_agent
