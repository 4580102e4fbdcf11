// The barcode, QR code and image analysis pages driven as a user drives them: pickers answered by
// a scripted platform, files judged by the decoders and the toolkit's reader, messages by the app
// feedback.

#include "core/async/completer.h"
#include "core/async/frame.h"
#include "core/feedback/app_feedback.h"
#include "core/feedback/reveal_in_folder.h"
#include "core/state/consumer.h"
#include "features/tools/image/presentation/pages/image_barcode/image_barcode_preview.h"
#include "features/tools/image/presentation/pages/image_barcode_page.h"
#include "features/tools/image/presentation/pages/image_batch_barcode_page.h"
#include "features/tools/image/presentation/pages/image_batch_qrcode_page.h"
#include "features/tools/image/presentation/pages/image_color_analysis/color_analysis_result_panel.h"
#include "features/tools/image/presentation/pages/image_color_analysis_page.h"
#include "features/tools/image/presentation/pages/image_exif_page.h"
#include "features/tools/image/presentation/pages/image_info_page.h"
#include "features/tools/image/presentation/pages/image_metadata_remove_page.h"
#include "features/tools/image/presentation/pages/image_ocr_page.h"
#include "features/tools/image/presentation/pages/image_page_support/image_page_support.h"
#include "features/tools/image/presentation/pages/image_qrcode/image_qrcode_actions.h"
#include "features/tools/image/presentation/pages/image_qrcode/image_qrcode_decode.h"
#include "features/tools/image/presentation/pages/image_qrcode/image_qrcode_preview.h"
#include "features/tools/image/presentation/pages/image_qrcode_page.h"
#include "features/tools/image/presentation/widgets/barcode_preview_view.h"
#include "features/tools/image/presentation/widgets/controlled_setting_text_field.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"
#include "features/tools/image/presentation/widgets/image_tool_outcome.h"
#include "features/tools/image/services/code/image_qrcode_render_service.h"
#include "features/tools/image/services/image_qrcode_service.h"
#include "features/tools/image/services/image_tool_errors.h"
#include "features/tools/image/testing/exif_writer.h"
#include "features/tools/image/testing/image_fixtures.h"
#include "features/tools/image/testing/image_page_test_support.h"
#include "testing/cut_pictures.h"
#include "testing/gif_frames.h"
#include "testing/render_gallery.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <QPointer>

#include <deque>
#include <vector>

namespace features::image_tools {
namespace {

using core::feedback::AppFeedbackEvent;
using core::feedback::AppFeedbackSeverity;

// Stands in for the desktop's pickers and link opener. Answers come off the two queues in the
// order a test put them there, and what was asked or opened is kept for later checks. An empty
// queue acts as a cancelled picker, so a test that wants a cancel just queues nothing.
class ScriptedImagePagePlatform final : public ImagePagePlatform {
 public:
  // The title is noted before the queue is looked at, so a cancelled picker still counts in asked.
  // The filter list and the multi-select flag are ignored, which lets a test hand over a file the
  // page's filter may not list.
  QStringList openFiles(QWidget*, const QString& title, const QStringList&, bool) override {
    asked.append(title);
    if (fileAnswers.empty()) return {};
    auto answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
  }
  std::optional<QString> pickFolder(QWidget*, const QString& title) override {
    asked.append(title);
    if (folderAnswers.empty()) return std::nullopt;
    auto answer = folderAnswers.front();
    folderAnswers.pop_front();
    return answer;
  }
  // Records the address and reports success, so nothing is opened on the machine that runs the
  // tests. The checks on what may be opened therefore have to happen in the page before this call.
  bool openUrl(const QUrl& url) override {
    opened.append(url);
    return true;
  }
  std::deque<QStringList> fileAnswers;
  // An entry may itself be nullopt, which scripts a cancel between two real answers. Running out
  // of entries has the same effect.
  std::deque<std::optional<QString>> folderAnswers;
  QStringList asked;
  QList<QUrl> opened;
};

// Fixture shared by the page tests. A provider container replaces the platform, the reveal call
// and the text recogniser with scripted ones, the window carries that container, and a listener
// copies each feedback event into notices. Tests mostly call a page method, run the event loop
// until a notice or state appears, then check files and widgets.
class CodePagesTest : public ::testing::Test {
 protected:
  // The provider's value is optional, and an empty one is not a message, so it is skipped. Without
  // that check the dereference would fail whenever the feedback state is cleared.
  CodePagesTest() {
    notices_ = root.listen(core::feedback::appFeedbackProvider, [this](const std::optional<AppFeedbackEvent>& e) {
      if (e) notices.push_back(*e);
    });
    // The scope goes on the window before a page is mounted, since pages are built as children of
    // this window and need the overridden providers from the start.
    core::state::attachScope(window, root);
    column = new QVBoxLayout(&window);
    window.resize(1280, 820);
  }

  // Builds a page with the given arguments followed by the window as parent, shows it and runs a
  // few events so its first build is done. The window owns the page, so a test does not delete it
  // unless closing the page is what it checks; Qt then takes it out of the window itself.
  template <class Page, class... Args>
  Page* mount(Args&&... args) {
    auto* page = new Page(std::forward<Args>(args)..., &window);
    column->addWidget(page);
    window.show();
    deskui_testing::runEvents(6);
    return page;
  }

  QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
  // On a refused picture the start is not offered, and one asked for all the same sends nothing
  // and never says "识别完成".
  void expectNothingStarts(ImageOCRPage* page) {
    EXPECT_FALSE(page->bottomBar()->primaryButton()->isEnabled());
    // Earlier messages are dropped here, so a caller must check the refusal message before calling
    // this helper.
    notices.clear();
    // Calls the start directly, past the disabled button, so the refusal has to hold in startOCR
    // itself. The check on ocrAsked below also needs a test in which no recognition has been sent
    // yet.
    auto run = page->startOCR();
    deskui_testing::runEvents(6);
    EXPECT_TRUE(ocrAsked.isEmpty());
    for (const auto& notice : notices) {
      EXPECT_FALSE(notice.message.contains(QString::fromUtf8("识别完成"))) << notice.message.toStdString();
    }
  }
  // Lists plain files sorted by name, not in the order they were written. A folder that does not
  // exist gives an empty list, so "nothing was written" can be checked even if the folder was
  // never made.
  [[nodiscard]] QStringList outputs(const QString& folder) const {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
  }
  // Returns a copy of the newest message, or nullopt when there is none. Tests assert on it before
  // reading fields where a missing message is possible.
  [[nodiscard]] std::optional<AppFeedbackEvent> last() const {
    return notices.empty() ? std::nullopt : std::optional<AppFeedbackEvent>(notices.back());
  }
  static bool readExifTagsEmpty(const QString& file) { return ExifReader::read(file).isEmpty(); }
  // Writes a 240 px QR picture below the temporary folder and returns its path. The encoding comes
  // from format and not from the name's suffix, so a .jpg name needs "jpg" passed as well; the
  // name may include subfolders.
  QString qrPicture(const QString& name, const QString& content, const char* format = "png") {
    QrCodeRenderRequest request{.content = content, .size = 240};
    request.format = QString::fromLatin1(format);
    return itt::writeFile(path(name), ImageQrcodeRenderService::instance().renderBytesNow(request));
  }

  QTemporaryDir dir;
  // The fixture keeps the concrete type to script and read it, while the container gets the same
  // object as its base type. It has to stay declared above root, whose initialiser reads it.
  std::shared_ptr<ScriptedImagePagePlatform> platform = std::make_shared<ScriptedImagePagePlatform>();
  // The node agent's recognition, scripted: answers in order (a failure when empty).
  std::deque<ImageOcrResult> ocrAnswers;
  // One entry for each recognition call, added before the call is held, fails or answers. An empty
  // list therefore means that the recogniser was never reached.
  QList<ImageOcrOptions> ocrAsked;
  // When set, the recognition waits for the test to end it.
  std::shared_ptr<core::async::Completer<ImageOcrResult>> heldOcr;
  // Files shown in the file manager through a success's open-folder action.
  QStringList revealed;
  // The overrides capture this fixture and reach the queues and lists declared above. Those
  // members are built before the container and destroyed after it, so new state that an override
  // uses belongs above this line.
  core::state::ProviderContainer root{
      {imagePagePlatformProvider.overrideWithValue(std::shared_ptr<ImagePagePlatform>(platform)),
       core::feedback::revealInFileManagerProvider.overrideWithValue(
           core::feedback::RevealInFileManager(core::async::bindFrame(
               [](auto* self, QString shown) -> QCoro::Task<bool> {
                 self->revealed << shown;
                 co_return true;
               },
               this))),
       imageOcrRecognizerProvider.overrideWithValue(ImageOcrRecognizer(
           [this](QString, ImageOcrOptions options) -> QCoro::Task<ImageOcrResult> { return recognize(options); }))}};

  // Takes the options by value because the coroutine can outlive the caller's copy while it waits.
  // A held call comes first, then an empty queue becomes a failure, and otherwise the front answer
  // is used up.
  QCoro::Task<ImageOcrResult> recognize(ImageOcrOptions options) {
    ocrAsked.append(options);
    if (heldOcr) {
      // A local copy of the pointer keeps the completer alive through the wait, even if the test
      // replaces or resets heldOcr meanwhile.
      const auto held = heldOcr;
      co_return co_await held->wait();
    }
    // Running out of answers is how a test scripts a failed recognition: it queues one answer,
    // uses it, and the next call throws.
    if (ocrAnswers.empty()) throw ImageToolError(ImageToolErrorKind::state, QString::fromUtf8("节点代理未连接"));
    ImageOcrResult answer = ocrAnswers.front();
    ocrAnswers.pop_front();
    co_return answer;
  }
  // Declared after root, so it is destroyed first: pages still in the window go while the
  // container they use is alive. Moving it above root would turn that round.
  QWidget window;
  QVBoxLayout* column = nullptr;
  core::state::ProviderSubscription notices_;
  std::vector<AppFeedbackEvent> notices;
};

TEST_F(CodePagesTest, BarcodePreviewFollowsContentTypeAndValidation) {
  auto* page = mount<ImageBarcodePage>();
  ASSERT_TRUE(page->isBuilt());
  // Nothing has been typed yet, so a fresh page must already hold content that its default type
  // can encode.
  EXPECT_EQ(page->preview()->shown(), ImageBarcodePreview::Shown::symbol);
  EXPECT_EQ(page->preview()->caption()->text(), QStringLiteral("300 × 100 px"));
  EXPECT_TRUE(page->saveButton()->isEnabled());

  page->editContent(QString());
  deskui_testing::runEvents(4);
  EXPECT_EQ(page->preview()->shown(), ImageBarcodePreview::Shown::empty);
  EXPECT_EQ(page->preview()->message()->text(), QString::fromUtf8("请输入条形码内容"));
  EXPECT_FALSE(page->preview()->caption()->isVisibleTo(page));
  EXPECT_FALSE(page->saveButton()->isEnabled());

  // Choosing a type fills in a sample that fits it, here replacing the empty content. Both the
  // page's state and the text field must show it, or the next edit would start from different
  // text.
  page->chooseType(QStringLiteral("EAN13"));
  deskui_testing::runEvents(4);
  EXPECT_EQ(page->content(), QStringLiteral("5901234123457"));
  EXPECT_EQ(page->contentField()->text(), QStringLiteral("5901234123457"));

  // A wrong check digit: the encoder's own message, saving disabled; a width change keeps it.
  page->editContent(QStringLiteral("5901234123458"));
  deskui_testing::runEvents(4);
  // EAN-13 weights the first twelve digits 1 and 3 in turn. For 590123412345 the sum is 83, so the
  // check digit that brings it to 90 is 7, and the typed 8 has to be refused.
  ASSERT_TRUE(page->barcodeError());
  EXPECT_EQ(page->preview()->shown(), ImageBarcodePreview::Shown::error);
  EXPECT_EQ(page->preview()->message()->text(),
            QString::fromUtf8(R"(BarcodeException: Unable to encode "5901234123458" to EAN 13 Barcode, checksum "8" should be "7")"));
  EXPECT_FALSE(page->saveButton()->isEnabled());
  // A size change draws the preview again from the same content. The error has to survive that,
  // otherwise dragging the width would bring back saving for a code that cannot be encoded.
  page->setBarSize(420, 100);
  deskui_testing::runEvents(4);
  EXPECT_TRUE(page->barcodeError());
  EXPECT_EQ(page->preview()->shown(), ImageBarcodePreview::Shown::error);

  page->editContent(QStringLiteral("5901234123457"));
  deskui_testing::runEvents(4);
  EXPECT_FALSE(page->barcodeError());
  EXPECT_EQ(page->preview()->shown(), ImageBarcodePreview::Shown::symbol);
  EXPECT_TRUE(page->saveButton()->isEnabled());

  page->chooseType(QStringLiteral("Code39"));
  deskui_testing::runEvents(4);
  // The valid EAN-13 text is replaced as well, so a type change puts in its own sample whether or
  // not the earlier content was empty.
  EXPECT_EQ(page->content(), QStringLiteral("1234567890"));
  // Messages that say "Invalid" read as the page's own text.
  EXPECT_EQ(page->errorMessage(QStringLiteral("BarcodeException: Invalid content")),
            QString::fromUtf8("输入内容格式不正确\n请检查是否符合所选条形码类型的要求"));
}

TEST_F(CodePagesTest, BarcodeSaveWritesTheFileIntoTheChosenFolderAndNeverOverwrites) {
  auto* page = mount<ImageBarcodePage>();
  page->chooseType(QStringLiteral("EAN8"));
  deskui_testing::runEvents(4);

  // No folder and the picker cancelled: nothing further.
  auto cancelled = page->saveBarcode();
  deskui_testing::runEvents(4);
  // The picker was shown exactly once and nobody answered. Cancelling is no failure, so there is
  // no message, and the saving flag must drop back or the button would stay blocked.
  EXPECT_EQ(platform->asked.size(), 1);
  EXPECT_TRUE(notices.empty());
  EXPECT_FALSE(page->isSaving());

  const QString out = path(QStringLiteral("codes"));
  QDir().mkpath(out);
  platform->folderAnswers = {out};
  auto saved = page->saveBarcode();
  // The save finishes later, on the event loop. Waiting for its message is what makes the folder
  // listing below dependable.
  deskui_testing::settle([&] { return !notices.empty(); });
  const QStringList files = outputs(out);
  ASSERT_EQ(files.size(), 1);
  EXPECT_TRUE(files.first().startsWith(QStringLiteral("barcode_EAN8_"))) << files.first().toStdString();
  EXPECT_TRUE(files.first().endsWith(QStringLiteral(".png")));
  const QImage image(QDir(out).filePath(files.first()));
  // The saved picture is 26 px taller than the 300 × 100 px that a fresh page's caption gives, so
  // the bar size must not be taken for the size of the file.
  EXPECT_EQ(image.size(), QSize(300, 126));
  ASSERT_TRUE(last());
  EXPECT_EQ(last()->severity, AppFeedbackSeverity::success);
  // Where the file went, and the action that shows it.
  const QString written = QDir(out).filePath(files.first());
  EXPECT_EQ(last()->message, QString::fromUtf8("已保存到 ") + written);
  ASSERT_TRUE(last()->hasAction());
  (*last()->onAction)();
  // No events run between the action and this check, so the reveal has to be requested inside the
  // action call itself. It must name the file that was written, not just its folder.
  EXPECT_EQ(revealed, QStringList{written});
  EXPECT_FALSE(page->isSaving());
  // The page remembers the chosen folder, which is why later saves elsewhere in these tests work
  // with no further picker answer queued.
  EXPECT_EQ(page->outputDir(), out);
}

TEST_F(CodePagesTest, BatchBarcodeNamesLinesAfterTheirContentAndCountsFailures) {
  auto* page = mount<ImageBatchBarcodePage>();
  // Holds a blank line, a padded line and a repeated one. Blank lines are dropped and spaces
  // trimmed, but the second A stays, so the count is 3 and not 2.
  page->input()->setPlainText(QStringLiteral("A\n\n  B  \nA\n"));
  deskui_testing::runEvents(4);
  EXPECT_EQ(page->contentLines(), (QStringList{"A", "B", "A"}));
  EXPECT_EQ(page->generateButton()->text(), QString::fromUtf8("批量生成 (3)"));
  EXPECT_EQ(page->previewContent(), QStringLiteral("A"));
  EXPECT_FALSE(page->progressPanel()->isVisibleTo(page));

  const QString out = path(QStringLiteral("batch"));
  platform->folderAnswers = {out};
  auto run = page->generateBatchBarcodes();
  deskui_testing::settle([&] { return !notices.empty(); });
  // The third line repeats A, whose name is taken, so it becomes A_2; the suffix starts at 2, not
  // 1. The list is in name order, which puts A_2 before B although B was generated earlier.
  EXPECT_EQ(outputs(out), (QStringList{"A.png", "A_2.png", "B.png"}));
  ASSERT_TRUE(last());
  EXPECT_EQ(last()->severity, AppFeedbackSeverity::success);
  // The message counts the whole run but names one file, the first one written, so that its action
  // has something definite to show in the folder.
  EXPECT_EQ(last()->message, QString::fromUtf8("批量生成完成: 成功 3, 失败 0\n已保存到 ") + QDir(out).filePath("A.png"));
  EXPECT_TRUE(last()->hasAction());
  EXPECT_EQ(page->progressPanel()->view().line, QString::fromUtf8("完成: 成功 3, 失败 0"));
  EXPECT_FALSE(page->progressPanel()->view().hasFailures);

  // The type changes the preview and the next run, not the input; a rejected line fails alone.
  page->chooseType(QStringLiteral("EAN13"));
  page->input()->setPlainText(QStringLiteral("5901234123457\n123"));
  deskui_testing::runEvents(4);
  // The preview follows the first line alone. That line is a valid EAN-13, so no error shows here,
  // although the second line will fail in the run.
  EXPECT_FALSE(page->previewError()->isVisibleTo(page));
  notices.clear();
  // No folder is queued for this run or the next one. They write to the folder remembered from the
  // first run.
  auto mixed = page->generateBatchBarcodes();
  deskui_testing::settle([&] { return !notices.empty(); });
  EXPECT_TRUE(QFileInfo::exists(QDir(out).filePath(QStringLiteral("5901234123457.png"))));
  EXPECT_TRUE(last()->message.startsWith(QString::fromUtf8("批量生成完成: 成功 1, 失败 1\n"))) << last()->message.toStdString();
  EXPECT_EQ(page->progressPanel()->view().failedItems, QString::fromUtf8("失败项: 123"));
  EXPECT_TRUE(page->progressPanel()->view().hasFailures);

  // Every line failing is no success.
  page->input()->setPlainText(QStringLiteral("12\n34"));
  deskui_testing::runEvents(4);
  // Now the first line, 12, is itself no EAN-13, so the preview reports it before anything is
  // generated.
  EXPECT_TRUE(page->previewError()->isVisibleTo(page));
  EXPECT_TRUE(page->previewError()->text().startsWith(QString::fromUtf8("格式错误: BarcodeException: ")));
  notices.clear();
  auto failed = page->generateBatchBarcodes();
  deskui_testing::settle([&] { return !notices.empty(); });
  EXPECT_EQ(last()->severity, AppFeedbackSeverity::warning);
  EXPECT_EQ(page->runState().failedCount, 2);
}

TEST_F(CodePagesTest, ABatchKeepsTheFormatItStartedWithWhenTheSettingChangesMidRun) {
  // Pairs each file's suffix with the format Qt's reader reports, so a name and content that
  // disagree would show up as something like png=jpeg. The reader calls the format jpeg, which
  // makes a proper .jpg read jpg=jpeg.
  const auto formatsOf = [](const QString& folder) {
    QStringList seen;
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
      seen << name.section('.', -1) + "=" + QString::fromLatin1(QImageReader(QDir(folder).filePath(name)).format());
    }
    return seen;
  };
  auto* barcodes = mount<ImageBatchBarcodePage>();
  barcodes->input()->setPlainText(QStringLiteral("A\nB"));
  deskui_testing::runEvents(4);
  platform->folderAnswers = {path(QStringLiteral("bars"))};
  // The setting changes right after this call returns, with no events run in between. The run must
  // therefore have taken its format before its first wait; reading the setting again for each line
  // would give jpg files.
  auto bars = barcodes->generateBatchBarcodes();
  barcodes->setOutputFormat(QStringLiteral("jpg"));  // switched while the run goes
  deskui_testing::settle([&] { return !notices.empty(); });
  EXPECT_EQ(formatsOf(path(QStringLiteral("bars"))), (QStringList{"png=png", "png=png"}));

  // Without clearing, the wait further down would end at once on the barcode run's message. The QR
  // run then switches the other way, from jpg to png, so neither format can pass merely by being
  // the default.
  notices.clear();
  auto* codes = mount<ImageBatchQrcodePage>();
  codes->input()->setPlainText(QStringLiteral("a\nb"));
  codes->setOutputFormat(QStringLiteral("jpg"));
  deskui_testing::runEvents(4);
  platform->folderAnswers = {path(QStringLiteral("qrs"))};
  auto qrs = codes->generateBatchQRCodes();
  codes->setOutputFormat(QStringLiteral("png"));
  deskui_testing::settle([&] { return !notices.empty(); });
  EXPECT_EQ(formatsOf(path(QStringLiteral("qrs"))), (QStringList{"jpg=jpeg", "jpg=jpeg"}));
}

TEST_F(CodePagesTest, BatchBarcodeReportsAFolderThatCannotBeMade) {
  auto* page = mount<ImageBatchBarcodePage>();
  page->input()->setPlainText(QStringLiteral("ONE"));
  deskui_testing::runEvents(4);
  const QString blocker = itt::writeFile(path(QStringLiteral("file")), "x");
  // The chosen folder lies below a regular file, where no directory can be created. This makes the
  // folder step fail without depending on access rights.
  platform->folderAnswers = {QDir(blocker).filePath(QStringLiteral("sub"))};
  auto run = page->generateBatchBarcodes();
  deskui_testing::settle([&] { return !notices.empty(); });
  ASSERT_TRUE(last());
  EXPECT_EQ(last()->severity, AppFeedbackSeverity::error);
  EXPECT_TRUE(last()->message.startsWith(QString::fromUtf8("无法创建输出目录: "))) << last()->message.toStdString();
  // A failure this early must still end the run. If generating stayed set, the button would remain
  // disabled and the user could not try another folder.
  EXPECT_FALSE(page->runState().generating);
  EXPECT_TRUE(page->generateButton()->isEnabled());
}

TEST_F(CodePagesTest, QrPageOpensOnTheBoundedTabAndALogoForcesLevelH) {
  struct Case {
    int initialTab;
    int shown;
  };
  // Tab numbers outside the two tabs are pulled to the nearest one: 5 opens tab 1 and -1 opens tab
  // 0. These pages are built without being mounted, since the tab is settled in the constructor.
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{5, 1}, Case{-1, 0}}) {
    ImageQRCodePage page(c.initialTab);
    EXPECT_EQ(page.currentTab(), c.shown) << c.initialTab;
  }
  auto* page = mount<ImageQRCodePage>(0);
  // The preview's encoder comes with the image codes module, which the page loads off the Qt thread.
  page->editContent(QStringLiteral("x"));
  // Waits for the first code rather than for a fixed number of events, because the encoder's
  // loading time varies. Once it is there, a few events are enough for the later preview checks.
  deskui_testing::settle([&] { return page->preview()->shown() == QrCodePreviewView::Shown::code; });
  page->chooseLevel(QStringLiteral("L"));
  deskui_testing::runEvents(4);
  EXPECT_EQ(page->errorCorrectionLevel(), QStringLiteral("L"));
  const QString logo = itt::saveImage(itt::gradientImage(40, 40), path(QStringLiteral("logo.png")));
  platform->fileAnswers = {{logo}};
  page->selectLogo();
  deskui_testing::runEvents(4);
  EXPECT_EQ(page->errorCorrectionLevel(), QStringLiteral("H"));
  EXPECT_FALSE(page->levelTile()->isEnabled());
  page->chooseLevel(QStringLiteral("Q"));  // no input while the logo is set
  page->removeLogo();
  deskui_testing::runEvents(4);
  // L proves two things: the level from before the logo was kept, and the Q chosen meanwhile was
  // dropped. Had Q been stored for later, it would appear here.
  EXPECT_EQ(page->errorCorrectionLevel(), QStringLiteral("L"));
  EXPECT_TRUE(page->levelTile()->isEnabled());

  // Only spaces still make a code; the empty content shows the empty state and blocks saving.
  page->editContent(QStringLiteral("   "));
  // Single-code content is not trimmed, unlike the lines of a batch. Three spaces are content to
  // encode, and the empty string alone leads to the empty state.
  deskui_testing::runEvents(4);
  EXPECT_EQ(page->preview()->shown(), QrCodePreviewView::Shown::code);
  EXPECT_TRUE(page->saveButton()->isEnabled());
  page->editContent(QString());
  deskui_testing::runEvents(4);
  EXPECT_EQ(page->preview()->shown(), QrCodePreviewView::Shown::empty);
  EXPECT_FALSE(page->saveButton()->isEnabled());
  EXPECT_EQ(QrPreviewSizes::forArea(1000, 800).code, 280);
  // A 300 × 300 area gives a card of 268, which is 32 less than its side, so the card keeps a
  // margin inside the area.
  EXPECT_EQ(QrPreviewSizes::forArea(300, 300).card, 268);
}

TEST_F(CodePagesTest, QrSaveWritesACodeThatReadsBackInEitherFormat) {
  auto* page = mount<ImageQRCodePage>(0);
  const QString out = path(QStringLiteral("qr"));
  QDir().mkpath(out);
  platform->folderAnswers = {out};
  page->applyTemplate(QStringLiteral("https://"));
  // The é lies outside ASCII, so reading the file back also shows that the text encoding survives
  // both drawing and decoding. The edit replaces what the template put in.
  page->editContent(QStringLiteral("https://corvane.example/é"));
  auto png = page->saveQRCode();
  deskui_testing::settle([&] { return !notices.empty(); });
  ASSERT_EQ(outputs(out).size(), 1);
  const QString pngName = outputs(out).first();
  EXPECT_TRUE(pngName.startsWith(QStringLiteral("qrcode_")) && pngName.endsWith(QStringLiteral(".png")));
  EXPECT_EQ(ImageQRCodeService::instance().decodeFileNow(QDir(out).filePath(pngName)).content,
            QStringLiteral("https://corvane.example/é"));
  EXPECT_EQ(last()->message, QString::fromUtf8("已保存到 ") + QDir(out).filePath(pngName));
  EXPECT_TRUE(last()->hasAction());

  page->setOutputFormat(QStringLiteral("jpg"));
  notices.clear();
  // The queue held one folder and the first save used it. This save succeeds because the page kept
  // that folder, and the PNG is still in it, hence the filter on .jpg.
  auto jpg = page->saveQRCode();
  deskui_testing::settle([&] { return !notices.empty(); });
  QStringList jpgs = outputs(out).filter(QStringLiteral(".jpg"));
  ASSERT_EQ(jpgs.size(), 1);
  QImageReader reader(QDir(out).filePath(jpgs.first()));
  EXPECT_EQ(reader.format(), QByteArray("jpeg"));

  page->editContent(QString());
  notices.clear();
  // Called directly although the button is off for empty content. The method has to refuse by
  // itself, with a warning that names what is missing.
  auto empty = page->saveQRCode();
  deskui_testing::runEvents(4);
  ASSERT_TRUE(last());
  EXPECT_EQ(last()->severity, AppFeedbackSeverity::warning);
  EXPECT_EQ(last()->message, QString::fromUtf8("请输入二维码内容"));
}

// The logo's pictures are decoded on a worker within the pixel cap, never while the page refreshes.
TEST_F(CodePagesTest, TheQrLogoIsDecodedOffTheUiThreadAndALogoTooLargeSaysSo) {
  const QString logo = itt::saveImage(itt::gradientImage(40, 30), path(QStringLiteral("logo.png")));
  // At four bytes a pixel, 60000 × 60000 would need 14.4 billion bytes. The file holds just a
  // header with these figures, so the size has to be judged from the header before any memory is
  // set aside for pixels.
  const QString huge = itt::writeFile(path(QStringLiteral("huge.png")), itt::pngHeaderOnly(60000, 60000));
  QrCodePreviewView view;
  view.resize(400, 400);
  view.setRequest({.content = QStringLiteral("x"), .logoPath = logo}, QStringLiteral("e"), QStringLiteral("x"));
  EXPECT_TRUE(view.logo().isNull());  // nothing of the file was decoded on the way here
  deskui_testing::settle([&] { return !view.logo().isNull(); });
  EXPECT_EQ(view.logo().size(), QSize(40, 30));
  view.setRequest({.content = QStringLiteral("x"), .logoPath = huge}, QStringLiteral("e"), QStringLiteral("x"));
  // There is no signal to wait for when nothing should appear, so the loop simply runs for a
  // while. The earlier 40 × 30 logo must be gone too, or the preview would show a picture that is
  // no longer chosen.
  deskui_testing::runEventsFor(200);
  EXPECT_TRUE(view.logo().isNull());

  // The thumbnail's answer has three states: no value while loading, a null image when the file
  // cannot be used, and the picture itself. Asking starts the load, and ready is sent once per
  // finished file, a failed one included.
  QrLogoThumbnail tile(160);
  int ready = 0;
  QObject::connect(&tile, &QrLogoThumbnail::ready, [&] { ++ready; });
  EXPECT_FALSE(tile.get(logo).has_value());  // loading
  deskui_testing::settle([&] { return ready == 1; });
  ASSERT_TRUE(tile.get(logo).has_value());
  EXPECT_EQ(tile.get(logo)->size(), QSize(40, 30));
  EXPECT_FALSE(tile.get(huge).has_value());
  deskui_testing::settle([&] { return ready == 2; });
  ASSERT_TRUE(tile.get(huge).has_value());
  EXPECT_TRUE(tile.get(huge)->isNull());  // the broken-image tile

  // Saving with that logo names the cause instead of decoding 14 GB.
  auto* page = mount<ImageQRCodePage>(0);
  const QString out = path(QStringLiteral("qr"));
  QDir().mkpath(out);
  platform->folderAnswers = {out};
  platform->fileAnswers = {{huge}};
  page->editContent(QStringLiteral("x"));
  page->selectLogo();
  // Starts straight after the logo is picked, with no events run, so the save cannot lean on the
  // preview having judged the logo already. It has to find the size itself.
  auto save = page->saveQRCode();
  deskui_testing::settle([&] { return !notices.empty(); });
  ASSERT_TRUE(last());
  EXPECT_EQ(last()->severity, AppFeedbackSeverity::error);
  EXPECT_TRUE(last()->message.contains(QString::fromUtf8("60000×60000"))) << last()->message.toStdString();
  EXPECT_TRUE(outputs(out).isEmpty());
}

TEST_F(CodePagesTest, QrDecodeTakesTheFirstSupportedImageOfADrop) {
  auto* page = mount<ImageQRCodePage>(1);
  const QString text = itt::writeFile(path(QStringLiteral("notes.txt")), "hello");
  const QString png = qrPicture(QStringLiteral("code.PNG"), QStringLiteral("first"));
  // The text file comes first and is passed over, and the upper-case .PNG counts as a supported
  // suffix. The path shown must be the picture's, not that of the first dropped file.
  auto drop = page->handleDroppedFilesForDecode({text, png});
  deskui_testing::settle([&] { return page->decodedContent().has_value(); });
  EXPECT_EQ(page->decodedContent(), QStringLiteral("first"));
  EXPECT_EQ(page->decodeImagePath(), png);
  EXPECT_EQ(last()->severity, AppFeedbackSeverity::success);

  // A folder whose only image lies in a subfolder.
  qrPicture(QStringLiteral("tree/deeper/inner.jpg"), QStringLiteral("nested"), "jpg");
  itt::writeFile(path(QStringLiteral("tree/readme.md")), "x");
  auto folder = page->handleDroppedFilesForDecode({path(QStringLiteral("tree"))});
  // Waits for the new text rather than for any text, because the result of the previous drop may
  // still be there when this one starts.
  deskui_testing::settle([&] { return page->decodedContent() == QStringLiteral("nested"); });
  EXPECT_EQ(page->decodedContent(), QStringLiteral("nested"));

  // A GIF alone is no supported image.
  const QString gif = itt::saveImage(itt::gradientImage(8, 8), path(QStringLiteral("a.gif")));
  notices.clear();
  auto refused = page->handleDroppedFilesForDecode({gif});
  deskui_testing::settle([&] { return !notices.empty(); });
  EXPECT_EQ(last()->message, QString::fromUtf8("没有找到支持的图片文件"));

  // A picture without a code: the service's reason; the image stays shown.
  const QString plain = itt::saveImage(itt::filledImage(64, 64, 0xffffff), path(QStringLiteral("plain.png")));
  notices.clear();
  // Goes straight to the decoder, past the drop filter, so the failure comes from the picture's
  // content and not from its file type.
  auto none = page->decodeImageFile(plain);
  deskui_testing::settle([&] { return !notices.empty(); });
  EXPECT_EQ(last()->severity, AppFeedbackSeverity::warning);
  EXPECT_EQ(last()->message, QString::fromUtf8("未识别到二维码内容"));
  EXPECT_EQ(page->decodeImagePath(), plain);
  EXPECT_FALSE(page->decodedContent());
  // The result panel says why, instead of still inviting a choice.
  deskui_testing::runEvents(3);
  auto* failure = page->findChild<QLabel*>(QStringLiteral("image_qrcode_decode_failure"));
  ASSERT_NE(failure, nullptr);
  EXPECT_TRUE(failure->isVisible());
  EXPECT_EQ(failure->text(), QString::fromUtf8("未识别到二维码内容"));
  EXPECT_FALSE(itt::shownLabel(page, QString::fromUtf8("选择图片后将显示识别结果")));

  // Reselect while a decode runs: its answer belongs to the image cleared and shows nowhere.
  auto stale = page->decodeImageFile(png);
  // Follows the start with no events in between, so the decode is still open when its image is
  // cleared. The wait afterwards gives the late answer time to arrive; the page must then drop it.
  page->reselectDecodeImage();
  deskui_testing::runEventsFor(300);
  EXPECT_FALSE(page->decodeImagePath());
  EXPECT_FALSE(page->decodedContent());
}

// A PNG whose header claims the size (the CRC of its IHDR made to match); no pixels to speak of.
QByteArray pngHeaderClaiming(int width, int height) {
  // Starts from a real 1 × 1 PNG and patches it, so everything except the claimed size is well
  // formed. IHDR is the first chunk by the PNG standard, which is what makes the fixed offsets
  // below hold.
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  itt::filledImage(1, 1, 0x000000).save(&buffer, "PNG");
  QByteArray png = buffer.data();
  // Writes four bytes with the highest first, as PNG stores its numbers. For 60000, which is
  // 0xEA60, the bytes are 00 00 EA 60.
  const auto put = [&png](int at, quint32 value) {
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xff);
  };
  put(16, static_cast<quint32>(width));
  put(20, static_cast<quint32>(height));
  quint32 crc = 0xffffffffu;
  // The CRC covers the chunk's type and data but not its length: bytes 12 to 28, four for the type
  // and thirteen of data. It must be computed after width and height are in place. A wrong sum
  // would get the file refused as damaged, and the size check would never be reached.
  for (int i = 12; i < 29; ++i) {
    crc ^= static_cast<quint8>(png[i]);
    // One step of the usual bitwise CRC-32. The subtraction gives all ones when the lowest bit is
    // set and zero otherwise, so the polynomial is mixed in exactly when it is needed, without a
    // branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  // The running value is inverted at the end, as the standard asks, and stored right behind the
  // chunk's data.
  put(29, ~crc);
  return png;
}

TEST_F(CodePagesTest, QrDecodeReadsThePictureOffTheUiThreadAndRefusesOneTooLarge) {
  auto* page = mount<ImageQRCodePage>(1);
  const QString huge = itt::writeFile(path(QStringLiteral("huge.png")), pngHeaderClaiming(60000, 60000));
  auto decode = page->decodeImageFile(huge);
  // Nothing of the picture was read on the way here: the square waits for its worker.
  auto* square = page->findChild<QLabel*>(QStringLiteral("image_qrcode_decode_image"));
  ASSERT_NE(square, nullptr);
  EXPECT_TRUE(square->pixmap().isNull());
  deskui_testing::settle([&] { return !notices.empty(); });
  ASSERT_TRUE(last());
  EXPECT_EQ(last()->severity, AppFeedbackSeverity::warning);
  EXPECT_TRUE(last()->message.contains(QString::fromUtf8("60000×60000"))) << last()->message.toStdString();
  // The one cap of every picture tool.
  EXPECT_TRUE(last()->message.contains(QStringLiteral("300"))) << last()->message.toStdString();
  // The refused picture stays chosen, so the user sees which file the warning is about, and the
  // decoding flag is back down so another can be tried.
  EXPECT_EQ(page->decodeImagePath(), huge);
  EXPECT_FALSE(page->isDecoding());
}

TEST_F(CodePagesTest, QrDecodedTextOpensOnlyAsAWebAddress) {
  auto* page = mount<ImageQRCodePage>(1);
  // Offering the button and opening the address are two decisions. In these cases the button
  // follows a lower-case http at the start, while opening also needs a real web address with a
  // host: httpfoo has no scheme, and http:/etc/passwd and https:calc.exe have no host.
  struct Case {
    const char* content;
    bool button;
    bool opens;
  };
  const Case cases[] = {
      {"https://corvane.example/a?b=1", true, true},
      {"http://corvane.example", true, true},
      {"HTTPS://CORVANE.EXAMPLE", false, false},
      {"httpfoo", true, false},
      {"http:/etc/passwd", true, false},
      {"https:calc.exe", true, false},
      {"file:///etc/passwd", false, false},
  };
  for (const auto& c : cases) {
    const QString content = QString::fromUtf8(c.content);
    const QString picture = qrPicture(QStringLiteral("open.png"), content);
    auto decode = page->decodeImageFile(picture);
    // The same file name serves each case and the previous text may still be shown, so the wait
    // compares with this case's content. Waiting for any text could check the wrong row.
    deskui_testing::settle([&] { return page->decodedContent() == content; });
    ASSERT_EQ(page->decodedContent(), content) << c.content;
    EXPECT_EQ(page->resultPanel()->openButton()->isVisibleTo(page->resultPanel()), c.button) << c.content;
    platform->opened.clear();
    // Called even where the button is hidden, so the check has to be in this method and not in the
    // button's visibility.
    page->openDecodedUrl();
    EXPECT_EQ(platform->opened.size(), c.opens ? 1 : 0) << c.content;
    QFile::remove(picture);
  }
  page->copyDecodedContent();
  EXPECT_EQ(last()->severity, AppFeedbackSeverity::info);
}


TEST_F(CodePagesTest, BatchQrCountsLinesAndRendersEveryLineAtLevelHWithALogo) {
  auto* page = mount<ImageBatchQrcodePage>();
  EXPECT_FALSE(page->bottomBar()->isVisibleTo(page));
  page->input()->setPlainText(QStringLiteral("a\n\n  b  \n"));
  deskui_testing::runEvents(4);
  EXPECT_EQ(page->contentLines(), (QStringList{"a", "b"}));
  EXPECT_TRUE(page->bottomBar()->isVisibleTo(page));
  EXPECT_EQ(page->bottomBar()->primaryButton()->text(), QString::fromUtf8("批量生成 (2)"));

  const QString logo = itt::saveImage(itt::gradientImage(60, 60), path(QStringLiteral("logo.png")));
  platform->fileAnswers = {{logo}};
  page->selectLogo();
  page->chooseLevel(QStringLiteral("L"));  // ignored while the logo is set
  // Three equal lines give three files, and the names must not collide. The logo and the ignored
  // level change stay in force for the run.
  page->input()->setPlainText(QStringLiteral("same\nsame\nsame"));
  deskui_testing::runEvents(4);
  const QString out = path(QStringLiteral("qrs"));
  platform->folderAnswers = {out};
  auto run = page->generateBatchQRCodes();
  deskui_testing::settle([&] { return !notices.empty(); });
  EXPECT_EQ(outputs(out), (QStringList{"same.png", "same_2.png", "same_3.png"}));
  EXPECT_TRUE(last()->message.startsWith(QString::fromUtf8("批量生成完成: 成功 3, 失败 0\n"))) << last()->message.toStdString();
  for (const QString& name : outputs(out)) {
    // Reading each file back shows that the code still works with the logo drawn over it, not
    // merely that a file was written.
    EXPECT_EQ(ImageQRCodeService::instance().decodeFileNow(QDir(out).filePath(name)).content, QStringLiteral("same"));
  }

  // The logo gone before the run: every line fails, and that is no success.
  QFile::remove(logo);
  notices.clear();
  auto failed = page->generateBatchQRCodes();
  deskui_testing::settle([&] { return !notices.empty(); });
  EXPECT_EQ(last()->severity, AppFeedbackSeverity::warning);
  EXPECT_EQ(page->runState().failedCount, 3);
  // Failed lines are listed one by one, repeats included, so the list agrees with the count of 3.
  EXPECT_EQ(page->progressPanel()->view().failedItems, QString::fromUtf8("失败项: same, same, same"));
}

TEST(ImageOcrPageRules, CountsExportsAndHeights) {
  // The text has a blank line between a and b and ends with a line break. Lines holding nothing
  // but white space do not count, and \r\n ends one line, not two.
  EXPECT_EQ(imageOcrCountLines(QStringLiteral("a\r\n\r\n b \n")), 2);
  EXPECT_EQ(imageOcrCountLines(QStringLiteral("  ")), 0);
  EXPECT_EQ(imageOcrCompactPanelHeight(std::nullopt), 372);
  EXPECT_EQ(imageOcrCompactPanelHeight(500), 280);
  EXPECT_EQ(imageOcrCompactPanelHeight(1200), 494);
  // The text export is the edited text byte for byte: the quote is not escaped and no line break
  // is added. It also works with no recognition result at hand.
  EXPECT_EQ(formatImageOcrExportContent(QStringLiteral("text"), QStringLiteral("x\"y"), std::nullopt), QByteArray("x\"y"));
  // In JSON the quote is escaped but é is written as it is. totalChars is 2 because it counts
  // characters; the same text takes three bytes in UTF-8.
  EXPECT_EQ(formatImageOcrExportContent(QStringLiteral("json"), QStringLiteral("é\""), std::nullopt),
            QByteArray("{\n  \"text\": \"é\\\"\",\n  \"totalChars\": 2\n}\n"));
  // "same" means the picture's own folder and ignores the chosen /c. With "custom" and nothing
  // chosen, the empty string in the last check means there is no folder yet.
  EXPECT_EQ(imageOcrOutputDirectory(QStringLiteral("/c"), QStringLiteral("/p/a.png"), QStringLiteral("same")),
            QStringLiteral("/p"));
  EXPECT_EQ(imageOcrOutputDirectory(QString(), QStringLiteral("/p/a.png"), QStringLiteral("custom")), QString());
}

TEST_F(CodePagesTest, OcrRecognisesShowsStatisticsAndExportsWithoutOverwriting) {
  auto* page = mount<ImageOCRPage>();
  const QString photo = itt::saveImage(itt::gradientImage(40, 30), path(QStringLiteral("photo.png")));
  // A folder with a text file and the picture: the picture is chosen.
  itt::writeFile(path(QStringLiteral("notes.txt")), "x");
  auto drop = page->handleDroppedFiles({dir.path()});
  deskui_testing::settle([&] { return page->imagePath().has_value(); });
  EXPECT_EQ(page->imagePath(), photo);
  EXPECT_TRUE(page->bottomBar()->isVisibleTo(page));

  // Both languages are on from the start, so two calls leave none. The start must then warn before
  // it reaches the recogniser, which the empty ocrAsked shows.
  page->toggleLanguage(QStringLiteral("zh"), false);
  page->toggleLanguage(QStringLiteral("en"), false);
  auto none = page->startOCR();
  deskui_testing::runEvents(4);
  EXPECT_EQ(last()->severity, AppFeedbackSeverity::warning);
  EXPECT_TRUE(ocrAsked.isEmpty());
  // English goes on first, and the request is expected to carry en before zh.
  page->toggleLanguage(QStringLiteral("en"), true);
  page->toggleLanguage(QStringLiteral("zh"), true);

  // The raw text is nine characters long counting spaces and line breaks, but the result says 3.
  // The message further down must show the result's own figure and not the length of the text.
  ocrAnswers = {ImageOcrResult{.text = QStringLiteral("a\r\n\r\n b \n"), .totalChars = 3, .confidence = 0.9,
                               .processingTimeMs = 640, .engineName = QStringLiteral("PaddleOCR")}};
  auto run = page->startOCR();
  deskui_testing::settle([&] { return page->recognizedText().has_value(); });
  ASSERT_EQ(ocrAsked.size(), 1);
  EXPECT_EQ(ocrAsked.first().languages, (QStringList{"en", "zh"}));
  EXPECT_EQ(page->lineCount(), 2);
  EXPECT_EQ(page->confidenceValue()->text(), QStringLiteral("90.0%"));
  EXPECT_EQ(page->confidenceValue()->property("confidenceTone").toInt(), 1);  // exactly 0.9 is a warning
  EXPECT_FALSE(page->bottomBar()->isVisibleTo(page));
  EXPECT_EQ(last()->message, QString::fromUtf8("识别到 3 个字符"));

  // Custom location and the chooser cancelled with no folder ever chosen: nothing written.
  page->setOutputLocation(QStringLiteral("custom"));
  notices.clear();
  auto cancelled = page->exportText();
  deskui_testing::runEvents(6);
  EXPECT_TRUE(notices.empty());
  // A cancelled chooser must not fall back to the picture's folder, which would put a file where
  // the user did not ask for one.
  EXPECT_EQ(outputs(dir.path()).filter(QStringLiteral("_ocr")).size(), 0);
  page->setOutputLocation(QStringLiteral("same"));

  // An export with the expected name already exists. It must keep its content, the new one takes
  // the suffix _1, and the message has to name that file. The line breaks go out exactly as
  // recognised.
  itt::writeFile(path(QStringLiteral("photo_ocr.txt")), "older");
  notices.clear();
  auto exported = page->exportText();
  deskui_testing::settle([&] { return !notices.empty(); });
  EXPECT_EQ(itt::readFile(path(QStringLiteral("photo_ocr.txt"))), QByteArray("older"));
  EXPECT_EQ(itt::readFile(path(QStringLiteral("photo_ocr_1.txt"))), QByteArray("a\r\n\r\n b \n"));
  EXPECT_EQ(last()->message, QString::fromUtf8("已导出到: ") + path(QStringLiteral("photo_ocr_1.txt")));
  EXPECT_TRUE(last()->hasAction());

  // JSON keeps the result's keys in their order.
  page->setOutputFormat(QStringLiteral("json"));
  notices.clear();
  auto json = page->exportText();
  deskui_testing::settle([&] { return !notices.empty(); });
  const QByteArray written = itt::readFile(path(QStringLiteral("photo_ocr.json")));
  // Sorted keys would put confidence ahead of text. Seeing text first shows that the result's own
  // order is kept.
  EXPECT_TRUE(written.startsWith("{\n  \"text\": ")) << written.toStdString();
  EXPECT_LT(written.indexOf("\"confidence\""), written.indexOf("\"lines\""));

  // A failure keeps the image and offers the start again; a reselect drops a running call.
  page->reselect();
  auto again = page->handleDroppedFiles({photo});
  deskui_testing::settle([&] { return page->imagePath().has_value(); });
  notices.clear();
  // The single queued answer was used above, so this recognition throws. The page has to catch
  // that, name the failure and stay ready for another start.
  auto failed = page->startOCR();
  deskui_testing::settle([&] { return !notices.empty(); });
  EXPECT_EQ(last()->severity, AppFeedbackSeverity::error);
  EXPECT_TRUE(last()->message.startsWith(QString::fromUtf8("OCR 识别失败: "))) << last()->message.toStdString();
  EXPECT_EQ(page->imagePath(), photo);
  EXPECT_FALSE(page->isRecognizing());
  EXPECT_TRUE(page->bottomBar()->isVisibleTo(page));
}

// Like every other picture tool, OCR names a picture over the pixel cap as too large when it is
// chosen, and nothing can start on it: no call, never "识别完成！".
TEST_F(CodePagesTest, OcrNamesAPictureOverTheCapAndStartsNothingOnIt) {
  auto* page = mount<ImageOCRPage>();
  // 20000 × 15050 makes 301 million pixels, far fewer than the 3.6 billion used for the QR page,
  // so a much looser limit would be noticed here.
  const QString huge = itt::writeFile(path(QStringLiteral("huge.png")), pngHeaderClaiming(20000, 15050));
  auto drop = page->handleDroppedFiles({huge});
  deskui_testing::settle([&] { return !notices.empty(); });
  ASSERT_TRUE(last());
  EXPECT_EQ(last()->severity, AppFeedbackSeverity::warning);
  EXPECT_TRUE(last()->message.contains(QString::fromUtf8("20000×15050"))) << last()->message.toStdString();
  EXPECT_TRUE(last()->message.contains(QStringLiteral("300"))) << last()->message.toStdString();
  EXPECT_EQ(page->imagePath(), huge);
  expectNothingStarts(page);
  // Another picture is taken as before.
  const QString photo = itt::saveImage(itt::gradientImage(40, 30), path(QStringLiteral("photo.png")));
  auto other = page->handleDroppedFiles({photo});
  // Its check (in the reader process) takes a moment on a loaded machine.
  deskui_testing::settle([&] { return page->imagePath() == photo && page->bottomBar()->primaryButton()->isEnabled(); });
  EXPECT_TRUE(page->bottomBar()->primaryButton()->isEnabled());
}

// OCR takes a picture through the check every picture tool makes, and with its words: what the
// others refuse is named when it is chosen, 开始识别 is never offered on it and nothing is sent.
TEST_F(CodePagesTest, OcrRefusesWhatEveryPictureToolRefusesWithTheirWords) {
  const QByteArray png = deskui_testing::encodedPicture(deskui_testing::noisePicture(64, 48), "PNG");
  const QByteArray tiffBytes = deskui_testing::encodedPicture(deskui_testing::noisePicture(64, 48), "TIFF");
  // Writes the lowest byte first, as many bytes as asked for. 20000 is 0x4E20, so with a width of
  // 4 it becomes 20 4E 00 00.
  const auto le = [](quint32 v, int width) {
    QByteArray out;
    for (int i = 0; i < width; ++i) out.append(char((v >> (8 * i)) & 0xFF));
    return out;
  };
  // One TIFF directory entry of twelve bytes: the tag, field type 4 for a 32-bit number, a count
  // of one, and the value itself, which fits in place and needs no offset.
  const auto entry = [&](int tag, quint32 value) { return le(tag, 2) + le(4, 2) + le(1, 4) + le(value, 4); };
  // A whole TIFF directory in 110 bytes: the little-endian header, an offset of 8 to the
  // directory, eight entries in ascending tag order as the format requires, and a zero for no
  // further directory. Width and height claim 20000 each. The length given for the first string
  // keeps its zero byte.
  const QByteArray hugeTiff = QByteArray("II*\0", 4) + le(8, 4) + le(8, 2) + entry(256, 20000) + entry(257, 20000) +
                              entry(258, 8) + entry(259, 1) + entry(262, 1) + entry(273, 8) + entry(278, 20000) +
                              entry(279, 1) + le(0, 4);
  // Each row is a file and the start of the message it must lead to. The GIF shows why the canvas
  // is not enough: it is 10 × 10, but its frame claims 20000 × 20000, and it is the frame that has
  // to be refused.
  const struct {
    const char* name;
    QByteArray bytes;
    const char* words;
  } cases[] = {
      {"liar.gif", deskui_testing::gifWithFrames(10, 10, {{0, 0, 20000, 20000}}), "图片过大（20000×20000）"},
      {"empty.png", QByteArray(), "无法读取图片：文件已损坏或不是图片"},
      {"page.png", QByteArray("<!doctype html><html><body>not a picture</body></html>"), "无法读取图片：文件已损坏或不是图片"},
      {"cut.png", deskui_testing::cutShort(png), "图片数据不完整：文件被截断或没有完整保存"},
      // A TIFF, which only OCR's pick takes, goes through the same check.
      {"huge.tiff", hugeTiff, "图片过大（20000×20000）"},
      {"cut.tiff", deskui_testing::cutShort(tiffBytes), "图片数据不完整：文件被截断或没有完整保存"},
  };
  auto* page = mount<ImageOCRPage>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = itt::writeFile(path(QString::fromLatin1(c.name)), c.bytes);
    notices.clear();
    platform->fileAnswers = {{file}};
    page->selectFile();
    // The path is there at once, before the check has an answer. During that time the button must
    // not be offered, which is why the message is waited for separately.
    ASSERT_TRUE(page->imagePath() == file);
    deskui_testing::settle([&] { return !notices.empty(); });
    ASSERT_TRUE(last());
    EXPECT_EQ(last()->severity, AppFeedbackSeverity::warning);
    EXPECT_TRUE(last()->message.startsWith(QString::fromUtf8(c.words))) << last()->message.toStdString();
    expectNothingStarts(page);
    // Puts the page back to having no picture, so the next case cannot pass on what this one left
    // behind.
    page->reselect();
  }
  // A picture whose check passes is offered; a TIFF, which the picker names, too.
  QImage picture = deskui_testing::noisePicture(40, 30);
  const QString tiff = path(QStringLiteral("scan.tiff"));
  ASSERT_TRUE(picture.save(tiff, "TIFF"));
  for (const QString& good : {itt::writeFile(path(QStringLiteral("photo.png")), png), tiff}) {
    SCOPED_TRACE(good.toStdString());
    notices.clear();
    platform->fileAnswers = {{good}};
    page->selectFile();
    const auto offered = [&] { return page->bottomBar()->primaryButton()->isEnabled(); };
    deskui_testing::settle(offered);
    ASSERT_TRUE(offered());
    // An accepted picture leads to no message at all; the enabled button is the only sign.
    EXPECT_TRUE(notices.empty());
    page->reselect();
  }
}

TEST_F(CodePagesTest, AClosedOcrPageIsNotTouchedWhenItsHeldCallFails) {
  auto* page = mount<ImageOCRPage>();
  const QString photo = itt::saveImage(itt::gradientImage(40, 30), path(QStringLiteral("photo.png")));
  auto drop = page->handleDroppedFiles({photo});
  deskui_testing::settle([&] { return page->imagePath().has_value(); });
  // Holding the recogniser keeps the page's call open for as long as the test wants, so the page
  // can be closed in the middle of it.
  heldOcr = std::make_shared<core::async::Completer<ImageOcrResult>>();
  auto run = page->startOCR();
  ASSERT_TRUE(page->isRecognizing());
  notices.clear();
  // The page goes before the held call fails; the other order would let it handle the error
  // normally. When the wait then ends, the page's code must notice that its page is gone and
  // neither touch it nor send a message.
  delete page;
  heldOcr->completeError(std::make_exception_ptr(ImageToolError(ImageToolErrorKind::state, QStringLiteral("gone"))));
  deskui_testing::runEvents(6);
  EXPECT_TRUE(notices.empty());
}

TEST_F(CodePagesTest, ClosedBatchPagesAreNotTouchedWhenTheirRunsFailAfterward) {
  // Barcode: the folder step is in flight when the page goes; every line then fails to encode.
  auto* barcodes = mount<ImageBatchBarcodePage>();
  barcodes->chooseType(QStringLiteral("EAN13"));
  barcodes->input()->setPlainText(QStringLiteral("12\n34\n56"));
  deskui_testing::runEvents(4);
  platform->folderAnswers = {path(QStringLiteral("bars"))};
  auto bars = barcodes->generateBatchBarcodes();
  // The flag is set inside the call, before any events run, so the delete below is sure to hit a
  // run in progress.
  ASSERT_TRUE(barcodes->runState().generating);
  notices.clear();
  delete barcodes;
  // QR: the logo is gone, so the render on its worker fails for every line.
  auto* codes = mount<ImageBatchQrcodePage>();
  const QString logo = itt::saveImage(itt::gradientImage(40, 40), path(QStringLiteral("logo.png")));
  platform->fileAnswers = {{logo}};
  codes->selectLogo();
  codes->input()->setPlainText(QStringLiteral("a\nb\nc"));
  deskui_testing::runEvents(4);
  // Removed after the page took it, so the fault appears while the codes are drawn. That makes
  // this a failure coming back from a worker to a closed page, unlike the barcode run above.
  QFile::remove(logo);
  platform->folderAnswers = {path(QStringLiteral("qrs"))};
  auto qrs = codes->generateBatchQRCodes();
  ASSERT_TRUE(codes->runState().generating);
  delete codes;
  // Nothing is supposed to happen, so there is no condition to wait for. The fixed time lets both
  // abandoned runs reach their failures before the lists are checked.
  deskui_testing::runEventsFor(400);
  EXPECT_TRUE(notices.empty());
  EXPECT_TRUE(outputs(path(QStringLiteral("bars"))).isEmpty());
  EXPECT_TRUE(outputs(path(QStringLiteral("qrs"))).isEmpty());
}

TEST(ColorAnalysisRules, HexSharesAndHeights) {
  EXPECT_EQ(colorAnalysisHex(QColor(224, 192, 0)), QStringLiteral("#e0c000"));
  // The text keeps one decimal while the weight below is a whole number: 0.1234 gives 12.3% and
  // 12.
  EXPECT_EQ(colorAnalysisPercent(0.1234), QStringLiteral("12.3%"));
  EXPECT_EQ(colorAnalysisWeight(0.1234), 12);
  EXPECT_DOUBLE_EQ(colorAnalysisCompactPreviewHeight(std::nullopt), 349.6);
  // The OCR panel gives 280 for the same 500, yet both give 494 for 1200. The two height rules are
  // alike but not interchangeable.
  EXPECT_DOUBLE_EQ(colorAnalysisCompactPreviewHeight(500), 308);
  EXPECT_DOUBLE_EQ(colorAnalysisCompactPreviewHeight(1200), 494);
}

TEST_F(CodePagesTest, ColorAnalysisShowsOnlyTheLatestImageAndKeepsTheCount) {
  auto* page = mount<ImageColorAnalysisPage>();
  EXPECT_EQ(page->colorCount(), 8);
  const QString red = itt::saveImage(itt::filledImage(40, 40, 0xff0000), path(QStringLiteral("red.png")));
  const QString blue = itt::saveImage(itt::filledImage(40, 40, 0x0000ff), path(QStringLiteral("blue.png")));
  // Two loads overlap: only the later image's colours show.
  auto first = page->loadImage(red);
  // Starts while the first load is still open. After the page stops analysing, the loop runs a
  // little longer so that a late answer for the red picture would show itself.
  auto second = page->loadImage(blue);
  deskui_testing::settle([&] { return !page->isAnalyzing(); });
  deskui_testing::runEventsFor(200);
  ASSERT_FALSE(page->colors().isEmpty());
  EXPECT_EQ(page->imagePath(), blue);
  // The picture is pure blue, 255, but the analysis reports 224. Colours come back reduced, so
  // exact pixel values cannot be expected here.
  EXPECT_EQ(page->colors().first().color.blue(), 224);
  EXPECT_EQ(page->resultPanel()->statValues().value(4), page->translateTone(page->stats()->colorTendency));
  // A tone without a translation is shown under its own key rather than as an empty field.
  EXPECT_EQ(page->translateTone(QStringLiteral("other")), QStringLiteral("other"));

  page->copyColor(QColor(224, 192, 0));
  EXPECT_EQ(last()->message, QString::fromUtf8("已复制: #e0c000"));

  page->setColorCount(4);
  page->clearImage();
  EXPECT_FALSE(page->imagePath());
  const QString broken = itt::writeFile(path(QStringLiteral("broken.png")), "not a picture");
  notices.clear();
  auto failed = page->loadImage(broken);
  deskui_testing::settle([&] { return !notices.empty(); });
  EXPECT_EQ(last()->severity, AppFeedbackSeverity::error);
  EXPECT_TRUE(page->colors().isEmpty());
  EXPECT_FALSE(page->stats());
  // The count is a setting and not part of a result, so neither clearing the picture nor a failed
  // load may put it back to 8.
  EXPECT_EQ(page->colorCount(), 4);
}

TEST(ExifPageRules, TagNamesAndMapLinks) {
  const QString thumb = QString::fromUtf8("缩略图");
  // The EXIF and Image prefixes are dropped, while GPS and Interoperability stay. A space goes in
  // where a small letter meets a capital, so GPSLatitudeRef splits before Ref and not after GPS,
  // and a double space shrinks to one.
  const std::pair<const char*, const char*> cases[] = {
      {"EXIF ExposureTime", "Exposure Time"},
      {"Image Make", "Make"},
      {"GPS GPSLatitudeRef", "GPS GPSLatitude Ref"},
      {"GPS  GPSAltitude", "GPS GPSAltitude"},
      {"Image ExifOffset", "Exif Offset"},
      {"Interoperability InteroperabilityIndex", "Interoperability Interoperability Index"},
  };
  for (const auto& [key, shown] : cases) {
    EXPECT_EQ(exifDisplayName(QString::fromLatin1(key), thumb), QString::fromLatin1(shown)) << key;
  }
  EXPECT_EQ(exifDisplayName(QStringLiteral("Thumbnail JPEGInterchangeFormat"), thumb),
            QString::fromUtf8("缩略图 JPEGInterchange Format"));
  EXPECT_EQ(exifCoordinateText(0), QStringLiteral("0.000000"));
  // Coordinates are shown with six decimals and keep their sign: -31.2304161 becomes -31.230416.
  EXPECT_EQ(exifCoordinateText(-31.2304161), QStringLiteral("-31.230416"));
  // Zero is a real latitude, the equator, so a link must still be made for it, with the number
  // written as 0.0.
  EXPECT_TRUE(exifMapUrl(0, 121.5).toString().endsWith(QStringLiteral("?q=0.0,121.5")));
}

TEST_F(CodePagesTest, ExifShowsCategoriesAndTheGpsCard) {
  auto* page = mount<ImageExifPage>();
  const QString photo = itt::saveImage(itt::gradientImage(32, 24), path(QStringLiteral("photo.jpg")));
  // Latitude is stored as fractions for degrees, minutes and seconds: 31 + 13/60 + 49.74/3600 =
  // 31.2304833, and the reference S makes it negative. The position check below expects exactly
  // this value.
  ASSERT_TRUE(itt::writeExifTags(photo, {{"Exif.Image.Make", QStringLiteral("Canon")},
                                    {"Exif.GPSInfo.GPSLatitudeRef", QStringLiteral("S")},
                                    {"Exif.GPSInfo.GPSLatitude", QStringLiteral("31/1 13/1 4974/100")},
                                    {"Exif.GPSInfo.GPSLongitudeRef", QStringLiteral("E")},
                                    {"Exif.GPSInfo.GPSLongitude", QStringLiteral("121/1 28/1 0/1")}}));
  auto load = page->loadImage(photo);
  deskui_testing::settle([&] { return page->tags().has_value(); });
  ASSERT_TRUE(page->tags());
  EXPECT_FALSE(page->gpsCardShown());
  // Rows are held through QPointer, so a row deleted by a category change turns null instead of
  // leaving a dangling pointer in the list.
  const auto shownRows = [page] {
    QList<QPointer<QWidget>> rows;
    for (auto* row : page->findChildren<QWidget*>(QStringLiteral("exif_row"))) {
      if (row->isVisibleTo(page)) rows << row;
    }
    return rows;
  };
  const auto allRows = shownRows();
  page->setCategory(QStringLiteral("gps"));
  deskui_testing::runEvents(4);
  ASSERT_TRUE(page->gpsCardShown());
  // The tags of both categories keep their rows.
  const auto gpsRows = shownRows();
  ASSERT_FALSE(gpsRows.isEmpty());
  EXPECT_LT(gpsRows.size(), allRows.size());
  // Compares the widgets themselves, not their text. Rows rebuilt for the new category would be
  // different objects and fail here, even with the same content.
  for (const auto& row : gpsRows) EXPECT_TRUE(allRows.contains(row));
  const auto position = page->gpsPosition();
  ASSERT_TRUE(position);
  EXPECT_NEAR(position->first, -31.2304833, 1e-6);
  EXPECT_EQ(page->latitudeLine()->text(), QString::fromUtf8("纬度: -31.230483°"));
  page->openInMaps(position->first, position->second);
  ASSERT_EQ(platform->opened.size(), 1);
  EXPECT_EQ(platform->opened.first().scheme(), QStringLiteral("https"));

  // A picture without EXIF: the no-EXIF view; the category stays.
  const QString plain = itt::saveImage(itt::gradientImage(8, 8), path(QStringLiteral("plain.png")));
  auto other = page->loadImage(plain);
  deskui_testing::settle([&] { return !page->isLoading(); });
  EXPECT_FALSE(page->tags());
  EXPECT_EQ(page->detailStack()->currentIndex(), 0);
  EXPECT_EQ(page->category(), QStringLiteral("gps"));

  // Clearing while a read runs: its later answer shows nothing.
  auto cleared = page->loadImage(photo);
  // Comes straight after the load starts, before its answer can arrive. The answer then belongs to
  // a picture that is no longer shown and must not bring the tags back.
  page->clearImage();
  deskui_testing::runEventsFor(200);
  EXPECT_FALSE(page->imagePath());
  EXPECT_FALSE(page->tags());
}

TEST_F(CodePagesTest, ImageInfoShowsTheFactsAndEmptyValuesAfterAFailure) {
  auto* page = mount<ImageInfoPage>();
  const QString photo = itt::saveImage(itt::gradientImage(40, 30, true), path(QStringLiteral("photo.png")));
  auto load = page->loadImage(photo);
  deskui_testing::settle([&] { return page->info().has_value(); });
  auto rows = page->sections();
  // Rows are read by position, so reordering the sections or their rows means changing these
  // indexes. The 4:3 comes from reducing 40 × 30.
  EXPECT_EQ(rows[1][0].value, QStringLiteral("PNG"));
  EXPECT_EQ(rows[1][4].value, QStringLiteral("4:3"));
  EXPECT_EQ(rows[2][2].value, QString::fromUtf8("是"));

  const QString broken = itt::writeFile(path(QStringLiteral("broken.jpeg")), "nope");
  auto failed = page->loadImage(broken);
  deskui_testing::settle([&] { return !notices.empty(); });
  EXPECT_EQ(page->imagePath(), broken);
  // Asked for again after the failure, since the list read earlier still describes the first
  // picture.
  rows = page->sections();
  // No figure of the earlier picture and none made up ("0 px") for this one; the cause stands
  // where the facts would.
  for (const auto& section : rows) {
    for (const auto& row : section) EXPECT_EQ(row.value, QStringLiteral("-")) << row.label.toStdString();
  }
  EXPECT_EQ(last()->severity, AppFeedbackSeverity::error);
  deskui_testing::runEvents(3);
  EXPECT_TRUE(itt::shownLabel(page, last()->message));
}

TEST_F(CodePagesTest, MetadataRemovalAddsEachPathOnceAndWarnsWhenEveryFileFailed) {
  auto* page = mount<ImageMetadataRemovePage>();
  const QString photo = itt::saveImage(itt::gradientImage(64, 48), path(QStringLiteral("in/photo.jpg")));
  ASSERT_TRUE(itt::writeExifTags(photo, {{"Exif.Image.Make", QStringLiteral("Canon")},
                                    {"Exif.GPSInfo.GPSLatitude", QStringLiteral("31/1 13/1 0/1")}}));
  // Two folders down and with an upper-case suffix, so the scan has to go into subfolders and must
  // not depend on the letter case.
  itt::saveImage(itt::gradientImage(16, 16), path(QStringLiteral("in/deep/er/PHOTO.PNG")));
  itt::writeFile(path(QStringLiteral("in/readme.txt")), "x");
  // The same folder dropped twice at once: every file once.
  auto a = page->handleDroppedFiles({path(QStringLiteral("in"))});
  // The second scan starts before the first has finished, so each may see an empty list when it
  // begins. Repeats have to be sorted out when files are added, not just when a scan starts.
  auto b = page->handleDroppedFiles({path(QStringLiteral("in"))});
  deskui_testing::settle([&] { return page->files().size() == 2 && !page->isScanning(); });
  // The count may reach 2 as soon as one scan is through. The extra time lets the other add its
  // files, and the second size check would then show duplicates.
  deskui_testing::runEventsFor(200);
  ASSERT_EQ(page->files().size(), 2);
  EXPECT_EQ(page->selection().size(), 2);
  bool exifMarked = false;
  for (const auto& f : page->files()) exifMarked |= f.name == QLatin1String("photo.jpg") && f.hasExif;
  EXPECT_TRUE(exifMarked);
  EXPECT_EQ(page->startButton()->text(), QString::fromUtf8("开始处理 (2)"));

  auto run = page->processFiles();
  deskui_testing::settle([&] { return !notices.empty(); });
  EXPECT_EQ(page->succeeded(), 2);
  EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("in/photo_clean.jpg"))));
  // The result lies beside its source with _clean added, and the suffix is written in lower case:
  // PHOTO.PNG becomes PHOTO_clean.png.
  EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("in/deep/er/PHOTO_clean.png"))));
  EXPECT_TRUE(readExifTagsEmpty(path(QStringLiteral("in/photo_clean.jpg"))));
  EXPECT_EQ(last()->severity, AppFeedbackSeverity::success);

  // Every file gone: a warning, not the success message.
  QFile::remove(photo);
  QFile::remove(path(QStringLiteral("in/deep/er/PHOTO.PNG")));
  notices.clear();
  auto failed = page->processFiles();
  deskui_testing::settle([&] { return !notices.empty(); });
  EXPECT_EQ(page->failed(), 2);
  EXPECT_EQ(last()->severity, AppFeedbackSeverity::warning);

  // All files are selected at this point, so the toggle clears the selection. With nothing
  // selected, the start has to be off.
  page->toggleSelectAll();
  EXPECT_TRUE(page->selection().isEmpty());
  deskui_testing::runEvents(4);
  EXPECT_FALSE(page->startButton()->isEnabled());
}

}  // namespace
}  // namespace features::image_tools
