// The video pages against the fake node agent on the demo run's answers: facts from its clip
// table, outputs as long as the range asked for, of the kind their names say, and names that stay free.

#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/feedback/app_feedback.h"
#include "core/state/consumer.h"
#include "features/tools/video/data/services/video_grpc_gateway.h"
#include "features/tools/video/data/services/video_grpc_service.h"
#include "features/tools/video/domain/subtitle_srt_codec.h"
#include "features/tools/video/domain/video_metadata.h"
#include "features/tools/video/presentation/pages/inline_tools/video_inline_tools.h"
#include "features/tools/video/presentation/pages/video_pages.h"
#include "testing/render_gallery.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace features::video_tools {
namespace {

using core::feedback::AppFeedbackEvent;
using core::feedback::AppFeedbackSeverity;

TEST(VideoToolsDemo, TrimAndInfoRunAgainstTheDemoNodeAgent) {
  // The reset is a static call, so the endpoint it clears belongs to no connector object. Each
  // test here starts an agent of its own and must not reach for that of the test before it.
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  core::connection::testing::FakeNodeAgentProcess agent;
  // The agent has to run before the connector is made, because the connector is pointed at the
  // files in the agent's data folder.
  ASSERT_TRUE(agent.start(deskui_testing::demoFragmentScenario(QStringLiteral(VIDEO_DEMO_FRAGMENT))));
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn(agent.dataDir()));
  core::async::blockingWait(connector.initialize());
  // The calls go from the page through the gateway to this service, and from there over the
  // connector to the agent process. Nothing on that path is scripted by the test itself.
  VideoGrpcService service(connector);
  auto gateway = std::make_shared<VideoGrpcGateway>(service);

  QTemporaryDir dir;
  const QString clip = QDir(dir.path()).filePath(QStringLiteral("demo_clip.mp4"));
  // The pages write their outputs next to the input, so the clip is copied into a temporary folder
  // where the expected names are free at the start.
  ASSERT_TRUE(QFile::copy(QStringLiteral(VIDEO_DEMO_CLIP), clip));

  core::state::ProviderContainer root{
      {videoToolsGatewayProvider.overrideWithValue(std::shared_ptr<VideoToolsGateway>(gateway))}};
  std::vector<AppFeedbackEvent> notices;
  auto subscription = root.listen(core::feedback::appFeedbackProvider, [&notices](const std::optional<AppFeedbackEvent>& e) {
    if (e) notices.push_back(*e);
  });
  QWidget window;
  core::state::attachScope(window, root);
  auto* column = new QVBoxLayout(&window);
  auto* page = new VideoTrimPage(&window);
  column->addWidget(page);
  window.resize(1100, 800);
  window.show();
  deskui_testing::runEvents(4);

  ASSERT_TRUE(core::async::blockingWait(page->selectFile(clip)));
  EXPECT_EQ(page->total(), std::chrono::seconds(3));  // the clip table's facts
  // From 0.5 s to 2.5 s is a range of 2 s, the duration that the written file must report below.
  page->setRange(std::chrono::milliseconds(500), std::chrono::milliseconds(2500));
  // The same run is made twice. The first takes demo_clip_trimmed.mp4; with that name in use, the
  // second has to move on to demo_clip_trimmed_1.mp4.
  for (const char* expected : {"demo_clip_trimmed.mp4", "demo_clip_trimmed_1.mp4"}) {
    const auto before = notices.size();
    (void)page->process();
    // Waits for both the notice and the end of processing, since a second process() call should
    // find the page idle.
    deskui_testing::settle([&] { return notices.size() > before && !page->isProcessing(); });
    ASSERT_GT(notices.size(), before);
    EXPECT_EQ(notices.back().severity, AppFeedbackSeverity::success) << notices.back().message.toStdString();
    const QString written = QDir(dir.path()).filePath(QString::fromLatin1(expected));
    ASSERT_TRUE(QFile::exists(written)) << expected;
    // The file is as long as the range chosen, and says so when it is opened again.
    const auto facts = core::async::blockingWait(VideoMetadata::load(written, *gateway));
    EXPECT_EQ(facts.duration, std::optional<VideoDuration>(std::chrono::seconds(2))) << expected;
  }
  const auto info = core::async::blockingWait(gateway->getVideoInfo(clip));
  ASSERT_TRUE(info.success && info.info && info.info->video);
  // The size is compared with the real file on disk, so the agent's answer cannot be a fixed
  // number unrelated to this clip.
  EXPECT_EQ(info.info->fileSize, QFileInfo(clip).size());
  EXPECT_EQ(info.info->video->width, 640);
}

// The demo answers each tool with a file of the kind its name says: the subtitle extraction with
// SRT cues, the audio extraction with an MP3, a thumbnail with a PNG.
TEST(VideoToolsDemo, EachToolGetsAFileOfItsKind) {
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  core::connection::testing::FakeNodeAgentProcess agent;
  ASSERT_TRUE(agent.start(deskui_testing::demoFragmentScenario(QStringLiteral(VIDEO_DEMO_FRAGMENT))));
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn(agent.dataDir()));
  core::async::blockingWait(connector.initialize());
  VideoGrpcService service(connector);
  auto gateway = std::make_shared<VideoGrpcGateway>(service);
  QTemporaryDir dir;
  const QString clip = QDir(dir.path()).filePath(QStringLiteral("demo_clip.mp4"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(VIDEO_DEMO_CLIP), clip));
  QWidget context;
  // Runs one tool to its end and returns the bytes it wrote. EXPECT is used throughout because
  // GoogleTest's ASSERT macros need a function that returns void. The file is read from the path
  // in the outcome, not from the requested one, so a tool that reports a wrong path fails as well.
  const auto run = [&](const char* id, const QString& output) {
    const auto tool = videoSingleFileTool(QString::fromLatin1(id), &context, gateway);
    EXPECT_TRUE(tool.has_value()) << id;
    const auto outcome = core::async::blockingWait(tool->process(clip, output));
    EXPECT_TRUE(outcome.success) << id;
    QFile written(outcome.outputPath);
    EXPECT_TRUE(written.open(QIODevice::ReadOnly)) << id;
    return written.readAll();
  };
  const QByteArray srt = run("extract_subtitle", QDir(dir.path()).filePath(QStringLiteral("demo_clip.srt")));
  // The bytes go through the application's own SRT parser, and at least one cue must come out. On
  // failure the raw text is printed.
  EXPECT_FALSE(parseSubtitleDocument(QString::fromUtf8(srt), QStringLiteral("srt")).isEmpty()) << srt.toStdString();
  const QByteArray mp3 = run("extract_audio", QDir(dir.path()).filePath(QStringLiteral("demo_clip.mp3")));
  // An MP3 starts with an ID3 tag or directly with a frame, whose first eleven bits are set: 0xFF,
  // then a byte whose top three bits are ones, as in 0xFB & 0xE0 = 0xE0. The cast avoids a signed
  // char, and the size check guards at(1).
  EXPECT_TRUE(mp3.startsWith("ID3") || (mp3.size() > 1 && static_cast<unsigned char>(mp3.at(0)) == 0xFF &&
                                        (static_cast<unsigned char>(mp3.at(1)) & 0xE0) == 0xE0));
  const QByteArray png = run("thumbnail", QDir(dir.path()).filePath(QStringLiteral("demo_clip_thumb.png")));
  // The hex escape ends before the P, which is no hex digit, so the literal is the byte 0x89
  // followed by the letters PNG, the start of the PNG signature.
  EXPECT_TRUE(png.startsWith("\x89PNG"));
}

}  // namespace
}  // namespace features::video_tools
