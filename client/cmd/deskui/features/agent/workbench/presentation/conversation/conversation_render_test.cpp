// Renders the conversation offscreen to PNG files under the build tree (conversation_renders/):
// the demo thread with every block, the welcome panel and the file-change review, in Simplified
// Chinese and English, light and dark. Each render is checked for content, bare text keys and
// what a screen reader would meet.

#include "core/async/wait.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/theme_context.h"
#include "features/agent/workbench/presentation/conversation/file_changes/file_changes_review_dialog.h"
#include "features/agent/workbench/presentation/conversation/testing/conversation_fixture.h"
#include "features/agent/workbench/presentation/conversation/testing/demo_thread.h"
#include "features/agent/workbench/presentation/conversation/timeline/chat_timeline_view.h"
#include "testing/render_gallery.h"

#include <QLocale>
#include <QScrollBar>

#include <utility>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace features::agent::conversation {
namespace {

using Panel = deskui_testing::RenderPanel;

// The render of widget alone (a page, or a dialog drawn as its own window).
void save(QWidget& widget, const QString& name, const deskui_testing::AccessibilityRules& rules) {
  deskui_testing::saveRender(widget, nullptr, QStringLiteral(CONVERSATION_RENDER_DIR), name, rules,
                             {.colours = 40, .textKeys = true});
}

TEST(ConversationRender, DemoThreadInBothLanguagesAndThemes) {
  for (const auto& look : deskui_testing::renderLooks()) {
    QLocale::setDefault(look.locale);
    const bool english = look.language == core::i18n::LANGUAGE_EN_US;
    const auto& table = look.table;
    const auto& rules = look.rules;
    const auto& theme = look.theme;
    const QString& suffix = look.suffix;
    for (const bool empty : {false, true}) {
      testing::ConversationSession session(
          {core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(table))});
      session.storeThread(QStringLiteral("t1"), empty ? QList<ChatMessage>{} : testing::demoThread(english));
      Panel host;
      core::theme::ThemeScope::set(&host, theme);
      core::state::attachScope(host, session.chat.container);
      auto* column = new QVBoxLayout(&host);
      column->setContentsMargins(0, 0, 0, 0);
      auto* list = new ChatMessageList(&host);
      column->addWidget(list);
      host.resize(1100, empty ? 560 : 2100);
      host.show();
      session.chat.open(QStringLiteral("p1"), QStringLiteral("t1"));
      session.pump();
      if (!empty) {
        // The answers' web results open, and the reader is at the top.
        for (auto* header : host.findChildren<QToolButton*>(QStringLiteral("llm_web_search_header"))) header->click();
        session.pump();
        list->timeline()->verticalScrollBar()->setValue(0);
        session.pump();
      }
      save(host, QStringLiteral("%1_%2").arg(empty ? QStringLiteral("welcome") : QStringLiteral("timeline"), suffix), rules);

      if (!empty) {
        FileChangesReviewDialog dialog(testing::demoThread(english)[3].fileChangeset.value(), &host);
        core::theme::ThemeScope::set(&dialog, theme);
        core::state::attachScope(dialog, session.chat.container);
        dialog.resize(900, 620);
        dialog.QDialog::show();
        session.pump();
        save(dialog, QStringLiteral("review_%1").arg(suffix), rules);
        dialog.setViewMode(FileChangesReviewDialog::ViewMode::sideBySide);
        session.pump();
        save(dialog, QStringLiteral("review_side_by_side_%1").arg(suffix), rules);
        dialog.setViewMode(FileChangesReviewDialog::ViewMode::gitLog);
        session.pump();
        save(dialog, QStringLiteral("review_git_log_%1").arg(suffix), rules);
        // Narrow, the toolbars put the path over their chips.
        dialog.resize(560, 620);
        for (const auto& [mode, name] : {std::pair{FileChangesReviewDialog::ViewMode::unified, "review_narrow"},
                                         std::pair{FileChangesReviewDialog::ViewMode::sideBySide, "review_narrow_side_by_side"}}) {
          dialog.setViewMode(mode);
          session.pump();
          save(dialog, QStringLiteral("%1_%2").arg(QLatin1String(name), suffix), rules);
        }
        dialog.close();
      }
    }
  }
  QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace features::agent::conversation
