// The plugins' config and instance tabs and the image embedding debug tab as a user meets them:
// what each asks the worker, what it shows, and what it keeps when a later answer fails. The
// worker is the fake node agent; the plugin's run state and runtime status come from the scope.

#include <gtest/gtest.h>

#include <QImage>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QCheckBox>
#include <QTemporaryDir>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "core/async/wait.h"
#include "core/connection/connected_fake_node_agent.h"
#include "core/connection/connection_providers.h"
#include "features/plugins/presentation/hardware_monitor_card.h"
#include "features/plugins/presentation/pages/settings/asr/asr_tabs.h"
#include "features/plugins/presentation/pages/settings/image_embedding/image_embedding_tabs.h"
#include "features/plugins/presentation/pages/settings/local_plugin_tabs/plugin_tab_parts.h"
#include "features/plugins/presentation/pages/settings/plugin_operation_providers.h"
#include "features/plugins/presentation/pages/settings/rerank/config_tab/rerank_config_tab.h"
#include "features/plugins/presentation/pages/settings/text_embedding/text_embedding_tabs.h"
#include "features/plugins/presentation/pages/settings/translation/config_tab/translation_config_tab.h"
#include "features/plugins/presentation/pages/settings/translation/debug_tab/translation_debug_tab.h"
#include "features/plugins/presentation/pages/settings/tts/config_tab/tts_config_tab.h"
#include "features/plugins/testing/plugin_settings_test_scope.h"

namespace features::plugin_manager {
namespace {

namespace common = vantrel::client::common;
using core::connection::testing::spinUntil;

// Script entries for the fake agent. A method's entries are used in array order: one with "times"
// 1 answers a single call and gives way to the next, one without "times" goes on answering. So
// cfgOnce followed by cfgUnavailable means that the first load succeeds and later ones fail.
QJsonObject cfgOnce(const QJsonObject& response) { return QJsonObject{{"times", 1}, {"response", response}}; }
QJsonObject cfgAlways(const QJsonObject& response) { return QJsonObject{{"response", response}}; }
// "worker gone" is a marker: tests search the shown error for it to prove that the worker's raw
// message does not reach the user.
QJsonObject cfgUnavailable() { return QJsonObject{{"error", QJsonObject{{"code", "UNAVAILABLE"}, {"message", "worker gone"}}}}; }

// Cuts the outer braces off the JSON, since the fake agent is handed bare members: {"a":1} becomes
// "a":1, and an empty object becomes an empty string. The compact format matters, because the
// indented one ends in a newline and the cut would then leave the closing brace.
QString configMethods(const QJsonObject& methods) {
  const QByteArray json = QJsonDocument(methods).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(json.mid(1, json.size() - 2));
}

// The texts of a widget's shown labels, in creation order (a view keeps parts it hides).
QStringList cfgLabelTexts(const QWidget* root) {
  QStringList texts;
  for (const auto* label : root->findChildren<QLabel*>()) {
    // isVisibleTo asks whether the label would show if root were shown, so the helper also works
    // on a tab that was never shown itself. A plain isVisible would drop all labels of such a tab.
    if (!label->text().isEmpty() && label->isVisibleTo(root)) {
      texts << label->text();
    }
  }
  return texts;
}

// Runs a tab inside a host widget whose scope is wired to a fake node agent. Tabs are created with
// host as parent, which owns them. Members are destroyed in reverse order, so host and its tabs go
// first, then the scope they read from, then the agent whose connector the scope holds as a raw
// pointer.
class PluginConfigTabs : public ::testing::Test {
 protected:
  // Call this first in a test, before a tab is made. The order inside is fixed: the agent must
  // exist before its connector can be overridden, the overrides must be complete before the scope
  // is built, and the scope must be attached before a tab looks for it through host.
  void start(const QJsonObject& methods, std::vector<core::state::Override> extra = {}) {
    node = std::make_unique<core::connection::testing::ConnectedFakeNodeAgent>(configMethods(methods));
    extra.push_back(core::connection::nodeAgentConnectorProvider.overrideWithValue(node->connector.get()));
    scope = std::make_unique<testing::PluginSettingsTestScope>(std::move(extra));
    core::state::attachScope(host, scope->container);
    host.resize(900, 700);
    host.show();
  }
  // Takes the full path, service and method, as the scripts do. It counts the requests the agent
  // has received, whether they were answered or failed.
  [[nodiscard]] std::size_t calls(const QString& method) const { return node->agent.requests(method).size(); }

  std::unique_ptr<core::connection::testing::ConnectedFakeNodeAgent> node;
  std::unique_ptr<testing::PluginSettingsTestScope> scope;
  QWidget host;
};

// Ends in a slash, so a method name can be appended directly to give the full path.
const QString kConfigAsr = QStringLiteral("/vantrel.client.plugins.asr.ASRService/");

TEST_F(PluginConfigTabs, SpeechRecognitionLanguagesShowTheirBadgesAndAFailedRefreshKeepsThem) {
  const QJsonArray languages{QJsonObject{{"languageCode", "zh-CN"}, {"displayName", "中文"}},
                             QJsonObject{{"languageCode", "en"}, {"displayName", "English"}}};
  // Three loads are scripted: two languages, then a failed call, then an answer with no languages
  // at all.
  start({{kConfigAsr + "GetSupportedLanguages",
          QJsonArray{cfgOnce({{"languages", languages}}), QJsonObject{{"times", 1}, {"error", QJsonObject{{"code", "UNAVAILABLE"}}}},
                     cfgAlways({})}}});
  auto* stopped = new ASRConfigTab(&host);
  scope->settle();
  // A stopped plugin is asked nothing and shows the empty text.
  EXPECT_EQ(calls(kConfigAsr + "GetSupportedLanguages"), 0U);
  EXPECT_TRUE(cfgLabelTexts(stopped).contains(QStringLiteral("plugin_manager.asr.no_language_info")));
  // Removed before the plugin runs, so that this tab can take no part in the counted loads below;
  // the one-time answers are meant for the second tab alone.
  delete stopped;

  // The plugin is running before the tab is made, and the tab then loads by itself: no click
  // precedes the wait for its languages.
  scope->setRunning(common::WORKER_TYPE_ASR, true);
  auto* tab = new ASRConfigTab(&host);
  ASSERT_TRUE(spinUntil([&] { return tab->languages().size() == 2; }));
  // The badge is the upper-case language part of the code: "zh-CN" gives "ZH" and "en" gives "EN".
  EXPECT_TRUE(cfgLabelTexts(tab).contains(QStringLiteral("ZH")));
  EXPECT_TRUE(cfgLabelTexts(tab).contains(QStringLiteral("EN")));
  auto* refresh = tab->findChild<QToolButton*>(QStringLiteral("asr_config_refresh"));
  // A failed call keeps what is shown; an answer without languages (its error unread) empties it.
  refresh->click();
  // Asked, and drawn again once the failure came back (the load shows only its spinner).
  ASSERT_TRUE(spinUntil([&] {
    return calls(kConfigAsr + "GetSupportedLanguages") == 2 && cfgLabelTexts(tab).contains(QStringLiteral("ZH"));
  }));
  EXPECT_EQ(tab->languages().size(), 2);
  refresh->click();
  // This load succeeds with an empty list, which replaces the held languages, unlike the failed
  // call before it.
  ASSERT_TRUE(spinUntil([&] { return tab->languages().isEmpty(); }));
  scope->settle();
  EXPECT_TRUE(cfgLabelTexts(tab).contains(QStringLiteral("plugin_manager.asr.no_language_info")));
}

TEST_F(PluginConfigTabs, SpeechRecognitionInstanceCountsModelsAndLanguagesAndKeepsThemThroughAFailure) {
  // The models call succeeds on each load, while the languages call succeeds once and then fails,
  // so the second load fails halfway.
  start({{kConfigAsr + "GetModels", QJsonArray{cfgAlways({{"models", QJsonArray{QJsonObject{{"supportedLanguageCount", 3}},
                                                                         QJsonObject{{"supportedLanguageCount", 1}}}}})}},
         {kConfigAsr + "GetSupportedLanguages",
          QJsonArray{cfgOnce({{"languages", QJsonArray{QJsonObject{{"languageCode", "zh"}}}}}), cfgUnavailable()}}});
  auto* tab = new ASRInstanceTab(&host);
  scope->settle();
  EXPECT_EQ(tab->error(), QStringLiteral("plugin_manager.plugin_disconnected"));
  EXPECT_TRUE(tab->body()->showsError());
  EXPECT_EQ(calls(kConfigAsr + "GetModels"), 0U);

  scope->setRunning(common::WORKER_TYPE_ASR, true);
  tab->findChild<QToolButton*>(QStringLiteral("asr_instance_refresh"))->click();
  // The wait includes the error, because the tab still holds the one from its stopped state; the
  // model count alone would not show that a good load clears it.
  ASSERT_TRUE(spinUntil([&] { return tab->models().size() == 2 && !tab->error(); }));
  EXPECT_FALSE(tab->body()->showsError());
  EXPECT_TRUE(cfgLabelTexts(tab).contains(QStringLiteral("plugin_manager.asr.model_count")));
  // The models come, the languages fail: the failure is held, the models held before stay shown.
  tab->findChild<QToolButton*>(QStringLiteral("asr_instance_refresh"))->click();
  ASSERT_TRUE(spinUntil([&] { return tab->error().has_value(); }));
  // Two model requests prove that the second refresh did go out and that the failure came from the
  // languages call.
  EXPECT_EQ(calls(kConfigAsr + "GetModels"), 2U);
  EXPECT_EQ(tab->models().size(), 2);
  // Holding an error and showing the error view are separate: the view took the body over only
  // while there were no models to show, as in the stopped state above.
  EXPECT_FALSE(tab->body()->showsError());
  EXPECT_FALSE(tab->error()->contains(QStringLiteral("worker gone")));
}

TEST_F(PluginConfigTabs, SpeechSynthesisConfigShowsAllThreeListsOrKeepsAllThreeWhenOneCallFails) {
  const QString tts = QStringLiteral("/vantrel.client.plugins.tts.TTSService/");
  const auto voice = [](const char* id, const char* name) { return QJsonObject{{"voiceId", id}, {"name", name}}; };
  // The second load brings two voices but no emotions. The differing voice count is what makes a
  // partly applied load visible: 2 would mean that the new voices were taken although a later call
  // failed.
  start({{tts + "GetVoices", QJsonArray{cfgOnce({{"voices", QJsonArray{voice("v1", "晓晓")}}}),
                                        cfgAlways({{"voices", QJsonArray{voice("v1", "晓晓"), voice("v2", "云希")}}})}},
         {tts + "GetSupportedEmotions",
          QJsonArray{cfgOnce({{"emotions", QJsonArray{QJsonObject{{"displayName", "开心"}}}}}), cfgUnavailable()}},
         {tts + "GetSupportedLanguages",
          QJsonArray{cfgAlways({{"languages", QJsonArray{QJsonObject{{"languageCode", "zh-CN"}, {"displayName", "中文"}}}}})}}});
  scope->setRunning(common::WORKER_TYPE_TTS, true);
  auto* tab = new TTSConfigTab(&host);
  ASSERT_TRUE(spinUntil([&] { return !tab->isLoading() && tab->voices().size() == 1; }));
  EXPECT_EQ(tab->emotions().size(), 1);
  EXPECT_EQ(tab->languages().size(), 1);
  const auto texts = cfgLabelTexts(tab);
  EXPECT_TRUE(texts.contains(QStringLiteral("可用音色 (1)")));
  EXPECT_TRUE(texts.contains(QStringLiteral("ID: v1")));
  EXPECT_TRUE(texts.contains(QStringLiteral("代码: zh-CN")));
  // The second voice list arrives, the emotions fail: nothing of the new load is shown.
  tab->findChild<QToolButton*>(QStringLiteral("tts_config_refresh"))->click();
  // The voice count is expected not to change, so it cannot signal the end of the load. The second
  // emotions request together with the cleared loading flag does.
  ASSERT_TRUE(spinUntil([&] { return calls(tts + "GetSupportedEmotions") == 2 && !tab->isLoading(); }));
  scope->settle();
  EXPECT_EQ(tab->voices().size(), 1);
  // A single languages request, from the first load, shows that the calls run one after another
  // and that the emotions failure ends the load before the languages are asked for.
  EXPECT_EQ(calls(tts + "GetSupportedLanguages"), 1U);  // never reached
  EXPECT_TRUE(cfgLabelTexts(tab).contains(QStringLiteral("可用音色 (1)")));
}

TEST_F(PluginConfigTabs, SpeechSynthesisConfigFillsFromTheDemoAnswers) {
  // The path is a macro set by the build. The fragment's "methods" object is used as the script,
  // so the three counts below must change together with the lists in that file.
  QFile fragment(QStringLiteral(SPEECH_PLUGINS_DEMO_FRAGMENT));
  ASSERT_TRUE(fragment.open(QIODevice::ReadOnly));
  start(QJsonDocument::fromJson(fragment.readAll()).object().value(QStringLiteral("methods")).toObject());
  scope->setRunning(common::WORKER_TYPE_TTS, true);
  auto* tab = new TTSConfigTab(&host);
  ASSERT_TRUE(spinUntil([&] { return !tab->isLoading() && !tab->voices().isEmpty(); }));
  EXPECT_EQ(tab->voices().size(), 3);
  EXPECT_EQ(tab->emotions().size(), 4);
  EXPECT_EQ(tab->languages().size(), 3);
}

TEST_F(PluginConfigTabs, TranslationLanguagesFilterAsTypedKeepTheirFullCountAndSurviveAFailedRefresh) {
  const QString service = QStringLiteral("/vantrel.client.plugins.translation.TranslationService/");
  const auto language = [](const char* code, const char* name) { return QJsonObject{{"languageCode", code}, {"name", name}}; };
  // The third answer holds another single language, so the last refresh can be told apart from
  // both the first list and the one kept through the failure.
  start({{service + "GetSupportedLanguages",
          QJsonArray{cfgOnce({{"languages", QJsonArray{language("zh", "Chinese"), language("en", "English"), language("fr", "French")}}}),
                     QJsonObject{{"times", 1}, {"error", QJsonObject{{"code", "UNAVAILABLE"}}}},
                     cfgAlways({{"languages", QJsonArray{language("ja", "Japanese")}}})}}});
  scope->setRunning(common::WORKER_TYPE_TRANSLATION, true);
  auto* tab = new TranslationConfigTab(&host);
  ASSERT_TRUE(spinUntil([&] { return tab->languages().size() == 3; }));
  tab->setSearch(QStringLiteral("EN"));
  // "EN" finds English by its code and French by its name.
  EXPECT_EQ(tab->shownCount(), 2);
  // The heading counts the languages held, not the rows left by the search: 3 here while 2 are
  // shown.
  EXPECT_TRUE(cfgLabelTexts(tab).contains(QStringLiteral("支持的语言 (3)")));
  tab->setSearch(QString());
  // A failed load keeps the list; the refresh button loads again.
  core::async::blockingWait(tab->loadConfig());
  // The awaited load has ended by now, so the count and the kept list can be checked without
  // spinning. The button click below hands back no task and has to be waited for.
  EXPECT_EQ(calls(service + "GetSupportedLanguages"), 2U);
  EXPECT_EQ(tab->languages().size(), 3);
  auto* refresh = tab->findChild<QToolButton*>(QStringLiteral("translation_config_refresh"));
  ASSERT_NE(refresh, nullptr);
  refresh->click();
  ASSERT_TRUE(spinUntil([&] { return tab->languages().size() == 1; }));
  EXPECT_EQ(tab->languages()[0].languageCode, QStringLiteral("ja"));
  EXPECT_EQ(tab->shownCount(), 1);
}

TEST_F(PluginConfigTabs, TranslationLanguagesKeepTheirRowsAndTheSearchItsFocusWhileNarrowed) {
  const QString service = QStringLiteral("/vantrel.client.plugins.translation.TranslationService/");
  QJsonArray languages;
  // Each name is just the code in capitals, so a search sees no other letters. Of the ten only
  // "ja" contains a "j", which makes one row the expected result further down.
  for (const char* code : {"zh", "en", "fr", "de", "ja", "ko", "es", "it", "ru", "pt"}) {
    languages.append(QJsonObject{{"languageCode", code}, {"name", QString::fromLatin1(code).toUpper()}});
  }
  start({{service + "GetSupportedLanguages", QJsonArray{cfgAlways({{"languages", languages}})}}});
  // A widget reports keyboard focus only while its window is active, so without this wait the
  // hasFocus checks would fail whatever the tab does.
  host.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
  scope->setRunning(common::WORKER_TYPE_TRANSLATION, true);
  auto* tab = new TranslationConfigTab(&host);
  tab->setGeometry(0, 0, 600, 320);
  tab->show();
  ASSERT_TRUE(spinUntil([&] { return tab->languages().size() == 10; }));
  scope->settle();
  const auto rows = tab->findChildren<PluginListRow*>();
  ASSERT_EQ(rows.size(), 10);
  // A QPointer turns null when its row is deleted, which catches a row that was thrown away and
  // made again, even if the new one should land at the same address.
  const QList<QPointer<PluginListRow>> held(rows.begin(), rows.end());
  auto* bar = tab->findChild<QScrollArea*>()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0) << "the list should scroll at this height";
  // Scrolled to the end first, so that narrowing to one row happens while the list stands far from
  // its top.
  bar->setValue(bar->maximum());
  auto* search = tab->findChild<QLineEdit*>(QStringLiteral("translation_config_search"));
  search->setFocus(Qt::OtherFocusReason);
  QTest::keyClicks(search, QStringLiteral("j"));
  scope->settle();
  // Typing narrows the list; what is typed and the focus stay, and no row is made again.
  EXPECT_EQ(tab->shownCount(), 1);
  EXPECT_TRUE(search->hasFocus());
  EXPECT_EQ(search->text(), QStringLiteral("j"));
  int shown = 0;
  for (const auto& row : held) {
    ASSERT_FALSE(row.isNull());
    shown += row->isVisibleTo(tab) ? 1 : 0;
  }
  EXPECT_EQ(shown, 1);
  QTest::keyClick(search, Qt::Key_Backspace);
  scope->settle();
  EXPECT_TRUE(search->hasFocus());
  // Compares the pointers and their order: clearing the search must bring back the same ten row
  // objects, not equal-looking new ones.
  EXPECT_EQ(tab->findChildren<PluginListRow*>(), rows);
  for (const auto& row : held) {
    EXPECT_TRUE(row->isVisibleTo(tab));
  }
  // A refresh with the same answer keeps the rows too.
  bar->setValue(bar->maximum() / 2);
  // Half way down differs from both the top and the end, so a refresh that resets the scroll
  // position or jumps to the last row would be noticed. The value is read back from the bar for
  // the comparison.
  const int place = bar->value();
  core::async::blockingWait(tab->loadConfig());
  scope->settle();
  EXPECT_EQ(tab->findChildren<PluginListRow*>(), rows);
  EXPECT_EQ(bar->value(), place);
  EXPECT_TRUE(search->hasFocus());
}

TEST_F(PluginConfigTabs, TheTextEmbeddingDebugTabShowsEachAnswerInOneCardKeepingTheFieldAndItsPlace) {
  const QString service = QStringLiteral("/vantrel.client.plugins.text_embedding.TextEmbeddingService/");
  // Three runs are scripted: an answer, an answer that carries an error in its body, and then
  // another answer with a different vector, so the last preview cannot be a leftover of the first.
  start({{service + "TextEmbed",
          QJsonArray{cfgOnce({{"dimension", 2}, {"vector", QJsonArray{0.5, 0.25}}, {"provider", "e5"}}),
                     cfgOnce({{"error", QJsonObject{{"code", "ERROR_CODE_INTERNAL_ERROR"}}}}),
                     cfgAlways({{"dimension", 3}, {"vector", QJsonArray{1, 0, -1}}, {"provider", "e5"}})}}});
  host.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
  scope->setRunning(common::WORKER_TYPE_TEXT_EMBEDDING, true);
  auto* tab = new TextEmbeddingDebugTab(&host);
  // Short enough that the form alone scrolls: a run hides the last answer while it goes.
  tab->setGeometry(0, 0, 600, 200);
  tab->show();
  scope->settle();
  auto* input = tab->inputField();
  input->setFocus(Qt::OtherFocusReason);
  QTest::keyClicks(input, QStringLiteral("hello"));
  core::async::blockingWait(tab->performEmbedding());
  scope->settle();
  // Taken after the first answer and held weakly, so the rounds below can tell whether the same
  // card object is reused or was deleted in between.
  const QPointer<QWidget> card = tab->findChild<QWidget*>(QStringLiteral("embedding_result_card"));
  ASSERT_NE(card, nullptr);
  auto* bar = tab->findChild<QScrollArea*>()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0) << "the tab should scroll at this height";
  // A small offset that is capped at the maximum, so the position asked for lies within the bar's
  // range.
  bar->setValue(std::min(bar->maximum(), 24));
  const int place = bar->value();
  // A failure shows in the error card; the answer after it in the same result card as before.
  const struct {
    const char* when;
    bool answered;
    // Null when no preview is expected. Otherwise it is the vector with six decimals and a closing
    // "...", which is there even though all three values are listed.
    const char* preview;
  } rounds[] = {{"failed", false, nullptr}, {"answered again", true, "[1.000000, 0.000000, -1.000000, ...]"}};
  for (const auto& round : rounds) {
    SCOPED_TRACE(round.when);
    core::async::blockingWait(tab->performEmbedding());
    scope->settle();
    ASSERT_FALSE(card.isNull());
    EXPECT_EQ(tab->findChild<QWidget*>(QStringLiteral("embedding_result_card")), card.data());
    // The card is hidden by the failure rather than deleted, and the error card shows exactly when
    // the result card does not.
    EXPECT_EQ(card->isVisibleTo(tab), round.answered);
    EXPECT_EQ(tab->findChild<QWidget*>(QStringLiteral("plugin_error_card"))->isVisibleTo(tab), !round.answered);
    if (round.preview != nullptr) {
      EXPECT_TRUE(cfgLabelTexts(tab).contains(QString::fromLatin1(round.preview)));
    }
    EXPECT_TRUE(input->hasFocus());
    EXPECT_EQ(input->toPlainText(), QStringLiteral("hello"));
  }
  // Checked once after both rounds, so hiding the card for the failure and showing it again must
  // together leave the scroll position where it was.
  EXPECT_EQ(bar->value(), place);
}

TEST_F(PluginConfigTabs, RerankConfigListsTheReportedModelsAndItsRefreshAsksAgain) {
  start({});
  auto* tab = new RerankConfigTab(&host);
  scope->settle();
  EXPECT_TRUE(cfgLabelTexts(tab).contains(QStringLiteral("plugin_manager.rerank.plugin_not_running")));

  ModelSnapshot active;
  active.definition.modelId = QStringLiteral("bge-reranker");
  active.definition.displayName = QStringLiteral("BGE Reranker");
  active.definition.parameterSizeLabel = QStringLiteral("568M");
  active.definition.precision = ModelPrecision::MODEL_PRECISION_FP16;
  active.definition.supportedDevices = {ModelDevice::MODEL_DEVICE_CPU};
  active.runtime.isActive = true;
  // Has no precision, devices or active flag set, so it supplies the "unspecified" text and the
  // tile without a current chip.
  ModelSnapshot idle;
  idle.definition.modelId = QStringLiteral("mini");
  idle.definition.displayName = QStringLiteral("Mini");
  PluginRuntimeStatus status;
  // Connected but without models, which must show a different text from the stopped plugin above.
  status.status = PluginRunStatus::connected;
  scope->gateway->statuses[WorkerType::WORKER_TYPE_RERANK] = status;
  // Only the difference counts, since the tab may have read the status before; one click must
  // cause exactly one more read.
  const int before = scope->gateway->statusReads;
  auto* refresh = tab->findChild<QToolButton*>(QStringLiteral("rerank_models_refresh"));
  ASSERT_NE(refresh, nullptr);
  refresh->click();
  scope->settle();
  EXPECT_EQ(scope->gateway->statusReads, before + 1);
  EXPECT_TRUE(cfgLabelTexts(tab).contains(QStringLiteral("plugin_manager.rerank.no_reported_models")));

  status.models = {active, idle};
  scope->gateway->statuses[WorkerType::WORKER_TYPE_RERANK] = status;
  // Looks the button up anew instead of using the earlier pointer, so the test does not rely on
  // the button surviving the redraw.
  tab->findChild<QToolButton*>(QStringLiteral("rerank_models_refresh"))->click();
  scope->settle();
  ASSERT_EQ(tab->findChildren<QWidget*>(QStringLiteral("rerank_model_tile")).size(), 2);
  const auto texts = cfgLabelTexts(tab);
  // One current chip, for the active model; the precision, quantization and devices by their names.
  EXPECT_EQ(texts.count(QStringLiteral("plugin_manager.current")), 1);
  EXPECT_TRUE(texts.contains(QStringLiteral("MODEL_PRECISION_FP16")));
  EXPECT_TRUE(texts.contains(QStringLiteral("MODEL_PRECISION_UNSPECIFIED")));
  EXPECT_TRUE(texts.contains(QStringLiteral("MODEL_DEVICE_CPU")));
  EXPECT_TRUE(texts.contains(QStringLiteral("568M")));
}

TEST_F(PluginConfigTabs, TheRerankInstanceTabShowsItsOverviewAndNoMonitorWhileThePluginIsStopped) {
  start({});
  auto* tab = new RerankInstanceTab(&host);
  tab->show();
  scope->settle();
  auto* monitor = tab->findChild<HardwareMonitorCard*>();
  ASSERT_NE(monitor, nullptr);
  // The monitor's client follows the plugin's channel on the app's own connector, which a test
  // scope does not start: only the stopped side is checked here.
  EXPECT_EQ(monitor->client(), nullptr);
  const auto texts = cfgLabelTexts(tab);
  EXPECT_TRUE(texts.contains(QStringLiteral("plugin_manager.instance_monitor")));
  EXPECT_TRUE(texts.contains(QStringLiteral("plugin_manager.rerank.languages_100_plus")));
  EXPECT_TRUE(texts.contains(QStringLiteral("plugin_manager.model_status_hint")));
}

TEST_F(PluginConfigTabs, TheImageEmbeddingDebugTabSendsTheChosenOptionsAndShowsTheAnswerOrItsFailure) {
  const QString service = QStringLiteral("/vantrel.client.plugins.image_embedding.ImageEmbeddingService/");
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("cat.png"));
  // A real, if tiny, image is written, because the tab has to find actual bytes under the picked
  // path to send as imageData.
  QImage(4, 4, QImage::Format_RGB32).save(path);
  PluginFilePickers pickers;
  // Stands in for the file dialog, which would otherwise wait for a user. The path is captured by
  // value, so the picker holds its own copy.
  pickers.pickFile = [path](QWidget*, const QString&, const QString&) { return path; };
  pickers.pickFolder = [](QWidget*, const QString&) { return QString(); };
  // Four outcomes in order: a vector, an error inside an answer, a failed call, and then a plain
  // answer for the check of the empty model field.
  start({{service + "ImageEmbed",
          QJsonArray{cfgOnce({{"dimension", 3}, {"vector", QJsonArray{0.5, -0.25, 1}}, {"provider", "clip"}, {"modelName", "ViT"}}),
                     cfgOnce({{"error", QJsonObject{{"code", "ERROR_CODE_INTERNAL_ERROR"}}}}),
                     QJsonObject{{"times", 1}, {"error", QJsonObject{{"code", "UNAVAILABLE"}, {"message", "worker gone"}}}},
                     cfgAlways({{"dimension", 1}})}}},
        {pluginFilePickersProvider.overrideWithValue(pickers)});
  scope->setRunning(common::WORKER_TYPE_IMAGE_EMBEDDING, true);
  auto* tab = new ImageEmbeddingDebugTab(&host);
  tab->show();
  scope->settle();
  core::async::blockingWait(tab->pickImage());
  tab->modelField()->setText(QStringLiteral("  ViT-B/32  "));
  tab->normalizeBox()->setChecked(false);
  tab->useCacheBox()->setChecked(true);
  core::async::blockingWait(tab->performEmbedding());
  const auto sent = node->agent.requests(service + "ImageEmbed").at(0).value("body").toObject();
  // The spaces typed around the name are gone from the request.
  EXPECT_EQ(sent.value("model").toString(), QStringLiteral("ViT-B/32"));
  // toBool gives false for a missing key as well, so this holds whether the request spells out the
  // false value or leaves it out.
  EXPECT_FALSE(sent.value("options").toObject().value("normalize").toBool());
  EXPECT_TRUE(sent.value("options").toObject().value("useCache").toBool());
  EXPECT_FALSE(sent.value("imageData").toString().isEmpty());
  ASSERT_TRUE(tab->response().has_value());
  EXPECT_TRUE(cfgLabelTexts(tab).contains(QStringLiteral("[0.500000, -0.250000, 1.000000, ...]")));
  // A failing answer and a failed call: the public text in the error card, the result gone.
  for (int round = 0; round < 2; ++round) {
    // Round 0 meets the error inside the answer, round 1 the failed call. Both must end in the
    // same state: an error held and shown, and no response left from the earlier success.
    core::async::blockingWait(tab->performEmbedding());
    ASSERT_TRUE(tab->error().has_value()) << round;
    EXPECT_FALSE(tab->response().has_value()) << round;
    EXPECT_FALSE(tab->error()->contains(QStringLiteral("worker gone"))) << round;
    EXPECT_TRUE(cfgLabelTexts(tab).contains(*tab->error())) << round;
  }
  // An empty model field sends no model.
  tab->modelField()->setText(QStringLiteral("   "));
  core::async::blockingWait(tab->performEmbedding());
  // The key itself must be missing. Comparing the value with an empty string would not tell an
  // absent model from an empty one.
  EXPECT_FALSE(node->agent.requests(service + "ImageEmbed").back().value("body").toObject().contains("model"));
}

TEST_F(PluginConfigTabs, AnEmptyInputIsRefusedBesideItsFieldWithoutACallOrAFailure) {
  const QString textService = QStringLiteral("/vantrel.client.plugins.text_embedding.TextEmbeddingService/");
  const QString imageService = QStringLiteral("/vantrel.client.plugins.image_embedding.ImageEmbeddingService/");
  const QString translation = QStringLiteral("/vantrel.client.plugins.translation.TranslationService/");
  start({});
  // All three plugins run, so a missing request can only come from the refusal of the input, not
  // from a stopped plugin.
  for (const auto worker : {common::WORKER_TYPE_TEXT_EMBEDDING, common::WORKER_TYPE_IMAGE_EMBEDDING,
                            common::WORKER_TYPE_TRANSLATION}) {
    scope->setRunning(worker, true);
  }
  auto* text = new TextEmbeddingDebugTab(&host);
  auto* image = new ImageEmbeddingDebugTab(&host);
  auto* translate = new TranslationDebugTab(&host);
  auto& container = scope->container;
  const struct {
    const char* what;
    QWidget* tab;
    QPlainTextEdit* field;  // null: the image picker, which holds no text
    std::function<QCoro::Task<void>()> run;
    QString method;
    const char* notice;
    // Reads the error of the operation provider that belongs to the tab. It must stay empty, as a
    // refusal is not a failed operation.
    std::function<std::optional<QString>()> posted;
  } cases[] = {
      {"text embedding", text, text->inputField(), [text] { return text->performEmbedding(); }, textService + "TextEmbed",
       "请输入要向量化的文本",
       [&container] { return container.read(textEmbeddingOperationProvider).error; }},
      {"image embedding", image, nullptr, [image] { return image->performEmbedding(); }, imageService + "ImageEmbed",
       "请先选择图片",
       [&container] { return container.read(imageEmbeddingOperationProvider).error; }},
      {"translation", translate, translate->inputField(), [translate] { return translate->performTranslation(); },
       translation + "Translate", "请输入要翻译的文本",
       [&container] { return container.read(translationOperationProvider).error; }},
      {"detection", translate, translate->inputField(), [translate] { return translate->performDetection(); },
       translation + "DetectLanguage", "请输入要检测的文本",
       [&container] { return container.read(translationOperationProvider).error; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.tab->show();
    // Spaces, a newline and a tab are not an empty string, so this also checks that whitespace
    // alone counts as no input. The image case has no field and relies on no picture having been
    // picked.
    if (c.field != nullptr) c.field->setPlainText(QStringLiteral(" \n\t "));
    core::async::blockingWait(c.run());
    scope->settle();
    EXPECT_EQ(calls(c.method), 0U);
    // No failure for the page's feedback and no error card: the refusal sits beside the field.
    EXPECT_EQ(c.posted(), std::nullopt);
    const auto* card = c.tab->findChild<QWidget*>(QStringLiteral("plugin_error_card"));
    // A tab may have no error card yet or keep a hidden one; both count as none shown.
    EXPECT_TRUE(card == nullptr || !card->isVisibleTo(c.tab));
    QLabel* notice = nullptr;
    for (auto* label : c.tab->findChildren<QLabel*>()) {
      // Found by the ending of its object name, since the tabs name their notices differently.
      // Hidden notices are skipped because a tab can hold more than one.
      if (label->objectName().endsWith(QStringLiteral("_notice")) && label->isVisibleTo(c.tab)) notice = label;
    }
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), QString::fromUtf8(c.notice));
    if (c.field != nullptr) {
      // The refusal is also set as the field's accessible description, so a screen reader can give
      // the reason when the field has focus.
      EXPECT_EQ(c.field->accessibleDescription(), notice->text());
      // Typing takes the refusal away.
      c.field->setPlainText(QStringLiteral("x"));
      // Setting the text from code emits the same textChanged signal as typing, so the notice and
      // the description must both be gone by now.
      EXPECT_FALSE(notice->isVisibleTo(c.tab));
      EXPECT_TRUE(c.field->accessibleDescription().isEmpty());
      // The translation and detection cases share one tab and one field, so the "x" is removed
      // before the next case starts.
      c.field->clear();
    }
  }
}

}  // namespace
}  // namespace features::plugin_manager
