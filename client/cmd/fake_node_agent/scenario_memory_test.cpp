#include "scenario_memory.h"

#include <gtest/gtest.h>

#include <filesystem>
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
    nlohmann::json value = {{"deep", {c.text}}};
    renameIds(value, names);
    EXPECT_EQ(value["deep"][0], c.expected) << c.text;
  }
}

TEST(ScenarioMemory, HandsOutNewNamesThatRequestsResolveAndThatOutliveARestart) {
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
  EXPECT_NE(first.at("run-2"), second.at("run-2"));

  nlohmann::json request = {{"runId", first.at("run-2")}, {"messageId", second.at("run-2") + "-assistant"}};
  const auto found = again.resolve(request);
  EXPECT_EQ(request["runId"], "run-2");
  EXPECT_EQ(request["messageId"], "run-2-assistant");
  EXPECT_EQ(found.size(), 1u);  // one original; a reply names it under one of its names
  ASSERT_EQ(again.kept("turns").size(), 1u);
  EXPECT_EQ(again.kept("turns")[0]["id"], first.at("run-2") + "-user");
  std::filesystem::remove(file);
}

TEST(ScenarioMemory, AnswerListsTheKeptRecordsOfTheRequestedThread) {
  ScenarioMemory memory;
  memory.keep("messages", {{"threadId", "a"}, {"n", 1}});
  memory.keep("messages", {{"threadId", "b"}, {"n", 2}});
  const nlohmann::json spec = {{"collection", "messages"}, {"into", "/messages"},
                               {"where", {{"threadId", "/threadId"}}}, {"count", "/totalCount"}};
  nlohmann::json reply = {{"messages", {{{"n", 0}}}}, {"totalCount", 1}};
  addKept(reply, spec, {{"threadId", "a"}}, memory);
  EXPECT_EQ(reply["messages"].size(), 2u);
  EXPECT_EQ(reply["messages"][1]["n"], 1);
  EXPECT_EQ(reply["totalCount"], 2);
  nlohmann::json empty = nlohmann::json::object();
  addKept(empty, spec, {{"threadId", "b"}}, memory);
  EXPECT_EQ(empty["messages"].size(), 1u);
  EXPECT_EQ(empty["totalCount"], 1);
}

}  // namespace
}  // namespace fake_node_agent
