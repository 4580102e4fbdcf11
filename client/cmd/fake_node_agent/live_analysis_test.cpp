/*
 * Drives a LiveAnalysis worker by direct method calls: requests go in as serialized protobuf
 * beside the JSON options of a scenario rule, and the reply bytes are parsed back and checked. Two
 * helper templates do this for the unary calls, one per family of services, while a recording sink
 * takes the messages pushed by the metrics stream. Each test builds its own TimerQueue and worker,
 * so a write shows in the later calls of that test and nowhere else. The order of calls within a
 * test matters, since the expected counts build on the writes before them.
 */
#include "live_analysis.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "vantrel/client/plugins/analysis/analysis_config.pb.h"
#include "vantrel/client/plugins/analysis/analysis_instance.pb.h"
#include "vantrel/client/plugins/analysis/analysis_metrics.pb.h"
#include "vantrel/facade/analysis/analysis_dictionary.pb.h"

namespace fake_node_agent {
namespace {

namespace ana = vantrel::client::plugins::analysis;

// Stands in for the client's end of a stream and stores what is pushed, so that the test thread
// can wait for a number of messages. messages is guarded by mutex, as send may run on another
// thread than the waiting one.
class AnalysisSink final : public LiveStreamSink {
 public:
  void send(std::string message) override {
    std::lock_guard lock(mutex);
    messages.push_back(std::move(message));
    arrived.notify_all();
  }
  // The final status is dropped; what counts here is that open() answers false afterwards.
  void finish(grpc::Status) override { closed = true; }
  [[nodiscard]] bool open() const override { return !closed; }
  // The predicate is checked before the first wait, so messages that came earlier count too. A
  // result of false means ten seconds passed with fewer than count messages, which keeps a silent
  // stream from hanging the test.
  bool waitFor(std::size_t count) {
    std::unique_lock lock(mutex);
    return arrived.wait_for(lock, std::chrono::seconds(10), [&] { return messages.size() >= count; });
  }

  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::string> messages;
  bool closed = false;
};

// Response has to be named by the caller, while Request is deduced from the argument. method is
// the service and the method joined by a slash, such as AnalysisConfigService/GetRuntimeConfig.
template <class Response, class Request>
Response analysisCall(LiveAnalysis& worker, const std::string& method, const Request& request,
                      const nlohmann::json& options) {
  std::string reply;
  const auto status =
      worker.unary("/vantrel.client.plugins.analysis." + method, request.SerializeAsString(), options, &reply);
  // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this function
  // returns a message. After a failed call the test runs on with whatever was parsed.
  EXPECT_TRUE(status.ok()) << status.error_message();
  Response response;
  EXPECT_TRUE(response.ParseFromString(reply));
  return response;
}

// The 64-bit counters are strings here because proto JSON writes 64-bit integers that way.
const nlohmann::json kAnalysisOptions = {
    {"config", {{"general", {{"defaultLanguage", "zh"}, {"idleTimeoutMinutes", 30}}}}},
    {"updatedAt", 1714979289},
    {"instances", {{{"language", "zh"}, {"modelName", "zh_core_web_sm"}, {"status", "SPACY_INSTANCE_STATUS_ACTIVE"},
                    {"memoryUsageBytes", "1048576"}}}},
    {"metrics", {{"totalRequests", "100"}}}};

// The same options go along with each request, those after the save included, so reading 5 back
// shows that they do not overwrite a saved configuration. After the reset the 30 of the options is
// back.
TEST(LiveAnalysis, TheConfigurationKeepsWhatIsSavedUntilAReset) {
  TimerQueue timers;
  LiveAnalysis worker(timers);
  auto loaded = analysisCall<ana::GetRuntimeConfigResponse>(worker, "AnalysisConfigService/GetRuntimeConfig",
                                                            ana::GetRuntimeConfigRequest{}, kAnalysisOptions);
  EXPECT_EQ(loaded.config().general().default_language(), "zh");
  EXPECT_EQ(loaded.updated_at(), 1714979289);
  ana::UpdateRuntimeConfigRequest update;
  *update.mutable_config() = loaded.config();
  // What is saved is a changed copy of the loaded configuration, so the default language goes back
  // unchanged beside the new timeout.
  update.mutable_config()->mutable_general()->set_idle_timeout_minutes(5);
  (void)analysisCall<ana::UpdateRuntimeConfigResponse>(worker, "AnalysisConfigService/UpdateRuntimeConfig", update,
                                                       kAnalysisOptions);
  EXPECT_EQ(analysisCall<ana::GetRuntimeConfigResponse>(worker, "AnalysisConfigService/GetRuntimeConfig",
                                                        ana::GetRuntimeConfigRequest{}, kAnalysisOptions)
                .config()
                .general()
                .idle_timeout_minutes(),
            5);
  (void)analysisCall<ana::ResetRuntimeConfigResponse>(worker, "AnalysisConfigService/ResetRuntimeConfig",
                                                      ana::ResetRuntimeConfigRequest{}, kAnalysisOptions);
  EXPECT_EQ(analysisCall<ana::GetRuntimeConfigResponse>(worker, "AnalysisConfigService/GetRuntimeConfig",
                                                        ana::GetRuntimeConfigRequest{}, kAnalysisOptions)
                .config()
                .general()
                .idle_timeout_minutes(),
            30);
}

// One zh instance at start plus en by preload makes two; unloading zh leaves en alone, and that is
// the list the metrics snapshots have to carry.
TEST(LiveAnalysis, InstancesPreloadAndUnloadAndTheMetricsStreamFollowsThem) {
  // timers is declared before worker and so outlives it, which the reference the worker keeps
  // requires.
  TimerQueue timers;
  LiveAnalysis worker(timers);
  ana::PreloadInstanceRequest preload;
  preload.set_language("en");
  const auto loaded = analysisCall<ana::PreloadInstanceResponse>(worker, "AnalysisInstanceService/PreloadInstance",
                                                                 preload, kAnalysisOptions);
  // The options have no models entry, so the name comes from the default pattern.
  EXPECT_EQ(loaded.instance().model_name(), "en_core_web_sm");
  EXPECT_EQ(analysisCall<ana::GetInstanceStatusResponse>(worker, "AnalysisInstanceService/GetInstanceStatus",
                                                         ana::GetInstanceStatusRequest{}, kAnalysisOptions)
                .instances_size(),
            2);
  ana::UnloadInstanceRequest unload;
  unload.set_language("zh");
  EXPECT_TRUE(analysisCall<ana::UnloadInstanceResponse>(worker, "AnalysisInstanceService/UnloadInstance", unload,
                                                        kAnalysisOptions)
                  .success());

  auto sink = std::make_shared<AnalysisSink>();
  ana::GetAnalysisMetricsRequest subscribe;
  subscribe.set_interval_ms(200);
  worker.stream("/vantrel.client.plugins.analysis.AnalysisMetricsService/SubscribeMetrics",
                subscribe.SerializeAsString(), kAnalysisOptions, sink);
  // Two snapshots are the least that can show growth, and at 200 ms apart they fit well inside the
  // wait's limit. ASSERT ends the test on a timeout, before messages[1] would be read.
  ASSERT_TRUE(sink->waitFor(2));
  // From here open() answers false, which is how this sink shows a client that has cancelled.
  sink->closed = true;
  // Held to the end of the test, because a push may still be under way while messages is read.
  std::lock_guard lock(sink->mutex);
  ana::GetAnalysisMetricsResponse first;
  ana::GetAnalysisMetricsResponse second;
  ASSERT_TRUE(first.ParseFromString(sink->messages[0]));
  ASSERT_TRUE(second.ParseFromString(sink->messages[1]));
  // The snapshots are compared with one another, so the test does not depend on how much one of
  // them adds to the 100 at start.
  EXPECT_GT(second.total_requests(), first.total_requests());
  ASSERT_EQ(first.instances_size(), 1);
  EXPECT_EQ(first.instances(0).language(), "en");
}

// Like analysisCall, but with the facade service fixed in the path, so method is the bare method
// name. It goes into the failure text because one test makes many different calls.
template <class Response, class Request>
Response dictionaryCall(LiveAnalysis& worker, const std::string& method, const Request& request,
                        const nlohmann::json& options) {
  std::string reply;
  const auto status = worker.unary("/vantrel.facade.analysis.AnalysisDictionaryFacadeService/" + method,
                                   request.SerializeAsString(), options, &reply);
  EXPECT_TRUE(status.ok()) << method << ": " << status.error_message();
  Response response;
  EXPECT_TRUE(response.ParseFromString(reply));
  return response;
}

TEST(LiveAnalysis, DictionaryEntriesAndStopwordsKeepWhatTheClientWrites) {
  namespace fa = vantrel::facade::analysis;
  TimerQueue timers;
  LiveAnalysis worker(timers);
  // d1 starts with one entry and zh with one stopword, so the writes below meet both a held and a
  // new word.
  const auto options = nlohmann::json::parse(R"({
      "dictionaries": [{"id": "d1", "name": "术语", "language": "zh", "enabled": true}],
      "entries": {"d1": [{"word": "机器学习", "weight": 2.0}]},
      "stopwords": {"zh": ["的"]}})");
  fa::AddDictionaryEntriesRequest add;
  add.set_dictionary_id("d1");
  // The first word is held already and gets skipped, the second is new: one skipped, one added.
  add.set_skip_existing(true);
  add.add_entries()->set_word("机器学习");
  auto* fresh = add.add_entries();
  fresh->set_word("向量数据库");
  fresh->set_pos("n");
  const auto added = dictionaryCall<fa::AddDictionaryEntriesResponse>(worker, "AddDictionaryEntries", add, options);
  EXPECT_EQ(added.added_count(), 1);
  EXPECT_EQ(added.skipped_count(), 1);

  fa::QueryEntriesRequest query;
  query.set_dictionary_id("d1");
  query.set_limit(50);
  auto listed = dictionaryCall<fa::QueryEntriesResponse>(worker, "QueryEntries", query, options);
  ASSERT_EQ(listed.entries_size(), 2);
  // New entries go behind the held ones, so the added word is at index 1.
  EXPECT_EQ(listed.entries(1).word(), "向量数据库");
  EXPECT_EQ(listed.total_count(), 2);
  query.set_keyword("向量");
  EXPECT_EQ(dictionaryCall<fa::QueryEntriesResponse>(worker, "QueryEntries", query, options).entries_size(), 1);
  const auto dictionaries = dictionaryCall<fa::ListDictionariesResponse>(worker, "ListDictionaries", fa::ListDictionariesRequest{}, options);
  ASSERT_EQ(dictionaries.dictionaries_size(), 1);
  // The options give d1 no count; 2 is the entry at start plus the added one.
  EXPECT_EQ(dictionaries.dictionaries(0).entry_count(), 2);

  fa::RemoveDictionaryEntriesRequest remove;
  remove.set_dictionary_id("d1");
  remove.add_words("机器学习");
  EXPECT_EQ(dictionaryCall<fa::RemoveDictionaryEntriesResponse>(worker, "RemoveDictionaryEntries", remove, options).removed_count(), 1);
  // The remaining word contains the keyword too, so with the filter still set one result would
  // come back whether or not the removal had worked.
  query.clear_keyword();
  listed = dictionaryCall<fa::QueryEntriesResponse>(worker, "QueryEntries", query, options);
  ASSERT_EQ(listed.entries_size(), 1);
  EXPECT_EQ(listed.entries(0).word(), "向量数据库");

  fa::AddStopwordsRequest stop;
  stop.set_language("zh");
  stop.add_words("的");
  stop.add_words("了");
  // 的 is held from the start, so one of the two words sent counts as added.
  EXPECT_EQ(dictionaryCall<fa::AddStopwordsResponse>(worker, "AddStopwords", stop, options).added_count(), 1);
  fa::GetStopwordsRequest get;
  get.set_language("zh");
  const auto words = dictionaryCall<fa::GetStopwordsResponse>(worker, "GetStopwords", get, options);
  ASSERT_EQ(words.words_size(), 2);
  EXPECT_EQ(words.words(1), "了");
}

// An upload as the client streams it: the meta, then the text cut in blocks (one cut inside a line).
std::vector<std::string> dictionaryUpload(const std::string& dictionaryId, const std::string& name, const std::string& text) {
  namespace fa = vantrel::facade::analysis;
  std::vector<std::string> messages;
  fa::ImportDictionaryRequest first;
  first.mutable_meta()->set_dictionary_id(dictionaryId);
  first.mutable_meta()->set_name(name);
  first.mutable_meta()->set_language("zh");
  messages.push_back(first.SerializeAsString());
  // Blocks of seven bytes: Chinese characters like these take three bytes in UTF-8, so cuts also
  // fall inside characters, and the reader has to join the blocks before it splits lines. substr
  // shortens the last block, and an empty text yields the meta message alone.
  for (std::size_t at = 0, index = 0; at < text.size(); at += 7, ++index) {
    fa::ImportDictionaryRequest chunk;
    chunk.set_content_chunk(text.substr(at, 7));
    chunk.set_chunk_index(static_cast<long long>(index));
    messages.push_back(chunk.SerializeAsString());
  }
  return messages;
}

TEST(LiveAnalysis, AnImportAddsTheWordsOfTheWholeUploadAndCountsWhatItAdded) {
  namespace fa = vantrel::facade::analysis;
  TimerQueue timers;
  LiveAnalysis worker(timers);
  const std::string path = "/vantrel.facade.analysis.AnalysisDictionaryFacadeService/ImportDictionary";
  ASSERT_TRUE(worker.readsWholeClientStream(path));
  const auto options = nlohmann::json::parse(R"({
      "dictionaries": [{"id": "d1", "name": "术语", "language": "zh", "enabled": true}],
      "entries": {"d1": [{"word": "机器学习", "weight": 2.0}]}})");
  (void)dictionaryCall<fa::ListDictionariesResponse>(worker, "ListDictionaries", fa::ListDictionariesRequest{}, options);
  // Of the whole text, 深度学习, the 1000 numbered words and 末行 are new to d1, which makes the 1002
  // expected below.
  std::string text = "# 注释\n\n机器学习\n深度学习 n 3.5\n";
  for (int i = 0; i < 1000; ++i) {
    text += "词" + std::to_string(i) + "\n";
  }
  // A repeat of a word from earlier in the same upload, then a last line without a newline, which
  // has to count as well.
  text += "深度学习\n末行";
  std::string reply;
  // The {} for the options becomes a null JSON value, so the import relies on the dictionaries
  // that the ListDictionaries call above made the worker take.
  ASSERT_TRUE(worker.clientStream(path, dictionaryUpload("d1", "", text), {}, &reply).ok());
  fa::ImportDictionaryResponse imported;
  ASSERT_TRUE(imported.ParseFromString(reply));
  // The comment, the empty line and the words already held are not counted.
  EXPECT_EQ(imported.imported_count(), 1002);
  fa::QueryEntriesRequest query;
  query.set_dictionary_id("d1");
  query.set_keyword("深度");
  const auto found = dictionaryCall<fa::QueryEntriesResponse>(worker, "QueryEntries", query, options);
  ASSERT_EQ(found.entries_size(), 1);
  // The later bare 深度学习 line leaves the pos and weight of the first one in place.
  EXPECT_EQ(found.entries(0).pos(), "n");
  EXPECT_DOUBLE_EQ(found.entries(0).weight(), 3.5);
  auto listed = dictionaryCall<fa::ListDictionariesResponse>(worker, "ListDictionaries", fa::ListDictionariesRequest{}, options);
  ASSERT_EQ(listed.dictionaries_size(), 1);
  // The 1002 added words plus the one entry d1 had at start.
  EXPECT_EQ(listed.dictionaries(0).entry_count(), 1003);

  // Without a dictionary named, the import makes one with its name; an unknown one is refused.
  ASSERT_TRUE(worker.clientStream(path, dictionaryUpload("", "新词典", "甲\n乙\n"), {}, &reply).ok());
  // ParseFromString clears the message before it reads, so the count of the first import does not
  // carry over.
  ASSERT_TRUE(imported.ParseFromString(reply));
  EXPECT_EQ(imported.imported_count(), 2);
  listed = dictionaryCall<fa::ListDictionariesResponse>(worker, "ListDictionaries", fa::ListDictionariesRequest{}, options);
  ASSERT_EQ(listed.dictionaries_size(), 2);
  EXPECT_EQ(listed.dictionaries(1).name(), "新词典");
  EXPECT_EQ(listed.dictionaries(1).entry_count(), 2);
  // An id that matches no dictionary fails the call; a new one is made when the id is empty, as
  // above.
  EXPECT_FALSE(worker.clientStream(path, dictionaryUpload("gone", "", "x\n"), {}, &reply).ok());
}

}  // namespace
}  // namespace fake_node_agent
