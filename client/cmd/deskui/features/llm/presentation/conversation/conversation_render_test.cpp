// Renders the conversation offscreen to PNG files under the build tree (conversation_renders/):
// the demo thread with every block, the welcome panel and the file-change review, in Simplified
// Chinese and English, light and dark. Each render is checked for content, bare text keys and
// what a screen reader would meet.

#include "core/async/wait.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/theme_context.h"
#include "features/llm/presentation/conversation/file_changes/file_changes_review_dialog.h"
#include "features/llm/presentation/conversation/testing/conversation_fixture.h"
#include "features/llm/presentation/conversation/testing/demo_thread.h"
#include "features/llm/presentation/conversation/timeline/chat_timeline_view.h"
#include "testing/accessibility_walk.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace features::llm::conversation {
namespace {

// Fills the background with the surface colour of the theme set on it, so a dark render has a dark
// ground under the conversation.
class Panel final : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), core::theme::toQColor(core::theme::ThemeContextX::scheme(this).surface));
  }
};

// Collects label and button texts that look like an untranslated key: lower-case words joined by
// dots, over the whole text. "chat.input.folder" is found, while a text with a space or a capital
// is not.
QStringList bareKeys(const QWidget* root) {
  static const QRegularExpression key(QStringLiteral("^[a-z_]+(\\.[a-z0-9_]+)+$"));
  QStringList found;
  QStringList shown;
  for (const auto* label : root->findChildren<QLabel*>()) shown.append(label->text());
  for (const auto* button : root->findChildren<QAbstractButton*>()) shown.append(button->text());
  for (const auto& text : shown) {
    if (key.match(text).hasMatch()) found.append(text);
  }
  return found;
}

// Samples every fourth pixel both ways and wants more than 40 distinct colours. Smoothed text and
// icons bring many blended shades, while a blank panel has a single one.
bool looksDrawn(const QImage& image) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 4) {
    for (int x = 0; x < image.width(); x += 4) colours.insert(image.pixel(x, y));
  }
  return colours.size() > 40;
}

// Uses EXPECT throughout, so a failed check still lets the remaining checks and renders run, and
// the name in the message tells which render it was.
void save(QWidget& widget, const QString& name, const deskui_testing::AccessibilityRules& rules) {
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  widget.render(&image);
  EXPECT_TRUE(image.save(QStringLiteral(CONVERSATION_RENDER_DIR) + QLatin1Char('/') + name + QStringLiteral(".png")));
  EXPECT_TRUE(looksDrawn(image)) << name.toStdString();
  EXPECT_EQ(bareKeys(&widget), QStringList()) << name.toStdString();
  const QStringList problems = deskui_testing::accessibilityProblems(&widget, rules);
  EXPECT_TRUE(problems.isEmpty()) << name.toStdString() << "\n" << problems.join(QLatin1Char('\n')).toStdString();
}

// Each pair of language and theme gives four images: the timeline, two views of the review and the
// welcome panel. With two languages and two themes that makes 16 files.
TEST(ConversationRender, DemoThreadInBothLanguagesAndThemes) {
  QDir().mkpath(QStringLiteral(CONVERSATION_RENDER_DIR));
  struct Language {
    const char* tag;
    core::i18n::Language language;
    QLocale locale;
  } const languages[] = {{"zh_CN", vantrel::common::LANGUAGE_ZH_CN, QLocale(QLocale::Chinese, QLocale::China)},
                         {"en_US", vantrel::common::LANGUAGE_EN_US, QLocale(QLocale::English, QLocale::UnitedStates)}};
  for (const auto& language : languages) {
    // The default locale is process-wide, so it is set before any widget of this language is
    // built.
    QLocale::setDefault(language.locale);
    const bool english = language.language == vantrel::common::LANGUAGE_EN_US;
    // Loaded once per language; the same table feeds the sessions and the key list of the
    // accessibility rules.
    const auto table = core::async::blockingWait(core::i18n::I18nService::load(language.language));
    deskui_testing::AccessibilityRules rules{.english = english};
    for (auto it = table.table().begin(); it != table.table().end(); ++it) rules.textKeys.insert(it.key());
    for (const bool dark : {false, true}) {
      auto theme = std::make_shared<const core::theme::ThemeData>(
          dark ? core::theme::AppTheme::darkThemeFor(core::theme::AppThemeFamily::aiCore, core::theme::kDefaultSeedColor)
               : core::theme::AppTheme::lightThemeFor(core::theme::AppThemeFamily::aiCore, core::theme::kDefaultSeedColor));
      const QString suffix = QStringLiteral("%1_%2").arg(QLatin1String(language.tag),
                                                          dark ? QStringLiteral("dark") : QStringLiteral("light"));
      for (const bool empty : {false, true}) {
        // Declared before the host, so it is destroyed after it and the widgets never outlive the
        // container they are attached to. The override supplies the loaded texts directly.
        testing::ConversationSession session(
            {core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(table))});
        // An empty thread is what brings up the welcome panel.
        session.storeThread(QStringLiteral("t1"), empty ? QList<ChatMessage>{} : testing::demoThread(english));
        Panel host;
        core::theme::ThemeScope::set(&host, theme);
        core::state::attachScope(host, session.chat.container);
        auto* column = new QVBoxLayout(&host);
        column->setContentsMargins(0, 0, 0, 0);
        auto* list = new ChatMessageList(&host);
        column->addWidget(list);
        // A render holds only what fits the widget, so the timeline gets a much taller host than
        // the welcome panel.
        host.resize(1100, empty ? 560 : 2100);
        host.show();
        session.chat.open(QStringLiteral("p1"), QStringLiteral("t1"));
        session.pump();
        if (!empty) {
          // The answers' web results open, and the reader is at the top.
          for (auto* header : host.findChildren<QToolButton*>(QStringLiteral("llm_web_search_header"))) header->click();
          // Opening the results changes the content height. That has to settle before the scroll
          // bar is moved, and the move needs a pump of its own before the render.
          session.pump();
          list->timeline()->verticalScrollBar()->setValue(0);
          session.pump();
        }
        save(host, QStringLiteral("%1_%2").arg(empty ? QStringLiteral("welcome") : QStringLiteral("timeline"), suffix), rules);

        if (!empty) {
          // Depends on the fourth demo message carrying a change set, so reordering demoThread
          // breaks this line.
          FileChangesReviewDialog dialog(testing::demoThread(english)[3].fileChangeset.value(), &host);
          // The dialog is a window of its own and gets the theme and the scope set on it directly.
          core::theme::ThemeScope::set(&dialog, theme);
          core::state::attachScope(dialog, session.chat.container);
          dialog.resize(900, 620);
          // Qualified to call the base class's show, which returns at once, so the test can go on
          // to pump and render.
          dialog.QDialog::show();
          session.pump();
          save(dialog, QStringLiteral("review_%1").arg(suffix), rules);
          // The same open dialog is switched over, so the second image also covers changing the
          // mode in place.
          dialog.setViewMode(FileChangesReviewDialog::ViewMode::sideBySide);
          session.pump();
          save(dialog, QStringLiteral("review_side_by_side_%1").arg(suffix), rules);
          dialog.close();
        }
      }
    }
  }
  // Keeps the last language's locale from leaking into later tests in this process.
  QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace features::llm::conversation
