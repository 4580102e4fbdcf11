/*
 * Tests the conversions on real files in temporary folders, calling unary directly without a gRPC
 * server. One test converts a picture and then repeats the request to see it refused; the other
 * goes through a table of targets and inspects each written file. Media files are checked by
 * running ffprobe through the shell, so the second test needs ffprobe as well as the GStreamer
 * encoders on the machine.
 */
#include "live_convert.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "vantrel/facade/convert/convert_image_advanced.pb.h"
#include "vantrel/facade/convert/convert_media.pb.h"

namespace fake_node_agent {
namespace {

namespace cvpb = vantrel::facade::convert;
namespace fs = std::filesystem;

TEST(LiveConvertTest, WritesAValidFileOfTheTargetAndNeverReplacesOne) {
  const fs::path dir = fs::temp_directory_path() / ("live_convert_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string input = (dir / "photo.webp").string();
  // Not a real picture: the conversion asks only that the input is an existing file. The temporary
  // stream closes at the end of the statement, so the file is complete before the request.
  std::ofstream(input) << "RIFF";
  LiveConvert convert;
  cvpb::ConvertImageRequest request;
  request.set_input_file(input);
  request.set_output_file((dir / "photo_converted.png").string());
  request.set_target_format("png");
  std::string reply;
  ASSERT_TRUE(convert.unary("/vantrel.facade.convert.ConvertImageAdvancedService/ConvertImage", request.SerializeAsString(),
                            nullptr, &reply).ok());
  cvpb::ConvertImageResponse written;
  ASSERT_TRUE(written.ParseFromString(reply));
  EXPECT_TRUE(written.success());
  EXPECT_EQ(written.output_file(), request.output_file());
  std::ifstream png(request.output_file(), std::ios::binary);
  std::string head(8, '\0');
  png.read(head.data(), 8);
  // Compares the PNG signature. The length is given so that exactly the eight bytes are taken.
  EXPECT_EQ(head, std::string("\x89PNG\r\n\x1a\n", 8));

  // The same path again: refused, the file left as it was.
  ASSERT_TRUE(convert.unary("/vantrel.facade.convert.ConvertImageAdvancedService/ConvertImage", request.SerializeAsString(),
                            nullptr, &reply).ok());
  // The call itself succeeds again; the refusal is in the message, so success() and has_error()
  // are what tell it apart.
  cvpb::ConvertImageResponse refused;
  ASSERT_TRUE(refused.ParseFromString(reply));
  EXPECT_FALSE(refused.success());
  EXPECT_TRUE(refused.has_error());

  EXPECT_EQ(fakeConvertedBytes("pdf", "").rfind("%PDF-1.4", 0), 0u);
  fs::remove_all(dir);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What ffprobe reads of a file: its container's names, then the kinds of its streams ("audio",
// "video"), each once, in order.
std::string probed(const std::string& path) {
  // nw=1 and nk=1 leave bare values, one per line, without section wrappers or keys. The path
  // stands in single quotes for the shell, so it must not contain one. If the command cannot be
  // started the result is empty and the comparison fails.
  const auto run = [&path](const char* entries) {
    const std::string command = std::string("ffprobe -v error -show_entries ") + entries + " -of default=nw=1:nk=1 '" + path + "'";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[256];
      while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
      ::pclose(pipe);
    }
    return out;
  };
  std::string kinds;
  const std::string streams = run("stream=codec_type");
  // The order is that of this list, not of the streams in the file, so a file with both gives "
  // audio video" whichever comes first.
  for (const char* kind : {"audio", "video"}) {
    if (streams.find(kind) != std::string::npos) kinds += std::string(" ") + kind;
  }
  std::string format = run("format=format_name");
  // Removes the line end after the name, so that the kinds follow on the same line.
  if (!format.empty() && format.back() == '\n') format.pop_back();
  return format + kinds;
}

// Every conversion answers with a file of its target's kind, whatever the input held: media that
// a real decoder reads (with the streams the kind carries), a Word document, a PDF.
TEST(LiveConvertTest, EveryTargetIsAFileOfItsKind) {
  const fs::path dir = fs::temp_directory_path() / ("live_convert_kinds_" + std::to_string(::getpid()));
  // Clears what an earlier run with the same process id may have left, since an existing output
  // would be refused.
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string input = (dir / "input.bin").string();
  std::ofstream(input) << "not a media file";
  LiveConvert convert;
  // ffprobe names the family a container belongs to, so mp4 and mov read the same and opus reads
  // as ogg. GIFToVideo expects sound as well, because the generated movies always carry the tone.
  const struct {
    const char* method;
    const char* target;
    const char* probe;  // what ffprobe must read; empty: checked by its first bytes
  } cases[] = {
      {"ConvertVideoService/ConvertVideo", "mp4", "mov,mp4,m4a,3gp,3g2,mj2 audio video"},
      {"ConvertVideoService/ConvertVideo", "mkv", "matroska,webm audio video"},
      {"ConvertVideoService/ConvertVideo", "webm", "matroska,webm audio video"},
      {"ConvertVideoService/ConvertVideo", "avi", "avi audio video"},
      {"ConvertVideoService/ConvertVideo", "mov", "mov,mp4,m4a,3gp,3g2,mj2 audio video"},
      {"ConvertVideoService/ConvertVideo", "ts", "mpegts audio video"},
      {"ConvertVideoService/GIFToVideo", "mp4", "mov,mp4,m4a,3gp,3g2,mj2 audio video"},
      {"ConvertAudioService/ConvertAudio", "mp3", "mp3 audio"},
      {"ConvertAudioService/ConvertAudio", "wav", "wav audio"},
      {"ConvertAudioService/ConvertAudio", "flac", "flac audio"},
      {"ConvertAudioService/ConvertAudio", "ogg", "ogg audio"},
      {"ConvertAudioService/ConvertAudio", "opus", "ogg audio"},
      {"ConvertDocumentService/ConvertDocument", "docx", ""},
      {"ConvertDocumentService/ConvertDocument", "pdf", ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.target);
    // Numbers the output files: mp4 occurs twice, as out_1.mp4 and out_7.mp4, and under one name
    // the second would be refused.
    ++n;
    // The three requests share their first three fields: input, output, target format.
    cvpb::ConvertVideoRequest request;
    // One message type can stand in for the others because the protobuf wire format carries field
    // numbers and not message names. The response below is decoded on the same ground.
    request.set_input_file(input);
    request.set_output_file((dir / ("out_" + std::to_string(n) + "." + c.target)).string());
    request.set_target_format(c.target);
    std::string reply;
    ASSERT_TRUE(convert.unary(std::string("/vantrel.facade.convert.") + c.method, request.SerializeAsString(), nullptr, &reply).ok());
    cvpb::ConvertVideoResponse answer;
    ASSERT_TRUE(answer.ParseFromString(reply));
    // Stops here on a refusal, as there would be no output file to inspect.
    ASSERT_TRUE(answer.success());
    const std::string written = readFile(answer.output_file());
    if (*c.probe != 0) {
      EXPECT_EQ(probed(answer.output_file()), c.probe);
    } else if (std::string(c.target) == "docx") {
      // The signature of a zip's first local header. Zip keeps entry names uncompressed, so the
      // name of the document part can be searched for directly.
      EXPECT_EQ(written.rfind("PK\x03\x04", 0), 0u);
      EXPECT_NE(written.find("word/document.xml"), std::string::npos);
    } else {
      EXPECT_EQ(written.rfind("%PDF-", 0), 0u);
    }
  }
  // A failed ASSERT returns from the test earlier, and the folder then stays on disk.
  fs::remove_all(dir);
}

}  // namespace
}  // namespace fake_node_agent
