// The conversion gateways against the fake node agent: every request carries the fields the
// caller gave (and only those), with a 600 s deadline; answers come back as they arrived;
// transport failures are logged under the operation's prefix and thrown on; without a channel
// nothing is sent, and the channel is taken per call once it exists.

#include "core/async/wait.h"
#include "core/services/state_error.h"
#include "features/tools/convert/data/services/convert_advanced_grpc_service.h"
#include "features/tools/convert/data/services/media_convert_grpc_service.h"
#include "testing/scripted_node_agent.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

namespace features::convert_tools {
namespace {

using core::async::blockingWait;
using core::connection::testing::LogCapture;

// The result is the full method path that the gateways pass to call, such as
// "/vantrel.facade.convert.ConvertVideoService/GIFToVideo". It serves both as the key of the
// agent's script and as the key for reading back recorded requests, so it has to match the
// gateway's literal exactly.
QString convertMethod(const char* service, const char* method) {
  return QStringLiteral("/vantrel.facade.convert.%1/%2").arg(QLatin1String(service), QLatin1String(method));
}

// A script of one step that answers with the given response.
QJsonArray answers(const QJsonObject& response) { return QJsonArray{QJsonObject{{"response", response}}}; }

// The base fixture supplies the agent and connector used below; this class adds the check on what
// was sent.
class ConvertGatewaysTest : public deskui_testing::ScriptedNodeAgentTest {
 protected:
  // Expects exactly one recorded request for the method and returns its body. With none recorded
  // it returns an empty object, so the caller's comparison fails instead of back() reading an
  // empty list.
  QJsonObject onlyBody(const QString& method) {
    const auto lines = agent.requests(method);
    EXPECT_EQ(lines.size(), 1u) << method.toStdString();
    if (lines.empty()) return {};
    // 600 s is 600000 ms. The tolerance accepts 595000 to 605000, so a little time spent on the
    // way does not fail the check.
    EXPECT_NEAR(lines.back().value("deadlineMs").toDouble(), 600000.0, 5000) << method.toStdString();
    return lines.back().value("body").toObject();
  }
};

// Whole bodies are compared, so a field sent without being asked for fails a row just as a missing
// one does.
TEST_F(ConvertGatewaysTest, EveryOperationSendsItsFieldsWithTheLongDeadline) {
  // Every method gets this same answer; the rows look only at its success flag.
  const QJsonObject done{{"success", true}, {"outputFile", "/o/written"}};
  // One row: the method expected to be reached, the call that should reach it, and the exact body
  // it should send.
  struct Case {
    QString method;
    // Both gateways are handed in so that one table covers them; each lambda uses the one it needs
    // and ignores the other.
    std::function<bool(ConvertAdvancedGrpcService&, MediaConvertGrpcService&)> call;
    QJsonObject body;
  };
  // Two rows show rules of the wire. The icon sizes arrive as 48, 16, 32, so the gateway neither
  // sorts nor filters them. The SVG height of 0 is missing from its expected body, which means a
  // zero dimension is left out and not sent as 0.
  const QList<Case> cases{
      {convertMethod("ConvertImageAdvancedService", "ConvertImage"),
       [](auto& a, auto&) { return blockingWait(a.convertImage("/i/a.png", "/o/a.webp", "webp", 85)).success(); },
       {{"inputFile", "/i/a.png"}, {"outputFile", "/o/a.webp"}, {"targetFormat", "webp"}, {"quality", 85}}},
      {convertMethod("ConvertImageAdvancedService", "ConvertHEIC"),
       [](auto& a, auto&) { return blockingWait(a.convertHEIC("/i/a.heic", "/o/a.png", "png", 90)).success(); },
       {{"inputFile", "/i/a.heic"}, {"outputFile", "/o/a.png"}, {"targetFormat", "png"}, {"quality", 90}}},
      {convertMethod("ConvertImageAdvancedService", "ConvertToICO"),
       [](auto& a, auto&) { return blockingWait(a.convertToICO("/i/a.png", "/o/a.ico", {48, 16, 32})).success(); },
       {{"inputFile", "/i/a.png"}, {"outputFile", "/o/a.ico"}, {"sizes", QJsonArray{48, 16, 32}}}},
      {convertMethod("ConvertImageAdvancedService", "ConvertSVG"),
       [](auto& a, auto&) { return blockingWait(a.convertSVG("/i/a.svg", "/o/a.png", 1536, 0)).success(); },
       {{"inputFile", "/i/a.svg"}, {"outputFile", "/o/a.png"}, {"width", 1536}}},
      {convertMethod("ConvertDocumentService", "ConvertDocument"),
       [](auto& a, auto&) { return blockingWait(a.convertDocument("/i/r.docx", "/o/r.txt", "txt")).success(); },
       {{"inputFile", "/i/r.docx"}, {"outputFile", "/o/r.txt"}, {"targetFormat", "txt"}}},
      {convertMethod("ConvertAudioService", "ConvertAudio"),
       [](auto&, auto& m) {
         // All three optional numbers are given and expected in the body. Volume normalising is
         // left at its default and must not appear.
         return blockingWait(m.convertAudio({.inputPath = "/a/b.flac", .outputPath = "/a/b_converted.mp3",
                                             .targetFormat = "mp3", .audioCodec = "MP3", .stripMetadata = true,
                                             .bitrateKbps = 192, .sampleRateHz = 44100, .channels = 2}))
             .success();
       },
       {{"inputFile", "/a/b.flac"}, {"outputFile", "/a/b_converted.mp3"}, {"targetFormat", "mp3"},
        {"audioCodec", "MP3"}, {"stripMetadata", true}, {"bitrateKbps", 192}, {"sampleRateHz", 44100}, {"channels", 2}}},
      {convertMethod("ConvertVideoService", "ConvertVideo"),
       [](auto&, auto& m) {
         // No bit rate is given here, so only the quality factor may appear; the untouched stream
         // copy flag must be absent too.
         return blockingWait(m.convertVideo({.inputPath = "/v/a.avi", .outputPath = "/v/a.mkv", .targetFormat = "mkv",
                                             .crf = 14, .stripMetadata = true}))
             .success();
       },
       {{"inputFile", "/v/a.avi"}, {"outputFile", "/v/a.mkv"}, {"targetFormat", "mkv"}, {"crf", 14},
        {"stripMetadata", true}}},
      {convertMethod("ConvertVideoService", "GIFToVideo"),
       [](auto&, auto& m) { return blockingWait(m.gifToVideo("/g/a.gif", "/g/a_converted.mp4", "mp4")).success(); },
       {{"inputFile", "/g/a.gif"}, {"outputFile", "/g/a_converted.mp4"}, {"targetFormat", "mp4"}}},
      {convertMethod("ConvertVideoService", "VideoToGIF"),
       [](auto&, auto& m) {
         // The call sets neither colours nor the palette flag: both expected values come from the
         // defaults of the params struct.
         return blockingWait(m.videoToGIF({.inputPath = "/v/clip.mp4", .outputPath = "/v/clip.gif", .fps = 15,
                                           .width = 480, .durationSeconds = 5}))
             .success();
       },
       // Height 0, start 0 and loop 0 are the defaults on the wire; 256 colours and the palette flag are sent.
       {{"inputFile", "/v/clip.mp4"}, {"outputFile", "/v/clip.gif"}, {"fps", 15}, {"width", 480},
        {"durationSeconds", 5}, {"colors", 256}, {"optimizePalette", true}}},
  };
  // The script is gathered before the agent starts, so one agent serves all rows. A method may
  // appear in one row only: a second row would replace its script entry and make onlyBody count
  // two requests.
  QJsonObject methods;
  for (const auto& c : cases) methods.insert(c.method, answers(done));
  startAgent(methods);
  ConvertAdvancedGrpcService advanced(*connector);
  MediaConvertGrpcService media(*connector);
  for (const auto& c : cases) {
    // Names the method in any failure inside the loop, since all rows share the same two
    // expectations.
    SCOPED_TRACE(c.method.toStdString());
    EXPECT_TRUE(c.call(advanced, media));
    EXPECT_EQ(onlyBody(c.method), c.body);
  }
}

// A refusal is an ordinary answer with success false and does not throw; only a failed transport
// status becomes an exception.
TEST_F(ConvertGatewaysTest, RefusalsComeBackAndTransportFailuresAreLoggedAndThrown) {
  const QString document = convertMethod("ConvertDocumentService", "ConvertDocument");
  const QString audio = convertMethod("ConvertAudioService", "ConvertAudio");
  // The document method refuses its first call and is unavailable from then on, so the order of
  // the two document calls below matters. The audio method fails at once.
  startAgent({{document, QJsonArray{QJsonObject{{"times", 1}, {"response", QJsonObject{{"success", false}}}},
                                    QJsonObject{{"error", QJsonObject{{"code", "UNAVAILABLE"}, {"message", "down"}}}}}},
              {audio, QJsonArray{QJsonObject{{"error", QJsonObject{{"code", "DEADLINE_EXCEEDED"}, {"message", "slow"}}}}}}});
  ConvertAdvancedGrpcService advanced(*connector);
  MediaConvertGrpcService media(*connector);
  const auto refused = blockingWait(advanced.convertDocument("/d/a.docx", "/d/a.pdf", "pdf"));
  EXPECT_FALSE(refused.success());
  // The scripted refusal carries no error text, and the gateway must not invent one.
  EXPECT_FALSE(refused.has_error());
  // Opened after the refusal, so the counts below cover only the two failing calls.
  LogCapture log;
  // The same arguments as before; only the script has moved on to its error step.
  EXPECT_THROW((void)blockingWait(advanced.convertDocument("/d/a.docx", "/d/a.pdf", "pdf")),
               core::services::GrpcStatusError);
  EXPECT_THROW((void)blockingWait(media.convertAudio({.inputPath = "/a.wav", .outputPath = "/a.mp3"})),
               core::services::GrpcStatusError);
  // One line for each failure, found by the prefix of its own operation, which also shows that the
  // two prefixes are not mixed up.
  EXPECT_EQ(log.containing("文档转换失败: ").size(), 1);
  EXPECT_EQ(log.containing("音频转换失败: ").size(), 1);
}

// The same gateway object is used before and after the connector is initialised, which would fail
// if it kept a channel, or the lack of one, from its construction.
TEST_F(ConvertGatewaysTest, WithoutAChannelNothingIsSentAndTheNextCallFindsIt) {
  const QString ico = convertMethod("ConvertImageAdvancedService", "ConvertToICO");
  startAgent({{ico, answers({{"success", true}})}});
  // A second connector over the running agent's files, not yet initialised. The agent could
  // answer, so the failure below comes from the missing channel alone.
  core::connection::NodeAgentConnector later(core::connection::nodeAgentFilesIn(agent.dataDir()));
  ConvertAdvancedGrpcService early(later);
  MediaConvertGrpcService media(later);
  LogCapture log;
  try {
    (void)blockingWait(early.convertToICO("/i/a.png", "/o/a.ico", {}));
    // Reached only if the call returned normally; without it a missing exception would pass
    // unnoticed.
    ADD_FAILURE() << "no channel must fail";
  } catch (const core::services::StateError& error) {
    // EXPECT_THROW cannot look at the text, hence the try block: the connector's own message must
    // come through unchanged.
    EXPECT_EQ(error.message(), "NodeAgentConnector 未初始化，请先调用 initialize()");
  }
  // The media gateway shares the call path, so its type of exception is enough here.
  EXPECT_THROW((void)blockingWait(media.gifToVideo("/a.gif", "/a.mp4", "mp4")), core::services::StateError);
  // The exception leaves before a status exists to log, so no operation prefix may appear.
  EXPECT_TRUE(log.containing("失败: ").isEmpty());
  EXPECT_TRUE(agent.requests(ico).empty());
  // From here the connector has a channel; neither gateway is rebuilt.
  blockingWait(later.initialize());
  EXPECT_TRUE(blockingWait(early.convertToICO("/i/a.png", "/o/a.ico", {})).success());
  // An empty list sends no sizes.
  EXPECT_EQ(agent.requests(ico).back().value("body").toObject(),
            (QJsonObject{{"inputFile", "/i/a.png"}, {"outputFile", "/o/a.ico"}}));
}

}  // namespace
}  // namespace features::convert_tools
