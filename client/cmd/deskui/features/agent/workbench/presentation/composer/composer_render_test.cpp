// Renders the composer (idle, with attachments and counts, steering with stop) and its dialogs
// (skill secrets, skill dependencies, skill picker, knowledge-base picker) offscreen on the fake chat session, in
// Simplified Chinese and English, light and dark, to PNG files under the build tree
// (composer_renders/). Each render is checked for content and for what a screen reader meets.

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_context.h"
#include "features/agent/domain/session/project_providers.h"
#include "features/agent/domain/session/session_providers.h"
#include "features/agent/workbench/presentation/composer/chat_input.h"
#include "features/agent/workbench/presentation/composer/chat_input_state.h"
#include "features/agent/workbench/presentation/composer/knowledge_base_picker.h"
#include "features/agent/workbench/presentation/composer/testing/composer_fixture.h"
#include "features/agent/workbench/presentation/skills/skill_dependency_badge.h"
#include "features/agent/workbench/presentation/skills/skill_picker_dialog.h"
#include "features/agent/workbench/presentation/skills/skill_secret_input_dialog.h"
#include "features/voice/domain/speech_input_controller.h"
#include "testing/accessibility_walk.h"
#include "testing/render_gallery.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

#include "vantrel/facade/llm/permissions.pb.h"

namespace features::agent {
namespace {

// The fields the picker reads.
features::knowledge_base::KnowledgeBase pickerBase(const QString& id, const QString& name, const QString& description,
                                                   const QStringList& labels, int documentCount) {
  return {.id = id, .name = name, .description = description, .labels = labels, .documentCount = documentCount};
}


using Panel = deskui_testing::RenderPanel;

// Work done in one round can queue more for the next, such as a provider change that schedules a
// widget update which then posts a layout, so a single pass may not be enough. The fixed six
// rounds and the 10 ms limit on Qt's events keep the wait bounded even if something keeps posting.
void spin(testing::ComposerHarness& h) {
  for (int i = 0; i < 6; ++i) {
    h.session.settle();
    core::async::drainEvents();
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
}

// The description is made from the title and id, so each skill has its own, such as "Technical
// writer — writer".
SkillInfo demoSkill(const QString& id, const QString& title, SkillCategory category, int tokens, bool builtin) {
  SkillInfo skill;
  skill.skillId = id;
  skill.title = title;
  skill.description = title + " — " + id;
  skill.category = category;
  skill.tokenEstimate = tokens;
  skill.isBuiltin = builtin;
  return skill;
}

// Hands the access over in serialized form, which is what WireMessageCopy is built from.
WireMessageCopy networkAccess() {
  ::vantrel::facade::llm::AgentResourceAccess access;
  access.mutable_network()->set_operation(::vantrel::facade::llm::AgentNetworkOperation(2));
  access.mutable_network()->set_scope(::vantrel::facade::llm::AgentNetworkScope(1));
  // fromStdString copies the bytes, so the result does not depend on the message or the temporary
  // string.
  return WireMessageCopy{QByteArray::fromStdString(access.SerializeAsString())};
}

// The dialog is null for the shots that show the composer alone. COMPOSER_RENDER_DIR has to be a
// string literal macro, because QStringLiteral accepts nothing else.
void save(QWidget& host, const QString& name, QWidget* dialog, const deskui_testing::AccessibilityRules& rules) {
  deskui_testing::saveRender(host, dialog, QStringLiteral(COMPOSER_RENDER_DIR), name, rules);
}

// Runs every shot once per look, each on a new harness, scope and host. The shot's drive function
// puts the shown composer into its state or opens a dialog, and the picture is taken after the
// events have been worked off.
TEST(ComposerRender, StatesAndDialogsInBothLanguagesAndThemes) {
  for (const auto& look : deskui_testing::renderLooks()) {
    // The default locale is process-wide and is picked up by locale objects when they are created,
    // so it is set before any widget of this look exists.
    QLocale::setDefault(look.locale);
    const auto& table = look.table;
    const auto& rules = look.rules;
    const auto& theme = look.theme;
    const QString& suffix = look.suffix;
    // The drive function runs after the host is shown. It returns the dialog it opened, or null
    // when the composer itself is the subject.
    struct Shot {
      const char* name;
      std::function<QWidget*(QWidget& host, ChatInput& input, testing::ComposerHarness& h)> drive;
    } const shots[] = {
        {"composer_idle", [](QWidget&, ChatInput&, testing::ComposerHarness&) -> QWidget* { return nullptr; }},
        {"composer_attachments",
         [](QWidget&, ChatInput& input, testing::ComposerHarness& h) -> QWidget* {
           // Takes a copy of the current project, edits it and puts it back whole through
           // setProject, so the widgets see one change and not several. The dereference needs a
           // current project, so openThread has to run before this.
           auto project = *currentProjectValue(h.session.container.read(currentProjectProvider));
           project.agentMode = AgentMode::agent;
           project.selectedToolIds = {"kb/handbook", "kb/contracts", "web"};
           // Three ids make the skill button use its count form with 3, as the context bar counts
           // this list's size.
           project.selectedSkillIds = {"writer", "reviewer", "planner"};
           h.session.container.read(currentProjectProvider.notifier()).setProject(project);
           input.textField()->setPlainText(QStringLiteral("Summarise the attached quarterly figures"));
           // A document, an image and a folder together, so the three kinds of attachment appear
           // in one picture.
           input.state()->appendAttachments(
               {PendingChatAttachment{"q3-figures.xlsx", "/data/q3-figures.xlsx", 48213, "application/vnd.ms-excel"},
                PendingChatAttachment{"Whiteboard 3.png", "/data/Whiteboard 3.png", 120000, "image/png", true},
                *pendingFolderAttachment("/data/reports")});
           return nullptr;
         }},
        {"composer_steering",
         [](QWidget&, ChatInput& input, testing::ComposerHarness& h) -> QWidget* {
           // The run is imitated by setting the state directly; no message is sent. Steering needs
           // the generating flag, a run id and a draft, so all three are set here.
           h.session.container.read(isGeneratingProvider.notifier()).setState(true);
           h.session.container.read(activeExecutionRunIdProvider.notifier()).setState(QString("run-7"));
           input.textField()->setPlainText(QStringLiteral("Focus on the second table"));
           return nullptr;
         }},
        {"dialog_skill_secret",
         [](QWidget& host, ChatInput&, testing::ComposerHarness&) -> QWidget* {
           // Two requirements of the same skill that differ in their closing flag, so the dialog
           // is drawn with both values of it.
           auto* dialog = new SkillSecretInputDialog(
               &host, {SkillSecretInputRequirement{"mailer", "Mail sender", "smtp", "SMTP password", "SMTP_PASSWORD",
                                                   "scripts/send_mail.py", QByteArray(32, '\x5a'), false},
                       SkillSecretInputRequirement{"mailer", "Mail sender", "sig", "Signature key", "SIGNATURE_KEY",
                                                   "scripts/sign.py", QByteArray(32, '\x1c'), true}});
           // open() returns at once, unlike exec(), which would block in its own event loop before
           // the picture could be taken.
           dialog->open();
           return dialog;
         }},
        {"dialog_skill_dependencies",
         [](QWidget& host, ChatInput&, testing::ComposerHarness&) -> QWidget* {
           // The three statuses pair different requirement types with different states: a secret
           // that needs input, an MCP tool that is missing and a runtime that is available.
           const SkillDependencyStatus secret{
               .dependency = SkillDependency{.dependencyId = "smtp",
                                             .requirement = SkillSecretDependency{.key = "SMTP password",
                                                                                  .environmentName = "SMTP_PASSWORD",
                                                                                  .scriptRelativePath = "scripts/send_mail.py"}},
               .state = SkillDependencyState::userInputRequired,
               .reason = SkillDependencyReason::secretRequired};
           const SkillDependencyStatus server{
               .dependency = SkillDependency{.dependencyId = "mail-server",
                                             .requirement = SkillMcpDependency{.marketId = "m-mail", .toolName = "send"}},
               .state = SkillDependencyState::missing,
               .reason = SkillDependencyReason::mcpServerUnavailable};
           const SkillDependencyStatus python{
               .dependency = SkillDependency{.dependencyId = "python", .requirement = SkillRuntimeDependency{}},
               .state = SkillDependencyState::available,
               .reason = SkillDependencyReason::none};
           auto* dialog = new SkillDependencyInspectionDialog(
               &host,
               SkillDependencyInspection{.skillId = "mailer", .statuses = {secret, server, python},
                                         .requiredAccesses = {networkAccess()}},
               {});
           dialog->open();
           return dialog;
         }},
        {"dialog_skill_picker",
         [](QWidget& host, ChatInput&, testing::ComposerHarness& h) -> QWidget* {
           // One skill from each of four categories, two of them built in. The list must be in the
           // fake before load() runs, since the load is what brings it into the provider.
           h.skills.skills = {demoSkill("writer", "Technical writer", SkillCategory::role, 1800, true),
                              demoSkill("finance", "Finance basics", SkillCategory::domain, 2600, false),
                              demoSkill("review", "Code review checklist", SkillCategory::workflow, 1200, false),
                              demoSkill("style", "C++ style rules", SkillCategory::coding, 3400, true)};
           // Waits for the load to finish, so the picker opens on a filled list and not on a
           // loading state.
           core::async::blockingWait(h.session.container.read(availableSkillsProvider.notifier()).load());
           auto project = *currentProjectValue(h.session.container.read(currentProjectProvider));
           // Two of the four listed skills are selected, so the picture has both chosen and
           // unchosen entries.
           project.selectedSkillIds = {"writer", "style"};
           h.session.container.read(currentProjectProvider.notifier()).setProject(project);
           auto* dialog = new SkillPickerDialog(&host, "p1");
           dialog->open();
           return dialog;
         }},
        {"dialog_knowledge_bases",
         [](QWidget& host, ChatInput&, testing::ComposerHarness&) -> QWidget* {
           // The entries cover the uneven cases: contracts has no description, research has no
           // labels, and only handbook is selected beforehand.
           auto* dialog = new KnowledgeBasePickerDialog(
               &host,
               {pickerBase("handbook", "Employee handbook", "Policies and benefits", {"HR", "policy"}, 42),
                pickerBase("contracts", "Contracts 2026", "", {"legal"}, 17),
                pickerBase("research", "Market research", "Surveys and interviews", {}, 8)},
               {"handbook"});
           dialog->open();
           return dialog;
         }},
    };
    for (const auto& shot : shots) {
      // A new harness for each shot keeps one shot's project, attachments or running state out of
      // the next.
      testing::ComposerHarness h;
      h.openThread();
      // Only the language and the speech controller are replaced, in a scope on top of the
      // session's container. The drive functions write to that container, and the widgets read it
      // through this scope.
      core::state::ProviderContainer scope(
          h.session.container,
          {core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(table)),
           voice::speechInputControllerProvider.overrideWithValue(std::shared_ptr<voice::SpeechInputController>())});
      // Declared after the harness and the scope, so it is destroyed before them and its widgets
      // never outlive the providers they watch.
      Panel host;
      // The theme and the scope are put on the host before the composer is added, so its first
      // update already finds both.
      core::theme::ThemeScope::set(&host, theme);
      core::state::attachScope(host, scope);
      auto* column = new QVBoxLayout(&host);
      column->setContentsMargins(0, 0, 0, 0);
      // The stretch takes the spare height and keeps the composer at the bottom of the panel.
      column->addStretch(1);
      // Created without a parent; adding it to the host's layout makes the host its parent and
      // owner.
      auto* input = new ChatInput();
      column->addWidget(input);
      host.resize(960, 640);
      host.show();
      // Lets the first updates and layout finish, so the drive function works on a composer that
      // is already laid out.
      spin(h);
      QWidget* dialog = shot.drive(host, *input, h);
      spin(h);
      // The suffix keeps the looks apart; with the shot's name alone, each look would write over
      // the picture of the one before.
      save(host, QString::fromLatin1(shot.name) + QLatin1Char('_') + suffix, dialog, rules);
      // Deletion is deferred, and the spin that follows works off pending events while the host,
      // scope and harness still exist.
      if (dialog) dialog->deleteLater();
      spin(h);
    }
  }
  // Sets the process-wide default to the C locale, so tests that run later don't inherit the last
  // look's language.
  QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace features::agent
