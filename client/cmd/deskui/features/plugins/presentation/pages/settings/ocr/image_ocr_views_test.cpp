// The image OCR pages without the wire: the formats, the batch state, collecting files, the
// options panel, the debug page's controls, the config cards' working copies, the instance tab's
// badge and cards, and the result display.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QPointer>
#include <QApplication>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <map>

#include "core/async/frame.h"
#include "core/feedback/app_feedback.h"
#include "core/file/local_failure.h"
#include "core/file/picture_source.h"
#include "core/state/consumer.h"
#include "core/theme/theme_context.h"
#include "features/plugins/data/image_ocr/ocr_recognition_mapping.h"
#include "features/plugins/presentation/pages/settings/ocr/config_tab/engine_config_card.h"
#include "features/plugins/presentation/pages/settings/ocr/config_tab/providers/config_providers.h"
#include "features/plugins/presentation/pages/settings/ocr/config_tab/queue_config_card.h"
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/debug_options_panel.h"
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/providers/debug_providers.h"
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/providers/recognition_service.h"
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/unified_recognition_page.h"
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/widgets/image_grid_view.h"
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/widgets/ocr_drop_zone.h"
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/widgets/ocr_result_display.h"
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/widgets/ocr_result_texts.h"
#include "features/plugins/presentation/pages/settings/ocr/instance_tab/instance_cards.h"
#include "features/plugins/presentation/pages/settings/ocr/instance_tab/instance_formats.h"
#include "features/plugins/presentation/pages/settings/ocr/instance_tab/instance_tab.h"
#include "features/plugins/presentation/pages/settings/ocr/instance_tab/providers/instance_providers.h"
#include "features/plugins/presentation/pages/settings/ocr/utils/image_utils.h"
#include "features/plugins/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugins/testing/plugin_settings_test_scope.h"
#include "features/plugins/testing/plugin_test_scope.h"
#include "testing/cut_pictures.h"
#include "testing/streamed_png.h"
#include "testing/typed_file_pick.h"

namespace features::plugin_manager {
namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;
namespace rec = ocr_debug;

// Pins the formats at the values where the unit or the tone changes, since an off-by-one there
// shows only at the edge.
TEST(ImageOcrFormats, SizesTimesNumbersRatesAndDurations) {
  // Sizes step by 1024 and keep one decimal from KB upwards: 1536 / 1024 = 1.5 KB, while 1023 is
  // still given in bytes.
  const std::pair<std::int64_t, const char*> sizes[] = {
      {1023, "1023 B"}, {1024, "1.0 KB"}, {1048576, "1.0 MB"}, {1073741824, "1.0 GB"}, {1536, "1.5 KB"}};
  for (const auto& [bytes, text] : sizes) {
    EXPECT_EQ(ImageUtils::formatFileSize(bytes), QLatin1String(text)) << bytes;
  }
  // The unit is chosen from the raw milliseconds, before rounding. So 59999 stays in seconds and
  // rounds to "60.00s", and only 60000 becomes "1.00min".
  const std::pair<std::int64_t, const char*> times[] = {
      {999, "999ms"}, {1000, "1.00s"}, {59999, "60.00s"}, {60000, "1.00min"}};
  for (const auto& [ms, text] : times) {
    EXPECT_EQ(ImageUtils::formatProcessingTime(ms), QLatin1String(text)) << ms;
  }
  // These step by 1000, unlike file sizes. The unit is again chosen before rounding, so 999999
  // reads "1000.0K" and not "1.0M".
  const std::pair<std::int64_t, const char*> numbers[] = {
      {999, "999"}, {1000, "1.0K"}, {999999, "1000.0K"}, {1000000, "1.0M"}};
  for (const auto& [n, text] : numbers) {
    EXPECT_EQ(instanceFormatNumber(n), QLatin1String(text)) << n;
  }
  // The arguments are successes and failures. With neither there is no total to divide by, and the
  // answer is a plain "0%" without a decimal; 1 and 1 give 1 / 2 = 50.0%.
  EXPECT_EQ(instanceSuccessRate(0, 0), QStringLiteral("0%"));
  EXPECT_EQ(instanceSuccessRate(1, 1), QStringLiteral("50.0%"));
  EXPECT_EQ(instanceSuccessRate(1, 0), QStringLiteral("100.0%"));
  // Shows at most two units and cuts the rest off without rounding: 3599 seconds is 59m, and 90061
  // = 86400 + 3600 + 60 + 1 is "1d 1h". Below a minute the seconds are shown, zero included.
  const std::pair<std::int64_t, const char*> durations[] = {{59, "59s"},      {60, "1m"},         {3599, "59m"},
                                                            {3600, "1h 0m"},  {86399, "23h 59m"}, {86400, "1d 0h"},
                                                            {90061, "1d 1h"}, {0, "0s"}};
  for (const auto& [s, text] : durations) {
    EXPECT_EQ(instanceFormatDuration(s), QLatin1String(text)) << s;
  }
  // From 520 pixels four tiles share a row with three gaps of 8, giving (520 - 24) / 4 = 124. One
  // pixel less gives two tiles and one gap, (519 - 8) / 2 = 255 in whole numbers. At 200 the same
  // sum gives 96, which is raised to the minimum of 120.
  EXPECT_EQ(queueTileWidth(519), (519 - 8) / 2);
  EXPECT_EQ(queueTileWidth(520), (520 - 24) / 4);
  EXPECT_EQ(queueTileWidth(200), 120);
  // The edges of the tones: 5 to 7 is a warning, 8 is a success, and 4 is still neutral.
  EXPECT_EQ(ratingTone(4), RatingTone::neutral);
  EXPECT_EQ(ratingTone(5), RatingTone::warning);
  EXPECT_EQ(ratingTone(7), RatingTone::warning);
  EXPECT_EQ(ratingTone(8), RatingTone::success);
  // Takes a fraction, not a percentage, and keeps the decimal even for a whole number.
  EXPECT_EQ(ImageUtils::formatPercent(0.953), QStringLiteral("95.3%"));
  EXPECT_EQ(ImageUtils::formatPercent(1), QStringLiteral("100.0%"));
}

// Checks the colour steps of a confidence value and the mapping from stored numbers to engines.
TEST(ImageOcrFormats, ConfidenceColoursAndEngineChoices) {
  QWidget w;
  const auto& v = ThemeContextX::statusVisual(&w);
  EXPECT_EQ(ImageUtils::getConfidenceColor(&w, 0.9), toQColor(v.success));
  EXPECT_EQ(ImageUtils::getConfidenceColor(&w, 0.7), toQColor(v.warning));
  // 0.7 itself still counts as a warning, and anything just below it is an error.
  EXPECT_EQ(ImageUtils::getConfidenceColor(&w, 0.6999), toQColor(v.error));
  // NaN compares false with every threshold, so it must end in the error colour and not pass as a
  // good value.
  EXPECT_EQ(ImageUtils::getConfidenceColor(&w, std::nan("")), toQColor(v.error));
  // Numbers without an engine of their own fall back to automatic choice, a negative one included;
  // 10 and 11 below are the ones that name an engine.
  for (const int value : {0, 2, 9, 12, -1}) {
    EXPECT_EQ(rec::engineFromValue(value), rec::OcrEngineType::auto_) << value;
  }
  EXPECT_EQ(rec::engineFromValue(10), rec::OcrEngineType::paddleServer);
  EXPECT_EQ(rec::engineFromValue(11), rec::OcrEngineType::paddleMobile);
  const rec::OcrOptions options;
  // A copy without changes must equal its source, so copyWith may not reset a field that was not
  // given.
  EXPECT_EQ(options.copyWith({}), options);
}

// With a limit of 1000 the two pictures of 400 share a batch, 900 leaves no room for another 400,
// so those two go alone, and 2000 cannot fit any batch and is refused instead of being sent. That
// makes batches of 2, 1 and 1.
TEST(ImageOcrBatchPlan, ImagesGoInBatchesThatFitAndATooLargeOneIsRefused) {
  std::vector<ImageItemPtr> items;
  for (const int size : {400, 400, 900, 400, 2000}) {
    auto item = std::make_shared<ImageItem>();
    item->id = QStringLiteral("id%1").arg(items.size());
    item->name = QStringLiteral("n%1.png").arg(items.size());
    item->size = size;
    items.push_back(item);
  }
  // The fields that each batch repeats; they take room in the message too, so the plan is given
  // them along with the items.
  OcrBatchSubmission base;
  base.batchId = QStringLiteral("batch_1");
  const auto plan = planOcrBatches(items, base, 1000);
  ASSERT_EQ(plan.refused.size(), 1U);
  EXPECT_EQ(plan.refused[0], items[4]);
  ASSERT_EQ(plan.batches.size(), 3U);
  EXPECT_EQ(plan.batches[0].size(), 2U);
  EXPECT_EQ(plan.batches[1].size(), 1U);
  EXPECT_EQ(plan.batches[2].size(), 1U);
  // The planned size is the encoded size.
  for (const auto& batch : plan.batches) {
    // Builds the real message for each batch, with filler bytes of the planned size, and measures
    // it. Ids, names and field headers count as well, so summing the picture sizes alone could
    // pass the limit on the wire.
    auto request = base;
    for (const auto& item : batch) {
      request.images << OcrBatchImage{item->id, QByteArray(static_cast<qsizetype>(item->size), 'x'), item->name};
    }
    EXPECT_LE(ocr_recognition_wire::submission(request).ByteSizeLong(), 1000U);
  }
}

// Gives each test a fresh scope and a host widget attached to its container, so widgets created
// under the host find the test's providers. The scope is a base class and the host a member, so
// the host is destroyed first.
class ImageOcrViews : public ::testing::Test, protected testing::PluginSettingsTestScope {
 protected:
  ImageOcrViews() { core::state::attachScope(host, container); }
  BatchRecognitionNotifier& batch() { return container.read(batchRecognitionProvider.notifier()); }
  // Makes an item without a file behind it, enough for the list and grid. The path serves as the
  // id too, so equal paths give equal ids.
  static ImageItemPtr item(const QString& path) {
    auto i = std::make_shared<ImageItem>();
    i->id = path;
    i->name = QFileInfo(path).fileName();
    i->path = path;
    i->size = 1;
    return i;
  }
  QWidget host;
};

// Follows the list through adding, removing, starting and clearing, with the selection kept on the
// right image.
TEST_F(ImageOcrViews, TheBatchStateKeepsPathsOnceAndFollowsRemovals) {
  batch().addImages({item("/a"), item("/b"), item("/c")});
  batch().addImages({item("/a")});
  EXPECT_EQ(container.read(batchRecognitionProvider).images.size(), 3U);
  batch().addImages({item("/d"), item("/d")});
  // A path already in the list is skipped, so the second "/a" leaves the count at 3. Both "/d"
  // items come in one call and are compared with the list as it was, so both are added: 3 + 2 = 5.
  EXPECT_EQ(container.read(batchRecognitionProvider).images.size(), 5U);
  batch().selectImage(2);
  batch().removeImage(0);
  // Removing an image before the selected one moves the index down with it, from 2 to 1, so the
  // same image stays selected.
  EXPECT_EQ(container.read(batchRecognitionProvider).selectedIndex, 1);
  batch().removeImage(1);
  // Removing the selected image clears the selection and does not pass it to a neighbour.
  EXPECT_EQ(container.read(batchRecognitionProvider).selectedIndex, -1);
  // Items are shared pointers, so this one is the object in the state and shows what
  // startProcessing changes on it.
  const auto first = container.read(batchRecognitionProvider).images[0];
  first->status = ImageItemStatus::error;
  first->errorMessage = QStringLiteral("x");
  first->processingTimeMs = 5;
  batch().startProcessing();
  EXPECT_EQ(first->status, ImageItemStatus::pending);
  EXPECT_FALSE(first->errorMessage.has_value());
  // A new run resets status and error but leaves the last processing time in place.
  EXPECT_EQ(first->processingTimeMs, 5);
  batch().clearImages();
  EXPECT_TRUE(container.read(batchRecognitionProvider).images.empty());
}

// Checks which files a folder walk and a drop take. The names decide: the extension is matched
// without regard to case, so b.TIF is taken and notes.txt is not.
TEST_F(ImageOcrViews, FoldersAreWalkedAtEveryLevelOnceAndUnsupportedFilesIgnored) {
  QTemporaryDir dir;
  // Writes three bytes under any relative path, creating the folders first; that is the size of 3
  // expected below. ASSERT in here leaves only the lambda.
  const auto write = [&](const QString& rel) {
    QDir().mkpath(QFileInfo(dir.filePath(rel)).path());
    QFile f(dir.filePath(rel));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("img");
  };
  write("a.png");
  write("deep/er/b.TIF");
  write("deep/notes.txt");
  write("other/c.webp");
  // A link to a folder is walked like a folder; a link back up does not loop.
  ASSERT_TRUE(QFile::link(dir.filePath("other"), dir.filePath("deep/linked")));
  // The link points at the root of the walk. A walk that followed it without remembering visited
  // folders would not end.
  ASSERT_TRUE(QFile::link(dir.path(), dir.filePath("deep/er/up")));
  const auto found = core::async::blockingWait(FileHelper::scanDirectory(dir.path())).items;
  QStringList names;
  for (const auto& i : found) {
    names << i->name;
    EXPECT_EQ(i->status, ImageItemStatus::pending);
    EXPECT_EQ(i->size, 3);
  }
  // The walk's order is not part of what is checked, so the names are sorted first. c.webp can be
  // reached through other and through deep/linked and must appear once.
  names.sort();
  EXPECT_EQ(names, (QStringList{"a.png", "b.TIF", "c.webp"}));
  const auto dropped = core::async::blockingWait(FileHelper::handleDroppedFiles(
      {dir.filePath("deep/notes.txt"), dir.filePath("deep/linked"), dir.filePath("a.png")})).items;
  ASSERT_EQ(dropped.size(), 2U);
  // Dropped items keep the order of the drop: the text file is left out, the linked folder gives
  // c.webp, and a.png follows.
  EXPECT_EQ(dropped[1]->name, QStringLiteral("a.png"));
  // The number at the end of the id counts taken files and not dropped paths: a.png was third in
  // the drop but is the second one taken, hence _1.
  EXPECT_TRUE(dropped[1]->id.endsWith(QStringLiteral("_1")));
  // A folder that does not exist is an error, so it cannot be mistaken for an empty one.
  EXPECT_THROW(core::async::blockingWait(FileHelper::scanDirectory(dir.filePath("missing"))), std::exception);
}

// A picture cut short (here a PNG without its end) is left out, by path, wherever it comes from:
// the node agent would read what it holds.
TEST_F(ImageOcrViews, APictureCutShortIsLeftOutAndNamed) {
  QTemporaryDir dir;
  QByteArray png;
  {
    // The inner block closes the buffer before its bytes are used.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage(64, 48, QImage::Format_RGB32).save(&buffer, "PNG");
  }
  const auto write = [&](const char* name, const QByteArray& bytes) {
    QFile f(dir.filePath(QString::fromLatin1(name)));
    // EXPECT, because the lambda returns the path and ASSERT needs a void function.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  };
  const QString whole = write("whole.png", png);
  // The closing IEND chunk of a PNG is 12 bytes (length, type and checksum of 4 each, with no
  // data), so this removes exactly the end marker and leaves the pixel data whole.
  const QString cut = write("cut.png", png.chopped(12));
  // Closed again by an end marker: only the decoder tells that its last rows are missing.
  const QString closed =
      write("closed.jpg", deskui_testing::cutShort(deskui_testing::encodedPicture(deskui_testing::noisePicture(64, 48), "JPEG"), true));
  // The three ways in, picking, dropping and scanning, must judge the same files alike. Being cut
  // short is not an exception even for a pick: the file is listed and the whole one is still
  // taken.
  for (const auto& collected : {core::async::blockingWait(FileHelper::itemsOfPicked({whole, cut, closed})),
                                core::async::blockingWait(FileHelper::handleDroppedFiles({dir.path()})),
                                core::async::blockingWait(FileHelper::scanDirectory(dir.path()))}) {
    ASSERT_EQ(collected.items.size(), 1U);
    EXPECT_EQ(collected.items[0]->name, QStringLiteral("whole.png"));
    QStringList named = collected.cutShort;
    // Sorted because the order may differ between the three; closed.jpg comes before cut.png.
    named.sort();
    EXPECT_EQ(named, (QStringList{closed, cut}));
  }
}

// Every name typed into the picker of pictures is answered, also one whose row its list left
// unselected; a chosen file that cannot be read is named with its cause.
TEST(ImageOcrPickers, EveryChosenFileIsTakenOrNamed) {
  deskui_testing::TypedFilePick pick({QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("c.png")});
  // Set up before pickFiles, which does not return until its dialog has been answered.
  pick.answerNextDialog({QStringLiteral("b.png")});
  core::state::ProviderContainer container;
  EXPECT_EQ(container.read(ocrFilePickersProvider).pickFiles(nullptr), pick.paths());

  const QString gone = pick.paths().constFirst() + QStringLiteral(".gone");
  // One unreadable file makes the whole pick throw, so the good file beside it is not returned
  // either. The error carries both the cause and the path.
  try {
    (void)core::async::blockingWait(FileHelper::itemsOfPicked({pick.paths().constFirst(), gone}));
    // Reached only if nothing was thrown.
    ADD_FAILURE() << "taken";
  } catch (const core::file::LocalFileError& e) {
    EXPECT_EQ(e.cause(), core::file::LocalFailureCause::fileNotFound);
    EXPECT_EQ(e.path(), gone);
  }
}

// A pick the tab cannot hold is refused by its cause before any read: a pipe (whose read would hold
// a worker for ever), a link named .png to /dev/zero (whose read would grow App without end), a
// broken link, and a file past the tab's limit; a folder walk and a drop leave them out, each named
// with its cause.
TEST(ImageOcrPickers, APipeADeviceAndAFilePastTheLimitAreNeverRead) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath(QStringLiteral("pipe.png"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString zero = dir.filePath(QStringLiteral("zero.png"));
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
  const QString large = dir.filePath(QStringLiteral("large.png"));
  {
    QFile file(large);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte past the limit, the smallest size that must be refused. Resizing sets the length
    // without writing the content.
    ASSERT_TRUE(file.resize(kOcrFileLimitBytes + 1));
  }
  const QString dangling = dir.filePath(QStringLiteral("dangling.png"));
  // The link itself exists but its target does not, and the cause reported is that of a missing
  // file.
  ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nowhere.png")), dangling));
  const QString loop = dir.filePath(QStringLiteral("loop.png"));
  // A link to its own name can never be resolved, which has a cause of its own, apart from a link
  // whose target is missing. The relative target is resolved in the link's folder.
  ASSERT_EQ(::symlink("loop.png", QFile::encodeName(loop).constData()), 0);
  // Each path with the cause expected for it, used for the pick and again for the walk and the
  // drop.
  const struct {
    QString path;
    core::file::LocalFailureCause cause;
  } cases[] = {
      {fifo, core::file::LocalFailureCause::notARegularFile},
      {zero, core::file::LocalFailureCause::notARegularFile},
      {large, core::file::LocalFailureCause::tooLarge},
      {dangling, core::file::LocalFailureCause::fileNotFound},
      {loop, core::file::LocalFailureCause::brokenLink},
  };
  // Picked one at a time, since a pick throws at the first file it cannot take and would hide the
  // others.
  for (const auto& c : cases) {
    try {
      (void)core::async::blockingWait(FileHelper::itemsOfPicked({c.path}));
      ADD_FAILURE() << "taken: " << c.path.toStdString();
    } catch (const core::file::LocalFileError& e) {
      EXPECT_EQ(e.cause(), c.cause) << c.path.toStdString();
      EXPECT_EQ(e.path(), c.path);
    }
  }
  // Here nothing is thrown: the same causes come back in the skipped list, so one bad file does
  // not cost the user the rest of a folder.
  for (const auto& collected : {core::async::blockingWait(FileHelper::scanDirectory(dir.path())),
                                core::async::blockingWait(FileHelper::handleDroppedFiles({fifo, zero, large, dangling, loop}))}) {
    EXPECT_TRUE(collected.items.empty());
    std::map<QString, core::file::LocalFailureCause> named;
    for (const auto& error : collected.skipped) named[error.path()] = error.cause();
    // The count is compared before the lookups, because operator[] on the map would quietly add a
    // path that was not reported.
    ASSERT_EQ(named.size(), std::size(cases));
    for (const auto& c : cases) EXPECT_EQ(named[c.path], c.cause) << c.path.toStdString();
  }
}

// The bytes this process has read through read(2) and its kin, from /proc/self/io; -1 without it.
qint64 bytesReadByThisProcess() {
  QFile io(QStringLiteral("/proc/self/io"));
  if (!io.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : io.readAll().split('\n')) {
    // The label "rchar:" is six characters long, so mid(6) leaves the number with its blanks,
    // which trimmed removes.
    if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
  }
  return -1;
}

// A folder of large pictures is taken without their bytes in App: each file is judged through the
// opener and checked whole in the reader process, and a run reads each only when it sends it (the
// tab read every file whole into its items: 150 PNGs of 15.6 MB took App to 2.3 GB). What this
// process read is counted by the system, beside the folder's size.
TEST(ImageOcrPickers, AFolderOfLargePicturesIsTakenWithoutReadingThemIntoApp) {
  QTemporaryDir dir;
  // Noise barely compresses, so a picture of moderate size still gives a file of more than 1 << 20
  // = 1048576 bytes. The check below makes sure of it, since a small file would make the final
  // comparison mean little.
  const QByteArray png = deskui_testing::encodedPicture(deskui_testing::noisePicture(900, 800), "PNG");
  ASSERT_GT(png.size(), 1 << 20);
  const QString first = dir.filePath(QStringLiteral("photo-00.png"));
  {
    QFile file(first);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(png);
  }
  constexpr int kPictures = 30;
  // Starts at 1 because photo-00.png is the file itself. Hard links look like ordinary files, so
  // the walk has to return every name; merging them by identity would break the count expected
  // below.
  for (int i = 1; i < kPictures; ++i) {
    // The same file under many names: the folder's bytes without their disk.
    ASSERT_EQ(::link(QFile::encodeName(first).constData(), QFile::encodeName(dir.filePath(QStringLiteral("photo-%1.png").arg(i, 2, 10, QLatin1Char('0')))).constData()), 0);
  }
  const qint64 folderBytes = qint64(kPictures) * png.size();
  // Read after the folder is prepared, so the setup does not count towards the walk.
  const qint64 before = bytesReadByThisProcess();
  // Without the counter there is nothing to compare, so the test is skipped and does not pass
  // unproven.
  if (before < 0) GTEST_SKIP() << "no /proc/self/io here";
  const auto collected = core::async::blockingWait(FileHelper::scanDirectory(dir.path()), std::chrono::seconds(120));
  const qint64 read = bytesReadByThisProcess() - before;
  ASSERT_EQ(collected.items.size(), std::size_t(kPictures));
  EXPECT_TRUE(collected.skipped.empty());
  // The size is known although the content was not loaded; the batch plan needs it.
  for (const auto& item : collected.items) EXPECT_EQ(item->size, png.size());
  // A twentieth of 30 equal files is one and a half pictures, so reading even two of them whole
  // into this process fails the test, while headers and bookkeeping have room.
  EXPECT_LT(read, folderBytes / 20) << "App read " << read << " bytes of a folder of " << folderBytes;
}

// 选择文件夹 names each file of the folder it could not take, with its cause, beside the images it
// added: a pipe named as a picture is not passed over in silence.
TEST(ImageOcrFolderPick, NamesWhatItCouldNotTakeWithItsCause) {
  QTemporaryDir dir;
  {
    QFile whole(dir.filePath(QStringLiteral("whole.png")));
    ASSERT_TRUE(whole.open(QIODevice::WriteOnly));
    whole.write(deskui_testing::encodedPicture(deskui_testing::noisePicture(40, 30), "PNG"));
  }
  const QString fifo = dir.filePath(QStringLiteral("pipe.png"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // Only the folder picker is replaced, so pickFolder runs its real path without opening a dialog.
  // The lambda refers to dir, which is declared earlier and outlives the scope.
  OcrFilePickers pickers;
  pickers.pickFolder = [&dir](QWidget*) { return std::optional<QString>(dir.path()); };
  testing::PluginSettingsTestScope scope({ocrFilePickersProvider.overrideWithValue(pickers)});
  QWidget host;
  core::state::attachScope(host, scope.container);
  auto* page = new UnifiedRecognitionPage(&host);
  // Waits for the scan and the report that follows it, so the list and the feedback can be read
  // straight after.
  core::async::blockingWait(page->pickFolder());
  const auto images = scope.container.read(batchRecognitionProvider).images;
  ASSERT_EQ(images.size(), 1U);
  EXPECT_EQ(images[0]->name, QStringLiteral("whole.png"));
  const auto feedback = scope.container.read(core::feedback::appFeedbackProvider);
  ASSERT_TRUE(feedback.has_value());
  // A warning and not an error, since part of the folder was added.
  EXPECT_EQ(feedback->severity, core::feedback::AppFeedbackSeverity::warning);
  // The message gives the number of files, the cause and the path, so the user can tell which file
  // is meant.
  EXPECT_EQ(feedback->message, QStringLiteral("1 个文件无法读取，未添加：不是普通文件（文件夹、管道、设备或套接字），无法读取：") + fifo);
}

// A tile shows every valid picture within the app's pixel cap, whatever its colour type and depth
// (the toolkit alone refuses a grey 6000 × 6000 PNG), and none whose header claims more.
TEST(ImageOcrThumbnails, AValidPictureWithinTheCapIsShownAndOnePastItIsNot) {
  using deskui_testing::PngColour;
  using deskui_testing::PngShape;
  const deskui_testing::ToolkitImageLimit toolkitDefault;
  // The last case is one bit deep, so its 20000 × 15001 = 300020000 pixels take little room as
  // data. It is refused for its pixel count, not for the size of the file, while 6000 × 6000 =
  // 36000000 pixels pass.
  const struct {
    PngShape shape;
    bool shown;
  } cases[] = {
      {{40, 30, PngColour::rgb, 8}, true},
      {{6000, 6000, PngColour::grey, 8}, true},
      {{20000, 15001, PngColour::grey, 1}, false},
  };
  for (const auto& c : cases) {
    // Names the case in a failure message, as the checks below run in nested loops.
    SCOPED_TRACE(QStringLiteral("%1 x %2").arg(c.shape.width).arg(c.shape.height).toStdString());
    const QByteArray png = deskui_testing::streamedPng(c.shape);
    ASSERT_FALSE(png.isEmpty());
    for (const auto fit : {OcrThumbnails::Fit::cover, OcrThumbnails::Fit::contain}) {
      const QImage tile = OcrThumbnails::decode(png, QSize(132, 132), fit);
      EXPECT_EQ(!tile.isNull(), c.shown);
      // The longer side fills the tile in both modes, for the small picture too: 40 × 30 is
      // enlarged, to 132 × 99 when contained.
      if (c.shown) EXPECT_EQ(std::max(tile.width(), tile.height()), 132);
    }
  }
}

// Drives the panel through real key presses and slider steps, and checks that its options and its
// callback agree.
TEST_F(ImageOcrViews, TheOptionsPanelTakesTypedLimitsAndShowsTheThresholdAsAPercentage) {
  std::vector<rec::OcrOptions> changes;
  DebugOptionsPanel panel(rec::OcrOptions{}, [&](const rec::OcrOptions& o) { changes.push_back(o); });
  EXPECT_EQ(panel.confidenceValue()->text(), QStringLiteral("50%"));
  // Text that is not a number, or no text, falls back to 30. A number is taken as typed, zero and
  // negative values included; the panel does not clamp them.
  const std::pair<const char*, int> typed[] = {{"45", 45}, {"abc", 30}, {"", 30}, {"0", 0}, {"-3", -3}};
  for (const auto& [text, value] : typed) {
    panel.timeoutEdit()->clear();
    QTest::keyClicks(panel.timeoutEdit(), QString::fromLatin1(text));
    // An empty string sends no key at all, so this case puts a character in and deletes it by
    // Backspace. The field then becomes empty through the user's own edit.
    if (QString::fromLatin1(text).isEmpty()) {
      panel.timeoutEdit()->setText(QStringLiteral("1"));
      panel.timeoutEdit()->selectAll();
      QTest::keyClick(panel.timeoutEdit(), Qt::Key_Backspace);
    }
    EXPECT_EQ(panel.options().timeoutSeconds, value) << text;
  }
  // The slider counts steps of 0.05, so 19 stands for 19 × 0.05 = 0.95.
  panel.confidenceSlider()->setValue(19);
  EXPECT_DOUBLE_EQ(panel.options().confidenceThreshold, 0.95);
  EXPECT_EQ(panel.confidenceValue()->text(), QStringLiteral("95%"));
  // Box 4 is the one for handwriting; the check below ties its position to the option.
  panel.checkBox(4)->setChecked(true);
  EXPECT_TRUE(panel.options().enableHandwritingRecognition);
  ASSERT_FALSE(changes.empty());
  // The last reported options must equal the panel's own, so the page does not run with older
  // ones.
  EXPECT_EQ(changes.back(), panel.options());
}

// Follows the controls from an empty list through a running batch, its cancellation and its end.
// Each state change is followed by settle, as the widgets catch up with the state only when events
// run.
TEST_F(ImageOcrViews, TheStartButtonFollowsTheListAndTheRunLocksItsControls) {
  auto* page = new UnifiedRecognitionPage(&host);
  host.resize(1100, 700);
  host.show();
  settle();
  EXPECT_FALSE(page->startButton()->isEnabled());
  // An empty list uses the batch label with a count of 0; one image switches to the label of a
  // single run.
  EXPECT_EQ(page->startButton()->text(), QStringLiteral("批量识别（0）"));
  batch().addImages({item("/one.png")});
  settle();
  EXPECT_TRUE(page->startButton()->isEnabled());
  EXPECT_EQ(page->startButton()->text(), QStringLiteral("开始识别"));
  batch().addImages({item("/two.png")});
  // Only the state is set to running. No recognition is started, so the test decides when the run
  // ends.
  batch().startProcessing();
  settle();
  EXPECT_FALSE(page->startButton()->isEnabled());
  EXPECT_FALSE(page->continueOnErrorBox()->isEnabled());
  ASSERT_NE(page->grid(), nullptr);
  EXPECT_FALSE(page->grid()->clearButton()->isEnabled());
  EXPECT_TRUE(page->grid()->processing());
  // isVisibleTo asks about the button's own state below the grid, whether or not the windows above
  // are shown.
  EXPECT_FALSE(page->grid()->removeButton()->isVisibleTo(page->grid()));
  // Dropping and the options stay available.
  EXPECT_TRUE(page->dropZone()->isEnabled());
  EXPECT_TRUE(page->optionsPanel()->isEnabled());
  // A batch can be stopped, once.
  ASSERT_TRUE(page->cancelButton()->isVisibleTo(page));
  EXPECT_TRUE(page->cancelButton()->isEnabled());
  page->cancelButton()->click();
  settle();
  // Cancelling marks the run but does not end it: the run object stays and the button remains in
  // sight, disabled, until endProcessing. That is what prevents a second cancel.
  ASSERT_NE(batch().state().run, nullptr);
  EXPECT_TRUE(batch().state().run->cancelled());
  EXPECT_FALSE(page->cancelButton()->isEnabled());
  batch().endProcessing();
  settle();
  EXPECT_FALSE(page->cancelButton()->isVisibleTo(page));
}

// Guards the grid against being rebuilt: a rebuild on each progress step would lose the scroll
// position, the focus and the selection in a long list.
TEST_F(ImageOcrViews, ATileFarDownKeepsTheGridsPlaceThroughProgressAndSelection) {
  auto* page = new UnifiedRecognitionPage(&host);
  host.resize(1100, 700);
  // The host has no layout, so the page has to be given its size by hand.
  page->resize(host.size());
  host.show();
  std::vector<ImageItemPtr> many;
  for (int i = 0; i < 240; ++i) {
    many.push_back(item(QStringLiteral("/many/%1.png").arg(i)));
  }
  batch().addImages(many);
  // The run starts first: its progress bar and cancel button change the panel's size, and with it
  // the tiles' side.
  batch().startProcessing();
  settle();
  // QPointer turns null when its object is deleted, so a rebuilt grid or view shows up even if a
  // new one took its place.
  const QPointer<ImageGridView> grid = page->grid();
  ASSERT_NE(grid, nullptr);
  const QPointer<QListView> view = grid->tileView();
  QAbstractItemModel* model = view->model();
  ASSERT_EQ(model->rowCount(), 240);
  // A reset, insertion or removal would mean that the rows were built again. The counts are
  // checked at the end, over the whole test.
  QSignalSpy resets(model, &QAbstractItemModel::modelReset);
  QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
  // Forces the tile layout now, as the range of the scroll bar is known only after it.
  view->doItemsLayout();
  auto* bar = view->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum() / 2);
  settle();
  const int scrolled = bar->value();
  ASSERT_GT(scrolled, 0);

  // A click on a tile wholly in sight down there (a cut one is scrolled into sight) selects it
  // where it is.
  QModelIndex target;
  // Starts at the tile in the top left corner and goes on to the first one wholly inside the
  // viewport. If no tile is found at that corner its row is -1, the loop does not run, and the
  // assertion below reports it.
  for (int r = view->indexAt(QPoint(1, 1)).row(); r >= 0 && r < model->rowCount() && !target.isValid(); ++r) {
    if (view->viewport()->rect().contains(view->visualRect(model->index(r, 0)))) {
      target = model->index(r, 0);
    }
  }
  ASSERT_TRUE(target.isValid());
  const int row = target.row();
  // Row 0 is also where a reset view would land, so it could not show that the place was kept.
  ASSERT_GT(row, 0);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(target).center());
  settle();
  // The grid and its view are the ones clicked, not built again.
  ASSERT_EQ(page->grid(), grid.data());
  ASSERT_FALSE(view.isNull());
  EXPECT_EQ(batch().state().selectedIndex, row);
  EXPECT_EQ(bar->value(), scrolled);
  EXPECT_EQ(view->currentIndex().row(), row);
  // The accessible text of a row is its file name, which also proves that the row maps to the
  // right item.
  EXPECT_EQ(model->index(row, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("%1.png").arg(row));

  // The run's progress and a selection the state makes (the next tile, maybe out of sight).
  for (int done = 0; done < 6; ++done) {
    // The items are shared, so changing them here changes the state's items. The view hears of it
    // only through updateProgress, as in a real run.
    many[static_cast<std::size_t>(done)]->status = ImageItemStatus::completed;
    many[static_cast<std::size_t>(done) + 1]->status = ImageItemStatus::processing;
    batch().updateProgress(done + 1, (done + 1) / 240.0);
    settle();
    ASSERT_FALSE(view.isNull()) << done;
    // Progress happens in the first rows while the view stands near the middle; a view that
    // followed the running image would move.
    EXPECT_EQ(bar->value(), scrolled) << done;
    EXPECT_EQ(view->currentIndex().row(), row) << done;
  }
  // A selection made by the state moves the highlight but does not scroll, unlike a user's move by
  // keyboard.
  batch().selectImage(row + 1);
  settle();
  ASSERT_FALSE(view.isNull());
  EXPECT_EQ(bar->value(), scrolled);
  EXPECT_EQ(view->currentIndex().row(), row + 1);
  // One index, so the earlier tile is no longer selected beside the new one.
  ASSERT_EQ(view->selectionModel()->selectedIndexes().size(), 1);
  EXPECT_EQ(view->selectionModel()->selectedIndexes().front().row(), row + 1);

  // The same grid and rows all along: nothing was built again.
  EXPECT_EQ(page->grid(), grid.data());
  EXPECT_EQ(grid->tileView(), view.data());
  EXPECT_EQ(model->rowCount(), 240);
  EXPECT_EQ(resets.count(), 0);
  EXPECT_EQ(inserted.count(), 0);
  EXPECT_EQ(removed.count(), 0);

  // The keyboard moves the selection too, and the state follows it.
  view->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(view->focusPolicy() & Qt::TabFocus);
  // Down goes to the next line of tiles, so the row grows by the number of columns. Because the
  // view stands near the middle, there is a line below to go to.
  QTest::keyClick(view, Qt::Key_Down);
  settle();
  EXPECT_GT(view->currentIndex().row(), row + 1);
  EXPECT_EQ(batch().state().selectedIndex, view->currentIndex().row());
  // Ends the run before the page is torn down.
  batch().endProcessing();
}

// Covers the two paths of startRecognition, which depend on the number of images: a single one is
// tried and fails by itself, a batch is turned away as a whole.
TEST_F(ImageOcrViews, ASingleRunWithoutTheWorkerEndsWithOneCompletedAndAnError) {
  auto* page = new UnifiedRecognitionPage(&host);
  batch().addImages({item("/one.png")});
  settle();
  core::async::blockingWait(page->startRecognition());
  settle();
  const auto state = container.read(batchRecognitionProvider);
  EXPECT_FALSE(state.isProcessing);
  // The count covers finished attempts and not successes, so a failed image still brings the
  // progress to 1.0.
  EXPECT_EQ(state.completedCount, 1);
  EXPECT_DOUBLE_EQ(state.progress, 1.0);
  EXPECT_EQ(state.images[0]->status, ImageItemStatus::error);
  // A batch without the worker keeps its items pending and says why.
  batch().addImages({item("/two.png")});
  // With a second image in the list this is a batch. It stops before touching its items, so the
  // new one can be run again once the worker is back.
  core::async::blockingWait(page->startRecognition());
  const auto feedback = container.read(core::feedback::appFeedbackProvider);
  ASSERT_TRUE(feedback.has_value());
  EXPECT_EQ(feedback->message, QStringLiteral("服务未连接"));
  EXPECT_EQ(container.read(batchRecognitionProvider).images[1]->status, ImageItemStatus::pending);
}

// Feeds the card a configuration with only some of its groups. The fields of a missing group keep
// the card's defaults, and what the card does not show must survive a save.
TEST_F(ImageOcrViews, TheEngineCardTakesOnlyTheGroupsTheConfigurationHas) {
  auto* card = new EngineConfigCard(&host);
  settle();
  OcrEngineConfig partial;
  // The unspecified strategy matches none of the radio buttons, which is why none may be checked
  // below.
  partial.strategy = OcrEngineStrategyConfig{OcrEngineStrategy::Unspecified};
  partial.features = OcrEngineFeatureConfig{};
  partial.features->preloadTableModel = true;
  container.read(engineConfigProvider.notifier()).setState(EngineConfigState{false, partial, std::nullopt});
  settle();
  EXPECT_TRUE(card->initialised());
  // Neither retry count nor fallback timeout was in the partial configuration, so these are the
  // defaults of the card's working copy.
  EXPECT_EQ(card->working().retryCount, 3);
  EXPECT_EQ(card->working().fallbackTimeoutSeconds, 30);
  EXPECT_FALSE(card->working().enableTableRecognition);
  // No strategy row is selected; Save sends 0 and the hidden preload as held.
  for (auto* radio : card->findChildren<QRadioButton*>()) {
    EXPECT_FALSE(radio->isChecked());
  }
  const auto sent = card->toConfig();
  EXPECT_EQ(sent.strategy->defaultStrategy, OcrEngineStrategy::Unspecified);
  // The preload switch is hidden while table recognition is off, but its held value is still sent.
  // Dropping it would change a setting the user never saw.
  EXPECT_TRUE(sent.features->preloadTableModel);
  auto* preload = card->findChild<PluginSwitch*>(QStringLiteral("ocr_engine_preload_table_model"));
  ASSERT_NE(preload, nullptr);
  EXPECT_FALSE(preload->isVisibleTo(card));
  // The retry field: "11" passes through "1" and stays at 1; letters change nothing.
  auto* retry = card->findChild<QLineEdit*>(QStringLiteral("ocr_engine_retry_count"));
  ASSERT_NE(retry, nullptr);
  retry->clear();
  QTest::keyClicks(retry, QStringLiteral("11"));
  EXPECT_EQ(card->working().retryCount, 1);
  QTest::keyClicks(retry, QStringLiteral("abc"));
  // The field now reads "11abc", which is no number, so the last accepted value stays.
  EXPECT_EQ(card->working().retryCount, 1);
}

// Moves the sliders by step and reads the working copy in real units, at a width too small for two
// columns.
TEST_F(ImageOcrViews, TheQueueCardsSlidersStayOnTheirGridsAndStackWhenNarrow) {
  auto* card = new QueueConfigCard(&host);
  host.resize(340, 900);
  card->resize(340, 900);
  host.show();
  settle();
  EXPECT_FALSE(card->capacityRow()->sideBySide());
  // Slider positions are steps, not values. The queue size is 10 + 10 × step, so 1 gives 20 and 99
  // gives 1000; the timeout is 30 + 10 × step, so 57 gives 600 and 1 gives 40. Concurrency starts
  // at one, so step 15 is 16.
  const struct {
    const char* name;
    int step;
    int value;
  } grid[] = {{"ocr_queue_max_concurrency", 15, 16},  {"ocr_queue_max_queue_size", 1, 20},
              {"ocr_queue_task_timeout", 57, 600},    {"ocr_queue_memory_limit", 3, 1024},
              {"ocr_queue_max_queue_size", 99, 1000}, {"ocr_queue_task_timeout", 1, 40}};
  for (const auto& g : grid) {
    auto* slider = card->findChild<QSlider*>(QLatin1String(g.name));
    ASSERT_NE(slider, nullptr) << g.name;
    slider->setValue(g.step);
  }
  EXPECT_EQ(card->working().maxConcurrency, 16);
  // Queue size and timeout were moved twice, so the working copy holds the later position of each.
  EXPECT_EQ(card->working().maxQueueSize, 1000);
  EXPECT_EQ(card->working().taskTimeoutSeconds, 40);
  EXPECT_EQ(card->working().memoryLimitMb, 1024);
  // Turning the limit off hides its slider and still sends its value.
  auto* limit = card->findChild<PluginSwitch*>(QStringLiteral("ocr_queue_enable_memory_limit"));
  // Clicked like a user would, so the switch's own handler hides the slider.
  limit->click();
  EXPECT_FALSE(card->findChild<QSlider*>(QStringLiteral("ocr_queue_memory_limit"))->isVisibleTo(card));
  EXPECT_FALSE(card->toConfig().memory->enableMemoryLimit);
  // The number is kept with the limit off, so turning it on again brings back the same value.
  EXPECT_EQ(card->toConfig().memory->memoryLimitMb, 1024);
}

// Sets the stream's state by hand, so each stage can be seen without a worker: no client, live,
// and ended with the last figures kept.
TEST_F(ImageOcrViews, TheInstanceBadgeAndCardsFollowTheStream) {
  auto* tab = new InstanceTab(
      testing::installedPlugin("ocr", WorkerType::WORKER_TYPE_IMAGE_OCR, PluginRunStatus::connected), &host);
  host.resize(900, 900);
  host.show();
  settle();
  // No worker: the stream's error is the missing client.
  EXPECT_EQ(tab->connectionLabel(), QStringLiteral("断开"));
  EXPECT_TRUE(tab->connectionBadge()->toolTip().contains(QStringLiteral("Metrics client is null")));
  // Watches the badge from the first state on, to show that later states change it and do not
  // replace it.
  const QPointer<QWidget> badge = tab->connectionBadge();
  auto* metrics = host.findChild<MetricsCard*>();
  ASSERT_NE(metrics, nullptr);
  // The live mark needs figures from the stream, and none have arrived yet.
  EXPECT_FALSE(metrics->showsLiveMark());

  OcrMetrics streamed;
  streamed.processing.successCount = 3;
  container.read(metricsStreamProvider.notifier()).setState(MetricsStreamState{streamed, true, std::nullopt});
  settle();
  EXPECT_EQ(tab->connectionLabel(), QStringLiteral("实时"));
  EXPECT_TRUE(metrics->showsLiveMark());
  // The stream ended: the figures stay, the badge says connecting.
  container.read(metricsStreamProvider.notifier()).setState(MetricsStreamState{streamed, false, std::nullopt});
  settle();
  EXPECT_EQ(tab->connectionLabel(), QStringLiteral("连接中"));
  // The mark depends on the figures held and not on the connection, so it stays while the badge
  // already says connecting.
  EXPECT_TRUE(metrics->showsLiveMark());
  // The same badge told each state.
  EXPECT_EQ(badge.data(), tab->connectionBadge());
  // Only one badge may exist; an old one left behind would show a second, outdated state.
  EXPECT_EQ(tab->findChildren<QWidget*>(QStringLiteral("ocr_instance_stream_badge")).size(), 1);
  // A message without queue leaves the queue card on its query (none without a worker).
  auto* queue = host.findChild<QueueStatusCard*>();
  ASSERT_NE(queue, nullptr);
  // In this state the card's content is a plain label with the notice, where a card with figures
  // has a page of its own.
  auto* notice = qobject_cast<QLabel*>(queue->content());
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->text(), QStringLiteral("服务未连接"));

  // Choosing the interval already set does nothing; another, while not connected, is only kept.
  tab->chooseInterval(5000);
  // 5000 is the interval already in use, so the notifier and the tab both keep it.
  EXPECT_EQ(container.read(metricsStreamProvider.notifier()).intervalMs(), 5000);
  EXPECT_EQ(tab->refreshIntervalMs(), 5000);
}

// The engines the instance cards' query answers, changed by the test between updates.
struct ShownEngines {
  // Held by shared pointer, so the test and the provider's query look at the same list and a
  // change here shows in the next answer.
  std::shared_ptr<OcrSupportedEngines> engines = std::make_shared<OcrSupportedEngines>();
};

// The order of the bases matters: ShownEngines is built first, because the scope's constructor
// arguments already use its engines pointer.
class InstanceCardsInPlace : public ::testing::Test, protected ShownEngines, protected testing::PluginSettingsTestScope {
 protected:
  // The lambda captures nothing and receives the pointer as a parameter. A coroutine keeps its
  // parameters in its frame, while captures belong to the lambda object, which may be gone when
  // the coroutine resumes.
  InstanceCardsInPlace()
      : testing::PluginSettingsTestScope({engineStatusProvider.overrideWith(core::async::bindFrame(
            [](auto engines, core::state::Ref&) -> QCoro::Task<std::optional<OcrSupportedEngines>> {
              // Copies the list as it is when the query runs, so a change becomes visible only
              // after the provider is invalidated.
              co_return *engines;
            },
            engines))}) {
    core::state::attachScope(host, container);
  }
  static OcrEngineInfo engine(const QString& name, const QString& version) {
    OcrEngineInfo e;
    e.name = name;
    e.version = version;
    e.available = true;
    return e;
  }
  // Fills the optional queue part as well; without it the queue card would show the answer of its
  // own query and not the sample.
  static OcrMetrics sample(int succeeded, int pending) {
    OcrMetrics m;
    m.processing.successCount = succeeded;
    m.queue = OcrQueueMetrics{};
    m.queue->pendingTasks = pending;
    return m;
  }
  // Searches the visible descendants by accessible name, which is what a screen reader hears. The
  // root itself is not among them, and hidden leftovers do not count.
  static bool showsName(QWidget* root, const QString& name) {
    for (auto* w : root->findChildren<QWidget*>()) {
      if (w->isVisibleTo(root) && w->accessibleName() == name) return true;
    }
    return false;
  }
  QWidget host;
};

// A new sample and a changed engine list are shown on the widgets already there: the cards'
// pages and a kept engine are the same objects, and the scroll and the focus stay.
TEST_F(InstanceCardsInPlace, ANewSampleAndEngineListUpdateTheCardsInPlace) {
  // Two engines to start with: alpha will change its version, beta will stay as it is.
  engines->engines = {engine(QStringLiteral("alpha"), QStringLiteral("1")), engine(QStringLiteral("beta"), QStringLiteral("1"))};
  auto* tab = new InstanceTab(
      testing::installedPlugin("ocr", WorkerType::WORKER_TYPE_IMAGE_OCR, PluginRunStatus::connected), &host);
  host.resize(700, 360);
  host.show();
  container.read(metricsStreamProvider.notifier()).setState(MetricsStreamState{sample(3, 1), true, std::nullopt});
  settle();
  auto* engineCard = host.findChild<EngineStatusCard*>();
  auto* queueCard = host.findChild<QueueStatusCard*>();
  auto* metricsCard = host.findChild<MetricsCard*>();
  ASSERT_TRUE(engineCard && queueCard && metricsCard);
  ASSERT_TRUE(showsName(metricsCard, QStringLiteral("成功: 3")));
  // Guarded pointers to the content widgets before the update; one that was deleted would read as
  // null afterwards.
  const QList<QPointer<QWidget>> pages{engineCard->content(), queueCard->content(), metricsCard->content()};
  // The first item found is alpha, which the check for "v2" confirms later.
  QPointer<QWidget> alpha = engineCard->findChild<QWidget*>(QStringLiteral("ocr_engine_item"));
  ASSERT_NE(alpha, nullptr);
  auto* scroll = tab->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  // The window is only 360 pixels high, so the tab has to scroll. The middle is used because the
  // top would also be the place of a rebuilt page.
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
  const int scrolled = scroll->verticalScrollBar()->value();
  ASSERT_GT(scrolled, 0);
  auto* refresh = metricsCard->findChild<QToolButton*>(QStringLiteral("ocr_metrics_refresh"));
  // A button inside a card gets the focus, which it would lose if that card's content were built
  // again.
  refresh->setFocus();

  engines->engines = {engine(QStringLiteral("alpha"), QStringLiteral("2")), engine(QStringLiteral("beta"), QStringLiteral("1")),
                      engine(QStringLiteral("gamma"), QStringLiteral("1"))};
  // Changing the shared list tells nobody; this makes the provider ask again. The new sample goes
  // in before settle too, so both updates reach the cards together.
  container.invalidate(engineStatusProvider);
  container.read(metricsStreamProvider.notifier()).setState(MetricsStreamState{sample(5, 7), true, std::nullopt});
  settle();

  // Compares addresses, so a new page with the same content would still fail.
  EXPECT_EQ((QList<QWidget*>{engineCard->content(), queueCard->content(), metricsCard->content()}),
            (QList<QWidget*>{pages[0], pages[1], pages[2]}));
  for (const auto& page : pages) EXPECT_NE(page, nullptr);
  ASSERT_NE(alpha, nullptr);
  // The third item is gamma, added beside the two that were there.
  EXPECT_EQ(engineCard->findChildren<QWidget*>(QStringLiteral("ocr_engine_item")).size(), 3);
  EXPECT_TRUE(showsName(alpha, QStringLiteral("v2")));
  EXPECT_TRUE(showsName(metricsCard, QStringLiteral("成功: 5")));
  EXPECT_TRUE(showsName(queueCard, QStringLiteral("等待中: 7")));
  // The old figure must be gone and not stand next to the new one.
  EXPECT_FALSE(showsName(queueCard, QStringLiteral("等待中: 1")));
  EXPECT_EQ(scroll->verticalScrollBar()->value(), scrolled);
  EXPECT_EQ(QApplication::focusWidget(), refresh);
}

rec::OcrResult resultWith(int lines, int paragraphs, int tables, int formulas) {
  rec::OcrResult r;
  r.fullText = QStringLiteral("文字 text");
  for (int i = 0; i < lines; ++i) {
    r.lines.push_back({i, QStringLiteral("line %1").arg(i), 0.9, QStringLiteral("zh")});
  }
  for (int i = 0; i < paragraphs; ++i) {
    r.paragraphs.push_back({i, QStringLiteral("p%1").arg(i), 0.8, QStringLiteral("text")});
  }
  for (int i = 0; i < tables; ++i) {
    r.tables.push_back({i, QString(), 2, 3, std::vector<rec::OcrTableRow>(2)});
  }
  for (int i = 0; i < formulas; ++i) {
    r.formulas.push_back({i, QStringLiteral("x^%1").arg(i), QString(), 0.7, i % 2 == 0});
  }
  // The statistics are set by hand and not derived from the lists. Paragraph, table and formula
  // totals keep their defaults, so they can differ from the parts above; 7 is the length of the
  // full text with its blank.
  r.statistics.totalChars = 7;
  r.statistics.totalLines = lines;
  r.statistics.avgConfidence = 0.953;
  return r;
}

// The object names in display order, so a comparison covers both which cards exist and how they
// are arranged.
QStringList cardNames(const OcrResultDisplay& display) {
  QStringList names;
  for (auto* card : display.cards()) {
    names << card->objectName();
  }
  return names;
}

// Picks counts on both sides of the preview limits: five lines, three paragraphs and three
// formulas. Tables have no such limit, so all 9 are listed. An empty list drops its card, except
// for lines, which keep theirs.
TEST(ImageOcrResultDisplay, CardsPreviewsAndRemainders) {
  const QStringList base{"ocr_result_statistics", "ocr_result_full_text", "ocr_result_lines"};
  const struct {
    int lines, paragraphs, tables, formulas;
    QStringList cards;
  } cases[] = {
      {0, 0, 0, 0, base},
      {6, 4, 0, 4, base + QStringList{"ocr_result_paragraphs", "ocr_result_formulas"}},
      {5, 3, 9, 0, base + QStringList{"ocr_result_paragraphs", "ocr_result_tables"}},
  };
  for (const auto& c : cases) {
    OcrResultDisplay display(resultWith(c.lines, c.paragraphs, c.tables, c.formulas), std::nullopt);
    EXPECT_EQ(cardNames(display), c.cards);
    // Collects the label texts of one card only, so a text shown by another card cannot satisfy a
    // check.
    const auto texts = [&](const char* card) {
      QStringList all;
      for (auto* label : display.findChild<QWidget*>(QLatin1String(card))->findChildren<QLabel*>()) {
        all << label->text();
      }
      return all;
    };
    const auto lines = texts("ocr_result_lines");
    // With 6 lines five are shown and one remains; with exactly 5 there must be no remainder line.
    EXPECT_EQ(lines.contains(QStringLiteral("还有 1 行")), c.lines == 6);
    EXPECT_EQ(lines.contains(QStringLiteral("line 5")), false);
    EXPECT_TRUE(lines.contains(QStringLiteral("%1 行").arg(c.lines)));
    if (c.paragraphs > 0) {
      // The limit is three, so 4 paragraphs leave one and 3 leave none.
      EXPECT_EQ(texts("ocr_result_paragraphs").contains(QStringLiteral("还有 1 项")), c.paragraphs == 4);
    }
    if (c.formulas > 0) {
      const auto formulas = texts("ocr_result_formulas");
      // Four formulas are numbered 0 to 3, so x^2 is the last one in the preview and x^3 is left
      // to the detail page.
      EXPECT_TRUE(formulas.contains(QStringLiteral("x^2")));
      EXPECT_FALSE(formulas.contains(QStringLiteral("x^3")));
    }
    if (c.tables > 0) {
      // Each table adds one label with its size, so the number of matches is the number of tables.
      EXPECT_EQ(texts("ocr_result_tables").filter(QStringLiteral("2 行 × 3 列")).size(), c.tables);
    }
    // Every card starts open and a tap on its header closes it.
    for (auto* card : display.cards()) {
      EXPECT_TRUE(card->isExpanded());
    }
    // Toggled through the method itself; the other cards are not touched.
    display.cards().front()->toggle();
    EXPECT_FALSE(display.cards().front()->isExpanded());
  }
}

// Uses no translation table, so the Chinese fallbacks are the expected labels, and checks the
// copied texts against exact strings.
TEST(ImageOcrResultDisplay, CopiedTextsOfCardsAndPagesAgree) {
  auto r = resultWith(2, 2, 1, 4);
  EXPECT_EQ(ocrLinesText(r.lines), QStringLiteral("line 0\nline 1"));
  // A blank line between paragraphs, where lines and formulas have a single newline.
  EXPECT_EQ(ocrParagraphsText(r.paragraphs), QStringLiteral("p0\n\np1"));
  EXPECT_EQ(ocrFormulasText(r.formulas), QStringLiteral("x^0\nx^1\nx^2\nx^3"));
  EXPECT_EQ(ocrFormatStats(std::nullopt, r), QStringLiteral("总字数：7\n总行数：2\n平均置信度：95.3%"));
  const auto all = ocrFormatAll(std::nullopt, r).split(QLatin1Char('\n'));
  // The checks below go by position, so the number of lines is settled first; a missing one would
  // also make an index run past the end.
  ASSERT_EQ(all.size(), 13);
  EXPECT_EQ(all[1], QStringLiteral("================"));
  // Zero tables and formulas still show in the copied text; no languages give an empty value.
  EXPECT_EQ(all[5], QStringLiteral("表格数：0"));
  EXPECT_EQ(all[10], QStringLiteral("检测到的语言："));
  // Created without a parent, so the test owns the page and deletes it at the end.
  auto* page = formulasDetailPage(r.formulas, std::nullopt);
  QStringList shown;
  for (auto* label : page->findChildren<QLabel*>()) {
    shown << label->text();
  }
  // The page shows all four formulas where the card shows three.
  EXPECT_TRUE(shown.contains(QStringLiteral("x^3")));
  delete page;
}

}  // namespace
}  // namespace features::plugin_manager
