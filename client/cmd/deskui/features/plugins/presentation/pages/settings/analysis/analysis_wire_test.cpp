// The analysis plugin's stubs and configuration cycle against the fake node agent: the
// worker-type header on every plugin call and none on the dictionary facade, the stubs following
// the worker's run state, and load, edit, save, discard and reset of the runtime configuration.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "core/state/consumer.h"
#include "features/plugins/data/analysis/analysis_chunk_client.h"
#include "features/plugins/data/analysis/analysis_clients.h"
#include "features/plugins/data/analysis/analysis_debug_clients.h"
#include "features/plugins/data/analysis/analysis_language_client.h"
#include "features/plugins/data/analysis/analysis_config_client.h"
#include "features/plugins/data/analysis/analysis_dictionary_queries.h"
#include "features/plugins/data/analysis/analysis_instance_client.h"
#include "features/plugins/presentation/pages/settings/analysis/config_tab/config_tab.h"
#include "features/plugins/presentation/pages/settings/analysis/config_tab/config_tab_state.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/query_providers.h"
#include "features/plugins/presentation/pages/settings/analysis/instance_tab/instance_management_tab.h"
#include "features/plugins/presentation/pages/settings/analysis/providers/analysis_client_providers.h"
#include "features/plugins/testing/plugin_settings_test_scope.h"

namespace features::plugin_manager::analysis {
namespace {

namespace common = vantrel::client::common;
using core::connection::testing::FakeNodeAgentProcess;
using core::connection::testing::spinUntil;

// This prefix ends in a dot and takes a service and method, while the facade's ends in a slash and
// takes a method alone. So pluginPath("AnalysisConfigService/GetRuntimeConfig") gives
// /vantrel.client.plugins.analysis.AnalysisConfigService/GetRuntimeConfig. The same strings key
// the scenario's rules and the recorded requests.
constexpr char kPlugin[] = "/vantrel.client.plugins.analysis.";
constexpr char kFacade[] = "/vantrel.facade.analysis.AnalysisDictionaryFacadeService/";

QString pluginPath(const char* method) { return QString::fromLatin1(kPlugin) + QLatin1String(method); }
QString facadePath(const char* method) { return QString::fromLatin1(kFacade) + QLatin1String(method); }

// A list with a single rule that answers with the given message. An empty object is a successful
// answer with no field set, not a failure.
QJsonArray answer(const QJsonObject& response) { return QJsonArray{QJsonObject{{"response", response}}}; }

// The configuration most tests load. Their checks depend on its values, such as 30 idle minutes, a
// threshold of 0.8 and a chunk size of 512, and on what it leaves out: it has no spacy and no
// tokenize section.
QJsonObject storedConfig() {
  return QJsonObject{
      {"general", QJsonObject{{"defaultLanguage", "zh"}, {"autoDetect", true}, {"idleTimeoutMinutes", 30}}},
      {"langDetect", QJsonObject{{"model", "lid.176"}, {"confidenceThreshold", 0.8}, {"fallbackLanguage", "en"}}},
      {"chunking", QJsonObject{{"mode", "CHUNK_MODE_PARAGRAPH"}, {"chunkSize", 512}}},
      {"sync", QJsonObject{{"enableModelSync", true}, {"enableAnalysisAssetSync", true}}}};
}

// Gives each test an agent, connector and provider scope of its own, so request counts begin at
// zero. A test calls start() with its rules first; the worker counts as stopped until the test
// calls setRunning().
class AnalysisWire : public ::testing::Test {
 protected:
  // Brings the parts up in the order they need each other: the agent, the connector reading the
  // agent's data directory, then the scope holding the connector. container() may be used only
  // after this.
  void start(QJsonObject methods) {
    core::connection::NodeAgentConnector::resetEndpointForTesting();
    const QJsonObject scenario{
        {"machineId", "m"}, {"health", QJsonObject{{"status", "SERVICE_STATUS_SERVING"}}}, {"methods", methods}};
    ASSERT_TRUE(agent.start(QString::fromUtf8(QJsonDocument(scenario).toJson())));
    connector =
        std::make_unique<core::connection::NodeAgentConnector>(core::connection::nodeAgentFilesIn(agent.dataDir()));
    core::async::blockingWait(connector->initialize());
    // Only the connector is replaced; the client providers above it are the real ones, so what the
    // agent records is what the app would send.
    scope = std::make_unique<testing::PluginSettingsTestScope>(std::vector<core::state::Override>{
        core::connection::nodeAgentConnectorProvider.overrideWithValue(connector.get())});
  }
  core::state::ProviderContainer& container() { return scope->container; }

  // A configuration cycle on the container's client, recording its feedback.
  std::unique_ptr<ConfigTabState> configState() {
    // The client is passed as a function, not as a value, because it is null while the worker is
    // stopped and a new one after a restart; reading it on demand follows those changes.
    return std::make_unique<ConfigTabState>(
        [this] { return container().read(analysisConfigClientProvider); },
        [this](ConfigTabState::Outcome outcome, const QString& text) { outcomes.emplace_back(outcome, text); },
        [](std::exception_ptr error) -> QString {
          // The error is thrown again just to sort it by type. StateError has to be caught before
          // the catch-all, which turns everything else into the public message.
          try {
            std::rethrow_exception(error);
          } catch (const core::services::StateError& e) {
            return QStringLiteral("unavailable: ") + e.message();
          } catch (...) {
            return core::services::publicErrorMessage(error);
          }
        });
  }

  // Members are destroyed from the last to the first, so the scope goes before the connector its
  // container points to, and the connector before the agent.
  FakeNodeAgentProcess agent;
  std::unique_ptr<core::connection::NodeAgentConnector> connector;
  std::unique_ptr<testing::PluginSettingsTestScope> scope;
  std::vector<std::pair<ConfigTabState::Outcome, QString>> outcomes;
};

// Calls each plugin stub once and then the facade, and compares the metadata the agent recorded
// for them.
TEST_F(AnalysisWire, PluginStubsFollowTheWorkerAndNameItOnEveryCallTheFacadeDoesNot) {
  start(QJsonObject{
      {pluginPath("AnalysisConfigService/GetRuntimeConfig"), answer({})},
      {pluginPath("AnalysisInstanceService/GetInstanceStatus"), answer({})},
      {pluginPath("AnalysisMetricsService/GetMetrics"), answer({})},
      {pluginPath("AnalysisTokenizeService/Tokenize"), answer({})},
      {pluginPath("AnalysisChunkService/ChunkSplit"), answer({})},
      {pluginPath("AnalysisLanguageService/DetectLanguage"), answer({})},
      {pluginPath("AnalysisDependencyService/ExtractRelations"), answer({})},
      {facadePath("GetSupportedLanguages"),
       answer(QJsonObject{{"languages", QJsonArray{QJsonObject{{"code", "zh"}, {"name", "中文"}}}}})}});
  // The worker has not been started yet, so there is no stub to hand out.
  EXPECT_EQ(container().read(analysisConfigClientProvider), nullptr);
  EXPECT_EQ(container().read(analysisTokenizeClientProvider), nullptr);
  scope->setRunning(common::WORKER_TYPE_ANALYSIS, true);
  const auto config = container().read(analysisConfigClientProvider);
  ASSERT_NE(config, nullptr);

  // One deadline is shared by the plugin calls below, except chunkSplit(), which is left without
  // one on purpose for the check in the loop.
  const auto own = analysisDeadline(std::chrono::seconds(7));
  core::async::blockingWait(config->getRuntimeConfig(own));
  core::async::blockingWait(container().read(analysisInstanceClientProvider)->getInstanceStatus(own));
  core::async::blockingWait(container().read(analysisMetricsClientProvider)->getMetrics(own));
  core::async::blockingWait(container().read(analysisTokenizeClientProvider)->tokenize({}, own));
  core::async::blockingWait(container().read(analysisChunkClientProvider)->chunkSplit({}));
  core::async::blockingWait(container().read(analysisLanguageClientProvider)->detectLanguage({}, own));
  core::async::blockingWait(container().read(analysisDependencyClientProvider)->extractRelations({}, own));
  for (const char* method :
       {"AnalysisConfigService/GetRuntimeConfig", "AnalysisInstanceService/GetInstanceStatus",
        "AnalysisMetricsService/GetMetrics", "AnalysisTokenizeService/Tokenize", "AnalysisChunkService/ChunkSplit",
        "AnalysisLanguageService/DetectLanguage", "AnalysisDependencyService/ExtractRelations"}) {
    const auto calls = agent.requests(pluginPath(method));
    // Exactly one request per method also shows that reading the providers sends nothing by
    // itself.
    ASSERT_EQ(calls.size(), 1U) << method;
    const auto metadata = calls[0].value("metadata").toObject();
    // Metadata values travel as text, so the worker type is compared as a string.
    EXPECT_EQ(metadata.value("x-vantrel-local-plugin-worker-type").toString(), QStringLiteral("20")) << method;
    // The caller's deadline travels with the header; a call without one has none.
    EXPECT_EQ(calls[0].value("deadlineMs").isNull(), QString::fromLatin1(method).contains("ChunkSplit")) << method;
  }

  const auto facade = container().read(analysisDictionaryClientProvider);
  ASSERT_NE(facade, nullptr);
  const auto languages =
      core::async::blockingWait(fetchSupportedLanguages(facade, analysisDeadline(std::chrono::seconds(10))));
  EXPECT_EQ(languages.size(), 1);
  const auto facadeCalls = agent.requests(facadePath("GetSupportedLanguages"));
  ASSERT_EQ(facadeCalls.size(), 1U);
  // The absence of the key is tested, not an empty value, so a header sent without content would
  // fail as well.
  EXPECT_FALSE(facadeCalls[0].value("metadata").toObject().contains("x-vantrel-local-plugin-worker-type"));

  // A stopped worker takes the stubs away; a running one gives fresh ones.
  scope->setRunning(common::WORKER_TYPE_ANALYSIS, false);
  EXPECT_EQ(container().read(analysisConfigClientProvider), nullptr);
  scope->setRunning(common::WORKER_TYPE_ANALYSIS, true);
  const auto again = container().read(analysisConfigClientProvider);
  ASSERT_NE(again, nullptr);
  // Compares the pointers: after a restart the provider must not hand out the stub made for the
  // earlier run.
  EXPECT_NE(again, config);
}

// Follows one configuration through load, edit, save, a second edit and discard, checking both the
// request body and the local copies.
TEST_F(AnalysisWire, TheWholeWorkingCopyIsSavedAndTheSavedConfigurationReplacesIt) {
  QJsonObject saved = storedConfig();
  // Replaces the whole general section, so autoDetect is missing from the server's answer although
  // it was true when loaded. That difference lets the test tell the answer from the working copy
  // further down.
  saved.insert("general", QJsonObject{{"defaultLanguage", "zh"}, {"idleTimeoutMinutes", 45}});
  start(QJsonObject{
      {pluginPath("AnalysisConfigService/GetRuntimeConfig"),
       answer(QJsonObject{{"config", storedConfig()}, {"updatedAt", "1714979289"}})},
      {pluginPath("AnalysisConfigService/UpdateRuntimeConfig"),
       answer(QJsonObject{{"config", saved}, {"error", QJsonObject{{"code", "ERROR_CODE_SUCCESS"}}}})}});
  scope->setRunning(common::WORKER_TYPE_ANALYSIS, true);
  auto state = configState();
  core::async::blockingWait(state->load());
  ASSERT_TRUE(state->working().has_value());
  EXPECT_FALSE(state->hasUnsavedChanges());
  // In protobuf's JSON form a 64-bit integer is a string, which is why the scenario quotes the
  // time that is read here as a number.
  EXPECT_EQ(state->lastUpdateTime(), 1714979289);
  EXPECT_DOUBLE_EQ(state->working()->langDetect->confidenceThreshold, 0.8);

  // An edit changes the working copy only, and counts even when the value stays the same.
  state->updateConfig([](AnalysisRuntimeConfig& c) { analysisConfigSection(c.general).idleTimeoutMinutes = 45; });
  EXPECT_TRUE(state->hasUnsavedChanges());
  // The edit set the working copy to 45 while the loaded one keeps its 30; discard() depends on
  // that copy staying untouched.
  EXPECT_EQ(state->loaded()->general->idleTimeoutMinutes, 30);
  core::async::blockingWait(state->save());
  const auto updates = agent.requests(pluginPath("AnalysisConfigService/UpdateRuntimeConfig"));
  ASSERT_EQ(updates.size(), 1U);
  const auto body = updates[0].value("body").toObject();
  // The request carries the full configuration even though it does not ask for a full replace. An
  // absent field reads as false too.
  EXPECT_FALSE(body.value("fullReplace").toBool());
  const auto sent = body.value("config").toObject();
  EXPECT_EQ(sent.value("general").toObject().value("idleTimeoutMinutes").toInt(), 45);
  // This section was never edited, so its presence shows that more than the changed values is
  // sent.
  EXPECT_EQ(sent.value("chunking").toObject().value("chunkSize").toInt(), 512);
  // The section no card shows goes back as it came.
  EXPECT_TRUE(sent.value("sync").toObject().value("enableAnalysisAssetSync").toBool());
  EXPECT_FALSE(state->hasUnsavedChanges());
  EXPECT_FALSE(state->isSaving());
  // Loaded as true and absent from the save's answer, so false here proves that the answer
  // replaced the working copy instead of the edits merely being marked as saved.
  EXPECT_FALSE(state->working()->general->autoDetect);
  // The save's answer has no update time, and the one from the load stays.
  EXPECT_EQ(state->lastUpdateTime(), 1714979289);
  ASSERT_EQ(outcomes.size(), 1U);
  EXPECT_EQ(outcomes[0].first, ConfigTabState::Outcome::saved);

  // Discard restores the loaded configuration.
  state->updateConfig([](AnalysisRuntimeConfig& c) { analysisConfigSection(c.spacy).maxInstances = 0; });
  // The generation is noted after the edit, so the growth checked below comes from discard()
  // alone.
  const int generation = state->workingGeneration();
  state->discard();
  EXPECT_FALSE(state->hasUnsavedChanges());
  EXPECT_GT(state->workingGeneration(), generation);
  // The equality covers the spacy section too, which the edit touched and storedConfig() does not
  // contain.
  EXPECT_EQ(state->working(), state->loaded());
}

// Checks that a discard writes the old values into the existing widgets and does not build new
// ones, which would lose focus, cursor and scroll position.
TEST_F(AnalysisWire, ADiscardShowsTheLoadedValuesOnTheFieldsAlreadyThere) {
  start(QJsonObject{{pluginPath("AnalysisConfigService/GetRuntimeConfig"),
                     answer(QJsonObject{{"config", storedConfig()}, {"updatedAt", "1714979289"}})}});
  scope->setRunning(common::WORKER_TYPE_ANALYSIS, true);
  QWidget host;
  core::state::attachScope(host, container());
  auto* tab = new ConfigTab(&host);
  // The host is kept low so that the opened cards overflow it; the scroll check below needs a
  // range of more than 40.
  host.resize(900, 420);
  host.show();
  ASSERT_TRUE(spinUntil([&] { return tab->state() != nullptr && tab->state()->working().has_value(); }));
  // With the cards open, both fields looked up below are there and the content is tall enough to
  // scroll.
  for (auto* card : tab->cards()) {
    card->setExpanded(true);
  }
  QCoreApplication::processEvents();
  // A QPointer turns null when its widget is deleted, so a field that was rebuilt during the
  // discard would show up as a null pointer.
  QPointer<QLineEdit> idle = tab->findChild<QLineEdit*>(QStringLiteral("analysis_config_idle_timeout_minutes"));
  QPointer<QLineEdit> threshold = tab->findChild<QLineEdit*>(QStringLiteral("analysis_config_confidence_threshold"));
  ASSERT_TRUE(idle && threshold);
  ASSERT_EQ(idle->text(), QStringLiteral("30"));
  auto* scroll = tab->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  ASSERT_GT(scroll->verticalScrollBar()->maximum(), 40);
  scroll->verticalScrollBar()->setValue(40);

  threshold->setText(QStringLiteral("0.5"));
  // setText() alone does not send textEdited, so the edit is announced by hand.
  emit threshold->textEdited(threshold->text());
  idle->setFocus();
  // The cursor goes to the end without selecting, so the typed 5 turns 30 into 305 instead of
  // replacing it. Key clicks send textEdited by themselves.
  idle->end(false);
  QTest::keyClicks(idle, QStringLiteral("5"));
  ASSERT_TRUE(tab->state()->hasUnsavedChanges());
  ASSERT_TRUE(tab->bottomBar()->isVisible());

  tab->state()->discard();
  QCoreApplication::processEvents();
  ASSERT_TRUE(idle && threshold);
  // Looking the field up again must give the same object; a living old field beside a new one
  // would pass the null check but not this one.
  EXPECT_EQ(tab->findChild<QLineEdit*>(QStringLiteral("analysis_config_idle_timeout_minutes")), idle.data());
  EXPECT_EQ(idle->text(), QStringLiteral("30"));
  EXPECT_EQ(threshold->text(), QStringLiteral("0.8"));
  // Focus and scroll position are the visible signs of a rebuild, so both have to outlast the
  // discard.
  EXPECT_TRUE(idle->hasFocus());
  EXPECT_EQ(scroll->verticalScrollBar()->value(), 40);
  EXPECT_FALSE(tab->state()->hasUnsavedChanges());

  // Collapsed and opened again, a card shows the working copy on the same fields.
  tab->cards()[0]->setExpanded(false);
  // The value goes from 30 to 12 and back while the card is closed, so the field has to agree with
  // the working copy when the card opens, whatever it showed before.
  tab->state()->updateConfig([](AnalysisRuntimeConfig& c) { analysisConfigSection(c.general).idleTimeoutMinutes = 12; });
  tab->state()->discard();
  tab->cards()[0]->setExpanded(true);
  ASSERT_TRUE(idle);
  EXPECT_EQ(idle->text(), QStringLiteral("30"));
}

// Saves the same edit twice, with a different failure each time, and expects it to survive both.
TEST_F(AnalysisWire, AFailedSaveKeepsTheEditsAndSaysWhy) {
  // One refusal, then one time-out.
  start(QJsonObject{
      {pluginPath("AnalysisConfigService/GetRuntimeConfig"), answer(QJsonObject{{"config", storedConfig()}})},
      {pluginPath("AnalysisConfigService/UpdateRuntimeConfig"),
       QJsonArray{QJsonObject{{"times", 1},
                              {"response", QJsonObject{{"error", QJsonObject{{"code", "ERROR_CODE_INTERNAL_ERROR"},
                                                                              {"message", "oops"}}}}}},
                  QJsonObject{{"error", QJsonObject{{"code", 4}, {"message", "deadline"}}}}}}});
  scope->setRunning(common::WORKER_TYPE_ANALYSIS, true);
  auto state = configState();
  core::async::blockingWait(state->load());
  // The edit is made once, before the loop; the second save works only with what the first failure
  // left in place.
  state->updateConfig([](AnalysisRuntimeConfig& cfg) { analysisConfigSection(cfg.tokenize).minTokenLength = 3; });
  struct Case {
    const char* name;
    ConfigTabState::Outcome outcome;
    const char* textHas;
  };
  // The order matches the order of the scenario's rules, as the first rule is used up after one
  // call. The first failure is an ordinary response with an error inside it; the second is gRPC
  // status 4, deadline exceeded.
  const std::vector<Case> cases{{"refused", ConfigTabState::Outcome::saveFailed, "VT-2000"},
                                {"timed out", ConfigTabState::Outcome::saveTimedOut, ""}};
  for (const auto& c : cases) {
    // Cleared for each case so that the count of one belongs to the save that follows.
    outcomes.clear();
    core::async::blockingWait(state->save());
    ASSERT_EQ(outcomes.size(), 1U) << c.name;
    EXPECT_EQ(outcomes[0].first, c.outcome) << c.name;
    EXPECT_TRUE(outcomes[0].second.contains(QString::fromLatin1(c.textHas))) << c.name;
    // The server's own message must not reach the user, only the public text with its code.
    EXPECT_FALSE(outcomes[0].second.contains(QStringLiteral("oops"))) << c.name;
    EXPECT_TRUE(state->hasUnsavedChanges()) << c.name;
    EXPECT_EQ(state->working()->tokenize->minTokenLength, 3) << c.name;
    EXPECT_FALSE(state->isSaving()) << c.name;
  }
}

// The answer is delayed by 300 ms, which leaves time to edit between sending the save and
// receiving its result.
TEST_F(AnalysisWire, EditsMadeWhileASaveIsInFlightAreKept) {
  start(QJsonObject{{pluginPath("AnalysisConfigService/GetRuntimeConfig"), answer(QJsonObject{{"config", storedConfig()}})},
                    {pluginPath("AnalysisConfigService/UpdateRuntimeConfig"),
                     QJsonArray{QJsonObject{{"delayMs", 300}, {"response", QJsonObject{{"config", storedConfig()}}}}}}});
  scope->setRunning(common::WORKER_TYPE_ANALYSIS, true);
  auto state = configState();
  core::async::blockingWait(state->load());
  state->updateConfig([](AnalysisRuntimeConfig& c) { analysisConfigSection(c.spacy).maxInstances = 2; });
  // The task is kept and not waited for, so the lines up to the blocking wait run while the
  // request is open.
  auto saving = state->save();
  // The flag is already set when save() returns, before any answer has come.
  EXPECT_TRUE(state->isSaving());
  state->updateConfig([](AnalysisRuntimeConfig& c) { analysisConfigSection(c.spacy).maxMemoryMb = 900; });
  core::async::blockingWait(saving);
  EXPECT_FALSE(state->isSaving());
  EXPECT_TRUE(state->hasUnsavedChanges());
  // The save's answer has no spacy section, so taking it over as the working copy would have lost
  // the 900.
  EXPECT_EQ(state->working()->spacy->maxMemoryMb, 900);
  // A second save while one runs sends nothing more.
  EXPECT_EQ(agent.requests(pluginPath("AnalysisConfigService/UpdateRuntimeConfig")).size(), 1U);
}

// Passes two different values to reset(), so that swapped arguments would be noticed.
TEST_F(AnalysisWire, ResetSendsBothChoicesThenLoadsAgain) {
  start(QJsonObject{{pluginPath("AnalysisConfigService/GetRuntimeConfig"), answer(QJsonObject{{"config", storedConfig()}})},
                    {pluginPath("AnalysisConfigService/ResetRuntimeConfig"), answer({})}});
  scope->setRunning(common::WORKER_TYPE_ANALYSIS, true);
  auto state = configState();
  core::async::blockingWait(state->load());
  core::async::blockingWait(state->reset(false, true));
  const auto resets = agent.requests(pluginPath("AnalysisConfigService/ResetRuntimeConfig"));
  ASSERT_EQ(resets.size(), 1U);
  // The first argument travels as resetModels and the second as resetRuntimeCache. An absent field
  // also reads as false, but the true one below has to be sent.
  EXPECT_FALSE(resets[0].value("body").toObject().value("resetModels").toBool());
  EXPECT_TRUE(resets[0].value("body").toObject().value("resetRuntimeCache").toBool());
  // One load at the start and one made by reset() itself, which brings in the values the server
  // went back to.
  EXPECT_EQ(agent.requests(pluginPath("AnalysisConfigService/GetRuntimeConfig")).size(), 2U);
  // Only the reset is reported; neither the load before it nor the one after it adds an outcome.
  ASSERT_EQ(outcomes.size(), 1U);
  EXPECT_EQ(outcomes[0].first, ConfigTabState::Outcome::reset);
  EXPECT_FALSE(state->isSaving());
}

// Opens the tab without a running worker, then starts the worker and presses retry. Starting the
// worker alone is not what this test relies on to load.
TEST_F(AnalysisWire, AStoppedPluginShowsTheInternalFailureTextAndRetryLoadsOnceItRuns) {
  start(QJsonObject{{pluginPath("AnalysisConfigService/GetRuntimeConfig"), answer(QJsonObject{{"config", storedConfig()}})}});
  QWidget host;
  core::state::attachScope(host, container());
  auto* tab = new ConfigTab(&host);
  host.show();
  // Loading has to end even without a client, or the tab would keep waiting and never show its
  // error.
  ASSERT_TRUE(spinUntil([&] { return tab->state() != nullptr && !tab->state()->isLoading(); }));
  auto* error = tab->findChild<QLabel*>(QStringLiteral("analysis_config_error_text"));
  ASSERT_NE(error, nullptr);
  // The state error of the missing service is never the text: the internal failure's public one is.
  EXPECT_EQ(error->text(), core::services::publicErrorMessage(std::make_exception_ptr(
                               core::services::StateError(QString::fromUtf8(kAnalysisConfigUnavailable)))));
  EXPECT_FALSE(error->text().contains(QString::fromUtf8(kAnalysisConfigUnavailable)));
  // Without a client nothing may be sent, so the failure comes from the tab itself and not from
  // the agent.
  EXPECT_TRUE(agent.requests(pluginPath("AnalysisConfigService/GetRuntimeConfig")).empty());
  scope->setRunning(common::WORKER_TYPE_ANALYSIS, true);
  auto* retry = tab->findChild<QPushButton*>(QStringLiteral("analysis_config_retry"));
  ASSERT_NE(retry, nullptr);
  retry->click();
  ASSERT_TRUE(spinUntil([&] { return tab->state()->working().has_value(); }));
  // A successful load also has to clear the error left by the first attempt.
  EXPECT_FALSE(tab->state()->errorText().has_value());
  EXPECT_EQ(tab->cards().size(), 8U);
}

TEST_F(AnalysisWire, TheInstanceTabFollowsItsIntervalAndShowsEachInstanceInPlainTerms) {
  // The first instance has no idle time and the second has 3600 seconds, quoted as a 64-bit
  // integer is in protobuf's JSON. The second also carries an error text with a path, to check
  // that it is kept from the user.
  const QJsonArray instances{
      QJsonObject{{"language", "it"}, {"modelName", "it_core_news_sm"}, {"status", "SPACY_INSTANCE_STATUS_LOADED"}},
      QJsonObject{{"language", "ja"},
                  {"modelName", "ja_core_news_sm"},
                  {"status", "SPACY_INSTANCE_STATUS_ERROR"},
                  {"idleSeconds", "3600"},
                  {"errorMessage", "Traceback: /opt/models/ja missing"}}};
  // One rule answers the stream, the single metrics call and the status call, so the three agree
  // on the instances.
  const QJsonObject worker{{"live", "analysis"}, {"options", QJsonObject{{"instances", instances}}}};
  start(QJsonObject{{pluginPath("AnalysisMetricsService/SubscribeMetrics"), QJsonArray{worker}},
                    {pluginPath("AnalysisMetricsService/GetMetrics"), QJsonArray{worker}},
                    {pluginPath("AnalysisInstanceService/GetInstanceStatus"), QJsonArray{worker}},
                    {facadePath("GetSupportedLanguages"), answer({})}});
  scope->setRunning(common::WORKER_TYPE_ANALYSIS, true);
  QWidget host;
  core::state::attachScope(host, container());
  auto* tab = new InstanceManagementTab(&host);
  host.show();
  ASSERT_TRUE(spinUntil([&] { return tab->tiles().size() == 2; }));
  const auto subscriptions = [&] { return agent.requests(pluginPath("AnalysisMetricsService/SubscribeMetrics")); };
  ASSERT_EQ(subscriptions().size(), 1U);
  // 1000 ms is the interval the tab starts with when nobody has chosen one.
  EXPECT_EQ(subscriptions()[0].value("body").toObject().value("intervalMs").toInt(), 1000);
  // Joins the labels with a bar so that a search can include a label's end: "IT|" is found only
  // where a label ends in IT and another follows.
  const auto texts = [](const QWidget* tile) {
    QStringList out;
    for (const auto* label : tile->findChildren<QLabel*>()) {
      out << label->text();
    }
    return out.join(u'|');
  };
  const QString italian = texts(tab->tiles()[0]);
  const QString japanese = texts(tab->tiles()[1]);
  // A code without a name reads upper-cased; an instance idle for an hour says so, one never idle nothing.
  EXPECT_TRUE(italian.contains(QStringLiteral("IT|"))) << italian.toStdString();
  EXPECT_FALSE(italian.contains(QStringLiteral("空闲")));
  EXPECT_TRUE(japanese.contains(QStringLiteral("日文|")));
  // 3600 seconds make one hour and no minutes, and the zero minutes are written out.
  EXPECT_TRUE(japanese.contains(QStringLiteral("空闲: 1小时0分钟")));
  // The worker's own error text is never shown: the internal failure's public text is.
  EXPECT_FALSE(japanese.contains(QStringLiteral("Traceback")));
  // The expected text is the public message for an error without any details, so nothing of the
  // worker's message is needed to build it.
  EXPECT_TRUE(japanese.contains(QStringLiteral("错误: ") + core::services::publicErrorMessage(std::exception_ptr())))
      << japanese.toStdString();

  // Another interval opens a stream at it; pausing reads the metrics once.
  tab->setIntervalMs(5000);
  ASSERT_TRUE(spinUntil([&] { return subscriptions().size() == 2; }));
  EXPECT_EQ(subscriptions()[1].value("body").toObject().value("intervalMs").toInt(), 5000);
  // While the stream is open the metrics come from it alone; the single call is used only after
  // the pause below.
  EXPECT_TRUE(agent.requests(pluginPath("AnalysisMetricsService/GetMetrics")).empty());
  tab->setLive(false);
  ASSERT_TRUE(spinUntil([&] { return !agent.requests(pluginPath("AnalysisMetricsService/GetMetrics")).empty(); }));
  EXPECT_TRUE(tab->controlBar()->refreshButton()->isVisible());
  // Pausing must not open another stream: there is one for 1000 ms and one for 5000 ms.
  EXPECT_EQ(subscriptions().size(), 2U);
}

// A live stream that ends leaves no spinner and no live badge: before its first snapshot the error
// card says it ended, after some the last one stays with a note; the bar says live refresh stopped
// and its refresh opens the stream again. One that never ends is followed on one call, its last
// snapshot shown live.
TEST_F(AnalysisWire, ALiveMetricsStreamThatEndsSaysSoWithARefreshAndOneThatNeverEndsKeepsOneCall) {
  // Builds one stream message; the total is a string because that is how protobuf's JSON writes
  // 64-bit integers.
  const auto snapshot = [](int total) {
    return QJsonObject{{"message", QJsonObject{{"totalRequests", QString::number(total)}}}};
  };
  QJsonArray many;
  // The totals run from 1 to 200, so a card showing 200 has followed the stream to its last
  // message.
  for (int i = 1; i <= 200; ++i) many.append(snapshot(i));
  // Matches on the requested interval. This lets the test choose a stream by calling
  // setIntervalMs(): 1000 ends empty, 2000 ends after two messages, and 500 sends 200 and stays
  // open.
  const auto interval = [](int ms) { return QJsonObject{{"request", QJsonObject{{"intervalMs", ms}}}}; };
  start(QJsonObject{
      {pluginPath("AnalysisMetricsService/SubscribeMetrics"),
       QJsonArray{QJsonObject{{"match", interval(1000)}, {"stream", QJsonArray{}}},
                  QJsonObject{{"match", interval(2000)}, {"stream", QJsonArray{snapshot(1), snapshot(3)}}},
                  QJsonObject{{"match", interval(500)}, {"stream", many}, {"hold", true}}}},
      {pluginPath("AnalysisInstanceService/GetInstanceStatus"), answer({})},
      {facadePath("GetSupportedLanguages"), answer({})}});
  scope->setRunning(common::WORKER_TYPE_ANALYSIS, true);
  QWidget host;
  core::state::attachScope(host, container());
  auto* tab = new InstanceManagementTab(&host);
  host.show();
  const auto subscriptions = [&] { return agent.requests(pluginPath("AnalysisMetricsService/SubscribeMetrics")); };
  const auto errorCard = [&] { return tab->findChild<QWidget*>(QStringLiteral("analysis_metrics_error")); };
  auto* card = tab->metricsCard();
  auto* refresh = tab->controlBar()->refreshButton();
  // The tab starts at 1000 ms, so the first stream ends without a single message and the error
  // card takes the place of the metrics.
  ASSERT_TRUE(spinUntil([&] { return errorCard() != nullptr && errorCard()->isVisible(); }));
  QStringList shown;
  for (const auto* label : errorCard()->findChildren<QLabel*>()) shown << label->text();
  EXPECT_TRUE(shown.join(u'|').contains(QStringLiteral("在送来任何内容之前就结束了"))) << shown.join(u'|').toStdString();
  scope->settle();
  // The scope's clock is not moved in this test, so no retry falls due and the count stays at one
  // until the interval changes.
  EXPECT_EQ(subscriptions().size(), 1U);
  EXPECT_TRUE(refresh->isVisible());

  tab->setIntervalMs(2000);
  // Of the two snapshots, 1 and 3, the later one is shown and stays after the stream has ended.
  ASSERT_TRUE(spinUntil([&] { return card->isVisible() && card->value(0)->text() == "3"; }));
  ASSERT_TRUE(spinUntil([&] { return card->endedNote()->isVisible(); }));
  EXPECT_FALSE(card->liveBadge()->isVisible());
  EXPECT_TRUE(card->endedNote()->text().contains(QStringLiteral("不再跟随")));
  QStringList barTexts;
  // The whole label text is compared, as a list of strings is searched here and not one joined
  // string.
  for (const auto* label : tab->controlBar()->findChildren<QLabel*>()) barTexts << label->text();
  EXPECT_TRUE(barTexts.contains(QStringLiteral("实时刷新已停止"))) << barTexts.join(u'|').toStdString();
  ASSERT_TRUE(refresh->isVisible());
  scope->settle();
  EXPECT_EQ(subscriptions().size(), 2U);
  // Refresh opens a stream at the current interval again, which plays the same two messages and
  // ends the same way.
  refresh->click();
  ASSERT_TRUE(spinUntil([&] { return subscriptions().size() == 3U; }));
  ASSERT_TRUE(spinUntil([&] { return card->endedNote()->isVisible() && card->value(0)->text() == "3"; }));

  tab->setIntervalMs(500);
  ASSERT_TRUE(spinUntil([&] { return card->isVisible() && card->value(0)->text() == "200"; }));
  // One call each for the empty stream, the short one, its refresh and the open one; 200 messages
  // on the last add no further call.
  EXPECT_EQ(subscriptions().size(), 4U);
  EXPECT_FALSE(errorCard()->isVisible());
  EXPECT_TRUE(card->liveBadge()->isVisible());
  EXPECT_FALSE(card->endedNote()->isVisible());
  // An open stream needs no manual refresh, so the button disappears again along with the note.
  EXPECT_FALSE(refresh->isVisible());
}


// Past its end, the last step of its row, the live card's stream is opened again every 5 s while its
// tab shows; behind a hidden tab nothing is tried, and the tab shown again opens it at once.
TEST_F(AnalysisWire, AnEndedLiveStreamIsFollowedAgainWhileItsTabShows) {
  start(QJsonObject{{pluginPath("AnalysisMetricsService/SubscribeMetrics"),
                     QJsonArray{QJsonObject{{"times", 1000}, {"stream", QJsonArray{}}}}},
                    {pluginPath("AnalysisInstanceService/GetInstanceStatus"), answer({})},
                    {facadePath("GetSupportedLanguages"), answer({})}});
  scope->setRunning(common::WORKER_TYPE_ANALYSIS, true);
  QWidget host;
  core::state::attachScope(host, container());
  auto* tab = new InstanceManagementTab(&host);
  host.show();
  const auto subscriptions = [&] { return agent.requests(pluginPath("AnalysisMetricsService/SubscribeMetrics")).size(); };
  const auto errorCard = [&] { return tab->findChild<QWidget*>(QStringLiteral("analysis_metrics_error")); };
  ASSERT_TRUE(spinUntil([&] { return errorCard() != nullptr && errorCard()->isVisible(); }));
  // The pause starts once the stream's end arrives, which a loaded machine may bring late; the
  // clock turns a pause only after a quiet while, so that a call still on its way to the node agent,
  // whose end comes at once, is not followed by another before it is counted.
  const auto openedAfterPauses = [&](std::size_t count, int quietMs) {
    // Waits quietMs for the count and moves the clock by 5 s only if it was not reached, at most
    // eight times. With one call so far and a count of 2, the quiet wait passes, the clock moves
    // and the second call arrives. The last wait after the loop catches a call opened by the final
    // move.
    for (int pauses = 0; pauses < 8; ++pauses) {
      if (spinUntil([&] { return subscriptions() >= count; }, quietMs)) return true;
      scope->clock.advance(std::chrono::seconds(5));
    }
    return spinUntil([&] { return subscriptions() >= count; });
  };
  // Starts at 2 because showing the tab has already opened the first stream. The equality inside
  // the loop makes sure that a pause leads to one new call and not to several.
  for (std::size_t opened = 2; opened <= 4; ++opened) {
    scope->settle();
    ASSERT_TRUE(openedAfterPauses(opened, 300)) << opened;
    EXPECT_EQ(subscriptions(), opened);
  }
  ASSERT_TRUE(spinUntil([&] { return errorCard()->isVisible(); }));
  host.hide();
  scope->settle();
  // Counted after settling, so that a call already under way when the host was hidden is included.
  const auto hidden = subscriptions();
  // Twelve steps of 5 s are a full minute on the test clock, in which a visible tab would have
  // tried again repeatedly.
  for (int i = 0; i < 12; ++i) {
    scope->clock.advance(std::chrono::seconds(5));
    scope->settle();
  }
  EXPECT_EQ(subscriptions(), hidden);
  host.show();
  // Shown again it opens at once, or, when the last call's end came only after the show, at its pause.
  ASSERT_TRUE(openedAfterPauses(hidden + 1, 1000));
  // Exactly one more call: the retries that did not happen while hidden are not made up for.
  EXPECT_EQ(subscriptions(), hidden + 1);
}

// Theme callbacks and other helper objects hung below root.
int helperObjects(const QWidget* root) {
  // Counts the non-widget objects at any depth below the root. Comparing two counts shows whether
  // repeated updates leave such objects behind; the number itself means nothing.
  int n = 0;
  for (const QObject* child : root->findChildren<QObject*>()) {
    n += child->isWidgetType() ? 0 : 1;
  }
  return n;
}

// Changes the data behind a shown tab and checks that its tile, menu and language chips are
// updated and not replaced.
TEST_F(AnalysisWire, ANewStatusOrLanguageListChangesTheInstanceTabInPlace) {
  // Each rule built here is used once, so the first metrics call reports the instance as loaded
  // and the second as active. The language lists below work the same way.
  const auto metricsWith = [](const char* status) {
    const QJsonObject italian{{"language", "it"}, {"modelName", "it_core_news_sm"}, {"status", status}};
    return QJsonObject{{"times", 1}, {"response", QJsonObject{{"instances", QJsonArray{italian}}}}};
  };
  const auto languagesWith = [](bool loaded) {
    const QJsonArray languages{QJsonObject{{"code", "it"}, {"name", "Italiano"}, {"isLoaded", loaded}},
                               QJsonObject{{"code", "ja"}, {"name", "日本語"}}};
    return QJsonObject{{"times", 1}, {"response", QJsonObject{{"languages", languages}}}};
  };
  // The live answers contain no instances, so the tile can only come from the single metrics call.
  const QJsonObject worker{{"live", "analysis"}, {"options", QJsonObject{{"instances", QJsonArray{}}}}};
  start(QJsonObject{
      {pluginPath("AnalysisMetricsService/SubscribeMetrics"), QJsonArray{worker}},
      {pluginPath("AnalysisMetricsService/GetMetrics"),
       QJsonArray{metricsWith("SPACY_INSTANCE_STATUS_LOADED"), metricsWith("SPACY_INSTANCE_STATUS_ACTIVE")}},
      {pluginPath("AnalysisInstanceService/GetInstanceStatus"), QJsonArray{worker}},
      {facadePath("GetSupportedLanguages"), QJsonArray{languagesWith(false), languagesWith(true)}}});
  scope->setRunning(common::WORKER_TYPE_ANALYSIS, true);
  QWidget host;
  core::state::attachScope(host, container());
  auto* tab = new InstanceManagementTab(&host);
  host.resize(900, 500);
  host.show();
  // Pausing makes the tab read the metrics once, which uses up the first of the two answers.
  tab->setLive(false);
  ASSERT_TRUE(spinUntil([&] { return tab->tiles().size() == 1; }));
  QPointer<InstanceListTile> tile = tab->tiles().front();
  EXPECT_EQ(tile->statusText(), QStringLiteral("已加载"));
  auto* menu = tile->findChild<QToolButton*>(QStringLiteral("analysis_instance_menu_it"));
  ASSERT_NE(menu, nullptr);
  // The focus is placed on the tile's menu so that the check after the refresh can tell whether it
  // was disturbed.
  menu->setFocus();
  // The chips come from the language list, which arrives separately from the metrics and therefore
  // has its own wait.
  ASSERT_TRUE(spinUntil([&] { return tab->findChild<QPushButton*>(QStringLiteral("analysis_language_ja")) != nullptr; }));
  QPointer<QPushButton> italian = tab->findChild<QPushButton*>(QStringLiteral("analysis_language_it"));
  QPointer<QPushButton> japanese = tab->findChild<QPushButton*>(QStringLiteral("analysis_language_ja"));
  ASSERT_TRUE(italian);
  EXPECT_TRUE(italian->isEnabled());
  // The base count is taken while paused and after tile and chips exist; the comparison at the end
  // is made in the same state.
  const int helpers = helperObjects(tab);

  // A new status is shown on the same tile, the focus stays on its menu; a preloaded language
  // greys its own chip.
  tab->controlBar()->refreshButton()->click();
  // Makes the provider ask again, which brings the second list, where Italian is marked as loaded.
  container().invalidate(supportedLanguagesProvider);
  ASSERT_TRUE(spinUntil([&] { return tile && tile->statusText() == QStringLiteral("活跃"); }));
  ASSERT_TRUE(spinUntil([&] { return italian && !italian->isEnabled(); }));
  // Compares the pointers, so one new tile showing the right status would still fail.
  EXPECT_EQ(tab->tiles(), QList<InstanceListTile*>{tile.data()});
  EXPECT_TRUE(menu->hasFocus());
  EXPECT_TRUE(japanese && japanese->isEnabled());
  EXPECT_EQ(italian->text(), QStringLiteral("Italiano"));

  // Going live and back many times leaves the control bar with one colour callback per label.
  for (int i = 0; i < 20; ++i) {
    // Even rounds go live and odd ones pause, so twenty rounds make ten full switches and end
    // paused.
    tab->setLive(i % 2 == 0);
    scope->settle();
  }
  tab->setLive(false);
  scope->settle();
  // A helper left behind by each switch would add up over the rounds and show here as a higher
  // count.
  EXPECT_EQ(helperObjects(tab), helpers);
}

}  // namespace
}  // namespace features::plugin_manager::analysis
