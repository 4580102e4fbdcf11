/*
 * Checks that fragment rules marked "first" are placed ahead of the main file's rules, while
 * unmarked ones follow them, and that selectRule then takes the earliest rule that matches.
 */
#include "scenario.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fake_node_agent {
namespace {

void write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path) << text;
}

TEST(ScenarioFragments, RulesMarkedFirstGoAheadOfTheMainFile) {
  const auto root = std::filesystem::temp_directory_path() / ("scenario-order-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "main.d");
  write(root / "main.json", R"({"methods": {"/corvane.testing.ProbeService/Unary": [{"response": {"text": "placeholder"}}]}})");
  write(root / "main.d" / "feature.json", R"({"methods": {"/corvane.testing.ProbeService/Unary": [
      {"response": {"text": "after"}},
      {"first": true, "match": {"request": {"text": "x"}}, "response": {"text": "specific"}},
      {"first": true, "response": {"text": "feature"}}]}})");
  const auto scenario = loadScenarioFile((root / "main.json").string());
  const auto& rules = scenario.methods.at("/corvane.testing.ProbeService/Unary");
  ASSERT_EQ(rules.size(), 4U);
  std::vector<std::string> texts;
  for (const auto& rule : rules) {
    // Dropping two bytes works because tag and length take one byte each, which for the length
    // holds up to 127 bytes of text.
    texts.push_back(rule.response->substr(2));  // the text field's bytes after its tag and length
  }
  // The two marked rules keep their own order among themselves.
  EXPECT_EQ(texts, (std::vector<std::string>{"specific", "feature", "placeholder", "after"}));
  EXPECT_EQ(selectRule(rules, nlohmann::json::parse(R"({"text": "x"})"), {}), &rules[0]);
  // "y" fails the match of rule 0 and falls to rule 1, which has no condition, before the
  // placeholder is reached.
  EXPECT_EQ(selectRule(rules, nlohmann::json::parse(R"({"text": "y"})"), {}), &rules[1]);
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace fake_node_agent
