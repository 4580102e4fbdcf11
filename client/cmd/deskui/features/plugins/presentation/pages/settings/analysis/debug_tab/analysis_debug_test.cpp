// The debug console: the requests it builds, the plain-text reports of its cards as tables, and the
// cards against the fake node agent (the worker-type header and the space on every call, the
// missing channel told at once, the spaCy sequence stopping at its first failure).

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/state/consumer.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/plugins/data/analysis/analysis_clients.h"
#include "features/plugins/data/analysis_model_service_client.h"
#include "features/plugins/presentation/analysis_model_providers.h"
#include "features/plugins/data/analysis/analysis_field_tree.h"
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/common/debug_utils.h"
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/common/debug_widgets.h"
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/providers/debug_providers.h"
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/spacy/spacy_extraction_card.h"
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/tokenize/tokenize_card.h"
#include "features/plugins/testing/plugin_settings_test_scope.h"
#include "vantrel/client/plugins/analysis/analysis_chunk.pb.h"
#include "vantrel/client/plugins/analysis/analysis_dependency.pb.h"
#include "vantrel/client/plugins/analysis/analysis_language.pb.h"
#include "vantrel/client/plugins/analysis/analysis_tokenize.pb.h"

namespace features::plugin_manager::analysis {
namespace {

namespace dbg = ::vantrel::client::plugins::analysis;
using core::connection::testing::spinUntil;

// Sets as few inputs as possible, so the expectations show what the request holds when a card
// leaves a choice open.
TEST(AnalysisDebugRequests, BuildersFillTheFieldsTheCardsDoNotChoose) {
  TokenizeDebugOptions defaults;
  defaults.features = {AnalysisFeature::tokenize};
  defaults.text = QStringLiteral("  x ");
  const auto tokenize = buildTokenizeDebugRequest(defaults, QStringLiteral("public"));
  // The blanks around the text must survive, since a tokenizer can treat them as part of the
  // input.
  EXPECT_EQ(tokenize.text, "  x ");
  EXPECT_EQ(tokenize.features, QList<AnalysisFeature>{AnalysisFeature::tokenize});
  EXPECT_TRUE(tokenize.includePos);
  EXPECT_TRUE(tokenize.includeStopwords);
  EXPECT_EQ(tokenize.language, std::nullopt);
  EXPECT_EQ(tokenize.modelId, std::nullopt);
  EXPECT_FALSE(tokenize.enforceLengthFilter);
  EXPECT_EQ(tokenize.spaceId, "public");
  // Of the three allowlist entries one is left: " works_for " is trimmed, and the empty and the
  // blank entry are dropped.
  const auto relations = buildExtractRelationsDebugRequest(true, std::nullopt, QStringLiteral("m"),
                                                           {QStringLiteral(" works_for "), QString(), QStringLiteral("   ")},
                                                           QStringLiteral("t"), 0.5, QStringLiteral("s"));
  EXPECT_EQ(relations.predicateAllowlist, QStringList{"works_for"});
  // The call names no extractor type, yet the request has to carry one.
  EXPECT_EQ(relations.extractorType, AnalysisRelationExtractorType::ruleBased);
  const auto parse = buildParseDependenciesDebugRequest(QStringLiteral("en"), std::nullopt, QStringLiteral("t"), QStringLiteral("s"));
  EXPECT_TRUE(parse.includePos && parse.includeLemma && parse.splitSentences);
  // Morphology is the one switch expected to be off; the three checked above are on.
  EXPECT_FALSE(parse.includeMorph);
  // The full-width and the ASCII comma both separate names, the space before "created" is trimmed,
  // and the trailing line breaks add no empty name.
  EXPECT_EQ(parsePredicateAllowlist(QStringLiteral("works_for， created,\n\n")), (QStringList{"works_for", "created"}));
  // The automatic choice becomes an absent language, not a language code sent to the service.
  EXPECT_EQ(tokenizeLanguageOf(QStringLiteral("auto_segment")), std::nullopt);
  // A negative number is still a number and is kept as typed. The fallback 500 replaces text that
  // cannot be read as an integer.
  EXPECT_EQ(debugIntegerOr(QStringLiteral("-5"), 500), -5);
  EXPECT_EQ(debugIntegerOr(QStringLiteral("ab"), 500), 500);
  // The limit is 24 characters: exactly 24 stay whole. The 25 letters below shrink to the first
  // 12, three dots and the last 6.
  EXPECT_EQ(compactMetadataValue(QString(24, u'a')), QString(24, u'a'));
  EXPECT_EQ(compactMetadataValue(QStringLiteral("abcdefghijklmnopqrstuvwxy")), QStringLiteral("abcdefghijkl...tuvwxy"));
}

// Feeds hand-made results to the report builders and looks for single lines, so a failure points
// at one formatting rule.
TEST(AnalysisDebugReports, LanguageNamesAndTheReportLinesOfEachCard) {
  // With an empty list from the service the built-in name with its flag is used. The next check
  // shows that a name from the service wins over it.
  EXPECT_EQ(resolveLanguageNameFromSupportedLanguages(QStringLiteral("zh"), {}), QStringLiteral("🇨🇳 中文"));
  EXPECT_EQ(resolveLanguageNameFromSupportedLanguages(QStringLiteral("zh"), {{QStringLiteral("zh"), QStringLiteral("简体"), {}, true}}),
            QStringLiteral("简体"));
  // The lookup is case-sensitive: "ZH" is not found as "zh" and comes back unchanged.
  EXPECT_EQ(getLanguageDisplayName(QStringLiteral("ZH")), QStringLiteral("ZH"));
  EXPECT_EQ(resolveLanguageNameFromSupportedLanguages(QString(), {}), QString());

  AnalysisTokenizeResult response;
  // Microseconds are shown as milliseconds with two decimals: 1234567 / 1000 = 1234.567, printed
  // as 1234.57.
  response.processingTimeUs = 1234567;
  // The length flag is left at its default, and the report is expected to mark this token as
  // having an unfit length besides being a stop word.
  AnalysisToken stop;
  stop.text = QStringLiteral("的");
  stop.isStopword = true;
  stop.posTag = QStringLiteral("PART");
  AnalysisToken word;
  word.text = QStringLiteral("文本");
  word.posTag = QStringLiteral("NOUN");
  word.isLengthValid = true;
  response.tokens = {stop, word};
  AnalysisEntity entity;
  // No confidence is set on the entity, so its report line must say N/A instead of a made-up
  // number.
  entity.text = QStringLiteral("上海");
  entity.label = QStringLiteral("GPE");
  response.entities = {entity};
  const QString report = buildTokenizeReport(response, {}, {true, true, true, false});
  EXPECT_TRUE(report.contains(QStringLiteral("⏱️ 处理时间: 1234.57ms\n")));
  // Both tokens appear in the tagged line further down, but the stop word is missing from this
  // one.
  EXPECT_TRUE(report.contains(QStringLiteral("\n文本\n")));  // the kept tokens
  EXPECT_TRUE(report.contains(QStringLiteral("的/PART[停][长度不符] | 文本/NOUN\n")));
  EXPECT_TRUE(report.contains(QStringLiteral("  上海 [GPE] (置信度: N/A)\n")));
  EXPECT_TRUE(report.contains(QStringLiteral("🚫 停用词数量: 1 / 2\n")));
  EXPECT_FALSE(report.contains(QStringLiteral("🔑")));

  AnalysisChunkSplitResult chunks;
  // Index 4 is shown as block 5, as people count from one. The contents of 100 and 101 characters
  // sit on both sides of the preview limit: the first is printed whole, the second is cut to 100
  // and gets dots.
  chunks.chunks = {{4, QString(100, u'a')}, {0, QString(101, u'b')}};
  const QString chunkReport = buildChunkReport(chunks, {}, 500, 0);
  EXPECT_TRUE(chunkReport.contains(QStringLiteral("【块 5】")));
  EXPECT_TRUE(chunkReport.contains(QStringLiteral("  内容: ") + QString(100, u'a') + u'\n'));
  EXPECT_TRUE(chunkReport.contains(QStringLiteral("  内容: ") + QString(100, u'b') + QStringLiteral("...\n")));
  EXPECT_TRUE(chunkReport.contains(QStringLiteral("  - 平均块大小: 101\n")));  // 100.5 rounds away from zero
  // Without chunks the average must be 0, not the result of a division by zero.
  EXPECT_TRUE(buildChunkReport({}, {}, 500, 0).contains(QStringLiteral("  - 平均块大小: 0\n")));

  // Seven candidates, L0 to L6, test both ends of the list. The report leaves out the first and
  // stops after five more, so L5 is the last one printed.
  AnalysisLanguageDetection detected{"Chinese", "zh", 0.9F, {}, {}};
  for (int i = 0; i < 7; ++i) {
    detected.allLanguages.append({QStringLiteral("L") + QString::number(i), QStringLiteral("c"), 0.1F});
  }
  const QString languageReport = buildLanguageReport(detected);
  EXPECT_TRUE(languageReport.startsWith(QStringLiteral("🌐 检测结果: Chinese (zh)\n📊 置信度: 90.0%\n")));
  EXPECT_FALSE(languageReport.contains(QStringLiteral("✍️")));
  EXPECT_TRUE(languageReport.contains(QStringLiteral("  - L5 (c): 10.0%\n")));
  EXPECT_FALSE(languageReport.contains(QStringLiteral("L0 (")) || languageReport.contains(QStringLiteral("L6")));

  // The field-number form: numbers as keys, 64-bit integers as decimal text.
  dbg::ChunkSplitResponse small;
  small.set_processing_time_us(42);
  small.add_chunks()->set_content("x");
  // In the expected text 2 is the repeated chunk field, the inner 2 is the chunk's content and 4
  // is the processing time.
  EXPECT_EQ(fieldNumberPrinted(analysisFieldTree(small)), QStringLiteral("{2: [{2: x}], 4: 42}"));
  // toString() gives an empty string for a JSON number, so this passes only if 42 was written as
  // text. JSON readers that use doubles cannot hold every 64-bit integer exactly.
  EXPECT_EQ(QJsonDocument::fromJson(fieldNumberJson(analysisFieldTree(small)).toUtf8()).object().value("4").toString(), QStringLiteral("42"));
}

// Puts real clients and cards in front of a fake node agent that answers from a JSON scenario and
// records the requests it gets. The members are destroyed in reverse order: the scope goes first,
// then the connector it was given, and the agent last.
class AnalysisDebugWire : public ::testing::Test {
 protected:
  // Each test calls this first with its scripted answers, keyed by method path; the scope and the
  // connector do not exist before it.
  void start(const QJsonObject& methods, bool modelsOnTheAgent = false) {
    // The endpoint is reset through a static call, so it is not tied to one connector. Clearing it
    // keeps an earlier test's agent from being used here.
    core::connection::NodeAgentConnector::resetEndpointForTesting();
    const QJsonObject scenario{{"machineId", "m"}, {"health", QJsonObject{{"status", "SERVICE_STATUS_SERVING"}}}, {"methods", methods}};
    ASSERT_TRUE(agent.start(QString::fromUtf8(QJsonDocument(scenario).toJson())));
    connector = std::make_unique<core::connection::NodeAgentConnector>(core::connection::nodeAgentFilesIn(agent.dataDir()));
    // The connector has to be ready before the overrides below use it, because the model client is
    // built directly on its channel.
    core::async::blockingWait(connector->initialize());
    // The space id has blanks around it on purpose, so a test can see on the wire that it was
    // trimmed.
    std::vector<core::state::Override> overrides{
        core::connection::nodeAgentConnectorProvider.overrideWithValue(connector.get()),
        features::identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("  team-1 "))};
    if (modelsOnTheAgent) {
      // The model service on the agent's channel, as the app's plugin channel is.
      overrides.push_back(analysisModelClientProvider.overrideWithValue(std::shared_ptr<AnalysisModelGateway>(
          std::make_shared<AnalysisModelServiceClient>(core::connection::localPluginClientFor(
              connector->channel().handle(), vantrel::client::common::WORKER_TYPE_ANALYSIS, connector->channel())))));
    }
    scope = std::make_unique<testing::PluginSettingsTestScope>(std::move(overrides));
  }
  // Builds the full gRPC method path, so "AnalysisModelService/ListModels" gets the package in
  // front. The same string keys the scenario and the recorded requests.
  static QString path(const char* method) { return QStringLiteral("/vantrel.client.plugins.analysis.") + QLatin1String(method); }

  core::connection::testing::FakeNodeAgentProcess agent;
  std::unique_ptr<core::connection::NodeAgentConnector> connector;
  std::unique_ptr<testing::PluginSettingsTestScope> scope;
};

// Runs one card twice, first with the worker running and then with it stopped, and compares what
// reached the agent.
TEST_F(AnalysisDebugWire, TheTokenizeCardNamesTheWorkerAndTheSpaceAndTellsAMissingChannelAtOnce) {
  start({{path("AnalysisTokenizeService/Tokenize"),
          QJsonArray{QJsonObject{{"response", QJsonObject{{"detectedLanguage", "zh"}, {"tokenizerType", "jieba"}}}}}}});
  QWidget host;
  core::state::attachScope(host, scope->container);
  auto* card = new TokenizeCard({}, &host);
  // Without a running worker the card would take the missing-channel path tested further down.
  scope->setRunning(vantrel::client::common::WORKER_TYPE_ANALYSIS, true);
  card->input()->setPlainText(QStringLiteral("你好"));
  card->run();
  // run() returns before the answer is there, so the event loop has to turn until the report is
  // set.
  ASSERT_TRUE(spinUntil([&] { return card->report().has_value(); }));
  EXPECT_TRUE(card->report()->contains(QStringLiteral("🔧 分词器: jieba")));
  const auto calls = agent.requests(path("AnalysisTokenizeService/Tokenize"));
  ASSERT_EQ(calls.size(), 1u);
  // gRPC metadata carries text, so the worker type is compared as a string.
  EXPECT_EQ(calls[0].value("metadata").toObject().value("x-vantrel-local-plugin-worker-type").toString(), QStringLiteral("20"));
  const auto body = calls[0].value("body").toObject();
  // The scope supplied "  team-1 "; the blanks must be gone by the time the request is sent.
  EXPECT_EQ(body.value("spaceId").toString(), QStringLiteral("team-1"));
  EXPECT_EQ(body.value("features").toArray(), QJsonArray{"ANALYSIS_FEATURE_TOKENIZE"});
  // The check is only that a deadline was sent, since the remaining time differs from run to run.
  EXPECT_FALSE(calls[0].value("deadlineMs").isNull());

  scope->setRunning(vantrel::client::common::WORKER_TYPE_ANALYSIS, false);
  card->run();
  // The first run has already set a report, so waiting for just any report could end too early.
  // The error mark tells the second result from the first.
  ASSERT_TRUE(spinUntil([&] { return card->report() && card->report()->startsWith(QStringLiteral("❌")); }));
  EXPECT_EQ(*card->report(), QStringLiteral("❌ 错误: Analysis channel is not available"));
  // Still one request: the second run failed before anything was sent to the agent.
  EXPECT_EQ(agent.requests(path("AnalysisTokenizeService/Tokenize")).size(), 1u);
}

// The dependency service has a valid answer ready, so finding no request there shows that the
// sequence stopped, not that the second call failed. The tokenize answer is a normal response with
// an error field, not a gRPC error status, and must count as a failure all the same.
TEST_F(AnalysisDebugWire, RunAllStopsAtTheFirstFailingAnswerAndKeepsIt) {
  start({{path("AnalysisTokenizeService/Tokenize"),
          QJsonArray{QJsonObject{{"response", QJsonObject{{"error", QJsonObject{{"code", "ERROR_CODE_INTERNAL_ERROR"}}}}}}}},
         {path("AnalysisDependencyService/ParseDependencies"), QJsonArray{QJsonObject{{"response", QJsonObject{}}}}}});
  QWidget host;
  core::state::attachScope(host, scope->container);
  auto* card = new SpacyExtractionCard(&host);
  scope->setRunning(vantrel::client::common::WORKER_TYPE_ANALYSIS, true);
  card->runTask(SpacyExtractionCard::Task::all);
  ASSERT_TRUE(spinUntil([&] { return card->errorText().has_value(); }));
  EXPECT_TRUE(card->errorText()->startsWith(QStringLiteral("执行失败：")));
  EXPECT_EQ(agent.requests(path("AnalysisDependencyService/ParseDependencies")).size(), 0u);
  const auto body = agent.requests(path("AnalysisTokenizeService/Tokenize")).at(0).value("body").toObject();
  // The run of all tasks asks for four features in a single tokenize request.
  EXPECT_EQ(body.value("features").toArray().size(), 4);
  // An absent field also reads as an empty string, so this holds whether the language was left out
  // or sent empty.
  EXPECT_EQ(body.value("language").toString(), QString());
  // Blanks only: a warning, no call.
  card->input()->setPlainText(QStringLiteral("   "));
  card->runTask(SpacyExtractionCard::Task::entities);
  // Gives a call that should not have been made the time to reach the agent; otherwise the count
  // below could pass too early.
  scope->settle();
  EXPECT_EQ(agent.requests(path("AnalysisTokenizeService/Tokenize")).size(), 1u);
}

// Uses the real model client on the agent's channel, so the filtering is tested on decoded
// answers. The spaCy picker comes first, followed by three fastText pickers that each meet a
// different list.
TEST_F(AnalysisDebugWire, ThePickersListOnlyUsableModelsAndSayWhyThereIsNoList) {
  // The models vary the installed flag and the status separately, because either one can make a
  // model usable.
  const auto model = [](const char* id, const char* name, bool installed, const char* status, bool active = false) {
    return QJsonObject{{"modelId", id}, {"displayName", name}, {"isInstalled", installed}, {"status", status}, {"isActive", active}};
  };
  // The size is passed as text, which is how protobuf's JSON form writes 64-bit integers.
  const auto fast = [](const char* id, const char* name, const char* bytes, bool installed) {
    return QJsonObject{{"modelId", id}, {"displayName", name}, {"sizeBytes", bytes}, {"isInstalled", installed}};
  };
  // The fastText method has three answers, used in turn: no models, two installed models with a
  // remote one, and a single model that is not installed.
  start({{path("AnalysisModelService/ListModels"),
          QJsonArray{QJsonObject{{"response", QJsonObject{{"models", QJsonArray{
                                                             model("broken", "Broken", true, "MODEL_STATUS_ERROR"),
                                                             model("zh_core", "", false, "MODEL_STATUS_ACTIVE", true),
                                                             model("fetching", "Fetching", false, "MODEL_STATUS_DOWNLOADING"),
                                                             model("remote", "Remote", false, "MODEL_STATUS_NOT_DOWNLOADED"),
                                                             model("ready", "Ready", false, "MODEL_STATUS_DOWNLOADED")}}}}}}},
         {path("AnalysisModelService/ListFastTextModels"),
          QJsonArray{QJsonObject{{"times", 1}, {"response", QJsonObject{}}},
                     QJsonObject{{"times", 1}, {"response", QJsonObject{{"models", QJsonArray{
                                                                        fast("lid.176", "LID 176", "1536", true),
                                                                        fast("lid.big", "LID big", "1073741824", true),
                                                                        fast("lid.remote", "Remote", "10", false)}}}}},
                     QJsonObject{{"response", QJsonObject{{"models", QJsonArray{fast("only", "Only", "1", false)}}}}}}}},
        true);
  QWidget host;
  core::state::attachScope(host, scope->container);
  host.show();
  scope->setRunning(vantrel::client::common::WORKER_TYPE_ANALYSIS, true);
  // Adds a star to entries that have an icon, so one list comparison covers the text, the order
  // and the mark on the active model. That is why "zh_core*" is expected below.
  const auto items = [](QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) {
      out << box->itemText(i) + (box->itemIcon(i).isNull() ? QString() : QStringLiteral("*"));
    }
    return out;
  };
  auto* spacy = new SpacyModelSelector(std::nullopt, QStringLiteral("SpaCy 模型"), 280, &host);
  // Collects the label texts of a picker, which is where it explains why there is no list.
  const auto label = [](QWidget* w) {
    QStringList out;
    for (const auto* l : w->findChildren<QLabel*>()) {
      out << l->text();
    }
    return out;
  };
  // If the list never appears, the message shows the picker's labels and the number of requests,
  // which tells a failed call from one that was not made.
  ASSERT_TRUE(spinUntil([&] { return spacy->box() != nullptr; }))
      << label(spacy).join(u'|').toStdString() << " " << agent.requests(path("AnalysisModelService/ListModels")).size();
  // Installed (whatever its status), or downloaded, loaded or active; a name falls back to the id.
  EXPECT_EQ(items(spacy->box()), (QStringList{"使用默认模型", "Broken", "zh_core*", "Ready"}));
  // The default entry carries no id at all, so choosing it cannot be mistaken for choosing a
  // model.
  EXPECT_FALSE(spacy->box()->itemData(0).isValid());

  // Only installed fastText models, each with its size; none at all and none installed say different things.
  const auto picker = [&] { return new FastTextModelSelector(std::nullopt, 280, &host); };
  auto* none = picker();
  // A response without models is shown as a failed load, unlike the last picker, whose list has a
  // model but none installed.
  ASSERT_TRUE(spinUntil([&] { return label(none).contains(QStringLiteral("加载失败")); }));
  EXPECT_EQ(none->box(), nullptr);
  delete none;
  // Drops the cached list, so the next picker asks again and gets the next scripted answer instead
  // of the empty list.
  scope->container.invalidate(fastTextModelsProvider);
  auto* listed = picker();
  ASSERT_TRUE(spinUntil([&] {
    scope->settle();
    return listed->box() != nullptr;
  }));
  // Sizes use steps of 1024: 1536 bytes are 1.5 KB, and 1073741824 bytes are 1024 cubed, shown as
  // 1.00 GB. The model that is not installed is missing.
  EXPECT_EQ(items(listed->box()), (QStringList{"使用默认模型", "LID 176 (1.5 KB)", "LID big (1.00 GB)"}));
  delete listed;
  scope->container.invalidate(fastTextModelsProvider);
  auto* uninstalled = picker();
  ASSERT_TRUE(spinUntil([&] {
    scope->settle();
    return label(uninstalled).contains(QStringLiteral("暂无已安装模型"));
  }));
  EXPECT_EQ(uninstalled->box(), nullptr);
}

}  // namespace
}  // namespace features::plugin_manager::analysis
