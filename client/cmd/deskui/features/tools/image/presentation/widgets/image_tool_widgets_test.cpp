/*
 * Drives the real widgets of the image tool pages and checks their layout, focus, texts and the
 * values they report. Most tests build a widget from an options struct, act on it with clicks,
 * keys, signals or setters, and compare what its callbacks collected. Several of them pin one
 * contract: a setting tile reports the user's choice, but the page decides and sets the value
 * back. Where a result depends on posted events, such as layout after a show or resize,
 * settleWidgets() has to run before the checks.
 */
#include "features/tools/image/presentation/widgets/controlled_setting_text_field.h"
#include "features/tools/image/presentation/widgets/image_drop_zone.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"
#include "features/tools/image/presentation/widgets/settings_panel.h"
#include "features/tools/image/presentation/widgets/settings_panel_color_picker.h"

#include "core/widgets/adaptive_side_panel_layout.h"
#include "core/widgets/responsive_dialog.h"
#include "core/widgets/tool_page_frame.h"
#include "features/tools/image/testing/image_gallery_rooms.h"
#include "features/tools/image/testing/image_layout_checks.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace features::image_tools {
namespace {

// Handling one event can post another, as a layout does, so a single pass may not be enough. The
// fixed number of passes also means that a widget which never comes to rest cannot hang the tests.
void settleWidgets() {
  for (int i = 0; i < 5; ++i) {
    QApplication::processEvents();
  }
}

// Counts the layout requests a widget receives.
class LayoutRequests final : public QObject {
 public:
  int count = 0;
  // Returning false lets every event go on to the widget, so counting does not alter the behaviour
  // under test.
  bool eventFilter(QObject*, QEvent* event) override {
    count += event->type() == QEvent::LayoutRequest ? 1 : 0;
    return false;
  }
};

TEST(ActionBottomBar, AShownBarComesToRest) {
  for (const bool processing : {false, true}) {
    ActionBottomBar bar({.primaryLabel = "Start", .primaryIcon = "play_arrow", .onPrimary = [] {},
                         .isProcessing = processing});
    bar.resize(1000, 64);
    bar.show();
    settleWidgets();
    // The counter is installed only after the bar has settled, so the requests caused by building
    // and showing it are not counted.
    LayoutRequests requests;
    bar.installEventFilter(&requests);
    for (int turn = 0; turn < 5; ++turn) {
      QCoreApplication::processEvents();
    }
    // A bar that lays itself out again on every layout never lets the loop idle.
    EXPECT_EQ(requests.count, 0) << processing;
  }
}

TEST(ActionBottomBar, ProcessingDisablesOnlyThePrimaryButton) {
  int primary = 0;
  int secondary = 0;
  ActionBottomBar bar({.primaryLabel = "Start",
                       .primaryIcon = "play_arrow",
                       .onPrimary = [&] { ++primary; },
                       .isProcessing = true,
                       .secondaryLabel = QString("Cancel"),
                       .onSecondary = [&] { ++secondary; }});
  bar.resize(1000, 64);
  bar.show();
  settleWidgets();
  EXPECT_FALSE(bar.primaryButton()->isEnabled());
  EXPECT_EQ(bar.primaryButton()->text(), "Start");
  // A disabled button ignores the mouse, so the counter has to stay at 0. The same click after
  // setProcessing(false) raises it to 1, which shows that the action itself was kept.
  QTest::mouseClick(bar.primaryButton(), Qt::LeftButton);
  EXPECT_EQ(primary, 0);
  ASSERT_TRUE(bar.secondaryButton()->isVisible());
  QTest::mouseClick(bar.secondaryButton(), Qt::LeftButton);
  EXPECT_EQ(secondary, 1);
  bar.setProcessing(false);
  EXPECT_TRUE(bar.primaryButton()->isEnabled());
  QTest::mouseClick(bar.primaryButton(), Qt::LeftButton);
  EXPECT_EQ(primary, 1);
  // No action: disabled although idle; no secondary label: no button.
  bar.setPrimaryAction({});
  bar.setSecondary(std::nullopt, {});
  EXPECT_FALSE(bar.primaryButton()->isEnabled());
  EXPECT_FALSE(bar.secondaryButton()->isVisible());
  EXPECT_TRUE(bar.arrangedInRow());
  // Another arrangement moves the buttons: the focused one keeps the focus.
  bar.setSecondary(QString("Cancel"), [&] { ++secondary; });
  // A widget gets the keyboard focus only in an active window, so without this the focus check
  // below could not hold.
  bar.activateWindow();
  bar.secondaryButton()->setFocus();
  settleWidgets();
  ASSERT_TRUE(bar.secondaryButton()->hasFocus());
  // 1000 wide gave a single row; 600 is narrow enough for the other arrangement.
  bar.resize(600, 120);
  settleWidgets();
  EXPECT_FALSE(bar.arrangedInRow());
  EXPECT_TRUE(bar.secondaryButton()->hasFocus());
  EXPECT_GT(bar.primaryButton()->y(), 0);
}

TEST(ImageToolLayout, PanelBesideFrom900AndStackedBelow) {
  auto* panel = new SettingsPanel("Settings", {new QWidget});
  ImageToolLayout layout({.title = "Resize", .subtitle = "Sizes", .icon = "photo", .content = new QWidget,
                          .settingsPanel = panel});
  const auto* body = layout.body();
  struct Case {
    int width;
    bool beside;
    int panelWidth;
  };
  // 899 and 900 pin both sides of the switch: stacked, the panel takes the full width, and one
  // pixel more puts it at the side with 300. At 1400 it has grown to 380 only.
  for (const Case c : {Case{899, false, 899}, Case{900, true, 300}, Case{1400, true, 380}}) {
    // The size is handed over directly, so the layout can be measured without showing a window or
    // running events.
    layout.body()->relayout(QSize(c.width, 800));
    EXPECT_EQ(body->axis() == core::widgets::SidePanelAxis::horizontal, c.beside) << c.width;
    EXPECT_EQ(body->panelScope()->width(), c.panelWidth) << c.width;
    if (!c.beside) {
      EXPECT_LE(body->panelScope()->height(), 360);
      // Stacked, the panel sits flush with the bottom edge: at its greatest height of 360 in a
      // room of 800 it would start at 440.
      EXPECT_EQ(body->panelScope()->y(), 800 - body->panelScope()->height());
    } else {
      // Beside the content, the panel ends at the right edge: 900 - 300 puts it at 600, and 1400 -
      // 380 at 1020.
      EXPECT_EQ(body->panelScope()->x(), c.width - c.panelWidth);
    }
  }
}

// The room a page has inside the shell in the smallest window: the settings stack below the main
// area, the drop zone there still shows its buttons whole, and a main area taller than its share
// scrolls instead of being cut at the panel's edge.
TEST(ImageToolLayout, TheSmallestWindowKeepsTheDropZoneButtonsAndScrollsTallContent) {
  // Six rows of at least 80 make 480, more than the 360 a stacked panel may take, so the panel
  // competes with the main area for height. Each call builds a new panel, because each layout
  // needs one of its own.
  const auto tallPanel = [] {
    QList<QWidget*> rows;
    for (int i = 0; i < 6; ++i) {
      auto* row = new QWidget;
      row->setMinimumHeight(80);
      rows << row;
    }
    return new SettingsPanel("Settings", {new SettingsSection({.title = "Rows", .icon = "tune", .children = rows})});
  };
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(24, 24, 24, 24);
  column->addWidget(new ImageDropZone({.title = "Choose an image to resize",
                                       .subtitle = "JPG, PNG, WebP and BMP",
                                       .icon = "photo",
                                       .onSelectFiles = [] {},
                                       .onSelectFolder = [] {},
                                       .allowedExtensions = {"JPG", "PNG", "WebP", "GIF", "BMP"}}));
  ImageToolLayout empty({.title = "Resize", .subtitle = "Sizes", .icon = "photo", .content = holder,
                         .settingsPanel = tallPanel(),
                         .bottomBar = new ActionBottomBar({.primaryLabel = "Apply", .onPrimary = [] {}})});
  empty.resize(itt::kSmallRoom);
  empty.show();
  settleWidgets();
  EXPECT_EQ(empty.body()->axis(), core::widgets::SidePanelAxis::vertical);
  // The helper lists the buttons that are cut off, so a failure names them.
  EXPECT_TRUE(itt::cutDropZoneButtons(&empty).isEmpty()) << itt::listed(itt::cutDropZoneButtons(&empty));

  auto* tall = new QWidget;
  // The minimum height and the stretch above the button push "Last row" to the bottom of the
  // content, the place most likely to be cut.
  tall->setMinimumHeight(400);
  auto* last = new QPushButton("Last row", tall);
  auto* rows = new QVBoxLayout(tall);
  rows->addStretch(1);
  rows->addWidget(last);
  ImageToolLayout page({.title = "Effects", .icon = "photo", .content = tall, .settingsPanel = tallPanel()});
  page.resize(itt::kSmallRoom);
  page.show();
  settleWidgets();
  EXPECT_GE(tall->height(), 400);
  QScrollArea* scroll = nullptr;
  // Walks up from the content to the nearest enclosing scroll area. The loop ends with null if no
  // ancestor is one, which the assertion reports before the pointer is used.
  for (QWidget* at = tall->parentWidget(); at != nullptr && scroll == nullptr; at = at->parentWidget()) {
    scroll = qobject_cast<QScrollArea*>(at);
  }
  ASSERT_NE(scroll, nullptr) << "the main area cannot be scrolled to its last row";
  // Scrolling to the button and then finding it whole within the page proves that the last row can
  // be reached, not merely that a scroll area exists.
  scroll->ensureWidgetVisible(last);
  settleWidgets();
  EXPECT_TRUE(itt::shownWhole(last, &page));
}

TEST(ImageToolLayout, BackButtonRunsItsAction) {
  int back = 0;
  ImageToolLayout layout({.title = "T", .content = new QWidget, .onBack = [&] { ++back; }});
  // click() triggers the button from code, so the layout need not be shown.
  layout.backButton()->click();
  EXPECT_EQ(back, 1);
  EXPECT_FALSE(layout.backButton()->accessibleName().isEmpty());
}

TEST(ImageToolLayout, AppBarActionsStandAfterTheTitleInOrderWithPlainTexts) {
  ImageToolLayout layout({.title = "T", .content = new QWidget});
  QToolButton* clear = addAppBarAction(&layout, "page_clear", "clear", "<b>Clear</b>");
  QToolButton* reset = addAppBarAction(&layout, {}, "refresh", "Reset");
  QHBoxLayout* row = layout.appBar()->row();
  // Guards the index count() - 2 below, which would be negative in a row with fewer than two
  // items.
  ASSERT_GE(row->count(), 2);
  EXPECT_EQ(row->itemAt(row->count() - 2)->widget(), clear);
  EXPECT_EQ(row->itemAt(row->count() - 1)->widget(), reset);
  EXPECT_EQ(clear->objectName(), "page_clear");
  // The accessible name keeps the raw text, while the tooltip needs escaping: Qt renders a tooltip
  // that looks like markup as rich text.
  EXPECT_EQ(clear->accessibleName(), "<b>Clear</b>");
  // Markup in outside text shows as written, not as a tag.
  EXPECT_NE(clear->toolTip(), "<b>Clear</b>");
  EXPECT_TRUE(clear->toolTip().contains("&lt;b&gt;Clear&lt;/b&gt;"));

  // Text without markup comes through unchanged, so here the tooltip can be compared exactly. The
  // same button is reused, with name, tooltip and icon changed together.
  setAppBarActionText(clear, "select_all", "Select all");
  EXPECT_EQ(clear->toolTip(), "Select all");
  EXPECT_EQ(clear->accessibleName(), "Select all");
  EXPECT_EQ(clear->property("appBarIcon").toString(), "select_all");
}

TEST(SettingsPanel, WidthAndEdgeOutsideAnAdaptiveLayout) {
  // 1300 gives 390, which is 30 percent. The same share of 1500 would be 450, but the result stops
  // at 420. At 1000 the panel takes the whole width.
  EXPECT_EQ(SettingsPanel::widthOutsideSidePanel(1300), 390);
  EXPECT_EQ(SettingsPanel::widthOutsideSidePanel(1500), 420);
  EXPECT_EQ(SettingsPanel::widthOutsideSidePanel(1000), 1000);
  for (const auto& [width, edge] : {std::pair{1300, SettingsPanel::Edge::left}, std::pair{1000, SettingsPanel::Edge::top}}) {
    QWidget host;
    host.resize(width, 600);
    auto* panel = new SettingsPanel("Settings", {new QWidget}, nullptr, &host);
    host.show();
    // The panel is deliberately given a width of 200; in the wide host it has to end up at 390 by
    // itself.
    panel->resize(200, 600);
    settleWidgets();
    EXPECT_EQ(panel->edge(), edge) << width;
    if (edge == SettingsPanel::Edge::left) {
      EXPECT_EQ(panel->width(), 390);
    }
  }
}

TEST(SliderSettingTile, BadgeTruncatesAndPresetsMatchExactly) {
  // The badge cuts towards zero and does not round: 75.9 gives 75, and -2.5 gives -2 where
  // rounding down would give -3.
  EXPECT_EQ(SliderSettingTile::badgeTextFor(75.9, QString("%"), {}), "75%");
  EXPECT_EQ(SliderSettingTile::badgeTextFor(-2.5, QString("%"), {}), "-2%");
  // A formatter that returns no text falls back to the truncated number with the suffix; one that
  // returns text, as in the next check, replaces both.
  EXPECT_EQ(SliderSettingTile::badgeTextFor(75.9, QString("%"), [](double) { return std::optional<QString>(); }), "75%");
  EXPECT_EQ(SliderSettingTile::badgeTextFor(0.5, std::nullopt, [](double v) { return std::optional<QString>(QString::number(v * 100) + " %"); }),
            "50 %");
  QList<double> changes;
  SliderSettingTile tile({.label = "Quality", .value = 75.0, .min = 0, .max = 100, .divisions = 100, .suffix = QString("%"),
                          .onChanged = [&](double v) { changes << v; },
                          .presets = {{"50", 50}, {"75", 75}}});
  ASSERT_EQ(tile.presetChips().size(), 2);
  EXPECT_FALSE(tile.presetChips()[0]->isChecked());
  EXPECT_TRUE(tile.presetChips()[1]->isChecked());
  tile.presetChips()[1]->click();  // the selected chip: nothing
  EXPECT_TRUE(changes.isEmpty());
  EXPECT_TRUE(tile.presetChips()[1]->isChecked());
  tile.presetChips()[0]->click();
  EXPECT_EQ(changes, QList<double>{50});
  // Close to a preset is not enough: 74.99 is cut to 74 in the badge and checks neither the 50 nor
  // the 75 chip.
  tile.setValue(74.99);
  EXPECT_FALSE(tile.presetChips()[0]->isChecked());
  EXPECT_FALSE(tile.presetChips()[1]->isChecked());
  EXPECT_EQ(tile.badgeText(), "74%");
  // Setting the page's value does not report back; moving the slider does, on its steps.
  EXPECT_EQ(changes.size(), 1);
  // With 100 divisions over 0 to 100 each slider step is worth 1, so step 30 reports the value 30.
  tile.slider()->setValue(30);
  EXPECT_EQ(changes.last(), 30);
}

TEST(SwitchAndSelectTiles, ReportTheOtherValueAndIgnoreTheSelectedChip) {
  QList<bool> switched;
  SwitchSettingTile row({.title = "Keep EXIF", .subtitle = "Copy metadata", .value = true,
                         .onChanged = [&](bool v) { switched << v; }, .icon = "info"});
  row.resize(300, 60);
  row.show();
  settleWidgets();
  // The point lies on the row itself, away from the switch: the whole row acts as the control.
  QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(switched, QList<bool>{false});
  EXPECT_TRUE(row.value());  // the page decides
  // The value is still true because nobody has set it, so the second click asks for false again
  // and not for true.
  QTest::mouseClick(row.toggle(), Qt::LeftButton);
  EXPECT_EQ(switched, (QList<bool>{false, false}));

  QList<int> chosen;
  SelectSettingTile<int> chips("Format", std::nullopt, 2, {{"JPG", 1, ""}, {"PNG", 2, ""}, {"GIF", 3, ""}},
                               [&](int v) { chosen << v; });
  // Chip 1 carries the value 2, the one already selected, so clicking it reports nothing and
  // leaves it checked.
  chips.chips()[1]->click();
  EXPECT_TRUE(chosen.isEmpty());
  EXPECT_TRUE(chips.chips()[1]->isChecked());
  chips.chips()[2]->click();
  EXPECT_EQ(chosen, QList<int>{3});
  EXPECT_FALSE(chips.chips()[2]->isChecked());  // until the page sets it
  chips.setTypedValue(3);
  EXPECT_TRUE(chips.chips()[2]->isChecked());

  QList<QString> picked;
  // The final true asks for a dropdown in place of chips.
  SelectSettingTile<QString> dropdown("Mode", QString("How"), "fit", {{"Fit", "fit", ""}, {"Fill", "fill", ""}},
                                      [&](QString v) { picked << v; }, true);
  ASSERT_NE(dropdown.dropdown(), nullptr);
  EXPECT_EQ(dropdown.dropdown()->currentIndex(), 0);
  // QComboBox emits activated() for a choice by the user and not for an index set from code, so
  // emitting it stands for a real selection.
  emit dropdown.dropdown()->activated(1);
  EXPECT_EQ(picked, QStringList{"fill"});
}

TEST(ColorPickerTile, PresetsFullPickerAndCancel) {
  EXPECT_EQ(defaultPresetColors().size(), 8);
  EXPECT_EQ(fullPickerColors().size(), 74);
  // The values are in ARGB order; the leading FF means fully opaque.
  EXPECT_EQ(fullPickerColors()[13].rgba(), 0xFF9C27B0u);
  EXPECT_EQ(fullPickerColors().last().rgba(), 0xFFFFFFFFu);
  EXPECT_GT(relativeLuminance(QColor(0xFF, 0xEB, 0x3B)), 0.5);  // yellow: a black check
  EXPECT_LT(relativeLuminance(QColor(0x21, 0x96, 0xF3)), 0.5);  // blue: a white check
  QList<QColor> changes;
  QWidget window;
  window.resize(800, 600);
  auto* tile = new ColorPickerTile({.label = "Colour", .color = QColor(0xF4, 0x43, 0x36),
                                    .onChanged = [&](const QColor& c) { changes << c; }},
                                   &window);
  window.show();
  settleWidgets();
  ASSERT_EQ(tile->presetSwatches().size(), 8);
  // The tile was given F44336, which is the third preset, so that swatch alone of the two checked
  // here carries the mark.
  EXPECT_TRUE(tile->presetSwatches()[2]->isMarked());
  EXPECT_FALSE(tile->presetSwatches()[0]->isMarked());
  emit tile->presetSwatches()[6]->clicked();
  EXPECT_EQ(changes.size(), 1);
  EXPECT_EQ(changes.last().rgba(), 0xFF2196F3u);

  auto* dialog = tile->openFullPicker();
  // Closing may delete the dialog or only hide it. The QPointer turns null in the first case, so
  // the check below can accept either outcome without touching a deleted object.
  QPointer<core::widgets::ResponsiveDialog> open(dialog);
  settleWidgets();
  auto swatches = dialog->findChildren<ColorSwatch*>();
  ASSERT_EQ(swatches.size(), 74);
  // One click on a swatch is the whole choice: it reports the colour and closes the dialog, with
  // no confirming step.
  emit swatches[20]->clicked();
  settleWidgets();
  EXPECT_EQ(changes.last().rgba(), 0xFF3F51B5u);
  EXPECT_TRUE(open.isNull() || !open->isVisible());

  auto* second = tile->openFullPicker();
  QPointer<core::widgets::ResponsiveDialog> again(second);
  settleWidgets();
  auto* cancel = second->findChild<QPushButton*>("image_tool_color_cancel");
  ASSERT_NE(cancel, nullptr);
  cancel->click();
  settleWidgets();
  // Still the two earlier changes, one from a preset and one from the full picker: cancelling
  // reports nothing.
  EXPECT_EQ(changes.size(), 2);
  EXPECT_TRUE(again.isNull() || !again->isVisible());
}

TEST(ControlledSettingTextField, PageValueWinsOnlyWhenItChanges) {
  QStringList edits;
  ControlledSettingTextField field({.value = "12", .onChanged = [&](const QString& t) { edits << t; }, .label = "Width"});
  field.show();
  // The cursor goes to the end first, so typing 3 after "12" makes "123". The callback gets the
  // full text and not the single key.
  QTest::keyClick(&field, Qt::Key_End);
  QTest::keyClick(&field, Qt::Key_3);
  EXPECT_EQ(edits, QStringList{"123"});
  field.setValue("12");  // unchanged page value: the user's text stays
  EXPECT_EQ(field.text(), "123");
  // New values are compared with the last one the page set, which is "12" and not the typed "123".
  // "20" differs from it and replaces the text, with the cursor at its end.
  field.setValue("20");
  EXPECT_EQ(field.text(), "20");
  EXPECT_EQ(field.cursorPosition(), 2);
  field.setCursorPosition(0);
  QTest::keyClick(&field, Qt::Key_End);
  QTest::keyClick(&field, Qt::Key_0);
  // The cursor is put in the middle on purpose: if the equal text were written again it would jump
  // to the end, position 3, and disturb someone still typing.
  field.setCursorPosition(1);
  field.setValue("200");  // what the user typed already: the cursor stays
  EXPECT_EQ(field.text(), "200");
  EXPECT_EQ(field.cursorPosition(), 1);
}

}  // namespace
}  // namespace features::image_tools
