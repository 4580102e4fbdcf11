// The analysis pages: EXIF tag names in the user's language, failures that name their plain cause
// (never a service failure), colour chips kept by their code, the metadata removal's failed and
// skipped inputs that say why, and pages closed while their held work runs that are not touched
// when it ends.

#include "core/async/frame.h"
#include "core/async/wait.h"
#include "core/feedback/app_feedback.h"
#include "core/feedback/reveal_in_folder.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/state/container.h"
#include "features/tools/image/presentation/pages/image_color_analysis/color_analysis_result_panel.h"
#include "features/tools/image/presentation/pages/image_color_analysis_page.h"
#include "features/tools/image/presentation/pages/image_exif_page.h"
#include "features/tools/image/presentation/pages/image_info_page.h"
#include "features/tools/image/presentation/pages/image_metadata_remove/metadata_file_tile.h"
#include "features/tools/image/presentation/pages/image_metadata_remove_page.h"
#include "features/tools/image/presentation/widgets/image_tool_outcome.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/testing/image_fixtures.h"
#include "features/tools/image/testing/image_page_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <deque>

namespace features::image_tools {
namespace {

using core::feedback::AppFeedbackEvent;
using core::feedback::AppFeedbackSeverity;

class AnswersPlatform final : public ImagePagePlatform {
 public:
  // Hands out the queued answers first to last, one for each call. An empty queue gives an empty
  // list, as a cancelled dialog would, and is tested first because front() on an empty deque is
  // undefined.
  QStringList openFiles(QWidget*, const QString&, const QStringList&, bool) override {
    if (files.empty()) return {};
    auto answer = files.front();
    files.pop_front();
    return answer;
  }
  std::optional<QString> pickFolder(QWidget*, const QString&) override { return folder; }
  bool openUrl(const QUrl&) override { return true; }
  std::deque<QStringList> files;
  std::optional<QString> folder;
};

// Member order matters because destruction runs backwards: the subscription goes first, then the
// window with its pages, then the providers, and last the lists that the callbacks write to.
class AnalysisPages : public ::testing::Test {
 public:
  AnalysisPages() {
    // The provider's value is optional; an empty one is no notice and is not recorded.
    notices_ = root.listen(core::feedback::appFeedbackProvider, [this](const std::optional<AppFeedbackEvent>& e) {
      if (e) notices.push_back(*e);
    });
    core::state::attachScope(window, root);
    column = new QVBoxLayout(&window);
    window.resize(1280, 820);
  }

  // The window owns the page, so a test need not delete it. A second mount adds its page below the
  // first, which stays alive and shown.
  template <class Page>
  Page* mount() {
    auto* page = new Page(&window);
    column->addWidget(page);
    window.show();
    itt::PageScope::settle(60);
    return page;
  }
  // The name is relative to the temporary folder and may contain a folder of its own, as
  // in/photo.jpg does.
  QString file(const QString& name, const QByteArray& bytes) { return itt::writeFile(dir.filePath(name), bytes); }

  QTemporaryDir dir;
  std::shared_ptr<AnswersPlatform> platform = std::make_shared<AnswersPlatform>();
  std::vector<AppFeedbackEvent> notices;
  QStringList revealed;
  // The translation override holds no table, so pages fall back to their built-in texts. That is
  // why the tests on this fixture expect Chinese messages whatever the machine's language.
  core::state::ProviderContainer root{
      {imagePagePlatformProvider.overrideWithValue(std::shared_ptr<ImagePagePlatform>(platform)),
       core::feedback::revealInFileManagerProvider.overrideWithValue(
           core::feedback::RevealInFileManager(core::async::bindFrame(
               [](auto* self, QString shown) -> QCoro::Task<bool> {
                 // Records the path instead of opening a file manager. The fixture comes in as a
                 // parameter because a coroutine's frame keeps its parameters, while a lambda's
                 // captures live in the lambda object and can be gone when the coroutine resumes.
                 self->revealed << shown;
                 co_return true;
               },
               this))),
       core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>())}};
  QWidget window;
  QVBoxLayout* column = nullptr;

 private:
  core::state::ProviderSubscription notices_;
};

// A key is a group and a tag name with a space between. Each key is labelled with three language
// tables and once with none.
TEST(ExifTagLabels, KnownTagsByTheirNameInTheLanguageAndOthersReadable) {
  const auto lookupIn = [](const std::optional<core::i18n::I18nService>& table) {
    // The table is captured by value: lookupIn(std::nullopt) binds its parameter to a temporary
    // that is gone by the time the lookup is called.
    return [table](const QString& key, const QString& fallback) { return core::i18n::tr(table, key, fallback); };
  };
  const auto zh = core::async::blockingWait(core::i18n::I18nService::load(core::i18n::LANGUAGE_ZH_CN));
  const auto tw = core::async::blockingWait(core::i18n::I18nService::load(core::i18n::LANGUAGE_ZH_TW));
  const auto en = core::async::blockingWait(core::i18n::I18nService::load(core::i18n::LANGUAGE_EN_US));
  struct Case {
    const char* key;
    const char* zh;
    const char* tw;
    const char* en;
    const char* none;  // without a table
  };
  // The rows cover known tags, a numeric tag, an unknown name and an unknown group. Unknown names
  // are split where a small letter meets a capital, so SomeNewThing reads Some New Thing, while a
  // run of capitals stays whole: GPSLatitudeRef becomes GPSLatitude Ref. The Image and EXIF groups
  // are dropped from the label, and hex digits are raised, 0x00ac to 0x00AC.
  const Case cases[] = {
      {"GPS GPSLatitudeRef", "GPS 纬度参考", "GPS 緯度參考", "GPS latitude reference", "GPS GPSLatitude Ref"},
      {"Image GPSInfo", "GPS 信息位置", "GPS 資訊位置", "GPS data offset", "GPSInfo"},
      {"Image Make", "相机制造商", "相機製造商", "Camera make", "Make"},
      {"EXIF ExposureTime", "曝光时间", "曝光時間", "Exposure time", "Exposure Time"},
      {"Thumbnail JPEGInterchangeFormat", "缩略图 JPEG 数据偏移", "縮圖 JPEG 資料偏移", "Thumbnail JPEG data offset",
       "缩略图 JPEGInterchange Format"},
      {"GPS 0x00ac", "GPS 未知标签 0x00AC", "GPS 未知標籤 0x00AC", "GPS Unknown tag 0x00AC", "GPS 未知标签 0x00AC"},
      {"EXIF SomeNewThing", "Some New Thing", "Some New Thing", "Some New Thing", "Some New Thing"},
      {"MakerNote ShotInfo", "厂商注释 Shot Info", "廠商註記 Shot Info", "Maker note Shot Info", "MakerNote Shot Info"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(exifTagLabel(c.key, lookupIn(zh)), QString::fromUtf8(c.zh)) << c.key;
    EXPECT_EQ(exifTagLabel(c.key, lookupIn(tw)), QString::fromUtf8(c.tw)) << c.key;
    EXPECT_EQ(exifTagLabel(c.key, lookupIn(en)), QString::fromUtf8(c.en)) << c.key;
    EXPECT_EQ(exifTagLabel(c.key, lookupIn(std::nullopt)), QString::fromUtf8(c.none)) << c.key;
  }
}

TEST(ExifValues, CoordinatesInDegreesDatesInTheLocaleAndLocatorsHidden) {
  // The seconds are 4974/100 = 49.74, so the decimals must survive; in the next list 3/1 must come
  // out as 3, with neither decimals nor a leading zero.
  const QList<ExifRational> latitude{{31, 1}, {13, 1}, {4974, 100}};
  const QList<ExifRational> whole{{121, 1}, {28, 1}, {3, 1}};
  // The minutes have a zero denominator, so they have no value and the whole coordinate must fall
  // back to the printed text.
  const QList<ExifRational> broken{{121, 1}, {28, 0}, {3, 1}};
  const QLocale zh(QLocale::Chinese, QLocale::China);
  const QLocale en(QLocale::English, QLocale::UnitedStates);
  const QDateTime taken(QDate(2024, 5, 18), QTime(9, 41, 0));
  const struct {
    const char* name;
    const char* printable;
    QList<ExifRational> rationals;
    QLocale locale;
    // A null string, as opposed to an empty one, marks the rows whose date and time are checked
    // piece by piece below.
    QString shown;
  } cases[] = {
      {"GPS GPSLatitude", "31deg 13' 49.74\"", latitude, zh, QString::fromUtf8("31°13′49.74″")},
      {"GPS GPSLongitude", "121deg 28' 3\"", whole, en, QString::fromUtf8("121°28′3″")},
      {"GPS GPSDestLongitude", "121deg 28' 3\"", whole, en, QString::fromUtf8("121°28′3″")},
      // A part that cannot be read keeps the reader's text rather than a made-up figure.
      {"GPS GPSLongitude", "121deg 28' 3\"", broken, zh, QStringLiteral("121deg 28' 3\"")},
      {"EXIF DateTimeOriginal", "2024:05:18 09:41:00", {}, zh, QString()},
      {"Image DateTime", "2024:05:18 09:41:00", {}, en, QString()},
      {"GPS GPSDateStamp", "2024:05:18", {}, en, en.toString(QDate(2024, 5, 18), QLocale::ShortFormat)},
      // Not a date at all, or not a real one: as printed.
      {"Image DateTime", "0000:00:00 00:00:00", {}, zh, QStringLiteral("0000:00:00 00:00:00")},
      {"Image Make", "Canon", {}, zh, QStringLiteral("Canon")},
      {"EXIF ExposureTime", "1/250 s", {}, en, QStringLiteral("1/250 s")},
  };
  for (const auto& c : cases) {
    const ExifEntry entry{QString::fromLatin1(c.name), {.printable = QString::fromUtf8(c.printable), .rationals = c.rationals}};
    const QString shown = exifValueText(entry, c.locale);
    if (c.shown.isNull()) {
      // A date and time: the locale's date, and the time with its seconds, never the colon form.
      EXPECT_TRUE(shown.startsWith(c.locale.toString(taken.date(), QLocale::ShortFormat))) << c.name << " " << shown.toStdString();
      // Only minutes and seconds are matched, since the hour is written differently from locale to
      // locale, such as 09 or 9 with AM.
      EXPECT_TRUE(shown.contains(QStringLiteral("41:00"))) << shown.toStdString();
      EXPECT_FALSE(shown.contains(QStringLiteral("2024:05"))) << shown.toStdString();
    } else {
      EXPECT_EQ(shown, c.shown) << c.name;
    }
  }
  // These hold positions and lengths within the file and say nothing about the picture. A tag can
  // have a label and still be a locator, as Image GPSInfo does here and in the label test.
  for (const char* locator : {"Image ExifOffset", "Image GPSInfo", "EXIF InteroperabilityOffset", "Thumbnail JPEGInterchangeFormat",
                              "Thumbnail JPEGInterchangeFormatLength", "Image StripOffsets"}) {
    EXPECT_TRUE(exifLocatorTag(QString::fromLatin1(locator))) << locator;
  }
  // The group alone does not decide: Image, EXIF, GPS and Thumbnail each have tags that stay
  // visible.
  for (const char* shown : {"Image Make", "GPS GPSLatitude", "EXIF ExifImageWidth", "Thumbnail Compression"}) {
    EXPECT_FALSE(exifLocatorTag(QString::fromLatin1(shown))) << shown;
  }
}

TEST_F(AnalysisPages, UnreadableInputsGetTheirOwnPlainTextNotAServiceFailure) {
  const QString empty = file("empty.jpg", {});
  auto* exif = mount<ImageExifPage>();
  (void)exif->loadImage(empty);
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !notices.empty(); }));
  EXPECT_EQ(notices.back().severity, AppFeedbackSeverity::error);
  // The message is built from what failed, the plain cause, and the file's name in brackets.
  EXPECT_EQ(notices.back().message, QString::fromUtf8("读取 EXIF 信息失败: 无法读取图片：文件已损坏或不是图片（empty.jpg）"));
  // The page itself says so, never that the file carries no EXIF.
  itt::PageScope::settle();
  EXPECT_TRUE(itt::shownLabel(exif, notices.back().message));
  EXPECT_FALSE(itt::shownLabel(exif, QString::fromUtf8("此图片不包含 EXIF 信息")));

  // Without this the next wait would end at once on the EXIF page's notice.
  notices.clear();
  auto* info = mount<ImageInfoPage>();
  (void)info->loadImage(file("huge.png", itt::pngHeaderOnly(60000, 60000)));
  // The file declares 60000 × 60000, which is 3600 million pixels against a limit of 300 million,
  // and holds only a header. The message must therefore come from the declared size, not from
  // decoding the pixels.
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !notices.empty(); }));
  EXPECT_EQ(notices.back().message,
            QString::fromUtf8("无法读取图片信息: 图片过大（60000×60000），最多支持 300 百万像素（huge.png）"));
  EXPECT_FALSE(notices.back().message.contains("VT-"));
}

// Results are set on the panel by hand, so shares and order are known exactly and the chips before
// and after can be compared as widgets.
TEST_F(AnalysisPages, ColourChipsAreKeptByTheirCodeAndShowTheNewShareInPlace) {
  auto* page = mount<ImageColorAnalysisPage>();
  const QString input = file("c.png", encodePng(itt::gradientImage(32, 24), 6));
  (void)page->loadImage(input);
  // The page's own analysis has to be over first, or its late result would replace the ones set
  // below.
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->isAnalyzing() && !page->colors().isEmpty(); }));
  // A widget reports focus only while its window is active, so the focus check at the end depends
  // on this.
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  itt::PageScope::settle(60);  // the page has shown its own result
  auto* panel = page->resultPanel();
  const ColorInfo red{QColor(224, 0, 0), 0.5};
  const ColorInfo green{QColor(0, 224, 0), 0.3};
  const ColorInfo blue{QColor(0, 0, 224), 0.2};
  panel->setResult(input, {red, green, blue}, std::nullopt, 8);
  const auto first = panel->colorChips();
  ASSERT_EQ(first.size(), 3);
  // QPointers turn null when a chip is deleted. A raw pointer could compare equal to a new chip
  // made at the same address.
  const QPointer<QPushButton> redChip(first[0]);
  const QPointer<QPushButton> greenChip(first[1]);
  const QPointer<QPushButton> blueChip(first[2]);
  greenChip->setFocus(Qt::OtherFocusReason);

  // Green moves from second to first, red from first to second, blue drops out and a grey comes
  // in, so kept, moved, removed and added chips are all covered in one update.
  panel->setResult(input, {{green.color, 0.6}, {red.color, 0.25}, {QColor(224, 224, 224), 0.15}}, std::nullopt, 8);
  itt::PageScope::settle();
  const auto second = panel->colorChips();
  ASSERT_EQ(second.size(), 3);
  // A chip follows its colour and not its position: the old second chip is now the first.
  EXPECT_EQ(second[0], greenChip.data());
  EXPECT_EQ(second[1], redChip.data());
  // The new colour must not take over the chip that blue left behind.
  EXPECT_NE(second[2], blueChip.data());
  // Deletion may be deferred, so a chip that is hidden but still alive is accepted too.
  EXPECT_TRUE(blueChip.isNull() || blueChip->isHidden());
  // 224 is E0 in hex, so (0, 224, 0) reads #00E000, and the share 0.6 reads 60.0%. The object name
  // uses the same code in small letters.
  EXPECT_EQ(greenChip->text(), QStringLiteral("#00E000\n60.0%"));
  EXPECT_EQ(second[2]->objectName(), QStringLiteral("color_analysis_chip_e0e0e0"));
  EXPECT_TRUE(greenChip->hasFocus());

  panel->setResult(input, {}, std::nullopt, 8);
  itt::PageScope::settle();
  EXPECT_TRUE(panel->colorChips().isEmpty());
}

TEST_F(AnalysisPages, MetadataRemovalSaysWhyAFileFailedOrWasSkipped) {
  auto* page = mount<ImageMetadataRemovePage>();
  const QString good = file("in/photo.jpg", encodeJpeg(itt::gradientImage(64, 48), 90));
  const QString fake = file("in/fake.jpg", "not a picture");
  const QString notes = file("notes.txt", "x");
  (void)page->handleDroppedFiles({good, fake, notes});
  // Two of the three files are listed: fake.jpg gets in with its picture extension and fails only
  // in the run, while notes.txt is turned away here and named in the warning.
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return page->files().size() == 2 && !page->isScanning(); }));
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back().severity, AppFeedbackSeverity::warning);
  EXPECT_EQ(notices.back().message, QString::fromUtf8("1 个文件未添加：不支持的格式：notes.txt"));

  notices.clear();
  (void)page->processFiles();
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !notices.empty(); }));
  EXPECT_EQ(page->failed(), 1);
  itt::PageScope::settle();
  const QString reason = QString::fromUtf8("无法读取图片：文件已损坏或不是图片（fake.jpg）");
  // Proves that the failed file's tile was met; without it the loop would pass even if that tile
  // were missing.
  bool shown = false;
  for (auto* tile : page->tiles()) {
    if (tile->path() == fake) {
      EXPECT_EQ(tile->note(), reason);
      // The reason is part of the accessible name as well, so a screen reader gets it along with
      // the tile.
      EXPECT_TRUE(tile->accessibleName().endsWith(reason));
      shown = true;
    } else {
      EXPECT_TRUE(tile->note().isEmpty());
    }
  }
  EXPECT_TRUE(shown);
  auto* progress = page->findChild<BatchProgressPanel*>();
  ASSERT_NE(progress, nullptr);
  EXPECT_TRUE(progress->view().failedItems.contains(QStringLiteral("fake.jpg: ") + reason));
  // The success says where the first file went and opens its folder.
  EXPECT_EQ(notices.back().severity, AppFeedbackSeverity::success);
  ASSERT_TRUE(notices.back().hasAction());
  (*notices.back().onAction)();
  // The cleaned copy sits beside its source with _clean added to the name, photo.jpg giving
  // photo_clean.jpg. Comparing the whole list also shows that the failed file was not revealed.
  EXPECT_EQ(revealed, QStringList{dir.filePath("in/photo_clean.jpg")});
}

// Adding, selecting, removing and a run update the tiles in place: the same widgets, the focus on
// the one the user is on and the grid where it was scrolled.
TEST_F(AnalysisPages, MetadataTilesStayTheSameWidgetsWithTheirFocusAndScroll) {
  auto* page = mount<ImageMetadataRemovePage>();
  QStringList paths;
  for (int i = 0; i < 16; ++i) {
    // Numbers are padded to two digits, p00 to p15. The folder is then dropped as a whole, so the
    // page has to find the 16 files in it.
    paths << file(QString("grid/p%1.jpg").arg(i, 2, 10, QLatin1Char('0')), encodeJpeg(itt::gradientImage(24, 16), 80));
  }
  (void)page->handleDroppedFiles({dir.filePath("grid")});
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return page->files().size() == 16 && !page->isScanning(); }));
  itt::PageScope::settle(100);
  auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("metadata_grid_scroll"));
  ASSERT_NE(scroll, nullptr);
  // The grid must be able to scroll past 60, or setValue would clamp the position and the later
  // comparison would fail for the wrong reason.
  ASSERT_GT(scroll->verticalScrollBar()->maximum(), 60);
  // Searches the page's present tiles on each call, so comparing its answer with a kept pointer
  // shows whether the tile was rebuilt.
  const auto tileOf = [page](const QString& path) -> MetadataFileTile* {
    for (auto* tile : page->tiles()) {
      if (tile->path() == path) return tile;
    }
    return nullptr;
  };
  // The three paths have separate roles: 9 holds the focus, 2 is toggled and 0 is removed.
  QPointer<MetadataFileTile> focused = tileOf(paths[9]);
  QPointer<MetadataFileTile> other = tileOf(paths[2]);
  ASSERT_TRUE(focused && other);
  focused->setFocus();
  scroll->verticalScrollBar()->setValue(60);
  const QString extra = file("extra.jpg", encodeJpeg(itt::gradientImage(24, 16), 80));
  // The changes run in this order on the same page, each starting from the state the last one
  // left.
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"add", [&] { (void)page->addFile(extra); }},
      {"select", [&] { page->toggleSelection(paths[2]); }},
      {"remove another", [&] { page->removeFile(paths[0]); }},
      {"run", [&] { (void)page->processFiles(); }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    change();
    // Only the run sets the page processing; for the other changes this returns at once and the
    // settle after it gives them their time.
    ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->isProcessing(); }));
    itt::PageScope::settle(60);
    // A rebuilt grid would have deleted the old tiles and left these null, so this stops before
    // they are used.
    ASSERT_TRUE(focused && other);
    EXPECT_EQ(tileOf(paths[9]), focused.data());
    EXPECT_EQ(tileOf(paths[2]), other.data());
    EXPECT_TRUE(focused->hasFocus());
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 60);
  }
  // A single toggle left the tile unselected, so files start out selected when they are added.
  EXPECT_FALSE(other->isSelected());
  // 16 files, plus the added one, minus the removed one.
  EXPECT_EQ(page->tiles().size(), 16);
  EXPECT_EQ(focused->status(), MetadataProcessStatus::success);
}

TEST_F(AnalysisPages, AClosedPageIsNotTouchedWhenItsHeldCallEndsInAFailure) {
  // Prepare and ready come as a pair and may both be empty; start is the call that is held while
  // the page is closed.
  struct Case {
    const char* name;
    std::function<QWidget*(AnalysisPages&)> make;
    std::function<void(QWidget*, const QString&)> prepare;
    std::function<bool(QWidget*)> ready;
    std::function<void(QWidget*, const QString&)> start;
  };
  // In the first four cases the load or add itself is held. A run needs a listed file, so the last
  // case adds one while the workers are still free and holds only processFiles.
  const Case cases[] = {
      {"exif", [](AnalysisPages& t) { return t.mount<ImageExifPage>(); }, {}, {},
       [](QWidget* p, const QString& path) { (void)static_cast<ImageExifPage*>(p)->loadImage(path); }},
      {"info", [](AnalysisPages& t) { return t.mount<ImageInfoPage>(); }, {}, {},
       [](QWidget* p, const QString& path) { (void)static_cast<ImageInfoPage*>(p)->loadImage(path); }},
      {"colour", [](AnalysisPages& t) { return t.mount<ImageColorAnalysisPage>(); }, {}, {},
       [](QWidget* p, const QString& path) { (void)static_cast<ImageColorAnalysisPage*>(p)->loadImage(path); }},
      {"metadata add", [](AnalysisPages& t) { return t.mount<ImageMetadataRemovePage>(); }, {}, {},
       [](QWidget* p, const QString& path) { (void)static_cast<ImageMetadataRemovePage*>(p)->addFile(path); }},
      {"metadata run", [](AnalysisPages& t) { return t.mount<ImageMetadataRemovePage>(); },
       [](QWidget* p, const QString& path) { (void)static_cast<ImageMetadataRemovePage*>(p)->addFile(path); },
       [](QWidget* p) { return !static_cast<ImageMetadataRemovePage*>(p)->files().isEmpty(); },
       [](QWidget* p, const QString&) { (void)static_cast<ImageMetadataRemovePage*>(p)->processFiles(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folder, metadata run becoming metadata_run, because the folder is
    // deleted part way through.
    const QString folder = dir.filePath(QString::fromLatin1(c.name).replace(' ', '_'));
    const QString input = itt::writeFile(folder + "/x.jpg", encodeJpeg(itt::gradientImage(64, 48), 90));
    QPointer<QWidget> page = c.make(*this);
    if (c.prepare) {
      c.prepare(page, input);
      ASSERT_TRUE(itt::PageScope::waitFor([&] { return c.ready(page); }));
    }
    itt::PageScope::settle();
    // Drops anything the preparation announced, so whatever is found at the end came from the held
    // call.
    notices.clear();
    window.hide();  // the toolkit's drawing would wait for the held threads
    {
      // The block ends the hold before the window is shown again, since drawing needs the threads
      // it keeps.
      itt::HeldWorkers held;
      // The order makes the case: the call starts while the workers are held, the page is deleted,
      // then its input, and only then is the work let go. It finds no file and ends in a failure
      // with no page left to receive it.
      c.start(page, input);
      delete page;
      QDir(folder).removeRecursively();
      held.release();
      // Gives the failure time to come back to this thread, where a callback into the deleted page
      // would show.
      itt::PageScope::settle(300);
    }
    window.show();
    itt::PageScope::settle(100);
    EXPECT_TRUE(page.isNull());
    // A closed page must not announce its failure either. The streamed message is evaluated only
    // when the check fails, so front() is not reached on an empty list.
    EXPECT_TRUE(notices.empty()) << notices.front().message.toStdString();
  }
}

}  // namespace
}  // namespace features::image_tools
