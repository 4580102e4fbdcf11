// The catalogue page as a user sees it: the search narrows the cards, a card opens its tool's
// location, a tool without a page is announced, and the search starts empty on every opening.

#include "features/tools/document/presentation/pages/hub/document_tools_full_page.h"

#include "core/feedback/app_feedback.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/widgets/tool_catalog.h"
#include "testing/render_gallery.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace features::document_tools {
namespace {

using core::feedback::AppFeedbackEvent;

// Hosts the page in a real window whose scope is a container owned by the fixture. Tests act on
// the widgets and then read the locations the page asked for and the notices it posted.
class DocumentCatalogPageTest : public ::testing::Test {
 protected:
  DocumentCatalogPageTest() {
    // The provider can also hold no event, and such changes are not recorded.
    notices_ = root.listen(core::feedback::appFeedbackProvider, [this](const std::optional<AppFeedbackEvent>& e) {
      if (e) notices.push_back(*e);
    });
    // The scope is attached before a page is mounted, so the page finds the container through its
    // parent window.
    core::state::attachScope(window, root);
    column = new QVBoxLayout(&window);
    window.resize(1180, 900);
  }
  // The page gets a callback that records locations, so nothing is really opened. The event rounds
  // let its scheduled updates run before a test looks at it.
  DocumentToolsFullPage* mount() {
    auto* page = new DocumentToolsFullPage([this](const QString& location) { opened.append(location); }, &window);
    column->addWidget(page);
    window.show();
    deskui_testing::runEvents(4);
    return page;
  }
  // isVisibleTo() asks whether a card is hidden relative to the page, so cards scrolled out of
  // view still count.
  static int visibleCards(const QWidget* page) {
    int n = 0;
    for (const auto* card : page->findChildren<core::widgets::ToolCard*>()) n += card->isVisibleTo(page) ? 1 : 0;
    return n;
  }

  // Members are destroyed in reverse order, so the container declared first outlives both the
  // window with its pages and the subscription.
  core::state::ProviderContainer root;
  QWidget window;
  QVBoxLayout* column = nullptr;
  QStringList opened;
  core::state::ProviderSubscription notices_;
  std::vector<AppFeedbackEvent> notices;
};

TEST_F(DocumentCatalogPageTest, ANewThemeKeepsTheCardsAndTheFocus) {
  auto* page = mount();
  // A QPointer turns null when its widget is deleted, so a rebuilt card makes the last check fail
  // instead of leaving a dangling pointer.
  QPointer<core::widgets::ToolCard> merge =
      page->findChild<core::widgets::ToolCard*>(QStringLiteral("document_full_tool_document_tools_pdf_merge"));
  ASSERT_TRUE(merge);
  merge->setFocus();
  core::theme::notifyThemeChanged(page);
  deskui_testing::runEvents(3);
  EXPECT_TRUE(merge && merge->hasFocus());
  EXPECT_EQ(visibleCards(page), 38);
}

TEST_F(DocumentCatalogPageTest, SearchNarrowsCardsAndCardsOpenTheirTools) {
  auto* page = mount();
  EXPECT_EQ(visibleCards(page), 38);
  page->searchField()->field()->setText(QStringLiteral("  PDF "));
  deskui_testing::runEvents(3);
  // The five are word_to_pdf, excel_to_pdf, ppt_to_pdf, md_to_pdf and doc_preview.
  EXPECT_EQ(visibleCards(page), 13 + 5);  // the PDF section whole, five cards elsewhere
  EXPECT_EQ(root.read(documentToolSearchProvider), QStringLiteral("  PDF "));  // kept as typed
  auto* noMatch = page->findChild<QWidget*>(QStringLiteral("document_tools_no_match"));
  ASSERT_NE(noMatch, nullptr);
  EXPECT_FALSE(noMatch->isVisibleTo(page));
  page->searchField()->field()->setText(QStringLiteral("merge_pdf"));  // ids are not searched
  deskui_testing::runEvents(3);
  EXPECT_EQ(visibleCards(page), 0);
  // Nothing found says so, where the cards were.
  EXPECT_TRUE(noMatch->isVisibleTo(page));
  deskui_testing::saveRender(window, nullptr, QStringLiteral(DOCUMENT_TOOLS_RENDER_DIR), QStringLiteral("catalogue_no_match"),
                             {}, {.colours = 4, .accessibility = false});
  page->searchField()->field()->setText(QString());
  deskui_testing::runEvents(3);
  EXPECT_FALSE(noMatch->isVisibleTo(page));

  auto* merge = page->findChild<core::widgets::ToolCard*>(QStringLiteral("document_full_tool_document_tools_pdf_merge"));
  ASSERT_NE(merge, nullptr);
  merge->click();
  auto* sign = page->findChild<core::widgets::ToolCard*>(QStringLiteral("document_full_tool_document_tools_full_pdf_space_sign"));
  ASSERT_NE(sign, nullptr);
  sign->click();
  // The lower-case id is a known tool, yet this spelling is refused: it posts a notice and adds no
  // third location.
  page->openTool(QStringLiteral("PDF_WATERMARK"));  // ids compare exactly
  deskui_testing::runEvents(2);
  EXPECT_EQ(opened, (QStringList{QStringLiteral("/document-tools/tool?id=merge_pdf"),
                                 QStringLiteral("/document-tools/tool?id=sign_pdf_space")}));
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back().message, QStringLiteral("未实现的工具：PDF_WATERMARK"));

  // Leaving drops the search text: the next opening shows every card.
  page->searchField()->field()->setText(QStringLiteral("word"));
  deskui_testing::runEvents(3);
  // Deleting the page ends its watch, and the event rounds after it let the provider drop the
  // text.
  delete page;
  deskui_testing::runEvents(3);
  // The second page uses the same container, so its empty field shows that the state itself was
  // reset.
  auto* again = mount();
  EXPECT_TRUE(again->searchField()->field()->text().isEmpty());
  EXPECT_EQ(visibleCards(again), 38);
}

}  // namespace
}  // namespace features::document_tools
