// The runs of the video pages end to end: what the colour, filter, watermark and attachment pages
// put on the wire and report, causes on this machine named before anything is sent, a run cut
// short by the node agent's loss, the merge's clear while it runs, and pages that go away while
// their call is held.

#include "core/async/completer.h"
#include "core/async/frame.h"
#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/state/consumer.h"
#include "features/tools/video/data/services/video_grpc_gateway.h"
#include "features/tools/video/data/services/video_grpc_service.h"
#include "features/tools/video/presentation/pages/inline_tools/video_inline_tools.h"
#include "features/tools/video/presentation/pages/video_pages.h"
#include "features/tools/video/testing/video_page_fixtures.h"
#include "testing/render_gallery.h"
#include "testing/scripted_node_agent.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <grpcpp/support/status.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace features::video_tools {
namespace {

using core::feedback::AppFeedbackEvent;
using core::feedback::AppFeedbackSeverity;
using testing::HeldTranslationGateway;
using testing::ScriptedVideoFileDialogs;
using testing::ScriptedVideoGateway;

// Creates missing folders in the name, overwrites a file already there and returns the full path.
// The file is closed when the function returns, so its bytes are on hand before a page reads them.
QString runsFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes = QByteArray(4096, 'v')) {
  const QString path = QDir(dir.path()).filePath(name);
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  return path;
}

// A window in a scope whose feedback the test records.
class VideoRunsHost {
 public:
  // Listening starts before a page can be mounted, so a notice given while a page is being set up
  // is recorded too. The provider may also hold no event, which is skipped. The scope must outlive
  // this host.
  explicit VideoRunsHost(core::state::ProviderContainer& scope) {
    notices_ = scope.listen(core::feedback::appFeedbackProvider, [this](const std::optional<AppFeedbackEvent>& e) {
      if (e) notices.push_back(*e);
    });
    core::state::attachScope(window, scope);
    column = new QVBoxLayout(&window);
    window.resize(1100, 800);
  }
  // Hands the page its own arguments followed by the window as the parent, so a mounted page type
  // needs a constructor with the parent last. The window owns the page, and pages mounted earlier
  // stay in the column beside it. The events run here let the page settle in the scope before the
  // test drives it.
  template <class Page, class... Args>
  Page* mount(Args&&... args) {
    auto* page = new Page(std::forward<Args>(args)..., &window);
    column->addWidget(page);
    window.show();
    deskui_testing::runEvents(4);
    return page;
  }
  [[nodiscard]] QString last() const { return notices.empty() ? QString() : notices.back().message; }

  QWidget window;
  QVBoxLayout* column = nullptr;
  std::vector<AppFeedbackEvent> notices;

 private:
  // Declared last and therefore destroyed first: the subscription's callback writes to notices,
  // which must still exist while it can be called.
  core::state::ProviderSubscription notices_;
};

// The pages over the real gateway, against the fake node agent's video handler.
class VideoWireTest : public deskui_testing::ScriptedNodeAgentTest {
 protected:
  // The script for one method: calls go to the agent's own video handler, which answers after
  // delayMs. A long delay keeps a call open for as long as a test needs it.
  static QJsonArray live(int delayMs = 0) {
    return QJsonArray{QJsonObject{{"live", "video"}, {"delayMs", delayMs}}};
  }
  // Returns void because a fatal assertion can only leave a void function. It leaves just this
  // function, so callers wrap serve() in ASSERT_NO_FATAL_FAILURE to stop as well. If the agent
  // does not start, wire() is not reached.
  void serve(int transcodeDelayMs = 0) {
    ASSERT_NO_FATAL_FAILURE(startAgent(methods(transcodeDelayMs)));
    wire();
  }
  [[nodiscard]] static QJsonObject methods(int transcodeDelayMs) {
    return {{"/vantrel.facade.video.VideoInfoService/GetVideoInfo", live()},
            {"/vantrel.facade.video.VideoTranscodeService/Transcode", live(transcodeDelayMs)}};
  }
  // Builds service, scope and host in that order, since the gateway is given a reference to the
  // service and the host listens in the scope. The scope also gets the very connector that a test
  // reconnects, so pages and test see the same connection.
  void wire() {
    service = std::make_unique<VideoGrpcService>(*connector);
    scope = std::make_unique<core::state::ProviderContainer>(std::vector<core::state::Override>{
        videoToolsGatewayProvider.overrideWithValue(std::shared_ptr<VideoToolsGateway>(std::make_shared<VideoGrpcGateway>(*service))),
        videoFileDialogsProvider.overrideWithValue(std::shared_ptr<VideoFileDialogs>(std::make_shared<ScriptedVideoFileDialogs>())),
        core::connection::nodeAgentConnectorProvider.overrideWithValue(connector.get())});
    host = std::make_unique<VideoRunsHost>(*scope);
  }
  // The bodies of the transcode requests in the order the agent lists them; the tests take the
  // last one as the newest.
  [[nodiscard]] std::vector<QJsonObject> transcodes() const {
    std::vector<QJsonObject> out;
    for (const auto& line : agent.requests(QStringLiteral("/vantrel.facade.video.VideoTranscodeService/Transcode"))) {
      out.push_back(line.value("body").toObject());
    }
    return out;
  }
  // Waits for the notices but asserts nothing, so a caller checks the count or the content
  // afterwards.
  void settleNotices(std::size_t count) {
    deskui_testing::settle([this, count] { return host->notices.size() >= count; });
  }

  QTemporaryDir dir;
  // Destruction runs in reverse order: the host with its window and pages goes first, then the
  // scope, then the service behind the gateway.
  std::unique_ptr<VideoGrpcService> service;
  std::unique_ptr<core::state::ProviderContainer> scope;
  std::unique_ptr<VideoRunsHost> host;
};

// Each page's run as the node agent receives it, with the name it proposes and what it reports.
TEST_F(VideoWireTest, EachPageSendsItsFieldsAndNamesItsOutput) {
  ASSERT_NO_FATAL_FAILURE(serve());
  const QString input = runsFile(dir, QStringLiteral("clip.mp4"));
  const QString out = QDir(dir.path()).filePath(QStringLiteral("out"));
  QDir().mkpath(out);
  const QString logo = runsFile(dir, QStringLiteral("logo.webp"));
  const QString inner = runsFile(dir, QStringLiteral("inner.mov"));
  const QString music = runsFile(dir, QStringLiteral("theme.wav"));
  const QString subtitle = runsFile(dir, QStringLiteral("talk.srt"), "1\n00:00:01,000 --> 00:00:02,000\nHi\n");
  const auto gateway = scope->read(videoToolsGatewayProvider);
  // Dereferences the lookup's result unchecked, so the id must be one that names an attachment
  // tool. The host's window is the context in which the tool is built.
  const auto tool = [this, &gateway](const char* id) { return *videoAttachmentTool(QString::fromLatin1(id), &host->window, gateway); };
  // The order of the cases matters, because they share one input and a finished run leaves its
  // file behind. The three watermark cases get clip_watermarked.mp4, then _1, then _2; moving or
  // removing one shifts the names expected after it. A case's page is mounted when run is called,
  // not when the table is built.
  const struct Case {
    const char* name;
    std::function<QCoro::Task<>()> run;
    QString output;
    QJsonObject fields;  // besides the two paths
    QString title;
  } cases[] = {
      {"colour",
       core::async::bindFrame(
           [](auto* out, auto* input, auto* self) -> QCoro::Task<> {
             // The coroutine lambdas capture nothing and take pointers as parameters. Parameters
             // are copied into the coroutine's frame and survive a co_await, while captures would
             // live in the lambda object. The pointed-to locals outlive the run, because the test
             // waits for it to end.
             auto* page = self->host->template mount<VideoColorAdjustPage>();
             page->selectFile(*input);
             page->setOutputDir(*out);
             // The six decimals of 0.123456 are expected back in full on the wire, so a value
             // rounded for display must not be what is sent.
             page->setValues(0.123456, 0.5, 1.8);
             co_await page->process();
           },
           &out, &input, this),
       QDir(out).filePath(QStringLiteral("clip_adjusted.mp4")),
       {{"colorAdjust", QJsonObject{{"brightness", 0.123456}, {"contrast", 0.5}, {"saturation", 1.8}}}},
       QStringLiteral("颜色调整完成")},
      {"filter untouched",
       core::async::bindFrame(
           [](auto* input, auto* self) -> QCoro::Task<> {
             // No filter is chosen here, so the request shows the page's initial choice,
             // grayscale. With no output folder set, the file lands beside the input.
             auto* page = self->host->template mount<VideoFilterPage>();
             page->selectFile(*input);
             co_await page->process();
           },
           &input, this),
       QDir(dir.path()).filePath(QStringLiteral("clip_filtered.mp4")),
       {{"videoFilter", QJsonObject{{"filterType", "FILTER_GRAYSCALE"}}}},
       QStringLiteral("滤镜处理完成")},
      {"filter sepia",
       core::async::bindFrame(
           [](auto* input, auto* self) -> QCoro::Task<> {
             auto* page = self->host->template mount<VideoFilterPage>();
             // The filter is picked before the file, and selecting the file must not reset it. The
             // name gets "_1" because the case above has already written clip_filtered.mp4.
             page->selectFilter(VideoFilterKind::sepia);
             page->selectFile(*input);
             co_await page->process();
           },
           &input, this),
       QDir(dir.path()).filePath(QStringLiteral("clip_filtered_1.mp4")),
       {{"videoFilter", QJsonObject{{"filterType", "FILTER_SEPIA"}}}},
       QStringLiteral("滤镜处理完成")},
      {"text watermark",
       core::async::bindFrame(
           [](auto* logo, auto* input, auto* self) -> QCoro::Task<> {
             auto* page = self->host->template mount<VideoWatermarkPage>(QStringLiteral("text"));
             co_await page->selectVideo(*input);
             page->setImage(*logo);  // kept aside: a text run sends no attachment
             // Two spaces go out as they are: the text is neither trimmed nor refused as empty.
             page->setText(QStringLiteral("  "));
             // The fraction is cut off, not rounded: 30.9 is sent as 30.
             page->setFontSize(30.9);
             page->setPosition(35, 60);
             co_await page->process();
           },
           &logo, &input, this),
       QDir(dir.path()).filePath(QStringLiteral("clip_watermarked.mp4")),
       {{"textWatermark",
         QJsonObject{
             {"text", "  "}, {"x", 35}, {"y", 60}, {"fontSize", 30}, {"fontColor", "white"}, {"opacity", 0.8}}}},
       QStringLiteral("水印添加成功")},
      {"image watermark",
       core::async::bindFrame(
           [](auto* logo, auto* input, auto* self) -> QCoro::Task<> {
             auto* page = self->host->template mount<VideoWatermarkPage>(QStringLiteral("image"));
             co_await page->selectVideo(*input);
             page->setImage(*logo);
             // No position is set, so the request carries the initial 20 and 20. The image run
             // sends no size, unlike the picture-in-picture run below with its initial 320 by 240.
             co_await page->process();
           },
           &logo, &input, this),
       QDir(dir.path()).filePath(QStringLiteral("clip_watermarked_1.mp4")),
       {{"attachmentFile", logo}, {"imageWatermark", QJsonObject{{"x", 20}, {"y", 20}}}},
       QStringLiteral("水印添加成功")},
      {"picture in picture",
       core::async::bindFrame(
           [](auto* inner, auto* input, auto* self) -> QCoro::Task<> {
             auto* page = self->host->template mount<VideoWatermarkPage>(QStringLiteral("video"));
             co_await page->selectVideo(*input);
             page->setPipVideo(*inner);
             page->setPosition(100, 5);
             co_await page->process();
           },
           &inner, &input, this),
       QDir(dir.path()).filePath(QStringLiteral("clip_watermarked_2.mp4")),
       {{"attachmentFile", inner}, {"pip", QJsonObject{{"x", 100}, {"y", 5}, {"width", 320}, {"height", 240}}}},
       QStringLiteral("水印添加成功")},
      {"background music",
       core::async::bindFrame(
           [](auto* music, auto* input, auto* tool, auto* self) -> QCoro::Task<> {
             // The volume of 0.5 is the page's own starting value. The replacement case below
             // sends no volume at all, so the field belongs to the operation and not to the page
             // in general.
             auto* page = self->host->template mount<VideoWithAttachmentPage>((*tool)("bgm"));
             co_await page->selectVideo(*input);
             page->selectAttachment(*music);
             co_await page->process();
           },
           &music, &input, &tool, this),
       QDir(dir.path()).filePath(QStringLiteral("clip_processed.mp4")),
       {{"attachmentFile", music}, {"audioOp", QJsonObject{{"op", "OP_ADD_BGM"}, {"volume", 0.5}}}},
       QStringLiteral("添加完成")},
      {"replaced audio",
       core::async::bindFrame(
           [](auto* music, auto* input, auto* tool, auto* self) -> QCoro::Task<> {
             auto* page = self->host->template mount<VideoWithAttachmentPage>((*tool)("replace_audio"));
             co_await page->selectVideo(*input);
             page->selectAttachment(*music);
             co_await page->process();
           },
           &music, &input, &tool, this),
       QDir(dir.path()).filePath(QStringLiteral("clip_processed_1.mp4")),
       {{"attachmentFile", music}, {"audioOp", QJsonObject{{"op", "OP_REPLACE_AUDIO"}}}},
       QStringLiteral("替换完成")},
      {"burnt subtitle",
       core::async::bindFrame(
           [](auto* subtitle, auto* input, auto* tool, auto* self) -> QCoro::Task<> {
             // The attachment tools share the "_processed" suffix, so their numbering runs on from
             // tool to tool: after the two audio cases this output is "_2".
             auto* page = self->host->template mount<VideoWithAttachmentPage>((*tool)("burn_subtitle"));
             co_await page->selectVideo(*input);
             page->selectAttachment(*subtitle);
             co_await page->process();
           },
           &subtitle, &input, &tool, this),
       QDir(dir.path()).filePath(QStringLiteral("clip_processed_2.mp4")),
       {{"attachmentFile", subtitle}, {"subtitle", QJsonObject{{"op", "OP_BURN"}}}},
       QStringLiteral("烧录完成")},
      {"subtitle track",
       core::async::bindFrame(
           [](auto* subtitle, auto* input, auto* tool, auto* self) -> QCoro::Task<> {
             auto* page = self->host->template mount<VideoWithAttachmentPage>((*tool)("add_subtitle"));
             co_await page->selectVideo(*input);
             page->selectAttachment(*subtitle);
             co_await page->process();
           },
           &subtitle, &input, &tool, this),
       QDir(dir.path()).filePath(QStringLiteral("clip_processed_3.mp4")),
       {{"attachmentFile", subtitle}, {"subtitle", QJsonObject{{"op", "OP_ADD_SOFT"}}}},
       QStringLiteral("添加完成")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Counting before the run lets the check below demand exactly one new request, so a page that
    // sent its job twice would fail.
    const auto before = transcodes().size();
    core::async::blockingWait(c.run());
    const auto sent = transcodes();
    ASSERT_EQ(sent.size(), before + 1);
    QJsonObject expected = c.fields;
    expected.insert("inputFile", input);
    expected.insert("outputFile", c.output);
    // The whole body is compared, so a surplus field fails as surely as a missing one. This is
    // what catches an attachment sent with the text watermark, where an image had been set.
    EXPECT_EQ(sent.back(), expected);
    ASSERT_FALSE(host->notices.empty());
    EXPECT_EQ(host->notices.back().severity, AppFeedbackSeverity::success);
    // The notice gives the bare file name, whereas the request carried the full path.
    EXPECT_EQ(host->notices.back().message, QStringLiteral("已保存到 ") + QFileInfo(c.output).fileName());
    EXPECT_EQ(host->notices.back().title, std::optional<QString>(c.title));
    EXPECT_TRUE(QFileInfo::exists(c.output));
  }
}

// The node agent gone from under a run: the page says so once it is back and runs the same job
// again on request.
TEST_F(VideoWireTest, ARunCutShortByTheNodeAgentsLossIsOfferedAgainOnceItIsBack) {
  // A delay of 60,000 ms keeps the transcode unanswered, so that the agent can be stopped in the
  // middle of it.
  ASSERT_NO_FATAL_FAILURE(serve(60'000));
  const QString input = runsFile(dir, QStringLiteral("clip.mp4"));
  auto* page = host->mount<VideoColorAdjustPage>();
  page->selectFile(input);
  page->setValues(0.25, std::nullopt, std::nullopt);
  auto run = page->process();
  // The agent is stopped only after the request has reached it. Stopping earlier could fail the
  // run before anything was sent, which is a different case from a run cut short.
  ASSERT_TRUE(agent.waitForRequests(QStringLiteral("/vantrel.facade.video.VideoTranscodeService/Transcode"), 1));
  agent.stop();
  // blockingWait would rethrow an exception that left process(), so getting past this line also
  // shows that the page turned the loss into a notice.
  core::async::blockingWait(std::move(run));
  ASSERT_FALSE(host->notices.empty());
  EXPECT_EQ(host->notices.back().severity, AppFeedbackSeverity::error);
  EXPECT_FALSE(page->isProcessing());
  // The notices so far are the baseline: the agent's return must add exactly one, the offer, and
  // accepting it adds the result.
  const auto failures = host->notices.size();

  // The restarted agent answers without delay, so the repeated job can finish within the wait.
  const QJsonObject scenario{{"machineId", "m"},
                             {"health", QJsonObject{{"status", "SERVICE_STATUS_SERVING"}}},
                             {"methods", methods(0)}};
  ASSERT_TRUE(agent.start(QString::fromUtf8(QJsonDocument(scenario).toJson())));
  // The offer is awaited after this reconnect, since it is tied to the connection's return and not
  // to the failure itself.
  ASSERT_TRUE(core::async::blockingWait(connector->reconnect()));
  settleNotices(failures + 1);
  ASSERT_EQ(host->notices.size(), failures + 1);
  const auto& offer = host->notices.back();
  EXPECT_EQ(offer.severity, AppFeedbackSeverity::warning);
  EXPECT_TRUE(offer.message.contains(QStringLiteral("中断"))) << offer.message.toStdString();
  // The action is dereferenced right after this, so an offer without one has to end the test here.
  ASSERT_TRUE(offer.hasAction());
  (*offer.onAction)();
  settleNotices(failures + 2);
  const auto sent = agent.requests(QStringLiteral("/vantrel.facade.video.VideoTranscodeService/Transcode"));
  ASSERT_FALSE(sent.empty());
  // The values were not entered again after the restart: the 0.25 must come from the job that the
  // offer kept.
  EXPECT_EQ(sent.back().value("body").toObject().value("colorAdjust").toObject().value("brightness").toDouble(), 0.25);
  EXPECT_EQ(host->notices.back().severity, AppFeedbackSeverity::success);
}

// These tests need no agent. The scripted gateway keeps a started job open until the test
// completes it, which lets a test act on a page while its run is under way. The shared pointers
// held here let the tests inspect and steer the same objects that the pages get from the scope.
class VideoRunsTest : public ::testing::Test {
 protected:
  VideoRunsTest() { gateway->info = ScriptedVideoGateway::sampleInfo(); }
  // Completes the newest job with a given outcome, then runs events so the waiting page can resume
  // before the caller checks it. It needs a job that has not been answered yet.
  void answer(VideoJobOutcome outcome) {
    ASSERT_FALSE(gateway->jobs.empty());
    gateway->jobs.back()->done.complete(std::move(outcome));
    deskui_testing::runEvents(3);
  }

  QTemporaryDir dir;
  std::shared_ptr<ScriptedVideoGateway> gateway = std::make_shared<ScriptedVideoGateway>();
  std::shared_ptr<HeldTranslationGateway> translations = std::make_shared<HeldTranslationGateway>();
  std::shared_ptr<ScriptedVideoFileDialogs> dialogs = std::make_shared<ScriptedVideoFileDialogs>();
  // The overrides copy the pointers above, so those are declared first. The host comes after the
  // scope it is bound to and is destroyed before it.
  core::state::ProviderContainer root{
      {videoToolsGatewayProvider.overrideWithValue(std::shared_ptr<VideoToolsGateway>(gateway)),
       subtitleTranslationGatewayProvider.overrideWithValue(std::shared_ptr<translation::TranslationFacadeGateway>(translations)),
       videoFileDialogsProvider.overrideWithValue(std::shared_ptr<VideoFileDialogs>(dialogs))}};
  VideoRunsHost host{root};
};

// A cause on this machine keeps the output from being written: it is named plainly, in the page's
// failure text, and nothing goes to the node agent.
TEST_F(VideoRunsTest, LocalCausesAreNamedBeforeAnythingIsSent) {
  const QString input = runsFile(dir, QStringLiteral("clip.mp4"));
  // A regular file, used below as if it were a folder: no folder can be created beneath it.
  const QString plain = runsFile(dir, QStringLiteral("plain"));
  // The input's own name is 244 bytes long and can be created. The derived one replaces ".mp4"
  // with "_watermarked.mp4": 240 + 16 = 256 bytes, one over the limit.
  const QString longInput = runsFile(dir, QString(240, QLatin1Char('a')) + QStringLiteral(".mp4"));
  // The length is passed because the data contains a zero byte, where the constructor would
  // otherwise stop. Four bytes, nine characters and the literal's closing zero make 14.
  const QString garbage = runsFile(dir, QStringLiteral("broken.srt"), QByteArray("\xFF\xFE\x00\x81 not text", 14));
  const struct {
    const char* name;
    std::function<QCoro::Task<>()> run;
    QString expected;
  } cases[] = {
      {"a folder below a file",
       core::async::bindFrame(
           [](auto* plain, auto* input, auto* self) -> QCoro::Task<> {
             auto* page = self->host.template mount<VideoColorAdjustPage>();
             page->selectFile(*input);
             // The missing folder is "plain/out", but the message is expected to name "plain", the
             // existing file that blocks it.
             page->setOutputDir(*plain + QStringLiteral("/out"));
             co_await page->process();
           },
           &plain, &input, this),
       QStringLiteral("颜色调整失败: 无法写入文件夹：") + plain},
      {"a name over 255 bytes",
       core::async::bindFrame(
           [](auto* longInput, auto* self) -> QCoro::Task<> {
             auto* page = self->host.template mount<VideoWatermarkPage>(QStringLiteral("text"));
             co_await page->selectVideo(*longInput);
             co_await page->process();
           },
           &longInput, this),
       QStringLiteral("水印失败: 文件名过长：") +
           QDir::toNativeSeparators(
               QDir(dir.path()).filePath(QString(240, QLatin1Char('a')) + QStringLiteral("_watermarked.mp4")))},
      {"a file that is no subtitle file",
       core::async::bindFrame(
           [](auto* garbage, auto* self) -> QCoro::Task<> {
             // The refusal comes from the file's bytes, so the translation double must not see a
             // batch; this is checked after the loop.
             auto* page = self->host.template mount<SubtitleTranslatePage>();
             page->selectFile(*garbage);
             co_await page->process();
           },
           &garbage, this),
       QStringLiteral("翻译失败: 文件格式不正确：") + garbage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    core::async::blockingWait(c.run());
    deskui_testing::runEvents(2);
    EXPECT_EQ(host.last(), c.expected);
    EXPECT_EQ(host.notices.back().severity, AppFeedbackSeverity::error);
  }
  // Checked once for all the cases above, as neither list is cleared between them.
  EXPECT_TRUE(gateway->jobs.empty());
  EXPECT_TRUE(translations->batches.isEmpty());

  // An inline tool answers its host page at once, sending nothing.
  const auto tool = videoSingleFileTool(QStringLiteral("compress"), &host.window, gateway);
  ASSERT_TRUE(tool);
  // Here the file itself stands where the output's folder should be. The tool returns the cause in
  // its outcome, without the prefix that the pages above put before theirs, so the wording around
  // it is left to the host page.
  const auto outcome = core::async::blockingWait(tool->process(input, plain + QStringLiteral("/clip_small.mp4")));
  EXPECT_FALSE(outcome.success);
  EXPECT_EQ(outcome.errorMessage, std::optional<QString>(QStringLiteral("无法写入文件夹：") + plain));
  EXPECT_TRUE(gateway->jobs.empty());
}

// The merge's list can be cleared while a merge runs, as from an app bar: the running request
// keeps the paths it was started with.
TEST_F(VideoRunsTest, TheMergeListClearsWhileAMergeRuns) {
  const QString a = runsFile(dir, QStringLiteral("a.mp4"));
  const QString b = runsFile(dir, QStringLiteral("b.mp4"));
  auto* page = host.mount<VideoMergePage>();
  core::async::blockingWait(page->addPaths({a, b}));
  (void)page->process();
  deskui_testing::runEvents(2);
  // Nobody has answered the job, so the merge stays in progress until answer() below.
  ASSERT_TRUE(page->isProcessing());
  auto* clear = page->findChild<QPushButton*>(QStringLiteral("video_merge_clear"));
  ASSERT_NE(clear, nullptr);
  // isVisibleTo(page) asks whether the button itself is hidden within the page, whatever the state
  // of the window around it.
  EXPECT_TRUE(clear->isVisibleTo(page));
  EXPECT_TRUE(clear->isEnabled());
  clear->click();
  deskui_testing::runEvents(2);
  EXPECT_TRUE(page->entries().isEmpty());
  // Clearing empties the list but must not end the run; the button then disappears because there
  // is nothing left to clear.
  EXPECT_TRUE(page->isProcessing());
  EXPECT_FALSE(clear->isVisibleTo(page));
  ASSERT_NE(gateway->last<jobs::Merge>(), nullptr);
  EXPECT_EQ(gateway->last<jobs::Merge>()->inputFiles, (QStringList{a, b}));
  // The run ends as usual although the list is empty by now, with the output's name in the notice.
  answer({true, QDir(dir.path()).filePath(QStringLiteral("merged_output.mp4")), {}, std::nullopt});
  EXPECT_FALSE(page->isProcessing());
  EXPECT_EQ(host.last(), QStringLiteral("已保存到 merged_output.mp4"));
}

// The attachment page words its stop of the wait as its own text has it, in English too.
TEST_F(VideoRunsTest, TheAttachmentPageWarnsInItsOwnWordsWhenTheWaitStops) {
  const QString input = runsFile(dir, QStringLiteral("clip.mp4"));
  const QString music = runsFile(dir, QStringLiteral("theme.mp3"));
  const auto english = core::async::blockingWait(core::i18n::I18nService::load(core::i18n::LANGUAGE_EN_US));
  // A scope below root that replaces the language alone; the gateway and the dialogs still come
  // from root.
  core::state::ProviderContainer scope(
      root, {core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(english))});
  // The fixture's host is attached to root, so a second host is needed to put a page under the
  // English scope. Its window is also the context for the tool, whose texts are then read in
  // English.
  VideoRunsHost inEnglish(scope);
  auto* page = inEnglish.mount<VideoWithAttachmentPage>(*videoAttachmentTool(QStringLiteral("bgm"), &inEnglish.window, gateway));
  core::async::blockingWait(page->selectVideo(input));
  page->selectAttachment(music);
  (void)page->process();
  deskui_testing::runEvents(2);
  ASSERT_TRUE(page->isProcessing());
  // This ends the page's wait and leaves the scripted job unanswered, which is the situation the
  // expected text describes.
  page->cancelProcessing();
  deskui_testing::runEvents(2);
  ASSERT_FALSE(inEnglish.notices.empty());
  EXPECT_EQ(inEnglish.notices.back().severity, AppFeedbackSeverity::warning);
  EXPECT_EQ(inEnglish.last(), QStringLiteral("Waiting canceled. Background processing may still continue."));
}

// Every page with an awaited call, closed while the call is held: the call then fails, and
// nothing of the page is touched and nothing is said.
TEST_F(VideoRunsTest, APageClosedWhileItsCallIsHeldIgnoresTheFailure) {
  const QString input = runsFile(dir, QStringLiteral("clip.mp4"));
  const QString second = runsFile(dir, QStringLiteral("second.mp4"));
  const QString music = runsFile(dir, QStringLiteral("theme.mp3"));
  const QString srt = runsFile(dir, QStringLiteral("talk.srt"), "1\n00:00:01,000 --> 00:00:02,000\nHi\n\n");
  const auto lost = std::make_exception_ptr(core::services::GrpcStatusError(grpc::StatusCode::UNAVAILABLE, "gone"));
  // Fails the newest job with an exception instead of an unsuccessful outcome, so the page's
  // coroutine resumes by throwing. The exception pointer is captured by value and shared by all
  // the cases.
  const auto failJob = [this, lost] {
    ASSERT_FALSE(gateway->jobs.empty());
    gateway->jobs.back()->done.completeError(lost);
  };
  const struct {
    const char* name;
    // Mounts the page, brings it to the point where its call is waiting and returns it. The task
    // from process() is discarded, so the call goes on without anybody awaiting it and can outlast
    // the page.
    std::function<QWidget*()> start;  // the page with its call held
    std::function<void()> fail;
  } cases[] = {
      {"trim", [&]() -> QWidget* { auto* p = host.mount<VideoTrimPage>(); core::async::blockingWait(p->selectFile(input)); (void)p->process(); return p; }, failJob},
      {"split", [&]() -> QWidget* { auto* p = host.mount<VideoSplitPage>(); core::async::blockingWait(p->selectFile(input)); (void)p->process(); return p; }, failJob},
      {"merge", [&]() -> QWidget* { auto* p = host.mount<VideoMergePage>(); core::async::blockingWait(p->addPaths({input, second})); (void)p->process(); return p; }, failJob},
      {"crop", [&]() -> QWidget* { auto* p = host.mount<VideoCropPage>(); core::async::blockingWait(p->selectFile(input)); (void)p->process(); return p; }, failJob},
      {"rotate", [&]() -> QWidget* { auto* p = host.mount<VideoRotatePage>(false, false); core::async::blockingWait(p->selectFile(input)); p->setRotation(90); (void)p->process(); return p; }, failJob},
      {"speed", [&]() -> QWidget* { auto* p = host.mount<VideoSpeedPage>(); core::async::blockingWait(p->selectFile(input)); p->setSpeed(2.0); (void)p->process(); return p; }, failJob},
      {"colour", [&]() -> QWidget* { auto* p = host.mount<VideoColorAdjustPage>(); p->selectFile(input); (void)p->process(); return p; }, failJob},
      {"filter", [&]() -> QWidget* { auto* p = host.mount<VideoFilterPage>(); p->selectFile(input); (void)p->process(); return p; }, failJob},
      {"watermark", [&]() -> QWidget* { auto* p = host.mount<VideoWatermarkPage>(QStringLiteral("text")); core::async::blockingWait(p->selectVideo(input)); (void)p->process(); return p; }, failJob},
      {"attachment",
       [&]() -> QWidget* {
         auto* p = host.mount<VideoWithAttachmentPage>(*videoAttachmentTool(QStringLiteral("bgm"), &host.window, gateway));
         core::async::blockingWait(p->selectVideo(input));
         p->selectAttachment(music);
         (void)p->process();
         return p;
       },
       failJob},
      {"information",
       [&]() -> QWidget* {
         auto* p = host.mount<VideoInfoPage>();
         p->selectFile(input);
         // The gate is put in place before fetchInfo(), so that the information call waits on it.
         gateway->infoGate = std::make_shared<core::async::Completer<void>>();
         (void)p->fetchInfo();
         return p;
       },
       [&] { std::exchange(gateway->infoGate, nullptr)->completeError(lost); }},
      {"subtitle translation",
       [&]() -> QWidget* {
         translations->hold = true;
         // Two settings work together: hold keeps the call waiting, and fail is what it ends with
         // once released. Completing the hold below is therefore not a successful answer.
         translations->fail = lost;
         auto* p = host.mount<SubtitleTranslatePage>();
         p->selectFile(srt);
         (void)p->process();
         return p;
       },
       [&] {
         // This runs after the page has been deleted. The held call is waited for first, since
         // there is nothing to release until the double has it.
         deskui_testing::settle([this] { return !translations->holds.empty(); });
         ASSERT_FALSE(translations->holds.empty());
         translations->holds.front()->complete();
         translations->holds.pop_front();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QPointer<QWidget> page = c.start();
    deskui_testing::runEvents(3);
    // Notices given while the page was still open are allowed; the comparison covers what comes
    // after its deletion.
    const auto said = host.notices.size();
    // A plain delete, not deleteLater(), makes sure that the page is gone before its call fails.
    // The QPointer becomes null with it.
    delete page.data();
    c.fail();
    // The failure resumes the coroutine during these events, so code that still reached for the
    // page would run here.
    deskui_testing::runEvents(4);
    EXPECT_EQ(host.notices.size(), said);
  }
}

}  // namespace
}  // namespace features::video_tools
