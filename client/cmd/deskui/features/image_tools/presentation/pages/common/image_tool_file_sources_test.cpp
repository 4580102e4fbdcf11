/*
 * Checks the extension filter, the folder scan, the resolving of dropped paths and the replaceable
 * pickers. The folder tests work on real files in a temporary folder. Expected lists are compared
 * in order, so they pin down sorting and duplicates as well as filtering.
 */
#include "features/image_tools/presentation/pages/common/image_tool_file_sources.h"

#include "core/file/file_error.h"
#include "features/image_tools/testing/image_fixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace features::image_tools {
namespace {

const QStringList kSourceTestExtensions{"jpg", "jpeg", "png", "webp", "bmp"};

TEST(ImageToolFileSources, ExtensionIsTheTextAfterTheLastDotInLowerCase) {
  struct Case {
    QString path;
    bool accepted;
  };
  // A name with nothing before the dot still counts: "/p/.webp" gives "webp".
  const Case cases[] = {
      {"/p/A.JPEG", true}, {"/p/b.Png", true}, {"/p/anim.gif", false}, {"/p/photo", false},
      {"/p.png/photo", false},  // the "extension" is "png/photo"
      {"/p/x.tar.bmp", true},   {"/p/.webp", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hasImageToolExtension(c.path, kSourceTestExtensions), c.accepted) << c.path.toStdString();
  }
  EXPECT_EQ(imageToolFileName("/a/b/c.png"), "c.png");
  EXPECT_EQ(imageToolFileName("c.png"), "c.png");
}

class ImageToolFolder : public ::testing::Test {
 protected:
  // The content is the letter x, not a picture, so these tests hold only while scanning goes by
  // name and does not decode.
  QString put(const QString& relative) { return itt::writeFile(dir.filePath(relative), "x"); }
  QTemporaryDir dir;
};

TEST_F(ImageToolFolder, ScanIsRecursiveFiltersAndSortsByCodeUnits) {
  put("img2.png");
  put("img10.png");
  put("IMG1.PNG");
  put("notes.txt");
  put("sub/a.jpg");
  ASSERT_TRUE(QFile::link(dir.filePath("missing.png"), dir.filePath("broken.png")));  // a broken link
  // Each image is expected once, so the scan must not walk the tree again through this link.
  ASSERT_TRUE(QFile::link(dir.path(), dir.filePath("sub/loop")));  // a link back up the tree
  EXPECT_EQ(scanImageFolderNow(dir.path(), kSourceTestExtensions),
            (QStringList{dir.filePath("IMG1.PNG"), dir.filePath("img10.png"), dir.filePath("img2.png"),
                         dir.filePath("sub/a.jpg")}));
}

TEST_F(ImageToolFolder, AFolderThatCannotBeListedRaises) {
  EXPECT_THROW((void)scanImageFolderNow(dir.filePath("gone"), kSourceTestExtensions), core::file::FileError);
  // An existing file given as the folder must raise too, not yield an empty list.
  const QString file = put("a.png");
  EXPECT_THROW((void)scanImageFolderNow(file, kSourceTestExtensions), core::file::FileError);
}

TEST_F(ImageToolFolder, DroppedPathsExpandFoldersSkipOthersAndOptionallyDropDuplicates) {
  const QString a = put("a.png");
  const QString b = put("f/b.jpeg");
  const QString gif = put("anim.gif");
  // Path a is dropped twice, so the last flag decides between a, b, a and a, b.
  const QStringList dropped{a, dir.filePath("f"), gif, dir.filePath("vanished.png"), a};
  EXPECT_EQ(resolveDroppedImagePathsNow(dropped, kSourceTestExtensions, false), (QStringList{a, b, a}));
  EXPECT_EQ(resolveDroppedImagePathsNow(dropped, kSourceTestExtensions, true), (QStringList{a, b}));
}

TEST(ImageToolPickersTest, AScopedOverrideIsInForceWhileItLives) {
  {
    const ScopedImageToolPickers scoped({.pickFiles = [](const QString& title, const QStringList& extensions) {
      return std::optional<QStringList>(QStringList{title, extensions.join(',')});
    }});
    // The fake picker echoes its arguments to show that both arrive. The unset folder picker stays
    // empty: an override replaces the whole set.
    EXPECT_EQ(imageToolPickers().pickFiles("t", {"png", "jpg"}), (QStringList{"t", "png,jpg"}));
    EXPECT_FALSE(imageToolPickers().pickFolder);
  }
  EXPECT_TRUE(imageToolPickers().pickFolder);  // the native pickers are back
}

}  // namespace
}  // namespace features::image_tools
