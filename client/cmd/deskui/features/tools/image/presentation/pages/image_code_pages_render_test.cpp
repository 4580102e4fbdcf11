// Renders the barcode, QR code and image analysis pages offscreen, each with a result, to PNG files
// under the build tree (image_tools_renders/code_pages/), in Simplified Chinese and English, light
// and dark.

#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/theme/theme_context.h"
#include "features/tools/image/presentation/pages/image_barcode_page.h"
#include "features/tools/image/presentation/pages/image_batch_barcode_page.h"
#include "features/tools/image/presentation/pages/image_batch_qrcode_page.h"
#include "features/tools/image/presentation/pages/image_code_pages_layout_checks.h"
#include "features/tools/image/presentation/pages/image_color_analysis_page.h"
#include "features/tools/image/presentation/pages/image_exif_page.h"
#include "features/tools/image/presentation/pages/image_info_page.h"
#include "features/tools/image/presentation/pages/image_metadata_remove_page.h"
#include "features/tools/image/presentation/pages/image_ocr_page.h"
#include "features/tools/image/presentation/pages/image_qrcode_page.h"
#include "features/tools/image/services/code/image_qrcode_render_service.h"
#include "features/tools/image/testing/exif_writer.h"
#include "features/tools/image/testing/image_fixtures.h"
#include "features/tools/image/testing/image_gallery_rooms.h"
#include "features/tools/image/testing/image_layout_checks.h"
#include "testing/render_gallery.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace features::image_tools {
namespace {


using Panel = deskui_testing::RenderPanel;

// Stands in for the desktop's dialogs and browser, so no shot waits for a person: the file dialog
// returns no files, a folder request gets the preset folder at once, and opening a link reports
// false.
class RenderPlatform final : public ImagePagePlatform {
 public:
  QStringList openFiles(QWidget*, const QString&, const QStringList&, bool) override { return {}; }
  std::optional<QString> pickFolder(QWidget*, const QString&) override { return folder; }
  bool openUrl(const QUrl&) override { return false; }
  // Empty until SetUp fills it. pickFolder wraps it in an optional that always holds a value, so a
  // page never sees a cancelled dialog here.
  QString folder;
};

// Runs the event loop for at least ms milliseconds, in slices of up to 10 ms, whether or not
// anything is pending. It waits for time, not for a state; where a state can be tested, shoot
// polls `ready` through deskui_testing::settle instead.
void settleCodeRender(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A photo-like picture: a sky gradient, a sun and a field, with text-like bars for the OCR page.
QImage renderPhoto(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient sky(0, 0, 0, h);
  sky.setColorAt(0, QColor(0x4F, 0x8E, 0xD8));
  sky.setColorAt(0.6, QColor(0xF6, 0xC0, 0x7A));
  sky.setColorAt(1, QColor(0x3E, 0x7B, 0x3A));
  p.fillRect(image.rect(), sky);
  p.setBrush(QColor(0xFF, 0xE0, 0x66));
  p.setPen(Qt::NoPen);
  // Centre and radii scale with the picture: at 640×420 the centre is (448, 147) and the radius
  // 50.4. The radius uses the height for both axes, so the shape stays a circle at any aspect
  // ratio.
  p.drawEllipse(QPointF(w * 0.7, h * 0.35), h * 0.12, h * 0.12);
  // Starts at 72% of the height (302.4 of 420) and covers the lower end of the gradient, which
  // gives the picture a hard horizon.
  p.fillRect(QRectF(0, h * 0.72, w, h * 0.28), QColor(0x4C, 0x8C, 0x3F));
  return image;
}

QImage renderReceipt(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  // A new QImage has undefined pixels, so the whole sheet is filled before any text is drawn.
  image.fill(QColor(0xFA, 0xFA, 0xF5));
  QPainter p(&image);
  p.setPen(QColor(0x33, 0x33, 0x33));
  QFont font;
  // Integer division: a height of 360 gives 22 px text. A height under 16 would give 0, which is
  // not a valid pixel size.
  font.setPixelSize(h / 16);
  p.setFont(font);
  const char* lines[] = {"CORVANE CAFE", "Latte      32.00", "Croissant  18.00", "Total      50.00"};
  // The point is the left end of each text baseline, not a top corner. At 480×360 the lines start
  // at x 48, with baselines at 72, 136.8, 201.6 and 266.4.
  for (int i = 0; i < 4; ++i) p.drawText(QPointF(w * 0.1, h * (0.2 + 0.18 * i)), QString::fromLatin1(lines[i]));
  return image;
}

// Holds the sample files and the platform that shoot's pages work on. GoogleTest builds a fresh
// fixture for each test, so SetUp writes the files into a new temporary directory every time.
class CodePagesRender : public ::testing::Test {
 protected:
  void SetUp() override {
    photo = itt::saveImage(renderPhoto(640, 420), dir.filePath("IMG_2041.jpg"));
    // The tags go into the file just saved, so the save must come first. Rational values are
    // numerator/denominator: 28/10 is f/2.8, and 4974/100 is 49.74 seconds, which makes the
    // latitude 31°13′49.74″ N. The GPS tags give the EXIF page's "gps" category something to show.
    itt::writeExifTags(photo, {{"Exif.Image.Make", QStringLiteral("Canon")},
                          {"Exif.Image.Model", QStringLiteral("EOS R6")},
                          {"Exif.Photo.ExposureTime", QStringLiteral("1/250")},
                          {"Exif.Photo.FNumber", QStringLiteral("28/10")},
                          {"Exif.Photo.ISOSpeedRatings", QStringLiteral("200")},
                          {"Exif.GPSInfo.GPSLatitudeRef", QStringLiteral("N")},
                          {"Exif.GPSInfo.GPSLatitude", QStringLiteral("31/1 13/1 4974/100")},
                          {"Exif.GPSInfo.GPSLongitudeRef", QStringLiteral("E")},
                          {"Exif.GPSInfo.GPSLongitude", QStringLiteral("121/1 28/1 3/1")}});
    // The paths of this file and the next are not kept; the metadata removal shot builds them
    // again from the same names, so a rename has to be made in both places.
    itt::saveImage(renderPhoto(320, 240), dir.filePath("Beach Day.png"));
    itt::saveImage(renderPhoto(300, 300), dir.filePath("Portrait 01.webp"));
    receipt = itt::saveImage(renderReceipt(480, 360), dir.filePath("Receipt 0915.png"));
    // The code is made by the app's own render service, so the decode shot reads a real QR code
    // rather than a stored sample.
    qr = itt::writeFile(dir.filePath("code.png"), ImageQrcodeRenderService::instance().renderBytesNow(
                                                      {.content = QStringLiteral("https://corvane.example/welcome"), .size = 320}));
    platform->folder = dir.filePath("out");
  }

  // Mounts the page in a themed, translated scope, lets `prepare` bring it to its state (until
  // `ready` holds), saves it; with `checked`, also checks it for bare text keys and for what a user
  // would see cut.
  template <class Page>
  void shoot(const deskui_testing::RenderLook& look, const QString& name, QSize size,
             const std::function<Page*()>& make, const std::function<void(Page*)>& prepare = {},
             const std::function<bool(Page*)>& ready = {}, bool checked = true) {
    // Declared before the host, so it is destroyed after it: the page, a child of the host, never
    // outlives the providers it reads. The overrides fix the language table, the platform and the
    // recognizer for this one shot.
    core::state::ProviderContainer scope(
        {core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(look.table)),
         imagePagePlatformProvider.overrideWithValue(std::shared_ptr<ImagePagePlatform>(platform)),
         imageOcrRecognizerProvider.overrideWithValue(ImageOcrRecognizer([](QString, ImageOcrOptions) -> QCoro::Task<ImageOcrResult> {
           // A fixed answer that ignores the path and options, so the OCR picture is the same on
           // every run and needs no recognition engine.
           co_return ImageOcrResult{.text = QStringLiteral("CORVANE CAFE\nLatte 32.00\nCroissant 18.00\nTotal 50.00"),
                                    .totalChars = 48,
                                    .confidence = 0.962,
                                    .processingTimeMs = 612,
                                    .lines = {QStringLiteral("CORVANE CAFE"), QStringLiteral("Latte 32.00"),
                                              QStringLiteral("Croissant 18.00"), QStringLiteral("Total 50.00")},
                                    .engineName = QStringLiteral("PaddleOCR")};
         }))});
    Panel host;
    // Theme and scope are attached to the host before the page joins it. The page is made without
    // a parent and becomes the host's child in addWidget, which also hands over its ownership.
    core::theme::ThemeScope::set(&host, look.theme);
    core::state::attachScope(host, scope);
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    Page* page = make();
    column->addWidget(page);
    host.resize(size);
    host.show();
    // Gives the page time to finish its first layout and queued start-up work before `prepare`
    // drives it.
    settleCodeRender(150);
    if (prepare) prepare(page);
    if (ready) {
      deskui_testing::settle([&] { return ready(page); });
      // Asks again because the result of settle is not used. A failure leaves only this shoot
      // call, without saving a picture; the calling test goes on with its next page.
      ASSERT_TRUE(ready(page)) << name.toStdString() << " " << look.suffix.toStdString();
    }
    settleCodeRender(350);
    // The number in the name is a size class, not the real width: above 900 gives "1280", anything
    // else "1000", so the 760 wide barcode_error shot is saved as "1000". One name shot at two
    // sizes of the same class would get the same file name twice.
    const QString file = name + "_" + (size.width() > 900 ? QStringLiteral("1280") : QStringLiteral("1000")) + "_" + look.suffix;
    deskui_testing::saveRender(host, nullptr, QStringLiteral(IMAGE_TOOLS_RENDER_DIR) + QStringLiteral("/code_pages"), file,
                               look.rules, {.textKeys = checked, .snackBar = true});
    if (checked) {
      // A page whose minimum is more than its share grows the window (or is cut in the shell).
      EXPECT_EQ(host.size(), size) << file.toStdString();
      // Runs while the host is still shown, since clippedControls skips hidden widgets. It allows
      // a difference of one pixel, so rounding is not reported.
      const QStringList cut = itt::clippedControls(&host) + itt::cutDropZoneButtons(&host);
      EXPECT_TRUE(cut.isEmpty()) << file.toStdString() << "\n" << cut.join('\n').toStdString();
    }
  }

  // Deletes its directory when the fixture is destroyed. It is declared first, so it goes last,
  // after the paths and the platform.
  QTemporaryDir dir;
  QString photo;
  QString receipt;
  QString qr;
  std::shared_ptr<RenderPlatform> platform = std::make_shared<RenderPlatform>();
};

// Proves the checker on three known widgets, so that an empty list in the page shots means
// something: one fits, one is too narrow for its text, and one reaches past its parent.
TEST(GalleryLayoutChecks, FindButtonsAndLabelsACutUserSees) {
  QWidget host;
  host.resize(300, 120);
  auto* fits = new QPushButton(QStringLiteral("OK"), &host);
  fits->setGeometry(10, 10, fits->sizeHint().width(), fits->sizeHint().height());
  auto* narrow = new QPushButton(QStringLiteral("A label much longer than its button"), &host);
  narrow->setObjectName(QStringLiteral("narrow"));
  narrow->setGeometry(10, 50, 40, 30);
  auto* outside = new QLabel(QStringLiteral("x"), &host);
  outside->setObjectName(QStringLiteral("outside"));
  // Ends at x 340 and y 140 in a 300×120 host, so unclippedPart leaves 20×20 of its 60×40. Its one
  // letter fits the width, so only the parent check reports it.
  outside->setGeometry(280, 100, 60, 40);  // past the host's right and bottom edges
  host.show();
  const QStringList cut = itt::clippedControls(&host);
  // Must stop the test on a mismatch, because the next lines index the list. The order follows the
  // creation order of the children, and each entry begins with the object name.
  ASSERT_EQ(cut.size(), 2) << cut.join('\n').toStdString();
  EXPECT_TRUE(cut[0].startsWith(QStringLiteral("narrow"))) << cut[0].toStdString();
  EXPECT_TRUE(cut[1].startsWith(QStringLiteral("outside"))) << cut[1].toStdString();
}

TEST_F(CodePagesRender, EveryPageWithAResultInBothLanguagesAndThemes) {
  for (const auto& look : deskui_testing::renderLooks()) {
    // Numbers and dates formatted with the default locale follow the look, so this is set before
    // any page of that look is built.
    QLocale::setDefault(look.locale);
    for (const auto& room : itt::kShellRooms) {
      const QSize size = room.page;
      // Nobody types the content: choosing the type fills in its sample, and the shot waits for
      // that value.
      shoot<ImageBarcodePage>(look, "barcode", size, [] { return new ImageBarcodePage; },
                              [](ImageBarcodePage* p) { p->chooseType(QStringLiteral("EAN13")); },
                              [](ImageBarcodePage* p) { return p->content() == QStringLiteral("5901234123457"); });
      shoot<ImageBatchBarcodePage>(look, "batch_barcode", size, [] { return new ImageBatchBarcodePage; },
                                   [](ImageBatchBarcodePage* p) {
                                     p->input()->setPlainText(QStringLiteral("PRODUCT001\nPRODUCT002\nITEM-12345\nSKU_ABC_123"));
                                     (void)p->generateBatchBarcodes();
                                   },
                                   [](ImageBatchBarcodePage* p) { return p->runState().successCount == 4; });
      // With neither `prepare` nor `ready`, this shot and the next show the page as it opens; the
      // constructor argument picks the generate or the decode side.
      shoot<ImageQRCodePage>(look, "qrcode_generate", size, [] { return new ImageQRCodePage(0); });
      shoot<ImageQRCodePage>(look, "qrcode_decode_empty", size, [] { return new ImageQRCodePage(1); });
      shoot<ImageQRCodePage>(look, "qrcode_decode", size, [] { return new ImageQRCodePage(1); },
                             [this](ImageQRCodePage* p) { (void)p->decodeImageFile(qr); },
                             [](ImageQRCodePage* p) { return p->decodedContent().has_value(); });
      // A picture without a code: the result panel says so.
      shoot<ImageQRCodePage>(look, "qrcode_decode_none", size, [] { return new ImageQRCodePage(1); },
                             [this](ImageQRCodePage* p) { (void)p->decodeImageFile(photo); },
                             [](ImageQRCodePage* p) {
                               // Not decoding is also true before the work has begun, so the path
                               // must be set and the failure label visible as well.
                               return !p->isDecoding() && p->decodeImagePath().has_value() &&
                                      p->findChild<QLabel*>(QStringLiteral("image_qrcode_decode_failure"))->isVisible();
                             });
      shoot<ImageBatchQrcodePage>(look, "batch_qrcode", size, [] { return new ImageBatchQrcodePage; },
                                  [](ImageBatchQrcodePage* p) {
                                    p->input()->setPlainText(QStringLiteral("https://corvane.example/a\nhttps://corvane.example/b"));
                                    (void)p->generateBatchQRCodes();
                                  },
                                  [](ImageBatchQrcodePage* p) { return p->runState().successCount == 2; });
      shoot<ImageOCRPage>(look, "ocr", size, [] { return new ImageOCRPage; },
                          [this](ImageOCRPage* p) {
                            (void)p->handleDroppedFiles({receipt});
                            // The dropped picture has to be loaded before recognition starts, so
                            // this waits inside `prepare`; `ready` then waits for the text.
                            deskui_testing::settle([p] { return p->imagePath().has_value(); });
                            (void)p->startOCR();
                          },
                          [](ImageOCRPage* p) { return p->recognizedText().has_value(); });
    }
    // The analysis pages, drawn for a look at them.
    shoot<ImageBarcodePage>(look, "barcode_error", {760, 980}, [] { return new ImageBarcodePage; },
                            [](ImageBarcodePage* p) {
                              p->chooseType(QStringLiteral("EAN13"));
                              // Choosing the type replaces the content with a sample, so the
                              // change gets time to land before the edit. The edited number ends
                              // in 8 where the EAN-13 check digit is 7 (17 + 3 × 22 = 83, and 90 −
                              // 83 = 7), which brings up the error.
                              settleCodeRender(50);
                              p->editContent(QStringLiteral("5901234123458"));
                            },
                            [](ImageBarcodePage* p) { return p->barcodeError().has_value(); });
    // The final false turns off the text key, window size and clipping checks for this shot; it
    // still has to reach its `ready` state.
    shoot<ImageColorAnalysisPage>(look, "color_analysis", {1280, 820}, [] { return new ImageColorAnalysisPage; },
                                  [this](ImageColorAnalysisPage* p) { (void)p->loadImage(photo); },
                                  [](ImageColorAnalysisPage* p) { return !p->colors().isEmpty(); }, false);
    shoot<ImageExifPage>(look, "exif", itt::kWideRoom, [] { return new ImageExifPage; },
                         [this](ImageExifPage* p) {
                           (void)p->loadImage(photo);
                           // The category is chosen only once the tags have arrived, so the
                           // picture shows the GPS group of a loaded file.
                           deskui_testing::settle([p] { return p->tags().has_value(); });
                           p->setCategory(QStringLiteral("gps"));
                         },
                         [](ImageExifPage* p) { return p->tags().has_value(); }, false);
    shoot<ImageInfoPage>(look, "image_info", itt::kWideRoom, [] { return new ImageInfoPage; },
                         [this](ImageInfoPage* p) { (void)p->loadImage(photo); },
                         [](ImageInfoPage* p) { return p->info().has_value(); }, false);
    // Waits for both the three rows and the end of the scan, so the picture does not catch a
    // half-scanned list.
    shoot<ImageMetadataRemovePage>(look, "metadata_remove", itt::kWideRoom, [] { return new ImageMetadataRemovePage; },
                                   [this](ImageMetadataRemovePage* p) {
                                     (void)p->handleDroppedFiles({photo, dir.filePath("Beach Day.png"), dir.filePath("Portrait 01.webp")});
                                   },
                                   [](ImageMetadataRemovePage* p) { return p->files().size() == 3 && !p->isScanning(); }, false);
  }
  // The default locale is global to the process, so it is put back to C for tests that run later.
  // A failed shot does not skip this, as its assertion returns from shoot alone.
  QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace features::image_tools
