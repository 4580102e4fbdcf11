#include "live_convert.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
  EXPECT_EQ(head, std::string("\x89PNG\r\n\x1a\n", 8));

  // The same path again: refused, the file left as it was.
  ASSERT_TRUE(convert.unary("/vantrel.facade.convert.ConvertImageAdvancedService/ConvertImage", request.SerializeAsString(),
                            nullptr, &reply).ok());
  cvpb::ConvertImageResponse refused;
  ASSERT_TRUE(refused.ParseFromString(reply));
  EXPECT_FALSE(refused.success());
  EXPECT_TRUE(refused.has_error());

  // A container change the fake cannot make: a copy of the input.
  cvpb::ConvertVideoRequest video;
  video.set_input_file(input);
  video.set_output_file((dir / "clip.mkv").string());
  video.set_target_format("mkv");
  ASSERT_TRUE(convert.unary("/vantrel.facade.convert.ConvertVideoService/ConvertVideo", video.SerializeAsString(), nullptr, &reply).ok());
  std::ifstream copy(video.output_file());
  std::string body((std::istreambuf_iterator<char>(copy)), std::istreambuf_iterator<char>());
  EXPECT_EQ(body, "RIFF");
  EXPECT_EQ(fakeConvertedBytes("pdf", "").rfind("%PDF-1.4", 0), 0u);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace fake_node_agent
