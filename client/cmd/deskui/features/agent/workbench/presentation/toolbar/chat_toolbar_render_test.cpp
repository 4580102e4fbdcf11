// Renders the chat toolbar (wide and narrow), the session files panel and the chat dialogs
// (diagnostic export, chat settings, permission profile choice) offscreen on the fake chat
// session, in Simplified Chinese and English, light and dark, to PNG files under the build tree
// (chat_toolbar_renders/). Each render is checked for content and for what a screen reader meets.

#include "core/async/wait.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_context.h"
#include "features/agent/domain/session/session_providers.h"
#include "features/agent/workbench/presentation/chat_dialogs/chat_settings_dialog.h"
#include "features/agent/workbench/presentation/chat_dialogs/diagnostic_export_dialog.h"
#include "features/agent/workbench/presentation/chat_dialogs/project_inbox_dialog.h"
#include "features/agent/workbench/presentation/chat_dialogs/project_memory_history_dialog.h"
#include "features/agent/workbench/presentation/project_files/chat_project_files.h"
#include "features/agent/workbench/presentation/toolbar/llm_chat_toolbar.h"
#include "features/agent/workbench/presentation/toolbar/testing/toolbar_fixture.h"
#include "testing/accessibility_walk.h"
#include "testing/render_gallery.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace features::agent {
namespace {

using Panel = deskui_testing::RenderPanel;

// Fixes the output folder to the build's CHAT_TOOLBAR_RENDER_DIR. A null dialog stands for a shot
// of the host alone.
void save(QWidget& host, const QString& name, QWidget* dialog, const deskui_testing::AccessibilityRules& rules) {
  deskui_testing::saveRender(host, dialog, QStringLiteral(CHAT_TOOLBAR_RENDER_DIR), name, rules);
}

// Each provider built here is active and has passed validation. The boundary matters to
// isApprovalReviewerCandidate, which takes only localDevice Ollama providers, so of the test's
// three only ollama-1 can qualify.
ProviderDetail provider(const QString& id, const QString& preset, const QString& name, const QString& model,
                        DataProcessingBoundary boundary) {
  ProviderDetail p;
  p.providerId = id;
  p.presetId = preset;
  p.name = name;
  p.modelName = model;
  p.isActive = true;
  p.validationReport.status = ProviderValidationStatus::passed;
  p.processingBoundary = boundary;
  return p;
}

// absPath is the relative path under the demo workspace, and sessionFileOpenPath prefers it to
// path. Passing exists = false gives a file the node agent did not confirm.
ArtifactInfo file(const QString& id, const QString& path, qint64 size, bool exists = true) {
  ArtifactInfo a;
  a.artifactId = id;
  a.path = path;
  a.absPath = "/home/demo/work/" + path;
  a.sizeBytes = size;
  a.exists = exists;
  return a;
}

ChatProject demoProject() {
  ChatProject p;
  p.id = "p1";
  p.threadId = "t1";
  p.title = QString::fromUtf8("Q3 revenue review");
  p.providerId = "deepseek-1";
  p.agentMode = AgentMode::agent;
  p.systemPrompt = "You are a careful financial analyst.";
  p.workspace.path = "/home/demo/work";
  p.workspace.gitState = WorkspaceGitState::dirty;
  p.workspace.currentBranch = "feature/q3-report";
  p.workspace.changedFiles = 3;
  // initialChatSettings keeps a reviewer id only in loopbackOllama mode, so both values are needed
  // for the settings form to hold ollama-1.
  p.approvalReviewer = {ApprovalReviewerMode::loopbackOllama, "ollama-1"};
  // Above the form's floor of 4096, so initialChatSettings keeps it, although
  // kChatSettingsTokenChoices does not list 100000.
  p.settings.maxTokens = 100000;
  return p;
}

TEST(ChatToolbarRender, ToolbarPanelAndDialogsInBothLanguagesAndThemes) {
  const QList<ProviderDetail> providers = {
      provider("deepseek-1", "deepseek", "DeepSeek", "deepseek-chat", DataProcessingBoundary::cloud),
      provider("ollama-1", "ollama", "Ollama", "qwen2.5:7b", DataProcessingBoundary::localDevice),
      provider("openai-1", "openai", "OpenAI", "gpt-4o", DataProcessingBoundary::cloud)};
  for (const auto& look : deskui_testing::renderLooks()) {
    // The default locale is process-wide, so it is set before any widget of this look is built.
    QLocale::setDefault(look.locale);
    const auto& table = look.table;
    const auto& rules = look.rules;
    const auto& theme = look.theme;
    const QString& suffix = look.suffix;
    // drive runs once the host is shown and has settled. It returns the dialog to render, or null
    // when the toolbar and files panel are the subject.
    struct Shot {
      const char* name;
      int width;
      std::function<QWidget*(QWidget& host)> drive;
    } const shots[] = {
        {"toolbar_wide", 1180, [](QWidget&) -> QWidget* { return nullptr; }},
        {"toolbar_narrow", 720, [](QWidget&) -> QWidget* { return nullptr; }},
        {"dialog_diagnostic_export", 1000,
         [](QWidget& host) -> QWidget* {
           auto* d = new DiagnosticExportDialog(&host);
           // open() returns at once, which lets the test go on to spin the event loop and save the
           // picture.
           d->open();
           return d;
         }},
        {"dialog_chat_settings", 1000,
         [](QWidget& host) -> QWidget* {
           auto* d = new ChatSettingsDialog(&host, demoProject());
           d->open();
           return d;
         }},
        {"dialog_project_inbox", 1000,
         [](QWidget& host) -> QWidget* {
           auto* d = new ProjectInboxDialog(&host, demoProject());
           d->open();
           return d;
         }},
        {"dialog_permission_profile", 1000,
         [](QWidget& host) -> QWidget* {
           // This dialog is reached through the toolbar's own menu, not built here, so it has to
           // be found afterwards by type and object name.
           auto* toolbar = host.findChild<LLMChatToolbar*>();
           toolbar->toolbarMenu()->configureThreadPermissionProfile();
           QApplication::processEvents();
           for (auto* d : host.findChildren<core::widgets::ResponsiveDialog*>()) {
             if (d->objectName() == QLatin1String("llm_permission_profile_dialog")) return d;
           }
           return nullptr;
         }},
        {"dialog_memory_history", 1000,
         [](QWidget& host) -> QWidget* {
           auto* d = new ProjectMemoryHistoryDialog(&host, "p1");
           d->open();
           return d;
         }},
    };
    for (const auto& shot : shots) {
      // A fresh harness for each shot keeps the state of one picture out of the next. The
      // overrides supply the look's text table and the fixed provider list.
      testing::ToolbarHarness h(
          {core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(table)),
           llmProviderListProvider.overrideWithValue(providers)});
      h.services.reviewer.insert("ollama-1", ReviewerCompatibility::compatible);
      // With no rule for pluginInvoke or remoteInference, matchingDecision gives deny for both,
      // yet the ask on cloudSpeech still makes synthesis ask through leastRestrictiveDecision.
      h.services.profiles = {ToolbarPermissionProfile{
          "profile-office", "Office documents", 2,
          {PermissionRule{SpeechAccess::microphoneCapture, PermissionDecision::allow},
           PermissionRule{SpeechAccess::cloudSpeech, PermissionDecision::ask}}}};
      // The items differ in kind, attention, read state and thread. The third has an empty display
      // text and a source thread, so the picture covers an entry without text of its own.
      h.services.inbox = {
          InboxItem{.itemId = "i1", .kind = 1, .attentionKind = 1, .threadId = "t1",
                    .displayText = QString::fromUtf8("Goal \u201cQ3 review\u201d waits for your confirmation")},
          InboxItem{.itemId = "i2", .kind = 2, .attentionKind = 5, .read = true, .threadId = "t2",
                    .displayText = "Sub-agent finished the data check"},
          InboxItem{.itemId = "i3", .kind = 3, .attentionKind = 10, .threadId = "t3", .displayText = "",
                    .hasCollaboration = true, .sourceThreadId = "t4"}};
      ChatMessage answer = testing::answer("m2", "Done: the report and its data are attached.");
      // The three extensions map to different kind marks in sessionFileKindMark (teal, green and
      // indigo), and the last file is unconfirmed, so the files panel has both states to show.
      answer = answer.copyWith({.artifacts = QList<ArtifactInfo>{file("a1", "reports/q3-summary.md", 18432),
                                                                 file("a2", "data/revenue.xlsx", 524288),
                                                                 file("a3", "charts/trend.png", 96000, false)}});
      // Declared after the harness and therefore destroyed before it, so the widgets go while the
      // session container they are attached to still exists.
      Panel host;
      // Theme and state scope are put on the host first, so both are in place when the toolbar and
      // the panel become its children.
      core::theme::ThemeScope::set(&host, theme);
      core::state::attachScope(host, h.session.container);
      h.openThread(demoProject(), {testing::question("m1", "Prepare the Q3 revenue review"), answer});
      h.session.container.read(chatProjectFilesVisibleProvider.notifier()).setState(true);
      auto* column = new QVBoxLayout(&host);
      column->setContentsMargins(0, 0, 0, 0);
      column->setSpacing(0);
      // Made without a parent; adding it to the host's layout reparents it, which is what lets the
      // permission shot find it with findChild.
      auto* toolbar = new LLMChatToolbar;
      toolbar->setSidebarShown(true);
      column->addWidget(toolbar);
      auto* body = new QHBoxLayout;
      body->addStretch(1);
      auto* files = new ChatProjectFilesPanel(false, [] {});
      files->setFixedWidth(320);
      body->addWidget(files);
      column->addLayout(body, 1);
      // The column has no margins, so a width of 720 counts as 744 in toolbarIsCompact and is
      // compact, while 1000 and 1180 are above the limit.
      host.resize(shot.width, 760);
      host.show();
      h.spin();
      QWidget* dialog = shot.drive(host);
      // Lets a dialog that was just opened lay itself out and load its data before it is painted.
      h.spin();
      save(host, QString::fromLatin1(shot.name) + QLatin1Char('_') + suffix, dialog, rules);
      if (dialog) dialog->deleteLater();
      // deleteLater only queues the deletion, so this gives queued work a turn while the host and
      // the container are still alive.
      h.spin();
    }
  }
  // Otherwise the locale of the last look would carry over into later tests of the same process.
  QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace features::agent
