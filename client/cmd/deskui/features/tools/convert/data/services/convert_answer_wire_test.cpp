// Every conversion answer is read the same way: the flag and path as sent (absent reads false and
// empty), and the error's safe public message only when the answer carried an error.

#include "features/tools/convert/data/services/convert_answer_wire.h"

#include "vantrel/facade/convert/convert_document.pb.h"
#include "vantrel/facade/convert/convert_image_advanced.pb.h"
#include "vantrel/facade/convert/convert_media.pb.h"

#include <gtest/gtest.h>

namespace features::convert_tools {
namespace {

namespace common = vantrel::client::common;
namespace convert = vantrel::facade::convert;

// An empty fixture, there only to carry the response type. The generated messages share no typed
// base for these fields, so the suite is compiled once per type, which also proves that each has
// the accessors convertAnswerFromWire uses.
template <class Response>
class ConvertAnswerFromWire : public ::testing::Test {};

using Answers = ::testing::Types<convert::ConvertHEICResponse, convert::ConvertSVGResponse, convert::ConvertToICOResponse,
                                 convert::ConvertDocumentResponse, convert::ConvertAudioResponse,
                                 convert::ConvertVideoResponse, convert::GIFToVideoResponse, convert::VideoToGIFResponse>;
TYPED_TEST_SUITE(ConvertAnswerFromWire, Answers);

TYPED_TEST(ConvertAnswerFromWire, ReadsFlagPathAndErrorAsSent) {
  common::Error refused;
  refused.set_code(common::ERROR_CODE_INVALID_PARAMETER);
  refused.set_message("bad size");
  // Carries a code outside the named values and no message, so the reading must cope with a code
  // it does not know.
  common::Error unknownCode;
  unknownCode.set_code(static_cast<common::ErrorCode>(987654));

  // An empty optional leaves the field unset, which differs from setting it to "" or false; both
  // have to read the same.
  struct Case {
    const char* name;
    std::optional<bool> success;
    std::optional<std::string> outputFile;
    std::optional<common::Error> error;
  };
  // The last row shows that the fields are read independently: an error does not turn a success
  // flag to false or clear the path.
  const Case cases[] = {
      {"written", true, "/out/a.webp", std::nullopt},
      {"nothing sent", std::nullopt, std::nullopt, std::nullopt},
      {"refused with an error", false, std::nullopt, refused},
      {"refused without an error", false, "", std::nullopt},
      {"unknown error code", false, std::nullopt, unknownCode},
      {"empty error", false, std::nullopt, common::Error{}},
      {"success beside an error", true, "/out/b.mp4", refused},
  };
  for (const auto& c : cases) {
    TypeParam response;
    if (c.success) response.set_success(*c.success);
    if (c.outputFile) response.set_output_file(*c.outputFile);
    // mutable_error() marks the field as present even when the copied error is empty, so the
    // "empty error" row must still yield an error text.
    if (c.error) *response.mutable_error() = *c.error;

    const ConvertAnswer answer = convertAnswerFromWire(response);
    EXPECT_EQ(answer.success, c.success.value_or(false)) << c.name;
    EXPECT_EQ(answer.outputFile, QString::fromStdString(c.outputFile.value_or(""))) << c.name;
    if (c.error) {
      ASSERT_TRUE(answer.error.has_value()) << c.name;
      EXPECT_EQ(*answer.error, core::services::safePublicMessage(*c.error)) << c.name;
    } else {
      EXPECT_FALSE(answer.error.has_value()) << c.name;
    }
  }
}

}  // namespace
}  // namespace features::convert_tools
