/*
 * Tests the skill dialogs in layers: the selection and badge rules without widgets, the secret and
 * dependency dialogs on a bare host, and the skill picker inside a session with fake gateways.
 * Asynchronous work is held at a known point, by a completer the test answers or by a gate on the
 * save, so the state in between can be checked before it goes on. The picker tests settle the
 * session after an action and before checking its result. They compare separately what the fake
 * node agent stores, what it last saved, what the project shows and what the picker has ticked,
 * because these may differ while a save is held or after it is refused.
 */
#include "core/async/frame.h"
#include "features/agent/workbench/presentation/skills/skill_dependency_badge.h"
#include "features/agent/workbench/presentation/skills/skill_picker_dialog.h"
#include "features/agent/workbench/presentation/skills/skill_picker_rules.h"
#include "features/agent/workbench/presentation/skills/skill_secret_input_dialog.h"

#include "core/async/completer.h"
#include "core/async/wait.h"
#include "features/agent/domain/capabilities/mcp_install_review.h"
#include "features/agent/domain/capabilities/testing/fake_capability_gateways.h"
#include "features/agent/domain/session/project_providers.h"
#include "features/agent/domain/session/testing/chat_session_fixture.h"
#include "features/agent/workbench/presentation/composer/testing/composer_fixture.h"
#include "testing/dialog_hold.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include "vantrel/facade/llm/permissions.pb.h"

namespace features::agent {
namespace {

// Title and description are derived from the id, and the search test relies on that: skill "b" is
// described as "About b".
SkillInfo skill(const QString& id, SkillCategory category, int tokens, QList<SkillDependency> dependencies = {}) {
  SkillInfo s;
  s.skillId = id;
  s.title = "Title " + id;
  s.description = "About " + id;
  s.category = category;
  s.tokenEstimate = tokens;
  s.dependencies = std::move(dependencies);
  return s;
}

SkillDependency toolDependency(const QString& id) { return SkillDependency{.dependencyId = id, .requirement = SkillToolDependency{}}; }

// The digest is 64 hex digits, so 32 bytes once decoded; the dialog test turns it back into hex to
// see that it passed through unchanged. Key and variable name come from the id: "smtp" gives SMTP
// and ENV_SMTP.
SkillSecretInputRequirement requirement(const QString& dependencyId, bool optional) {
  return SkillSecretInputRequirement{.skillId = "mailer",
                                     .skillTitle = "Mailer",
                                     .dependencyId = dependencyId,
                                     .key = dependencyId.toUpper(),
                                     .environmentName = "ENV_" + dependencyId.toUpper(),
                                     .scriptRelativePath = "scripts/send.py",
                                     .consumerSha256 = QByteArray::fromHex(QByteArray(64, 'a')),
                                     .optional = optional};
}

TEST(SkillPickerRules, SearchMatchesTitleDescriptionAndTagsOnly) {
  auto a = skill("a", SkillCategory::role, 1);
  a.tags = {"Finance"};
  auto b = skill("b", SkillCategory::coding, 1);
  // The word stands in the content of b alone, so a search that also read contents would return b
  // for "finance" and fail below.
  b.content = "finance in the content only";
  const QList<SkillInfo> all{a, b};
  const auto ids = [](const QList<SkillInfo>& skills) {
    QStringList out;
    for (const auto& s : skills) out.append(s.skillId);
    return out;
  };
  // A query of blanks filters nothing and keeps the order of the list.
  EXPECT_EQ(ids(filterSkillsForQuery(all, "   ")), (QStringList{"a", "b"}));
  // Blanks around the query are dropped and case is ignored, so this finds the tag "Finance".
  EXPECT_EQ(ids(filterSkillsForQuery(all, " FINANCE ")), QStringList{"a"});
  EXPECT_EQ(ids(filterSkillsForQuery(all, "about b")), QStringList{"b"});
  // Every description begins with "About".
  EXPECT_EQ(ids(filterSkillsForQuery(all, "B")), (QStringList{"a", "b"}));
}

TEST(SkillPickerRules, BudgetAndSeedingAndSelectAll) {
  // The limit itself is still within the budget: 8000 is full at 100 percent, and over() begins at
  // 8001.
  EXPECT_FALSE(SkillTokenBudget{.used = 8000}.over());
  EXPECT_EQ(SkillTokenBudget{.used = 8000}.percent(), 100);
  EXPECT_TRUE(SkillTokenBudget{.used = 8001}.over());
  // One token too many still rounds to 100 percent, so the percentage cannot tell a full budget
  // from an exceeded one; over() has to.
  EXPECT_EQ(SkillTokenBudget{.used = 8001}.percent(), 100);
  EXPECT_EQ(SkillTokenBudget{.used = 2000}.percent(), 25);

  // The three skills cover the cases apart: one free of dependencies, one with a dependency but no
  // inspection yet, and one without a category.
  AvailableSkillsState state;
  state.skills = {skill("plain", SkillCategory::role, 100), skill("needs", SkillCategory::domain, 50, {toolDependency("t")}),
                  skill("other", SkillCategory::unspecified, 10)};
  // Without its inspection the dependent skill cannot be selected: it is not preselected.
  EXPECT_EQ(seedSkillSelection(state, {"needs", "plain", "gone"}), QStringList{"plain"});
  // Select all adds "other" although it has no category, and passes over "needs", whose inspection
  // is still absent.
  EXPECT_EQ(selectAllSkills(state, {"plain"}), (QStringList{"plain", "other"}));
  state.inspections.insert("needs", SkillDependencyInspection{.skillId = "needs", .readyForSelection = true});
  // The saved order is needs, plain, but the seed follows the order of the available skills and
  // gives plain, needs.
  EXPECT_EQ(seedSkillSelection(state, {"needs", "plain"}), (QStringList{"plain", "needs"}));
}

// Each row pairs an inspection and its selectability with the expected kind. In the secret row the
// missing tool is listed first, which proves that a secret awaiting input wins over a missing
// dependency whatever their order.
TEST(SkillDependencyBadge, VerdictRows) {
  SkillDependencyStatus secret{.state = SkillDependencyState::userInputRequired};
  SkillDependencyStatus tool{.state = SkillDependencyState::missing};
  struct Case {
    const char* name;
    std::optional<SkillDependencyInspection> inspection;
    bool canSelect;
    SkillDependencyBadgeKind kind;
  } const cases[] = {
      {"no inspection yet", std::nullopt, true, SkillDependencyBadgeKind::checking},
      {"secret awaiting input", SkillDependencyInspection{.statuses = {tool, secret}}, false,
       SkillDependencyBadgeKind::inputRequired},
      {"missing tool", SkillDependencyInspection{.statuses = {tool}}, false, SkillDependencyBadgeKind::missing},
      {"approval", SkillDependencyInspection{.readyForSelection = true, .requiresApproval = true}, true,
       SkillDependencyBadgeKind::approval},
      {"ready", SkillDependencyInspection{.readyForSelection = true}, true, SkillDependencyBadgeKind::ready},
  };
  for (const auto& c : cases) EXPECT_EQ(skillDependencyBadgeKind(c.inspection, c.canSelect), c.kind) << c.name;
}

TEST(SkillSecretDialog, AuthorisesOnlyWithConsentAndRequiredValues) {
  QWidget host;
  host.resize(800, 600);
  // The first requirement must be filled and the second may stay blank; fields() returns them in
  // the order given.
  SkillSecretInputDialog dialog(&host, {requirement("smtp", false), requirement("token", true)});
  auto* required = dialog.fields()[0];
  auto* optional = dialog.fields()[1];
  EXPECT_EQ(required->objectName(), "llm_skill_secret_smtp");
  EXPECT_EQ(required->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(dialog.authorizeButton()->isEnabled());
  // A single space counts as a value, since secrets are not trimmed. The button stays disabled for
  // want of the consent, not of the text.
  required->setText(" ");
  EXPECT_FALSE(dialog.authorizeButton()->isEnabled());
  dialog.confirmation()->setChecked(true);
  EXPECT_TRUE(dialog.authorizeButton()->isEnabled());
  dialog.confirmation()->setChecked(false);
  // Calling submit() directly goes past the disabled button, so this checks that the method itself
  // demands the consent, which was just withdrawn.
  dialog.submit();
  EXPECT_FALSE(dialog.takeResult().has_value());

  dialog.confirmation()->setChecked(true);
  dialog.submit();
  // takeResult() tells a refusal from an answer: no value after the blocked submit above, a list
  // after this one.
  const auto result = dialog.takeResult();
  ASSERT_TRUE(result.has_value());
  // The blank optional one is left out; a space is a value of one byte.
  ASSERT_EQ(result->size(), 1);
  EXPECT_EQ(result->at(0).dependencyId, "smtp");
  EXPECT_EQ(result->at(0).value, QByteArray(" "));
  // The digest of the requirement comes back with the value, so the receiver can tell which script
  // content the user agreed to.
  EXPECT_EQ(result->at(0).consumerSha256.toHex(), QByteArray(64, 'a'));
  // Submitting empties the fields as well; the value lives on in the result and no longer in the
  // widgets.
  EXPECT_EQ(required->text(), "");
  EXPECT_EQ(optional->text(), "");
}

TEST(SkillSecretDialog, EveryWayOutClearsTheFields) {
  QWidget host;
  host.resize(800, 600);
  SkillSecretInputDialog dialog(&host, {requirement("token", true)});
  dialog.fields()[0]->setText("typed");
  // Cancelling after typing must leave neither text in the field nor a result to take.
  dialog.reject();
  EXPECT_EQ(dialog.fields()[0]->text(), "");
  EXPECT_FALSE(dialog.takeResult().has_value());

  // With nothing but optional requirements the consent is enough. The result is then present but
  // empty, which differs from the missing result of a cancelled dialog.
  SkillSecretInputDialog optionalOnly(&host, {requirement("token", true)});
  optionalOnly.confirmation()->setChecked(true);
  EXPECT_TRUE(optionalOnly.canSubmit());
  optionalOnly.submit();
  const auto empty = optionalOnly.takeResult();
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->isEmpty());

  EXPECT_EQ(skillSecretDigestLine(QByteArray::fromHex("00ff10")), "SHA-256: 00ff10");
  // Nobody answers a dialog here, so this wait can end only because an empty list of requirements
  // is answered without asking the user.
  const auto none = core::async::blockingWait(showSkillSecretInputDialog(&host, {}));
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->isEmpty());
}

// The market server a skill misses, installable from this client.
SkillDependencyStatus missingMarketServer() {
  // No server id is set, so the dependency is still to be installed; the listing test fills that
  // field in to get one that is not offered.
  return SkillDependencyStatus{
      .dependency = SkillDependency{.dependencyId = "srv",
                                    .requirement = SkillMcpDependency{.marketId = "m1", .toolName = "search"}},
      .state = SkillDependencyState::missing,
      .reason = SkillDependencyReason::mcpServerUnavailable};
}

// Builds an access in its wire form, as an inspection carries it: the message is filled,
// serialised, and its bytes are wrapped. The numbers are cast to the generated enums.
WireMessageCopy fileAccess(int operation, int scope) {
  ::vantrel::facade::llm::AgentResourceAccess access;
  access.mutable_file_system()->set_operation(static_cast<::vantrel::facade::llm::AgentFileSystemOperation>(operation));
  access.mutable_file_system()->set_scope(static_cast<::vantrel::facade::llm::AgentFileSystemScope>(scope));
  return WireMessageCopy{QByteArray::fromStdString(access.SerializeAsString())};
}

// The search goes through all descendants, so labels nested in rows and layouts are found too.
QStringList labelTexts(const QWidget* root) {
  QStringList texts;
  for (auto* label : root->findChildren<QLabel*>()) texts.append(label->text());
  return texts;
}

TEST(SkillDependencyDialog, ListsEveryDependencyAndTheResourcesTheSkillWillAccess) {
  QWidget host;
  SkillDependencyStatus secret{
      .dependency = SkillDependency{.dependencyId = "mail-key",
                                    .requirement = SkillSecretDependency{.key = "K",
                                                                         .environmentName = "MAIL_TOKEN",
                                                                         .scriptRelativePath = "scripts/send.py"}},
      .state = SkillDependencyState::userInputRequired,
      .reason = SkillDependencyReason::secretRequired};
  SkillDependencyStatus bound = missingMarketServer();
  // Renamed so that its button, if one were wrongly built, would have a name of its own and show
  // up in the list of installs below.
  bound.dependency->dependencyId = "bound";
  std::get<SkillMcpDependency>(bound.dependency->requirement).serverId = "existing";
  // A status left at its defaults has no dependency, which makes the dialog fall back to its text
  // for an invalid declaration.
  const SkillDependencyStatus invalid{};
  SkillDependencyInspection inspection{.skillId = "mailer",
                                       .statuses = {secret, bound, invalid, missingMarketServer()},
                                       .requiredAccesses = {fileAccess(1, 1), fileAccess(2, 2)}};
  // The install callback is left empty; building the rows and buttons does not need it, and this
  // test clicks none of them.
  SkillDependencyInspectionDialog dialog(&host, inspection, {});
  const QStringList texts = labelTexts(&dialog);
  // The whole label is compared: the reason, a newline, then the variable and script filled into
  // the binding text.
  EXPECT_TRUE(texts.contains(QStringLiteral("需要通过安全输入配置 Secret\n仅注入 MAIL_TOKEN → scripts/send.py")));
  EXPECT_TRUE(texts.contains(QStringLiteral("无效依赖声明")));
  // Only the market server without a server id is offered for install.
  QStringList installs;
  for (auto* b : dialog.findChildren<QPushButton*>()) {
    if (b->objectName().startsWith("llm_skill_dependency_install_")) installs.append(b->objectName());
  }
  EXPECT_EQ(installs, QStringList{"llm_skill_dependency_install_srv"});
  ASSERT_NE(dialog.findChild<QWidget*>("llm_skill_dependency_access_divider"), nullptr);
  // The list of accesses is built by the notification feature, hence an object name unlike the
  // others in this dialog.
  auto* accesses = dialog.findChild<QWidget*>("tool_approval_resources");
  ASSERT_NE(accesses, nullptr);
  const QStringList lines = labelTexts(accesses);
  EXPECT_TRUE(lines.contains(QStringLiteral("• 读取 · 项目工作区"))) << lines.join('|').toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("• 写入 · 运行专用工作区"))) << lines.join('|').toStdString();

  // With no accesses the whole section must go, the divider included, or the dialog would end in a
  // line with nothing beneath it.
  inspection.requiredAccesses.clear();
  SkillDependencyInspectionDialog without(&host, inspection, {});
  EXPECT_EQ(without.findChild<QWidget*>("llm_skill_dependency_access_divider"), nullptr);
  EXPECT_EQ(without.findChild<QWidget*>("tool_approval_resources"), nullptr);
}

TEST(SkillDependencyDialog, ADependencyIdWithMarkupShowsAsPlainText) {
  QWidget host;
  SkillDependencyStatus status = missingMarketServer();
  status.dependency->dependencyId = "<font size=7>x</font>";
  SkillDependencyInspectionDialog dialog(&host, SkillDependencyInspection{.statuses = {status}}, {});
  auto* name = dialog.findChild<QLabel*>("llm_skill_dependency_name");
  ASSERT_NE(name, nullptr);
  // The text alone would be the same for a label that renders markup, so the format is checked as
  // well.
  EXPECT_EQ(name->text(), "<font size=7>x</font>");
  EXPECT_EQ(name->textFormat(), Qt::PlainText);
  EXPECT_EQ(dialog.findChild<QLabel*>("llm_skill_dependency_details")->textFormat(), Qt::PlainText);
}

// One install at a time: every button waits for it; a failure returns to idle, a success closes.
TEST(SkillDependencyDialog, AnInstallDisablesTheButtonsUntilItEnds) {
  QWidget host;
  // Later checks use isVisible(), which holds only when the parents are shown too.
  host.show();
  SkillDependencyStatus other = missingMarketServer();
  other.dependency->dependencyId = "srv2";
  // Each call of the callback adds a completer here and waits on it, so the test decides when an
  // install ends and how.
  QList<std::shared_ptr<core::async::Completer<bool>>> answers;
  QStringList asked;
  SkillDependencyInspectionDialog dialog(
      &host, SkillDependencyInspection{.statuses = {missingMarketServer(), other}},
      core::async::bindFrame(
          [](auto* answers, auto* asked, SkillDependencyStatus status) -> QCoro::Task<bool> {
            // The pointers come in as parameters and not as captures: a coroutine copies its
            // parameters into its frame, while captures would stay in a lambda that may be gone
            // when it resumes.
            asked->append(status.dependency->dependencyId);
            auto answer = std::make_shared<core::async::Completer<bool>>();
            answers->append(answer);
            co_return co_await answer->wait();
          },
          &answers, &asked));
  dialog.open();
  auto* first = dialog.findChild<QPushButton*>("llm_skill_dependency_install_srv");
  auto* second = dialog.findChild<QPushButton*>("llm_skill_dependency_install_srv2");
  auto* close = dialog.findChild<QPushButton*>("llm_skill_dependency_close");
  ASSERT_TRUE(first && second && close);
  const QString label = first->text();
  const auto spinnerOf = [](QPushButton* b) { return b->findChild<QWidget*>("llm_skill_dependency_spinner"); };

  // The install runs up to its first wait within the click itself, which is why the busy state can
  // be checked without processing events.
  first->click();
  EXPECT_TRUE(dialog.isInstalling());
  EXPECT_FALSE(first->isEnabled());
  EXPECT_FALSE(second->isEnabled());
  EXPECT_FALSE(close->isEnabled());
  EXPECT_TRUE(first->text().isEmpty());
  // isVisibleTo() asks whether the spinner would show within its button, so the check does not
  // depend on the state of the windows above.
  EXPECT_TRUE(spinnerOf(first)->isVisibleTo(first));
  EXPECT_FALSE(spinnerOf(second)->isVisibleTo(second));
  // The button is disabled, so this click must not reach the callback; asked still holds the first
  // id alone.
  second->click();
  EXPECT_EQ(asked, QStringList{"srv"});

  // A false answer is a failed install: the dialog stays open, the buttons come back and the first
  // one regains its label.
  answers.last()->complete(false);
  QApplication::processEvents();
  EXPECT_FALSE(dialog.isInstalling());
  EXPECT_TRUE(first->isEnabled() && second->isEnabled() && close->isEnabled());
  EXPECT_EQ(first->text(), label);
  EXPECT_FALSE(spinnerOf(first)->isVisibleTo(first));
  EXPECT_TRUE(dialog.isVisible());

  // The failed install must have released the dialog, since this second one is started on the same
  // instance.
  second->click();
  answers.last()->complete(true);
  QApplication::processEvents();
  EXPECT_EQ(asked, (QStringList{"srv", "srv2"}));
  EXPECT_FALSE(dialog.isVisible());
  // The dialog lives on the stack and was opened without deletion on close, so its result can
  // still be read after it has closed.
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// The scope's review decides: declined (or unwired) installs nothing, confirmed sends its secrets.
TEST(SkillDependencyInstall, GoesThroughTheScopesReview) {
  struct Case {
    const char* name;
    bool wired;
    std::optional<QList<MCPInstallSecretInput>> answer;
    bool installed;
  };
  const Case cases[] = {
      {"unwired", false, std::nullopt, false},
      {"declined", true, std::nullopt, false},
      {"confirmed", true, QList<MCPInstallSecretInput>{{"KEY", "v"}}, true},
  };
  for (const Case& c : cases) {
    testing::FakeSkillGateway gateway;
    QStringList reviewed;
    std::vector<core::state::Override> overrides{skillGatewayProvider.overrideWithValue(static_cast<SkillGateway*>(&gateway))};
    // In the unwired case the review provider keeps its default, and that must count as a refusal
    // and not as a consent.
    if (c.wired) {
      overrides.push_back(mcpInstallReviewProvider.overrideWithValue(MCPInstallReview(core::async::bindFrame(
          [](auto* reviewed, auto answer, QWidget*,
             MCPServerInstallPlan plan) -> QCoro::Task<std::optional<QList<MCPInstallSecretInput>>> {
            // Noting the market id shows that the review was asked, once per install and with a
            // plan made for this dependency.
            reviewed->append(plan.marketId);
            co_return answer;
          },
          &reviewed, c.answer))));
    }
    features::agent::testing::ChatSession session(std::move(overrides));
    QWidget host;
    // Ties the host widget to the session's container, which holds the overrides made above.
    core::state::attachScope(host, session.container);
    const bool installed =
        core::async::blockingWait(installSkillDependency(&host, session.container, "a", missingMarketServer()));
    EXPECT_EQ(installed, c.installed) << c.name;
    EXPECT_EQ(reviewed.size(), c.wired ? 1 : 0) << c.name;
    // The gateway may be called only after the review has given an answer; with a refusal the name
    // must not appear among its calls.
    EXPECT_EQ(gateway.calls.contains("installDependency"), c.installed) << c.name;
  }
}

TEST(SkillPicker, SeedsOnceAndSavesTheSelectionInOrder) {
  testing::FakeSkillGateway gateway;
  // The estimates are chosen for the budget: b and a together come to 3001 + 5000 = 8001, one
  // above the limit.
  gateway.skills = {skill("a", SkillCategory::role, 5000), skill("b", SkillCategory::coding, 3001),
                    skill("u", SkillCategory::unspecified, 1)};
  features::agent::testing::ChatSession session({skillGatewayProvider.overrideWithValue(static_cast<SkillGateway*>(&gateway))});
  session.fakes.threads->pages.insert("t1", {StoredMessagePage{}});
  session.open("p1", "t1");
  auto project = *currentProjectValue(session.container.read(currentProjectProvider));
  project.selectedSkillIds = {"b"};
  session.container.read(currentProjectProvider.notifier()).setProject(project);
  // The skills are loaded before the picker is built, so its first settle already finds a list to
  // seed from.
  core::async::blockingWait(session.container.read(availableSkillsProvider.notifier()).load());

  QWidget host;
  host.resize(900, 700);
  core::state::attachScope(host, session.container);
  SkillPickerDialog dialog(&host, "p1");
  session.settle();
  auto* content = dialog.content();
  EXPECT_TRUE(content->isSeeded());
  EXPECT_EQ(content->selection(), QStringList{"b"});
  // The choice is appended after the seeded one, so the selection keeps the order in which it was
  // made: b, then a.
  content->setChosen("a", true);
  session.settle();
  // 8001 tokens: over the budget, still confirmable.
  auto* budget = dialog.findChild<QLabel*>("llm_skill_picker_budget_text");
  ASSERT_NE(budget, nullptr);
  EXPECT_TRUE(budget->text().contains("8001"));
  EXPECT_TRUE(budget->text().contains("超出预算"));
  // The uncategorised skill is not listed, yet select all takes it.
  EXPECT_EQ(dialog.findChild<QWidget*>("llm_skill_picker_item_u"), nullptr);
  content->selectAll();
  // Select all keeps what was chosen, in its order, and appends the rest, here u alone.
  EXPECT_EQ(content->selection(), (QStringList{"b", "a", "u"}));
  // A later change of the project does not seed again.
  project.selectedSkillIds = {};
  // The project now has no skills. A picker that seeded again would drop the user's three choices
  // at this point.
  session.container.read(currentProjectProvider.notifier()).setProject(project);
  session.settle();
  EXPECT_EQ(content->selection(), (QStringList{"b", "a", "u"}));
}

TEST(SkillPicker, ChoosingASkillKeepsItsBoxFocusedTheTilesAndTheScroll) {
  testing::FakeSkillGateway gateway;
  // Thirty tiles are meant to overflow the window, as keeping the scroll position can be tested
  // only on a list that scrolls.
  for (int i = 0; i < 30; ++i) gateway.skills.append(skill(QStringLiteral("s%1").arg(i), SkillCategory::role, 100));
  features::agent::testing::ChatSession session({skillGatewayProvider.overrideWithValue(static_cast<SkillGateway*>(&gateway))});
  session.fakes.threads->pages.insert("t1", {StoredMessagePage{}});
  session.open("p1", "t1");
  auto project = *currentProjectValue(session.container.read(currentProjectProvider));
  project.selectedSkillIds = {"s0"};
  session.container.read(currentProjectProvider.notifier()).setProject(project);
  core::async::blockingWait(session.container.read(availableSkillsProvider.notifier()).load());

  QWidget host;
  host.resize(900, 700);
  core::state::attachScope(host, session.container);
  SkillPickerDialog dialog(&host, "p1");
  dialog.show();
  session.settle();
  // Qt reports a focus widget only for the active window, and the focus check below needs one.
  QApplication::setActiveWindow(&dialog);
  auto* list = dialog.findChild<QScrollArea*>(QStringLiteral("llm_skill_picker_list"));
  ASSERT_NE(list, nullptr);
  // Guarded pointers, so a tile that is deleted and rebuilt shows as null or as a different
  // address and cannot be mistaken for the old one.
  QList<QPointer<QWidget>> tiles;
  for (int i = 0; i < 30; ++i) tiles.append(dialog.findChild<QWidget*>(QStringLiteral("llm_skill_picker_item_s%1").arg(i)));
  ASSERT_FALSE(tiles.contains(nullptr));
  auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("llm_skill_picker_check_s25"));
  box->setFocus();
  list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
  const int scroll = list->verticalScrollBar()->value();
  // Guards the test itself: with a scroll value of zero, the later comparison would pass without
  // proving anything.
  ASSERT_GT(scroll, 0);

  box->click();
  session.settle();
  EXPECT_EQ(dialog.content()->selection(), (QStringList{"s0", "s25"}));
  // Two ticked skills of 100 tokens each, s0 from the project and s25 just clicked.
  EXPECT_TRUE(dialog.findChild<QLabel*>("llm_skill_picker_budget_text")->text().contains("200"));
  EXPECT_EQ(QApplication::focusWidget(), box);
  EXPECT_EQ(list->verticalScrollBar()->value(), scroll);
  for (int i = 0; i < 30; ++i) {
    // The same addresses prove that the tick updated the tiles in place and did not rebuild the
    // list, which would lose focus and scroll.
    EXPECT_EQ(dialog.findChild<QWidget*>(QStringLiteral("llm_skill_picker_item_s%1").arg(i)), tiles[i].data());
  }
  // Clearing unticks every box in place.
  dialog.content()->clearAll();
  session.settle();
  EXPECT_FALSE(box->isChecked());
  EXPECT_FALSE(tiles[0].isNull());
  EXPECT_TRUE(dialog.content()->selection().isEmpty());
}

// The picker confirmed twice within one save: the second save follows the first, a picker opened
// meanwhile starts from the second, and the project ends with the second, as the node agent does.
// A refused save then leaves the project and the next picker with what is stored.
TEST(SkillPicker, TwoConfirmsWithinOneSaveEndWithTheSecondAndARefusalChangesNothing) {
  testing::ComposerHarness h;
  // Neither skill is selected in the project at first, so whatever appears later comes from the
  // two saves.
  h.skills.skills = {skill("a", SkillCategory::role, 10), skill("b", SkillCategory::coding, 10)};
  ChatProject listed;
  listed.id = "p1";
  listed.threadId = "t1";
  h.session.fakes.projects->pages = {ProjectPage{.projects = {ProjectSnapshot{listed, "p1"}}}};
  h.openThread();
  (void)core::async::blockingWait(h.session.container.read(projectListProvider.future()));
  h.session.settle();
  core::async::blockingWait(h.session.container.read(availableSkillsProvider.notifier()).load());
  QWidget host;
  host.resize(900, 700);
  core::state::attachScope(host, h.session.container);
  const auto shownOnProject = [&h] {
    const auto project = currentProjectValue(h.session.container.read(currentProjectProvider));
    return project ? project->selectedSkillIds : QStringList{"no project"};
  };

  h.selection.skillGate.hold();
  // Each save carries the change the user made and not a whole list. The second ticks b alone, and
  // the outcome is a,b because it is applied on top of the first.
  auto first = saveSkillSelection(h.session.container, "p1", {.ticked = {"a"}});
  auto second = saveSkillSelection(h.session.container, "p1", {.ticked = {"b"}});
  {
    // Opened while both saves are still held, this picker already has a and b ticked; the project,
    // checked after it, shows neither. Its block destroys it before the gate opens.
    SkillPickerDialog meanwhile(&host, "p1");
    h.session.settle();
    EXPECT_EQ(meanwhile.content()->selection().join(",").toStdString(), "a,b");
  }
  EXPECT_TRUE(shownOnProject().isEmpty());  // nothing shown before the node agent stored it
  // The gate must open before the waits below, which would otherwise never end.
  h.selection.skillGate.release();
  core::async::blockingWait(first);
  core::async::blockingWait(second);
  h.session.settle();
  EXPECT_EQ(h.selection.saved.join(",").toStdString(), "a,b");
  EXPECT_EQ(shownOnProject().join(",").toStdString(), "a,b");

  h.selection.refuse = true;
  // The save ends normally even though it is refused; the refusal shows as feedback, and the
  // selection stays a,b although a was to be removed.
  core::async::blockingWait(saveSkillSelection(h.session.container, "p1", {.unticked = {"a"}}));
  h.session.settle();
  EXPECT_EQ(h.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::error);
  EXPECT_EQ(shownOnProject().join(",").toStdString(), "a,b");
  SkillPickerDialog next(&host, "p1");
  h.session.settle();
  EXPECT_EQ(next.content()->selection().join(",").toStdString(), "a,b");
}

// 确定 with the node agent held: the picker stays through Escape, a click outside and the window's
// close, and takes no second confirm; then its page closes (the picker stays above the window) or
// its window closes (the picker goes with it). The answer then reaches the project whoever is
// left; a refusal is told and leaves a picker that stays with the choice as it was made.
TEST(SkillPicker, APickerWhoseOwnerClosedDuringItsHeldSaveTakesTheAnswerSafely) {
  // Four runs: the page or the whole window closes during the save, and the save is then kept or
  // refused. The trace names the run that failed.
  for (const bool windowClosed : {false, true}) {
    for (const bool refused : {false, true}) {
      SCOPED_TRACE(::testing::Message() << (windowClosed ? "window closed" : "page closed") << (refused ? ", refused" : ", kept"));
      testing::ComposerHarness h;
      h.skills.skills = {skill("a", SkillCategory::role, 10), skill("b", SkillCategory::coding, 10)};
      ChatProject listed;
      listed.id = "p1";
      listed.threadId = "t1";
      h.session.fakes.projects->pages = {ProjectPage{.projects = {ProjectSnapshot{listed, "p1"}}}};
      h.openThread();
      (void)core::async::blockingWait(h.session.container.read(projectListProvider.future()));
      core::async::blockingWait(h.session.container.read(availableSkillsProvider.notifier()).load());
      h.session.settle();
      // On the heap, because the window has to be destroyed inside the loop, after the checks on
      // the picker and before the last settle.
      auto* window = new QWidget;
      window->resize(900, 700);
      core::state::attachScope(*window, h.session.container);
      // The picker is opened from a child of the window, so the page can go away while the window
      // stays.
      QPointer<QWidget> owner = new QWidget(window);
      window->show();
      h.session.settle();

      showSkillPicker(owner, h.session.container);
      h.session.settle();
      QPointer<SkillPickerDialog> picker;
      // showSkillPicker() is called for its effect alone, so the picker is looked up among the
      // application's top-level widgets. The guarded pointer later tells whether it still exists.
      for (auto* top : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<SkillPickerDialog*>(top); found && found->isVisible()) picker = found;
      }
      ASSERT_TRUE(picker);
      picker->content()->setChosen("a", true);
      // The refusal is set before the gate is held, so the answer is already decided while the
      // save waits.
      h.selection.refuse = refused;
      h.selection.skillGate.hold();
      auto* confirm = picker->findChild<QPushButton*>("llm_skill_picker_confirm");
      confirm->click();
      h.session.settle();
      // One save is waiting at the gate. The test stops if not, as everything after this is about
      // closing during a save.
      ASSERT_EQ(h.selection.skillGate.waiting(), 1);
      EXPECT_FALSE(confirm->isEnabled());
      // Called directly because the button is disabled; the method has to refuse by itself while a
      // save is running.
      picker->confirm();  // a second confirm within the save starts nothing
      h.session.settle();
      EXPECT_EQ(h.selection.skillGate.waiting(), 1);
      // Lists the ways of dismissing that closed the picker; none may while the save is held.
      EXPECT_EQ(deskui_testing::dismissalsThatEnded(picker), QStringList());
      ASSERT_TRUE(picker);

      deskui_testing::closeOwner(windowClosed, window, owner);
      h.session.settle();
      // The picker belongs to the window and not to the page, so it goes with the former and
      // outlives the latter.
      EXPECT_EQ(bool(picker), !windowClosed);
      h.selection.skillGate.release();
      h.session.settle();
      const auto project = currentProjectValue(h.session.container.read(currentProjectProvider));
      ASSERT_TRUE(project);
      // The project follows the node agent's answer even when the picker is gone: a when kept,
      // still nothing when refused.
      EXPECT_EQ(project->selectedSkillIds, refused ? QStringList() : QStringList{"a"});
      if (refused) {
        EXPECT_EQ(h.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::error);
      }
      // In this one case of the four the picker is still open. It keeps the ticked a and can
      // confirm again, so the test has to dismiss it itself.
      if (!windowClosed && refused) {
        ASSERT_TRUE(picker) << "a refused save keeps the picker";
        EXPECT_TRUE(picker->isVisible());
        EXPECT_EQ(picker->content()->selection(), QStringList{"a"});
        EXPECT_TRUE(confirm->isEnabled());
        picker->reject();
        h.session.settle();
      }
      // Either the picker no longer exists or it has closed; checking the pointer first avoids
      // using a deleted one.
      EXPECT_FALSE(picker && picker->isVisible());
      delete window;
      h.session.settle();
    }
  }
}

// The user unticks the one skill and confirms; the node agent keeps it. Not saved: the picker
// stays open with the user's choice and says so, and the project (the composer's count, the next
// picker) shows the skill the node agent holds.
TEST(SkillPicker, ASelectionTheNodeAgentKeptOtherwiseIsNotSaved) {
  testing::ComposerHarness h;
  h.skills.skills = {skill("a", SkillCategory::role, 10), skill("b", SkillCategory::coding, 10)};
  ChatProject listed;
  listed.id = "p1";
  listed.threadId = "t1";
  listed.selectedSkillIds = {"a"};
  // The stored selection is set to match the listed project, so the untick below is the single
  // difference between the user and the node agent.
  h.selection.stored.skillIds = {"a"};
  h.session.fakes.projects->pages = {ProjectPage{.projects = {ProjectSnapshot{listed, "p1"}}}};
  h.openThread();
  (void)core::async::blockingWait(h.session.container.read(projectListProvider.future()));
  core::async::blockingWait(h.session.container.read(availableSkillsProvider.notifier()).load());
  h.session.settle();
  QWidget window;
  window.resize(900, 700);
  core::state::attachScope(window, h.session.container);
  window.show();
  showSkillPicker(&window, h.session.container);
  h.session.settle();
  QPointer<SkillPickerDialog> picker;
  for (auto* top : QApplication::topLevelWidgets()) {
    if (auto* found = qobject_cast<SkillPickerDialog*>(top); found && found->isVisible()) picker = found;
  }
  ASSERT_TRUE(picker);
  ASSERT_EQ(picker->content()->selection(), QStringList{"a"});
  picker->content()->setChosen("a", false);
  // Makes the fake keep a whatever it is sent. Unlike a refusal, the save itself succeeds and only
  // its outcome differs from the request.
  h.selection.keepsSkills = QStringList{"a"};
  picker->findChild<QPushButton*>("llm_skill_picker_confirm")->click();
  h.session.settle();

  // The request did go out, and it carried the empty selection the user had asked for.
  EXPECT_EQ(h.selection.saved, QStringList());
  ASSERT_TRUE(picker);
  EXPECT_TRUE(picker->isVisible());
  EXPECT_TRUE(picker->content()->selection().isEmpty());
  ASSERT_TRUE(h.lastFeedback());
  // A warning and not an error: the node agent answered, but with something other than the choice.
  EXPECT_EQ(h.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::warning);
  EXPECT_TRUE(h.lastFeedback()->message.contains(QStringLiteral("未按所选保存"))) << h.lastFeedback()->message.toStdString();
  const auto project = currentProjectValue(h.session.container.read(currentProjectProvider));
  ASSERT_TRUE(project);
  EXPECT_EQ(project->selectedSkillIds, QStringList{"a"});
  picker->reject();
  h.session.settle();
  // A new picker seeds from the project, so it shows a again and not the choice that was never
  // stored.
  SkillPickerDialog next(&window, "p1");
  h.session.settle();
  EXPECT_EQ(next.content()->selection(), QStringList{"a"});
}

// The harness's project p1 with these skills saved, on the node agent and in the project list.
void openWithSkills(testing::ComposerHarness& h, const QStringList& saved) {
  ChatProject listed;
  listed.id = "p1";
  listed.threadId = "t1";
  // The same list goes to both places, so a test begins with the project and the node agent in
  // agreement, and a later difference comes from the test.
  listed.selectedSkillIds = saved;
  h.selection.stored.skillIds = saved;
  h.session.fakes.projects->pages = {ProjectPage{.projects = {ProjectSnapshot{listed, "p1"}}}};
  h.openThread();
  (void)core::async::blockingWait(h.session.container.read(projectListProvider.future()));
  h.session.settle();
}

// Returns a guarded pointer, so callers can check after a save whether the picker is gone. It is
// null when no visible picker exists.
QPointer<SkillPickerDialog> shownPicker() {
  for (auto* top : QApplication::topLevelWidgets()) {
    if (auto* found = qobject_cast<SkillPickerDialog*>(top); found && found->isVisible()) return found;
  }
  return nullptr;
}

// The skills' dependency verdicts could not be read: the picker shows the failure with its retry and
// no choice of the project's, so it offers no confirm, and nothing is sent; once the list loads the
// picker starts from the project's skills.
TEST(SkillPicker, APickerWhoseListDidNotLoadOffersNoConfirm) {
  testing::ComposerHarness h;
  h.skills.skills = {skill("sk-1", SkillCategory::role, 10)};
  // The skills themselves can be read, but the call for their dependency verdicts fails, and that
  // is enough for the list not to load.
  h.skills.failing = {"inspectSkillDependencies"};
  openWithSkills(h, {"sk-1"});
  QWidget window;
  window.resize(900, 700);
  core::state::attachScope(window, h.session.container);
  window.show();
  showSkillPicker(&window, h.session.container);
  h.session.settle();
  const auto picker = shownPicker();
  ASSERT_TRUE(picker);
  auto* retry = picker->findChild<QPushButton*>("llm_skill_picker_retry");
  auto* confirm = picker->findChild<QPushButton*>("llm_skill_picker_confirm");
  ASSERT_TRUE(retry && confirm);
  EXPECT_TRUE(retry->isVisible());
  EXPECT_FALSE(confirm->isEnabled());
  // Both ways are tried: the click on the disabled button, and the method behind it, which has to
  // refuse by itself. An empty selection sent here would wipe the project's skills.
  confirm->click();
  picker->confirm();
  h.session.settle();
  EXPECT_EQ(h.selection.skillGate.waiting(), 0);
  EXPECT_EQ(h.selection.stored.skillIds, QStringList{"sk-1"});
  ASSERT_TRUE(picker);
  EXPECT_TRUE(picker->isVisible());

  // The fault is removed before the retry, so the second load succeeds and the picker can seed for
  // the first time.
  h.skills.failing.clear();
  retry->click();
  h.session.settle();
  EXPECT_TRUE(confirm->isEnabled());
  EXPECT_EQ(picker->content()->selection(), QStringList{"sk-1"});
  picker->reject();
  h.session.settle();
}

// Another device adds sk-2 to the project while the picker is open on sk-1; the user ticks sk-3 (or
// unticks sk-1): the node agent receives sk-2 kept, and the project shows what it then holds.
TEST(SkillPicker, AnotherDevicesSkillStaysUnderTheUsersTick) {
  const struct {
    const char* name;
    const char* skill;
    bool tick;
    QStringList received;
  } cases[] = {
      {"ticks sk-3", "sk-3", true, {"sk-1", "sk-2", "sk-3"}},
      {"unticks sk-1", "sk-1", false, {"sk-2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ComposerHarness h;
    h.skills.skills = {skill("sk-1", SkillCategory::role, 10), skill("sk-2", SkillCategory::role, 10),
                       skill("sk-3", SkillCategory::coding, 10)};
    openWithSkills(h, {"sk-1"});
    core::async::blockingWait(h.session.container.read(availableSkillsProvider.notifier()).load());
    QWidget window;
    window.resize(900, 700);
    core::state::attachScope(window, h.session.container);
    window.show();
    showSkillPicker(&window, h.session.container);
    h.session.settle();
    const auto picker = shownPicker();
    ASSERT_TRUE(picker);
    ASSERT_EQ(picker->content()->selection(), QStringList{"sk-1"});
    // Changed behind the open picker, whose own selection still reads sk-1 alone; the project in
    // the session is not told either.
    h.selection.stored.skillIds = {"sk-1", "sk-2"};  // another device
    picker->content()->setChosen(c.skill, c.tick);
    picker->findChild<QPushButton*>("llm_skill_picker_confirm")->click();
    h.session.settle();
    EXPECT_EQ(h.selection.saved, c.received);
    // The guarded pointer is null: a save stored as asked closes the picker and deletes it.
    EXPECT_FALSE(picker);
    const auto project = currentProjectValue(h.session.container.read(currentProjectProvider));
    ASSERT_TRUE(project);
    EXPECT_EQ(project->selectedSkillIds, c.received);
  }
}

}  // namespace
}  // namespace features::agent
