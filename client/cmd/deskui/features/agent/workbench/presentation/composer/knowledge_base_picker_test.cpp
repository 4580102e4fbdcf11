#include "features/agent/workbench/presentation/composer/knowledge_base_picker.h"

#include "features/agent/domain/capabilities/skill_state.h"
#include "features/agent/domain/session/project_providers.h"
#include "features/agent/workbench/presentation/composer/testing/composer_fixture.h"
#include "features/knowledge/bases/testing/fake_knowledge_base_gateway.h"

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include "testing/dialog_hold.h"

namespace features::agent {
namespace {

using knowledge_base::KnowledgeBase;

// The fields the picker reads.
features::knowledge_base::KnowledgeBase pickerBase(const QString& id, const QString& name, const QString& description,
                                                   const QStringList& labels, int documentCount) {
  return {.id = id, .name = name, .description = description, .labels = labels, .documentCount = documentCount};
}

TEST(KnowledgeBasePicker, ToolIdsKeepOtherToolsAndTheChosenOrder) {
  const QStringList toolIds{"kb/A", "T", "kb/B", "kb/A"};
  EXPECT_EQ(knowledgeBaseIdsOf(toolIds), (QStringList{"A", "B"}));
  // A, T, B with A unticked sends T then B; a base gone from the list stays chosen.
  const struct {
    QStringList toolIds;
    SelectionChanges bases;
    QStringList expected;
  } cases[] = {
      {{"kb/A", "T", "kb/B"}, {.unticked = {"A"}}, {"T", "kb/B"}},
      {{"kb/A"}, {.unticked = {"A"}}, {}},
      {{"T", "kb/deleted"}, {.ticked = {"C"}}, {"T", "kb/deleted", "kb/C"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(knowledgeBaseToolIdChanges(c.bases).appliedTo(c.toolIds), c.expected) << c.toolIds.join(",").toStdString();
  }
}

TEST(KnowledgeBasePicker, SelectAllAndClearFollowTheSelection) {
  QWidget host;
  host.resize(900, 700);
  const QList<KnowledgeBase> bases{pickerBase("A", "Alpha", "", {}, 3), pickerBase("B", "Beta", "docs", {"x"}, 1),
                                   pickerBase("C", "Gamma", "", {}, 0)};
  KnowledgeBasePickerDialog none(&host, bases, {});
  EXPECT_FALSE(none.selectAllButton()->isHidden());
  EXPECT_TRUE(none.clearAllButton()->isHidden());
  none.checkBoxFor("B")->setChecked(true);
  none.selectAll();
  EXPECT_EQ(none.selection(), (QStringList{"B", "A", "C"}));
  EXPECT_TRUE(none.selectAllButton()->isHidden());
  EXPECT_FALSE(none.clearAllButton()->isHidden());
  none.checkBoxFor("A")->setChecked(false);
  EXPECT_EQ(none.selection(), (QStringList{"B", "C"}));
  none.clearAll();
  EXPECT_FALSE(none.checkBoxFor("B")->isChecked());

  // As many chosen ids as bases, one of them deleted: select all stays hidden.
  KnowledgeBasePickerDialog stale(&host, bases, {"A", "B", "deleted"});
  EXPECT_TRUE(stale.selectAllButton()->isHidden());
}

// The harness's thread open, its project holding these tools on the node agent and on the page.
void openWithTools(testing::ComposerHarness& h, const QStringList& toolIds) {
  h.selection.stored.toolIds = toolIds;
  h.openThread();
  auto project = *currentProjectValue(h.session.container.read(currentProjectProvider));
  project.selectedToolIds = toolIds;
  h.session.container.read(projectListProvider.notifier()).upsertProject(project);
  h.session.container.read(currentProjectProvider.notifier()).setProject(project);
  h.session.settle();
}

TEST(KnowledgeBasePicker, ASaveChangesTheProjectOnlyOnceStored) {
  testing::ComposerHarness h;
  openWithTools(h, {"kb/A", "T"});

  h.selection.updateFailure = [] { throw testing::FakeFailure("refused"); };
  const SelectionChanges aForB{.ticked = {"B"}, .unticked = {"A"}};
  core::async::blockingWait(updateProjectKnowledgeBases(h.session.container, "p1", aForB));
  ASSERT_EQ(h.selection.toolIdUpdates.size(), 1);
  EXPECT_EQ(h.selection.toolIdUpdates[0].second, (QStringList{"T", "kb/B"}));
  EXPECT_EQ(currentProjectValue(h.session.container.read(currentProjectProvider))->selectedToolIds,
            (QStringList{"kb/A", "T"}));
  ASSERT_TRUE(h.lastFeedback().has_value());
  EXPECT_EQ(h.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::error);

  h.selection.updateFailure = nullptr;
  core::async::blockingWait(updateProjectKnowledgeBases(h.session.container, "p1", aForB));
  h.session.settle();
  EXPECT_EQ(currentProjectValue(h.session.container.read(currentProjectProvider))->selectedToolIds,
            (QStringList{"T", "kb/B"}));
}

// The node agent keeps other tools than the ones asked: not saved, said, and the project shows what
// the node agent holds.
TEST(KnowledgeBasePicker, AChoiceTheNodeAgentKeptOtherwiseIsNotSaved) {
  testing::ComposerHarness h;
  openWithTools(h, {"kb/A", "T"});
  h.selection.keepsToolIds = QStringList{"kb/A", "T"};
  EXPECT_FALSE(core::async::blockingWait(
      updateProjectKnowledgeBases(h.session.container, "p1", {.ticked = {"B"}, .unticked = {"A"}})));
  h.session.settle();
  ASSERT_TRUE(h.lastFeedback().has_value());
  EXPECT_EQ(h.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::warning);
  EXPECT_EQ(currentProjectValue(h.session.container.read(currentProjectProvider))->selectedToolIds,
            (QStringList{"kb/A", "T"}));
}

// A second choice confirmed while the first is stored builds on the first and is stored after it;
// the project shows the last one once stored.
TEST(KnowledgeBasePicker, AChoiceMadeWhileAnotherIsStoredFollowsIt) {
  testing::ComposerHarness h;
  openWithTools(h, {"kb/A", "T"});

  const auto shown = [&h] { return h.session.container.read(projectToolIdsStoreProvider("p1")).shown(); };
  h.selection.toolIdGate.hold();
  auto first = updateProjectKnowledgeBases(h.session.container, "p1", {.ticked = {"B"}, .unticked = {"A"}});
  auto second = updateProjectKnowledgeBases(h.session.container, "p1", {.ticked = {"C"}});
  ASSERT_EQ(h.selection.toolIdUpdates.size(), 1);
  EXPECT_EQ(shown(), (QStringList{"T", "kb/B", "kb/C"}));
  h.selection.toolIdGate.release();
  core::async::blockingWait(first);
  core::async::blockingWait(second);
  h.session.settle();
  ASSERT_EQ(h.selection.toolIdUpdates.size(), 2);
  EXPECT_EQ(h.selection.toolIdUpdates[1].second, (QStringList{"T", "kb/B", "kb/C"}));
  EXPECT_EQ(currentProjectValue(h.session.container.read(currentProjectProvider))->selectedToolIds,
            (QStringList{"T", "kb/B", "kb/C"}));
  EXPECT_FALSE(h.session.container.read(projectToolIdsStoreProvider("p1")).writing);
}

// The picker confirmed after the current project changed or was cleared while it was open: the
// choice is stored on the project it was opened for, built on that project's other tools, never on
// an empty list.
TEST(KnowledgeBasePicker, AChoiceConfirmedAfterTheProjectChangedKeepsThePickersProjectsTools) {
  for (const bool cleared : {false, true}) {
    SCOPED_TRACE(cleared ? "the project was cleared" : "another project became current");
    auto bases = std::make_shared<knowledge_base::testing::FakeKnowledgeBaseGateway>();
    bases->bases = {pickerBase("A", "Alpha", "", {}, 3), pickerBase("B", "Beta", "", {}, 1)};
    testing::ComposerHarness h({knowledge_base::knowledgeBaseGatewayProvider.overrideWithValue(
        std::static_pointer_cast<knowledge_base::KnowledgeBaseGateway>(bases))});
    openWithTools(h, {"kb/A", "T"});
    (void)core::async::blockingWait(h.session.container.read(knowledge_base::knowledgeBaseListProvider.future()));
    QWidget host;
    core::state::attachScope(host, h.session.container);
    showKnowledgeBasePicker(&host, h.session.container);
    auto* dialog = host.findChild<KnowledgeBasePickerDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->selection(), QStringList{"A"});

    auto& current = h.session.container.read(currentProjectProvider.notifier());
    if (cleared) {
      current.clear();
    } else {
      auto other = *currentProjectValue(h.session.container.read(currentProjectProvider));
      other.id = "p2";
      other.selectedToolIds = {};
      current.setProject(other);
    }
    h.session.settle();
    dialog->setChosen("B", true);
    dialog->findChild<QPushButton*>("llm_kb_picker_confirm")->click();
    h.session.settle();
    ASSERT_EQ(h.selection.toolIdUpdates.size(), 1);
    EXPECT_EQ(h.selection.toolIdUpdates[0].first, "p1");
    EXPECT_EQ(h.selection.toolIdUpdates[0].second, (QStringList{"kb/A", "T", "kb/B"}));
  }
}

// 确认 with the node agent held: the picker stays through Escape, a click outside and the window's
// close, and takes no second confirm; then its page closes (the picker stays above the window) or
// its window closes (the picker goes with it). The answer reaches the project whoever is left; a
// refusal is told and leaves a picker that stays with the choice as it was made.
TEST(KnowledgeBasePicker, APickerWhoseOwnerClosedDuringItsHeldSaveTakesTheAnswerSafely) {
  for (const bool windowClosed : {false, true}) {
    for (const bool refused : {false, true}) {
      SCOPED_TRACE(::testing::Message() << (windowClosed ? "window closed" : "page closed") << (refused ? ", refused" : ", kept"));
      auto bases = std::make_shared<knowledge_base::testing::FakeKnowledgeBaseGateway>();
      bases->bases = {pickerBase("A", "Alpha", "", {}, 3), pickerBase("B", "Beta", "", {}, 1)};
      testing::ComposerHarness h({knowledge_base::knowledgeBaseGatewayProvider.overrideWithValue(
          std::static_pointer_cast<knowledge_base::KnowledgeBaseGateway>(bases))});
      openWithTools(h, {"kb/A", "T"});
      (void)core::async::blockingWait(h.session.container.read(knowledge_base::knowledgeBaseListProvider.future()));
      auto* window = new QWidget;
      window->resize(900, 700);
      core::state::attachScope(*window, h.session.container);
      QPointer<QWidget> owner = new QWidget(window);
      window->show();
      h.session.settle();
      showKnowledgeBasePicker(owner, h.session.container);
      QPointer<KnowledgeBasePickerDialog> picker = window->findChild<KnowledgeBasePickerDialog*>();
      ASSERT_TRUE(picker);
      h.session.settle();
      picker->setChosen("B", true);
      if (refused) h.selection.updateFailure = [] { throw testing::FakeFailure("refused"); };
      h.selection.toolIdGate.hold();
      auto* confirm = picker->findChild<QPushButton*>("llm_kb_picker_confirm");
      confirm->click();
      h.session.settle();
      ASSERT_EQ(h.selection.toolIdGate.waiting(), 1);
      picker->confirm();  // a second confirm within the save starts nothing
      h.session.settle();
      EXPECT_EQ(h.selection.toolIdUpdates.size(), 1);
      EXPECT_EQ(deskui_testing::dismissalsThatEnded(picker), QStringList());
      ASSERT_TRUE(picker);

      deskui_testing::closeOwner(windowClosed, window, owner);
      h.session.settle();
      EXPECT_EQ(bool(picker), !windowClosed);
      h.selection.toolIdGate.release();
      h.session.settle();
      EXPECT_EQ(currentProjectValue(h.session.container.read(currentProjectProvider))->selectedToolIds,
                refused ? (QStringList{"kb/A", "T"}) : (QStringList{"kb/A", "T", "kb/B"}));
      if (!windowClosed && refused) {
        ASSERT_TRUE(picker) << "a refused save keeps the picker";
        EXPECT_TRUE(picker->isVisible());
        EXPECT_EQ(picker->selection(), (QStringList{"A", "B"}));
        EXPECT_TRUE(confirm->isEnabled());
        picker->reject();
        h.session.settle();
      }
      EXPECT_FALSE(picker && picker->isVisible());
      delete window;
      h.session.settle();
    }
  }
}

// Another device chooses base B while the picker is open on A; the user ticks C and unticks A: the
// node agent receives B kept beside the other tool, and the project shows it.
TEST(KnowledgeBasePicker, AnotherDevicesBaseStaysUnderTheUsersChoice) {
  auto bases = std::make_shared<knowledge_base::testing::FakeKnowledgeBaseGateway>();
  bases->bases = {pickerBase("A", "Alpha", "", {}, 3), pickerBase("B", "Beta", "", {}, 1),
                  pickerBase("C", "Gamma", "", {}, 2)};
  testing::ComposerHarness h({knowledge_base::knowledgeBaseGatewayProvider.overrideWithValue(
      std::static_pointer_cast<knowledge_base::KnowledgeBaseGateway>(bases))});
  openWithTools(h, {"kb/A", "T"});
  (void)core::async::blockingWait(h.session.container.read(knowledge_base::knowledgeBaseListProvider.future()));
  QWidget host;
  core::state::attachScope(host, h.session.container);
  showKnowledgeBasePicker(&host, h.session.container);
  QPointer<KnowledgeBasePickerDialog> dialog = host.findChild<KnowledgeBasePickerDialog*>();
  ASSERT_TRUE(dialog);
  ASSERT_EQ(dialog->selection(), QStringList{"A"});
  h.selection.stored.toolIds = {"kb/A", "T", "kb/B"};  // another device
  dialog->setChosen("C", true);
  dialog->setChosen("A", false);
  dialog->findChild<QPushButton*>("llm_kb_picker_confirm")->click();
  h.session.settle();
  ASSERT_EQ(h.selection.toolIdUpdates.size(), 1);
  EXPECT_EQ(h.selection.toolIdUpdates[0].second, (QStringList{"T", "kb/B", "kb/C"}));
  EXPECT_EQ(currentProjectValue(h.session.container.read(currentProjectProvider))->selectedToolIds,
            (QStringList{"T", "kb/B", "kb/C"}));
  EXPECT_FALSE(dialog && dialog->isVisible());
}

}  // namespace
}  // namespace features::agent
