// The file grids of the detection and batch pages: their tiles stay the same widgets through
// updates, so the focus, what the keyboard reaches and the scroll position survive them.

#include "features/tools/convert/presentation/widgets/batch_grids.h"
#include "features/tools/convert/presentation/widgets/detection_parts.h"
#include "features/tools/convert/presentation/widgets/tile_grid.h"
#include "features/tools/convert/testing/convert_page_fixture.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace features::convert_tools {
namespace {

// Gives both tests a way to reach the turn in which removed tiles die, and a way to remember tiles
// by identity.
class ConvertGridsTest : public testing::ConvertPageTest {
 protected:
  // Rows removed from a grid are deleted in a later turn; this is that turn.
  static void settle() {
    deskui_testing::runEvents(3);
    // Processing events alone can leave deleteLater requests pending, so they are delivered here.
    // Without this the null checks on removed tiles could run too early.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // QPointer turns null when its widget is deleted, so comparing two of these lists reveals a tile
  // that was replaced. Tiles not yet made appear as null entries.
  static QList<QPointer<QWidget>> tilesOf(const TileGrid* grid, int count) {
    QList<QPointer<QWidget>> tiles;
    for (int i = 0; i < count; ++i) tiles.append(grid->tileAt(i));
    return tiles;
  }
  // Pressing Space on the focused control: the keyboard still reaches the control it was on.
  static void typeSpace() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); }
};

// Scrolls into a list of 300 files, focuses one tile and changes the state around it, checking
// after each change that tiles, focus and scroll position are the same.
TEST_F(ConvertGridsTest, TheDetectionGridMakesTilesInSightAndKeepsThemThroughEveryUpdate) {
  QList<DetectionFileRef> selected;
  QList<int> removed;
  auto* area = mount<DetectionFileListArea>(DetectionFileListArea::Callbacks{
      .onSelect = [&selected](const DetectionFileRef& f) { selected.append(f); },
      .onRemove = [&removed](int index) { removed.append(index); }});
  QList<DetectionFileRef> files;
  for (int i = 0; i < 300; ++i) {
    // The files are shared pointers, so the updates below change them in place while the list
    // keeps the same pointers.
    files.append(std::make_shared<DetectionFile>(DetectionFile{.name = QStringLiteral("f%1.pdf").arg(i), .path = QStringLiteral("/d/f%1.pdf").arg(i)}));
  }
  bool dragging = false;
  DetectionFileRef chosen;
  // An empty argument means the whole list without a filter; a list of files stands for a filtered
  // view.
  const auto render = [&](const QList<DetectionFileRef>& shown = {}) {
    area->setState(files, shown.isEmpty() ? files : shown, shown.isEmpty() ? DetectionFilterType::all : DetectionFilterType::mismatch,
                   chosen, dragging, true);
    settle();
  };
  render();
  TileGrid* grid = area->grid();
  ASSERT_EQ(grid->count(), 300);
  EXPECT_GT(grid->madeCount(), 0);
  EXPECT_LT(grid->madeCount(), 100);  // the rest come as they scroll into sight
  EXPECT_EQ(grid->tileAt(299), nullptr);
  QScrollBar* bar = area->scrollArea()->verticalScrollBar();
  bar->setValue(bar->maximum() / 4);
  settle();
  const int scrolled = bar->value();
  // Finds the first tile that starts at or below the scroll offset, so the tiles used next lie in
  // sight and have been made.
  int first = 0;
  while (grid->cellRect(first).top() < scrolled) ++first;
  const auto before = tilesOf(grid, first + 10);
  ASSERT_NE(before[first + 1], nullptr);
  before[first + 1]->setFocus();

  // The focused, the busy and the chosen file are three neighbours, so each update touches a tile
  // close to the focus but not the focused one.
  const DetectionFileRef busy = files[first + 2];
  const std::vector<std::function<void()>> updates{
      [&] { busy->status = DetectionFileStatus::processing; },
      [&] {
        busy->status = DetectionFileStatus::completed;
        busy->result = DetectionResult{.formatName = "PNG 图片", .category = "image", .isMismatch = true};
      },
      [&] { chosen = files[first + 3]; },
      [&] { dragging = true; },
      [&] { dragging = false; }};
  for (size_t u = 0; u < updates.size(); ++u) {
    updates[u]();
    render();
    // This compares widget pointers, so a rebuilt tile fails even if it looks the same.
    EXPECT_EQ(tilesOf(grid, first + 10), before) << "update " << u;
    EXPECT_TRUE(before[first + 1] && before[first + 1]->hasFocus()) << "update " << u;
    EXPECT_EQ(bar->value(), scrolled) << "update " << u;
  }
  // Exactly one selection, of the focused file, shows that the tile still handles keys after all
  // updates.
  typeSpace();
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(selected[0], files[first + 1]);
  EXPECT_EQ(before[first + 2]->accessibleName(), QStringLiteral("f%1.pdf, PNG 图片").arg(first + 2));

  // A file taken off: the tiles after it move up and stay the same widgets.
  const DetectionFileRef gone = files.takeAt(first);
  render();
  EXPECT_TRUE(before[first].isNull());
  EXPECT_EQ(grid->tileAt(first), before[first + 1]);
  EXPECT_TRUE(before[first + 1]->hasFocus());
  EXPECT_EQ(grid->cellRect(first), before[first + 1]->geometry());

  // Removing from a filtered view names the file's place in the whole list.
  render({files[7], files[40]});
  // The second tile of the view shows files[40]. Its button must report 40, not its position 1 in
  // the view.
  auto* remove = grid->tileAt(1)->findChild<QToolButton*>("convert_lite_detection_remove");
  ASSERT_TRUE(remove && remove->isVisibleTo(grid->tileAt(1)));
  remove->click();
  EXPECT_EQ(removed, QList<int>{40});

  render();
  bar->setValue(bar->maximum());
  settle();
  // One of the 300 files is gone, so 298 is the last index.
  EXPECT_NE(grid->tileAt(298), nullptr);
}

// Both grids share one scroll area, so a change of height or a rebuilt tile in either would show
// in the scroll position or the focus.
TEST_F(ConvertGridsTest, TheBatchGridsKeepTheirTilesFocusAndScrollWhileTheirFilesChange) {
  QList<int> removed;
  QList<QString> opened;
  auto* scroll = mount<QScrollArea>();
  scroll->setWidgetResizable(true);
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  auto* batch = new BatchFileGrid([&removed](int index) { removed.append(index); });
  auto* images = new BatchImageFileGrid([&opened](const BatchImageFile& f) { opened.append(f.path); });
  layout->addWidget(batch);
  layout->addWidget(images);
  scroll->setWidget(column);
  QList<BatchFile> files;
  QList<BatchImageFile> pictures;
  for (int i = 0; i < 40; ++i) {
    files.append({.name = QStringLiteral("v%1.mp4").arg(i), .path = QStringLiteral("/v/v%1.mp4").arg(i), .size = 2048});
    pictures.append({.path = QStringLiteral("/p/p%1.jpg").arg(i), .name = QStringLiteral("p%1.jpg").arg(i),
                     .outputPath = QStringLiteral("/out/p%1.png").arg(i)});
  }
  batch->setFiles(files);
  images->setState(pictures, true);
  settle();
  QScrollBar* bar = scroll->verticalScrollBar();
  // Without a scroll range the later position checks would pass whatever the grids did.
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum() / 3);
  const int scrolled = bar->value();
  const auto batchTiles = tilesOf(batch->grid(), 40);
  const auto imageTiles = tilesOf(images->grid(), 40);

  // Each case focuses a button in one grid, updates other files of that grid and then presses
  // Space. The typed step proves that the button still acts for its own file.
  const struct {
    const char* name;
    QWidget* focused;
    std::function<void()> update;
    std::function<void()> typed;
  } cases[] = {
      {"batch", batchTiles[2]->findChild<QToolButton*>("convert_full_batch_remove"),
       [&] {
         // Only files 0 and 1 change while the focus is in tile 2, whose button must still report
         // index 2.
         files[0].status = BatchFileStatus::processing;
         files[1].status = BatchFileStatus::completed;
         files[1].resultSize = 1024;
         batch->setFiles(files);
       },
       [&] { EXPECT_EQ(removed, QList<int>{2}); }},
      {"images", imageTiles[3]->findChild<QToolButton*>("convert_lite_batch_open_output"),
       [&] {
         pictures[0].status = BatchImageStatus::processing;
         pictures[1].status = BatchImageStatus::failed;
         images->setState(pictures, true);
       },
       [&] { EXPECT_EQ(opened, QList<QString>{"/p/p3.jpg"}); }},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.focused && c.focused->isVisibleTo(c.focused->parentWidget())) << c.name;
    c.focused->setFocus();
    c.update();
    settle();
    // Both grids are compared in each case, so an update of one may not disturb the other.
    EXPECT_EQ(tilesOf(batch->grid(), 40), batchTiles) << c.name;
    EXPECT_EQ(tilesOf(images->grid(), 40), imageTiles) << c.name;
    EXPECT_TRUE(c.focused->hasFocus()) << c.name;
    EXPECT_EQ(bar->value(), scrolled) << c.name;
    typeSpace();
    c.typed();
  }
  // The name carries the result size of 1024 bytes, not the source size of 2048.
  EXPECT_EQ(batchTiles[1]->accessibleName(), "v1.mp4, 1.0 KB");
  // A file being processed offers no remove button.
  EXPECT_FALSE(batchTiles[0]->findChild<QToolButton*>("convert_full_batch_remove")->isVisibleTo(batchTiles[0]));
  EXPECT_EQ(imageTiles[1]->accessibleName(), "p1.jpg, 失败");

  // A file taken off the batch: the remove buttons after it name their new places.
  files.removeFirst();
  batch->setFiles(files);
  settle();
  EXPECT_TRUE(batchTiles[0].isNull());
  EXPECT_EQ(batch->grid()->tileAt(1), batchTiles[2]);
  batchTiles[2]->findChild<QToolButton*>("convert_full_batch_remove")->click();
  // The first entry comes from the key press in the batch case. The second is the same button
  // after the removal: its tile moved from index 2 to 1 and reports the new place.
  EXPECT_EQ(removed, (QList<int>{2, 1}));
}

}  // namespace
}  // namespace features::convert_tools
