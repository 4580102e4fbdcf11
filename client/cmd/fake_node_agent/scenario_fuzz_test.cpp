// The scenario reader takes files that people write by hand: whatever the text, it answers a
// scenario or a ScenarioError that names the file, and nothing else escapes.

#include "scenario.h"

#include "testing/fuzz_harness.h"

#include <gtest/gtest.h>

namespace fake_node_agent {
namespace {

TEST(ScenarioFuzz, AnyTextGivesAScenarioOrAScenarioError) {
  corvane_testing::runFuzz(
      corvane_testing::FuzzOptions{
          .name = "scenario",
          .corpus = std::filesystem::path(CORVANE_FUZZ_CORPUS_DIR) / "scenario",
          .dictionary = {"{", "}", "[", "]", ":", ",", "\"", "null", "true", "-1", "1e400", "\"methods\"",
                         "\"response\"", "\"stream\"", "\"error\"", "\"message\"", "\"delayMs\"", "\"times\"",
                         "\"hold\"", "\"live\"", "\"match\"", "\"metadata\"", "\"whenState\"", "\"details\"",
                         "\"detailsBase64\"", "\"code\"", "\"port\"", "\"health\"", "\"status\"",
                         "\"/vantrel.facade.settings.UserSettingsService/GetSetting\""},
          .mutations = 1500},
      [](std::string_view input) {
        try {
          (void)parseScenario(std::string(input), "fuzz.json");
        } catch (const ScenarioError& e) {
          EXPECT_EQ(std::string(e.what()).rfind("fuzz.json", 0), 0u) << e.what();
        }
      });
}

}  // namespace
}  // namespace fake_node_agent
