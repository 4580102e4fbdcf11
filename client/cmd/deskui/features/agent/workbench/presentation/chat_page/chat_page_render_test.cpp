// Renders the chat page offscreen on the fake chat session, in Simplified Chinese and English,
// light and dark, to PNG files under the build tree (chat_page_renders/): wide with the docked
// sidebar and run workspace, narrow with the drawer open, and idle with the how-to card. Each
// render is checked for content and for what a screen reader meets.

#include "core/async/event_loop.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/theme_context.h"
#include "features/agent/workbench/presentation/chat_page/testing/chat_page_fixture.h"
#include "features/agent/workbench/presentation/conversation/testing/demo_thread.h"
#include "features/agent/workbench/presentation/run_workspace/testing/run_workspace_demo.h"
#include "testing/accessibility_walk.h"
#include "testing/render_gallery.h"

#include <QApplication>
#include <QLocale>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace features::agent {
namespace {

void save(QWidget& host, const QString& name, const deskui_testing::AccessibilityRules& rules) {
  deskui_testing::saveRender(host, nullptr, QStringLiteral(CHAT_PAGE_RENDER_DIR), name, rules);
}

TEST(ChatPageRender, PageStatesInBothLanguagesAndThemes) {
  for (const auto& look : deskui_testing::renderLooks()) {
    QLocale::setDefault(look.locale);
    const bool english = look.language == core::i18n::LANGUAGE_EN_US;
    const auto& table = look.table;
    const auto& rules = look.rules;
    struct Shot {
      const char* name;
      int width;
      int height;
      bool run;
      std::function<void(testing::ChatPageHarness&, LLMChatPage&)> drive;
    } const shots[] = {
        {"wide_docked", 1440, 900, true, [](testing::ChatPageHarness&, LLMChatPage&) {}},
        {"narrow_drawer", 820, 720, true, [](testing::ChatPageHarness&, LLMChatPage& page) { page.openDrawer(); }},
        {"narrow", 820, 720, true, [](testing::ChatPageHarness&, LLMChatPage&) {}},
        {"guide", 1280, 820, false, [](testing::ChatPageHarness&, LLMChatPage&) {}},
    };
    for (const auto& shot : shots) {
      testing::ChatPageHarness h(
          {core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(table))});
      const QString site = english ? QStringLiteral("launch-site") : QStringLiteral("发布网站");
      h.seedProjects({testing::projectNamed("p1", english ? "Spring launch" : "春季发布", "/home/me/" + site),
                      testing::projectNamed("p2", english ? "Reading notes" : "读书笔记")});
      if (shot.run) {
        run_workspace::testing::fillDemoRun(*h.data, h.session.clock.now());
        StoredMessagePage page;
        for (const auto& m : conversation::testing::demoThread(english)) page.messages.append(testing::stored(m));
        h.session.fakes.threads->pages.insert(QStringLiteral("t1"), {page});
      }
      core::theme::ThemeScope::set(&h.host, look.theme);
      auto& view = h.open(shot.width, shot.height);
      if (shot.run) {
        auto project = testing::projectNamed("p1", english ? "Spring launch" : "春季发布", "/home/me/" + site);
        project.threadId = QStringLiteral("t1");
        h.session.container.read(currentProjectProvider.notifier()).setProject(project);
      }
      h.settle();
      shot.drive(h, view);
      h.settle();
      save(h.host, QString::fromLatin1(shot.name) + QLatin1Char('_') + look.suffix, rules);
    }
  }
  QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace features::agent
