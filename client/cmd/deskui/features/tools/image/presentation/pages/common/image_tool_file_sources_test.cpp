/*
 * Exercises path matching, list loading, folder scans, dropped paths and the pickers against real
 * files in temporary folders and offscreen widgets. Four pages' loaders run over one table of
 * files and must give the same answers, which ties them to the shared skip reasons. The scan and
 * drop tests use one-byte files, because those functions look at names and file kinds and not at
 * content. The picker tests swap the process-wide pickers inside a block, so the native ones are
 * back for whatever runs next.
 */
#include "features/tools/image/presentation/pages/common/image_tool_file_sources.h"

#include "core/async/wait.h"
#include "core/file/file_error.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/state/container.h"
#include "features/tools/image/presentation/pages/image_batch_watermark/watermark_actions.h"
#include "features/tools/image/presentation/pages/image_gif/gif_actions.h"
#include "features/tools/image/presentation/pages/image_overlay/overlay_actions.h"
#include "features/tools/image/presentation/pages/image_stitch/stitch_actions.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/testing/image_fixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>

namespace features::image_tools {
namespace {

// Lower case, as hasImageToolExtension requires; "gif" is absent, so .gif files serve as the
// rejected case.
const QStringList kSourceTestExtensions{"jpg", "jpeg", "png", "webp", "bmp"};

TEST(ImageToolFileSources, ExtensionIsTheTextAfterTheLastDotInLowerCase) {
  struct Case {
    QString path;
    bool accepted;
  };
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

// What every list loader answers, reduced to the size it lists or why it leaves the file out.
struct ListedAnswer {
  std::optional<QSize> size;
  ImageToolSkipReason reason;
  QSize claimed;
  bool operator==(const ListedAnswer&) const = default;
};

// Works for any record with width and height members, which lets loaders with different item types
// share one table.
template <class Item>
ListedAnswer listedAnswerOf(const ImageToolItemLoad<Item>& load) {
  if (load.item) {
    // With an item the load's reason means nothing, so a fixed value goes in here and in the
    // expected rows; otherwise the comparison could fail on a field nobody reads.
    return {QSize(load.item->width, load.item->height), ImageToolSkipReason::notImage, {}};
  }
  return {std::nullopt, load.reason, load.claimedSize};
}

TEST(ImageToolListLoaders, ReadOnlyTheHeaderAndNameWhyAFileIsLeftOut) {
  QTemporaryDir dir;
  const QString photo = itt::writeFile(dir.filePath("photo.png"), encodePng(itt::gradientImage(7, 5), 6));
  const QString empty = itt::writeFile(dir.filePath("empty.png"), "");
  // The name passes the extension filter, so the refusal has to come from the content.
  const QString text = itt::writeFile(dir.filePath("text.png"), "words");
  // Decoding this one whole would take 14 GB; its header alone says it is too large.
  const QString huge = itt::writeFile(dir.filePath("huge.png"), itt::pngHeaderOnly(60000, 60000));
  // Cut off inside its header: a picture cut short, not "no picture".
  const QString cut = itt::writeFile(dir.filePath("cut.png"), encodePng(itt::gradientImage(7, 5), 6).left(20));
  const struct {
    QString path;
    ListedAnswer answer;
  } files[] = {
      {photo, {QSize(7, 5), ImageToolSkipReason::notImage, {}}},
      {empty, {std::nullopt, ImageToolSkipReason::empty, {}}},
      {text, {std::nullopt, ImageToolSkipReason::notImage, {}}},
      {dir.filePath("gone.png"), {std::nullopt, ImageToolSkipReason::missing, {}}},
      {huge, {std::nullopt, ImageToolSkipReason::tooLarge, QSize(60000, 60000)}},
      {cut, {std::nullopt, ImageToolSkipReason::incomplete, {}}},
  };
  // Each loader is wrapped to take a path and return a ListedAnswer, which hides its own item type
  // and extra arguments.
  const std::pair<const char*, std::function<ListedAnswer(const QString&)>> loaders[] = {
      {"watermark", [](const QString& p) { return listedAnswerOf(WatermarkActions::loadImageFileNow(p)); }},
      {"gif", [](const QString& p) { return listedAnswerOf(GifActions::loadFrameNow(p, 100)); }},
      {"overlay", [](const QString& p) { return listedAnswerOf(OverlayActions::loadImageNow(p)); }},
      {"stitch", [](const QString& p) { return listedAnswerOf(StitchActions::loadImageItemNow(p)); }},
  };
  for (const auto& [name, load] : loaders) {
    // Four loaders over six files make 24 checks; the message names the loader and the path, since
    // the line alone would not tell them apart.
    for (const auto& file : files) {
      EXPECT_TRUE(load(file.path) == file.answer) << name << " " << file.path.toStdString();
    }
  }
  // The awaited loaders answer the same on the loop.
  EXPECT_EQ(core::async::blockingWait(WatermarkActions::loadImageFile(huge)).reason, ImageToolSkipReason::tooLarge);
}

// Every test gets a new temporary folder, removed with the fixture, so links and files from one
// test can't show up in another's scan.
class ImageToolFolder : public ::testing::Test {
 protected:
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
  ASSERT_TRUE(QFile::link(dir.path(), dir.filePath("sub/loop")));  // a link back up the tree
  // Four of the entries survive. notes.txt fails the extension, broken.png has no target to take a
  // status from, and sub/loop resolves to the root, which is already visited. The order follows
  // from "I" sorting before "i", "1" before "2" in the names that begin with img, and "i" before
  // "s".
  EXPECT_EQ(scanImageFolderNow(dir.path(), kSourceTestExtensions),
            (QStringList{dir.filePath("IMG1.PNG"), dir.filePath("img10.png"), dir.filePath("img2.png"),
                         dir.filePath("sub/a.jpg")}));
}

TEST_F(ImageToolFolder, AFolderThatCannotBeListedRaises) {
  // The two cases fail at different steps: a path that doesn't exist can't be made canonical,
  // while the regular file below gets past that and fails when it is opened as a directory.
  EXPECT_THROW((void)scanImageFolderNow(dir.filePath("gone"), kSourceTestExtensions), core::file::FileError);
  const QString file = put("a.png");
  EXPECT_THROW((void)scanImageFolderNow(file, kSourceTestExtensions), core::file::FileError);
}

// A path of an accepted extension goes on even where no regular file stands (its load names why);
// another extension is skipped.
TEST_F(ImageToolFolder, DroppedPathsExpandFoldersPassOnTheirExtensionsAndOptionallyDropDuplicates) {
  const QString a = put("a.png");
  const QString b = put("f/b.jpeg");
  const QString gif = put("anim.gif");
  const QString vanished = dir.filePath("vanished.png");
  const QStringList dropped{a, dir.filePath("f"), gif, vanished, a};
  // Traced through the five dropped paths: a.png is kept, f expands to f/b.jpeg, anim.gif is
  // skipped, vanished.png passes on its extension though no file stands there, and a.png comes
  // again. With uniqueness on, only that last repeat goes, and the first keeps its place.
  EXPECT_EQ(resolveDroppedImagePathsNow(dropped, kSourceTestExtensions, false), (QStringList{a, b, vanished, a}));
  EXPECT_EQ(resolveDroppedImagePathsNow(dropped, kSourceTestExtensions, true), (QStringList{a, b, vanished}));
}

TEST(ImageToolPickersTest, AScopedOverrideIsInForceWhileItLives) {
  {
    const ScopedImageToolPickers scoped({.pickFiles = [](const QString& title, const QStringList& extensions) {
      return std::optional<QStringList>(QStringList{title, extensions.join(',')});
    }});
    EXPECT_EQ(imageToolPickers().pickFiles("t", {"png", "jpg"}), (QStringList{"t", "png,jpg"}));
    // An override replaces both pickers as a whole: the one it leaves unset is empty and does not
    // fall back to the native dialog.
    EXPECT_FALSE(imageToolPickers().pickFolder);
  }
  EXPECT_TRUE(imageToolPickers().pickFolder);  // the native pickers are back
}

TEST(ImageToolPickersTest, TheFileFilterIsNamedInTheInterfacesLanguage) {
  const std::pair<core::i18n::Language, const char*> languages[] = {
      {core::i18n::LANGUAGE_ZH_CN, "图片"}, {core::i18n::LANGUAGE_ZH_TW, "圖片"}, {core::i18n::LANGUAGE_EN_US, "Images"}};
  for (const auto& [language, label] : languages) {
    // A separate container for each language, with the loaded texts put in place of the provider's
    // value, so the result doesn't depend on the language of the machine.
    core::state::ProviderContainer scope({core::i18n::effectiveI18nProvider.overrideWithValue(
        std::optional<core::i18n::I18nService>(core::async::blockingWait(core::i18n::I18nService::load(language))))});
    QWidget window;
    core::state::attachScope(window, scope);
    // The mixed-case input shows that the filter lists all lower-case patterns first and then all
    // upper-case ones, whatever case was given.
    EXPECT_EQ(imageToolFileFilter(&window, {"jpg", "PNG"}), QString::fromUtf8(label) + " (*.jpg *.png *.JPG *.PNG)");
    // In App the scope sits inside the window: the picker over the window still finds the table.
    QWidget app;
    // The scope widget is a child of app and goes with it. app is declared after the container, so
    // both are gone before the container they refer to.
    auto* inner = new core::state::ProviderScope(scope, {}, &app);
    inner->setContent(new QWidget);
    EXPECT_EQ(imageToolFileFilter(imageToolTextContext(&app), {"png"}), QString::fromUtf8(label) + " (*.png *.PNG)");
  }
  // Without extensions the filter is empty even for a null context.
  EXPECT_TRUE(imageToolFileFilter(nullptr, {}).isEmpty());
}

}  // namespace
}  // namespace features::image_tools
