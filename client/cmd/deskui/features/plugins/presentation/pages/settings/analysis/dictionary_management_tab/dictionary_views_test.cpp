// The views of the language resources tab against the fake node agent: the entry pager at a total
// of exactly 100, the stopword chips four a row with the local filter and the add dialog's split,
// the relation rule dialog that saves one window under its automation key, an entry and a
// stopword added in the demo run that stay and show, the synonym dialogs' checks and what they
// send, the text asset editor, and the page's outcome messages.

#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/feedback/app_feedback.h"
#include "core/state/consumer.h"
#include "core/widgets/responsive_dialog.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/dictionary_management_tab.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/dictionary_operation_feedback.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/dictionary_operation_notifier.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/query_providers.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/views/analysis_assets_view.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/views/custom_dictionary_view.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/views/stopwords_view.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/views/synonyms_view.h"
#include "features/plugins/testing/plugin_settings_test_scope.h"

namespace features::plugin_manager::analysis {
namespace {

using core::connection::testing::spinUntil;

// Full gRPC path of a method, used both as the key of a scripted reply and to look up recorded
// requests. "QueryEntries" gives a path that ends in AnalysisDictionaryFacadeService/QueryEntries.
QString facade(const char* method) {
  return QStringLiteral("/vantrel.facade.analysis.AnalysisDictionaryFacadeService/") + QLatin1String(method);
}
// A script of one reply without a condition. The same reply serves repeated calls, whatever they
// ask for.
QJsonArray always(const QJsonObject& response) { return QJsonArray{QJsonObject{{"response", response}}}; }

// Dialogs are windows of their own and not found below the host, so the search covers each
// top-level widget. findChild looks at descendants only, hence the second test for the window
// itself. The result is null when nothing matches, and the first match wins when two windows hold
// the same name.
template <class T>
T* findIn(const QString& name) {
  for (auto* top : QApplication::topLevelWidgets()) {
    if (auto* w = top->findChild<T*>(name)) {
      return w;
    }
    if (top->objectName() == name) {
      if (auto* w = qobject_cast<T*>(top)) {
        return w;
      }
    }
  }
  return nullptr;
}

// Runs real views against a scripted agent process. A test calls start or startDemo first, then
// creates its views as children of host, which is how they reach the scope.
class DictionaryViews : public ::testing::Test {
 protected:
  // The order matters: the agent must run before the connector reads its files, and the connector
  // is initialised before a scope hands it to the views. The assertion returns from this function,
  // which works only while it returns void.
  void start(const QJsonObject& methods) {
    core::connection::NodeAgentConnector::resetEndpointForTesting();
    const QJsonObject scenario{{"machineId", "m"}, {"health", QJsonObject{{"status", "SERVICE_STATUS_SERVING"}}}, {"methods", methods}};
    ASSERT_TRUE(agent.start(QString::fromUtf8(QJsonDocument(scenario).toJson())));
    connector = std::make_unique<core::connection::NodeAgentConnector>(core::connection::nodeAgentFilesIn(agent.dataDir()));
    core::async::blockingWait(connector->initialize());
    // The override passes a bare pointer; the fixture keeps ownership of the connector.
    scope = std::make_unique<testing::PluginSettingsTestScope>(std::vector<core::state::Override>{
        core::connection::nodeAgentConnectorProvider.overrideWithValue(connector.get())});
    host.resize(900, 700);
    core::state::attachScope(host, scope->container);
    // Collects the text of each feedback event in order. An empty value carries no message and is
    // skipped.
    feedback = scope->container.listen(core::feedback::appFeedbackProvider,
                                       [this](const std::optional<core::feedback::AppFeedbackEvent>& e) {
                                         if (e) {
                                           messages << e->message;
                                         }
                                       });
  }
  // Takes only the "methods" object from the demo file; start supplies the machine id and the
  // health status around it.
  void startDemo() {
    QFile fragment(QStringLiteral(PLUGIN_ANALYSIS_DEMO_FRAGMENT));
    ASSERT_TRUE(fragment.open(QIODevice::ReadOnly));
    start(QJsonDocument::fromJson(fragment.readAll()).object().value(QStringLiteral("methods")).toObject());
  }
  // The body of the latest call to the method, or an empty object when there was none, so that a
  // missing call shows up as a failed comparison and not as a crash.
  QJsonObject lastBody(const char* method) {
    const auto calls = agent.requests(facade(method));
    return calls.empty() ? QJsonObject() : calls.back().value("body").toObject();
  }
  // A failed test can leave a dialog open. Closing it here happens while the scope and the
  // connector still exist, since the members are destroyed after TearDown.
  void TearDown() override {
    for (auto* top : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<QDialog*>(top)) {
        dialog->done(0);
      }
    }
  }

  // Members are destroyed in reverse order, so the order here is part of the design: host goes
  // first with its views, then the scope, then the connector, and the agent process last.
  core::connection::testing::FakeNodeAgentProcess agent;
  std::unique_ptr<core::connection::NodeAgentConnector> connector;
  std::unique_ptr<testing::PluginSettingsTestScope> scope;
  core::state::ProviderSubscription feedback;
  QStringList messages;
  QWidget host;
};

// At fifty entries a page, 100 entries are exactly 2 pages and not 3: page 0 has only a next page,
// page 1 only a previous one. No entries mean 0 pages and no way to move. A weight that is not a
// number counts as 1.0.
TEST(DictionaryPager, AHundredEntriesMakeTwoPages) {
  EXPECT_EQ(dictionaryEntryPager(100, 0), (DictionaryEntryPager{2, false, true}));
  EXPECT_EQ(dictionaryEntryPager(100, 1), (DictionaryEntryPager{2, true, false}));
  EXPECT_EQ(dictionaryEntryPager(0, 0), (DictionaryEntryPager{0, false, false}));
  EXPECT_EQ(dictionaryWeightOf(QStringLiteral("abc")), 1.0);
  EXPECT_EQ(dictionaryWeightOf(QStringLiteral("2.25")), 2.25);
}

TEST_F(DictionaryViews, TheEntryEditorPagesByFiftyAndSearchesOnlyOnEnter) {
  QJsonArray entries;
  // One full page of entries. The reply is the same for each offset, so the test tells the pages
  // apart by the summary line and the offset sent, not by the words.
  for (int i = 0; i < 50; ++i) {
    entries.append(QJsonObject{{"word", QStringLiteral("词%1").arg(i)}, {"weight", 1.0}});
  }
  start({{facade("ListDictionaries"),
          always({{"dictionaries", QJsonArray{QJsonObject{{"id", "d1"}, {"name", "技术术语"}, {"entryCount", 100}, {"enabled", true}}}}})},
         {facade("QueryEntries"), always({{"entries", entries}, {"totalCount", 100}})}});
  auto* view = new CustomDictionaryView(QStringLiteral("zh"), &host);
  host.show();
  ASSERT_TRUE(spinUntil([&] { return host.findChild<QWidget*>(QStringLiteral("analysis_dictionary_card_d1")) != nullptr; }));
  // A click on the card's margin, where no child takes it, opens the dictionary.
  auto* card = host.findChild<QWidget*>(QStringLiteral("analysis_dictionary_card_d1"));
  // Four pixels from the left edge at half the height, a point in the card's margin.
  const QPointF margin(4, card->height() / 2.0);
  QMouseEvent release(QEvent::MouseButtonRelease, margin, card->mapToGlobal(margin), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  // Sent straight to the card, so no hit test can choose another widget.
  QApplication::sendEvent(card, &release);
  ASSERT_TRUE(spinUntil([&] { return host.findChild<QLabel*>(QStringLiteral("analysis_dictionary_entries_summary")) != nullptr; }));
  EXPECT_EQ(host.findChild<QLabel*>(QStringLiteral("analysis_dictionary_entries_summary"))->text(), QStringLiteral("共 100 条，第 1 页"));
  EXPECT_EQ(host.findChild<QLabel*>(QStringLiteral("analysis_dictionary_page_position"))->text(), QStringLiteral("1 / 2"));
  host.findChild<QToolButton*>(QStringLiteral("analysis_dictionary_next_page"))->click();
  // The label is looked up anew on each try, because the old one may be replaced, and its text is
  // compared because a label from page 1 would already satisfy a mere check for existence.
  ASSERT_TRUE(spinUntil([&] {
    auto* summary = host.findChild<QLabel*>(QStringLiteral("analysis_dictionary_entries_summary"));
    return summary != nullptr && summary->text() == QStringLiteral("共 100 条，第 2 页");
  }));
  // Page 2 ends at entry 100, the total, so there is nothing further to go to.
  EXPECT_FALSE(host.findChild<QToolButton*>(QStringLiteral("analysis_dictionary_next_page"))->isEnabled());
  auto queries = agent.requests(facade("QueryEntries"));
  // The offset counts entries: page index 1 times 50.
  EXPECT_EQ(queries.back().value("body").toObject().value("offset").toInt(), 50);
  // Typing alone sends nothing; Enter sends the text as typed, from the first page.
  view->searchField()->setText(QStringLiteral(" 学习 "));
  scope->settle();
  // Compared after settling, so that a query started by the typing would have been counted.
  EXPECT_EQ(agent.requests(facade("QueryEntries")).size(), queries.size());
  emit view->searchField()->returnPressed();
  ASSERT_TRUE(spinUntil([&] { return agent.requests(facade("QueryEntries")).size() > queries.size(); }));
  const auto last = agent.requests(facade("QueryEntries")).back().value("body").toObject();
  EXPECT_EQ(last.value("keyword").toString(), QStringLiteral(" 学习 "));
  // The view stood on page 2 with offset 50; a new search has to start at 0 or it could skip its
  // own first hits.
  EXPECT_EQ(last.value("offset").toInt(), 0);
}

// Nine words in rows of four fill 4, 4 and 1 places, which makes 3 rows with "Abc" alone in the
// last. The filter works on the loaded words, so the checks after typing need no wait.
TEST_F(DictionaryViews, StopwordsFillRowsOfFourFilterAsTypedAndAddSplitWords) {
  QJsonArray words;
  for (const char* w : {"的", "了", "和", "是", "在", "也", "就", "都", "Abc"}) {
    words.append(QString::fromUtf8(w));
  }
  start({{facade("GetStopwords"), always({{"words", words}})}, {facade("AddStopwords"), always({{"addedCount", 3}})}});
  auto* view = new StopwordsView(QStringLiteral("zh"), &host);
  host.show();
  ASSERT_TRUE(spinUntil([&] { return view->rows()->words().size() == 9; }));
  EXPECT_EQ(view->rows()->rowCount(), 3);
  EXPECT_EQ(view->rows()->rowWords(2), QStringList{"Abc"});
  EXPECT_TRUE(view->countLine()->text().contains(QStringLiteral("共 9 个停用词")));
  view->searchField()->setText(QStringLiteral("abc"));
  EXPECT_TRUE(view->rows()->words().isEmpty());  // the filter is case-sensitive
  view->searchField()->setText(QStringLiteral("Ab"));
  EXPECT_EQ(view->rows()->words(), QStringList{"Abc"});
  // The count line keeps the total and adds the number shown while a filter is active.
  EXPECT_TRUE(view->countLine()->text().contains(QStringLiteral("(显示 1 个)")));

  view->showAddDialog();
  auto* input = findIn<QPlainTextEdit>(QStringLiteral("analysis_stopwords_add_input"));
  ASSERT_NE(input, nullptr);
  // Runs of blanks and a tab separate the words, and blanks at the ends must not produce empty
  // ones: the result is a, b and c.
  input->setPlainText(QStringLiteral("  a  b\tc  "));
  findIn<QPushButton>(QStringLiteral("analysis_stopwords_add_confirm"))->click();
  ASSERT_TRUE(spinUntil([&] { return !agent.requests(facade("AddStopwords")).empty(); }));
  const auto body = agent.requests(facade("AddStopwords")).at(0).value("body").toObject();
  EXPECT_EQ(body.value("words").toArray(), (QJsonArray{"a", "b", "c"}));
  // Once the words are sent, no text is left waiting for another try.
  EXPECT_TRUE(view->pendingAddText().isEmpty());
}

TEST_F(DictionaryViews, TheRelationRuleDialogSavesOneWindowUnderItsKeys) {
  start({{facade("ListAnalysisAssets"), always({})},
         {facade("ListAnalysisRuleFormOptions"), always({})},
         {facade("UpsertAnalysisAsset"), always({})}});
  // The spec is filled by hand, so the test does not depend on the tab list. The rule kind is what
  // selects the rule editor and its widget names.
  AnalysisAssetTabSpec spec;
  spec.assetType = 21;
  spec.label = QStringLiteral("关系规则");
  spec.defaultAssetId = QStringLiteral("relation-rules-default");
  spec.defaultFileName = QStringLiteral("relation-rules-default.pb");
  spec.ruleKind = AnalysisRuleAssetKind::relationWindow;
  auto* view = new AnalysisAssetsView(QStringLiteral("zh"), spec, &host);
  host.show();
  ASSERT_TRUE(spinUntil([&] { return host.findChild<QPushButton*>(QStringLiteral("analysis-rule-add-relationWindow")) != nullptr; }));
  host.findChild<QPushButton*>(QStringLiteral("analysis-rule-add-relationWindow"))->click();
  auto* save = findIn<QPushButton>(QStringLiteral("analysis-rule-save-relationWindow"));
  ASSERT_NE(save, nullptr);
  // Without options each select offers its default alone.
  EXPECT_EQ(findIn<QComboBox>(QStringLiteral("analysis-rule-predicate-select"))->currentData().toString(), QStringLiteral("works_for"));
  // The full-width comma and the line breaks separate triggers and the empty line is dropped, but
  // the blank inside "works at" is kept. That gives three triggers.
  findIn<QPlainTextEdit>(QStringLiteral("analysis-rule-triggers-input"))->setPlainText(QStringLiteral("任职于，就职\n\nworks at"));
  findIn<QLineEdit>(QStringLiteral("analysis-rule-asset-id-input"))->setText(QStringLiteral("   "));
  save->click();
  // Without settling first, the check below could pass merely because the request had not arrived
  // yet.
  scope->settle();
  EXPECT_TRUE(agent.requests(facade("UpsertAnalysisAsset")).empty());  // a blank id keeps the dialog
  findIn<QLineEdit>(QStringLiteral("analysis-rule-asset-id-input"))->setText(QStringLiteral(" rel-1 "));
  save->click();
  ASSERT_TRUE(spinUntil([&] { return !agent.requests(facade("UpsertAnalysisAsset")).empty(); }));
  const auto body = agent.requests(facade("UpsertAnalysisAsset")).at(0).value("body").toObject();
  // Sent without the blanks typed around it.
  EXPECT_EQ(body.value("assetId").toString(), QStringLiteral("rel-1"));
  const auto windows = body.value("payload").toObject().value("extractionRulePattern").toObject().value("relationWindows").toArray();
  ASSERT_EQ(windows.size(), 1);
  EXPECT_EQ(windows[0].toObject().value("triggers").toArray(), (QJsonArray{"任职于", "就职", "works at"}));
  // Not touched in the dialog, so this is the default for the window size.
  EXPECT_EQ(windows[0].toObject().value("windowTokens").toInt(), 8);
  (void)view;
}

TEST_F(DictionaryViews, TheDemoKeepsAnAddedEntryAndStopwordAndTheViewsShowThem) {
  startDemo();
  auto* view = new CustomDictionaryView(QStringLiteral("zh"), &host);
  host.show();
  ASSERT_TRUE(spinUntil([&] { return host.findChild<QWidget*>(QStringLiteral("analysis_dictionary_card_dict-tech")) != nullptr; }));
  view->openDictionary(QStringLiteral("dict-tech"));
  // Reads the first column of the entries table. It finds the table anew each time and gives an
  // empty list while there is none, so it can be polled.
  const auto rows = [&] {
    auto* table = host.findChild<QTableWidget*>(QStringLiteral("analysis_dictionary_entries"));
    QStringList words;
    for (int row = 0; table != nullptr && row < table->rowCount(); ++row) {
      words << table->item(row, 0)->text();
    }
    return words;
  };
  // Joins all label texts for the failure message, to show what the page displayed when the rows
  // did not appear.
  const auto shownTexts = [&] {
    QStringList texts;
    for (const auto* label : host.findChildren<QLabel*>()) {
      texts << label->text();
    }
    return texts.join(u'|').toStdString();
  };
  // The demo dictionary starts with 4 entries. The text streamed after the assertion is evaluated
  // only when it fails.
  ASSERT_TRUE(spinUntil([&] { return rows().size() == 4; }))
      << agent.requests(facade("QueryEntries")).size() << " queries; " << shownTexts();
  host.findChild<QPushButton*>(QStringLiteral("analysis_dictionary_add_entry"))->click();
  auto* word = findIn<QLineEdit>(QStringLiteral("analysis_dictionary_word_input"));
  ASSERT_NE(word, nullptr);
  word->setText(QStringLiteral("知识图谱"));
  findIn<QPushButton>(QStringLiteral("analysis_dictionary_add_entry_confirm"))->click();
  ASSERT_TRUE(spinUntil([&] { return rows().contains(QStringLiteral("知识图谱")); })) << rows().join(u',').toStdString();
  EXPECT_EQ(rows().size(), 5);
  // Read from the provider state itself; this test creates no feedback widget that would show and
  // clear it.
  EXPECT_EQ(scope->container.read(dictionaryOperationProvider).message, QStringLiteral("词条已添加"));

  auto* stopwords = new StopwordsView(QStringLiteral("zh"), &host);
  // Waits for the 12 stopwords of the demo, so that the added one is seen to arrive in a loaded
  // list.
  ASSERT_TRUE(spinUntil([&] { return stopwords->rows()->words().size() == 12; }));
  stopwords->showAddDialog();
  findIn<QPlainTextEdit>(QStringLiteral("analysis_stopwords_add_input"))->setPlainText(QStringLiteral("吧"));
  findIn<QPushButton>(QStringLiteral("analysis_stopwords_add_confirm"))->click();
  ASSERT_TRUE(spinUntil([&] { return stopwords->rows()->words().contains(QStringLiteral("吧")); }));
  EXPECT_EQ(scope->container.read(dictionaryOperationProvider).message, QStringLiteral("已添加 1 个停用词"));
}

TEST_F(DictionaryViews, SynonymDialogsCheckWhatTheyMustAndSendTheWordsAsSplit) {
  startDemo();
  auto* view = new SynonymsView(QStringLiteral("zh"), &host);
  host.show();
  // Empty until the count line exists, so the waits below can poll it from the start.
  const auto count = [&] {
    auto* label = host.findChild<QLabel*>(QStringLiteral("analysis_synonyms_count"));
    return label == nullptr ? QString() : label->text();
  };
  ASSERT_TRUE(spinUntil([&] { return count() == QStringLiteral("共 2 组同义词"); }));

  // A main word of blanks: a warning, the dialog stays, nothing is sent.
  view->showAddDialog();
  findIn<QLineEdit>(QStringLiteral("analysis_synonym_main_input"))->setText(QStringLiteral("   "));
  findIn<QPlainTextEdit>(QStringLiteral("analysis_synonym_words_input"))->setPlainText(QStringLiteral("计算机"));
  findIn<QPushButton>(QStringLiteral("analysis_synonym_add_confirm"))->click();
  scope->settle();
  // Stops the test before last() would be called on an empty list.
  ASSERT_FALSE(messages.isEmpty());
  EXPECT_EQ(messages.last(), QStringLiteral("请输入主词和同义词"));
  EXPECT_TRUE(agent.requests(facade("UpsertSynonymGroup")).empty());
  auto* main = findIn<QLineEdit>(QStringLiteral("analysis_synonym_main_input"));
  // Finding the input again shows that the warning left the dialog open.
  ASSERT_NE(main, nullptr);
  main->setText(QStringLiteral(" 笔记本 "));
  findIn<QPlainTextEdit>(QStringLiteral("analysis_synonym_words_input"))
      ->setPlainText(QStringLiteral("手提电脑，膝上电脑,laptop  笔记本"));
  findIn<QPushButton>(QStringLiteral("analysis_synonym_add_confirm"))->click();
  ASSERT_TRUE(spinUntil([&] { return count() == QStringLiteral("共 3 组同义词"); }));
  auto body = lastBody("UpsertSynonymGroup");
  EXPECT_EQ(body.value("mainWord").toString(), QStringLiteral("笔记本"));
  // Split at both commas and runs of blanks; the main word repeated is sent as typed.
  EXPECT_EQ(body.value("synonyms").toArray(), (QJsonArray{"手提电脑", "膝上电脑", "laptop", "笔记本"}));
  // A new group has no id yet; the edit below sends the id of the group it changes.
  EXPECT_FALSE(body.contains("groupId"));

  // An edit with the synonyms cleared and a blank main word sends neither.
  const auto groups = scope->container.read(synonymGroupsProvider(QStringLiteral("zh"))).requireValue();
  // The demo's two groups and the added one are loaded by now, so first() has an element.
  view->showEditDialog(groups.first());
  findIn<QLineEdit>(QStringLiteral("analysis_synonym_main_input"))->setText(QStringLiteral("  "));
  findIn<QPlainTextEdit>(QStringLiteral("analysis_synonym_words_input"))->setPlainText(QString());
  findIn<QPushButton>(QStringLiteral("analysis_synonym_edit_confirm"))->click();
  // The second upsert of the test, after the one that added the group. Waiting for the count keeps
  // lastBody from returning the earlier request.
  ASSERT_TRUE(spinUntil([&] { return agent.requests(facade("UpsertSynonymGroup")).size() == 2; }));
  body = lastBody("UpsertSynonymGroup");
  EXPECT_EQ(body.value("groupId").toString(), groups.first().id);
  // The keys are absent, not present with empty values; contains tells the two apart where value()
  // would not.
  EXPECT_FALSE(body.contains("mainWord"));
  EXPECT_FALSE(body.contains("synonyms"));
  // The demo changes the group it names and keeps the others.
  scope->settle();
  ASSERT_TRUE(spinUntil([&] { return count() == QStringLiteral("共 3 组同义词"); }));
}

// The blank lines around the content must survive loading and saving, while the id and the file
// name lose the blanks around them.
TEST_F(DictionaryViews, TheTextAssetEditorSavesTheContentAsTypedAndRefusesABlankIdQuietly) {
  const QString sha(64, u'a');
  start({{facade("ListAnalysisAssets"),
          always({{"assets", QJsonArray{QJsonObject{
                                 {"key", QJsonObject{{"type", "ANALYSIS_ASSET_TYPE_ENTITY_DICTIONARY"}, {"language", "zh"},
                                                     {"assetId", "ent-1"}}},
                                 {"displayName", "实体词典"}, {"entryCount", "2"}, {"sha256", sha}, {"fileName", "ent.txt"}}}}})},
         {facade("GetAnalysisAssetContent"), always({{"content", "\n\nORG\tVantrel\n\n"}})},
         {facade("UpsertAnalysisAsset"), always({})}});
  // No rule kind is set, which makes this a text asset with the content editor.
  AnalysisAssetTabSpec spec;
  spec.assetType = 10;
  spec.label = QStringLiteral("实体词典");
  spec.defaultAssetId = QStringLiteral("entity-dictionary-default");
  spec.defaultFileName = QStringLiteral("entity-dictionary-default.txt");
  auto* view = new AnalysisAssetsView(QStringLiteral("zh"), spec, &host);
  host.show();
  ASSERT_TRUE(spinUntil([&] { return host.findChild<QWidget*>(QStringLiteral("analysis_asset_tile_ent-1")) != nullptr; }));
  // No update time, no date; the digest cut to twelve.
  const AnalysisTextAsset asset{10, QStringLiteral("zh"), QStringLiteral("ent-1"), QStringLiteral("实体词典"), 2, sha,
                                QStringLiteral("ent.txt"), std::nullopt};
  // Two facts remain: the entry count and the first 12 of the 64 digest characters.
  EXPECT_EQ(analysisAssetTileFacts(view, asset), (QStringList{"条目 2", "SHA " + QString(12, u'a')}));
  host.findChild<QToolButton*>(QStringLiteral("analysis_asset_edit_ent-1"))->click();
  // The editor is waited for, not expected at once, since its content comes from the agent.
  ASSERT_TRUE(spinUntil([&] { return findIn<QPlainTextEdit>(QStringLiteral("analysis-asset-content-input")) != nullptr; }));
  auto* id = findIn<QLineEdit>(QStringLiteral("analysis-asset-id-input"));
  EXPECT_EQ(id->text(), QStringLiteral("ent-1"));
  id->setText(QStringLiteral("   "));
  findIn<QPushButton>(QStringLiteral("analysis-asset-save-button"))->click();
  scope->settle();
  EXPECT_TRUE(agent.requests(facade("UpsertAnalysisAsset")).empty());
  // The save button is still there, so the refused save kept the dialog, and the id pointer taken
  // above can be used again.
  EXPECT_NE(findIn<QPushButton>(QStringLiteral("analysis-asset-save-button")), nullptr);
  id->setText(QStringLiteral(" ent-2 "));
  findIn<QLineEdit>(QStringLiteral("analysis-asset-file-name-input"))->setText(QStringLiteral(" ent2.txt "));
  findIn<QPushButton>(QStringLiteral("analysis-asset-save-button"))->click();
  ASSERT_TRUE(spinUntil([&] { return !agent.requests(facade("UpsertAnalysisAsset")).empty(); }));
  const auto body = lastBody("UpsertAnalysisAsset");
  EXPECT_EQ(body.value("assetId").toString(), QStringLiteral("ent-2"));
  EXPECT_EQ(body.value("fileName").toString(), QStringLiteral("ent2.txt"));
  EXPECT_EQ(body.value("content").toString(), QStringLiteral("\n\nORG\tVantrel\n\n"));
  // The numeric type 10 of the spec goes out as the enum's name.
  EXPECT_EQ(body.value("type").toString(), QStringLiteral("ANALYSIS_ASSET_TYPE_ENTITY_DICTIONARY"));
}

// Needs no scripted methods, because the states are set directly on the notifier.
TEST_F(DictionaryViews, ThePageShowsEachOutcomeOnceSuccessFirstAndClearsIt) {
  start({});
  new DictionaryOperationFeedback(&host);
  // Lets the widget attach and start listening before the first state is set.
  scope->settle();
  auto& notifier = scope->container.read(analysisOperationProvider.notifier());
  notifier.setState({QStringLiteral("已保存"), std::nullopt});
  scope->settle();
  EXPECT_EQ(messages, QStringList{"已保存"});
  notifier.setState({QStringLiteral("部分完成"), QStringLiteral("部分失败")});
  scope->settle();
  // The second state carries both texts and adds two messages, the success before the error.
  EXPECT_EQ(messages, (QStringList{"已保存", "部分完成", "部分失败"}));
  // Equal to a default state, so the error is cleared along with the message.
  EXPECT_EQ(scope->container.read(analysisOperationProvider), DictionaryOperationState{});
  // The same text again is shown again.
  notifier.setState({QStringLiteral("已保存"), std::nullopt});
  scope->settle();
  // Clearing in between makes the repeated text a new change of state, so it is shown a second
  // time.
  EXPECT_EQ(messages.count(QStringLiteral("已保存")), 2);
  EXPECT_EQ(scope->container.read(analysisOperationProvider), DictionaryOperationState{});
}

}  // namespace
}  // namespace features::plugin_manager::analysis
