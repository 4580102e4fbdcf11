/*
 * Runs the video service, and in places the gateway above it, against a scripted node agent and
 * checks what travels in each direction. A test first scripts the answers per gRPC method path,
 * then makes blocking calls, then compares the JSON bodies the agent recorded, the results or the
 * captured log lines. Besides field values the tests cover the deadline, list order, the split
 * between refusals and transport failures, field presence, and use of the current channel. The
 * agent has to be started before the fixture's service is used, because starting it is what
 * creates the service.
 */
#include "features/tools/video/data/services/video_grpc_service.h"

#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "features/tools/video/data/services/video_grpc_gateway.h"
#include "testing/scripted_node_agent.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace features::video_tools {
namespace {

using core::connection::testing::LogCapture;

// Names that end in a slash are prefixes to which a test adds the method; kInfo and kAudio are
// already complete paths. The same string is the key for the scripted answer and for looking up
// recorded requests, so the two can't drift apart.
const QString kTranscode = QStringLiteral("/vantrel.facade.video.VideoTranscodeService/");
const QString kFrames = QStringLiteral("/vantrel.facade.video.VideoFramesService/");
const QString kInfo = QStringLiteral("/vantrel.facade.video.VideoInfoService/GetVideoInfo");
const QString kAudio = QStringLiteral("/vantrel.facade.convert.ConvertAudioService/ConvertAudio");
const QString kVideo = QStringLiteral("/vantrel.facade.convert.ConvertVideoService/");

// Joins the scripted agent and connector of the base class with a service that talks through them.
class VideoGatewayTest : public deskui_testing::ScriptedNodeAgentTest {
 protected:
  // Hides the base method of the same name. The base has to succeed first, since the service is
  // built from *connector; on a fatal failure the macro returns early and service stays null.
  // Callers should wrap this in ASSERT_NO_FATAL_FAILURE too, or the test body runs on after such a
  // failure.
  void startAgent(const QJsonObject& methods) {
    ASSERT_NO_FATAL_FAILURE(ScriptedNodeAgentTest::startAgent(methods));
    service = std::make_unique<VideoGrpcService>(*connector);
  }
  // Gives an empty object when the method was never called, so a comparison fails with a readable
  // difference instead of calling back() on an empty list.
  [[nodiscard]] QJsonObject lastRequest(const QString& method) const {
    const auto all = agent.requests(method);
    return all.empty() ? QJsonObject{} : all.back();
  }
  // Null until startAgent has succeeded.
  std::unique_ptr<VideoGrpcService> service;
};

// One scripted answer without a "times" limit, so it serves every call of its method. The output
// path in it is fixed and unrelated to the one requested.
QJsonArray videoSucceeds() {
  return QJsonArray{QJsonObject{{"response", QJsonObject{{"success", true}, {"outputFile", "/v/out.mp4"}}}}};
}

// One row of the table test: the expected method path, the call to make, and the body fields that
// call must produce.
struct VideoCase {
  QString method;
  std::function<void(VideoGrpcService&)> run;
  QJsonObject fields;  // besides inputFile and outputFile
};

// Each row is compared with the complete body, so an unexpected extra field fails just as a
// missing one does.
TEST_F(VideoGatewayTest, EveryToolSendsOnlyItsFieldsWithTheFixedValuesAndA600sDeadline) {
  using S = VideoGrpcService;
  using P = videopb::VideoFilterParams;
  // Takes a task of any response type and drops the response. A failed call shows itself by
  // throwing out of blockingWait.
  const auto wait = [](auto task) { (void)core::async::blockingWait(std::move(task)); };
  const QString in = QStringLiteral("/v/in.mp4");
  const QString out = QStringLiteral("/v/out.mp4");
  const QString tc = kTranscode + "Transcode";
  // Many rows pass 0 or false on purpose, such as volume 0, streamIndex 0 or durationSeconds 0,
  // and expect the field in the body. They show that an explicit default value is still sent,
  // whereas the rows with omitted optionals expect no field at all.
  const std::vector<VideoCase> cases = {
      {tc, [&](S& s) { wait(s.transcode(in, out)); }, {}},
      {tc, [&](S& s) { wait(s.transcode(in, out, 2000, 128)); },
       {{"videoBitrateKbps", 2000}, {"audioBitrateKbps", 128}}},
      {tc, [&](S& s) { wait(s.transcodeCompress(in, out)); }, {{"crf", 28}}},
      {tc, [&](S& s) { wait(s.transcodeResize(in, out, 1280, 720)); }, {{"width", 1280}, {"height", 720}}},
      {tc, [&](S& s) { wait(s.transcodeResize(in, out, std::nullopt, std::nullopt, 30)); }, {{"fps", 30}}},
      {tc, [&](S& s) { wait(s.transcodeResize(in, out)); }, {}},
      {tc, [&](S& s) { wait(s.transcodeColorAdjust(in, out, 0, 1, 1)); },
       {{"colorAdjust", QJsonObject{{"brightness", 0}, {"contrast", 1}, {"saturation", 1}}}}},
      {tc, [&](S& s) { wait(s.transcodeCrop(in, out, 0, 0, 1920, 1080)); },
       {{"crop", QJsonObject{{"x", 0}, {"y", 0}, {"width", 1920}, {"height", 1080}}}}},
      {tc, [&](S& s) { wait(s.transcodeVideoFilter(in, out, P::FILTER_SEPIA)); },
       {{"videoFilter", QJsonObject{{"filterType", "FILTER_SEPIA"}}}}},
      // The angle and both flags travel also as 0 and false.
      {tc, [&](S& s) { wait(s.transcodeRotateFlip(in, out, 0, false, true)); },
       {{"rotateFlip", QJsonObject{{"angle", 0}, {"flipHorizontal", false}, {"flipVertical", true}}}}},
      {tc, [&](S& s) { wait(s.transcodeSpeed(in, out, 1.5)); }, {{"speed", 1.5}, {"preservePitch", true}}},
      {tc, [&](S& s) { wait(s.transcodeReverse(in, out)); }, {{"reverse", true}}},
      {tc, [&](S& s) { wait(s.transcodeDenoise(in, out)); }, {{"audioOp", QJsonObject{{"op", "OP_DENOISE"}}}}},
      {tc, [&](S& s) { wait(s.transcodeAdjustVolume(in, out, 0)); },
       {{"audioOp", QJsonObject{{"op", "OP_ADJUST_VOLUME"}, {"volume", 0}}}}},
      {tc, [&](S& s) { wait(s.transcodeAddBGM(in, out, "/v/m.mp3")); },
       {{"attachmentFile", "/v/m.mp3"}, {"audioOp", QJsonObject{{"op", "OP_ADD_BGM"}, {"volume", 0.5}}}}},
      {tc, [&](S& s) { wait(s.transcodeRemoveAudio(in, out)); },
       {{"audioOp", QJsonObject{{"op", "OP_REMOVE_AUDIO"}}}}},
      {tc, [&](S& s) { wait(s.transcodeReplaceAudio(in, out, "/v/a.wav")); },
       {{"attachmentFile", "/v/a.wav"}, {"audioOp", QJsonObject{{"op", "OP_REPLACE_AUDIO"}}}}},
      {tc, [&](S& s) { wait(s.transcodeExtractAudio(in, out)); },
       {{"audioCodec", "libmp3lame"}, {"audioOp", QJsonObject{{"op", "OP_EXTRACT_AUDIO"}}}}},
      {tc, [&](S& s) { wait(s.transcodeAddSubtitle(in, out, false, "/v/s.srt")); },
       {{"attachmentFile", "/v/s.srt"}, {"subtitle", QJsonObject{{"op", "OP_ADD_SOFT"}}}}},
      {tc, [&](S& s) { wait(s.transcodeAddSubtitle(in, out, true, "/v/s.ass")); },
       {{"attachmentFile", "/v/s.ass"}, {"subtitle", QJsonObject{{"op", "OP_BURN"}}}}},
      {tc, [&](S& s) { wait(s.transcodeExtractSubtitle(in, out)); },
       {{"subtitle", QJsonObject{{"op", "OP_EXTRACT"}, {"streamIndex", 0}}}}},
      {tc, [&](S& s) { wait(s.transcodePip(in, out, "/v/inner.mp4", 20, 0)); },
       {{"attachmentFile", "/v/inner.mp4"},
        {"pip", QJsonObject{{"x", 20}, {"y", 0}, {"width", 320}, {"height", 240}}}}},
      {tc, [&](S& s) { wait(s.transcodeImageWatermark(in, out, "/v/logo.png", 5, 10)); },
       {{"attachmentFile", "/v/logo.png"}, {"imageWatermark", QJsonObject{{"x", 5}, {"y", 10}}}}},
      {tc, [&](S& s) { wait(s.transcodeTextWatermark(in, out, " ", 20, 20, 24)); },
       {{"textWatermark", QJsonObject{{"text", " "}, {"x", 20}, {"y", 20}, {"fontSize", 24}, {"fontColor", "white"},
                                      {"opacity", 0.8}}}}},
      {kTranscode + "Clip", [&](S& s) { wait(s.clip(in, out, 12.346, 0)); },
       {{"startSeconds", 12.346}, {"durationSeconds", 0}}},
      {kFrames + "GenerateThumbnail", [&](S& s) { wait(s.generateThumbnail(in, out, 0, 0, 0)); },
       {{"atSeconds", 0}, {"width", 0}, {"height", 0}}},
      {kVideo + "VideoToGIF", [&](S& s) { wait(s.videoToGIF(in, out, 10, 480, 5)); },
       {{"fps", 10}, {"width", 480}, {"height", 0}, {"startSeconds", 0}, {"durationSeconds", 5}, {"colors", 256},
        {"loopCount", 0}, {"optimizePalette", true}}},
      {kVideo + "ConvertVideo", [&](S& s) { wait(s.convertVideo(in, out, "MP4")); },
       {{"targetFormat", "MP4"}, {"copyStreams", false}, {"stripMetadata", false}}},
      {kVideo + "GIFToVideo", [&](S& s) { wait(s.gifToVideo(in, out, "mp4")); }, {{"targetFormat", "mp4"}}},
      {kAudio, [&](S& s) { wait(s.convertAudio(in, out, "FLAC", "flac", true)); },
       {{"targetFormat", "FLAC"}, {"audioCodec", "flac"}, {"normalizeVolume", false}, {"stripMetadata", true}}},
  };
  QJsonObject methods;
  // Rows that share a path overwrite each other's entry with the same answer, so each method ends
  // up scripted once.
  for (const auto& c : cases) methods.insert(c.method, videoSucceeds());
  ASSERT_NO_FATAL_FAILURE(startAgent(methods));
  // Counts the calls per method, because the agent's record of a method grows with each row that
  // uses it.
  std::map<QString, int> seen;
  for (const auto& c : cases) {
    // The number is how many earlier rows used the same path, so it starts at 0. A trace ending in
    // "Transcode 4" means the fifth Transcode row, the resize with only fps = 30.
    SCOPED_TRACE((c.method + " " + QString::number(seen[c.method])).toStdString());
    c.run(*service);
    ++seen[c.method];
    // Waits until this row's own request has been recorded. Otherwise lastRequest could return the
    // previous row's body.
    ASSERT_TRUE(agent.waitForRequests(c.method, seen[c.method]));
    const auto request = lastRequest(c.method);
    // The paths are the same for all rows and are added here, which keeps the table down to what
    // sets each tool apart.
    QJsonObject want = c.fields;
    want.insert("inputFile", in);
    want.insert("outputFile", out);
    EXPECT_EQ(request.value("body").toObject(), want);
    // A missing deadline reads as -1 and fails the lower bound below.
    const double deadlineMs = request.value("deadlineMs").toDouble(-1);
    // The upper bound is 600 * 1010 + 2000 = 608000 ms, which leaves 8 s above the nominal 600 s.
    // The lower bound of 540000 ms allows for time already used up when the agent reads the
    // deadline.
    EXPECT_LE(deadlineMs, 600 * 1010.0 + 2000);
    EXPECT_GT(deadlineMs, 540 * 1000.0);
  }
}

// Uses inputs that sorting or removing duplicates would visibly change.
TEST_F(VideoGatewayTest, ListsKeepTheirOrderOnTheWire) {
  // The list's field name is a parameter because split answers with outputFiles and frame
  // extraction with frameFiles.
  const auto answer = [](const char* list) {
    return QJsonArray{QJsonObject{{"response", QJsonObject{{"success", true}, {list, QJsonArray{"/v/1.mp4"}}}}}};
  };
  ASSERT_NO_FATAL_FAILURE(startAgent({{kTranscode + "MergeVideos", videoSucceeds()},
                                      {kTranscode + "SplitVideo", answer("outputFiles")},
                                      {kFrames + "ExtractFrames", answer("frameFiles")}}));
  (void)core::async::blockingWait(service->mergeVideos({"/b.mp4", "/a.mp4", "/b.mp4"}, "/merged_output.mp4"));
  // "/b.mp4" stands before "/a.mp4" and appears twice; both the order and the repetition must
  // survive.
  EXPECT_EQ(lastRequest(kTranscode + "MergeVideos").value("body").toObject(),
            (QJsonObject{{"inputFiles", QJsonArray{"/b.mp4", "/a.mp4", "/b.mp4"}}, {"outputFile", "/merged_output.mp4"}}));
  // The segment that starts at 30 s comes before the one that starts at 0 s, so ordering by time
  // would break the comparison.
  std::vector<videopb::SplitSegment> segments(2);
  segments[0].set_start_seconds(30);
  segments[0].set_duration_seconds(10);
  segments[1].set_start_seconds(0);
  segments[1].set_duration_seconds(30);
  (void)core::async::blockingWait(service->splitVideo("/v/a.mp4", "/v/split_output", "mp4", segments));
  EXPECT_EQ(lastRequest(kTranscode + "SplitVideo").value("body").toObject(),
            (QJsonObject{{"inputFile", "/v/a.mp4"}, {"outputDir", "/v/split_output"}, {"outputExt", "mp4"},
                         {"segments", QJsonArray{QJsonObject{{"startSeconds", 30}, {"durationSeconds", 10}},
                                                 QJsonObject{{"startSeconds", 0}, {"durationSeconds", 30}}}}}));
  (void)core::async::blockingWait(service->splitVideo("/v/a.mp4", "/v/split_output", "mp4", {}));
  // An empty repeated field has no presence in protobuf, so the key must be missing from the body
  // instead of holding an empty array.
  EXPECT_FALSE(lastRequest(kTranscode + "SplitVideo").value("body").toObject().contains("segments"));
  (void)core::async::blockingWait(service->extractFrames("/v/a.mp4", "/v", "png", 1));
  EXPECT_EQ(lastRequest(kFrames + "ExtractFrames").value("body").toObject(),
            (QJsonObject{{"inputFile", "/v/a.mp4"}, {"outputDir", "/v"}, {"format", "png"}, {"fps", 1}}));
}

// A refusal is a normal response with success = false, while a transport failure is a gRPC status.
// The test sends one of each through the same method and expects different treatment.
TEST_F(VideoGatewayTest, RefusalsAreAnsweredAndTransportFailuresLoggedAndThrown) {
  // The first Transcode answer is limited to one use, and the second serves the calls after it.
  // The order of the two crop calls below therefore decides which sees the refusal and which the
  // expired deadline.
  startAgent({
      {kTranscode + "Transcode",
       QJsonArray{QJsonObject{{"times", 1},
                              {"response", QJsonObject{{"success", false},
                                                       {"error", QJsonObject{{"code", "ERROR_CODE_NOT_FOUND"},
                                                                             {"message", "raw node text"}}}}}},
                  QJsonObject{{"error", QJsonObject{{"code", "DEADLINE_EXCEEDED"}, {"message", "slow"}}}}}},
      {kInfo, QJsonArray{QJsonObject{{"error", QJsonObject{{"code", "UNAVAILABLE"}, {"message", "down"}}}}}},
  });
  LogCapture log;
  VideoGrpcGateway gateway(*service);
  // The gateway returns the refusal as a result instead of throwing, so its fields can be examined
  // directly.
  const auto refused = core::async::blockingWait(gateway.run(jobs::Crop{"/v/a.mp4", "/v/b.mp4", 0, 0, 10, 10}));
  EXPECT_FALSE(refused.success);
  ASSERT_TRUE(refused.errorMessage);
  // The message for the user must be there but must not carry the node's own wording.
  EXPECT_FALSE(refused.errorMessage->contains("raw node text"));
  // A refusal leaves no line from the service in the log. This has to be checked before the next
  // call, which does write some.
  EXPECT_TRUE(log.containing("VideoGrpc").isEmpty());

  // Calls the service directly, without the gateway, to see the exception itself.
  EXPECT_THROW((void)core::async::blockingWait(service->transcodeCrop("/v/a.mp4", "/v/b.mp4", 0, 0, 1, 1)),
               core::services::GrpcStatusError);
  // The log line has to hold the crop tool's own prefix and the public code, but not the raw
  // status text "slow".
  const auto ops = log.containing("VideoGrpcOps").join('\n');
  EXPECT_TRUE(ops.contains("画面裁剪失败: ")) << ops.toStdString();
  EXPECT_TRUE(ops.contains("VT-4003")) << ops.toStdString();
  EXPECT_FALSE(ops.contains("slow"));
  EXPECT_FALSE(log.containing("gRPC 调用失败 [VideoGrpcService]").isEmpty());

  EXPECT_THROW((void)core::async::blockingWait(service->getVideoInfo("/v/a.mp4")), core::services::GrpcStatusError);
  EXPECT_TRUE(log.containing("获取视频信息失败: ").join('\n').contains("[VideoGrpc]") ||
              !log.containing("获取视频信息失败: ").isEmpty());
}

// The scripted info has an audio part with channels = 0 and no sample rate, and neither a video
// part nor a file size. Zero and absent must stay distinguishable all the way through the gateway.
TEST_F(VideoGatewayTest, InfoPresenceSurvivesAndAbsentStreamsStayAbsent) {
  startAgent({{kInfo, QJsonArray{QJsonObject{
                          {"response",
                           QJsonObject{{"success", true},
                                       {"info", QJsonObject{{"filePath", "/v/a.mp4"},
                                                            {"duration", "95.400s"},
                                                            {"audio", QJsonObject{{"codec", "aac"}, {"channels", 0}}}}}}}}}}});
  VideoGrpcGateway gateway(*service);
  const auto answer = core::async::blockingWait(gateway.getVideoInfo("/v/a.mp4"));
  // Stops the test here if there is no info, since the lines below dereference it.
  ASSERT_TRUE(answer.success && answer.info);
  EXPECT_FALSE(answer.info->video);
  EXPECT_FALSE(answer.info->fileSize);
  ASSERT_TRUE(answer.info->audio);
  EXPECT_EQ(answer.info->audio->channels, 0);  // sent as 0: present
  EXPECT_FALSE(answer.info->audio->sampleRate);
  ASSERT_TRUE(answer.info->duration);
  // The JSON duration "95.400s" splits into 95 whole seconds and 0.4 s, which is 400,000,000
  // nanoseconds.
  EXPECT_EQ(answer.info->duration->seconds, 95);
  EXPECT_EQ(answer.info->duration->nanos, 400'000'000);
}

TEST_F(VideoGatewayTest, EveryCallTakesTheCurrentChannelAndNoneIsSentWithoutOne) {
  startAgent({{kTranscode + "Transcode", videoSucceeds()}});
  // Points at the running agent's data directory but isn't initialized yet, so the missing channel
  // is the one reason for the first call to fail.
  core::connection::NodeAgentConnector later(core::connection::nodeAgentFilesIn(agent.dataDir()));
  // Created while the connector has no channel; the same object must work later without being
  // rebuilt.
  VideoGrpcService early(later);
  LogCapture log;
  // A try block instead of EXPECT_THROW, because the message is compared as well. ADD_FAILURE
  // catches the case where nothing is thrown.
  try {
    (void)core::async::blockingWait(early.transcodeCompress("/v/a.mp4", "/v/b.mp4"));
    ADD_FAILURE() << "no channel must fail";
  } catch (const core::services::StateError& error) {
    EXPECT_EQ(error.message(), "NodeAgentConnector 未初始化，请先调用 initialize()");
  }
  // The missing channel is reported by the exception alone: no operation failure is logged and no
  // request reaches the agent.
  EXPECT_TRUE(log.containing("VideoGrpcOps").isEmpty());
  EXPECT_TRUE(agent.requests(kTranscode + "Transcode").empty());
  // Once the connector is initialized, the same service succeeds, which shows that the channel is
  // fetched for each call and not in the constructor.
  core::async::blockingWait(later.initialize());
  EXPECT_TRUE(core::async::blockingWait(early.transcodeCompress("/v/a.mp4", "/v/b.mp4")).success());
}

TEST_F(VideoGatewayTest, FollowsTheNodeAgentToItsNewPort) {
  ASSERT_NO_FATAL_FAILURE(startAgent({{kTranscode + "Clip", videoSucceeds()}}));
  EXPECT_TRUE(core::async::blockingWait(service->clip("/v/a.mp4", "/v/b.mp4", 0, 1)).success());
  // The new port must differ from the one in use, so that a call still going to the old address
  // can't succeed by chance.
  const int newPort = core::connection::testing::FakeNodeAgentProcess::closedPort();
  const QJsonObject scenario{{"machineId", "m"},
                             {"port", newPort},
                             {"health", QJsonObject{{"status", "SERVICE_STATUS_SERVING"}}},
                             {"methods", QJsonObject{{kTranscode + "Clip", videoSucceeds()}}}};
  // Reloading moves the agent to the new port, and reconnect then makes the connector follow. The
  // second call makes sense only after both steps, in this order.
  ASSERT_TRUE(agent.reload(QString::fromUtf8(QJsonDocument(scenario).toJson())));
  ASSERT_TRUE(core::async::blockingWait(connector->reconnect()));
  // A stub kept from the first call would still point at the old port and fail for good.
  EXPECT_TRUE(core::async::blockingWait(service->clip("/v/a.mp4", "/v/c.mp4", 0, 1)).success());
  // The record covers both ports: one call before the move and one after it.
  EXPECT_EQ(agent.requests(kTranscode + "Clip").size(), 2u);
}

}  // namespace
}  // namespace features::video_tools
