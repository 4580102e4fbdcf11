// The speech, embedding and translation tabs as a user meets them: the instance tabs refresh at
// once and then on the interval chosen (on the fake clock) until they go, and a failure fills one
// only while it holds no earlier answer; the recognition debug tab follows the phases of its
// recognition and says so when a start is refused during a pending clean-up; the diarization tab
// gathers voiceprints for comparison; the translation batch card sends the lines it is given.
// Everything that crosses the wire goes to the fake node agent.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>

#include "core/async/completer.h"
#include "core/async/wait.h"
#include "core/connection/connected_fake_node_agent.h"
#include "core/connection/connection_providers.h"
#include "core/feedback/app_feedback.h"
#include "features/plugins/presentation/pages/settings/asr/asr_tabs.h"
#include "features/plugins/presentation/pages/settings/diarization/debug_tab/diarization_debug_tab.h"
#include "features/plugins/presentation/pages/settings/diarization/providers/diarization_client_providers.h"
#include "features/plugins/presentation/pages/settings/image_embedding/image_embedding_tabs.h"
#include "features/plugins/presentation/pages/settings/local_plugin_tabs/local_plugin_instance_tab.h"
#include "features/plugins/presentation/pages/settings/local_plugin_tabs/plugin_tab_parts.h"
#include "features/plugins/presentation/pages/settings/text_embedding/text_embedding_tabs.h"
#include "features/plugins/presentation/pages/settings/translation/debug_tab/translation_debug_tab.h"
#include "features/plugins/presentation/pages/settings/translation/instance_tab/translation_instance_tab.h"
#include "features/plugins/presentation/pages/settings/translation/providers/translation_client_providers.h"
#include "features/plugins/presentation/pages/settings/tts/instance_tab/tts_instance_tab.h"
#include "features/plugins/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugins/presentation/plugin_style.h"
#include "features/plugins/testing/plugin_settings_test_scope.h"
#include "features/voice/domain/managed_recognition_controller.h"
#include "testing/cut_pictures.h"
#include "testing/streamed_png.h"

namespace features::plugin_manager {
namespace {

namespace common = vantrel::client::common;
using core::connection::testing::spinUntil;

// One scripted answer without a "times" count, so it serves however many calls a test makes. With
// an empty object it gives [{"response":{}}], an answer that holds nothing.
QJsonArray tabAnswer(const QJsonObject& response) { return QJsonArray{QJsonObject{{"response", response}}}; }

// Turns the methods into JSON and cuts off the outer braces, since the fake node agent is given
// bare members: {"a":1} becomes "a":1. An empty object is two characters long, so nothing is left
// of it.
QString tabMethods(const QJsonObject& methods) {
  const QByteArray json = QJsonDocument(methods).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(json.mid(1, json.size() - 2));
}

// Tests call start() before anything else, because node and scope are null until then. Members are
// destroyed in reverse order: host goes first with the tabs still below it, then the scope, and
// last the node agent whose connector the scope was given.
class PluginTabs : public ::testing::Test {
 protected:
  // Takes the scripted answers by method and any further overrides a test needs. The node agent is
  // created first, because the scope is built with an override that points at its connector.
  void start(const QJsonObject& methods, std::vector<core::state::Override> extra = {}) {
    node = std::make_unique<core::connection::testing::ConnectedFakeNodeAgent>(tabMethods(methods));
    // A plain pointer is handed over; the connector stays with node, which is why node has to
    // outlive the scope.
    extra.push_back(core::connection::nodeAgentConnectorProvider.overrideWithValue(node->connector.get()));
    scope = std::make_unique<testing::PluginSettingsTestScope>(std::move(extra));
    // Collects the text of each feedback event for the tests that check what the user was told. An
    // empty event carries no message and is passed over.
    feedback = scope->container.listen(core::feedback::appFeedbackProvider, [this](const std::optional<core::feedback::AppFeedbackEvent>& event) {
      if (event) messages.append(event->message);
    });
    // Tabs are opened as children of host, so the container is attached before the first one. The
    // host is really shown, as some tests check isVisible() and keyboard focus.
    core::state::attachScope(host, scope->container);
    host.resize(900, 700);
    host.show();
  }
  // Counts the requests the agent has received for the method since start(), so tests compare
  // totals and not differences.
  [[nodiscard]] std::size_t calls(const QString& method) const { return node->agent.requests(method).size(); }

  std::unique_ptr<core::connection::testing::ConnectedFakeNodeAgent> node;
  std::unique_ptr<testing::PluginSettingsTestScope> scope;
  core::state::ProviderSubscription feedback;
  QStringList messages;
  QWidget host;
};

// Each instance tab: its worker, the call its refresh begins with, its intervals.
struct InstanceTabCase {
  const char* name;
  common::WorkerType worker;
  QString firstCall;
  QString secondCall;
  // Creates the tab as a child of the widget given; the test deletes it again itself.
  std::function<QWidget*(QWidget*)> open;
  // chooseInterval belongs to the tab classes and not to QWidget, so each case casts to the class
  // it opened, or to its embedding base.
  std::function<void(QWidget*, int)> choose;
};

TEST_F(PluginTabs, InstanceTabsRefreshAtOnceThenOnTheirIntervalUntilTheyGo) {
  const QString tts = QStringLiteral("/vantrel.client.plugins.tts.TTSService/");
  const QString translation = QStringLiteral("/vantrel.client.plugins.translation.TranslationService/");
  const QString image = QStringLiteral("/vantrel.client.plugins.image_embedding.ImageEmbeddingService/");
  const QString text = QStringLiteral("/vantrel.client.plugins.text_embedding.TextEmbeddingService/");
  // Each tab asks two methods of its own service. The 64-bit counts are written as strings, as
  // protobuf's JSON form does.
  start({{tts + "GetModels", tabAnswer({})},
         {tts + "GetVoices", tabAnswer({})},
         {translation + "GetModels", tabAnswer({})},
         {translation + "GetSupportedLanguages", tabAnswer({})},
         {image + "GetMetrics", tabAnswer({{"totalRequests", "3"}})},
         {image + "GetProviderInfo", tabAnswer({})},
         {text + "GetMetrics", tabAnswer({{"totalRequests", "4"}})},
         {text + "GetProviderInfo", tabAnswer({})}});
  const InstanceTabCase cases[] = {
      {"speech synthesis", common::WORKER_TYPE_TTS, tts + "GetModels", tts + "GetVoices",
       [](QWidget* p) { return new TTSInstanceTab(p); },
       [](QWidget* w, int s) { static_cast<TTSInstanceTab*>(w)->chooseInterval(s); }},
      {"translation", common::WORKER_TYPE_TRANSLATION, translation + "GetModels", translation + "GetSupportedLanguages",
       [](QWidget* p) { return new TranslationInstanceTab(p); },
       [](QWidget* w, int s) { static_cast<TranslationInstanceTab*>(w)->chooseInterval(s); }},
      {"image embedding", common::WORKER_TYPE_IMAGE_EMBEDDING, image + "GetMetrics", image + "GetProviderInfo",
       [](QWidget* p) { return new ImageEmbeddingInstanceTab(p); },
       [](QWidget* w, int s) { static_cast<EmbeddingInstanceTab*>(w)->chooseInterval(s); }},
      {"text embedding", common::WORKER_TYPE_TEXT_EMBEDDING, text + "GetMetrics", text + "GetProviderInfo",
       [](QWidget* p) { return new TextEmbeddingInstanceTab(p); },
       [](QWidget* w, int s) { static_cast<EmbeddingInstanceTab*>(w)->chooseInterval(s); }},
  };
  // The cases share one node agent and one clock, but no two use the same methods, so each case
  // counts its calls from zero.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The worker has to run before the tab opens, or the tab would find its plugin disconnected
    // and ask nothing.
    scope->setRunning(c.worker, true);
    QWidget* tab = c.open(&host);
    scope->settle();
    // At once, both calls one after the other.
    ASSERT_TRUE(spinUntil([&] { return calls(c.secondCall) == 1; }));
    // The second call is sent after the first, so once the second has been seen, the first can be
    // counted without waiting.
    EXPECT_EQ(calls(c.firstCall), 1U);
    // The default five seconds: nothing before, one refresh at them.
    scope->clock.advance(std::chrono::milliseconds(4900));
    scope->settle();
    // 4900 ms and these 100 ms make the five seconds of the default interval.
    scope->clock.advance(std::chrono::milliseconds(100));
    ASSERT_TRUE(spinUntil([&] { return calls(c.secondCall) == 2; }));
    EXPECT_EQ(calls(c.firstCall), 2U);
    // Another interval replaces the running one: two seconds from now, not five.
    c.choose(tab, 2);
    // Two steps of two seconds bring the totals to three and then four. Were the five-second
    // interval still the one in force, these four seconds would bring no refresh.
    scope->clock.advance(std::chrono::seconds(2));
    ASSERT_TRUE(spinUntil([&] { return calls(c.firstCall) == 3; }));
    scope->clock.advance(std::chrono::seconds(2));
    ASSERT_TRUE(spinUntil([&] { return calls(c.firstCall) == 4; }));
    // Waits for the fourth refresh to send its second call as well, so the exact totals checked
    // after the tab is gone do not depend on a refresh cut off halfway.
    ASSERT_TRUE(spinUntil([&] { return calls(c.secondCall) == 4; }));
    // Gone with its tab: a minute later nothing more was asked. (A later call of the same worker
    // shows that the channel itself still carries calls in order.)
    delete tab;
    // At two seconds an interval that outlived its tab would come due thirty times in this minute.
    scope->clock.advance(std::chrono::seconds(60));
    scope->settle();
    QWidget* again = c.open(&host);
    ASSERT_TRUE(spinUntil([&] { return calls(c.secondCall) == 5; }));
    // Four refreshes of the deleted tab and the one a new tab makes on opening give five; a larger
    // number would mean that the old tab went on asking.
    EXPECT_EQ(calls(c.firstCall), 5U);
    delete again;
    scope->setRunning(c.worker, false);
  }
}

// Takes hold of the card and its rows after the first answer, lets the interval bring a second,
// different answer, and checks that the very same widgets are still there. Focus and scroll
// position are set in between, because rebuilding the cards would lose them.
TEST_F(PluginTabs, InstanceTabsKeepTheirCardsRowsFocusAndScrollThroughARefresh) {
  const QString tts = QStringLiteral("/vantrel.client.plugins.tts.TTSService/");
  const QString translation = QStringLiteral("/vantrel.client.plugins.translation.TranslationService/");
  const QString image = QStringLiteral("/vantrel.client.plugins.image_embedding.ImageEmbeddingService/");
  const QString text = QStringLiteral("/vantrel.client.plugins.text_embedding.TextEmbeddingService/");
  // The ids depend on the index alone, so model-0 to model-5 are the same in a list of six and in
  // a list of seven.
  const auto models = [](int count) {
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
      const QString id = QStringLiteral("model-%1").arg(i);
      list.append(QJsonObject{{"definition", QJsonObject{{"modelId", id}, {"displayName", id}}}});
    }
    return QJsonObject{{"models", list}};
  };
  // The second answer carries a model more: the rows held stay, one comes.
  const auto twice = [](const QJsonObject& first, const QJsonObject& then) {
    // The first entry serves a single call and the second those after it: the opening refresh gets
    // six models, the next one seven.
    return QJsonArray{QJsonObject{{"times", 1}, {"response", first}}, QJsonObject{{"response", then}}};
  };
  start({{tts + "GetModels", twice(models(6), models(7))},
         {tts + "GetVoices", tabAnswer({})},
         {translation + "GetModels", twice(models(6), models(7))},
         {translation + "GetSupportedLanguages", tabAnswer({})},
         {image + "GetMetrics", twice({{"totalRequests", "3"}}, {{"totalRequests", "9"}})},
         {image + "GetProviderInfo", tabAnswer({{"provider", QJsonObject{{"provider", "clip"}}}})},
         {text + "GetMetrics", twice({{"totalRequests", "4"}}, {{"totalRequests", "8"}})},
         {text + "GetProviderInfo", tabAnswer({{"provider", QJsonObject{{"provider", "e5"}}}})}});
  struct Case {
    const char* name;
    common::WorkerType worker;
    QString lastCall;
    std::function<QWidget*(QWidget*)> open;
    // The object name of the card that must survive the refresh.
    const char* card;
    // Whether that card lists models in rows; the metrics cards of the embedding tabs have none.
    bool rows;
    // The second answer is shown.
    std::function<bool(QWidget*)> refreshed;
  };
  // Written as a generic lambda because the two model tabs are different classes. Seven models
  // come only with the second answer.
  const auto models7 = [](auto* tab) { return tab->models().size() == 7; };
  const auto requests = [](qint64 total) {
    // Both embedding tabs share the base class used in the cast. The metrics are empty until an
    // answer has come, so they are tested before they are read.
    return [total](QWidget* tab) {
      const auto& metrics = static_cast<EmbeddingInstanceTab*>(tab)->metrics();
      return metrics && metrics->totalRequests == total;
    };
  };
  const Case cases[] = {
      {"speech synthesis", common::WORKER_TYPE_TTS, tts + "GetVoices", [](QWidget* p) { return new TTSInstanceTab(p); },
       "tts_instance_models", true, [models7](QWidget* w) { return models7(static_cast<TTSInstanceTab*>(w)); }},
      {"translation", common::WORKER_TYPE_TRANSLATION, translation + "GetSupportedLanguages",
       [](QWidget* p) { return new TranslationInstanceTab(p); }, "translation_instance_models", true,
       [models7](QWidget* w) { return models7(static_cast<TranslationInstanceTab*>(w)); }},
      {"image embedding", common::WORKER_TYPE_IMAGE_EMBEDDING, image + "GetProviderInfo",
       [](QWidget* p) { return new ImageEmbeddingInstanceTab(p); }, "image_embedding_instance_metrics", false,
       requests(9)},
      {"text embedding", common::WORKER_TYPE_TEXT_EMBEDDING, text + "GetProviderInfo",
       [](QWidget* p) { return new TextEmbeddingInstanceTab(p); }, "text_embedding_instance_metrics", false,
       requests(8)},
  };
  host.activateWindow();
  // A widget has keyboard focus only in the active window, so without this wait the focus checks
  // below could fail for reasons outside the tab.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scope->setRunning(c.worker, true);
    QWidget* tab = c.open(&host);
    // The height is kept low on purpose: the cards must not fit, or there would be no scroll
    // position to keep.
    tab->setGeometry(0, 0, 640, 260);
    tab->show();
    // Counts the rows meant to be seen and leaves out hidden ones, so a row that is kept but not
    // shown does not change the number.
    const auto shownRows = [](const QWidget* card) {
      QList<PluginListRow*> shown;
      for (auto* row : card->findChildren<PluginListRow*>()) {
        if (row->isVisibleTo(card)) shown << row;
      }
      return shown;
    };
    // The first answer shown: its card, with its rows.
    ASSERT_TRUE(spinUntil([&] {
      // The request being sent is not enough, since the answer is drawn later; the card has to be
      // visible and, for the model tabs, hold its six rows.
      auto* shown = tab->findChild<QWidget*>(QString::fromLatin1(c.card));
      return calls(c.lastCall) == 1 && shown != nullptr && shown->isVisibleTo(tab) &&
             (!c.rows || shownRows(shown).size() == 6);
    }));
    scope->settle();
    // A QPointer turns null when its widget is destroyed. That tells a card that was kept from a
    // new one with the same object name.
    const QPointer<QWidget> card = tab->findChild<QWidget*>(QString::fromLatin1(c.card));
    const QList<PluginListRow*> rowsBefore = shownRows(card);
    // Guards the six rows in the same way; the list stays empty for the metrics cards.
    QList<QPointer<PluginListRow>> held(rowsBefore.begin(), rowsBefore.end());
    EXPECT_EQ(held.size(), c.rows ? 6 : 0);
    auto* interval = tab->findChild<QComboBox*>(QStringLiteral("plugin_instance_refresh_interval"));
    ASSERT_NE(interval, nullptr);
    // The drop-down is named by its row's title; its choice is its value.
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(interval);
    EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral("刷新间隔:"));
    EXPECT_EQ(box->text(QAccessible::Value), interval->currentText());
    interval->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(interval->hasFocus());
    auto* bar = tab->findChild<PluginInstanceBody*>()->scrollArea()->verticalScrollBar();
    // With nothing to scroll, the position would be zero before and after, and comparing it would
    // prove nothing.
    ASSERT_GT(bar->maximum(), 0) << "the cards should scroll at this height";
    // The middle is chosen so that a jump to the top or to the bottom would both be noticed.
    bar->setValue(bar->maximum() / 2);
    const int place = bar->value();

    scope->clock.advance(std::chrono::seconds(5));
    // Waits for the content of the second answer as well as for its request, since the checks
    // below are about the state after it has been drawn.
    ASSERT_TRUE(spinUntil([&] { return calls(c.lastCall) == 2 && c.refreshed(tab); }));
    scope->settle();
    EXPECT_FALSE(card.isNull());
    for (const auto& row : held) {
      EXPECT_FALSE(row.isNull());
    }
    // Seven rows are the six held ones and one new one.
    if (c.rows) {
      EXPECT_EQ(shownRows(card).size(), 7);
    }
    EXPECT_TRUE(interval->hasFocus());
    EXPECT_EQ(bar->value(), place);
    delete tab;
    scope->setRunning(c.worker, false);
  }
}

TEST_F(PluginTabs, AnInstanceTabOfAStoppedPluginSaysSoAndAsksNothing) {
  // No method is scripted and no worker is set running.
  start({});
  auto* tab = new TranslationInstanceTab(&host);
  scope->settle();
  EXPECT_TRUE(tab->body()->showsError());
  EXPECT_EQ(tab->error(), std::optional<QString>(QStringLiteral("Plugin disconnected")));
  // Ten seconds cover two default intervals, so a timer that asked in spite of the stopped plugin
  // would show up in the count.
  scope->clock.advance(std::chrono::seconds(10));
  scope->settle();
  EXPECT_EQ(calls(QStringLiteral("/vantrel.client.plugins.translation.TranslationService/GetModels")), 0U);
}

// Takes each tab through three refreshes: one that fails with nothing held, one that is answered,
// and one that fails halfway. The scripts below are lined up so that the same entry numbers do not
// belong to the same refresh.
TEST_F(PluginTabs, InstanceTabsShowAFailureOnlyWhileTheyHoldNoAnswerAndKeepWhatTheyHold) {
  const QString tts = QStringLiteral("/vantrel.client.plugins.tts.TTSService/");
  const QString translation = QStringLiteral("/vantrel.client.plugins.translation.TranslationService/");
  const QString image = QStringLiteral("/vantrel.client.plugins.image_embedding.ImageEmbeddingService/");
  const QString text = QStringLiteral("/vantrel.client.plugins.text_embedding.TextEmbeddingService/");
  // "times" of one limits the failure to a single call, after which the script moves on to its
  // next entry.
  const QJsonObject failure{{"times", 1}, {"error", QJsonObject{{"code", "UNAVAILABLE"}, {"message", "worker gone"}}}};
  // The first refresh fails at once; the second is answered; the third fails on its second call
  // after a first answer that differs.
  const auto first = [&](const QJsonObject& answer, const QJsonObject& then) {
    // Entry by entry this is refresh one, two and three of the tab's first method. The two answers
    // differ, so a part of the third refresh that was taken over would be seen.
    return QJsonArray{failure, QJsonObject{{"times", 1}, {"response", answer}}, QJsonObject{{"response", then}}};
  };
  // The first refresh fails before it gets to this method, so the first entry here already belongs
  // to the second refresh, and the failure after it to the third.
  const auto second = QJsonArray{QJsonObject{{"times", 1}, {"response", QJsonObject{}}}, failure,
                                 QJsonObject{{"response", QJsonObject{}}}};
  const auto models = [](int count) {
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
      list.append(QJsonObject{{"definition", QJsonObject{{"modelId", QStringLiteral("m%1").arg(i)}}}});
    }
    return QJsonObject{{"models", list}};
  };
  start({{tts + "GetModels", first(models(1), models(2))},
         {tts + "GetVoices", second},
         {translation + "GetModels", first(models(1), models(2))},
         {translation + "GetSupportedLanguages", second},
         {image + "GetMetrics", first({{"totalRequests", "3"}}, {{"totalRequests", "30"}})},
         {image + "GetProviderInfo", second},
         {text + "GetMetrics", first({{"totalRequests", "4"}}, {{"totalRequests", "40"}})},
         {text + "GetProviderInfo", second}});
  struct Case {
    const char* name;
    common::WorkerType worker;
    QString secondCall;
    std::function<LocalPluginInstanceTab*(QWidget*)> open;
    // Empty for the tabs whose error view shows the message without a title.
    QString errorTitle;
    // What the tab holds of the worker's answers: its models, or its request count.
    std::function<qint64(LocalPluginInstanceTab*)> held;
    const char* chip;  // the header's connection chip, where the tab has one
  };
  const auto modelCount = [](auto* tab) { return static_cast<qint64>(tab->models().size()); };
  // Zero stands for no metrics yet; the scripted counts are all above zero, so the two cannot be
  // confused.
  const auto requests = [](LocalPluginInstanceTab* tab) {
    const auto& metrics = static_cast<EmbeddingInstanceTab*>(tab)->metrics();
    return metrics ? metrics->totalRequests : qint64(0);
  };
  const Case cases[] = {
      {"speech synthesis", common::WORKER_TYPE_TTS, tts + "GetVoices", [](QWidget* p) { return new TTSInstanceTab(p); },
       QString(), [modelCount](LocalPluginInstanceTab* t) { return modelCount(static_cast<TTSInstanceTab*>(t)); }, nullptr},
      {"translation", common::WORKER_TYPE_TRANSLATION, translation + "GetSupportedLanguages",
       [](QWidget* p) { return new TranslationInstanceTab(p); }, QString(),
       [modelCount](LocalPluginInstanceTab* t) { return modelCount(static_cast<TranslationInstanceTab*>(t)); }, nullptr},
      {"image embedding", common::WORKER_TYPE_IMAGE_EMBEDDING, image + "GetProviderInfo",
       [](QWidget* p) { return new ImageEmbeddingInstanceTab(p); }, QStringLiteral("获取指标失败"), requests,
       "image_embedding_instance_status"},
      {"text embedding", common::WORKER_TYPE_TEXT_EMBEDDING, text + "GetProviderInfo",
       [](QWidget* p) { return new TextEmbeddingInstanceTab(p); }, QStringLiteral("获取指标失败"), requests,
       "text_embedding_instance_status"},
  };
  // Collects the visible texts of the error view in order. Labels that carry a pixmap are skipped,
  // because they have no text to compare.
  const auto errorTexts = [](const LocalPluginInstanceTab* tab) {
    QStringList shown;
    for (const auto* label : tab->findChild<PluginErrorView*>()->findChildren<QLabel*>()) {
      if (label->pixmap().isNull() && label->isVisibleTo(tab)) shown << label->text();
    }
    return shown;
  };
  // An absent chip gives an empty text, which fails the comparison instead of crashing the test.
  const auto chipText = [](const LocalPluginInstanceTab* tab, const char* name) {
    auto* chip = tab->findChild<PluginTintChip*>(QString::fromLatin1(name));
    return chip != nullptr ? chip->text() : QString();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scope->setRunning(c.worker, true);
    LocalPluginInstanceTab* tab = c.open(&host);
    // Nothing held: the failure fills the tab, in its public words, under the tab's own title.
    ASSERT_TRUE(spinUntil([&] { return tab->error().has_value(); }));
    scope->settle();
    EXPECT_TRUE(tab->body()->showsError());
    const QString message = *tab->error();
    // The worker's own wording must not reach the user. The worker is running, so the message must
    // also differ from the one for a stopped plugin.
    EXPECT_FALSE(message.contains(QStringLiteral("worker gone")));
    EXPECT_NE(message, QStringLiteral("Plugin disconnected"));
    // Either the message alone or the title followed by the message; a further visible label would
    // fail the comparison.
    const QStringList expected = c.errorTitle.isEmpty() ? QStringList{message} : QStringList{c.errorTitle, message};
    EXPECT_EQ(errorTexts(tab), expected);
    // The first call failed, and the refresh stopped there without sending its second.
    EXPECT_EQ(calls(c.secondCall), 0U);
    if (c.chip != nullptr) EXPECT_EQ(chipText(tab, c.chip), QStringLiteral("断开"));

    // Answered: the error goes and the cards show.
    tab->findChild<QToolButton*>(QStringLiteral("plugin_instance_refresh_now"))->click();
    // Waits for both the error to go and the answer to arrive. What is held is now one model, or a
    // request count of 3 or 4, depending on the tab.
    ASSERT_TRUE(spinUntil([&] { return !tab->error() && c.held(tab) > 0; }));
    scope->settle();
    EXPECT_FALSE(tab->body()->showsError());
    const qint64 held = c.held(tab);
    if (c.chip != nullptr) EXPECT_EQ(chipText(tab, c.chip), QStringLiteral("已连接"));

    // A later failure is held, and what was shown stays: the answer before it in that refresh is not taken.
    tab->findChild<QToolButton*>(QStringLiteral("plugin_instance_refresh_now"))->click();
    // The third refresh gets two models, or a count of 30 or 40, from its first call, and then its
    // second call fails.
    ASSERT_TRUE(spinUntil([&] { return tab->error().has_value(); }));
    scope->settle();
    // One from the answered refresh and one from this failed one.
    EXPECT_EQ(calls(c.secondCall), 2U);
    EXPECT_FALSE(tab->body()->showsError());
    // Still the value of the second refresh: the larger answer of the first call was dropped along
    // with the failed refresh, so the tab does not mix two refreshes.
    EXPECT_EQ(c.held(tab), held);
    // The chip goes by the latest refresh, so it reads as disconnected although the cards keep the
    // earlier answer.
    if (c.chip != nullptr) EXPECT_EQ(chipText(tab, c.chip), QStringLiteral("断开"));
    delete tab;
    scope->setRunning(c.worker, false);
  }
}

// An instance tab whose every refresh waits for the answer the test gives it, in any order.
class HeldInstanceTab final : public LocalPluginInstanceTab {
 public:
  // The answers are held by reference, so the deque has to outlive the tab.
  HeldInstanceTab(std::deque<core::async::Completer<int>>& answers, QWidget* parent)
      : LocalPluginInstanceTab({QStringLiteral("held_instance_tab"), {5}, "HeldInstance"}, parent), answers_(answers) {}
  // Zero means that no answer has been taken over, so the tests complete with other numbers.
  int shown = 0;

 protected:
  // Reports a connection at all times, so a refresh goes on to load() without a worker.
  [[nodiscard]] bool connected(core::state::ProviderContainer&) const override { return true; }
  // Adds a completer for the test to answer and waits on it. The number is not stored here but in
  // the returned function, so an answer leaves no trace in the tab unless that function is run.
  QCoro::Task<LocalPluginAnswers> load(core::state::ProviderContainer&, core::async::LifetimeToken) override {
    // Adding at the end of a deque leaves references to its other elements valid. Earlier
    // refreshes can therefore go on waiting on their completers while later ones add theirs.
    const int answer = co_await answers_.emplace_back().wait();
    co_return [this, answer] { shown = answer; };
  }
  [[nodiscard]] bool holdsAnswers() const override { return shown != 0; }
  void renderCards() override {}

 private:
  std::deque<core::async::Completer<int>>& answers_;
};

// Refreshes are told apart by their place in the deque: opening the tab adds number 0, and each
// click adds the next.
TEST_F(PluginTabs, AnInstanceTabShowsOnlyItsLatestRefreshWhicheverAnswerComesLast) {
  start({});
  std::deque<core::async::Completer<int>> answers;
  auto* tab = new HeldInstanceTab(answers, &host);
  scope->settle();
  const auto refreshNow = [&] {
    tab->findChild<QToolButton*>(QStringLiteral("plugin_instance_refresh_now"))->click();
    scope->settle();
  };
  // Opening the tab has already started one refresh, before the button is used.
  ASSERT_EQ(answers.size(), 1U);
  refreshNow();
  ASSERT_EQ(answers.size(), 2U);

  // The later answer first: shown; the slow earlier one after it: dropped.
  answers[1].complete(2);
  scope->settle();
  EXPECT_EQ(tab->shown, 2);
  // Refresh 0 is still unanswered here, but it no longer counts, so the tab is not loading.
  EXPECT_FALSE(tab->loading());
  answers[0].complete(1);
  scope->settle();
  EXPECT_EQ(tab->shown, 2);

  // A slow earlier failure after a later answer: no error either.
  refreshNow();
  refreshNow();
  // The two clicks added numbers 2 and 3; the later one is answered first, and the earlier one
  // then fails.
  answers[3].complete(4);
  answers[2].completeError(std::make_exception_ptr(std::runtime_error("worker gone")));
  scope->settle();
  EXPECT_EQ(tab->shown, 4);
  EXPECT_FALSE(tab->error().has_value());

  // An earlier answer before the later one: dropped too, and the tab still waits for the latest.
  refreshNow();
  refreshNow();
  answers[4].complete(5);
  scope->settle();
  // Answer 5 belongs to the earlier of the two refreshes. The 4 from before stays until refresh 5
  // is answered with 6.
  EXPECT_EQ(tab->shown, 4);
  EXPECT_TRUE(tab->loading());
  answers[5].complete(6);
  scope->settle();
  EXPECT_EQ(tab->shown, 6);
  EXPECT_FALSE(tab->loading());
  // The deque is a local of this test and host is not, so the tab is deleted here and not left to
  // host, which would destroy it after the answers it refers to.
  delete tab;
}

// The node agent's managed recognition, held by the test: each answer is given when the test says.
class HeldRecognition final : public voice::ManagedRecognitionGateway {
 public:
  // Neither the path nor the surface is looked at, so a test can name a file that does not exist.
  QCoro::Task<voice::ManagedMediaAssetResponse> adopt(QString, QString) override {
    voice::ManagedMediaAssetResponse answer{std::nullopt, asset()};
    co_return answer;
  }
  // Starts at revision 1, below the value the revision field begins with, so that a later get()
  // reports something newer.
  QCoro::Task<voice::ManagedMediaRecognitionOperationResponse> start(QString, voice::ManagedMediaAssetReference) override {
    voice::ManagedMediaRecognitionOperationResponse answer{std::nullopt, operation(1, voice::ManagedMediaRecognitionOperationState::queued)};
    co_return answer;
  }
  // Hands out the stream of the events field whatever operation is asked for. Closing that field
  // ends the watch without a final event.
  core::async::Stream<voice::ManagedMediaRecognitionEvent> watch(QString, quint64) override { return events->stream(); }
  // Answers from the two fields as they are at the time of the call, so a test changes what is
  // found later by setting them.
  QCoro::Task<voice::ManagedMediaRecognitionOperationResponse> get(QString) override {
    voice::ManagedMediaRecognitionOperationResponse answer{std::nullopt, operation(revision, state)};
    co_return answer;
  }
  // Answers one revision above the one passed in: a cancel at revision 2 comes back as revision 3,
  // in the state held in cancelState.
  QCoro::Task<voice::ManagedMediaRecognitionOperationResponse> cancel(QString, QString, quint64 r) override {
    voice::ManagedMediaRecognitionOperationResponse answer{std::nullopt, operation(r + 1, cancelState)};
    co_return answer;
  }
  QCoro::Task<voice::ReleaseManagedMediaAssetResponse> release(QString, voice::ManagedMediaAssetReference) override {
    co_return voice::ReleaseManagedMediaAssetResponse{std::nullopt, true};
  }

  static voice::ManagedMediaAssetReference asset() {
    return {QStringLiteral("asset-1"), 1, voice::ManagedMediaKind::audio, 10, QStringLiteral("audio/wav"), QByteArray("a1")};
  }
  static voice::ManagedMediaRecognitionOperation operation(quint64 revision, voice::ManagedMediaRecognitionOperationState s) {
    voice::ManagedMediaRecognitionOperation o;
    o.operationId = QStringLiteral("op-1");
    o.revision = revision;
    o.state = s;
    o.totalItems = 1;
    // Built from revision and state, so that the encoded form changes along with the operation.
    o.encoded = QByteArray::number(revision) + QByteArray::number(static_cast<int>(s));
    return o;
  }

  quint64 revision = 2;
  voice::ManagedMediaRecognitionOperationState state = voice::ManagedMediaRecognitionOperationState::running;
  // Cancelling is not an end state: with this default a cancelled operation still has to be asked
  // about later.
  voice::ManagedMediaRecognitionOperationState cancelState = voice::ManagedMediaRecognitionOperationState::cancelling;
  // Delivery is synchronous, so closing or adding to the stream reaches its listeners within the
  // call.
  std::shared_ptr<core::async::BroadcastStream<voice::ManagedMediaRecognitionEvent>> events =
      std::make_shared<core::async::BroadcastStream<voice::ManagedMediaRecognitionEvent>>(core::async::Delivery::Sync);
};

TEST_F(PluginTabs, TheRecognitionDebugTabFollowsItsPhasesAndARefusedStartIsTold) {
  // The test keeps its own pointer, through which it later closes the stream and changes the
  // fields that the tab's controller sees.
  auto recognition = std::make_shared<HeldRecognition>();
  PluginFilePickers pickers;
  // Stands in for the file dialog. It also checks that the filter offers WAV files; the path it
  // returns is not opened by the fake gateway.
  pickers.pickFile = [](QWidget*, const QString&, const QString& filter) {
    EXPECT_TRUE(filter.contains(QStringLiteral("*.wav")));
    return QStringLiteral("/home/demo/voice.wav");
  };
  pickers.pickFolder = [](QWidget*, const QString&) { return QString(); };
  start({}, {voice::managedRecognitionGatewayProvider.overrideWithValue(
                 std::shared_ptr<voice::ManagedRecognitionGateway>(recognition)),
             pluginFilePickersProvider.overrideWithValue(pickers)});
  auto* tab = new ASRDebugTab(&host);
  tab->show();
  scope->settle();
  auto* cancel = tab->findChild<QPushButton*>(QStringLiteral("media_recognition_cancel"));
  auto* retry = tab->findChild<QPushButton*>(QStringLiteral("media_recognition_retry_cleanup"));
  auto* phase = tab->findChild<QLabel*>(QStringLiteral("media_recognition_phase"));
  EXPECT_FALSE(tab->startButton()->isEnabled());  // nothing picked
  EXPECT_FALSE(phase->isVisible());

  tab->selectButton()->click();
  scope->settle();
  EXPECT_TRUE(tab->startButton()->isEnabled());

  // Queued: nothing new can be picked or started; the run can be cancelled.
  tab->startButton()->click();
  scope->settle();
  // Reads the provider anew on each call, so the checks see the state at that moment.
  const auto state = [&] {
    return scope->container.read(voice::managedRecognitionProvider(voice::ManagedRecognitionSurface::asrDebug));
  };
  ASSERT_EQ(state().phase, voice::ManagedRecognitionPhase::queued);
  EXPECT_FALSE(tab->selectButton()->isEnabled());
  EXPECT_FALSE(tab->startButton()->isEnabled());
  EXPECT_TRUE(cancel->isVisible());
  EXPECT_TRUE(phase->isVisible());
  EXPECT_EQ(phase->accessibleName(), phase->text());  // announced as it changes

  // The watch ends early while the node agent still runs it: failed, and the clean-up pends.
  recognition->events->close();
  scope->settle();
  ASSERT_EQ(state().phase, voice::ManagedRecognitionPhase::failed);
  // The chain behind this: get() reports revision 2 as running, cancel() answers with revision 3
  // as cancelling, and neither is an end, so the clean-up has to be taken up again later.
  ASSERT_TRUE(state().failureCleanupPending);
  EXPECT_FALSE(cancel->isVisible());
  EXPECT_TRUE(retry->isVisible());
  EXPECT_TRUE(tab->selectButton()->isEnabled());
  // Another file may be picked while the clean-up pends, but it cannot be started.
  EXPECT_FALSE(tab->startButton()->isEnabled());

  // A start asked anyway (the button is off, a keyboard shortcut or an old click) is refused and told.
  messages.clear();
  // Calls start() directly, past the disabled button, and waits until it has run to its end, so
  // the message is there to be checked.
  core::async::blockingWait(tab->start());
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages.first(), QStringLiteral("上一次识别尚未结束或其后台清理尚未完成，请稍后重试。"));
  // The refusal leaves the earlier run's state alone; no new run has replaced it.
  EXPECT_EQ(state().phase, voice::ManagedRecognitionPhase::failed);

  // The retry finds the operation ended: the clean-up is done and a new start is offered.
  recognition->state = voice::ManagedMediaRecognitionOperationState::cancelled;
  recognition->revision = 4;  // after the cancel's own revision 3
  retry->click();
  scope->settle();
  // get() now reports revision 4 as cancelled, an end state newer than the cancel's answer, so
  // nothing is left to clean up.
  EXPECT_FALSE(state().failureCleanupPending);
  EXPECT_FALSE(retry->isVisible());
  EXPECT_TRUE(tab->startButton()->isEnabled());
}

// The dimension is taken from the vector's length, so the two cannot disagree. The result is a
// whole script entry, from which the callers take the inner response.
QJsonObject embeddingAnswer(const QJsonArray& vector, const char* model) {
  return QJsonObject{{"response", QJsonObject{{"embedding", vector}, {"dimension", vector.size()}, {"modelName", model},
                                              {"processingTimeMs", "12"}}}};
}

TEST_F(PluginTabs, TheDiarizationTabGathersVoiceprintsForComparisonUntilCleared) {
  const QString service = QStringLiteral("/vantrel.client.plugins.diarization.DiarizationService/");
  // Answers by request order: the same speaker twice, a refusal, then someone else.
  QJsonArray extract;
  // The inner response is taken out so that "times" can be put beside it. The vector has length
  // one, since 0.36 + 0.64 = 1, so its similarity with itself is exactly 1.
  extract.append(QJsonObject{{"times", 1}, {"response", embeddingAnswer({0.6, 0.8, 0.0}, "ecapa").value("response")}});
  extract.append(QJsonObject{{"times", 1}, {"response", embeddingAnswer({0.6, 0.8, 0.0}, "ecapa").value("response")}});
  // This refusal arrives as a normal response with an error inside and not as a failed call, so
  // the tab has to look into the answer to notice it.
  extract.append(QJsonObject{{"times", 1},
                             {"response", QJsonObject{{"error", QJsonObject{{"code", "ERROR_CODE_INTERNAL_ERROR"},
                                                                            {"message", "Traceback: decoder"}}}}}});
  // At a right angle to the vector of the first two, so its similarity with either of them is 0.
  extract.append(QJsonObject{{"response", embeddingAnswer({0.0, 0.0, 1.0}, "ecapa").value("response")}});
  start({{service + "GetModels", tabAnswer({{"models", QJsonArray{QJsonObject{{"definition", QJsonObject{{"displayName", "ECAPA"}}},
                                                                             {"embeddingDimension", 3}}}}})},
         {service + "ExtractEmbedding", extract}});
  QTemporaryDir dir;
  const auto audio = [&](const char* name) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The length is passed along because the text contains zero bytes, at the first of which a
    // plain C string would end.
    file.write(QByteArray("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x22\x56\0\0", 28) + QByteArray(16, 0));
    return path;
  };
  // Not running: an extraction says so and sends nothing.
  auto* tab = new DiarizationDebugTab(&host);
  scope->settle();
  std::vector<QString> errors;
  // The tab reports through the shared operation state. The errors are gathered as they pass, so
  // one that is cleared again soon is still recorded.
  auto listening = scope->container.listen(diarizationOperationProvider, [&](const auto&, const auto& s) {
    if (s.error) errors.push_back(*s.error);
  });
  tab->usePickedFile(audio("alice.wav"));
  core::async::blockingWait(tab->extractEmbedding());
  ASSERT_EQ(errors.size(), 1U);
  EXPECT_EQ(errors.back(), QStringLiteral("Plugin disconnected"));
  EXPECT_EQ(calls(service + "ExtractEmbedding"), 0U);
  // The second tab is opened after the worker has started, so that it begins with a client.
  delete tab;

  scope->setRunning(common::WORKER_TYPE_DIARIZATION, true);
  tab = new DiarizationDebugTab(&host);
  ASSERT_TRUE(spinUntil([&] { return tab->models().size() == 1; }));
  auto* extractButton = tab->findChild<QPushButton*>(QStringLiteral("diarization_extract"));
  const auto extractFile = [&](const char* name) {
    // The count before the call tells this extraction's request from those of earlier files.
    const auto before = calls(service + "ExtractEmbedding");
    tab->usePickedFile(audio(name));
    // The wait below needs both conditions. The button is enabled before the request goes out as
    // well, so it would not do alone, and the count rises before the answer has come.
    auto run = tab->extractEmbedding();
    // Sent, answered, and the button offered again.
    EXPECT_TRUE(spinUntil([&] { return calls(service + "ExtractEmbedding") == before + 1 && extractButton->isEnabled(); }));
    scope->settle();
  };
  extractFile("alice.wav");
  EXPECT_EQ(tab->entries().size(), 1);
  auto* result = tab->findChild<QWidget*>(QStringLiteral("diarization_result"));
  ASSERT_NE(result, nullptr);
  EXPECT_TRUE(result->isVisibleTo(tab));
  // The comparison card is kept and shown only for a pair or more.
  const auto comparing = [&] {
    auto* card = tab->findChild<QWidget*>(QStringLiteral("diarization_comparison"));
    return card != nullptr && card->isVisibleTo(tab);
  };
  EXPECT_FALSE(comparing());  // one is not a pair

  extractFile("alice-again.wav");
  ASSERT_EQ(tab->entries().size(), 2);
  auto rows = tab->findChildren<QWidget*>(QStringLiteral("diarization_similarity_row"));
  // Two voiceprints make one pair.
  ASSERT_EQ(rows.size(), 1);
  QStringList shown;
  for (auto* label : rows.front()->findChildren<QLabel*>()) shown << label->text();
  // 0.6 × 0.6 + 0.8 × 0.8 = 1, shown with four decimals.
  EXPECT_TRUE(shown.join(u'|').contains(QStringLiteral("1.0000"))) << shown.join(u'|').toStdString();
  EXPECT_TRUE(shown.join(u'|').contains(QStringLiteral("可能同一人")));

  // A refusal shows its public text, keeps the voiceprints and no result.
  extractFile("noise.wav");
  ASSERT_TRUE(tab->error().has_value());
  EXPECT_FALSE(tab->error()->contains(QStringLiteral("Traceback")));
  // The refused file adds no voiceprint, so the two from before are still there to be compared.
  EXPECT_EQ(tab->entries().size(), 2);
  // The last result is dropped as well, so an old one does not stand beside the new error.
  EXPECT_FALSE(tab->lastResponse().has_value());

  extractFile("bob.wav");
  ASSERT_EQ(tab->entries().size(), 3);
  rows = tab->findChildren<QWidget*>(QStringLiteral("diarization_similarity_row"));
  ASSERT_EQ(rows.size(), 3);  // (1,2), (1,3), (2,3)
  shown.clear();
  // Index 1 is the pair of the first and the third voiceprint: 0.6 × 0 + 0.8 × 0 + 0 × 1 = 0.
  for (auto* label : rows.at(1)->findChildren<QLabel*>()) shown << label->text();
  EXPECT_TRUE(shown.join(u'|').contains(QStringLiteral("0.0000"))) << shown.join(u'|').toStdString();
  EXPECT_TRUE(shown.join(u'|').contains(QStringLiteral("可能不同人")));

  // Clear: the comparison goes, and one more voiceprint alone does not bring it back.
  tab->findChild<QPushButton*>(QStringLiteral("diarization_clear"))->click();
  scope->settle();
  EXPECT_TRUE(tab->entries().isEmpty());
  EXPECT_FALSE(comparing());
  extractFile("carol.wav");
  EXPECT_FALSE(comparing());
  // Every file goes as 16 kHz mono WAV, here a 22.05 kHz one.
  const auto body = node->agent.requests(service + "ExtractEmbedding").front().value("body").toObject();
  EXPECT_EQ(body.value("sampleRateHz").toInt(), 16000);
  EXPECT_EQ(body.value("channels").toInt(), 1);
  EXPECT_EQ(body.value("audioFormat").toString(), QStringLiteral("AUDIO_FORMAT_WAV"));
}

// A refresh during a load: the models card keeps loading until the newest load has answered,
// and that answer is the one shown.
TEST_F(PluginTabs, OverlappingModelLoadsKeepTheCardLoadingUntilTheLastAnswers) {
  const QString service = QStringLiteral("/vantrel.client.plugins.diarization.DiarizationService/");
  // Each entry serves one call, and its delay decides when the answer comes, which lets two loads
  // overlap in a known way.
  const auto models = [](std::initializer_list<const char*> names, int delayMs) {
    QJsonArray list;
    for (const char* name : names) {
      list.append(QJsonObject{{"definition", QJsonObject{{"modelId", name}, {"displayName", name}}}});
    }
    return QJsonObject{{"times", 1}, {"delayMs", delayMs}, {"response", QJsonObject{{"models", list}}}};
  };
  // The opening load is answered at once, the older refresh after 300 ms and the newer one after
  // 1500 ms, so the older ends well before the newer.
  start({{service + "GetModels", QJsonArray{models({"first"}, 0), models({"older"}, 300),
                                            models({"newer", "newest"}, 1500)}}});
  scope->setRunning(common::WORKER_TYPE_DIARIZATION, true);
  auto* tab = new DiarizationDebugTab(&host);
  auto* refresh = tab->findChild<QToolButton*>(QStringLiteral("diarization_models_refresh"));
  ASSERT_NE(refresh, nullptr);
  // The refresh button is hidden while the card loads, so its visibility is used here and below as
  // the sign that loading is over.
  ASSERT_TRUE(spinUntil([&] { return tab->models().size() == 1 && refresh->isVisibleTo(tab); }));
  auto older = tab->loadModels();
  // The second request has to be in before the third is made, or the two could receive each
  // other's scripted answers.
  ASSERT_TRUE(spinUntil([&] { return calls(service + "GetModels") == 2; }));
  auto newer = tab->loadModels();
  ASSERT_TRUE(spinUntil([&] { return older.isReady(); }));
  scope->settle();
  // The older load has ended while the newer one is still under way, and that is the moment at
  // which the card must not look finished.
  EXPECT_FALSE(newer.isReady());
  EXPECT_FALSE(refresh->isVisibleTo(tab)) << "still loading";
  ASSERT_TRUE(spinUntil([&] { return newer.isReady(); }));
  scope->settle();
  EXPECT_TRUE(refresh->isVisibleTo(tab));
  // Two models are the newest answer; the first and the older one held a single model each.
  ASSERT_EQ(tab->models().size(), 2);
  EXPECT_EQ(tab->models().front().displayName, QStringLiteral("newer"));
}

// Theme callbacks and other helper objects hung below root.
int helperObjects(const QWidget* root) {
  int n = 0;
  for (const QObject* child : root->findChildren<QObject*>()) {
    // findChildren goes down the whole tree. Layouts are counted too, so the number means
    // something only when compared with an earlier count of the same widget.
    n += child->isWidgetType() ? 0 : 1;
  }
  return n;
}

// Joins the visible label texts with a bar, so that a search within the result is not matched by
// the end of one label and the start of the next.
QString shownTexts(const QWidget* root) {
  QStringList out;
  for (const auto* label : root->findChildren<QLabel*>()) {
    if (label->isVisibleTo(root)) out << label->text();
  }
  return out.join(u'|');
}

// Loads and detects twice with answers that differ in one property of the same entry. The row's
// pointer must survive while its text changes, which an added or rebuilt row would not satisfy.
TEST_F(PluginTabs, DebugTabRowsTakeANewStateInPlaceAndKeepOneThemeCallback) {
  const QString diarization = QStringLiteral("/vantrel.client.plugins.diarization.DiarizationService/");
  const QString translation = QStringLiteral("/vantrel.client.plugins.translation.TranslationService/");
  // The id stays the same in both answers and the recommendation alone changes, so the second
  // answer describes the row already shown.
  const auto model = [](bool recommended) {
    const QJsonObject definition{{"modelId", "ecapa"}, {"displayName", "ECAPA"}, {"recommended", recommended}};
    return QJsonObject{{"times", 1}, {"response", QJsonObject{{"models", QJsonArray{QJsonObject{{"definition", definition}}}}}}};
  };
  // The same language comes back with another confidence: 0.4 is shown as 40.0% and 0.9 as 90.0%.
  const auto detected = [](double confidence) {
    const QJsonObject english{{"languageCode", "eng_Latn"}, {"confidence", confidence}};
    return QJsonObject{{"times", 1}, {"response", QJsonObject{{"detectedLanguages", QJsonArray{english}}}}};
  };
  start({{diarization + "GetModels", QJsonArray{model(false), model(true)}},
         {translation + "GetSupportedLanguages", tabAnswer({})},
         {translation + "GetModels", tabAnswer({})},
         {translation + "DetectLanguage", QJsonArray{detected(0.4), detected(0.9)}}});
  scope->setRunning(common::WORKER_TYPE_DIARIZATION, true);
  scope->setRunning(common::WORKER_TYPE_TRANSLATION, true);

  // A model that becomes the recommended one keeps its row, which now says so.
  auto* voiceprints = new DiarizationDebugTab(&host);
  ASSERT_TRUE(spinUntil([&] { return voiceprints->models().size() == 1; }));
  scope->settle();
  // Turns null if the row is destroyed, so the check after the second load proves that the row was
  // reused.
  QPointer<QWidget> modelRow = voiceprints->findChild<QWidget*>(QStringLiteral("diarization_model_row"));
  ASSERT_TRUE(modelRow);
  EXPECT_FALSE(shownTexts(modelRow).contains(QStringLiteral("Default")));
  core::async::blockingWait(voiceprints->loadModels());
  scope->settle();
  ASSERT_TRUE(modelRow);
  // Also rules out that a second row was added beside the one kept.
  EXPECT_EQ(voiceprints->findChildren<QWidget*>(QStringLiteral("diarization_model_row")).size(), 1);
  EXPECT_TRUE(shownTexts(modelRow).contains(QStringLiteral("Default"))) << shownTexts(modelRow).toStdString();
  // Picking files again and again recolours the file's name without piling up callbacks.
  QTemporaryDir dir;
  // Ten picks must leave this number as it is; one callback added per pick would raise it by ten.
  const int helpers = helperObjects(voiceprints);
  for (int i = 0; i < 10; ++i) {
    // The files do not exist; naming them is enough, since the name on display is what is
    // recoloured.
    voiceprints->usePickedFile(dir.filePath(QStringLiteral("clip%1.wav").arg(i)));
    scope->settle();
  }
  EXPECT_EQ(helperObjects(voiceprints), helpers);
  EXPECT_EQ(voiceprints->findChild<QLabel*>(QStringLiteral("diarization_file_name"))->text(), QStringLiteral("clip9.wav"));

  // A candidate that turns confident keeps its row; the text being typed and its focus stay.
  auto* tab = new TranslationDebugTab(&host);
  ASSERT_TRUE(spinUntil([&] { return calls(translation + "GetModels") >= 1; }));
  scope->settle();
  tab->inputField()->setPlainText(QStringLiteral("Hello there"));
  core::async::blockingWait(tab->performDetection());
  scope->settle();
  QPointer<QWidget> candidate = tab->findChild<QWidget*>(QStringLiteral("translation_candidate"));
  ASSERT_TRUE(candidate);
  EXPECT_TRUE(shownTexts(candidate).contains(QStringLiteral("40.0%"))) << shownTexts(candidate).toStdString();
  // Focus and typed text are put in place between the two detections, so that a rebuilt form would
  // lose them.
  tab->inputField()->setFocus();
  tab->inputField()->moveCursor(QTextCursor::End);
  // Sent as key presses, at the end of the text, as when a user goes on typing.
  QTest::keyClicks(tab->inputField(), QStringLiteral(" again"));
  core::async::blockingWait(tab->performDetection());
  scope->settle();
  ASSERT_TRUE(candidate);
  EXPECT_EQ(tab->findChildren<QWidget*>(QStringLiteral("translation_candidate")).size(), 1);
  EXPECT_TRUE(shownTexts(candidate).contains(QStringLiteral("90.0%"))) << shownTexts(candidate).toStdString();
  EXPECT_TRUE(tab->inputField()->hasFocus());
  EXPECT_EQ(tab->inputField()->toPlainText(), QStringLiteral("Hello there again"));
}

TEST_F(PluginTabs, TheBatchCardSendsTheLinesItHoldsAndShowsEachBesideItsSource) {
  const QString service = QStringLiteral("/vantrel.client.plugins.translation.TranslationService/");
  start({{service + "GetSupportedLanguages", tabAnswer({{"languages", QJsonArray{QJsonObject{{"languageCode", "eng_Latn"}, {"name", "English"}},
                                                                                 QJsonObject{{"languageCode", "zho_Hans"}, {"name", "中文"}}}}})},
         {service + "GetModels", tabAnswer({})},
         {service + "TranslateBatch",
          QJsonArray{QJsonObject{{"times", 1},
                                 {"response", QJsonObject{{"results", QJsonArray{QJsonObject{{"translatedText", "Hello"}},
                                                                                 QJsonObject{{"translatedText", "World"}}}},
                                                          {"processingTimeMs", "7"}}}},
                     // An answer carrying an error, even of the success code, is not a result.
                     QJsonObject{{"response", QJsonObject{{"error", QJsonObject{{"code", "ERROR_CODE_SUCCESS"}}},
                                                          {"results", QJsonArray{QJsonObject{{"translatedText", "x"}}}}}}}}}});
  // No client: the batch cannot be asked for.
  auto* tab = new TranslationDebugTab(&host);
  // No worker has been started, so the tab is opened without a client to send a batch through.
  scope->settle();
  auto* card = tab->batchCard();
  auto* run = card->findChild<QPushButton*>(QStringLiteral("translation_batch_run"));
  EXPECT_FALSE(run->isEnabled());
  // Opened again below with the worker running; the card and button pointers belong to this tab
  // and are looked up anew.
  delete tab;

  scope->setRunning(common::WORKER_TYPE_TRANSLATION, true);
  tab = new TranslationDebugTab(&host);
  card = tab->batchCard();
  run = card->findChild<QPushButton*>(QStringLiteral("translation_batch_run"));
  ASSERT_TRUE(spinUntil([&] { return calls(service + "GetModels") == 1; }));
  scope->settle();
  EXPECT_TRUE(run->isEnabled());
  // Four lines, of which the second and the last are blank. The blank ones are dropped and the
  // spaces and line end around 世界 are trimmed, which leaves the two texts checked below.
  card->inputField()->setPlainText(QStringLiteral("你好\n\n  世界  \r\n"));
  run->click();
  ASSERT_TRUE(spinUntil([&] { return card->lastResult().has_value(); }));
  scope->settle();
  const auto body = node->agent.requests(service + "TranslateBatch").front().value("body").toObject();
  EXPECT_EQ(body.value("texts").toArray(), (QJsonArray{"你好", "世界"}));
  EXPECT_EQ(body.value("targetLanguage").toString(), QStringLiteral("eng_Latn"));
  EXPECT_FALSE(body.contains("sourceLanguage"));
  // Hides the function of the same name and returns a list, so contains() compares whole labels
  // and not parts of a joined text.
  const auto shownTexts = [card] {
    QStringList out;
    for (auto* label : card->findChildren<QLabel*>()) {
      if (label->isVisibleTo(card)) out << label->text();
    }
    return out;
  };
  EXPECT_TRUE(shownTexts().contains(QStringLiteral("[0] 你好")));
  EXPECT_TRUE(shownTexts().contains(QStringLiteral("[1] 世界")));
  EXPECT_TRUE(shownTexts().contains(QStringLiteral("World")));
  // The source lines follow the field as it reads now: one line left, the second result has none.
  card->inputField()->setPlainText(QStringLiteral("Bonjour"));
  scope->settle();
  EXPECT_TRUE(shownTexts().contains(QStringLiteral("[0] Bonjour")));
  // The two results from before are still shown, but the field now has one line, so index 1 has no
  // source and gets the dots.
  EXPECT_TRUE(shownTexts().contains(QStringLiteral("[1] ...")));

  // The second request gets the scripted answer that carries both an error and a result.
  run->click();
  ASSERT_TRUE(spinUntil([&] { return card->error().has_value(); }));
  // The earlier result is gone too, so the card does not show it as the outcome of the failed run.
  EXPECT_FALSE(card->lastResult().has_value());
  // Blank lines alone send nothing.
  card->inputField()->setPlainText(QStringLiteral(" \n \n"));
  run->click();
  scope->settle();
  // The answered batch and the one with the error; the click with blank lines added none.
  EXPECT_EQ(calls(service + "TranslateBatch"), 2U);
}

TEST_F(PluginTabs, APickedImageShowsItsNameAsItReadsAndAnUnreadableOneSaysWhy) {
  QTemporaryDir dir;
  const QString named = dir.filePath(QStringLiteral("R&D.bin"));
  QFile file(named);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The content is not an image on purpose: this pick is about the name, and it is accepted
  // without an error.
  file.write("not a picture");
  file.close();
  const QString missing = dir.filePath(QStringLiteral("gone.png"));
  QString next = named;
  PluginFilePickers pickers;
  // next is captured by reference, so the test decides before each click what the dialog returns.
  pickers.pickFile = [&next](QWidget*, const QString&, const QString&) { return next; };
  pickers.pickFolder = [](QWidget*, const QString&) { return QString(); };
  start({}, {pluginFilePickersProvider.overrideWithValue(pickers)});
  auto* tab = new ImageEmbeddingDebugTab(&host);
  tab->show();
  scope->settle();
  auto* pick = tab->findChild<QPushButton*>(QStringLiteral("image_embedding_pick"));
  ASSERT_NE(pick, nullptr);
  pick->click();
  // Waits for the part after the ampersand, because the button's text holds the ampersand doubled.
  ASSERT_TRUE(spinUntil([&] { return pick->text().contains(QStringLiteral("D.bin")); }));
  // No "&" taken for a shortcut: the button reads the file's own name.
  EXPECT_TRUE(QKeySequence::mnemonic(pick->text()).isEmpty());
  // Qt shows "&&" on a button as one "&", so turning R&&D.bin back gives the file's own name.
  EXPECT_EQ(QString(pick->text()).replace(QStringLiteral("&&"), QStringLiteral("&")), QStringLiteral("R&D.bin"));
  EXPECT_FALSE(tab->error().has_value());
  // A file that is gone: the plain cause, never the node agent's failure text.
  next = missing;
  pick->click();
  ASSERT_TRUE(spinUntil([&] { return tab->error().has_value(); }));
  // The message names the full path, so the user can tell which file was meant.
  EXPECT_EQ(*tab->error(), QStringLiteral("文件不存在：") + missing);
}

// A picked picture within the cap is shown whatever its colour type and depth (the toolkit alone
// refuses a grey 6000 × 6000 PNG); one cut short is named when it is picked, not sent.
TEST_F(PluginTabs, APickedPictureIsShownWithinTheCapAndACutOneIsNamed) {
  using namespace deskui_testing;
  const ToolkitImageLimit toolkitDefault;
  QTemporaryDir dir;
  // The file is closed when out goes out of scope at the return, so its content is on disk before
  // the tab is given the path.
  const auto write = [&](const char* name, const QByteArray& bytes) {
    QFile out(dir.filePath(QString::fromLatin1(name)));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return out.fileName();
  };
  const QByteArray jpeg = encodedPicture(noisePicture(64, 48), "JPEG");
  const QByteArray png = encodedPicture(noisePicture(64, 48), "PNG");
  // The accepted pictures come before the cut ones, so a refusal is also tried on a tab that
  // already shows a picture.
  const struct {
    QString path;
    bool shown;
  } cases[] = {
      {write("small.png", png), true},
      {write("grey.png", streamedPng({6000, 6000, PngColour::grey, 8})), true},
      {write("cut.png", cutShort(png)), false},
      {write("closed.jpg", cutShort(jpeg, true)), false},
  };
  QString next;
  PluginFilePickers pickers;
  pickers.pickFile = [&next](QWidget*, const QString&, const QString&) { return next; };
  pickers.pickFolder = [](QWidget*, const QString&) { return QString(); };
  // A scope without scripted methods and without a worker: picking and checking a picture needs no
  // answer from one.
  start({}, {pluginFilePickersProvider.overrideWithValue(pickers)});
  auto* tab = new ImageEmbeddingDebugTab(&host);
  tab->show();
  scope->settle();
  auto* pick = tab->findChild<QPushButton*>(QStringLiteral("image_embedding_pick"));
  ASSERT_NE(pick, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    next = c.path;
    // The accessible name ends with the bare file name, while the error ends with the whole path,
    // so both are kept for the wait.
    const QString name = QFileInfo(c.path).fileName();
    pick->click();
    // Until this file is taken (the pick area names it) or named as refused.
    ASSERT_TRUE(spinUntil([&] {
      // Both conditions ask for this case's own file; an error or a name left from the case before
      // would otherwise end the wait too early.
      return (tab->error() && tab->error()->endsWith(c.path)) || pick->accessibleName().endsWith(name);
    }));
    if (c.shown) {
      // An icon on the pick button is the sign that the picture was decoded, and not just accepted
      // by its name.
      EXPECT_FALSE(pick->icon().isNull());
      EXPECT_FALSE(tab->error().has_value());
    } else {
      ASSERT_TRUE(tab->error().has_value());
      // Both cut files get the same text whatever their format, with the path as the part that
      // differs.
      EXPECT_EQ(*tab->error(), QStringLiteral("图片数据不完整，文件被截断或没有完整保存：") + c.path);
    }
  }
}

}  // namespace
}  // namespace features::plugin_manager
