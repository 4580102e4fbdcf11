/*
 * Drives the image resize page through its public methods and its named child widgets, on real
 * picture files in a temporary folder. One table covers the parsing of the file-size bounds and
 * one test the static scale label and tone; the remaining tests share a fixture that mounts a page
 * and can load a picture into it. Picking, loading and applying finish later than the call that
 * starts them, so the flow tests start an action, wait on the page's state or on a posted message,
 * and compare fields, labels and written files after that.
 */
#include "features/tools/image/presentation/pages/image_resize/image_resize_page.h"

#include "features/tools/image/presentation/pages/image_resize/image_resize_file_size_range.h"
#include "features/tools/image/presentation/widgets/controlled_setting_text_field.h"
#include "features/tools/image/presentation/widgets/image_drop_zone.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/testing/image_fixtures.h"
#include "features/tools/image/testing/image_page_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace features::image_tools {
namespace {

// The bounds are typed in KiB and kept in bytes: "100" becomes 100 × 1024 = 102400. Blanks around
// a number are ignored, and a field of blanks counts as empty, so " " with " 200 " gives a maximum
// of 204800 and no minimum. Equal bounds are a valid range.
TEST(ImageResizeFileSizeRange, ParsesKiBBoundsOrNamesTheFormatError) {
  struct Case {
    const char* minimum;
    const char* maximum;
    std::optional<qint64> min;
    std::optional<qint64> max;
    const char* error;  // empty: valid
  };
  const Case cases[] = {
      {"100", "", 102400, std::nullopt, ""},
      {" ", " 200 ", std::nullopt, 204800, ""},
      {"100", "100", 102400, 102400, ""},
      {"", "", std::nullopt, std::nullopt, "请至少填写一个文件体积边界"},
      {"0", "", std::nullopt, std::nullopt, "最小体积必须是大于 0 的整数"},
      {"abc", "0", std::nullopt, std::nullopt, "最小体积必须是大于 0 的整数"},  // the minimum is tested first
      {"", "-3", std::nullopt, std::nullopt, "最大体积必须是大于 0 的整数"},
      {"500", "200", std::nullopt, std::nullopt, "最小体积不能大于最大体积"},
  };
  for (const auto& c : cases) {
    QString error;
    const auto range = ImageResizeFileSizeRange::fromKiB(QString::fromUtf8(c.minimum), QString::fromUtf8(c.maximum), &error);
    if (*c.error == '\0') {
      // The range is read through the arrow below, so a missing one has to end the test here.
      ASSERT_TRUE(range.has_value()) << c.minimum << "/" << c.maximum;
      EXPECT_EQ(range->minimumBytes, c.min);
      EXPECT_EQ(range->maximumBytes, c.max);
    } else {
      EXPECT_FALSE(range.has_value()) << c.minimum << "/" << c.maximum;
      EXPECT_EQ(error, QString::fromUtf8(c.error));
    }
  }
}

// Only widths go in: 800 of 1600 is 50% and smaller (success), 2400 of 1600 is 150% and larger
// (warning), equal widths are neutral. An original width of 0 has nothing to divide by and reads
// as "100%", neutral.
TEST(ImageResizePage, ScaleLabelAndToneFollowTheWidthOnly) {
  EXPECT_EQ(ImageResizePage::scaleLabel(800, 1600), "50%");
  EXPECT_EQ(ImageResizePage::scaleTone(800, 1600), ImageResizePage::ScaleTone::success);
  EXPECT_EQ(ImageResizePage::scaleLabel(2400, 1600), "150%");
  EXPECT_EQ(ImageResizePage::scaleTone(2400, 1600), ImageResizePage::ScaleTone::warning);
  EXPECT_EQ(ImageResizePage::scaleLabel(1600, 1600), "100%");
  EXPECT_EQ(ImageResizePage::scaleTone(1600, 1600), ImageResizePage::ScaleTone::neutral);
  EXPECT_EQ(ImageResizePage::scaleLabel(800, 0), "100%");
  EXPECT_EQ(ImageResizePage::scaleTone(800, 0), ImageResizePage::ScaleTone::neutral);
}

// googletest makes a new fixture object for each test, so no page state or written file passes
// from one test to the next.
class ImageResizePageFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test works on a folder that
    // could not be made.
    ASSERT_TRUE(dir.isValid());
    // The 4:3 shape of 400 × 300 is what the expected heights rest on, for example 200 wide giving
    // 150 high.
    photo = itt::writeFile(dir.filePath("photo.png"), encodePng(itt::gradientImage(400, 300), 6));
    page = scope.mount(new ImageResizePage);
  }

  // Answers the next file question with the path and waits until the page has selected it. The
  // wait looks at the path alone, so it ends at once if that path is selected already: load a
  // different one, or clear the page first. An undecodable picture is selected too, with its
  // problem set, so the wait ends for it as well.
  void load(const QString& path) {
    scope.nextFiles = QStringList{path};
    page->selectFile();
    ASSERT_TRUE(itt::PageScope::waitFor([&] { return page->state().selectedPath == path; }));
    itt::PageScope::settle();
  }

  // Searches all levels below the page, hidden widgets included; null when no child has both the
  // type and the name.
  template <class T>
  T* find(const char* name) {
    return page->findChild<T*>(QString::fromLatin1(name));
  }

  // Members are destroyed in reverse order, so the scope goes before the folder whose files its
  // page uses.
  QTemporaryDir dir;
  QString photo;
  itt::PageScope scope;
  ImageResizePage* page = nullptr;
};

TEST_F(ImageResizePageFlow, SizeFieldsPercentAndPresetsStayConsistent) {
  // Before any image the percentage works on a 0 × 0 original.
  page->setScalePercent(50);
  // Half of 0 would be 0; the target stops at one pixel on each side.
  EXPECT_EQ(page->state().targetWidth, 1);
  EXPECT_EQ(page->state().targetHeight, 1);
  EXPECT_NE(find<ImageDropZone>("image_resize_drop_zone"), nullptr);

  load(photo);
  EXPECT_EQ(page->state().originalWidth, 400);
  // A size set before the load began does not survive it: the 1 × 1 target gives way to the
  // picture's own 400 × 300.
  EXPECT_EQ(page->state().targetHeight, 300);
  ASSERT_NE(find<QLineEdit>("image_resize_width"), nullptr);
  EXPECT_EQ(find<QLineEdit>("image_resize_width")->text(), "400");
  ASSERT_NE(page->frame()->bottomBar(), nullptr);

  // Unlocked: a typed width leaves the height; zero or nothing changes nothing.
  QTest::keyClicks(find<QLineEdit>("image_resize_width"), "0");  // "4000"
  EXPECT_EQ(page->state().targetWidth, 4000);
  EXPECT_EQ(page->state().targetHeight, 300);
  page->handleWidthChanged("0");
  page->handleWidthChanged("");
  EXPECT_EQ(page->state().targetWidth, 4000);

  // Locking keeps the width and takes the height from the original's ratio, into its field.
  page->toggleAspectRatioLock();
  EXPECT_EQ(page->state().targetWidth, 4000);
  // 4000 × 300 / 400 = 3000; the height of 300 set before the lock is replaced.
  EXPECT_EQ(page->state().targetHeight, 3000);
  auto* width = find<QLineEdit>("image_resize_width");
  // With the old text selected, the first key replaces "4000" instead of adding to it. The page
  // follows each key, and the last one leaves 200 × 300 / 400 = 150.
  width->selectAll();
  QTest::keyClicks(width, "200");
  EXPECT_EQ(page->state().targetHeight, 150);
  EXPECT_EQ(find<QLineEdit>("image_resize_height")->text(), "150");

  // At 4:3 a width of 1920 would ask for 1440; the preset's own 1080 stands although the ratio was
  // locked before.
  page->applySizePreset("fhd");
  EXPECT_EQ(page->state().targetWidth, 1920);
  EXPECT_TRUE(find<QPushButton>("image_resize_preset_fhd")->isChecked());
  EXPECT_FALSE(find<QPushButton>("image_resize_preset_hd")->isChecked());
  EXPECT_EQ(find<QLineEdit>("image_resize_height")->text(), "1080");

  page->setSizeUnit("%");
  itt::PageScope::settle();
  // isVisibleTo asks whether the widget would show if the page did, so the answer does not hang on
  // the window itself being visible.
  EXPECT_FALSE(find<QLineEdit>("image_resize_width")->isVisibleTo(page));  // the slider instead
  EXPECT_TRUE(find<QWidget>("image_resize_percent")->isVisibleTo(page));
  page->setScalePercent(50);
  // The share is taken of the original 400 × 300, not of the 1920 × 1080 target the preset left.
  EXPECT_EQ(page->state().targetWidth, 200);
  EXPECT_EQ(page->state().targetHeight, 150);

  page->clearImage();
  itt::PageScope::settle();
  EXPECT_FALSE(page->state().selectedPath.has_value());
  EXPECT_FALSE(page->frame()->bottomBar()->isVisibleTo(page));
  EXPECT_TRUE(find<ImageDropZone>("image_resize_drop_zone")->isVisibleTo(page));
  EXPECT_EQ(page->state().sizeUnit, "%");  // settings stay
}

TEST_F(ImageResizePageFlow, ApplyChecksTheRangeAsksForAFolderAndWritesBesideTheInput) {
  load(photo);
  page->setScalePercent(50);
  page->setLimitFileSize(true);
  // No bound at all, a zero and a minimum above the maximum: the parser tells them apart, while
  // the page answers all three with one warning.
  for (const auto& [minimum, maximum] : {std::pair{"", ""}, std::pair{"0", ""}, std::pair{"500", "200"}}) {
    page->setFileSizeTexts(minimum, maximum);
    page->applyResize();
    ASSERT_TRUE(scope.last().has_value());
    EXPECT_EQ(scope.last()->severity, core::feedback::AppFeedbackSeverity::warning);
    EXPECT_EQ(scope.last()->message, QString::fromUtf8("请填写有效的文件体积范围，且最小值不能大于最大值"));
  }
  EXPECT_FALSE(page->state().isProcessing);
  page->setLimitFileSize(false);  // the fields no longer count

  // "custom" without a folder asks for one; cancelling ends quietly.
  page->setOutputLocation("custom");
  scope.posted.clear();
  // No folder to hand out stands for a cancelled folder dialog.
  scope.nextFolder.reset();
  page->applyResize();
  EXPECT_EQ(scope.folderTitles.size(), 1);
  EXPECT_TRUE(scope.posted.empty());
  EXPECT_FALSE(page->state().isProcessing);

  page->setOutputLocation("same");
  page->applyResize();
  // A QCoro task runs at once up to its first suspension, so the flag is already up when the call
  // returns. That makes the wait below one for the end of the run, not for a run that has yet to
  // begin.
  EXPECT_TRUE(page->state().isProcessing);
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->state().isProcessing; }));
  ASSERT_TRUE(scope.last().has_value());
  EXPECT_EQ(scope.last()->severity, core::feedback::AppFeedbackSeverity::success);
  // Half of 400 × 300 is 200 × 150. The text is compared up to the file size, which depends on the
  // encoder.
  EXPECT_TRUE(scope.last()->message.startsWith(QString::fromUtf8("输出尺寸 200×150，文件体积 ")));
  EXPECT_EQ(scope.last()->title, QString::fromUtf8("图片调整完成"));
  const QImage written(dir.filePath("photo_resized.png"));
  EXPECT_EQ(written.size(), QSize(200, 150));

  // An empty suffix never writes over the input.
  const QByteArray before = itt::readFile(photo);
  page->setFileSuffix("");
  page->applyResize();
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->state().isProcessing; }));
  EXPECT_EQ(itt::readFile(photo), before);
  // The photo, photo_resized.png and the output of the empty-suffix run, which had to take a name
  // of its own.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}

TEST_F(ImageResizePageFlow, DroppedFolderLoadsItsFirstImageAndUnreadableFilesCannotBeApplied) {
  const QString folder = dir.filePath("shots");
  QDir().mkpath(folder);
  itt::writeFile(folder + "/notes.txt", "x");
  const QString only = itt::writeFile(folder + "/only.jpg", encodeJpeg(itt::gradientImage(64, 48), 80));
  // The missing path is passed over, and so is notes.txt inside the folder, which leaves only.jpg
  // as the first image.
  page->handleDroppedFiles({dir.filePath("missing.png"), folder});
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return page->state().selectedPath == only; }));
  EXPECT_EQ(page->state().selectedName, "only.jpg");
  EXPECT_EQ(page->state().originalWidth, 64);

  // Emptied first, so that the wait below can end on nothing but the message of this drop.
  scope.posted.clear();
  page->handleDroppedFiles({folder + "/notes.txt"});
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !scope.posted.empty(); }));
  EXPECT_EQ(scope.last()->message, QString::fromUtf8("没有找到支持的图片文件"));
  EXPECT_EQ(page->state().selectedPath, only);  // the current image stays

  // No size is made up for a file that is no picture, and nothing can be applied to it.
  const QString fake = itt::writeFile(dir.filePath("fake.png"), "not a picture");
  load(fake);
  EXPECT_EQ(page->state().originalWidth, 0);
  EXPECT_EQ(page->state().problem, ImageResizePage::ImageProblem::unreadable);
  scope.posted.clear();
  page->applyResize();
  EXPECT_FALSE(page->state().isProcessing);
  // Apply returns without a message here.
  EXPECT_TRUE(scope.posted.empty());
}

// The size the page names is the size the run writes: the target box fitted or filled as the mode
// says, and the pill's percentage is that size's width over the original's (not the box's); a file
// that cannot be resized shows none, not the previous picture's.
TEST_F(ImageResizePageFlow, TheOutputSizeShownIsWhatTheRunWritesAndNoneForAnUnreadableFile) {
  using Tone = ImageResizePage::ScaleTone;
  // The box is the 1280 × 720 of the "hd" preset. Fitting the wide picture scales by the smaller
  // of 1280/1500 and 720/1000, 0.72, which gives 1080 × 720 and 72%; filling takes the whole box,
  // and 1280/1500 rounds to 85%. Filling the tall one gives 128% and a warning though its height
  // shrinks, since the scale looks at the width.
  const struct {
    const char* image;
    QSize original;
    const char* mode;
    const char* shown;
    QSize written;
    const char* scale;
    Tone tone;
  } cases[] = {
      {"wide", {1500, 1000}, "fit", "1080 × 720", {1080, 720}, "72%", Tone::success},
      {"wide", {1500, 1000}, "fill", "1280 × 720", {1280, 720}, "85%", Tone::success},
      {"wide", {1500, 1000}, "stretch", "1280 × 720", {1280, 720}, "85%", Tone::success},
      {"tall", {1000, 1500}, "fit", "480 × 720", {480, 720}, "48%", Tone::success},
      {"tall", {1000, 1500}, "fill", "1280 × 720", {1280, 720}, "128%", Tone::warning},
      {"tall", {1000, 1500}, "stretch", "1280 × 720", {1280, 720}, "128%", Tone::warning},
  };
  auto* badge = find<QLabel>("image_resize_output_badge");
  QString loaded;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.image) + " " + c.mode);
    // One load serves the three modes of a picture. The preset comes after it, because a load puts
    // the picture's own size into the target.
    if (loaded != QLatin1String(c.image)) {
      load(itt::writeFile(dir.filePath(QString::fromLatin1(c.image) + ".png"),
                          encodePng(itt::gradientImage(c.original.width(), c.original.height()), 1)));
      page->applySizePreset("hd");
      loaded = QLatin1String(c.image);
    }
    page->setResizeMode(c.mode);
    EXPECT_EQ(badge->text(), QString::fromUtf8("→ ") + QString::fromUtf8(c.shown));
    EXPECT_EQ(find<QLabel>("image_resize_pill_size")->text(), QString::fromUtf8(c.shown));
    auto* scale = find<QLabel>("image_resize_pill_scale");
    EXPECT_EQ(scale->text(), QString::fromLatin1(c.scale));
    // The tone reaches the label as a property holding the enum's number.
    EXPECT_EQ(scale->property("scaleTone").toInt(), static_cast<int>(c.tone));
    // Each mode writes to its own file, so the size read back cannot come from an earlier run.
    page->setFileSuffix(QStringLiteral("_") + c.mode);
    page->applyResize();
    ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->state().isProcessing; }));
    EXPECT_EQ(QImage(dir.filePath(QString::fromLatin1(c.image) + "_" + c.mode + ".png")).size(), c.written);
  }
  // Seen visible first, so that the hidden badge below is a change made by the unreadable file.
  EXPECT_TRUE(badge->isVisibleTo(page));

  load(itt::writeFile(dir.filePath("fake.png"), "not a picture"));
  EXPECT_FALSE(badge->isVisibleTo(page));
  EXPECT_FALSE(find<QWidget>("image_resize_pill")->isVisibleTo(page));
  EXPECT_FALSE(find<QLabel>("image_resize_original_size")->isVisibleTo(page));
  EXPECT_TRUE(find<QLabel>("image_resize_notice")->isVisibleTo(page));
}

// A picture whose load lands after the user set the size keeps the size set: a typed width stays in
// its field and is what the run writes; a percentage chosen meanwhile is a share of the new picture.
TEST_F(ImageResizePageFlow, ASizeSetWhileAPictureLoadsIsTheSizeThatRuns) {
  const QString big = itt::writeFile(dir.filePath("big.png"), encodePng(itt::gradientImage(1200, 900), 1));
  // The typed width joins the default height of 600, as no picture was loaded yet and the ratio is
  // not locked; fitting 1200 × 900 into 640 × 600 then writes 640 × 480. The percentage waits for
  // the new original: half of 1200 × 900 is 600 × 450, both as target and as written size.
  const struct {
    const char* name;
    std::function<void()> set;
    QSize target;
    QSize written;
  } cases[] = {
      {"typed width",
       [&] {
         auto* width = find<QLineEdit>("image_resize_width");
         width->selectAll();
         QTest::keyClicks(width, "640");
       },
       {640, 600}, {640, 480}},
      {"percentage",
       [&] {
         page->setSizeUnit("%");
         page->setScalePercent(50);
       },
       {600, 450}, {600, 450}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the page keeps its settings, so the unit of an earlier case would carry over.
    page->setSizeUnit("px");
    {
      // The toolkit also scales pictures on the held threads: nothing is drawn meanwhile.
      scope.host.hide();
      // While the workers are held the decode cannot finish, which puts the size change between
      // the start of the load and its landing.
      itt::HeldWorkers held;
      scope.nextFiles = QStringList{big};
      page->selectFile();
      // Lets the load get under way before the size is set.
      QApplication::processEvents();
      c.set();
      held.release();
    }
    ASSERT_TRUE(itt::PageScope::waitFor([&] { return page->state().selectedPath == big; }));
    scope.host.show();
    itt::PageScope::settle();
    EXPECT_EQ(QSize(page->state().targetWidth, page->state().targetHeight), c.target);
    EXPECT_EQ(find<QLineEdit>("image_resize_width")->text(), QString::number(c.target.width()));
    EXPECT_EQ(find<QLineEdit>("image_resize_height")->text(), QString::number(c.target.height()));
    // The target width in the name keeps the two outputs apart: big_640.png and big_600.png.
    page->setFileSuffix(QStringLiteral("_") + QString::number(c.target.width()));
    page->applyResize();
    ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->state().isProcessing; }));
    ASSERT_TRUE(scope.last().has_value());
    EXPECT_EQ(scope.last()->title, QString::fromUtf8("图片调整完成"));
    // The message has to name the size written, 640 × 480 in the first case, not the 640 × 600
    // box.
    EXPECT_TRUE(scope.last()->message.startsWith(QString::fromUtf8("输出尺寸 %1×%2")
                                                     .arg(c.written.width())
                                                     .arg(c.written.height())))
        << scope.last()->message.toStdString();
    EXPECT_EQ(QImage(dir.filePath("big_%1.png").arg(c.target.width())).size(), c.written);
    // Both cases pick the same file; without this the next wait for the path would end at once on
    // the old selection.
    page->clearImage();
  }

  // In pixels the run takes the fields as they read: an emptied field is said, not filled in.
  page->setSizeUnit("px");
  load(big);
  find<QLineEdit>("image_resize_width")->clear();
  // Clearing a field from code is not typing, so the page is told of the empty text directly.
  page->handleWidthChanged(QString());
  scope.posted.clear();
  page->applyResize();
  EXPECT_FALSE(page->state().isProcessing);
  ASSERT_TRUE(scope.last().has_value());
  // An empty text leaves the target width at its last good value, so this refusal has to come from
  // the text of the field.
  EXPECT_EQ(scope.last()->message, QString::fromUtf8("请填写大于 0 的宽度和高度"));
}

// A picked pipe (or a file gone since) is refused with its reason, and the picture shown stays.
TEST_F(ImageResizePageFlow, APickThatIsNoFileSaysWhyAndKeepsThePicture) {
  load(photo);
  const QString pipe = dir.filePath("pipe.png");
  // Opening a pipe for reading blocks until something writes to it, so the kind of file must be
  // found out before it is opened. The name ends in .png, so the extension is not what refuses it.
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  const struct {
    QString path;
    QString message;
  } cases[] = {
      {pipe, QString::fromUtf8("不是普通文件（文件夹、管道、设备或套接字），无法读取：") + pipe},
      {dir.filePath("gone.png"), QString::fromUtf8("文件不存在：") + dir.filePath("gone.png")},
  };
  for (const auto& c : cases) {
    scope.posted.clear();
    scope.nextFiles = QStringList{c.path};
    page->selectFile();
    // A refused pick does not change the selected path, so the message is the thing to wait for.
    ASSERT_TRUE(itt::PageScope::waitFor([&] { return !scope.posted.empty(); }));
    EXPECT_EQ(scope.last()->severity, core::feedback::AppFeedbackSeverity::error);
    EXPECT_EQ(scope.last()->message, c.message);
    // Both levels are tested before the next line reads through them.
    ASSERT_TRUE(scope.last()->guidance && scope.last()->guidance->localNextStep);
    EXPECT_EQ(*scope.last()->guidance->localNextStep, core::feedback::LocalNextStep::chooseAnotherFile);
    EXPECT_EQ(page->state().selectedPath, photo);
  }
}

// A name that turns the text after it right to left cannot pull the message's closing bracket
// into itself: it stands set apart (FSI … PDI) in the page's notice and in the warning.
TEST_F(ImageResizePageFlow, AFileNameThatReversesTextCannotReorderTheMessage) {
  // U+202E forces right-to-left order on what follows, and nothing in the name ends it. U+2068
  // opens an isolate around the name, and U+2069 closes it together with any override still open
  // inside.
  const QString name = QStringLiteral("rtl") + QChar(0x202E) + QStringLiteral("gnp.exe.png");
  load(itt::writeFile(dir.filePath(name), "not a picture"));
  const QString expected = QString::fromUtf8("无法读取图片：文件已损坏或不是图片（") + QChar(0x2068) + name + QChar(0x2069) +
                           QString::fromUtf8("）");
  EXPECT_EQ(page->state().problemText, expected);
  EXPECT_EQ(find<QLabel>("image_resize_notice")->text(), expected);
  ASSERT_TRUE(scope.last().has_value());
  EXPECT_EQ(scope.last()->message, expected);
}

// A preset, a typed size, a window that regrids the chips and another image: the same chips.
TEST_F(ImageResizePageFlow, PresetChipsStayWithTheirFocusAndTheScrollWhileTheSizeChanges) {
  load(photo);
  scope.host.resize(900, 480);
  itt::PageScope::settle();
  auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("image_tool_settings_scroll"));
  ASSERT_NE(scroll, nullptr);
  // A scroll bar clamps its value to its range, so without more than 40 to scroll the position
  // checked below could not be held.
  ASSERT_GT(scroll->verticalScrollBar()->maximum(), 40);
  // A QPointer turns null when its widget is deleted, so chips or fields built anew would fail the
  // check after each change.
  QPointer<QPushButton> fhd = find<QPushButton>("image_resize_preset_fhd");
  QPointer<QPushButton> hd = find<QPushButton>("image_resize_preset_hd");
  QPointer<QLineEdit> width = find<QLineEdit>("image_resize_width");
  ASSERT_TRUE(fhd && hd && width);
  fhd->setFocus();
  scroll->verticalScrollBar()->setValue(40);
  // These run one after another on the same page, each on top of what the previous one left.
  const std::function<void()> changes[] = {
      [&] { fhd->click(); },
      [&] { page->handleWidthChanged("640"); },
      [&] { scope.host.resize(700, 480); },
      [&] { load(itt::writeFile(dir.filePath("other.png"), encodePng(itt::gradientImage(1280, 720), 6))); },
  };
  for (const auto& change : changes) {
    change();
    itt::PageScope::settle();
    ASSERT_TRUE(fhd && hd && width);
    EXPECT_TRUE(fhd->hasFocus());
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 40);
  }
  EXPECT_EQ(page->state().originalWidth, 1280);
  // Whatever width the last load leaves as target, the chip has to agree with it.
  EXPECT_EQ(fhd->isChecked(), page->state().targetWidth == 1920);
}

}  // namespace
}  // namespace features::image_tools
