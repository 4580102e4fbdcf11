/*
 * Checks the stitch page's rules in two halves. The first works on made-up items in memory:
 * reordering, badges, the suffix and the service request. The second writes real small pictures
 * and broken files into a temporary folder, then runs the coroutines to their end with
 * blockingWait, so worker and resume are both part of what is tested.
 */
#include "features/tools/image/presentation/pages/image_stitch/stitch_actions.h"

#include "core/async/wait.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/testing/image_fixtures.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace features::image_tools {
namespace {

using core::async::blockingWait;

// The path leads to no real file, which is enough because the rules tested with these items never
// open one.
StitchImageItem stitchTestItem(const char* name, bool selected = true) {
  return {.path = QString("/p/") + name, .name = name, .width = 10, .height = 10, .selected = selected};
}

QStringList stitchTestNames(const QList<StitchImageItem>& items) {
  QStringList out;
  for (const auto& item : items) {
    out << item.name;
  }
  return out;
}

TEST(StitchActionsRules, ReorderBadgesSuffixAndTheServiceRequest) {
  struct Move {
    qsizetype from;
    qsizetype to;
    const char* result;
  };
  // The cases in turn: forwards, backwards, onto itself, to the very end, and from an index
  // outside the four items. The third and the last must leave the list as it was.
  const Move moves[] = {{0, 2, "B C A D"}, {3, 1, "A D B C"}, {2, 2, "A B C D"}, {0, 3, "B C D A"}, {5, 0, "A B C D"}};
  for (const Move& m : moves) {
    // Made anew for each case, so one move does not build on the result of another.
    QList<StitchImageItem> items{stitchTestItem("A"), stitchTestItem("B"), stitchTestItem("C"), stitchTestItem("D")};
    moveStitchItem(items, m.from, m.to);
    EXPECT_EQ(stitchTestNames(items).join(' '), m.result) << m.from << "->" << m.to;
  }
  // Badges number the selected items in list order; a deselected one keeps its place.
  const QList<StitchImageItem> mixed{stitchTestItem("A"), stitchTestItem("B", false), stitchTestItem("C")};
  EXPECT_EQ(stitchSelectionBadges(mixed), (QList<int>{1, 0, 2}));

  // Spaces alone count as nothing typed and bring the default back.
  EXPECT_EQ(StitchActions::effectiveSuffix("   "), "_stitched");
  EXPECT_EQ(StitchActions::effectiveSuffix(" _joined "), "_joined");

  StitchSettings settings;
  settings.direction = "diagonal";  // any other key is the grid
  // The default is white, so it must be cleared to see that "no background" reaches the request.
  settings.backgroundColor.reset();
  settings.outputDir = "/out";
  settings.outputFormat = "png";
  settings.fileSuffix = "_x";
  const auto request = StitchActions::stitchRequest({stitchTestItem("A"), stitchTestItem("C")}, settings);
  EXPECT_EQ(request.direction, StitchDirection::grid);
  ASSERT_EQ(request.images.size(), 2);
  EXPECT_EQ(request.images[1].path, "/p/C");
  EXPECT_FALSE(request.backgroundColor.has_value());
  EXPECT_EQ(request.fileSuffix, "_x");
  settings.direction = "vertical";
  settings.backgroundColor = QColor(255, 0, 0);
  // An empty selection still makes a request, so the mapping of direction and colour can be looked
  // at alone.
  const auto vertical = StitchActions::stitchRequest({}, settings);
  EXPECT_EQ(vertical.direction, StitchDirection::vertical);
  ASSERT_TRUE(vertical.backgroundColor.has_value());
  // Exact comparison holds here: 255 and 0 map to exactly 1 and 0.
  EXPECT_EQ(vertical.backgroundColor->red, 1.0);
  EXPECT_EQ(vertical.backgroundColor->green, 0.0);
}

TEST(StitchFiles, DropsKeepFirstOccurrencesFoldersSortedAndSizesFromTheHeader) {
  QTemporaryDir dir;
  // The capital extension shows that matching against the lower-case list ignores case.
  const QString loose = itt::writeFile(dir.filePath("loose.PNG"), encodePng(itt::gradientImage(30, 20), 6));
  const QString b = itt::writeFile(dir.filePath("set/b.jpg"), encodeJpeg(itt::gradientImage(64, 48), 80));
  // One folder deeper than the dropped one, so finding it proves that the scan goes down into
  // subfolders.
  itt::writeFile(dir.filePath("set/deep/a.png"), encodePng(itt::gradientImage(8, 9), 6));
  itt::writeFile(dir.filePath("set/notes.txt"), "x");
  itt::writeFile(dir.filePath("noext"), "x");
  // The folder brings b.jpg before it is dropped by itself, and the loose picture comes twice;
  // both repeats must vanish without moving the first occurrence. The file without an extension
  // and the text file are left out.
  const QStringList found = blockingWait(
      StitchActions::resolveDroppedPaths({loose, dir.filePath("noext"), dir.filePath("set"), b, loose}));
  EXPECT_EQ(found, (QStringList{loose, dir.filePath("set/b.jpg"), dir.filePath("set/deep/a.png")}));

  const auto item = blockingWait(StitchActions::loadImageItem(b)).item;
  ASSERT_TRUE(item.has_value());
  EXPECT_EQ(item->name, "b.jpg");
  // Width and height differ, so a swap of the two would show.
  EXPECT_EQ(QSize(item->width, item->height), QSize(64, 48));
  EXPECT_TRUE(item->selected);
  // Every file left out says why.
  const QString empty = itt::writeFile(dir.filePath("empty.png"), "");
  const QString text = itt::writeFile(dir.filePath("text.png"), "not a picture");
  // The first exists with no bytes, the second has an accepted extension but no picture inside,
  // and the third was never written. Each must give its own reason.
  const std::pair<QString, StitchSkipReason> skipped[] = {
      {empty, StitchSkipReason::empty},
      {text, StitchSkipReason::notImage},
      {dir.filePath("gone.png"), StitchSkipReason::missing},
  };
  for (const auto& [path, reason] : skipped) {
    // The failure comes back as a value with a reason; the await itself does not throw for these
    // files.
    const StitchItemLoad load = blockingWait(StitchActions::loadImageItem(path));
    EXPECT_FALSE(load.item.has_value()) << path.toStdString();
    EXPECT_EQ(load.reason, reason) << path.toStdString();
  }
}

}  // namespace
}  // namespace features::image_tools
