// What the editing pages share through the page kit: a change and a save never build the frame
// again (the settings panel keeps its place and the focus stays where it was), a success says
// where the file went with an open-folder action, and a page closed while its work is held is
// never touched when that work ends. Plus the resize page's reading of files it cannot take and
// the compress page's run under a cleared list and an output that grew.

#include "features/tools/image/presentation/pages/image_batch_watermark/watermark_page.h"
#include "features/tools/image/presentation/pages/image_compress/image_compress_page.h"
#include "features/tools/image/presentation/pages/image_crop/image_crop_page.h"
#include "features/tools/image/presentation/pages/image_effects/image_effects_page.h"
#include "features/tools/image/presentation/pages/image_gif/image_gif_page.h"
#include "features/tools/image/presentation/pages/image_overlay/image_overlay_page.h"
#include "features/tools/image/presentation/pages/image_resize/image_resize_page.h"
#include "features/tools/image/presentation/pages/image_rotate/image_rotate_page.h"
#include "features/tools/image/presentation/pages/image_stitch/image_stitch_page.h"
#include "features/tools/image/presentation/widgets/image_grid_preview.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"
#include "features/tools/image/presentation/widgets/image_tool_result_card.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/testing/image_fixtures.h"
#include "features/tools/image/testing/image_page_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>


namespace features::image_tools {
namespace {

using core::feedback::AppFeedbackSeverity;

using itt::pngHeaderOnly;

// Runs real pages in a shared window against small files in a temporary folder and reads the
// outcome from page state, widgets and the feedback messages the scope collects. Loads and saves
// finish on a later turn of the event loop, so a test starts the work, waits for a state to change
// and then checks. Where several pages must keep the same rule, a table of small functions hides
// the page classes and one loop drives them. Messages pile up in the scope, so loops clear them
// before the next case relies on the last one.
class EditingPages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    photo = itt::writeFile(dir.filePath("photo.png"), encodePng(itt::gradientImage(320, 240), 6));
    second = itt::writeFile(dir.filePath("second.png"), encodePng(itt::gradientImage(320, 240, true), 6));
    out = dir.filePath("out");
    QDir().mkpath(out);
    // The answer to a page's folder picker: selectOutputDir takes this folder without a dialog.
    scope.nextFolder = out;
  }

  QTemporaryDir dir;
  QString photo;
  QString second;
  QString out;
  // Declared after dir and so destroyed before it: the window and its pages are gone before their
  // files are removed.
  itt::PageScope scope;
};

// ---- the kit keeps the frame, the panel's place and the focus ----

struct KitCase {
  const char* name;
  // Returns a new page without a parent. mount puts it in the scope's window, and the test deletes
  // it at the end of its case.
  std::function<ImageToolPageHost*()> make;
  // Starts the loading and may return before it is done; loaded is then polled until it says so.
  std::function<void(ImageToolPageHost*, const QString&)> load;
  std::function<bool(ImageToolPageHost*)> loaded;
  const char* focused;  // a control low in the settings
  std::function<void(ImageToolPageHost*)> change;  // a chip, switch or folder that shows or hides rows
  std::function<void(ImageToolPageHost*)> save;
  // Must turn true within the save call itself, because it is checked right after save with no
  // events run in between.
  std::function<bool(ImageToolPageHost*)> busy;
  // Pages on the older scheduleRebuild build a new frame: its panel takes the old one's place and
  // the control at the focused one's place takes the focus.
  bool rebuilds = false;
};

// The control of that name, or the slider inside it.
// The page's current frame: one replaced a moment ago stays a child until it is deleted.
QWidget* currentFrameOf(QWidget* page) {
  // A page that is not an ImageToolPageHost, or has no frame yet, is searched as a whole.
  if (auto* host = qobject_cast<ImageToolPageHost*>(page); host != nullptr && host->frame() != nullptr) {
    return host->frame();
  }
  return page;
}

// Finds the widget the focus is put on. A name may belong to a wrapper that does not take the
// focus itself, so a slider inside wins; findChild looks at descendants only, so a slider that
// carries the name itself is returned by the last line. Null when the name is not in the current
// frame.
QWidget* kitFocusTarget(QWidget* page, const char* name) {
  auto* found = currentFrameOf(page)->findChild<QWidget*>(QString::fromLatin1(name));
  if (found == nullptr) {
    return nullptr;
  }
  if (auto* slider = found->findChild<QSlider*>()) {
    return slider;
  }
  return found;
}

// Finds the scroll area of the settings in the current frame. It is looked up afresh at each use
// because a rebuilt frame brings a new one.
QScrollArea* settingsScroll(QWidget* page) {
  if (auto* scroll = currentFrameOf(page)->findChild<QScrollArea*>(QStringLiteral("image_tool_settings_scroll"))) {
    return scroll;
  }
  // The effects page keeps its settings in tabs, where the current tab's widget is itself the
  // scroll area. Switching tabs would therefore change the result, and a page with neither gives
  // null.
  auto* tabs = page->findChild<QTabWidget*>(QStringLiteral("image_effects_tabs"));
  return tabs != nullptr ? qobject_cast<QScrollArea*>(tabs->currentWidget()) : nullptr;
}

// Loads a picture, scrolls the settings down, focuses a control, then makes a change and a save
// and checks after each step that the user's place is kept. Nine pages run through the same body.
// Watermark, stitch and overlay set rebuilds and are held to the place and the focus; the other
// six must also keep the very same frame and widgets.
TEST_F(EditingPages, AChangeAndASaveKeepTheFrameTheSettingsPlaceAndTheFocus) {
  const KitCase cases[] = {
      {"resize", [] { return new ImageResizePage; },
       [](ImageToolPageHost* p, const QString& path) { static_cast<ImageResizePage*>(p)->loadImageFile(path, "photo.png"); },
       [](ImageToolPageHost* p) { return static_cast<ImageResizePage*>(p)->state().selectedPath.has_value(); },
       "image_resize_suffix",
       [](ImageToolPageHost* p) {
         auto* page = static_cast<ImageResizePage*>(p);
         page->setLimitFileSize(true);
         page->setFileSizeTexts("", "4096");
         // The custom location is chosen before the folder is picked, and the picked folder comes
         // from scope.nextFolder, so the save later in this case has a real folder to write to.
         page->setOutputLocation("custom");
         page->selectOutputDir();
       },
       [](ImageToolPageHost* p) { static_cast<ImageResizePage*>(p)->applyResize(); },
       [](ImageToolPageHost* p) { return static_cast<ImageResizePage*>(p)->state().isProcessing; }},
      {"compress", [] { return new ImageCompressPage; },
       [this](ImageToolPageHost* p, const QString& path) {
         // Set just before pickFiles, which takes its answer from here.
         scope.nextFiles = QStringList{path};
         static_cast<ImageCompressPage*>(p)->pickFiles();
       },
       [](ImageToolPageHost* p) { return !static_cast<ImageCompressPage*>(p)->files().isEmpty(); },
       "image_compress_suffix",
       [](ImageToolPageHost* p) {
         auto* page = static_cast<ImageCompressPage*>(p);
         page->setLimitMaxSize(true);
         page->setOutputDirMode("custom");
         page->selectOutputDir();
       },
       [](ImageToolPageHost* p) { static_cast<ImageCompressPage*>(p)->startCompress(); },
       [](ImageToolPageHost* p) { return static_cast<ImageCompressPage*>(p)->isCompressing(); }},
      {"crop", [] { return new ImageCropPage; },
       [](ImageToolPageHost* p, const QString& path) { static_cast<ImageCropPage*>(p)->loadImage(path); },
       [](ImageToolPageHost* p) { return static_cast<ImageCropPage*>(p)->hasPreview(); },
       "image_crop_quality",
       [](ImageToolPageHost* p) {
         auto* page = static_cast<ImageCropPage*>(p);
         page->setAspectRatio("16:9");
         page->setOutputDirMode("custom");
         page->selectOutputDir();
       },
       [](ImageToolPageHost* p) { static_cast<ImageCropPage*>(p)->applyCrop(); },
       [](ImageToolPageHost* p) { return static_cast<ImageCropPage*>(p)->isProcessing(); }},
      {"rotate", [] { return new ImageRotatePage; },
       [](ImageToolPageHost* p, const QString& path) { static_cast<ImageRotatePage*>(p)->loadImage(path); },
       [](ImageToolPageHost* p) { return static_cast<ImageRotatePage*>(p)->hasPreview(); },
       "image_rotate_quality",
       [](ImageToolPageHost* p) {
         auto* page = static_cast<ImageRotatePage*>(p);
         page->rotate(90);
         page->toggleFlipHorizontal();
         page->setOutputDirMode("custom");
         page->selectOutputDir();
       },
       [](ImageToolPageHost* p) { static_cast<ImageRotatePage*>(p)->applyTransform(); },
       [](ImageToolPageHost* p) { return static_cast<ImageRotatePage*>(p)->isProcessing(); }},
      {"effects", [] { return new ImageEffectsPage; },
       [](ImageToolPageHost* p, const QString& path) { static_cast<ImageEffectsPage*>(p)->selectImage("photo.png", path); },
       [](ImageToolPageHost* p) { return static_cast<ImageEffectsPage*>(p)->selectedPath().has_value(); },
       "image_effects_suffix",
       [](ImageToolPageHost* p) {
         auto* page = static_cast<ImageEffectsPage*>(p);
         page->applyPreset("vivid");
         page->change([](EffectsPageSettings& s) { s.filter = "sepia"; }, true);
         page->selectOutputDir();
       },
       [](ImageToolPageHost* p) { static_cast<ImageEffectsPage*>(p)->saveImage(); },
       [](ImageToolPageHost* p) { return static_cast<ImageEffectsPage*>(p)->isProcessing(); }},
      {"watermark", [] { return new ImageBatchWatermarkPage; },
       [](ImageToolPageHost* p, const QString& path) { static_cast<ImageBatchWatermarkPage*>(p)->addFiles({path}); },
       [](ImageToolPageHost* p) { return !static_cast<ImageBatchWatermarkPage*>(p)->list().files().isEmpty(); },
       "image_watermark_suffix",
       [](ImageToolPageHost* p) {
         auto* page = static_cast<ImageBatchWatermarkPage*>(p);
         page->edit([](WatermarkPanelValues& v) { v.text = QStringLiteral("mark"); }, false);
         page->edit([](WatermarkPanelValues& v) { v.shadow = false; }, true);
         page->edit([](WatermarkPanelValues& v) { v.outputDirMode = QStringLiteral("custom"); }, true);
         page->selectOutputDir();
       },
       [](ImageToolPageHost* p) { static_cast<ImageBatchWatermarkPage*>(p)->startBatchWatermark(); },
       [](ImageToolPageHost* p) { return static_cast<ImageBatchWatermarkPage*>(p)->isProcessing(); }, true},
      {"stitch", [] { return new ImageStitchHorizontalPage; },
       [this](ImageToolPageHost* p, const QString& path) {
         // The second picture goes in with the first because loaded waits for a count of exactly
         // two; the GIF and overlay cases do the same.
         static_cast<ImageStitchHorizontalPage*>(p)->addImageFiles({path, second});
       },
       [](ImageToolPageHost* p) { return static_cast<ImageStitchHorizontalPage*>(p)->images().size() == 2; },
       "image_stitch_suffix",
       [](ImageToolPageHost* p) {
         auto* page = static_cast<ImageStitchHorizontalPage*>(p);
         page->setDirection(QStringLiteral("grid"));
         page->setSpacing(4);
         page->selectOutputDir();
       },
       [](ImageToolPageHost* p) { static_cast<ImageStitchHorizontalPage*>(p)->doStitch(); },
       [](ImageToolPageHost* p) { return static_cast<ImageStitchHorizontalPage*>(p)->isProcessing(); }, true},
      {"gif", [] { return new ImageGifPage; },
       [this](ImageToolPageHost* p, const QString& path) { static_cast<ImageGifPage*>(p)->addImageFiles({path, second}); },
       [](ImageToolPageHost* p) { return static_cast<ImageGifPage*>(p)->sequence().frames().size() == 2; },
       "image_gif_filename",
       [](ImageToolPageHost* p) {
         auto* page = static_cast<ImageGifPage*>(p);
         page->setLoop(false);
         page->setResize(true);
         page->selectOutputDir();
       },
       [](ImageToolPageHost* p) { static_cast<ImageGifPage*>(p)->createGif(); },
       [](ImageToolPageHost* p) { return static_cast<ImageGifPage*>(p)->isGenerating(); }},
      {"overlay", [] { return new ImageOverlayPage; },
       [this](ImageToolPageHost* p, const QString& path) { static_cast<ImageOverlayPage*>(p)->addImageFiles({path, second}); },
       [](ImageToolPageHost* p) { return static_cast<ImageOverlayPage*>(p)->layers().images().size() == 2; },
       "image_overlay_suffix",
       [](ImageToolPageHost* p) {
         auto* page = static_cast<ImageOverlayPage*>(p);
         page->setPosition(QStringLiteral("topLeft"));
         page->setSelectedOpacity(50);
         page->selectOutputDir();
       },
       [](ImageToolPageHost* p) { static_cast<ImageOverlayPage*>(p)->doOverlay(); },
       [](ImageToolPageHost* p) { return static_cast<ImageOverlayPage*>(p)->isProcessing(); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The window is wide but only 420 high, so that the settings do not fit and the panel has
    // something to scroll.
    auto* page = scope.mount(c.make(), QSize(1200, 420));
    scope.host.activateWindow();
    // A widget has the focus only while its window is active. Without this wait the focus checks
    // below could fail for reasons that have nothing to do with the page.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&scope.host));
    c.load(page, photo);
    ASSERT_TRUE(itt::PageScope::waitFor([&] { return c.loaded(page); }));
    itt::PageScope::settle(60);
    // Thumbnails and previews still on their way lay the panel out again; the place is taken once
    // the frame and its range have stood still for a while (a loaded machine spreads them out).
    for (int quiet = 0, round = 0; quiet < 3 && round < 50; ++round) {
      // One round of the quiet check: note the frame, the scroll bar and its range, let events
      // run, then compare.
      const QWidget* before = page->frame();
      auto* bar = settingsScroll(page) != nullptr ? settingsScroll(page)->verticalScrollBar() : nullptr;
      const int maximum = bar != nullptr ? bar->maximum() : -1;
      itt::PageScope::settle(100);
      auto* after = settingsScroll(page) != nullptr ? settingsScroll(page)->verticalScrollBar() : nullptr;
      // Three unchanged rounds in a row are needed and a single change starts the count again:
      // quiet, quiet, changed, quiet gives 1, 2, 0, 1. Fifty rounds are the limit. With no scroll
      // area both sides are null and -1, which counts as quiet, and the assertion on scroll below
      // reports it.
      quiet = before == page->frame() && after == bar && (after != nullptr ? after->maximum() : -1) == maximum ? quiet + 1 : 0;
    }
    // A QPointer turns null when the frame is deleted, so a new frame that happens to get the old
    // address cannot pass for the old one.
    const QPointer<ImageToolLayout> frame(page->frame());
    auto* scroll = settingsScroll(page);
    ASSERT_NE(scroll, nullptr);
    QPointer<QWidget> focused = kitFocusTarget(page, c.focused);
    ASSERT_NE(focused, nullptr);
    // Well down the panel, where a row shown or hidden below keeps the place.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() * 3 / 4);
    focused->setFocus(Qt::OtherFocusReason);
    // Read after the focus is set, so any scrolling the focus causes is already part of the place
    // to be kept.
    const int place = scroll->verticalScrollBar()->value();
    // A place of 0 would prove nothing, since a panel that was built again also starts at the top.
    ASSERT_GT(place, 0) << "the panel should scroll at this height";
    ASSERT_TRUE(focused->hasFocus());

    // Checks the place and the focus at one stage, which is named in the failure text. An
    // assertion in here ends the lambda only, and the case goes on to its next stage.
    const auto kept = [&](const char* when) {
      if (c.rebuilds) {
        // A new frame is laid out over turns of the loop (more of them on a loaded machine).
        itt::PageScope::waitFor([&] {
          // Looked up again on every poll, because the frame may be replaced while waiting.
          auto* now = settingsScroll(page);
          return now != nullptr && now->verticalScrollBar()->value() == place;
        });
        // The wait's own result is not used. If it ran out, the comparison here fails and shows
        // the value the panel really had.
        auto* shown = settingsScroll(page);
        ASSERT_NE(shown, nullptr) << when;
        EXPECT_EQ(shown->verticalScrollBar()->value(), place) << when;
        QWidget* now = kitFocusTarget(page, c.focused);
        ASSERT_NE(now, nullptr) << when;
        EXPECT_TRUE(now->hasFocus()) << when;
        return;
      }
      // Pages that do not rebuild are held to identity: the same frame and the same scroll area,
      // not just equal-looking ones.
      EXPECT_EQ(page->frame(), frame.data()) << when;
      EXPECT_EQ(settingsScroll(page), scroll) << when;
      EXPECT_EQ(scroll->verticalScrollBar()->value(), place) << when;
      // Null here means that the focused control was deleted, even if a new one now stands in its
      // place.
      ASSERT_FALSE(focused.isNull()) << when;
      EXPECT_TRUE(focused->hasFocus()) << when;
    };
    c.change(page);
    itt::PageScope::settle(60);
    kept("after a change");
    c.save(page);
    // Checked before any events run, so the page has to mark itself busy in the call that starts
    // the save. This also shows that there was a save to wait for.
    EXPECT_TRUE(c.busy(page));
    kept("while saving");
    ASSERT_TRUE(itt::PageScope::waitFor([&] { return !c.busy(page); }));
    itt::PageScope::settle(60);
    kept("after the save");
    // The save must have reported something, and that must not be an error; a warning is accepted
    // here.
    ASSERT_TRUE(scope.last().has_value());
    EXPECT_NE(scope.last()->severity, AppFeedbackSeverity::error) << scope.last()->message.toStdString();
    delete page;
    // The next case asserts that it has a message of its own, which one left over from this case
    // would satisfy.
    scope.posted.clear();
  }
}

// ---- a list page names every file it leaves out, and why ----

TEST_F(EditingPages, ListPagesSayWhichFilesWereNotAddedAndWhy) {
  // What differs between the list pages: how a page is made, how paths go in, and how many entries
  // ended up in its list.
  struct ListCase {
    const char* name;
    std::function<ImageToolPageHost*()> make;
    std::function<void(ImageToolPageHost*, const QStringList&)> add;
    std::function<qsizetype(ImageToolPageHost*)> listed;
  };
  const ListCase cases[] = {
      {"watermark", [] { return new ImageBatchWatermarkPage; },
       [](ImageToolPageHost* p, const QStringList& paths) { static_cast<ImageBatchWatermarkPage*>(p)->addFiles(paths); },
       [](ImageToolPageHost* p) { return static_cast<ImageBatchWatermarkPage*>(p)->list().files().size(); }},
      {"gif", [] { return new ImageGifPage; },
       [](ImageToolPageHost* p, const QStringList& paths) { static_cast<ImageGifPage*>(p)->addImageFiles(paths); },
       [](ImageToolPageHost* p) { return static_cast<ImageGifPage*>(p)->sequence().frames().size(); }},
      {"overlay", [] { return new ImageOverlayPage; },
       [](ImageToolPageHost* p, const QStringList& paths) { static_cast<ImageOverlayPage*>(p)->addImageFiles(paths); },
       [](ImageToolPageHost* p) { return static_cast<ImageOverlayPage*>(p)->layers().images().size(); }},
      {"stitch", [] { return new ImageStitchHorizontalPage; },
       [](ImageToolPageHost* p, const QStringList& paths) { static_cast<ImageStitchHorizontalPage*>(p)->addImageFiles(paths); },
       [](ImageToolPageHost* p) { return static_cast<ImageStitchHorizontalPage*>(p)->images().size(); }},
  };
  // One file for each reason to refuse: no bytes, bytes that are not a picture, and a picture over
  // the limit. The last one has a header but no pixels; 60000 × 60000 is 3600 million pixels
  // against the 300 million allowed, so it must be refused on its header.
  const QString empty = itt::writeFile(dir.filePath("empty.png"), "");
  const QString text = itt::writeFile(dir.filePath("text.png"), "words");
  const QString huge = itt::writeFile(dir.filePath("huge.png"), pngHeaderOnly(60000, 60000));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* page = scope.mount(c.make());
    // The good photo stands between the bad files, so this also shows that a refused file does not
    // stop the ones after it.
    c.add(page, {empty, photo, text, huge});
    ASSERT_TRUE(itt::PageScope::waitFor([&] { return scope.last().has_value(); }));
    EXPECT_EQ(c.listed(page), 1);
    EXPECT_EQ(scope.last()->severity, AppFeedbackSeverity::warning);
    // The whole text is compared: the count, then name and reason for each refused file in the
    // order they were handed in, with the accepted photo left out.
    EXPECT_EQ(scope.last()->message,
              QString::fromUtf8("3 个文件未添加: empty.png: 文件为空, text.png: 不是可识别的图片, "
                                "huge.png: 图片过大（60000×60000），最多支持 300 百万像素"));
    delete page;
    // The wait above ends at the first message, so an old one would end the next case's wait
    // before its files were read.
    scope.posted.clear();
  }
}

// Saves with the page's default settings, so the size stays 320×240 and the file lands beside its
// input: photo.png gives photo_resized.png.
TEST_F(EditingPages, ASuccessSaysWhereTheFileWentAndOpensItsFolder) {
  auto* page = scope.mount(new ImageResizePage);
  page->loadImageFile(photo, "photo.png");
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return page->state().selectedPath.has_value(); }));
  page->applyResize();
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->state().isProcessing; }));
  const auto posted = scope.last();
  ASSERT_TRUE(posted.has_value());
  const QString written = dir.filePath("photo_resized.png");
  EXPECT_EQ(posted->severity, AppFeedbackSeverity::success);
  EXPECT_TRUE(posted->message.startsWith(QString::fromUtf8("输出尺寸 320×240")));
  // The message shows the path with the platform's separators, while the path handed on by the
  // action below keeps Qt's forward slashes.
  EXPECT_TRUE(posted->message.contains(QString::fromUtf8("已保存到 ") + QDir::toNativeSeparators(written)))
      << posted->message.toStdString();
  EXPECT_EQ(posted->actionLabel, QString::fromUtf8("打开文件夹"));
  // Two things can be missing: the action itself and the function inside it. Both are checked
  // because the next line calls it.
  ASSERT_TRUE(posted->onAction && *posted->onAction);
  (*posted->onAction)();
  // The scope records the path instead of opening a file manager. Comparing the whole list also
  // shows that the action asked exactly once.
  EXPECT_EQ(scope.revealed, QStringList{written});
}

// ---- the resize page and files it cannot take ----

TEST_F(EditingPages, ResizeShowsTheHeadersSizeOrThatTheFileCannotBeReadAndChoosesNothing) {
  struct Case {
    const char* name;
    QByteArray bytes;
    int width;  // 0: no size shown
    const char* size;
    const char* notice;
  };
  // Cutting the PNG to 120 bytes keeps its signature and IHDR chunk, which take the first 33
  // bytes. The size 200x100 can therefore still be read, although the picture data breaks off. The
  // empty file has no size at all and the huge one has a header only.
  const Case cases[] = {
      {"empty.jpg", {}, 0, "", "无法读取图片：文件已损坏或不是图片（empty.jpg）"},
      {"cut.png", encodePng(itt::gradientImage(200, 100), 6).left(120), 200, "原始尺寸: 200x100",
       "图片数据不完整：文件被截断或没有完整保存（cut.png）"},
      {"huge.png", pngHeaderOnly(60000, 60000), 60000, "原始尺寸: 60000x60000",
       "图片过大（60000×60000），最多支持 300 百万像素（huge.png）"},
  };
  // One page takes all the files in turn, so each load must also replace the size, the notice and
  // the button state left by the one before.
  auto* page = scope.mount(new ImageResizePage);
  page->applySizePreset("fhd");  // the user's own choice stays theirs
  // Typing a width after the preset makes the size the user's own. That is why the loop expects
  // 640 and an unchecked preset button after every file.
  page->handleWidthChanged("640");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = itt::writeFile(dir.filePath(c.name), c.bytes);
    // Cleared before the load, so the message checked below is the one for this file.
    scope.posted.clear();
    page->loadImageFile(path, c.name);
    // Compares the path and not just whether there is one: the selection left by the previous file
    // would end the wait at once.
    ASSERT_TRUE(itt::PageScope::waitFor([&] { return page->state().selectedPath == path; }));
    itt::PageScope::settle();
    EXPECT_EQ(page->state().originalWidth, c.width);
    EXPECT_EQ(page->state().targetWidth, 640);  // nothing taken from the file
    EXPECT_FALSE(page->findChild<QPushButton*>("image_resize_preset_fhd")->isChecked());
    auto* size = page->findChild<QLabel*>("image_resize_original_size");
    // The size label is hidden when the header gave no size, and its text is only compared when it
    // shows.
    EXPECT_EQ(size->isVisible(), c.width > 0);
    if (c.width > 0) {
      EXPECT_EQ(size->text(), QString::fromUtf8(c.size));
    }
    EXPECT_EQ(page->findChild<QLabel*>("image_resize_notice")->text(), QString::fromUtf8(c.notice));
    ASSERT_TRUE(scope.last().has_value());
    EXPECT_EQ(scope.last()->severity, AppFeedbackSeverity::warning);
    EXPECT_EQ(scope.last()->message, QString::fromUtf8(c.notice));
    // The file stays selected so that the page can explain it, but it cannot be processed.
    EXPECT_FALSE(page->frame()->bottomBar()->primaryButton()->isEnabled());
  }

  // A big photo shows its own size from its header and is taken as it is.
  QByteArray big = encodeJpeg(itt::gradientImage(16, 16), 90);
  // FF C0 marks a baseline JPEG's frame header. After the marker come two bytes of length and one
  // of precision, then the height at offset 5 and the width at offset 7, high byte first.
  const qsizetype frame = big.indexOf("\xff\xc0");
  ASSERT_GT(frame, 0);
  // 16000 is 0x3E80, so the bytes written are 3E and 80, for the height and again for the width.
  // The picture data is still that of 16 × 16, so a size of 16000 can only have come from the
  // header. At 256 million pixels it stays under the limit of 300 million.
  big[frame + 5] = char(16000 >> 8);
  big[frame + 6] = char(16000 & 0xff);
  big[frame + 7] = char(16000 >> 8);
  big[frame + 8] = char(16000 & 0xff);
  const QString photo16k = itt::writeFile(dir.filePath("big.jpg"), big);
  page->loadImageFile(photo16k, "big.jpg");
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return page->state().selectedPath == photo16k; }));
  EXPECT_EQ(page->state().originalWidth, 16000);
  EXPECT_EQ(page->state().originalHeight, 16000);
  EXPECT_EQ(page->findChild<QLabel*>("image_resize_original_size")->text(), QString::fromUtf8("原始尺寸: 16000x16000"));
  EXPECT_FALSE(page->findChild<QPushButton*>("image_resize_preset_fhd")->isChecked());

  // An animation says before writing that its output keeps one frame.
  const QString gif =
      itt::writeFile(dir.filePath("moving.gif"), itt::animatedGifOf(encodeGif(itt::gradientImage(40, 40)), 3));
  page->loadImageFile(gif, "moving.gif");
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return page->state().selectedPath == gif; }));
  EXPECT_EQ(page->state().originalWidth, 40);
  EXPECT_TRUE(page->state().animated);
  EXPECT_EQ(page->findChild<QLabel*>("image_resize_notice")->text(),
            QString::fromUtf8("这是动画图片：输出只保留第一帧"));
  // For an animation the notice is information and not a refusal, so the button stays enabled,
  // unlike for the unreadable files above.
  EXPECT_TRUE(page->frame()->bottomBar()->primaryButton()->isEnabled());
}

// ---- the compress page's run ----

TEST_F(EditingPages, ClearingTheListDuringARunNeitherCancelsItNorDropsFilesAddedAgain) {
  // Two sets of three files with different names, so a result from the first set cannot be
  // mistaken for one from the second.
  QStringList first;
  QStringList again;
  for (int i = 0; i < 3; ++i) {
    first << itt::writeFile(dir.filePath(QString("a%1.jpg").arg(i)), encodeJpeg(itt::gradientImage(120, 90), 95));
    again << itt::writeFile(dir.filePath(QString("b%1.jpg").arg(i)), encodeJpeg(itt::gradientImage(120, 90), 95));
  }
  auto* page = scope.mount(new ImageCompressPage);
  scope.nextFiles = first;
  page->pickFiles();
  page->startCompress();
  // No events have run since the start, so the list is cleared while the first file is still in
  // flight.
  ASSERT_TRUE(page->isCompressing());
  // Before the file in flight comes back: the list emptied, then new files added.
  page->clearFiles();
  scope.nextFiles = again;
  page->pickFiles();
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->isCompressing(); }));
  // The list holds just the files added again; the cleared file that finishes late must not bring
  // its entry back.
  ASSERT_EQ(page->files().size(), 3);
  for (const auto& file : page->files()) {
    EXPECT_EQ(file.status, CompressStatus::completed) << file.name.toStdString();
  }
  ASSERT_TRUE(scope.last().has_value());
  EXPECT_EQ(scope.last()->severity, AppFeedbackSeverity::success);
  // Four, not three or six: the file in flight when the list was cleared still counts, the two
  // waiting behind it were dropped, and the three added later joined the same run.
  EXPECT_TRUE(scope.last()->message.startsWith(QString::fromUtf8("压缩完成！共 4 个文件"))) << scope.last()->message.toStdString();
}

TEST_F(EditingPages, AnOutputLargerThanItsInputSaysSoAndIsNoSaving) {
  // JPEG data under a .png name. Noise hardly compresses without loss, so writing this picture as
  // a PNG makes it much larger than its JPEG at quality 60.
  const QString disguised = itt::writeFile(dir.filePath("photo.png"), encodeJpeg(itt::noiseImage(200, 150), 60));
  auto* page = scope.mount(new ImageCompressPage);
  scope.nextFiles = QStringList{disguised};
  page->pickFiles();
  page->startCompress();
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->isCompressing(); }));
  ASSERT_TRUE(scope.last().has_value());
  EXPECT_TRUE(scope.last()->message.contains(QString::fromUtf8("1 个文件处理后比原文件更大，未计入节省")))
      << scope.last()->message.toStdString();
  // The result card is looked up after another round of events, since the end of the run and the
  // rebuilt widgets need not come in the same turn.
  itt::PageScope::settle();
  auto* card = page->findChild<ProcessResultCard*>();
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(card->grew());
  EXPECT_TRUE(card->savingText().startsWith('+')) << card->savingText().toStdString();
  // Visibility is asked relative to the card, so it does not matter whether the card itself is on
  // screen.
  EXPECT_TRUE(card->grownNote()->isVisibleTo(card));
  const auto tiles = page->findChild<QWidget*>("image_compress_result_grid")->findChildren<ImageGridPreview*>();
  // Asserted before first() is used, which needs a list that is not empty.
  ASSERT_EQ(tiles.size(), 1);
  EXPECT_GT(*tiles.first()->state().resultSize, tiles.first()->state().size);
}

// ---- a closed page is not touched when its held work ends ----

TEST_F(EditingPages, AClosedPageIsNotTouchedWhenItsHeldCallEndsInAFailure) {
  // Splits a page's work in two: prepare runs freely until ready, and start runs while the workers
  // are held. Load cases have nothing to prepare, so prepare and ready may be empty.
  struct Case {
    const char* name;
    std::function<ImageToolPageHost*()> make;
    std::function<void(ImageToolPageHost*, const QString&)> prepare;  // before the hold
    std::function<bool(ImageToolPageHost*)> ready;
    std::function<void(ImageToolPageHost*, const QString&)> start;  // under the hold
  };
  const Case cases[] = {
      {"resize load", [] { return new ImageResizePage; }, {}, {},
       [](ImageToolPageHost* p, const QString& path) { static_cast<ImageResizePage*>(p)->loadImageFile(path, "x.png"); }},
      {"resize apply", [] { return new ImageResizePage; },
       [](ImageToolPageHost* p, const QString& path) { static_cast<ImageResizePage*>(p)->loadImageFile(path, "x.png"); },
       [](ImageToolPageHost* p) { return static_cast<ImageResizePage*>(p)->state().selectedPath.has_value(); },
       [](ImageToolPageHost* p, const QString&) { static_cast<ImageResizePage*>(p)->applyResize(); }},
      {"compress run", [] { return new ImageCompressPage; },
       [this](ImageToolPageHost* p, const QString& path) {
         scope.nextFiles = QStringList{path};
         static_cast<ImageCompressPage*>(p)->pickFiles();
       },
       {}, [](ImageToolPageHost* p, const QString&) { static_cast<ImageCompressPage*>(p)->startCompress(); }},
      {"crop load", [] { return new ImageCropPage; }, {}, {},
       [](ImageToolPageHost* p, const QString& path) { static_cast<ImageCropPage*>(p)->loadImage(path); }},
      {"crop save", [] { return new ImageCropPage; },
       [](ImageToolPageHost* p, const QString& path) { static_cast<ImageCropPage*>(p)->loadImage(path); },
       [](ImageToolPageHost* p) { return static_cast<ImageCropPage*>(p)->hasPreview(); },
       [](ImageToolPageHost* p, const QString&) { static_cast<ImageCropPage*>(p)->applyCrop(); }},
      {"rotate load", [] { return new ImageRotatePage; }, {}, {},
       [](ImageToolPageHost* p, const QString& path) { static_cast<ImageRotatePage*>(p)->loadImage(path); }},
      {"rotate save", [] { return new ImageRotatePage; },
       [](ImageToolPageHost* p, const QString& path) {
         static_cast<ImageRotatePage*>(p)->loadImage(path);
       },
       [](ImageToolPageHost* p) { return static_cast<ImageRotatePage*>(p)->hasPreview(); },
       [](ImageToolPageHost* p, const QString&) {
         auto* page = static_cast<ImageRotatePage*>(p);
         page->rotate(90);
         page->applyTransform();
       }},
      {"effects drop", [] { return new ImageEffectsPage; }, {}, {},
       [](ImageToolPageHost* p, const QString& path) {
         // Drops the folder that holds the file and not the file itself, so the page has to look
         // for pictures in it, and that search is the work being held.
         static_cast<ImageEffectsPage*>(p)->handleDroppedFiles({QFileInfo(path).absolutePath()});
       }},
      {"effects save", [] { return new ImageEffectsPage; },
       [](ImageToolPageHost* p, const QString& path) { static_cast<ImageEffectsPage*>(p)->selectImage("x.png", path); },
       {},
       [](ImageToolPageHost* p, const QString&) {
         auto* page = static_cast<ImageEffectsPage*>(p);
         // The output folder lies outside the folder removed below, so the missing input is what
         // makes the save fail.
         page->selectOutputDir();
         page->saveImage();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a folder of its own, "resize load" becoming resize_load, so removing it
    // cannot take away another case's input.
    const QString folder = dir.filePath(QString::fromLatin1(c.name).replace(' ', '_'));
    QDir().mkpath(folder);
    const QString input = itt::writeFile(folder + "/x.png", encodePng(itt::gradientImage(64, 48), 6));
    // The QPointer turns null when the page is deleted, which the check after the hold relies on.
    QPointer<ImageToolPageHost> page = scope.mount(c.make());
    if (c.prepare) {
      c.prepare(page, input);
      if (c.ready) {
        ASSERT_TRUE(itt::PageScope::waitFor([&] { return c.ready(page); }));
      }
      // Lets what the loading still has on its way arrive now, so that later messages can only
      // come from the held work.
      itt::PageScope::settle();
    }
    scope.posted.clear();
    scope.host.hide();  // the toolkit's drawing would wait for the held threads
    {
      // The order in this block matters: the work starts while the workers are held, the page is
      // deleted before the work can run, the input is removed so that it must fail, and only then
      // are the workers let go. Releasing earlier could let the work finish while the page still
      // exists.
      itt::HeldWorkers held;
      c.start(page, input);
      delete page;
      // The work finds no input any more: it fails, and its failure must reach nothing.
      QDir(folder).removeRecursively();
      held.release();
      // Gives the failed work time to report back to the main thread. Without this the check for
      // no messages would pass before a stray one could arrive.
      itt::PageScope::settle(300);
    }
    // The next case prepares its page in this same window, so it has to be visible again.
    scope.host.show();
    itt::PageScope::settle(100);
    EXPECT_TRUE(page.isNull());
    // The text after the check is only evaluated when it fails, and then there is a first message
    // to print.
    EXPECT_TRUE(scope.posted.empty()) << scope.posted.front().message.toStdString();
  }
}

}  // namespace
}  // namespace features::image_tools
