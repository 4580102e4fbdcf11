/*
 * Drives a single view through valid, rejected, repeated and valid-again content, checking painted
 * pixels, the signal count and the accessible name; the steps share the view and its spy, so their
 * order matters.
 */
#include "features/tools/image/presentation/widgets/barcode_preview_view.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>

namespace features::image_tools {
namespace {

int darkColumnsOnRow(const QImage& image, int y) {
  int dark = 0;
  for (int x = 0; x < image.width(); ++x) dark += qRed(image.pixel(x, y)) < 128 ? 1 : 0;
  return dark;
}

TEST(BarcodePreviewView, PaintsTheSymbolOrReportsTheErrorOnce) {
  BarcodePreviewView view;
  QSignalSpy errors(&view, &BarcodePreviewView::invalidContent);
  // The check digit fits: 5+0+2+4+2+4 = 17, plus three times 9+1+3+1+3+5 = 22, gives 83, and 7
  // brings it to 90. The 8 used further down therefore has to be rejected.
  view.setSymbol({.data = "5901234123457", .type = "EAN13", .showText = false});
  EXPECT_EQ(view.sizeHint(), QSize(300, 100));
  view.resize(view.sizeHint());
  const QImage valid = view.grab().toImage();
  EXPECT_LT(qRed(valid.pixel(0, 50)), 128);  // the start guard at the left edge
  EXPECT_GT(darkColumnsOnRow(valid, 50), 60);
  EXPECT_TRUE(view.errorText().isEmpty());
  EXPECT_EQ(errors.count(), 0);

  view.setSymbol({.data = "5901234123458", .type = "EAN13", .showText = true});
  ASSERT_EQ(errors.count(), 1);
  EXPECT_EQ(errors.at(0).at(0).toString(),
            R"(BarcodeException: Unable to encode "5901234123458" to EAN 13 Barcode, checksum "8" should be "7")");
  EXPECT_EQ(view.accessibleName(), view.errorText());
  // The same error again (a width change) is not reported twice; nothing is painted.
  view.setSymbol({.data = "5901234123458", .type = "EAN13", .barArea = {400, 100}});
  EXPECT_EQ(errors.count(), 1);
  // No layout manages the view, so it is resized by hand to the new 400-pixel width before it is
  // grabbed.
  view.resize(view.sizeHint());
  EXPECT_EQ(darkColumnsOnRow(view.grab().toImage(), 50), 0);
  EXPECT_GT(view.sizeHint().height(), 105);  // the readable line's band

  view.setSymbol({.data = "5901234123457", .type = "EAN13"});
  EXPECT_TRUE(view.errorText().isEmpty());
  EXPECT_EQ(view.accessibleName(), "5901234123457");
}

}  // namespace
}  // namespace features::image_tools
