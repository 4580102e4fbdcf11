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
                         "\"/vantrel.facade.settings.UserSettingsService/GetSetting\""}},
      [](std::string_view input) {
        try {
          (void)parseScenario(std::string(input), "fuzz.json");
          corvane_testing::fuzzFeature("scenario");
        } catch (const ScenarioError& e) {
          // What was wrong, coarsely: the last phrase of the message (no places, numbers or values).
          std::string_view what(e.what());
          std::string_view phrase;
          for (std::size_t at = 0; at != std::string_view::npos;) {
            const std::size_t next = what.find(": ", at);
            const std::string_view part = what.substr(at, next == std::string_view::npos ? next : next - at);
            if (part.find(' ') != std::string_view::npos) phrase = part;
            at = next == std::string_view::npos ? next : next + 2;
          }
          std::string reason;
          for (const char c : phrase.substr(0, std::min(phrase.find_first_of("\"'"), std::size_t{40}))) {
            if ((c >= 'a' && c <= 'z') || c == ' ') reason += c;
          }
          if (reason.size() < 12) reason = "other";
          corvane_testing::fuzzFeature(reason);
          EXPECT_EQ(std::string(e.what()).rfind("fuzz.json", 0), 0u) << e.what();
        }
      });
}

}  // namespace
}  // namespace fake_node_agent
