/*
 * Checks the path of a scenario from JSON text to the rule that answers a call. parseScenario and
 * loadScenarioFile turn text or files into a Scenario or throw a ScenarioError that names the
 * source; selectRule then picks a rule by request, metadata, flags and remaining uses. Stream
 * timing, flag assignments and the demo scenario have tests of their own. The loading tests write
 * their files into a temporary directory named after the process, with fragments in "main.d"
 * beside "main.json".
 */
#include "scenario.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fake_node_agent {
namespace {

using nlohmann::json;

TEST(ScenarioMatch, SubsetOfRequestJson) {
  struct Case {
    const char* value;
    const char* pattern;
    bool matches;
  };
  // A null pattern accepts any value, and objects need only hold the pattern's fields, at each
  // depth. A missing field matches only when the pattern asks for its default, such as 0, "" or
  // false.
  const Case cases[] = {
      {R"({"text":"a","number":"5"})", "null", true},
      {R"({"text":"a","number":"5"})", R"({"text":"a"})", true},
      {R"({"text":"a"})", R"({"text":"b"})", false},
      {R"({"number":"5"})", R"({"number":5})", true},          // 64-bit integers travel as strings
      {R"({})", R"({"number":0,"text":"","flag":false})", true}, // defaults are left out of proto3 JSON
      {R"({})", R"({"text":"a"})", false},
      {R"({"inner":{"a":1,"b":2}})", R"({"inner":{"a":1}})", true},
      {R"({"tags":["x","y"]})", R"({"tags":["x"]})", false},   // arrays compare whole
  };
  for (const auto& c : cases) {
    EXPECT_EQ(jsonContains(json::parse(c.value), json::parse(c.pattern)), c.matches)
        << c.value << " vs " << c.pattern;
  }
}

TEST(ScenarioMatch, TimesLimitsARuleAndTheNextAnswers) {
  const auto scenario = parseScenario(R"({"methods": {"/corvane.testing.ProbeService/Unary": [
      {"times": 2, "error": {"code": "UNAVAILABLE"}},
      {"match": {"metadata": {"x-worker": "40"}}, "response": {"text": "worker"}},
      {"response": {"text": "fallback"}}]}})",
                                      "inline");
  const auto& rules = scenario.methods.at("/corvane.testing.ProbeService/Unary");
  const std::multimap<std::string, std::string> none;
  const std::multimap<std::string, std::string> worker = {{"x-worker", "40"}};
  // selectRule uses up "times" as it goes, so the order of these calls matters. The first two
  // spend rule 0; the third passes over it and over the worker rule, whose metadata is absent, and
  // gets the fallback. The fourth carries the metadata and stops at rule 1.
  EXPECT_EQ(selectRule(rules, json::object(), none), &rules[0]);
  EXPECT_EQ(selectRule(rules, json::object(), none), &rules[0]);
  EXPECT_EQ(selectRule(rules, json::object(), none), &rules[2]);
  EXPECT_EQ(selectRule(rules, json::object(), worker), &rules[1]);
}

TEST(ScenarioMatch, FlagsChooseTheRuleAnUnsetFlagHoldsEmpty) {
  const auto scenario = parseScenario(R"({"methods": {"/corvane.testing.ProbeService/Unary": [
      {"whenState": {"auth": "in"}, "response": {"text": "signed in"}},
      {"match": {"request": {"text": "login"}}, "setState": {"auth": "in"}, "response": {"text": "ok"}},
      {"whenState": {"auth": ""}, "response": {"text": "signed out"}}]}})",
                                      "inline");
  const auto& rules = scenario.methods.at("/corvane.testing.ProbeService/Unary");
  const std::multimap<std::string, std::string> none;
  // Rule 0 wants auth to be "in" and rule 1 wants the login text, so the rule asking for an empty
  // auth answers although no flag is set.
  EXPECT_EQ(selectRule(rules, json::object(), none, {}), &rules[2]);
  EXPECT_EQ(selectRule(rules, json::parse(R"({"text":"login"})"), none, {}), &rules[1]);
  // Choosing a rule only returns it with its setState; the test itself passes the changed flag to
  // the next call.
  EXPECT_EQ(rules[1].setState, (std::map<std::string, std::string>{{"auth", "in"}}));
  EXPECT_EQ(selectRule(rules, json::object(), none, {{"auth", "in"}}), &rules[0]);
  // Flag values must be strings, so the number 1 is refused at parsing.
  EXPECT_THROW((void)parseScenario(R"({"methods": {"/corvane.testing.ProbeService/Unary": [
      {"setState": {"auth": 1}, "response": {}}]}})", "inline"), ScenarioError);
}

TEST(ScenarioParse, RejectsWhatCannotBeServed) {
  struct Case {
    const char* text;
    const char* problem;
  };
  // The large numbers are chosen so that cutting them to 32 bits would give a valid value:
  // 4294967297 is 2^32 + 1 and would become 1, and 4294967298 would become 2, a real status code.
  // They must be refused before any narrowing.
  const Case cases[] = {
      {"[1,", "invalid JSON"},
      {R"({"method": {}})", "unknown key \"method\""},
      {R"({"methods": {"/no.Such/Method": {}}})", "unknown method /no.Such/Method"},
      {R"({"methods": {"/corvane.testing.ProbeService/Unary": {"response": {"nope": 1}}}})",
       "not a valid corvane.testing.ProbeReply"},
      {R"({"methods": {"/corvane.testing.ProbeService/ServerStream": {"response": {}}}})", "use \"stream\""},
      {R"({"methods": {"/corvane.testing.ProbeService/Unary": {"stream": []}}})", "use \"response\""},
      {R"({"methods": {"/corvane.testing.ProbeService/Unary": {"timeline": true}}})", "use \"response\""},
      {R"({"methods": {"/corvane.testing.ProbeService/Unary": {"response": {}, "error": {"code": 5}}}})",
       "not both"},
      {R"({"methods": {"/corvane.testing.ProbeService/Unary": {"error": {"code": 99}}}})",
       "not a gRPC status code"},
      {R"({"methods": {"/corvane.testing.ProbeService/Unary": {"delayMs": -1}}})", "non-negative"},
      {R"({"health": {"status": "GREAT"}})", "unknown health status"},
      {R"({"methods": {"/corvane.testing.ProbeService/Unary": {"freshIds": ["", "x"]}}})", "freshIds lists ids"},
      {R"({"methods": {"/corvane.testing.ProbeService/Unary": {"keep": [{"record": {}}]}}})", "keep lists"},
      {R"({"methods": {"/corvane.testing.ProbeService/Unary": {"withKept": {"collection": "c", "into": "list"}}}})",
       "withKept is"},
      {R"({"files": [{"path": "/a", "content": "x", "copyFrom": "/b"}]})", "files lists"},
      {R"({"files": [{"content": "x"}]})", "files lists"},
      {R"({"collections": {"bases": {"id": "a"}}})", "collections.bases must be a list"},
      // Numbers of another kind or past their range, never converted into something else (a float
      // past int's range is no int at all; a 64-bit integer kept its low bits).
      {R"({"port": 4e31})", "port must be an integer from 0 to 65535"},
      {R"({"port": 80.5})", "port must be an integer"},
      {R"({"port": 65536})", "port must be an integer"},
      {R"({"port": -1})", "port must be an integer"},
      {R"({"port": 18446744073709551615})", "port must be an integer"},
      {R"({"connectionAgeMs": 1e40})", "connectionAgeMs must be a positive integer"},
      {R"({"connectionAgeMs": 4294967297})", "connectionAgeMs must be a positive integer"},
      {R"({"methods": {"/corvane.testing.ProbeService/Unary": {"times": 4294967297, "response": {}}}})", "times must be"},
      {R"({"methods": {"/corvane.testing.ProbeService/Unary": {"error": {"code": 4294967298}}}})", "not a gRPC status code"},
  };
  for (const auto& c : cases) {
    try {
      (void)parseScenario(c.text, "case.json");
      // This failure does not end the test, so the remaining cases still run.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const ScenarioError& e) {
      const std::string message = e.what();
      // The source name given to parseScenario has to be in the message, since that is how a user
      // finds the bad file.
      EXPECT_NE(message.find("case.json"), std::string::npos) << message;
      EXPECT_NE(message.find(c.problem), std::string::npos) << message;
    }
  }
}

TEST(ScenarioParse, TakesNumbersWithinTheirRange) {
  // Both ends of each range are allowed: 0 to 65535 for the port, and 1 to 2147483647, the largest
  // 32-bit int, for the age.
  const Scenario low = parseScenario(R"({"port": 0, "connectionAgeMs": 1})", "case.json");
  EXPECT_EQ(low.port, 0);
  EXPECT_EQ(low.connectionAgeMs, 1);
  const Scenario high = parseScenario(R"({"port": 65535, "connectionAgeMs": 2147483647})", "case.json");
  EXPECT_EQ(high.port, 65535);
  EXPECT_EQ(high.connectionAgeMs, 2147483647);
}

// A watch opened again never sends an older figure than the one the first opening reached.
TEST(ScenarioStream, ATimeLineOpenedAgainSendsWhatIsDueAtOnceAndKeepsTheRestInTime) {
  using ms = std::chrono::milliseconds;
  const auto delays = [](const std::vector<StreamItem>& items) {
    std::vector<long long> out;
    for (const auto& item : items) out.push_back(item.delay.count());
    return out;
  };
  // Each delay counts from the item before it, so these four are due at 0, 2000, 4000 and 6000 ms
  // after the first opening.
  const std::vector<StreamItem> items{{ms(0), "a", {}, {}}, {ms(2000), "b", {}, {}}, {ms(2000), "c", {}, {}},
                                      {ms(2000), "d", {}, {}}};
  EXPECT_EQ(delays(catchUpStream(items, ms(0))), (std::vector<long long>{0, 2000, 2000, 2000}));
  // At 3000 ms the first two are overdue and get 0, the third is due in 1000, and the fourth keeps
  // its distance of 2000 from the third.
  EXPECT_EQ(delays(catchUpStream(items, ms(3000))), (std::vector<long long>{0, 0, 1000, 2000}));
  // An item due at this very moment is sent at once.
  EXPECT_EQ(delays(catchUpStream(items, ms(4000))), (std::vector<long long>{0, 0, 0, 2000}));
  // Long after the end nothing is dropped: all items still go out, without waiting.
  EXPECT_EQ(delays(catchUpStream(items, ms(60000))), (std::vector<long long>{0, 0, 0, 0}));

  const auto scenario = parseScenario(R"({"methods": {"/corvane.testing.ProbeService/ServerStream": [
      {"timeline": true, "stream": [{"message": {}}, {"message": {}, "delayMs": 3600000}]}]}})", "inline");
  const auto& rule = scenario.methods.at("/corvane.testing.ProbeService/ServerStream").front();
  // The first opening starts the clock of the timeline, and the second one below is measured
  // against it.
  EXPECT_EQ(delays(rule.streamForOpening()), (std::vector<long long>{0, 3600000}));
  const auto again = delays(rule.streamForOpening());
  EXPECT_EQ(again.front(), 0);
  // The lower limit leaves 100 seconds for a slow machine. The upper one includes the full hour
  // because both openings may fall within the same millisecond.
  EXPECT_GT(again.back(), 3500000);
  EXPECT_LE(again.back(), 3600000);
}

TEST(ScenarioParse, MethodPathsResolveAgainstTheCompiledProtocol) {
  // A path needs its leading slash and exactly a service and a method; a missing slash or an extra
  // part gives null.
  EXPECT_NE(findMethod("/vantrel.client.health.HealthService/Ping"), nullptr);
  EXPECT_EQ(findMethod("vantrel.client.health.HealthService/Ping"), nullptr);
  EXPECT_EQ(findMethod("/vantrel.client.health.HealthService/Ping/x"), nullptr);
}

TEST(ScenarioLoad, FragmentsAddTheirRulesAfterTheMainFileInNameOrder) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("scenario_fragments_" + std::to_string(::getpid()));
  fs::create_directories(dir / "main.d");
  // The stream is a temporary, closed at the end of the statement, so the text is on disk before
  // the scenario is loaded.
  const auto write = [](const fs::path& path, const std::string& text) { std::ofstream(path) << text; };
  const std::string ping = "/vantrel.client.health.HealthService/Ping";
  write(dir / "main.json", R"({"machineId": "m", "methods": {")" + ping + R"(": [{"times": 1, "response": {}}]}})");
  // Written before a.json on purpose: the order must come from the names and not from when the
  // files were made.
  write(dir / "main.d" / "b.json", R"({"methods": {")" + ping + R"(": {"error": {"code": "INTERNAL"}}}})");
  write(dir / "main.d" / "a.json", R"({"methods": {")" + ping + R"(": {"error": {"code": "UNAVAILABLE"}}}})");
  // Parsing this would fail as invalid JSON, so the load succeeds only if files without the .json
  // ending are passed over.
  write(dir / "main.d" / "notes.txt", "not a scenario");

  const Scenario scenario = loadScenarioFile((dir / "main.json").string());
  EXPECT_EQ(scenario.machineId, "m");
  const auto& rules = scenario.methods.at(ping);
  ASSERT_EQ(rules.size(), 3U);
  // The main file's rule is the one without an error, which shows it comes first.
  EXPECT_FALSE(rules[0].error.has_value());
  EXPECT_EQ(rules[1].error->error_code(), grpc::StatusCode::UNAVAILABLE);
  EXPECT_EQ(rules[2].error->error_code(), grpc::StatusCode::INTERNAL);

  write(dir / "main.d" / "c.json", R"({"methods": {"/no.Such/Method": {}}})");
  // One bad fragment makes the whole load fail; it is not skipped.
  EXPECT_THROW((void)loadScenarioFile((dir / "main.json").string()), ScenarioError);
  fs::remove_all(dir);
}

// Files are read side by side: the rules still merge in name order, and of several bad files the
// first in that order is the one named, whichever fails first.
TEST(ScenarioLoad, ManyFragmentsMergeInNameOrderAndTheFirstBadFileIsNamed) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("scenario_many_" + std::to_string(::getpid()));
  fs::create_directories(dir / "main.d");
  const auto write = [](const fs::path& path, const std::string& text) { std::ofstream(path) << text; };
  const std::string ping = "/vantrel.client.health.HealthService/Ping";
  // The number in the error message lets the merged order be read back from the rules.
  const auto rule = [&](int n) {
    return R"({"methods": {")" + ping + R"(": {"error": {"code": "INTERNAL", "message": ")" + std::to_string(n) +
           R"("}}}})";
  };
  write(dir / "main.json", rule(0));
  constexpr int kFragments = 24;
  const auto name = [&](int n) {
    // The leading zero makes text order equal number order; without it f10 would sort before f2.
    return dir / "main.d" / ("f" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".json");
  };
  for (int n = 1; n <= kFragments; ++n) {
    write(name(n), rule(n));
  }
  const auto loaded = loadScenarioFile((dir / "main.json").string());
  const auto& rules = loaded.methods.at(ping);
  ASSERT_EQ(rules.size(), static_cast<std::size_t>(kFragments + 1));
  for (int n = 0; n <= kFragments; ++n) {
    // The main file is number 0, so rule n must come from file n.
    EXPECT_EQ(rules[n].error->error_message(), std::to_string(n));
  }

  // Two kinds of bad content, an unknown method and an unknown field; even file numbers get the
  // first and odd ones the second.
  const std::string unknownMethod = R"({"methods": {"/no.Such/Method": {}}})";
  const std::string badMessage = R"({"methods": {")" + ping + R"(": {"response": {"noSuchField": 1}}}})";
  const struct {
    std::vector<int> bad;  // 0 is the main file
    // The bad files are listed out of order, and the expected one is the lowest number: of 24, 3
    // and 17 it is 3. The main file, 0, comes ahead of every fragment.
    int named;
  } cases[] = {{{kFragments, 3, 17}, 3}, {{20, 9}, 9}, {{kFragments}, kFragments}, {{12, 0, 5}, 0}};
  for (const auto& c : cases) {
    for (const int n : c.bad) {
      write(n == 0 ? dir / "main.json" : name(n), n % 2 == 0 ? unknownMethod : badMessage);
    }
    const fs::path named = c.named == 0 ? dir / "main.json" : name(c.named);
    try {
      (void)loadScenarioFile((dir / "main.json").string());
      ADD_FAILURE() << "no error for " << named;
    } catch (const ScenarioError& e) {
      // Searching backwards from position 0 can only match at the start, so this asks whether the
      // message begins with the file's path.
      EXPECT_EQ(std::string(e.what()).rfind(named.string() + ": ", 0), 0U) << e.what();
    }
    // The good rules are put back because the next case loads the same directory.
    for (const int n : c.bad) {
      write(n == 0 ? dir / "main.json" : name(n), rule(n));
    }
  }
  fs::remove_all(dir);
}

TEST(ScenarioLoad, TheDataDirectoryStandsInForItsPlaceholderInEveryFile) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("scenario_places_" + std::to_string(::getpid()));
  fs::create_directories(dir / "main.d");
  const auto write = [](const fs::path& path, const std::string& text) { std::ofstream(path) << text; };
  write(dir / "main.json", R"({"folders": ["${DATA_DIR}/storage"], "methods": {}})");
  write(dir / "main.d" / "a.json", R"({"folders": ["${DATA_DIR}/voice/${DATA_DIR}"], "methods": {},
    "files": [{"path": "${DATA_DIR}/x.md", "content": "seen ${NOW}"}, {"path": "/y.pdf", "copyFrom": "../samples/y.pdf"}]})");

  // The quotes in the directory's name would end the JSON string early if the name were put into
  // the raw text unescaped.
  const Scenario scenario = loadScenarioFile((dir / "main.json").string(), "/data/a \"b\"");
  // Folders of a fragment follow those of the main file, and a placeholder is replaced each time
  // it occurs in a string, hence the directory twice in the second entry.
  EXPECT_EQ(scenario.folders,
            (std::vector<std::string>{"/data/a \"b\"/storage", "/data/a \"b\"/voice//data/a \"b\""}));
  ASSERT_EQ(scenario.files.size(), 2u);
  EXPECT_EQ(scenario.files[0].path, "/data/a \"b\"/x.md");
  // "${NOW}": the time of reading, as a protocol timestamp.
  EXPECT_EQ(scenario.files[0].content.size(), std::string("seen 2026-12-28T09:00:00Z").size()) << scenario.files[0].content;
  EXPECT_EQ(scenario.files[0].content.back(), 'Z');
  // A relative source is found from the file that names it (here in main.d/).
  EXPECT_EQ(scenario.files[1].copyFrom, (dir / "samples" / "y.pdf").string());
  // Without a data directory the placeholder is left as it is.
  EXPECT_EQ(loadScenarioFile((dir / "main.json").string()).folders.front(), "${DATA_DIR}/storage");
  fs::remove_all(dir);
}

// An entry needs a name and an equals sign: "lan=" sets an empty value, while "=x" and "broken"
// are dropped without an error.
TEST(ScenarioFlags, PresetAssignmentsAndPersistedNames) {
  EXPECT_EQ(parseFlagAssignments("storage=ready,lan=,=x,broken"),
            (std::map<std::string, std::string>{{"storage", "ready"}, {"lan", ""}}));
  EXPECT_TRUE(parseFlagAssignments("").empty());
  const Scenario scenario = parseScenario(R"({"persistFlags": ["storage"], "methods": {}})", "inline");
  EXPECT_EQ(scenario.persistFlags, std::vector<std::string>{"storage"});
  EXPECT_THROW((void)parseScenario(R"({"persistFlags": [1]})", "inline"), ScenarioError);
}

TEST(ScenarioLoad, TheDemoScenarioLoadsWithEveryFragment) {
  const Scenario scenario = loadScenarioFile(std::string(FAKE_NODE_AGENT_SCENARIO_DIR) + "/demo.json");
  const std::string create = "/vantrel.facade.speech.VoiceRealtimeSessionService/CreateVoiceRealtimeSession";
  // An assertion that ends the test here, as at() below would throw for a missing method.
  ASSERT_TRUE(scenario.methods.contains(create));
  EXPECT_EQ(scenario.methods.at(create).front().live, "webrtcOfferer");
}

// The demo runs on any machine: no file names a home folder of its own, and the folders it makes
// lie in the data directory it is given.
TEST(ScenarioLoad, TheDemoNamesItsPathsInTheDataDirectory) {
  const std::string demo = std::string(FAKE_NODE_AGENT_SCENARIO_DIR) + "/demo.json";
  std::vector<std::string> files = scenarioFragmentFiles(demo);
  // The list of fragments leaves out the main file, so it is added for the same check.
  files.insert(files.begin(), demo);
  for (const auto& file : files) {
    std::stringstream text;
    // The raw text is searched, before any placeholder is replaced.
    text << std::ifstream(file).rdbuf();
    EXPECT_EQ(text.str().find("/home/demo"), std::string::npos) << file;
    EXPECT_EQ(text.str().find("/tmp/corvane"), std::string::npos) << file;  // a folder no run makes
  }
  const Scenario scenario = loadScenarioFile(demo, "/data dir");
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(scenario.folders.empty());
  for (const auto& folder : scenario.folders) {
    EXPECT_TRUE(folder.starts_with("/data dir/demo/")) << folder;
  }
  ASSERT_FALSE(scenario.files.empty());
  for (const auto& made : scenario.files) {
    EXPECT_TRUE(made.path.starts_with("/data dir/demo/")) << made.path;
  }
}

}  // namespace
}  // namespace fake_node_agent
