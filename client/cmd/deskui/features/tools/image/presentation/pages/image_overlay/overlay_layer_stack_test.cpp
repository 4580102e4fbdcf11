#include "features/tools/image/presentation/pages/image_overlay/overlay_layer_stack.h"

#include <gtest/gtest.h>

namespace features::image_tools {
namespace {

OverlayLayerStack overlayStackOf(const QStringList& names) {
  OverlayLayerStack stack;
  for (const QString& n : names) stack.append({.path = "/l/" + n, .name = n});
  return stack;
}

QStringList overlayStackNames(const OverlayLayerStack& stack) {
  QStringList names;
  for (const OverlayImage& i : stack.images()) names << i.name;
  return names;
}

TEST(OverlayLayerStackTest, ReorderingRowsOfTheReversedList) {
  struct Case {
    int oldRow;
    int newRow;  // before the removal
    std::optional<int> selectedBefore;
    QStringList expected;  // base first
    std::optional<int> selectedAfter;
  };
  // Rows read top first: row 0 = c (index 2), row 1 = b, row 2 = a (the base).
  const Case cases[] = {
      {2, 0, 0, {"b", "c", "a"}, 2},      // the base dragged to the top; a selected base follows
      {0, 3, std::nullopt, {"c", "a", "b"}, std::nullopt},  // the top dragged below the base
      {1, 0, 2, {"a", "c", "b"}, 2},      // another image moved: the selected index stays
      {0, 2, 2, {"a", "c", "b"}, 1},      // the top one row down
      {1, 1, 1, {"a", "b", "c"}, 1},
  };
  for (const Case& c : cases) {
    OverlayLayerStack stack = overlayStackOf({"a", "b", "c"});
    stack.select(c.selectedBefore);
    stack.reorderRows(c.oldRow, c.newRow);
    EXPECT_EQ(overlayStackNames(stack), c.expected) << c.oldRow << "→" << c.newRow;
    EXPECT_EQ(stack.selected(), c.selectedAfter) << c.oldRow << "→" << c.newRow;
  }
}

TEST(OverlayLayerStackTest, RemovalSelectionOpacityAndDuplicates) {
  OverlayLayerStack stack = overlayStackOf({"a", "b", "c"});
  EXPECT_FALSE(stack.append({.path = "/l/a", .name = "a"}));
  EXPECT_EQ(stack.indexOfRow(0), 2);
  stack.select(2);
  stack.removeAt(0);  // below the selection: the same image stays selected
  EXPECT_EQ(stack.selected(), 1);
  EXPECT_EQ(stack.images()[*stack.selected()].name, "c");
  stack.setSelectedOpacity(0.375);
  EXPECT_EQ(stack.images()[1].opacity, 0.375);
  stack.removeAt(1);  // the selected one
  EXPECT_EQ(stack.selected(), std::nullopt);

  stack.select(0);
  stack.setSelectedOpacity(0.2);  // the base has no opacity control
  EXPECT_EQ(stack.images()[0].opacity, 1.0);
  stack.select(5);  // out of range: ignored
  EXPECT_EQ(stack.selected(), 0);
  stack.setVisible(0, false);
  EXPECT_FALSE(stack.images()[0].isVisible);
  stack.clear();
  EXPECT_TRUE(stack.isEmpty());
  EXPECT_EQ(stack.selected(), std::nullopt);
}

TEST(OverlayLayerStackTest, ListHeightSideListAndPreviewPlaces) {
  EXPECT_EQ(overlayCompactLayerListHeight(400), 180);
  EXPECT_EQ(overlayCompactLayerListHeight(600), 224);
  EXPECT_EQ(overlayCompactLayerListHeight(100), 64);
  EXPECT_EQ(overlayCompactLayerListHeight(std::nullopt), 224);
  EXPECT_FALSE(overlayListBesidePreview(700));
  EXPECT_TRUE(overlayListBesidePreview(900));
  // The base shrinks into the pane; a layer keeps its own size, both at the anchor.
  EXPECT_EQ(overlayPreviewRect({400, 300}, {800, 400}, true, "center"), QRectF(0, 50, 400, 200));
  EXPECT_EQ(overlayPreviewRect({400, 300}, {800, 400}, false, "topLeft"), QRectF(0, 0, 800, 400));
  EXPECT_EQ(overlayPreviewRect({400, 300}, {100, 50}, false, "bottomRight"), QRectF(300, 250, 100, 50));
}

}  // namespace
}  // namespace features::image_tools
