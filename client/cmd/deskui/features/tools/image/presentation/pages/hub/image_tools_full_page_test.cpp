/*
 * Checks the catalogue and its search, the quick-action widths, the route table, and the hub page
 * running inside a real router. The plain tests call the catalogue and route functions directly,
 * with a null context where one is asked for. The ImageToolsHub fixture builds a router with the
 * hub and tool routes in one branch and "/convert" in another, then drives the page through its
 * field, cards and actions. Layout and navigation finish through posted events, so the tests call
 * settle() after an action before they look at the result.
 */
#include "features/tools/image/presentation/pages/hub/image_tools_full_page.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/router/router.h"
#include "core/theme/app_style.h"
#include "core/widgets/feature_placeholder.h"
#include "core/widgets/placeholder_page.h"
#include "features/tools/image/presentation/pages/hub/image_tools_full_catalog.h"
#include "features/tools/image/presentation/pages/hub/image_tools_full_widgets.h"
#include "features/tools/image/presentation/pages/image_tool_routes.h"
#include "features/tools/image/presentation/pages/image_tools_page.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QMap>
#include <QToolButton>

namespace features::image_tools {
namespace {

// The titles each category keeps for the query, by category key; categories left empty are absent.
QMap<QString, QStringList> shownTitles(const QString& query) {
  QMap<QString, QStringList> out;
  for (const auto& category : imageToolHubCatalog(nullptr).categories) {
    // The map entry comes into being with the first kept tool, which is why a category without a
    // match has no key at all, not an empty list.
    for (const auto& tool : shownImageTools(category, query)) out[category.key] << tool.title;
  }
  return out;
}

TEST(ImageToolsCatalog, EightCategoriesOf25ToolsAndTheSearch) {
  const auto catalog = imageToolHubCatalog(nullptr);
  EXPECT_EQ(catalog.title, QString::fromUtf8("图片工具"));
  ASSERT_EQ(catalog.categories.size(), 8);
  QList<int> counts;
  QSet<QString> ids;
  for (const auto& c : catalog.categories) {
    counts << static_cast<int>(c.tools.size());
    for (const auto& tool : c.tools) {
      ids.insert(tool.key);
      // Ties the catalogue to the route table: a tool added to the hub without a page target fails
      // here.
      EXPECT_TRUE(imageToolTarget(tool.key).has_value()) << tool.key.toStdString();
      EXPECT_EQ(tool.objectName, core::debug::MCPDebugKeys::homeFeature(tool.key));
    }
  }
  // The counts add up to 25, so 25 different ids in the set below also prove that no id is used
  // twice.
  EXPECT_EQ(counts, (QList<int>{3, 3, 5, 3, 4, 3, 1, 3}));
  EXPECT_EQ(ids.size(), 25);
  // A badge is heard before the description.
  const auto& hot = catalog.categories[1].tools[2];
  EXPECT_EQ(hot.badge, QStringLiteral("HOT"));
  EXPECT_EQ(hot.accessibleDescription, QStringLiteral("HOT · ") + hot.description);
  EXPECT_EQ(catalog.categories[0].tools[0].accessibleDescription, catalog.categories[0].tools[0].description);

  using Shown = QMap<QString, QStringList>;
  const Shown exif{{"optimize", {QString::fromUtf8("移除元数据")}},  // through its description
                   {"info", {QString::fromUtf8("EXIF信息")}}};
  // The titles are compared as lists, so a case fixes their order within a category as well as
  // which ones are kept. The three spellings of "exif" share one expectation because letter case
  // must not matter.
  const struct {
    const char* query;
    Shown shown;
  } cases[] = {
      {"二维码",
       {{"codes", {QString::fromUtf8("生成二维码"), QString::fromUtf8("批量生成二维码"), QString::fromUtf8("识别二维码")}}}},
      {"exif", exif},
      {"EXIF", exif},
      {"ExIf", exif},
      {"GIF", {{"compose", {QString::fromUtf8("GIF制作")}}}},  // not the category description
      {" ", {}},                                               // blanks are part of the query
      {"水印",
       {{"watermark", {QString::fromUtf8("文字水印"), QString::fromUtf8("图片水印"), QString::fromUtf8("批量水印")}}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shownTitles(QString::fromUtf8(c.query)), c.shown) << c.query;
  }
  // An empty query is no filter, unlike the single blank above, which matches nothing.
  EXPECT_EQ(shownTitles(QString()).size(), 8);
}

TEST(ImageToolsCatalog, QuickActionWidths) {
  // 300 is compact: 300 − 24 = 276, and 276 × 0.48 = 132.48. For 400, 376 × 0.48 = 180.48 is cut
  // to 180. 1000 uses the wide rule: 960 × 0.2 = 192, again cut to 180. For 40, only 16 remain.
  EXPECT_NEAR(quickActionCardWidth(300), 132.48, 1e-9);
  EXPECT_NEAR(quickActionCardWidth(400), 180, 1e-9);
  EXPECT_NEAR(quickActionCardWidth(1000), 180, 1e-9);
  EXPECT_NEAR(quickActionCardWidth(40), 16, 1e-9);  // below 32: the available width itself
  EXPECT_EQ(imageToolQuickActions().size(), 5);
}

TEST(ImageToolRoutes, EveryIdOpensItsPageWithItsArgument) {
  // Id, page and argument. Several ids may share one page: "watermark" and "image_watermark" both
  // open ImageWatermarkPage and differ in the argument alone.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"compress", "ImageCompressPage", ""},      {"batch_compress", "ImageCompressPage", ""},
      {"watermark", "ImageWatermarkPage", "text"}, {"image_watermark", "ImageWatermarkPage", "image"},
      {"border", "ImageEffectsPage", "3"},         {"filters", "ImageEffectsPage", "1"},
      {"qrcode_decode", "ImageQRCodePage", "1"},   {"metadata_remove", "ImageMetadataRemovePage", ""},
      {"create_gif", "ImageGifPage", ""},          {"stitch", "ImageStitchHorizontalPage", ""},
  };
  for (const auto& [id, page, argument] : cases) {
    const auto target = imageToolTarget(QString::fromLatin1(id));
    ASSERT_TRUE(target.has_value()) << id;
    EXPECT_EQ(target->page, page);
    EXPECT_EQ(target->argument, argument);
  }
  // "convert" has no target by design; navigateToImageTool sends it to its own location before it
  // asks the table.
  EXPECT_FALSE(imageToolTarget("convert").has_value());
  EXPECT_FALSE(imageToolTarget("nope").has_value());
  EXPECT_EQ(imageToolLocation("batch_qrcode"), "/image-tools/tool?id=batch_qrcode");
}

// Runs the hub in a shown router view, so that visibility, focus and navigation behave as they do
// in the application.
class ImageToolsHub : public ::testing::Test {
 protected:
  void SetUp() override {
    core::router::RouterConfig config;
    // The tool route shares the hub's branch, so a pushed tool page lies above the hub and going
    // back returns to it. The convert route forms the second branch, index 1.
    config.branches.push_back({{
        core::router::Route{.path = "/image-tools",
                            .name = "image-tools",
                            .builder = [](const core::router::RouteState&) { return new ImageToolsPage; }},
        core::router::Route{.path = "/image-tools/tool",
                            .name = "image-tool",
                            .builder =
                                [](const core::router::RouteState& s) {
                                  // A location without an id is passed on as an empty id.
                                  return buildImageToolPage(s.queryParameter(u"id").value_or(QString()));
                                }},
    }});
    config.branches.push_back({{core::router::Route{
        .path = "/convert",
        .name = "convert",
        .builder = [](const core::router::RouteState&) { return new core::widgets::PlaceholderPage("convert", "C"); }}}});
    config.initialLocation = "/image-tools";
    router = std::make_unique<core::router::Router>(std::move(config));
    view = router->view();
    view->resize(1280, 850);
    view->show();
    settle();
  }
  void TearDown() override {
    // The view goes before the router that produced it. It is held in a QPointer, so if it has
    // already been destroyed the pointer is null and the delete does nothing.
    delete view;
    router.reset();
  }
  void settle() {
    // Handling one event can post further ones, such as layout requests after a widget is shown,
    // so a single round might stop halfway.
    for (int i = 0; i < 10; ++i) {
      QApplication::processEvents();
    }
  }
  ImageToolsFullPage* hub() {
    // Looked up anew on each call instead of being kept. It can be null, so the tests assert it
    // before use.
    auto* page = router->shell()->findChild<ImageToolsPage*>();
    return page != nullptr ? page->hub() : nullptr;
  }
  QList<FullImageToolCard*> shownCards() {
    QList<FullImageToolCard*> cards;
    for (auto* card : hub()->findChildren<FullImageToolCard*>()) {
      // isVisibleTo asks whether the card or a parent below the hub is hidden, so cards merely
      // scrolled out of sight still count.
      if (card->isVisibleTo(hub())) cards << card;
    }
    return cards;
  }

  std::unique_ptr<core::router::Router> router;
  QPointer<QWidget> view;
};

TEST_F(ImageToolsHub, ShowsQuickActionsAndAllCardsUntilSomethingIsTyped) {
  ASSERT_NE(hub(), nullptr);
  settle();
  EXPECT_TRUE(hub()->quickActions()->isVisibleTo(hub()));
  EXPECT_EQ(hub()->quickActions()->findChildren<ImageToolQuickActionCard*>().size(), 5);
  EXPECT_EQ(shownCards().size(), 25);
  EXPECT_NE(hub()->findChild<FullImageToolCard*>(core::debug::MCPDebugKeys::homeFeature("color_analysis")), nullptr);
  EXPECT_NE(hub()->findChild<ImageToolQuickActionCard*>(core::debug::MCPDebugKeys::imageToolQuickAction("convert")),
            nullptr);
  EXPECT_FALSE(hub()->clearAction()->isVisible());

  // A single blank is already a query: the quick actions go, no card matches, and the clear action
  // appears although the field looks empty.
  hub()->searchField()->setText(" ");
  settle();
  EXPECT_FALSE(hub()->quickActions()->isVisibleTo(hub()));
  EXPECT_TRUE(shownCards().isEmpty());
  EXPECT_TRUE(hub()->clearAction()->isVisible());
  hub()->searchField()->setText(QString::fromUtf8("二维码"));
  settle();
  EXPECT_EQ(shownCards().size(), 3);
  // Triggering the clear action must undo the filter as well as the text, which the query, the
  // quick actions and the 25 cards confirm.
  hub()->clearAction()->trigger();
  settle();
  EXPECT_EQ(hub()->searchQuery(), QString());
  EXPECT_TRUE(hub()->quickActions()->isVisibleTo(hub()));
  EXPECT_EQ(shownCards().size(), 25);
}

TEST_F(ImageToolsHub, ACategoryCountsTheToolsTheQueryKeepsAndHidesWithoutAny) {
  ASSERT_NE(hub(), nullptr);
  // A hidden or missing section gives an empty text, so one comparison covers both the count and
  // the visibility.
  const auto countOf = [this](const char* section) {
    auto* view = hub()->findChild<ImageToolCategorySection*>(QString::fromLatin1(section));
    return view != nullptr && view->isVisibleTo(hub()) ? view->countText() : QString();
  };
  // The section names count from 1 in catalogue order: section 3 is the third category, the one
  // with five tools.
  EXPECT_EQ(countOf("image_tools_section_3"), QString::fromUtf8("5 个工具"));
  hub()->setSearchQuery(QString::fromUtf8("批量"));
  settle();
  EXPECT_EQ(countOf("image_tools_section_2"), QString::fromUtf8("1 个工具"));
  EXPECT_EQ(countOf("image_tools_section_3"), QString::fromUtf8("2 个工具"));
  EXPECT_EQ(countOf("image_tools_section_1"), QString());  // none of its tools is a batch one
  // Sections 2 and 3 account for three of the four cards; the fourth is in another category.
  EXPECT_EQ(shownCards().size(), 4);
}

TEST_F(ImageToolsHub, TypingFiltersTheSameCardsAndKeepsTheFocusAndTheScroll) {
  ASSERT_NE(hub(), nullptr);
  auto* scroll = hub()->findChild<QScrollArea*>(QStringLiteral("image_tools_scroll"));
  ASSERT_NE(scroll, nullptr);
  // The QPointer turns null if the card is destroyed, so the later checks on it prove that
  // filtering hides and shows the same widget instead of building a new one.
  QPointer<FullImageToolCard> qr = hub()->findChild<FullImageToolCard*>(core::debug::MCPDebugKeys::homeFeature("qrcode_generate"));
  ASSERT_TRUE(qr);
  hub()->searchField()->setFocus();
  scroll->verticalScrollBar()->setValue(30);
  hub()->searchField()->insert(QString::fromUtf8("二"));  // as typed, one character at a time
  hub()->searchField()->insert(QString::fromUtf8("维"));
  settle();
  EXPECT_TRUE(hub()->searchField()->hasFocus());
  // A filtered hub can be shorter than before. If its scroll range ends below 30, the bar is
  // expected at that end, otherwise at the untouched 30.
  EXPECT_EQ(scroll->verticalScrollBar()->value(), std::min(30, scroll->verticalScrollBar()->maximum()));
  EXPECT_TRUE(shownCards().contains(qr.data()));
  // Two key presses remove the two characters inserted above and so bring back the unfiltered hub.
  QTest::keyClick(hub()->searchField(), Qt::Key_Backspace);
  QTest::keyClick(hub()->searchField(), Qt::Key_Backspace);
  settle();
  EXPECT_TRUE(qr && qr->isVisibleTo(hub()));
  EXPECT_EQ(shownCards().size(), 25);
  // A theme change sets the colours on the same cards.
  core::theme::notifyThemeChanged(hub());
  settle();
  EXPECT_TRUE(qr);
  EXPECT_TRUE(hub()->searchField()->hasFocus());
}

TEST_F(ImageToolsHub, CardsPushTheirPageAndConvertMovesTheRouter) {
  ASSERT_NE(hub(), nullptr);
  auto* stitch = hub()->findChild<FullImageToolCard*>(core::debug::MCPDebugKeys::homeFeature("stitch"));
  ASSERT_NE(stitch, nullptr);
  stitch->click();
  settle();
  EXPECT_EQ(router->location().toString(), "/image-tools/tool?id=stitch");
  // The tool was pushed, so the hub is still below it and there is something to pop.
  EXPECT_TRUE(router->canPop());
  auto* frame = router->currentPage()->findChild<ImageToolLayout*>();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->property("imageToolPage").toString(), "ImageStitchHorizontalPage");
  EXPECT_EQ(router->currentPage()->findChild<core::widgets::FeaturePlaceholder*>(), nullptr);  // built now
  frame->backButton()->click();
  settle();
  EXPECT_EQ(router->location().path(), "/image-tools");

  // A built page carries the same marks on its frame.
  auto* crop = hub()->findChild<FullImageToolCard*>(core::debug::MCPDebugKeys::homeFeature("crop"));
  ASSERT_NE(crop, nullptr);
  crop->click();
  settle();
  frame = router->currentPage()->findChild<ImageToolLayout*>();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->property("imageToolPage").toString(), "ImageCropPage");
  frame->backButton()->click();
  settle();
  EXPECT_EQ(router->location().path(), "/image-tools");

  // An unknown id must leave both the location and the page stack as they were.
  EXPECT_FALSE(navigateToImageTool(hub(), "unknown_tool"));
  settle();
  EXPECT_EQ(router->location().path(), "/image-tools");
  EXPECT_FALSE(router->canPop());

  auto* convert = hub()->findChild<ImageToolQuickActionCard*>(core::debug::MCPDebugKeys::imageToolQuickAction("convert"));
  ASSERT_NE(convert, nullptr);
  convert->click();
  settle();
  EXPECT_EQ(router->location().path(), "/convert");
  // The second branch being current shows that "convert" moved the router instead of pushing a
  // page over the hub.
  EXPECT_EQ(router->currentBranch(), 1);
}

TEST(ImageToolRoutes, AnUnknownIdGetsTheRoutesPlainPlaceholder) {
  // Built without a parent or a router, so the test itself owns the page.
  std::unique_ptr<QWidget> page(buildImageToolPage("nope"));
  auto* placeholder = qobject_cast<core::widgets::PlaceholderPage*>(page.get());
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(placeholder->routeName(), "image-tool");
}

}  // namespace
}  // namespace features::image_tools
