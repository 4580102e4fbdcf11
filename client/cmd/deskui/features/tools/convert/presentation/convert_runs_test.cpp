// The runs of the conversion pages: causes on this machine named before anything is sent, a run
// cut short by the node agent's loss offered again once it is back, and pages that go away while
// their call is held.

#include "features/tools/convert/presentation/pages/local/format_detection_page.h"
#include "features/tools/convert/presentation/pages/local/image_convert_page.h"
#include "features/tools/convert/presentation/pages/node_agent/advanced_image_pages.h"
#include "features/tools/convert/presentation/pages/node_agent/batch_convert_tool_page.h"
#include "features/tools/convert/presentation/pages/node_agent/convert_tool_page.h"
#include "features/tools/convert/presentation/pages/node_agent/media_convert_pages.h"
#include "features/tools/convert/testing/convert_page_fixture.h"

#include <QImage>
#include <QJsonDocument>
#include <QPointer>

#include <gtest/gtest.h>

#include <functional>

namespace features::convert_tools {
namespace {

using core::async::blockingWait;
using core::feedback::AppFeedbackSeverity;

// Mounts conversion pages and runs them against a node agent that answers from a script. A test
// first gives the agent its answers per method, then creates a page, feeds it files and queued
// folder choices, and starts the run. Results are read from the page's own state, from the shared
// list of notices, and from the requests the agent received. Since notices and requests pile up
// within a test, later steps compare against a count taken earlier. Runs that should simply end
// are awaited with blockingWait; those to be disturbed midway are started and left pending.
class ConvertRunsTest : public testing::ConvertPageTest {};

// A folder that cannot be written (below a plain file), a name over 255 bytes: each page names the
// cause in plain words and sends nothing.
TEST_F(ConvertRunsTest, LocalCausesAreNamedBeforeAnythingIsSent) {
  serve(testing::liveConversions());
  const QString plain = file("plain");
  // The parent of this path is a regular file, so the folder cannot be created whatever rights the
  // user has. The expected text names that file, the part of the path that stands in the way, and
  // not the folder that was asked for.
  const QString unwritable = plain + QStringLiteral("/out");
  const QString folderText = QStringLiteral("无法写入文件夹：") + plain;

  auto* video = mount<VideoConvertPage>(services);
  blockingWait(video->chooseFile(file("v/a.avi")));
  // The answer has to be queued before pickOutputDir, which takes it in place of a real folder
  // dialog.
  dialogs->folderAnswers.append(unwritable);
  video->pickOutputDir();
  blockingWait(video->startConvert());
  EXPECT_EQ(video->errorMessage(), std::optional<QString>(QStringLiteral("转换失败: ") + folderText));
  EXPECT_FALSE(video->isConverting());

  auto* generic = mount<ConvertToolPage>(ConvertToolConfig{.title = "t", .targetFormats = {"PDF"}}, services);
  generic->selectFile(file("d/report.docx"));
  // 260 ASCII letters are 260 bytes, so the name is over the 255-byte limit even before an
  // extension is added.
  generic->setOutputFileNameText(QString(260, QLatin1Char('n')));
  blockingWait(generic->process());
  EXPECT_TRUE(generic->statusMessage().value_or(QString()).startsWith(QStringLiteral("转换失败: 文件名过长：")))
      << generic->statusMessage().value_or(QString()).toStdString();

  auto* batch = mount<BatchConvertToolPage>(BatchConvertKind::video, services);
  batch->addFiles({file("b/one.mp4"), file("b/two.mp4")});
  // Here no pickOutputDir call follows: the batch page asks for its folder inside process(), so
  // the answer must be waiting by then.
  dialogs->folderAnswers.append(unwritable);
  blockingWait(batch->process());
  // The batch and image pages show the bare cause as a notice, whereas the single video page puts
  // its failure prefix before the same text and keeps it as its error message.
  EXPECT_EQ(lastNotice(), folderText);
  EXPECT_FALSE(batch->isProcessing());

  auto* image = mount<ImageConvertPage>(services);
  const QString photo = file("p/photo.png", {});
  // The fixture file starts out empty, so a real picture is saved over it. That leaves the output
  // folder as the only reason for this run to fail.
  QImage picture(8, 6, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(photo, "PNG"));
  image->selectInput(photo);
  dialogs->folderAnswers.append(unwritable);
  image->pickOutputDir();
  blockingWait(image->startConvert());
  ASSERT_TRUE(image->result());
  EXPECT_FALSE(image->result()->success);
  EXPECT_EQ(lastNotice(), folderText);

  // ConvertVideo stands for both the single and the batch video page, ConvertDocument for the
  // generic one. An empty list of bodies shows that they stopped before the call.
  for (const char* method : {"ConvertVideoService/ConvertVideo", "ConvertDocumentService/ConvertDocument"}) {
    EXPECT_TRUE(bodies(method).empty()) << method;
  }
}

// Format detection names a file that went missing and a fix whose new name would be too long.
TEST_F(ConvertRunsTest, DetectionNamesLocalCausesInPlainWords) {
  offline();
  auto* page = mount<FormatDetectionPage>(services);
  // The literal is split after \xE0 because a hex escape takes in every hex digit that follows,
  // and the filler begins with such digits. The length is 4 signature bytes plus 16 filler bytes,
  // 20 in all. The content is marked as JPEG while the name says .png, which makes the file a
  // candidate for an extension fix.
  const QByteArray jpeg("\xFF\xD8\xFF\xE0" "0123456789ABCDEF", 20);
  // 251 letters plus ".png" make exactly 255 bytes, the longest name that fits. With ".jpg" the
  // name would fit as well, but that one is already taken below, so a free name has to be longer
  // and passes the limit.
  const QString stem(251, QLatin1Char('s'));
  const QString longName = file(QStringLiteral("d/") + stem + QStringLiteral(".png"), jpeg);
  file(QStringLiteral("d/") + stem + QStringLiteral(".jpg"), "taken");
  const QString gone = file("d/gone.png", jpeg);
  page->addFiles({longName, gone});
  // Removed only after it was added, so the file is in the list and its absence comes to light
  // during the analysis.
  QFile::remove(gone);
  blockingWait(page->startAnalyze());
  ASSERT_EQ(page->files().size(), 2);
  EXPECT_EQ(page->files().at(1)->status, DetectionFileStatus::failed);
  EXPECT_EQ(page->files().at(1)->error, std::optional<QString>(QStringLiteral("文件不存在：") + gone));

  page->setFixConfirmation([](QWidget*, const QList<ExtensionFixPreview>&) -> QCoro::Task<bool> { co_return true; });
  blockingWait(page->fixAllExtensions());
  EXPECT_EQ(page->files().at(0)->status, DetectionFileStatus::failed);
  EXPECT_TRUE(page->files().at(0)->error.value_or(QString()).startsWith(QStringLiteral("文件名过长：")))
      << page->files().at(0)->error.value_or(QString()).toStdString();
  // A fix that fails must leave the file under its old name.
  EXPECT_TRUE(QFile::exists(longName));
  EXPECT_EQ(notices.back().severity, AppFeedbackSeverity::warning);
}

// The node agent gone from under a conversion: once it is back the page says the run was
// interrupted and runs it again on request.
TEST_F(ConvertRunsTest, AConversionCutShortByTheNodeAgentsLossIsOfferedAgainOnceItIsBack) {
  serve(testing::liveConversions(60'000));
  auto* page = mount<VideoConvertPage>(services);
  blockingWait(page->chooseFile(file("v/a.avi")));
  // The task is kept and not awaited yet, because the agent has to be stopped while the run is
  // still open.
  auto run = page->startConvert();
  // Stopping before the request has arrived would test a failed start and not a run cut short.
  ASSERT_TRUE(agent.waitForRequests(QStringLiteral("/vantrel.facade.convert.ConvertVideoService/ConvertVideo"), 1));
  agent.stop();
  blockingWait(std::move(run));
  ASSERT_TRUE(page->errorMessage());
  // Counted after the failed run has ended, so whatever it said itself is left out and the single
  // extra notice expected below comes from the reconnection.
  const auto said = notices.size();

  // The restarted agent gets a fresh scenario with the default conversions, so the repeated run
  // can finish.
  const QJsonObject scenario{{"machineId", "m"},
                             {"health", QJsonObject{{"status", "SERVICE_STATUS_SERVING"}}},
                             {"methods", testing::liveConversions()}};
  ASSERT_TRUE(agent.start(QString::fromUtf8(QJsonDocument(scenario).toJson())));
  ASSERT_TRUE(blockingWait(connector->reconnect()));
  wait([this, said] { return notices.size() > said; });
  ASSERT_EQ(notices.size(), said + 1);
  EXPECT_EQ(notices.back().severity, AppFeedbackSeverity::warning);
  EXPECT_TRUE(notices.back().message.contains(QStringLiteral("中断"))) << notices.back().message.toStdString();
  ASSERT_TRUE(notices.back().hasAction());
  (*notices.back().onAction)();
  // The action only sets the run going and hands back nothing to await, so the page is polled
  // until it reports success.
  wait([page] { return page->succeeded(); });
  EXPECT_TRUE(page->succeeded());
  EXPECT_FALSE(bodies("ConvertVideoService/ConvertVideo").empty());
}

// The loss reaches the page after the connector had connected to the node agent anew (here: the
// node agent answers the run with a lost connection while it is up): the run is offered again at
// once, not at some later reconnection.
TEST_F(ConvertRunsTest, ALossCaughtOnceTheNodeAgentIsBackIsOfferedAgainAtOnce) {
  QJsonObject methods = testing::liveConversions();
  for (const char* m : {"ConvertVideoService/ConvertVideo", "ConvertDocumentService/ConvertDocument"}) {
    // Replaces the live answer with a sequence: the first call fails with UNAVAILABLE, the next
    // one converts. The agent itself stays up, so no reconnection follows that could trigger the
    // offer.
    methods.insert(QStringLiteral("/vantrel.facade.convert.") + QLatin1String(m),
                   QJsonArray{QJsonObject{{"times", 1}, {"error", QJsonObject{{"code", "UNAVAILABLE"}, {"message", "gone"}}}},
                              QJsonObject{{"live", "convert"}}});
  }
  serve(methods);
  auto* single = mount<VideoConvertPage>(services);
  blockingWait(single->chooseFile(file("v/a.avi")));
  auto* generic = mount<ConvertToolPage>(ConvertToolConfig{.title = "t", .targetFormats = {"PDF"}}, services);
  generic->selectFile(file("d/r.docx"));
  const struct {
    const char* name;
    std::function<QCoro::Task<>()> run;
    std::function<bool()> done;
  } cases[] = {
      {"single", [&] { return single->startConvert(); }, [&] { return single->succeeded(); }},
      {"generic", [&] { return generic->process(); },
       [&] { return generic->statusMessage().value_or(QString()).contains(QStringLiteral("成功")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken before the run, since the offer may appear while the run is still being awaited. It
    // also keeps the second case from accepting the first case's notice, which has an action too.
    const auto said = notices.size();
    blockingWait(c.run());
    wait([&] { return notices.size() > said && notices.back().hasAction(); });
    ASSERT_FALSE(notices.empty());
    ASSERT_TRUE(notices.back().hasAction()) << notices.back().message.toStdString();
    EXPECT_EQ(notices.back().severity, AppFeedbackSeverity::warning);
    EXPECT_TRUE(notices.back().message.contains(QStringLiteral("中断"))) << notices.back().message.toStdString();
    (*notices.back().onAction)();
    wait(c.done);
    EXPECT_TRUE(c.done());
  }
}

// Every page with a node-agent call, closed while the call waits: the call then fails, and nothing
// of the page is touched and nothing is said.
TEST_F(ConvertRunsTest, APageClosedWhileItsCallIsHeldIgnoresTheFailure) {
  // The 300 ms delay is the window in which the page is deleted; the error then arrives for a page
  // that no longer exists.
  const QJsonArray heldThenLost{QJsonObject{{"delayMs", 300}, {"error", QJsonObject{{"code", "UNAVAILABLE"}, {"message", "gone"}}}}};
  QJsonObject methods;
  for (const char* m : {"ConvertAudioService/ConvertAudio", "ConvertVideoService/ConvertVideo", "ConvertVideoService/GIFToVideo",
                        "ConvertVideoService/VideoToGIF", "ConvertImageAdvancedService/ConvertImage",
                        "ConvertImageAdvancedService/ConvertHEIC", "ConvertImageAdvancedService/ConvertToICO",
                        "ConvertImageAdvancedService/ConvertSVG", "ConvertDocumentService/ConvertDocument"}) {
    methods.insert(QStringLiteral("/vantrel.facade.convert.") + QLatin1String(m), heldThenLost);
  }
  serve(methods);
  core::connection::testing::LogCapture log;
  const QString picture = file("p/photo.png", {});
  QImage image(8, 6, QImage::Format_RGB32);
  image.fill(Qt::blue);
  ASSERT_TRUE(image.save(picture, "PNG"));
  const struct {
    const char* name;
    const char* method;
    // Starts the run and returns the page with the call pending. The task handle is dropped on
    // purpose: a QCoro coroutine starts running when called and lives on without its handle.
    std::function<QWidget*()> start;
  } cases[] = {
      {"audio", "ConvertAudioService/ConvertAudio",
       [&]() -> QWidget* { auto* p = mount<AudioConvertPage>(services); blockingWait(p->chooseFile(file("a/s.flac"))); (void)p->startConvert(); return p; }},
      {"video", "ConvertVideoService/ConvertVideo",
       [&]() -> QWidget* { auto* p = mount<VideoConvertPage>(services); blockingWait(p->chooseFile(file("v/a.avi"))); (void)p->startConvert(); return p; }},
      {"video to gif", "ConvertVideoService/VideoToGIF",
       [&]() -> QWidget* { auto* p = mount<VideoToGifPage>(services); blockingWait(p->chooseFile(file("v/c.mp4"))); (void)p->startConvert(); return p; }},
      {"heic", "ConvertImageAdvancedService/ConvertHEIC",
       [&]() -> QWidget* { auto* p = mount<HeicConvertPage>(services); blockingWait(p->chooseFile(file("h/i.heic"))); (void)p->startConvert(); return p; }},
      {"svg", "ConvertImageAdvancedService/ConvertSVG",
       [&]() -> QWidget* { auto* p = mount<SvgConvertPage>(services); blockingWait(p->chooseFile(file("s/l.svg"))); (void)p->startConvert(); return p; }},
      {"ico", "ConvertImageAdvancedService/ConvertToICO",
       [&]() -> QWidget* { auto* p = mount<IcoGeneratePage>(services); blockingWait(p->chooseFile(file("i/a.png"))); (void)p->startConvert(); return p; }},
      {"generic", "ConvertDocumentService/ConvertDocument",
       [&]() -> QWidget* {
         auto* p = mount<ConvertToolPage>(ConvertToolConfig{.title = "t", .targetFormats = {"PDF"}}, services);
         p->selectFile(file("d/r.docx"));
         (void)p->process();
         return p;
       }},
      {"batch", "ConvertVideoService/ConvertVideo",
       [&]() -> QWidget* {
         auto* p = mount<BatchConvertToolPage>(BatchConvertKind::video, services);
         p->addFiles({file("b/x.mp4")});
         // A usable folder this time, since the run has to get as far as its call.
         dialogs->folderAnswers.append(folder("b/out"));
         (void)p->process();
         return p;
       }},
      {"image by the node agent", "ConvertImageAdvancedService/ConvertImage",
       [&]() -> QWidget* {
         auto* p = mount<ImageConvertPage>(services);
         p->selectInput(picture);
         // With this target the page sends ConvertImage to the node agent, which the wait below
         // relies on.
         p->updateTargetFormat(QStringLiteral("WEBP"));
         (void)p->startConvert();
         return p;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString method = QStringLiteral("/vantrel.facade.convert.") + QLatin1String(c.method);
    // The video and batch cases share one method, so the wait is relative: after one request from
    // the video case, the batch case waits for the second.
    const auto asked = agent.requests(method).size();
    const auto failed = log.lines().size();
    QPointer<QWidget> page = c.start();
    ASSERT_TRUE(agent.waitForRequests(method, static_cast<int>(asked) + 1));
    // Counted once the call is held, so notices raised while starting do not matter.
    const auto said = notices.size();
    // A direct delete destroys the page here and now, before the delayed error; QPointer makes it
    // harmless if the page is already gone.
    delete page.data();
    // The wrapper logs the failure before the page's code would resume.
    ASSERT_TRUE(core::connection::testing::spinUntil([&log, failed] { return log.lines().size() > failed; }));
    // Gives the code behind the failed call its chance to run. Without these passes the count
    // below could match merely because nothing had resumed yet.
    deskui_testing::runEvents(4);
    EXPECT_EQ(notices.size(), said);
  }
}

}  // namespace
}  // namespace features::convert_tools
