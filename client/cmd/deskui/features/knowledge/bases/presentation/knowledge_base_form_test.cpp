// The knowledge base form's service pickers, locked engines and what a save sends.
#include "features/knowledge/bases/presentation/knowledge_base_form_dialog.h"

#include "core/async/event_loop.h"
#include "core/async/frame.h"
#include "core/async/wait.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_context.h"
#include "features/agent/domain/capabilities/provider_lists.h"
#include "features/knowledge/bases/domain/kb_document_types.h"
#include "features/knowledge/bases/domain/knowledge_quick_setup.h"
#include "features/knowledge/bases/testing/kb_screen_support.h"
#include "testing/render_gallery.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QComboBox>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <stdexcept>

namespace features::knowledge_base {
namespace {

using features::agent::ProviderDetail;
using features::agent::ProviderValidationStatus;
using testing::spinFor;

// Builds a service that is active and has passed its checks, so a picker can offer it. isDefault
// marks it as the recommended one. No model size is set, which is why the size chip later reads
// "未上报" and a save carries 0 bytes.
ProviderDetail provider(const QString& id, const QString& model, bool isDefault = false) {
  ProviderDetail p;
  p.providerId = id;
  p.name = QStringLiteral("Service ") + id;
  p.modelName = model;
  p.isActive = true;
  p.validationReport.status = ProviderValidationStatus::passed;
  p.isDefaultForRequestedCapability = isDefault;
  return p;
}

// What the node agent would list per capability; a set failure fails that list.
struct Lists {
  // The fixture holds this struct by shared pointer and the provider overrides read it on each
  // run. A test can therefore replace a list after start() and invalidate the provider to have the
  // new one read.
  QList<ProviderDetail> embedding;
  QList<ProviderDetail> llm;
  QList<ProviderDetail> vlm;
  // Checked in the llm override alone, so the other two lists still load when it is set.
  bool llmFails = false;
};

// Stands in for the document type source with one group holding one type. The type is named in
// both en_US and zh_CN, the group in en_US only.
class OneDocumentType final : public KBConstantsGateway {
 public:
  QCoro::Task<QList<DocumentDomainGroup>> listDocumentTypes() override {
    QList<DocumentDomainGroup> groups{
        {"technology",
         {{core::i18n::LANGUAGE_EN_US, "Technology"}},
         "memory",
         {{"tech_spec",
           {{core::i18n::LANGUAGE_EN_US, "Specification"}, {core::i18n::LANGUAGE_ZH_CN, QString::fromUtf8("技术规格")}},
           {},
           "description"}}},
    };
    co_return groups;
  }
};

// Hosts the form in a plain panel with its providers overridden. A test fills lists, calls
// start(), acts on the widgets by object name or through form, then reads what save() hands to the
// opener's action.
class KnowledgeBaseForm : public ::testing::Test {
 protected:
  // Without a look the form gets the light theme and a 900 pixel high panel; with one it takes the
  // look's texts and theme and 1720 pixels. Replacing the container destroys the old one, so a
  // test that calls this twice must reset host and then container in between.
  void start(std::optional<KnowledgeBase> kb = std::nullopt, const deskui_testing::RenderLook* look = nullptr) {
    using core::state::Ref;
    // The copy shares ownership of the same Lists, so the overrides below see later changes to it
    // and keep it alive for as long as the container holds them.
    auto l = lists;
    // The coroutine lambdas capture nothing and take l as a parameter. A coroutine keeps its
    // by-value parameters in its own frame, while captures stay in the lambda object and would
    // dangle if that went away before the coroutine finished.
    std::vector<core::state::Override> overrides{
        features::agent::embeddingProviderListProvider.overrideWith(core::async::bindFrame(
            [](auto l, Ref&) -> QCoro::Task<QList<ProviderDetail>> {
              auto copy = l->embedding;
              co_return copy;
            },
            l)),
        features::agent::llmProviderListProvider.overrideWith(core::async::bindFrame(
            [](auto l, Ref&) -> QCoro::Task<QList<ProviderDetail>> {
              // Thrown inside a coroutine, so it is kept in the task and reaches whoever awaits
              // the list; the picker then sees a failed load.
              if (l->llmFails) throw std::runtime_error("unreachable");
              auto copy = l->llm;
              co_return copy;
            },
            l)),
        features::agent::vlmProviderListProvider.overrideWith(core::async::bindFrame(
            [](auto l, Ref&) -> QCoro::Task<QList<ProviderDetail>> {
              auto copy = l->vlm;
              co_return copy;
            },
            l)),
        knowledgeQuickSetupPreferencesProvider.overrideWithValue(
            std::make_shared<KnowledgeQuickSetupPreferences>(prefs)),
        kbConstantsGatewayProvider.overrideWithValue(
            std::shared_ptr<KBConstantsGateway>(std::make_shared<OneDocumentType>())),
    };
    if (look != nullptr) {
      // Added only for a look. Without it the provider keeps its own definition, and the tests
      // that pass no look expect Chinese texts.
      overrides.push_back(
          core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(look->table)));
    }
    container = std::make_unique<core::state::ProviderContainer>(std::move(overrides));
    host = std::make_unique<deskui_testing::RenderPanel>();
    core::theme::ThemeScope::set(host.get(), look != nullptr ? look->theme
                                                             : std::make_shared<const core::theme::ThemeData>(core::theme::AppTheme::lightThemeFor(
                                                                   core::theme::AppThemeFamily::aiCore, core::theme::kDefaultSeedColor)));
    host->resize(640, look != nullptr ? 1720 : 900);
    auto* layout = new QVBoxLayout(host.get());
    core::state::attachScope(*host, *container);
    // The opener's action stores the values in saved and succeeds at once. It holds a plain
    // pointer to the fixture, which is valid because TearDown destroys the form while the fixture
    // still exists.
    form = new KnowledgeBaseFormDialog(std::move(kb), core::async::bindFrame(
                                                          [](auto* self, KnowledgeBaseChanges v) -> QCoro::Task<void> {
                                                            self->saved = v;
                                                            co_return;
                                                          },
                                                          this));
    // The form was built without a parent. Adding it to the host's layout makes the host its
    // parent and owner, and places it under the theme and scope set above.
    layout->addWidget(form);
    host->show();
    // Runs the event loop so that the lists can arrive and queued work, such as the preselection
    // of a service, is done before the test looks at the form.
    spinFor(150);
  }
  void TearDown() override {
    // The widgets go before the container they are attached to; the other way round they would
    // outlive the scope they read from.
    host.reset();
    container.reset();
  }
  template <class W>
  W* find(const QString& name) const {
    // Gives null when no descendant has both this name and this type, which tests use to show that
    // a section was not built. Hidden widgets are found too, so visibility needs its own check.
    return host->findChild<W*>(name);
  }
  KnowledgeBaseChanges save() {
    // Waits for the whole save, so saved can be read on the next line. The check is an EXPECT
    // because ASSERT cannot be used in a function that returns a value; the default values
    // returned on failure keep the test running.
    core::async::blockingWait(form->save());
    EXPECT_TRUE(saved.has_value());
    return saved.value_or(KnowledgeBaseChanges{});
  }

  core::persistence::PreferencesStore prefs;
  std::shared_ptr<Lists> lists = std::make_shared<Lists>();
  // Declared before host, so that members destroyed in reverse order also drop the widgets first.
  std::unique_ptr<core::state::ProviderContainer> container;
  std::unique_ptr<QWidget> host;
  // Owned by host through Qt's parent link; it dangles once host is reset.
  KnowledgeBaseFormDialog* form = nullptr;
  std::optional<KnowledgeBaseChanges> saved;
};

// Already has a name, so tests that edit it can save without typing one. Tests of a new base fill
// in "Notes" before they save.
KnowledgeBase existing() {
  KnowledgeBase kb;
  kb.id = QStringLiteral("kb-1");
  kb.name = QStringLiteral("Research");
  return kb;
}

TEST_F(KnowledgeBaseForm, ANewBaseTakesTheRecommendedSearchServiceAndSendsItWithoutDimension) {
  // The recommended service is deliberately second: selecting index 1 then proves that the mark
  // decided, not the position in the list.
  lists->embedding = {provider("e1", "bge-small"), provider("e2", "bge-m3", true)};
  start();
  auto* field = form->embeddingSelector()->field();
  ASSERT_EQ(field->count(), 2);
  EXPECT_EQ(field->itemText(1), QString::fromUtf8("Service e2  ·  bge-m3  ·  推荐"));
  EXPECT_EQ(field->itemText(0), QString::fromUtf8("Service e1  ·  bge-small"));
  EXPECT_EQ(field->currentIndex(), 1);
  find<QLineEdit>("knowledge_base_form_name")->setText("Notes");
  const auto v = save();
  ASSERT_TRUE(v.embeddingConfig);
  EXPECT_EQ(v.embeddingConfig->providerId, "e2");
  // A dimension of 0 goes with the chosen service, as the form has no number to send for a new
  // base.
  EXPECT_EQ(v.embeddingConfig->dimension, 0);
  // The analysis picker is not on screen (mode spacy), so it chose nothing.
  EXPECT_TRUE(v.analysisEngineConfig.aiProviderId.isEmpty());
  EXPECT_EQ(v.analysisEngineConfig.analysisProfileId, "spacy:default");
}

TEST_F(KnowledgeBaseForm, AServiceNoLongerUsableShowsNoSelectionAndIsStillSent) {
  lists->embedding = {provider("e2", "bge-m3", true)};
  auto kb = existing();
  // The stored id matches nothing in the list, while the list does offer a recommended service.
  // The form must neither preselect e2 in its place nor drop the id: a save that read only the
  // picker's current row would lose "gone".
  kb.embeddingConfig = EmbeddingConfig{QStringLiteral("gone"), 512};
  start(kb);
  EXPECT_EQ(form->embeddingSelector()->field()->currentIndex(), -1);
  EXPECT_EQ(save().embeddingConfig->providerId, "gone");
}

TEST_F(KnowledgeBaseForm, ALockedIndexShowsItsServiceAndSendsNoEmbedding) {
  lists->embedding = {provider("e2", "bge-m3", true)};
  auto kb = existing();
  // The two locks are separate: embedding follows this flag, analysis follows a document count
  // above 0. Setting the flag with a count of 0 locks the first and leaves the second open.
  kb.embeddingLocked = true;
  kb.documentCount = 0;
  kb.embeddingConfig = EmbeddingConfig{QStringLiteral("e2"), 768};
  start(kb);
  EXPECT_EQ(form->embeddingSelector(), nullptr);
  ASSERT_NE(find<QWidget>("knowledge_base_form_embedding_locked"), nullptr);
  // The name and model come from the listed service e2, the 768 from the base's own stored
  // configuration.
  EXPECT_EQ(find<QLabel>("knowledge_base_form_embedding_locked_service")->text(),
            QString::fromUtf8("Service e2  ·  bge-m3 (768维)"));
  // No documents: the analysis engine can still change.
  EXPECT_EQ(find<QWidget>("knowledge_base_form_analysis_locked"), nullptr);
  // The number in the button's name is the mode: 0 is disabled, 1 is spacy and 2 is ai.
  find<QPushButton>("knowledge_base_form_analysis_mode_0")->click();
  const auto v = save();
  EXPECT_FALSE(v.embeddingConfig);
  EXPECT_EQ(v.analysisEngineConfig.mode, AnalysisEngineMode::disabled);
  EXPECT_EQ(v.analysisEngineConfig.analysisProfileId, "analysis:disabled");
}

TEST_F(KnowledgeBaseForm, ABaseWithDocumentsKeepsItsEngineAndTakesThePolicies) {
  auto kb = existing();
  // Any count above 0 locks the engine, so the section shows it as text and builds no picker.
  kb.documentCount = 3;
  kb.analysisEngineConfig.mode = AnalysisEngineMode::ai;
  kb.analysisEngineConfig.analysisProfileId = QStringLiteral("spacy:default");
  kb.analysisEngineConfig.aiProviderId = QStringLiteral("p1");
  kb.analysisEngineConfig.aiModelName = QStringLiteral("qwen");
  kb.analysisEngineConfig.aiModelSizeBytes = 4096;
  start(kb);
  ASSERT_NE(find<QWidget>("knowledge_base_form_analysis_locked"), nullptr);
  EXPECT_EQ(form->analysisSelector(), nullptr);
  const auto labels = find<QWidget>("knowledge_base_form_analysis_locked")->findChildren<QLabel*>();
  // The llm list is empty here, so no display name exists for p1 and the label falls back to the
  // stored id and model name.
  const bool showsModel = std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "p1 · qwen"; });
  EXPECT_TRUE(showsModel);
  find<QPushButton>("knowledge_base_form_cost_policy_3")->click();
  EXPECT_EQ(find<QLabel>("knowledge_base_form_cost_description")->text(),
            QString::fromUtf8("不复用远端分析结果，不升级到云端 AI 抽取。"));
  auto* conflict = find<QComboBox>("knowledge_base_form_conflict_policy");
  // Qt sends activated only for a user's pick, not for setCurrentIndex, so the test emits it to
  // act as the user would.
  conflict->setCurrentIndex(1);
  emit conflict->activated(1);
  // Starts from the whole stored configuration and changes just the two policies. The comparison
  // therefore also proves that the provider, the model and its 4096 bytes go back untouched.
  auto expected = kb.analysisEngineConfig;
  expected.costPolicy = AnalysisCostPolicy::localOnly;
  expected.resultConflictPolicy = AnalysisResultConflictPolicy::preferNewest;
  EXPECT_EQ(save().analysisEngineConfig, expected);
}

TEST_F(KnowledgeBaseForm, ChoosingAnAIServiceTakesItsModelAndSwitchingAwayKeepsIt) {
  lists->llm = {provider("p1", "qwen-7b"), provider("p2", "llama-3", true)};
  start();
  find<QPushButton>("knowledge_base_form_analysis_mode_2")->click();
  spinFor(50);
  // On screen now, so it preselected the recommended one.
  EXPECT_EQ(form->analysisSelector()->field()->currentIndex(), 1);
  auto* field = form->analysisSelector()->field();
  // Picks p1, the service that is not recommended, so that finding it again at the end cannot be
  // the work of a second preselection.
  field->setCurrentIndex(0);
  emit field->activated(0);
  EXPECT_EQ(find<QLabel>("knowledge_base_form_model_model_size")->text(), QString::fromUtf8("model_size: 未上报"));
  EXPECT_EQ(find<QLabel>("knowledge_base_form_model_model_id")->text(), "model_id: qwen-7b");
  find<QPushButton>("knowledge_base_form_analysis_mode_1")->click();
  find<QLineEdit>("knowledge_base_form_name")->setText("Notes");
  auto v = save();
  EXPECT_EQ(v.analysisEngineConfig.mode, AnalysisEngineMode::spacy);
  // The AI choice is left out of what is sent while the mode is spacy, though the form still holds
  // it; switching back to mode 2 below brings p1 and its model back.
  EXPECT_TRUE(v.analysisEngineConfig.aiProviderId.isEmpty());
  find<QPushButton>("knowledge_base_form_analysis_mode_2")->click();
  v = save();
  EXPECT_EQ(v.analysisEngineConfig.aiProviderId, "p1");
  EXPECT_EQ(v.analysisEngineConfig.aiModelId, "qwen-7b");
  EXPECT_EQ(v.analysisEngineConfig.aiModelName, "qwen-7b");
  EXPECT_EQ(v.analysisEngineConfig.aiModelSizeBytes, 0);
  EXPECT_EQ(v.analysisEngineConfig.analysisProfileId, "spacy:default");
}

TEST_F(KnowledgeBaseForm, AFailedListFailsOnlyItsOwnPicker) {
  lists->llmFails = true;
  lists->embedding = {provider("e1", "bge-small")};
  start();
  find<QPushButton>("knowledge_base_form_analysis_mode_2")->click();
  spinFor(50);
  EXPECT_EQ(form->analysisSelector()->shownState(), "failed");
  // Only the start is compared, because the rest of the text depends on the error.
  EXPECT_TRUE(find<QLabel>("knowledge_base_form_analysis_provider_failed")->text().startsWith(QString::fromUtf8("加载失败: ")));
  EXPECT_EQ(form->embeddingSelector()->shownState(), "list");
  // Failed: the chips show the held values.
  EXPECT_EQ(find<QLabel>("knowledge_base_form_model_model_name")->text(), QString::fromUtf8("model_name: 未指定"));
}

TEST_F(KnowledgeBaseForm, ImageTextRecognitionSendsWhatIsChosen) {
  auto kb = existing();
  kb.ocrConfig = OCRConfig{};  // type unspecified
  start(kb);
  // The choice exists but is hidden: a configuration with an unspecified type counts as
  // recognition switched off, and the save then sends none.
  EXPECT_FALSE(find<QWidget>("knowledge_base_form_ocr_type_0")->isVisible());
  EXPECT_FALSE(save().ocrConfig);
  // Called without a type, so switching on must not pick one for the user.
  form->chooseOcr(true);
  // Neither way is chosen yet.
  EXPECT_FALSE(find<QPushButton>("knowledge_base_form_ocr_type_0")->isChecked());
  EXPECT_FALSE(find<QPushButton>("knowledge_base_form_ocr_type_1")->isChecked());
  find<QPushButton>("knowledge_base_form_ocr_type_1")->click();
  spinFor(50);
  EXPECT_EQ(form->vlmSelector()->shownState(), "empty");
  auto v = save();
  ASSERT_TRUE(v.ocrConfig);
  EXPECT_EQ(v.ocrConfig->type, OCRType::vlm);
  // The vlm list is empty, so no service could be chosen; the type is sent without a service
  // configuration.
  EXPECT_FALSE(v.ocrConfig->vlmConfig);
  // Off and on again keeps the way chosen.
  form->chooseOcr(false);
  EXPECT_FALSE(save().ocrConfig);
  form->chooseOcr(true);
  EXPECT_EQ(save().ocrConfig->type, OCRType::vlm);
}

// A screen reader's user turns on sharing and recognition through the accessibility tree alone:
// sharing asks for the declaration first (its boxes and its approve pressed the same way) and
// the box shows it on only then; what the form saves is what the boxes show.
TEST_F(KnowledgeBaseForm, TheSharingAndRecognitionBoxesDoThroughTheTreeWhatAClickDoes) {
  start(existing());
  // An ASSERT inside this lambda leaves the lambda, not the test. The action name is checked first
  // so that a box lacking it fails here by its object name and not at a later expectation.
  const auto act = [](QWidget* w, const QString& action) {
    auto* iface = QAccessible::queryAccessibleInterface(w);
    ASSERT_NE(iface, nullptr);
    ASSERT_NE(iface->actionInterface(), nullptr);
    ASSERT_TRUE(iface->actionInterface()->actionNames().contains(action)) << w->objectName().toStdString();
    iface->actionInterface()->doAction(action);
  };
  auto* ocr = find<QCheckBox>("knowledge_base_form_ocr_enabled");
  act(ocr, QAccessibleActionInterface::toggleAction());
  spinFor(50);
  EXPECT_TRUE(ocr->isChecked());
  EXPECT_TRUE(find<QWidget>("knowledge_base_form_ocr_type_0")->isVisible());
  EXPECT_TRUE(save().ocrConfig.has_value());

  auto* sharing = find<QCheckBox>("knowledge_base_form_network_sharing");
  act(sharing, QAccessibleActionInterface::toggleAction());
  spinFor(50);
  EXPECT_FALSE(sharing->isChecked()) << "on only once declared";
  QDialog* declaration = nullptr;
  // The declaration is a window of its own, so it is looked up among the top-level widgets; the
  // visibility check passes over any that is closed.
  for (auto* top : QApplication::topLevelWidgets()) {
    if (top->objectName() == QStringLiteral("knowledge_sharing_declaration_dialog") && top->isVisible()) {
      declaration = qobject_cast<QDialog*>(top);
    }
  }
  ASSERT_NE(declaration, nullptr);
  // Each statement's box has to be ticked before approval can count as a full declaration.
  for (auto* box : declaration->findChildren<QCheckBox*>()) act(box, QAccessibleActionInterface::toggleAction());
  act(declaration->findChild<QPushButton*>(QStringLiteral("knowledge-sharing-declaration-approve")),
      QAccessibleActionInterface::pressAction());
  // Lets the code waiting on the declaration resume; the sharing box changes only after that.
  spinFor(50);
  EXPECT_TRUE(sharing->isChecked());
  const auto v = save();
  EXPECT_TRUE(v.enableNetworkSharing);
  EXPECT_TRUE(v.networkSharingDeclaration.has_value());
}

TEST_F(KnowledgeBaseForm, LabelsAreAddedOnceAndARepeatStaysInTheInput) {
  start();
  auto* input = find<QLineEdit>("knowledge_base_form_label_input");
  // The first pass adds the trimmed label "x". The second is a repeat, so nothing is added and the
  // input keeps the text exactly as typed, with its trailing space.
  for (int i = 0; i < 2; ++i) {
    input->setText("x ");
    QTest::keyClick(input, Qt::Key_Return);
  }
  EXPECT_EQ(input->text(), "x ");
  // Blank text trims to nothing and must not become a label, as the single "x" in the save shows.
  input->setText("  ");
  QTest::keyClick(input, Qt::Key_Return);
  find<QLineEdit>("knowledge_base_form_name")->setText("Notes");
  EXPECT_EQ(save().labels, QStringList{"x"});
  ASSERT_NE(find<QWidget>("knowledge_base_form_label_x"), nullptr);
}

// In its dialog, Enter in the tag field adds the tag typed (or, with nothing typed, does nothing):
// it never saves the form. Enter in the name field still saves, once.
TEST_F(KnowledgeBaseForm, EnterInTheTagFieldAddsTheTagAndNeverSavesTheForm) {
  // Only the host is used here, as the window the dialog opens over. The dialog has its own form,
  // so its fields are looked up below the dialog and not with find().
  start();
  // A list and not a single value, so that a second save would show up in the count. The action
  // keeps a pointer to it.
  std::vector<KnowledgeBaseChanges> saves;
  (void)showKnowledgeBaseFormDialog(host.get(), std::nullopt,
                                    core::async::bindFrame(
                                        [](auto* saves, KnowledgeBaseChanges v) -> QCoro::Task<void> {
                                          saves->push_back(std::move(v));
                                          co_return;
                                        },
                                        &saves));
  spinFor(150);
  QDialog* dialog = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->objectName() == QStringLiteral("knowledge_base_form_dialog")) dialog = qobject_cast<QDialog*>(w);
  }
  ASSERT_NE(dialog, nullptr);
  // Turns null if the dialog is deleted, so the checks below can tell a closed dialog without
  // touching freed memory.
  QPointer<QDialog> open(dialog);
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("knowledge_base_form_name"));
  auto* input = dialog->findChild<QLineEdit*>(QStringLiteral("knowledge_base_form_label_input"));
  ASSERT_TRUE(name && input);
  name->setText(QStringLiteral("Notes"));
  auto* saveButton = dialog->findChild<QPushButton*>(QStringLiteral("knowledge_base_form_save"));
  ASSERT_NE(saveButton, nullptr);
  // Enter in a QDialog can click its default button. Watching the button catches such a press even
  // if it led to no save.
  QSignalSpy pressed(saveButton, &QPushButton::clicked);
  input->setFocus();
  // Covers the main Enter key, the keypad's Enter with its modifier, and Enter with nothing typed.
  const struct {
    QString tag;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } presses[] = {{QStringLiteral("研究"), Qt::Key_Return, Qt::NoModifier},
                 {QStringLiteral("草稿"), Qt::Key_Enter, Qt::KeypadModifier},
                 {QString(), Qt::Key_Return, Qt::NoModifier}};
  for (const auto& p : presses) {
    // insert adds to what the field holds. Had the first tag not been cleared, the second would
    // become "研究草稿" and the lookup of its chip below would fail.
    input->insert(p.tag);
    QTest::keyClick(input, p.key, p.modifiers);
    spinFor(100);
    ASSERT_EQ(pressed.count(), 0) << p.tag.toStdString();
    ASSERT_TRUE(open && open->isVisible()) << p.tag.toStdString();
  }
  EXPECT_TRUE(saves.empty());
  EXPECT_NE(dialog->findChild<QWidget*>(QStringLiteral("knowledge_base_form_label_研究")), nullptr);
  EXPECT_NE(dialog->findChild<QWidget*>(QStringLiteral("knowledge_base_form_label_草稿")), nullptr);

  name->setFocus();
  QTest::keyClick(name, Qt::Key_Return);
  spinFor(200);
  EXPECT_EQ(pressed.count(), 1);
  ASSERT_EQ(saves.size(), 1U);
  EXPECT_EQ(saves[0].labels, (QStringList{QStringLiteral("研究"), QStringLiteral("草稿")}));
  // Holds whether the dialog was deleted or just hidden after the save.
  EXPECT_FALSE(open && open->isVisible());
}

// Labels coming and going and a provider list read again change the same chips: the field being
// typed in keeps the focus and the page its scroll position.
TEST_F(KnowledgeBaseForm, LabelsAndModelDetailsChangeOnTheSameWidgets) {
  lists->llm = {provider("p1", "qwen-7b", true)};
  start();
  form->chooseAnalysisMode(AnalysisEngineMode::ai);
  spinFor(100);
  auto* input = find<QLineEdit>("knowledge_base_form_label_input");
  // Climbs from the name field to the page, then the viewport, then the scroll area. Another
  // widget put in between makes the cast give null, which the next check reports.
  auto* scroll = qobject_cast<QScrollArea*>(find<QLineEdit>("knowledge_base_form_name")->parentWidget()->parentWidget()->parentWidget());
  ASSERT_NE(scroll, nullptr);
  // The application reports a focus widget only while one of its windows is active.
  host->activateWindow();
  input->setFocus();
  for (const char* label : {"a", "b", "c"}) {
    QTest::keyClicks(input, label);
    QTest::keyClick(input, Qt::Key_Return);
  }
  // These pointers turn null when their widget is destroyed, so finding them still set later
  // proves that the same chips were kept and not rebuilt.
  QPointer<QToolButton> a = find<QToolButton>("knowledge_base_form_label_a");
  QPointer<QToolButton> b = find<QToolButton>("knowledge_base_form_label_b");
  QPointer<QLabel> modelId = find<QLabel>("knowledge_base_form_model_model_id");
  ASSERT_TRUE(a && b && modelId);
  // Without room to scroll, the position check further down would pass whatever the form did.
  ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
  // Limited to the range because the bar clamps its value: with a maximum of 80 the position to
  // expect later is 80, not 120.
  const int scrolled = std::min(120, scroll->verticalScrollBar()->maximum());
  scroll->verticalScrollBar()->setValue(scrolled);

  lists->llm = {provider("p2", "llama-3", true)};
  // Makes the list load again, now with p2 in place of p1, while the next label is being typed.
  container->invalidate(features::agent::llmProviderListProvider);
  QTest::keyClicks(input, "d");
  QTest::keyClick(input, Qt::Key_Return);
  spinFor(150);
  form->chooseAnalysisProvider(provider("p2", "llama-3"));
  spinFor(50);
  ASSERT_TRUE(a && b && modelId);
  EXPECT_EQ(find<QLabel>("knowledge_base_form_model_model_id"), modelId.data());
  EXPECT_EQ(modelId->text(), "model_id: llama-3");
  EXPECT_EQ(QApplication::focusWidget(), input);
  EXPECT_EQ(scroll->verticalScrollBar()->value(), scrolled);
  EXPECT_EQ(a->accessibleName(), QString::fromUtf8("移除标签 a"));

  // A chip removed from the keyboard hands the focus to the one in its place; the others stay.
  a->setFocus();
  // Space presses the focused button, which removes "a". The focus must then land on "b", which
  // moves into its place, and not leave the chips.
  QTest::keyClick(a, Qt::Key_Space);
  spinFor(50);
  EXPECT_FALSE(a);
  ASSERT_TRUE(b);
  EXPECT_EQ(QApplication::focusWidget(), b.data());
  find<QLineEdit>("knowledge_base_form_name")->setText("Notes");
  EXPECT_EQ(save().labels, (QStringList{"b", "c", "d"}));
}

TEST_F(KnowledgeBaseForm, DropDownsAreNamedByTheirRowAndSayTheirChoice) {
  lists->embedding = {provider("e1", "bge-small"), provider("e2", "bge-m3", true)};
  start();
  struct Case {
    QComboBox* box;
    const char* name;
  };
  for (const auto& c : {Case{form->documentTypePicker(), "文档类型"},
                        Case{find<QComboBox>("knowledge_base_form_conflict_policy"), "远端结果冲突策略"},
                        Case{form->embeddingSelector()->field(), "搜索理解服务"}}) {
    ASSERT_NE(c.box, nullptr) << c.name;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(c.box);
    ASSERT_NE(iface, nullptr) << c.name;
    EXPECT_EQ(iface->text(QAccessible::Name), QString::fromUtf8(c.name));
    EXPECT_EQ(iface->text(QAccessible::Value), c.box->currentText()) << c.name;
  }
  EXPECT_EQ(QAccessible::queryAccessibleInterface(find<QComboBox>("knowledge_base_form_conflict_policy"))->text(QAccessible::Value),
            QString::fromUtf8("冲突时本机重新计算"));

  // The same services read again leave the choices (and an open list) alone.
  auto* services = form->embeddingSelector()->field();
  ASSERT_EQ(services->count(), 2);
  const int chosen = services->currentIndex();
  // Clearing and refilling the box would remove rows or reset the model, and would disturb an open
  // list. A sum of 0 shows that an unchanged list touches neither.
  QSignalSpy removed(services->model(), &QAbstractItemModel::rowsRemoved);
  QSignalSpy reset(services->model(), &QAbstractItemModel::modelReset);
  container->invalidate(features::agent::embeddingProviderListProvider);
  spinFor(150);
  EXPECT_EQ(removed.count() + reset.count(), 0);
  EXPECT_EQ(services->currentIndex(), chosen);
  // A real change must still arrive: the third service is added while the choice stays on e2 at
  // index 1.
  lists->embedding.append(provider("e3", "e5-large"));
  container->invalidate(features::agent::embeddingProviderListProvider);
  spinFor(150);
  EXPECT_EQ(services->count(), 3);
  EXPECT_EQ(services->currentIndex(), chosen);
}

// The whole basic tab with every service section open, for a look at it.
TEST_F(KnowledgeBaseForm, Renders) {
  lists->embedding = {provider("e1", "bge-small"), provider("e2", "bge-m3", true)};
  lists->llm = {provider("p1", "qwen-7b", true)};
  for (const auto& look : deskui_testing::renderLooks()) {
    QLocale::setDefault(look.locale);
    start(std::nullopt, &look);
    find<QLineEdit>("knowledge_base_form_name")->setText(look.tag == "en_US" ? "Product research" : QString::fromUtf8("产品研发资料"));
    find<QLineEdit>("knowledge_base_form_label_input")->setText("R&D");
    QTest::keyClick(find<QLineEdit>("knowledge_base_form_label_input"), Qt::Key_Return);
    form->chooseAnalysisMode(AnalysisEngineMode::ai);
    form->chooseOcr(true, OCRType::vlm);
    spinFor(150);
    // The directory macro must expand to a string literal, since QStringLiteral works on nothing
    // else.
    deskui_testing::saveRender(*host, nullptr, QStringLiteral(KNOWLEDGE_BASE_RENDER_DIR),
                               QStringLiteral("knowledge_form_full_") + look.suffix, look.rules);
    // start() runs again for the next look and replaces the container, so the old widgets are
    // dropped first, in the same order as in TearDown.
    host.reset();
    container.reset();
  }
  // The default locale belongs to the whole process, so the last look's must not carry over into
  // later tests.
  QLocale::setDefault(QLocale::c());
}

TEST(KnowledgeBaseFormText, ModelSizes) {
  // Covers both sides of the unit borders. The unit is chosen before rounding: 1073741823 is one
  // byte short of a GB, so it stays in MB, and 1023.999999 shown with one decimal becomes "1024.0
  // MB".
  const std::pair<qint64, const char*> cases[] = {
      {0, "未上报"},         {-5, "未上报"},          {1023, "1023 B"},         {1024, "1.0 KB"},
      {1048576, "1.0 MB"}, {1073741823, "1024.0 MB"}, {1073741824, "1.0 GB"},
  };
  // With no text table given, the size falls back to the Chinese wording.
  for (const auto& [bytes, text] : cases) EXPECT_EQ(formatModelSize(bytes, std::nullopt), QString::fromUtf8(text)) << bytes;
  EXPECT_EQ(analysisModeDisplayName(AnalysisEngineMode::disabled), QString::fromUtf8("关闭增强分析"));
}

}  // namespace
}  // namespace features::knowledge_base
