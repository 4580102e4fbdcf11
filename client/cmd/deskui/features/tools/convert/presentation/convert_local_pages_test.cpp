// The local pages: image conversion names and results, the batch image run with its cancel and
// summary, and format detection with its filters and extension fixes.

#include "core/async/completer.h"
#include "core/async/frame.h"
#include "core/i18n/i18n_providers.h"
#include "core/widgets/elided_text.h"
#include "features/tools/convert/presentation/pages/local/batch_image_convert_page.h"
#include "features/tools/convert/presentation/pages/local/format_detection_page.h"
#include "features/tools/convert/presentation/pages/local/image_convert_page.h"
#include "features/tools/convert/testing/convert_page_fixture.h"
#include "testing/cut_pictures.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace features::convert_tools {
namespace {

using core::async::blockingWait;
using core::feedback::AppFeedbackSeverity;

class LitePagesTest : public testing::ConvertPageTest {
 protected:
  QString picture(const QString& name, const char* format, QSize size = {40, 30}) {
    const QString path = file(name, {});
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(20, 120, 200));
    image.save(path, format);
    return path;
  }
};

TEST_F(LitePagesTest, TheImagePageNamesItsOutputAndNeverReplacesAFile) {
  offline();
  auto* page = mount<ImageConvertPage>(services);
  const QString photo = picture("p/photo.jpeg", "JPEG");
  page->selectInput(photo);
  EXPECT_EQ(page->outputFileNameText(), "photo_converted.png");
  page->updateTargetFormat("JPG");
  EXPECT_EQ(page->outputFileNameText(), "photo_converted.jpg");
  page->updateTargetFormat("PNG");
  blockingWait(page->startConvert());
  ASSERT_TRUE(page->result() && page->result()->success);
  EXPECT_EQ(page->result()->outputPath, dir.filePath("p/photo_converted.png"));
  blockingWait(page->startConvert());
  EXPECT_EQ(page->result()->outputPath, dir.filePath("p/photo_converted_1.png"));
  EXPECT_EQ(lastNotice(), "图片转换完成");
  page->setOutputFileNameText("archive/shot.bmp");
  page->updateTargetFormat("GIF");
  blockingWait(page->startConvert());
  EXPECT_EQ(page->result()->outputPath, dir.filePath("p/shot.gif"));
  // A WebP conversion without the node agent: refused, shown in the card and as an error.
  page->updateTargetFormat("WEBP");
  blockingWait(page->startConvert());
  EXPECT_FALSE(page->result()->success);
  EXPECT_EQ(lastNotice(), "本地处理服务未连接，无法执行高级图片转换");
  EXPECT_EQ(notices.back().severity, AppFeedbackSeverity::error);
  // Another input without clearing keeps the folder; clearing forgets it.
  page->selectInput(picture("q/other.png", "PNG"));
  EXPECT_EQ(page->outputDirectory(), dir.filePath("p"));
  page->clearFile();
  page->selectInput(dir.filePath("q/other.png"));
  EXPECT_EQ(page->outputDirectory(), dir.filePath("q"));
  page->dropFile(file("q/notes.txt"));
  EXPECT_EQ(lastNotice(), "当前版本不支持该图片格式");
}

// A JPEG whose frame header claims width × height over the data of an 8 × 8 picture.
QByteArray pagesJpegClaiming(int width, int height) {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::gray);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG");
  const auto sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
  EXPECT_GT(sof, 0);
  bytes[sof + 5] = static_cast<char>(height >> 8);
  bytes[sof + 6] = static_cast<char>(height & 0xFF);
  bytes[sof + 7] = static_cast<char>(width >> 8);
  bytes[sof + 8] = static_cast<char>(width & 0xFF);
  return bytes;
}

TEST_F(LitePagesTest, AFileThatCannotBeConvertedSaysWhyInTheReadersLanguage) {
  offline();
  const QString broken = file("in/broken.png", "not a picture");
  const QString huge = file("in/huge.jpg", pagesJpegClaiming(60000, 60000));
  const QString gone = file("in/gone.png");
  const QString gonePath = QDir::toNativeSeparators(gone);
  const struct {
    core::i18n::Language language;
    QString damaged, tooLarge, missing;
  } cases[] = {
      {core::i18n::LANGUAGE_ZH_CN, QString::fromUtf8("图片已损坏或不是图片文件：broken.png"),
       QString::fromUtf8("图片过大（60000×60000），最多支持 300 百万像素：huge.jpg"), QString::fromUtf8("文件不存在：") + gonePath},
      {core::i18n::LANGUAGE_ZH_TW, QString::fromUtf8("圖片已損壞或不是圖片檔案：broken.png"),
       QString::fromUtf8("圖片過大（60000×60000），最多支援 300 百萬像素：huge.jpg"), QString::fromUtf8("檔案不存在：") + gonePath},
      {core::i18n::LANGUAGE_EN_US, "The file is damaged or is not a picture: broken.png",
       QString::fromUtf8("The picture is too large (60000×60000); at most 300 megapixels are supported: huge.jpg"),
       "The file does not exist: " + gonePath},
  };
  QFile::remove(gone);
  for (const auto& c : cases) {
    const auto table = blockingWait(core::i18n::I18nService::load(c.language));
    core::state::ProviderContainer scope(
        root, {core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(table))});
    QWidget host;
    core::state::attachScope(host, scope);
    auto* page = new ImageConvertPage(services, &host);
    (new QVBoxLayout(&host))->addWidget(page);
    host.show();
    deskui_testing::runEvents(2);
    const std::pair<QString, QString> runs[] = {{broken, c.damaged}, {huge, c.tooLarge}, {gone, c.missing}};
    for (const auto& [input, expected] : runs) {
      page->selectInput(input);
      blockingWait(page->startConvert());
      ASSERT_TRUE(page->result());
      EXPECT_FALSE(page->result()->success);
      EXPECT_EQ(lastNotice(), expected) << input.toStdString();
      EXPECT_EQ(notices.back().severity, AppFeedbackSeverity::error);
    }
  }
  EXPECT_EQ(QDir(dir.filePath("in")).entryList(QDir::Files), (QStringList{"broken.png", "huge.jpg"}));
}

// A picture that cannot be converted is named when it is added, not only when the run reads it.
TEST_F(LitePagesTest, TheImagePageNamesACutPictureWhenItIsAdded) {
  using namespace deskui_testing;
  offline();
  auto* page = mount<ImageConvertPage>(services);
  auto* thumbnail = page->findChild<QLabel*>(QStringLiteral("convert_lite_image_preview_thumbnail"));
  ASSERT_TRUE(thumbnail);
  // Until a notice comes or the thumbnail of the picture itself (not an icon) is shown.
  const auto added = [&](const QString& path) {
    notices.clear();
    page->selectInput(path);
    QElapsedTimer waited;
    waited.start();
    do {
      runEvents(1);
    } while (notices.empty() && thumbnail->pixmap().width() != 64 && waited.elapsed() < 5000);
  };
  for (const char* format : {"TIFF", "WEBP"}) {
    const QString name = QStringLiteral("cut.") + QString::fromLatin1(format).toLower();
    const QByteArray whole = encodedPicture(noisePicture(64, 48), format);
    ASSERT_FALSE(whole.isEmpty()) << format;
    added(file("in/" + name, cutShort(whole)));
    ASSERT_FALSE(notices.empty()) << format;
    EXPECT_EQ(lastNotice(), QString::fromUtf8("图片数据不完整，文件被截断或没有完整保存：") + name);
    EXPECT_EQ(notices.back().severity, AppFeedbackSeverity::warning);
    // Chosen again after a clear, it is read and named again.
    page->clearFile();
    added(dir.filePath("in/" + name));
    EXPECT_EQ(notices.size(), 1u) << format;
  }
  added(picture("in/whole.png", "PNG"));
  EXPECT_TRUE(notices.empty());
}

TEST_F(LitePagesTest, TheBatchImagePageConvertsOneAfterAnotherAndCancelsBetweenFiles) {
  offline();
  auto* page = mount<BatchImageConvertPage>(services);
  page->addPaths({picture("a/a.png", "PNG"), picture("b/a.jpg", "JPEG"), picture("b/c.bmp", "BMP")});
  blockingWait(page->startConvert());
  EXPECT_EQ(lastNotice(), "请先选择输出目录");
  EXPECT_EQ(page->files()[0].status, BatchImageStatus::idle);
  page->setOutputDirectory(dir.filePath("out"));
  blockingWait(page->startConvert());
  EXPECT_EQ(page->files()[0].outputPath, dir.filePath("out/a_converted.png"));
  EXPECT_EQ(page->files()[1].outputPath, dir.filePath("out/a_converted_1.png"));  // one stem, two names
  EXPECT_EQ(lastNotice(), "批量转换完成，共处理 3 个文件");
  EXPECT_TRUE(page->isFinished());
  deskui_testing::runEvents(2);
  EXPECT_EQ(page->summaryLine(), "完成：3，失败：0");
  // Cancel while a file converts: it finishes, the rest stay waiting. (A large first file keeps
  // the worker busy when the cancel comes.)
  page->clear();
  page->setOutputDirectory(dir.filePath("out"));
  page->addPaths({picture("big/large.png", "PNG", {3000, 2000}), picture("big/b.png", "PNG"), picture("big/c.png", "PNG")});
  auto run = page->startConvert();
  page->cancelConvert();
  wait([page] { return !page->isConverting(); });
  EXPECT_EQ(page->files()[0].status, BatchImageStatus::completed);
  EXPECT_EQ(page->files()[2].status, BatchImageStatus::idle);
  EXPECT_EQ(page->files()[1].status, BatchImageStatus::idle);
  EXPECT_EQ(lastNotice(), "已取消批量转换，完成 1 个文件");
  // All failing (nothing decodable) is an error, never a success.
  page->clear();
  page->setOutputDirectory(dir.filePath("out"));
  page->addPaths({file("z/bad.png", "no"), file("z/bad2.png", "no")});
  blockingWait(page->startConvert());
  EXPECT_EQ(lastNotice(), "批量转换失败，请检查文件格式");
  EXPECT_EQ(notices.back().severity, AppFeedbackSeverity::error);
}

// A folder being listed holds back the run: the list a run converts never grows under it, and
// the files found join the list as waiting ones before any run.
TEST_F(LitePagesTest, TheBatchImagePageStartsNoRunWhileAFolderIsListed) {
  offline();
  auto* page = mount<BatchImageConvertPage>(services);
  page->addPaths({picture("one/a.png", "PNG")});
  picture("scan/b.png", "PNG");
  picture("scan/sub/c.jpg", "JPEG");
  page->setOutputDirectory(dir.filePath("out"));
  dialogs->folderAnswers = {dir.filePath("scan")};
  auto scan = page->pickFolder();
  ASSERT_TRUE(page->isScanning());
  auto early = page->startConvert();
  EXPECT_FALSE(page->isConverting()) << "no run while the listing is out";
  wait([page] { return !page->isScanning(); });
  ASSERT_EQ(page->files().size(), 3);
  EXPECT_FALSE(page->isFinished());
  for (const auto& f : page->files()) EXPECT_EQ(f.status, BatchImageStatus::idle) << f.name.toStdString();
  deskui_testing::runEvents(2);
  auto* start = page->findChild<QPushButton*>(QStringLiteral("convert_lite_batch_start_convert"));
  ASSERT_TRUE(start);
  EXPECT_TRUE(start->isEnabled());
  blockingWait(page->startConvert());
  EXPECT_EQ(lastNotice(), "批量转换完成，共处理 3 个文件");
  EXPECT_EQ(page->files().size(), 3);
}

// Files picked, or the list cleared, while a folder is listed: the listing that comes in after is
// dropped, neither added to the new list nor converted; one that came in before is replaced.
TEST_F(LitePagesTest, AFolderListingOvertakenByAPickOrAClearIsDropped) {
  offline();
  auto* page = mount<BatchImageConvertPage>(services);
  picture("scan/b.png", "PNG");
  picture("scan/sub/c.jpg", "JPEG");
  const QString picked = picture("picked/a.png", "PNG");
  for (const bool listingFirst : {false, true}) {
    SCOPED_TRACE(listingFirst ? "listing in before the pick" : "pick before the listing is in");
    page->clear();
    page->setOutputDirectory(dir.filePath("out"));
    dialogs->folderAnswers = {dir.filePath("scan")};
    auto scan = page->pickFolder();
    if (listingFirst) blockingWait(std::move(scan));
    dialogs->fileAnswers = {{picked}};
    page->pickFiles();
    EXPECT_FALSE(page->isScanning());
    if (!listingFirst) blockingWait(std::move(scan));
    deskui_testing::runEvents(2);
    ASSERT_EQ(page->files().size(), 1);
    EXPECT_EQ(page->files()[0].path, picked);
    blockingWait(page->startConvert());
    EXPECT_EQ(lastNotice(), "批量转换完成，共处理 1 个文件");
    EXPECT_EQ(page->files().size(), 1);
  }
  dialogs->folderAnswers = {dir.filePath("scan")};
  auto scan = page->pickFolder();
  page->clear();
  blockingWait(std::move(scan));
  deskui_testing::runEvents(2);
  EXPECT_TRUE(page->files().isEmpty());
}

TEST_F(LitePagesTest, DetectionFindsWrongExtensionsFiltersThemAndFixesAfterAPreview) {
  offline();
  auto* page = mount<FormatDetectionPage>(services);
  const QByteArray jpeg("\xFF\xD8\xFF\xE0" "0123456789ABCDEF", 20);
  const QString photo = file("d/photo.png", jpeg);
  file("d/photo.jpg", "taken");
  file("d/real.jpg", jpeg);
  file("d/.DS_Store", "x");
  file("d/.hidden", "x");
  // Emptied while the folder is listed: nothing of it comes in after.
  auto listing = page->scanDirectory(dir.filePath("d"));
  page->clearFiles();
  blockingWait(std::move(listing));
  EXPECT_TRUE(page->files().isEmpty());
  blockingWait(page->scanDirectory(dir.filePath("d")));
  page->addFiles({photo});  // already there: one entry
  EXPECT_EQ(page->files().size(), 3);
  blockingWait(page->startAnalyze());
  EXPECT_TRUE(page->isAnalyzed());
  const auto summary = DetectionSummary::fromFiles(page->files());
  EXPECT_EQ(summary.mismatched, 1);  // photo.png is a JPEG
  EXPECT_EQ(summary.fixable, 1);
  page->setFilter(DetectionFilterType::mismatch);
  ASSERT_EQ(page->filteredFiles().size(), 1);
  EXPECT_EQ(page->filteredFiles()[0]->name, "photo.png");
  page->setFilter(DetectionFilterType::all);

  QList<ExtensionFixPreview> shown;
  page->setFixConfirmation(core::async::bindFrame(
      [](auto* shown, QWidget*, QList<ExtensionFixPreview> previews) -> QCoro::Task<bool> {
        *shown = previews;
        co_return false;
      },
      &shown));
  blockingWait(page->fixAllExtensions());
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0].targetPath, dir.filePath("d/photo (1).jpg"));
  EXPECT_TRUE(shown[0].suffixed);
  EXPECT_TRUE(QFile::exists(photo));  // cancelled: nothing renamed

  page->setFixConfirmation([](QWidget*, const QList<ExtensionFixPreview>&) -> QCoro::Task<bool> { co_return true; });
  blockingWait(page->fixAllExtensions());
  EXPECT_FALSE(QFile::exists(photo));
  EXPECT_TRUE(QFile::exists(dir.filePath("d/photo (1).jpg")));
  EXPECT_EQ(lastNotice(), "扩展名修复完成，共处理 1 个文件");
  const auto fixed = std::find_if(page->files().begin(), page->files().end(), [](const auto& f) { return f->name == "photo (1).jpg"; });
  ASSERT_NE(fixed, page->files().end());
  EXPECT_FALSE((*fixed)->result->isMismatch);

  // Removing a file hides the summary; hidden files come in once the setting allows them.
  page->removeFile(0);
  EXPECT_FALSE(page->isAnalyzed());
  page->config().excludeHidden = false;
  page->addFiles({dir.filePath("d/.hidden"), dir.filePath("d/.DS_Store")});
  EXPECT_EQ(page->files().back()->name, ".hidden");
  EXPECT_EQ(page->files().size(), 3);
}

// A second press while the first fix waits for its confirmation starts nothing: the first run
// renames the file and reports it fixed, none is marked failed.
TEST_F(LitePagesTest, ASecondFixPressWhileOneRunsDoesNothing) {
  offline();
  auto* page = mount<FormatDetectionPage>(services);
  const QString photo = file("f/photo.png", QByteArray("\xFF\xD8\xFF\xE0" "0123456789ABCDEF", 20));
  page->addFiles({photo});
  blockingWait(page->startAnalyze());
  auto gate = std::make_shared<core::async::Completer<bool>>();
  int asked = 0;
  page->setFixConfirmation(core::async::bindFrame(
      [](auto gate, auto* asked, QWidget*, const QList<ExtensionFixPreview>&) -> QCoro::Task<bool> {
        ++*asked;
        co_return co_await gate->wait();
      },
      gate, &asked));
  auto first = page->fixAllExtensions();
  deskui_testing::runEvents(2);
  EXPECT_TRUE(page->isFixing());
  blockingWait(page->fixAllExtensions());
  gate->complete(true);
  blockingWait(std::move(first));
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(page->isFixing());
  EXPECT_TRUE(QFile::exists(dir.filePath("f/photo.jpg")));
  EXPECT_EQ(page->files().at(0)->status, DetectionFileStatus::completed);
  EXPECT_EQ(lastNotice(), "扩展名修复完成，共处理 1 个文件");
}

// A rename this machine refuses says its cause and what to do about it, beside the count.
TEST_F(LitePagesTest, AFixThisMachineRefusesNamesItsCauseAndTheNextStep) {
  offline();
  auto* page = mount<FormatDetectionPage>(services);
  const QByteArray webp = QByteArray("RIFF\x24\x00\x00\x00WEBPVP8 ", 16) + QByteArray(24, '\0');
  // A name that fits as it is and no longer with the longer extension the fix would give it.
  const QString longName = QString(251, QLatin1Char('n')) + QStringLiteral(".png");
  const QString picture = file("h/" + longName, webp);
  page->addFiles({picture});
  blockingWait(page->startAnalyze());
  page->setFixConfirmation([](QWidget*, const QList<ExtensionFixPreview>&) -> QCoro::Task<bool> { co_return true; });
  blockingWait(page->fixAllExtensions());
  ASSERT_TRUE(QFile::exists(picture));
  const QStringList lines = lastNotice().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 3) << lastNotice().toStdString();
  EXPECT_EQ(lines[0], "扩展名修复失败：文件未改名");
  EXPECT_TRUE(lines[1].startsWith("文件名过长")) << lines[1].toStdString();
  EXPECT_FALSE(lines[2].isEmpty());
  EXPECT_EQ(notices.back().severity, AppFeedbackSeverity::warning);
}

// A name taken while the preview was shown: the rename refuses it, the file made there stays as it
// was, and the file's tile keeps its detected format and says why. The summary tells some failed
// from all failed.
TEST_F(LitePagesTest, AFixRefusedForANameTakenAfterThePreviewSaysWhyOnItsTile) {
  offline();
  auto* page = mount<FormatDetectionPage>(services);
  const QByteArray jpeg("\xFF\xD8\xFF\xE0" "0123456789ABCDEF", 20);
  const QString photo = file("g/photo.png", jpeg);
  page->addFiles({photo, file("g/shot.png", jpeg)});
  blockingWait(page->startAnalyze());
  QString takenMeanwhile;
  page->setFixConfirmation(core::async::bindFrame(
      [](auto* takenMeanwhile, auto* self, QWidget*, QList<ExtensionFixPreview> previews) -> QCoro::Task<bool> {
        *takenMeanwhile = previews.at(0).targetPath;
        self->file(QDir(self->dir.path()).relativeFilePath(*takenMeanwhile), "made meanwhile");
        co_return true;
      },
      &takenMeanwhile, this));
  blockingWait(page->fixAllExtensions());
  EXPECT_EQ(takenMeanwhile, dir.filePath("g/photo.jpg"));
  const DetectionFileRef failed = page->files().at(0);
  EXPECT_EQ(failed->status, DetectionFileStatus::failed);
  EXPECT_TRUE(QFile::exists(photo));
  QFile made(dir.filePath("g/photo.jpg"));
  ASSERT_TRUE(made.open(QIODevice::ReadOnly));
  EXPECT_EQ(made.readAll(), "made meanwhile");
  EXPECT_EQ(lastNotice(), "扩展名修复完成：成功 1 个，失败 1 个");

  deskui_testing::runEvents(2);
  const auto tileTexts = [page](const QString& name) {
    QStringList texts;
    for (QWidget* tile : page->findChildren<QWidget*>(QStringLiteral("convert_lite_detection_tile"))) {
      const auto lines = tile->findChildren<core::widgets::ElidedText*>();
      QStringList own;
      for (const auto* line : lines) {
        if (line->isVisibleTo(tile)) own.append(line->text());
      }
      if (own.contains(name)) texts = own;
    }
    return texts;
  };
  const QStringList texts = tileTexts("photo.png");
  ASSERT_EQ(texts.size(), 3) << texts.join(" | ").toStdString();
  EXPECT_TRUE(texts[1].contains("JPEG")) << texts[1].toStdString();
  EXPECT_TRUE(texts[2].contains("目标文件已存在")) << texts[2].toStdString();

  // Refused again (its next free name taken too): nothing was renamed, and the summary says so.
  blockingWait(page->fixAllExtensions());
  EXPECT_EQ(takenMeanwhile, dir.filePath("g/photo (1).jpg"));
  EXPECT_EQ(lastNotice(), "扩展名修复失败：文件未改名");
  EXPECT_EQ(notices.back().severity, AppFeedbackSeverity::warning);

  page->select(failed);
  deskui_testing::runEvents(2);
  auto* why = page->findChild<QWidget*>(QStringLiteral("convert_lite_detection_failure"));
  ASSERT_NE(why, nullptr);
  EXPECT_TRUE(why->isVisibleTo(page));
}

}  // namespace
}  // namespace features::convert_tools
