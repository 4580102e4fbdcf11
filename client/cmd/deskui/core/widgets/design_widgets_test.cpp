/*
 * Drives the shared widgets directly and compares the geometry, texts and states they report. A
 * test sets a property, sends an event or calls a layout function, then runs the event loop where
 * the widget answers through posted events. Tests that depend on time install a fake clock before
 * they create the widget, so durations can be checked to the millisecond without waiting. The
 * theme manager and the reduced-motion switch are shared by the whole process, so a test that
 * depends on one of them sets it first.
 */
#include "core/theme/reduced_motion.h"
#include "core/theme/theme_manager.h"
#include "core/widgets/adaptive_side_panel_layout.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/context_menu_region.h"
#include "core/widgets/desktop_focus_outline.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/feature_guide_card.h"
#include "core/widgets/tool_catalog.h"

#include "core/async/fake_clock.h"
#include "core/widgets/elided_text.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QToolButton>
#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

namespace core::widgets {
namespace {

using core::theme::ThemeManager;

// A panel whose preferred height the test can change. The new value is seen at the next sizeHint()
// call, but a layout only asks again after updateGeometry().
struct Panel : QWidget {
  int contentHeight = 200;
  [[nodiscard]] QSize sizeHint() const override { return {300, contentHeight}; }
};

TEST(AdaptiveSidePanelLayout, PlacesThePanelBesideOrBelow) {
  const AdaptiveSidePanelOptions options{.primaryFlex = 3, .minPrimaryWidth = 560, .maxSidePanelWidth = 380};
  auto* primary = new QWidget();
  auto* panel = new Panel();
  AdaptiveSidePanelLayout layout(primary, panel, options);
  // The widths 899 and 900 pin the exact switch from below to beside. At 900 the split is 600 and
  // 300; at 1400 the panel stops at its maximum of 380 and the primary gets the remaining 1020.
  const struct {
    int width;
    SidePanelAxis axis;
    QRect primary, scope;
  } cases[] = {
      {899, SidePanelAxis::vertical, {0, 0, 899, 600}, {0, 600, 899, 400}},
      {900, SidePanelAxis::horizontal, {0, 0, 600, 1000}, {600, 0, 300, 1000}},
      {1400, SidePanelAxis::horizontal, {0, 0, 1020, 1000}, {1020, 0, 380, 1000}},
  };
  for (const auto& c : cases) {
    // The size is passed in directly, so the arithmetic can be checked without showing a window or
    // waiting for a resize.
    layout.relayout(QSize(c.width, 1000));
    EXPECT_EQ(layout.axis(), c.axis) << c.width;
    EXPECT_EQ(primary->geometry(), c.primary) << c.width;
    EXPECT_EQ(layout.panelScope()->geometry(), c.scope) << c.width;
    EXPECT_EQ(AdaptiveSidePanelScope::maybeAxisOf(panel), c.axis);
  }
  // Only widgets inside the panel's scope can ask for the axis; the primary lies outside it and
  // gets no value.
  EXPECT_FALSE(AdaptiveSidePanelScope::maybeAxisOf(primary).has_value());

  auto* primary2 = new QWidget();
  AdaptiveSidePanelOptions stacked = options;
  // With a limit set, the stacked panel takes the height it asks for instead of a share of the
  // page: its hint of 200 is below 380, so the primary keeps 900 - 200 = 700.
  stacked.stackedPanelMaxHeight = 380;
  AdaptiveSidePanelLayout sized(primary2, new Panel(), stacked);
  sized.relayout(QSize(800, 900));
  EXPECT_EQ(sized.panelScope()->height(), 200);
  EXPECT_EQ(primary2->height(), 700);
}

// A stacked panel placed before its content came in (a list filled after it was shown) takes the
// height of its content once the content says so, without a resize of the page.
TEST(AdaptiveSidePanelLayout, StackedPanelFollowsItsContentHeight) {
  AdaptiveSidePanelOptions options{.primaryFlex = 3, .minPrimaryWidth = 520, .stackedPanelMaxHeight = 180};
  auto* primary = new QWidget();
  auto* panel = new Panel();
  panel->contentHeight = 0;
  AdaptiveSidePanelLayout layout(primary, panel, options);
  layout.resize(760, 700);
  layout.show();
  QApplication::processEvents();
  ASSERT_EQ(layout.panelScope()->height(), 0);
  panel->contentHeight = 120;
  // Changing the number alone would go unnoticed. updateGeometry() posts a layout request, so the
  // new height arrives only when events are processed. The second round also serves requests
  // posted during the first.
  panel->updateGeometry();
  QApplication::processEvents();
  QApplication::processEvents();
  // The 120 asked for is under the limit of 180 and is granted in full; the panel starts at 700 -
  // 120 = 580, right where the primary ends.
  EXPECT_EQ(layout.panelScope()->geometry(), QRect(0, 580, 760, 120));
  EXPECT_EQ(primary->height(), 580);
}

TEST(ToolCatalog, SectionsFilterByQuery) {
  ToolCatalogSearchScope scope;
  auto* column = new QVBoxLayout(&scope);
  auto* pdf = new ToolCard(QStringLiteral("picture_as_pdf"), QStringLiteral("合并文档"), QStringLiteral("把多个 pdf 合成一个"), {});
  auto* word = new ToolCard(QStringLiteral("description"), QStringLiteral("Word 转换"), QStringLiteral("转为 DOCX"), {});
  auto* note = new QWidget();
  auto* docs = new ToolSection(QStringLiteral("文档工具"), QStringLiteral("description"), 0xFF2196F3, {pdf, word, note});
  auto* image = new ToolCard(QStringLiteral("image"), QStringLiteral("压缩图片"), QStringLiteral("减小体积"), {});
  auto* images = new ToolSection(QStringLiteral("Image tools"), QStringLiteral("image"), 0xFF4CAF50, {image});
  column->addWidget(docs);
  column->addWidget(images);
  scope.show();
  QApplication::processEvents();

  // The spaces and capitals are there on purpose: the scope trims the query and lowers its case,
  // as the next check shows. The first card then matches through its description, which contains
  // "pdf".
  scope.setQuery(QStringLiteral("  PDF "));
  EXPECT_EQ(ToolCatalogSearchScope::queryOf(docs), QStringLiteral("pdf"));
  // isHidden() tells whether this very widget was hidden, whereas isVisible() would also be false
  // when only an ancestor is hidden.
  EXPECT_FALSE(pdf->isHidden());
  EXPECT_TRUE(word->isHidden());
  EXPECT_FALSE(note->isHidden());  // entries that are not tool cards stay
  EXPECT_TRUE(images->isHidden());  // nothing matched: the whole section goes

  scope.setQuery(QStringLiteral("image"));
  EXPECT_FALSE(images->isHidden());
  EXPECT_FALSE(image->isHidden());  // the section title matched

  // An empty query removes the filter, so the card hidden by the first search comes back.
  scope.setQuery(QString());
  EXPECT_FALSE(word->isHidden());

  // Without a scope every entry shows.
  auto* loose = new ToolCard(QStringLiteral("x"), QStringLiteral("a"), QStringLiteral("b"), {});
  ToolSection alone(QStringLiteral("t"), QStringLiteral("x"), 0xFF000000, {loose});
  EXPECT_EQ(ToolCatalogSearchScope::visibleTools(&alone, QStringLiteral("t"), {loose}).size(), 1);
  // One matching text is enough, and case does not matter: "pdf" is found in "PDF 工具" although the
  // section title is empty and the other text is just "x".
  EXPECT_TRUE(toolMatchesQuery(QStringLiteral("pdf"), QString(), QStringLiteral("x"), QStringLiteral("PDF 工具")));
}

TEST(ToolCatalog, SearchFieldReportsEveryChangeAndSourceBadgeTexts) {
  // Declared before the field, because the callback writes to it through a reference.
  QStringList seen;
  ToolCatalogSearchField field(QStringLiteral("搜索工具"), [&seen](const QString& t) { seen << t; });
  // Text set from code is reported just like typing, once for each change, with the full text each
  // time.
  field.field()->setText(QStringLiteral("p"));
  field.field()->setText(QStringLiteral("pd"));
  EXPECT_EQ(seen, (QStringList{QStringLiteral("p"), QStringLiteral("pd")}));
  EXPECT_EQ(SourceBadge(DataProcessingBoundary::dhtP2p).text(), QStringLiteral("沃岚共享网络"));
  EXPECT_EQ(sourceBadgeStyleOf(DataProcessingBoundary::unspecified).color, 0xFFFF9800u);
  EXPECT_EQ(sourceBadgeStyleOf(DataProcessingBoundary::cloud).color, 0xFF2196F3u);
}

TEST(AppSnackBar, MarginTimeoutAndLines) {
  // The inset of 240 leaves 1040 pixels. A bar 560 wide leaves 240 free on both sides of it, so
  // the left margin is 240 + 240 = 480 and the right one 240.
  EXPECT_EQ(AppSnackBar::marginFor(1280, 0, 1.0, 240), QMargins(480, 0, 240, 48));
  // Only 380 pixels remain beside this inset, too few for the full bar. It shrinks to fit, with 16
  // on each side: 900 + 16 = 916 on the left.
  EXPECT_EQ(AppSnackBar::marginFor(1280, 0, 1.0, 900), QMargins(916, 0, 16, 48));
  EXPECT_EQ(AppSnackBar::marginFor(1280, 10, 2.0, 0), QMargins(360, 0, 360, 64));
  // Without a known width nothing can be centred, so the plain side margins of 16 apply.
  EXPECT_EQ(AppSnackBar::marginFor(std::nullopt, 0, 1.0, 0), QMargins(16, 0, 16, 48));
  // An inset wider than the page counts only up to the page's width, which gives 500 + 16 = 516
  // rather than 816.
  EXPECT_EQ(AppSnackBar::marginFor(500, 0, 1.0, 800), QMargins(516, 0, 16, 48));

  // Created without a parent, so the test has to own the bar.
  std::unique_ptr<AppSnackBar> error(AppSnackBar::error(
      nullptr, QStringLiteral("无法连接节点代理"),
      {.title = QStringLiteral("连接失败"), .diagnosticId = QStringLiteral("VT-2000"),
       .guidanceLines = {QStringLiteral("检查代理是否在运行"), QStringLiteral("稍后重试")}}));
  // The order is fixed: title, message, guidance lines as given, and the diagnostic id last.
  EXPECT_EQ(error->lines(), (QStringList{QStringLiteral("连接失败"), QStringLiteral("无法连接节点代理"),
                                         QStringLiteral("检查代理是否在运行"), QStringLiteral("稍后重试"),
                                         QStringLiteral("VT-2000")}));
  EXPECT_EQ(error->timeout(), core::async::Duration(5000));
  std::unique_ptr<AppSnackBar> withAction(
      AppSnackBar::error(nullptr, QStringLiteral("m"), {.action = SnackBarAction{QStringLiteral("重试"), {}}}));
  // An error that offers an action has no timeout, unlike the plain one above with its 5000 ms, so
  // the button does not vanish before it can be used.
  EXPECT_FALSE(withAction->timeout().has_value());
  std::unique_ptr<AppSnackBar> ok(AppSnackBar::success(nullptr, QStringLiteral("已保存"),
                                                       {.guidanceLines = {QStringLiteral("only errors")}}));
  EXPECT_EQ(ok->timeout(), core::async::Duration(3000));
  // The guidance line was passed in but is left out, because only error bars show guidance.
  EXPECT_EQ(ok->lines().size(), 1);
}

TEST(AppSnackBar, ClosesAfterItsDuration) {
  core::async::FakeClock fake;
  core::async::ScopedClockOverride use(fake);
  QWidget host;
  host.resize(1280, 800);
  // The guarded pointer turns null if the bar is deleted, so it never dangles once the bar has
  // been dismissed.
  QPointer<AppSnackBar> bar = AppSnackBar::info(&host, QStringLiteral("已复制"));
  bool dismissed = false;
  QObject::connect(bar, &AppSnackBar::dismissed, [&dismissed] { dismissed = true; });
  bar->showIn(&host);
  EXPECT_EQ(bar->geometry().width(), 560);
  // One millisecond short of the 3000 ms, then the last one: together the two steps pin the exact
  // moment of closing.
  fake.advance(core::async::Duration(2999));
  EXPECT_FALSE(dismissed);
  fake.advance(core::async::Duration(1));
  EXPECT_TRUE(dismissed);
}

TEST(EmptyStateAndGuideCard, DefaultsAndStepColumns) {
  // With no subtitle given, the search and error states fill in one of their own, while the list
  // state leaves it empty.
  std::unique_ptr<EmptyState> search(EmptyState::search(QStringLiteral("没有找到工具")));
  EXPECT_EQ(search->subtitle(), QStringLiteral("请尝试其他关键词"));
  EXPECT_EQ(search->icon(), QStringLiteral("search_off"));
  std::unique_ptr<EmptyState> error(EmptyState::error(QStringLiteral("加载失败")));
  EXPECT_EQ(error->subtitle(), QStringLiteral("请检查网络连接后重试"));
  std::unique_ptr<EmptyState> list(EmptyState::list(QStringLiteral("还没有项目"), nullptr));
  EXPECT_TRUE(list->subtitle().isEmpty());

  // A kept state takes a new language on the same lines.
  auto* title = search->findChild<ElidedText*>(QStringLiteral("empty_state_title"));
  auto* subtitle = search->findChild<ElidedText*>(QStringLiteral("empty_state_subtitle"));
  // The same label objects must be kept and only their text changed. The pointers fetched above
  // would dangle if the widget rebuilt its lines.
  search->setTexts(QStringLiteral("No tools found"), QStringLiteral("Try other keywords"));
  EXPECT_EQ(search->findChild<ElidedText*>(QStringLiteral("empty_state_title")), title);
  EXPECT_EQ(title->text(), QStringLiteral("No tools found"));
  EXPECT_EQ(subtitle->text(), QStringLiteral("Try other keywords"));
  EXPECT_EQ(search->subtitle(), QStringLiteral("Try other keywords"));

  EXPECT_EQ(FeatureGuideCard::stepWidthsFor(719, 3), (QList<int>{719, 719, 719}));
  // At 720 the steps move side by side: three columns of 232 make 696, and the remaining 24 are
  // two gaps of 12. One pixel less and each step takes the full width on a row of its own.
  EXPECT_EQ(FeatureGuideCard::stepWidthsFor(720, 3), (QList<int>{232, 232, 232}));
  FeatureGuideCard card(QStringLiteral("t"), QStringLiteral("d"), {{QStringLiteral("a"), QStringLiteral("b")}},
                        {.initiallyExpanded = false});
  EXPECT_FALSE(card.isExpanded());
  card.findChild<QWidget*>(QStringLiteral("feature_guide_toggle"))->metaObject();
  card.setExpanded(true);
  EXPECT_TRUE(card.isExpanded());
}

TEST(FeatureGuideCard, BodyCrossFadesOver180MsAndTurnsBackMidway) {
  core::async::FakeClock fake;
  core::async::ScopedClockOverride use(fake);
  core::theme::setReducedMotion(false);
  FeatureGuideCard card(QStringLiteral("三步完成"), QStringLiteral("说明"),
                        {{QStringLiteral("添加"), QStringLiteral("拖入文件")}, {QStringLiteral("导出"), QStringLiteral("保存")}});
  card.resize(800, 400);
  card.show();
  auto* body = card.findChild<QWidget*>(QStringLiteral("feature_guide_body"));
  ASSERT_NE(body, nullptr);
  // The body's parent reports the height as it opens and closes, so the full value is measured
  // here, before the collapse starts.
  const int fullHeight = body->parentWidget()->heightForWidth(760);
  ASSERT_GT(fullHeight, 40);

  card.setExpanded(false);
  EXPECT_FALSE(card.isExpanded());  // the state flips at once, the body follows
  // Half of the 180 ms. Reveal, height and opacity should all be near the middle, with some
  // tolerance left for the shape of the curve.
  fake.advance(core::async::Duration(90));
  EXPECT_NEAR(card.bodyReveal(), 0.5, 0.1);
  EXPECT_NEAR(body->parentWidget()->heightForWidth(760), fullHeight / 2, fullHeight / 8);
  auto* fade = qobject_cast<QGraphicsOpacityEffect*>(body->graphicsEffect());
  ASSERT_NE(fade, nullptr);
  EXPECT_NEAR(fade->opacity(), 0.5, 0.1);

  card.setExpanded(true);  // back from halfway: about 90 ms to go
  // Turning back starts from where the body is, not from zero. After 60 ms it is still on its way;
  // 40 more make 100, past the roughly 90 that were needed.
  fake.advance(core::async::Duration(60));
  EXPECT_LT(card.bodyReveal(), 1.0);
  fake.advance(core::async::Duration(40));
  EXPECT_EQ(card.bodyReveal(), 1.0);
  // The opacity effect exists only while the fade runs and is removed once the body is fully in.
  EXPECT_EQ(body->graphicsEffect(), nullptr);

  card.setExpanded(false);
  fake.advance(FeatureGuideCard::kCrossFade);
  EXPECT_EQ(card.bodyReveal(), 0.0);
  EXPECT_FALSE(body->parentWidget()->isVisible());

  core::theme::setReducedMotion(true);
  // The clock is not advanced here: with reduced motion the body must be fully open as soon as the
  // call returns.
  card.setExpanded(true);
  EXPECT_EQ(card.bodyReveal(), 1.0);
  EXPECT_TRUE(body->isVisible());
  core::theme::setReducedMotion(false);
}

TEST(DesktopFocusOutline, RingOnlyInThemesWithDesktopFocus) {
  auto& manager = ThemeManager::instance();
  // The pair is chosen for its difference: the light theme has the desktop focus ring and the dark
  // one does not, so changing the mode switches the ring on and off.
  manager.setThemes(core::theme::buildAiCoreLightTheme(core::theme::kDefaultSeedColor),
                    core::theme::buildMinimalDarkTheme(core::theme::kDefaultSeedColor));
  manager.setMode(core::theme::ThemeMode::light);
  QWidget window;
  auto* inner = new QWidget();
  auto* column = new QVBoxLayout(inner);
  auto* a = new QLineEdit();
  auto* b = new QLineEdit();
  column->addWidget(a);
  column->addWidget(b);
  // With no focus node given, focus on any widget inside the wrapped one counts. Moving from one
  // field to the other keeps the outline focused, and only the field outside ends it.
  auto* outline = new DesktopFocusOutline(inner, nullptr, 8, &window);
  auto* outside = new QLineEdit(&window);
  outside->move(0, 200);
  window.show();
  // Widgets gain focus only in the active window, so the setFocus() calls below depend on this.
  QApplication::setActiveWindow(&window);
  EXPECT_TRUE(outline->isStyled());
  const QMargins styledMargins = outline->layout()->contentsMargins();
  EXPECT_EQ(styledMargins, QMargins(4, 4, 4, 4));
  a->setFocus();
  EXPECT_TRUE(outline->isFocused());
  b->setFocus();
  EXPECT_TRUE(outline->isFocused());
  outside->setFocus();
  EXPECT_FALSE(outline->isFocused());

  manager.setMode(core::theme::ThemeMode::dark);
  EXPECT_FALSE(outline->isStyled());
  // The 4 pixels reserved for the ring go away together with it.
  EXPECT_EQ(outline->layout()->contentsMargins(), QMargins(0, 0, 0, 0));
  // From now on only this one field counts, so focus on its neighbour inside the same outline is
  // ignored. Focus is tracked even though this theme draws no ring.
  outline->setFocusNode(b);
  b->setFocus();
  EXPECT_TRUE(outline->isFocused());
  a->setFocus();
  EXPECT_FALSE(outline->isFocused());

  // Gone with its focused field, the outline hears no focus change of its own going (the sanitizer
  // build sees a call on it otherwise).
  QPointer<QLineEdit> focused(a);
  delete outline;
  // Deleting the outline also deletes the wrapped widget and the field in it, which held the focus
  // at that moment.
  EXPECT_TRUE(focused.isNull());
  outside->setFocus();
  EXPECT_TRUE(outside->hasFocus());
}

TEST(ContextMenuRegion, OpensOnlyWithEntriesAndReportsTheChoice) {
  QWidget window;
  window.resize(400, 300);
  QVariant chosen;
  auto* empty = new ContextMenuRegion({}, [&chosen](const QVariant& v) { chosen = v; }, new QWidget(), &window);
  auto* region = new ContextMenuRegion({{QStringLiteral("重命名"), QStringLiteral("rename")},
                                        {QStringLiteral("删除"), QStringLiteral("delete"), QStringLiteral("delete"), true, true}},
                                       [&chosen](const QVariant& v) { chosen = v; }, new QWidget(), &window);
  // Moves the second region off the first, since both are placed by hand in the window without a
  // layout.
  region->move(0, 100);
  window.show();
  QContextMenuEvent none(QContextMenuEvent::Mouse, QPoint(5, 5), empty->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(empty, &none);
  EXPECT_EQ(empty->openMenu(), nullptr);
  QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), region->mapToGlobal(QPoint(5, 5)));
  // sendEvent() returns while the menu is still open, which lets the test reach its actions. A
  // menu that blocked until closed would stop the test here.
  QApplication::sendEvent(region, &click);
  ASSERT_NE(region->openMenu(), nullptr);
  region->openMenu()->actions().at(1)->trigger();
  // The callback gets the entry's value, "delete", and not the label shown in the menu.
  EXPECT_EQ(chosen.toString(), QStringLiteral("delete"));
  region->openMenu()->close();
}

TEST(ElidedText, CutsToItsLines) {
  ElidedText text(QStringLiteral("这是一段需要在两行之内显示完的很长很长很长很长很长很长很长很长很长的标题文字"));
  text.setMaxLines(2);
  EXPECT_EQ(text.lineCountForWidth(120), 2);
  // Zero means no limit, so the text takes all the lines it needs at this width.
  text.setMaxLines(0);
  EXPECT_GT(text.lineCountForWidth(120), 2);
}

// A field's icon is a picture, not a second control named like the field; the eye of a secret
// is a control of its own that Tab reaches and that shows and hides the text.
TEST(AppTextField, IconIsNoControlAndTheEyeTakesTheKeyboard) {
  QWidget form;
  auto* column = new QVBoxLayout(&form);
  auto* before = new QLineEdit;
  auto* field = new AppTextField;
  field->setLabel(QStringLiteral("Password"));
  field->setLeadingIcon(QStringLiteral("lock_outline"));
  field->setSecret(true, QStringLiteral("Show password"));
  column->addWidget(before);
  column->addWidget(field);
  form.show();
  QApplication::processEvents();

  // QLineEdit shows icons added as actions through tool buttons of its own. Finding exactly one
  // button therefore proves that the leading icon was not added that way.
  const auto buttons = field->lineEdit()->findChildren<QToolButton*>();
  ASSERT_EQ(buttons.size(), 1);  // the eye alone
  QToolButton* eye = buttons.first();
  EXPECT_EQ(QAccessible::queryAccessibleInterface(eye)->text(QAccessible::Name), QStringLiteral("Show password"));
  EXPECT_TRUE(eye->focusPolicy() & Qt::TabFocus);
  // The text starts after the icon.
  auto* icon = field->lineEdit()->findChild<QLabel*>(QStringLiteral("app_text_field_leading_icon"));
  ASSERT_NE(icon, nullptr);
  // The left text margin must cover at least the icon's width, or the text would run beneath it.
  EXPECT_GE(field->lineEdit()->textMargins().left(), icon->width());

  EXPECT_TRUE(field->isTextHidden());
  eye->click();
  EXPECT_FALSE(field->isTextHidden());
}

}  // namespace
}  // namespace core::widgets
